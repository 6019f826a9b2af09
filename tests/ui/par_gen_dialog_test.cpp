/*
 * Drives the communication parameters dialog and the bin compile through the main window's wizard
 * buttons, with a scripted prompter recording every message and answering each question from a
 * queue. Each test builds a fresh workspace, registers a callback that runs while the modal dialog
 * is up, then clicks the button that shows it. The callback reads and edits the controls and
 * closes the dialog, and the test afterwards checks the project files on disk. Queued answers are
 * used in order, so the recorded list both counts the questions asked and checks their text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "params/par_gen.h"
#include "shell/project_lock.h"
#include "ui/params/par_gen_dialog.h"
#include "ui/update/boot_dialog.h"
#include "ui/check/check_report.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;
using Shown = zvtest::ScriptedPrompter::Shown;

namespace {

// A workspace whose restored project is P.
struct ProjectGui : zvtest::GuiFixture {
    // The project folder P under the fixture's workspace; it is created, with its bin folder,
    // before create() so the restored project already exists on disk.
    fs::path project;
    ProjectGui() {
        project = dir / "PROJECTS/P";
        fs::create_directories(project / "bin");
        // The settings file names P as the last project and is written before create(), so the
        // application restores P when it starts.
        zvtest::spit(dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
        create();
    }
    // The application keeps one dialog object across showings, which is why a later showing can be
    // checked for values reloaded from the file.
    zv::ui::TFParGen& dlg() { return *app.par_gen; }
};

}  // namespace

TEST(ParGenDialog, OpensWithTheFileAndBindsTheControls) {
    ProjectGui f;
    zv::ParGenValues v;
    // Forty characters: the saved file must keep the name whole (checked after the dialog closes),
    // not cut to the edit's width.
    v.device_name = std::string(40, 'h');  // longer than the edit takes: shown whole
    v.dhcp_wifi = true;
    v.ip[3] = "010";
    zv::write_par_gen(f.project / "ParGen.xml", v);
    auto& d = f.dlg();
    bool shown = false;
    zvtest::when_modal([&](QWidget* w) {
        shown = true;
        EXPECT_EQ(w, &d);
        EXPECT_EQ(d.windowTitle().toStdString(), "Set Communication");
        EXPECT_EQ(d.width(), 460);
        EXPECT_EQ(d.CP_PROFINET_Master->title().toStdString(), "2. PROFINET Master");
        EXPECT_EQ(d.E_EthConn_Device_Name->text().toStdString(), v.device_name);
        EXPECT_EQ(d.E_PROFINET_Master_IP[3]->text(), "010");
        EXPECT_TRUE(d.CB_EthConn_En_DHCP_WiFi->isChecked());
        EXPECT_FALSE(d.CB_EthConn_En_DHCP_WiFi->isEnabled());
        // Filling the controls from the file does not count as a change, so a Cancel at this point
        // would close without a question.
        EXPECT_FALSE(d.form().Is_Change);

        // DHCP on the cable disables the thirteen PROFINET address controls only.
        zvtest::scroll_to(d.CB_EthConn_En_DHCP_Cable);
        // Each click_box toggles the box; the second click restores it, after which the gateway
        // box is enabled again.
        zvtest::click_box(d.CB_EthConn_En_DHCP_Cable);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(d.E_PROFINET_Master_IP[i]->isEnabled());
            EXPECT_FALSE(d.E_PROFINET_Master_SM[i]->isEnabled());
            EXPECT_FALSE(d.E_PROFINET_Master_GAT[i]->isEnabled());
            EXPECT_TRUE(d.E_EthConn_Pri_DNS_IP[i]->isEnabled());
        }
        EXPECT_FALSE(d.CB_PROFINET_Master_GAT->isEnabled());
        EXPECT_TRUE(d.E_PROFINET_Master_NameStation->isEnabled());
        zvtest::scroll_to(d.CB_EthConn_En_DHCP_Cable);
        zvtest::click_box(d.CB_EthConn_En_DHCP_Cable);
        EXPECT_TRUE(d.CB_PROFINET_Master_GAT->isEnabled());

        // "." walks the address chain; the last gateway byte keeps the focus.
        for (int i = 0; i < 4; ++i) {
            // The edits are emptied first so the typed digits replace the loaded bytes ("010" in
            // the fourth) instead of adding to them.
            zvtest::erase(d.E_PROFINET_Master_IP[i]);
            zvtest::erase(d.E_PROFINET_Master_SM[i]);
        }
        zvtest::scroll_to(d.E_PROFINET_Master_IP[0]);
        zvtest::click(d.E_PROFINET_Master_IP[0]);
        // Each "." moves the focus to the next byte: "20" lands in the fourth address byte, the
        // next "." moves to the first mask byte, and the final "0" ends in the fourth mask byte,
        // which keeps the focus.
        zvtest::type_into_focus(&d, "192.168.1.20.255.255.255.0");
        EXPECT_EQ(d.E_PROFINET_Master_IP[3]->text(), "20");
        EXPECT_EQ(d.focusWidget(), d.E_PROFINET_Master_SM[3]);
        EXPECT_EQ(d.E_PROFINET_Master_SM[0]->text(), "255");
        EXPECT_EQ(d.E_PROFINET_Master_SM[3]->text(), "0");
        zvtest::scroll_to(d.E_PROFINET_Master_GAT[3]);
        zvtest::click(d.E_PROFINET_Master_GAT[3]);
        zvtest::type_into_focus(&d, ".");
        EXPECT_EQ(d.focusWidget(), d.E_PROFINET_Master_GAT[3]);

        zvtest::erase(d.E_PROFINET_Master_NameStation);
        zvtest::type_into_focus(&d, "PLC-1");
        // The name of station is lower-cased as it is typed: "PLC-1" becomes "plc-1".
        EXPECT_EQ(d.E_PROFINET_Master_NameStation->text(), "plc-1");
        zvtest::erase(d.E_EtherCAT_Slave_Node_Address);
        zvtest::type_into_focus(&d, "1a-9");
        // Only digits are kept in the node address: "1a-9" becomes "19".
        EXPECT_EQ(d.E_EtherCAT_Slave_Node_Address->text(), "19");

        zvtest::retype(d.E_EtherCAT_Slave_Node_Address, "193");
        zvtest::click(d.Btn_OK);  // refused, the dialog stays
        EXPECT_TRUE(d.isVisible());
        // 193 is refused with that string table entry while 192 is taken, so the test pins the
        // highest accepted node address at 192.
        EXPECT_EQ(f.prompter.last(), f.ctx.String_Table[1878]);
        zvtest::retype(d.E_EtherCAT_Slave_Node_Address, "192");
        zvtest::click(d.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    ASSERT_TRUE(shown);
    // The file is read back after OK has written it, so every value below passed through the
    // dialog's save.
    zv::ParGenValues saved = zv::read_par_gen_for_editor(f.project / "ParGen.xml");
    EXPECT_EQ(saved.ip, (std::array<std::string, 4>{"192", "168", "1", "20"}));
    EXPECT_EQ(saved.subnet_mask, (std::array<std::string, 4>{"255", "255", "255", "0"}));
    EXPECT_EQ(saved.name_of_station, "plc-1");
    EXPECT_EQ(saved.node_address, "192");
    EXPECT_EQ(saved.device_name, v.device_name);
}

TEST(ParGenDialog, CancelAsksOnlyAfterAChangeAndWritesNothing) {
    ProjectGui f;
    auto& d = f.dlg();
    // No control changed, so Cancel closes at once and the prompter records nothing.
    zvtest::when_modal([&](QWidget*) { zvtest::click(d.Btn_Cancel); });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    EXPECT_TRUE(f.prompter.shown.empty());

    // The first Cancel gets No and the dialog stays open; the second gets Yes and it closes.
    f.prompter.answers = {false, true};
    zvtest::when_modal([&](QWidget*) {
        zvtest::scroll_to(d.CB_EtherCAT_Slave_Clear_Data);
        zvtest::click_box(d.CB_EtherCAT_Slave_Clear_Data);
        zvtest::click(d.Btn_Cancel);  // No: stays open with the edit
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.CB_EtherCAT_Slave_Clear_Data->isChecked());
        zvtest::click(d.Btn_Cancel);  // Yes
    });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    EXPECT_EQ(f.prompter.shown, (std::vector<Shown>{{"confirm", f.ctx.String_Table[469]},
                                                    {"confirm", f.ctx.String_Table[469]}}));
    // No ParGen.xml existed before, and a confirmed Cancel still writes none.
    EXPECT_FALSE(fs::exists(f.project / "ParGen.xml"));

    // The next showing reloads: Clear Data is unchecked again.
    zvtest::when_modal([&](QWidget*) {
        EXPECT_FALSE(d.CB_EtherCAT_Slave_Clear_Data->isChecked());
        zvtest::click(d.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(f.prompter.shown.size(), 2u);  // nothing changed: no question
}

TEST(ParGenDialog, IllFormedFileIsReportedAndTheDialogNotShown) {
    ProjectGui f;
    // An unclosed root element: reading fails, one error is shown and the dialog is never made
    // visible.
    zvtest::spit(f.project / "ParGen.xml", "<Par_Gen>");
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_FALSE(f.dlg().isVisible());
}

TEST(UpdateDevice, CompilesThenOpensTheUpdateDialogOrReportsTheError) {
    ProjectGui f;
    // The name of station is too long; the check report finds it first, and its Yes goes on to the
    // compiler, which names the field in its error and writes no bin file.
    zvtest::spit(f.project / "ParGen.xml", "<Par_Gen><PROFINET_Master_NAME_STA>a-name-that-is-too-long</PROFINET_Master_NAME_STA></Par_Gen>");
    // The check finds it first and asks; Yes goes on to the compiler, which refuses it.
    std::string asked;
    zvtest::when_modal([&](QWidget* w) {
        // The callback can be given no widget; that case is recorded as an empty name.
        asked = w ? w->objectName().toStdString() : "";
        if (w == f.app.check_report) zvtest::click(f.app.check_report->Btn_Yes);
    });
    zvtest::click(f.main().button(WizardButton::CreateBin));
    EXPECT_EQ(asked, "TFCheckReport");
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_NE(f.prompter.shown[0].text.find("PROFINET_Master_NAME_STA"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.project / "bin/bank1.bin"));

    // Default values compile; the bin folder is removed so that the sizes read below come from
    // this run.
    zv::write_par_gen(f.project / "ParGen.xml", zv::ParGenValues{});
    fs::remove_all(f.project / "bin");
    bool opened = false;
    zvtest::when_modal([&](QWidget* w) {
        opened = (w == f.app.boot);
        EXPECT_EQ(f.app.boot->form().Form_Type, 1);
        zvtest::click(f.app.boot->Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::CreateBin));
    EXPECT_FALSE(f.app.boot->isVisible());
    EXPECT_TRUE(opened);
    // The three bank files must have exactly these sizes after the compile.
    EXPECT_EQ(fs::file_size(f.project / "bin/bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(f.project / "bin/bank2.bin"), 1176u);
    EXPECT_EQ(fs::file_size(f.project / "bin/bank3.bin"), 16557u);
}

// An editor holds the project from reading its file to writing it: another
// program cannot change the project meanwhile, and the editor does not open
// while another program holds it.
TEST(ProjectLock, EditorsAndOtherProgramsWaitForEachOther) {
    ProjectGui f;
    // The command line program's compile of this same project, run as a separate process.
    const std::vector<std::string> compile = {ZV_BIN_DIR "/zevirovave-cli", "compile", f.project.string()};
    zvtest::RunResult while_open;
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &f.dlg());
        // Run while the dialog is open and holds the project: the program exits with 1, prints the
        // message below and writes no bin file.
        while_open = zvtest::run_program(compile);
        zvtest::click(f.dlg().Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    EXPECT_EQ(while_open.code, 1);
    EXPECT_NE(while_open.err.find("Another program is changing the project " + f.project.string()), std::string::npos)
        << while_open.err;
    EXPECT_FALSE(fs::exists(f.project / "bin/bank1.bin"));
    EXPECT_EQ(zvtest::run_program(compile).code, 0);  // closed: the lock went with it

    {
        // The lock lives until the end of this block; while it is held, the editor is refused with
        // one error and never opens.
        const zv::ProjectLock held(f.project);  // as the command line holds it
        bool opened = false;
        zvtest::when_modal([&](QWidget* w) { opened = w == &f.dlg(); });
        zvtest::click(f.main().button(WizardButton::Prm_Gen));
        EXPECT_FALSE(opened);
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0],
                  (Shown{"error", "Another program is changing the project " + f.project.string() +
                                      ". Try again when it has finished."}));
        QApplication::processEvents();  // the pending when_modal finds no dialog
    }
}

TEST(ParGenInput, EscAsksAsCancelDoesWhenSomethingChanged) {
    struct Case {
        bool edit;
        std::deque<bool> answers;
        bool closes;
        size_t questions;
    };
    // No edit: Esc closes without a question. Edit then No: stays open after one question. Edit
    // then Yes: closes after one question.
    const Case cases[] = {{false, {}, true, 0}, {true, {false}, false, 1}, {true, {true}, true, 1}};
    for (const Case& c : cases) {
        // Each case gets its own workspace, so prompter records, answers and files never carry
        // over between cases.
        zvtest::GuiFixture f;
        std::filesystem::create_directories(f.dir / "PROJECTS/P");
        zvtest::spit(f.dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
        f.create();
        auto& d = *f.app.par_gen;
        f.prompter.answers = c.answers;
        bool still_open = false;
        zvtest::when_modal([&](QWidget*) {
            if (c.edit) zvtest::retype(d.E_EtherCAT_Slave_Name, "other");
            zvtest::scroll_to(d.E_EtherCAT_Slave_Name);
            zvtest::click(d.E_EtherCAT_Slave_Name);
            zvtest::press(d.E_EtherCAT_Slave_Name, Qt::Key_Escape);
            // Lets the Esc, and any question it raises, finish before visibility is read.
            zvtest::settle();
            still_open = d.isVisible();
        });
        zvtest::click(f.main().button(zv::WizardButton::Prm_Gen));
        EXPECT_EQ(still_open, !c.closes) << c.edit;
        EXPECT_EQ(f.prompter.shown.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(f.prompter.last(), "Do you want to exit without saving changes?");
        }
        // In none of the cases, including the one answered Yes, is the file written.
        EXPECT_FALSE(std::filesystem::exists(f.dir / "PROJECTS/P/ParGen.xml"));
    }
}
