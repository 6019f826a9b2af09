/*
 * Drives the main window through a GuiFixture: each test prepares a workspace folder, optionally
 * seeds project folders or a Zevirovave.xml, calls create(), then clicks wizard buttons and checks
 * what the ScriptedPrompter recorded, the shell state and the files on disk. A when_modal handler
 * is set up before the click that opens a dialog and plays the user's moves inside it. Where
 * closing must write the settings, the file is removed first, so its reappearance proves the
 * write. The last tests make actions fail or throw and check that the message reaches the prompter
 * while the window keeps working.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include "shell/workspace.h"
#include "ui/shell/options_dialog.h"
#include "ui/shell/project_dialogs.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

// With no project open, each of the six steps is refused with exactly one error prompt carrying
// table string 18.
TEST(MainWindow, RefusesStepsWithoutProjectAndShowsStatus) {
    zvtest::GuiFixture f;
    f.create();
    auto& w = f.main();
    const auto& t = f.ctx.String_Table;
    EXPECT_EQ(w.windowTitle().toStdString(), "Velmor - Configurator SW48T15 - EtherCAT Slave / PROFINET Master ");
    EXPECT_EQ(w.size(), QSize(694, 140 + 5 * 44 + 152));
    EXPECT_EQ(w.L_Name_Conf->text().toStdString(), t[9]);
    EXPECT_EQ(w.L_Name_Conf_L2->text().toStdString(), t[10]);
    EXPECT_EQ(w.button(WizardButton::New)->text().toStdString(), "New Configuration");
    EXPECT_EQ(w.button(WizardButton::CreateBin)->toolTip().toStdString(), t[26]);
    EXPECT_FALSE(w.catalog_loading());

    for (WizardButton b : {WizardButton::Prm_Gen, WizardButton::PROFINET_Master_Access, WizardButton::EtherCAT_Set_Group,
                           WizardButton::EtherCAT_Set_Access, WizardButton::EtherCAT_ESI_File, WizardButton::CreateBin}) {
        // Cleared for each button so the size check counts only the prompt from this click.
        f.prompter.shown.clear();
        zvtest::click(w.button(b));
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0], (zvtest::ScriptedPrompter::Shown{"error", t[18]}));
    }
}

// The project named in the seeded settings is opened at start, so the project check passes and the
// busy catalog becomes the reason for refusal, shown as information with table string 27.
TEST(MainWindow, CatalogIndicatorRefusesNetworkWith27) {
    zvtest::GuiFixture f;
    fs::create_directories(f.dir / "PROJECTS/P");
    zvtest::spit(f.dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
    f.create();
    auto& w = f.main();
    EXPECT_EQ(w.L_Name_Conf_L2->text().toStdString(), "P");
    w.set_catalog_loading(true);
    // Events are processed after each change so that anything queued by set_catalog_loading has
    // run before the state is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.catalog_loading());
    zvtest::click(w.button(WizardButton::PROFINET_Master_Access));
    EXPECT_EQ(f.prompter.shown.back(), (zvtest::ScriptedPrompter::Shown{"information", f.ctx.String_Table[27]}));
    w.set_catalog_loading(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.catalog_loading());
}

// The loader starts when the window is first shown; from that moment on a
// click must find the catalog busy until the loader has filed its last file.
TEST(MainWindow, CatalogIsBusyFromTheFirstShowUntilLoaded) {
    zvtest::GuiFixture f;
    // The real catalog loader is enabled here, so showing the window starts it.
    f.catalog_loader = true;
    f.create();
    auto& w = f.main();
    w.show();
    EXPECT_TRUE(w.catalog_loading());
    // Polls with processEvents so the loader's finish can reach the window; the 20-second limit
    // makes a stuck loader fail the check below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (w.catalog_loading() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents();
    EXPECT_FALSE(w.catalog_loading());
    w.hide();
}

TEST(MainWindow, CloseBoxAndCloseButtonWriteTheSettings) {
    // Runs twice, each time with a fresh fixture: once by the close box and once by the Close
    // button.
    for (bool by_button : {false, true}) {
        zvtest::GuiFixture f;
        f.create();
        f.ctx.state.Device_IP = "10.1.2.3";
        // Removed first, so the comparison below can pass only if closing wrote the file again.
        fs::remove(f.dir / "Zevirovave.xml");
        if (by_button) {
            zvtest::click(f.main().button(WizardButton::Close));
        } else {
            // The title bar's close box: the platform asks the window to close.
            ASSERT_NE(f.main().windowHandle(), nullptr);
            f.main().windowHandle()->close();
        }
        EXPECT_FALSE(f.main().isVisible());
        // The expected content is settings_xml of the live state, so the Device_IP changed above
        // must be in the file too.
        EXPECT_EQ(zvtest::slurp(f.dir / "Zevirovave.xml"), zv::settings_xml(f.ctx.state));
        EXPECT_NE(zvtest::slurp(f.dir / "Zevirovave.xml").find("10.1.2.3"), std::string::npos);
    }
}

// An empty name keeps the dialog open; a name confirmed with Enter creates the project folder with
// its bin subfolder and shows table string 107 exactly once.
TEST(MainWindow, NewProjectDialogRefusesThenCreates) {
    zvtest::GuiFixture f;
    f.create();
    auto& dlg = *f.app.new_project;
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &dlg);
        EXPECT_TRUE(dlg.E_New_Proj->text().isEmpty());
        zvtest::click(dlg.Btn_OK);  // empty name
        EXPECT_TRUE(dlg.isVisible());
        zvtest::retype(dlg.E_New_Proj, "Line 4");
        zvtest::press(dlg.E_New_Proj, Qt::Key_Return);  // Enter does what OK does
        EXPECT_FALSE(dlg.isVisible());
    });
    zvtest::click(f.main().button(WizardButton::New));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, f.ctx.String_Table[107]);
    EXPECT_TRUE(fs::is_directory(f.dir / "PROJECTS/Line 4/bin"));
    EXPECT_EQ(f.main().L_Name_Conf->text().toStdString(), f.ctx.String_Table[11]);
    EXPECT_EQ(f.main().L_Name_Conf_L2->text().toStdString(), "Line 4");
}

// With one project the list preselects row 0, so OK opens it directly; with two, picking Second
// and then Cancel leaves Only as the open project.
TEST(MainWindow, OpenDialogPreselectsAndOpens) {
    zvtest::GuiFixture f;
    fs::create_directories(f.dir / "PROJECTS/Only");
    f.create();
    auto& dlg = *f.app.open_conf;
    zvtest::when_modal([&](QWidget*) {
        EXPECT_EQ(dlg.ListBox1->count(), 1);
        EXPECT_EQ(dlg.ListBox1->currentRow(), 0);
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Open));
    EXPECT_EQ(f.ctx.state.Project_Path, f.dir / "PROJECTS/Only");
    EXPECT_EQ(f.main().L_Name_Conf_L2->text().toStdString(), "Only");

    fs::create_directories(f.dir / "PROJECTS/Second");
    zvtest::when_modal([&](QWidget*) {
        ASSERT_EQ(dlg.ListBox1->count(), 2);
        // Search_Open_Conf yields the row of the name, so the click does not depend on the list's
        // order.
        zvtest::click_cell(dlg.ListBox1, dlg.form.Search_Open_Conf("Second"), 0);
        EXPECT_EQ(dlg.ListBox1->currentItem()->text().toStdString(), "Second");
        zvtest::click(dlg.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Open));
    EXPECT_EQ(f.ctx.state.Project_Name, "Only");
}

TEST(MainWindow, ChangeLanguageReachesEveryWindow) {
    zvtest::GuiFixture f;
    // Being the only language file, Italiano takes slot 0; its four entries relabel the New
    // button, the project label and the titles of both project dialogs.
    zvtest::spit(f.dir / "LANGUAGE/Italiano.lng", "STR15 = Nuova Configurazione\nSTR100 = Crea\nSTR200 = Apri\nSTR9 = Nessuna\n");
    f.create();
    auto& options = *f.app.soft_options;
    // One yes for the confirmation the switch asks for.
    f.prompter.answers = {true};
    zvtest::when_modal([&](QWidget*) {
        ASSERT_EQ(options.L_L[0]->text().toStdString(), "Italiano");
        zvtest::left_click(options.L_L[0]);
        zvtest::click(options.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    EXPECT_EQ(f.ctx.state.Language_Name, "Italiano");
    EXPECT_EQ(f.main().button(WizardButton::New)->text().toStdString(), "Nuova Configurazione");
    EXPECT_EQ(f.main().L_Name_Conf->text().toStdString(), "Nessuna");
    EXPECT_EQ(f.app.new_project->windowTitle().toStdString(), "Crea");
    EXPECT_EQ(f.app.open_conf->windowTitle().toStdString(), "Apri");
}

TEST(GeneralErrorReport, WhatAnActionThrowsIsShownAndTheProgramGoesOn) {
    zvtest::GuiFixture f;
    // ParGen.xml made a folder makes the Prm_Gen step fail before its dialog opens, and the error
    // text names that path.
    fs::create_directories(f.dir / "PROJECTS/P/ParGen.xml");  // a folder where a file belongs
    zvtest::spit(f.dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
    f.create();
    bool opened = false;
    zvtest::when_modal([&](QWidget* w) { opened = w != nullptr; });
    zvtest::click(f.main().button(WizardButton::Prm_Gen));
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_NE(f.prompter.shown[0].text.find("ParGen.xml"), std::string::npos);

    // Anything an action throws stops at the event loop with its message.
    QPushButton fails_io("io", &f.main()), fails_alloc("alloc", &f.main());
    // The handlers throw a filesystem_error and a bad_alloc from slots; each becomes one error
    // prompt carrying the exception's what() text.
    QObject::connect(&fails_io, &QPushButton::clicked, [] { throw fs::filesystem_error("disk gone", std::error_code()); });
    QObject::connect(&fails_alloc, &QPushButton::clicked, [] { throw std::bad_alloc(); });
    fails_io.show();
    fails_alloc.show();
    zvtest::click(&fails_io);
    zvtest::click(&fails_alloc);
    // Entry 0 is the ParGen error, so the two throws add entries 1 and 2.
    ASSERT_EQ(f.prompter.shown.size(), 3u);
    EXPECT_NE(f.prompter.shown[1].text.find("disk gone"), std::string::npos);
    EXPECT_EQ(f.prompter.shown[2], (zvtest::ScriptedPrompter::Shown{"error", std::bad_alloc().what()}));

    // The program is still there: closing writes the settings.
    fs::remove(f.dir / "Zevirovave.xml");
    zvtest::click(f.main().button(WizardButton::Close));
    EXPECT_EQ(zvtest::slurp(f.dir / "Zevirovave.xml"), zv::settings_xml(f.ctx.state));
}

TEST(GeneralErrorReport, AFolderInPlaceOfTheSettingsFileStartsWithTheDefaults) {
    zvtest::GuiFixture f;
    fs::create_directories(f.dir / "Zevirovave.xml");
    f.create();
    EXPECT_EQ(f.main().L_Name_Conf->text().toStdString(), f.ctx.String_Table[9]);
    EXPECT_EQ(f.ctx.state.Device_IP, "192.168.2.205");
    zvtest::click(f.main().button(WizardButton::Close));  // the settings cannot be written there: no crash
    EXPECT_TRUE(fs::is_directory(f.dir / "Zevirovave.xml"));
}
