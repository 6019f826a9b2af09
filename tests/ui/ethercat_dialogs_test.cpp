/*
 * Tests of the EtherCAT group and variables dialogs and of how their tables take typed input. Each
 * test builds an EtherCATFixture workspace with project P, may seed its XML files, and sets a
 * when_modal handler before clicking the main window's wizard button; the click returns only after
 * the dialog has closed, so every step inside the dialog runs in that handler. After the click the
 * test checks the saved file and the messages the scripted prompter recorded. Answers for yes/no
 * questions go into prompter.answers before the click that asks, and settings in f.ctx.state are
 * changed directly, since the dialogs read them at the time of the key or click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>

#include "ethercat/esi.h"
#include "ui/ethercat/group_dialog.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

namespace {

using zvtest::settle;
using zv::ui::GridView;

// All windows over a workspace whose last project P is restored.
struct EtherCATFixture : zvtest::GuiFixture {
    // Creates the project with its bin folder and a settings file that restores P and turns on the
    // Enter-moves-on setting; create() comes last so the windows are built with these settings
    // already in place.
    EtherCATFixture() {
        fs::create_directories(dir / "PROJECTS/P/bin");
        zvtest::spit(dir / "Zevirovave.xml",
                     "<Conf_Settings><lastproj><projectname>P</projectname></lastproj>"
                     "<lastinternet><enable_jump_field_tables>1</enable_jump_field_tables></lastinternet></Conf_Settings>");
        create();
    }
    // Every test reads and writes the project's XML files under this folder.
    fs::path project() const { return dir / "PROJECTS/P"; }
};

// Cells are given as the forms count them: row 1 is the first data row,
// column 1 the first column after the row number.
QWidget* type_in(GridView* v, int row, int col, const QString& text, Qt::Key end = Qt::Key_Return) {
    // Converts the forms' 1-based coordinates to model indices, so type_in(v, 1, 1, ...) edits
    // model cell (0, 0). With the default Return the edit is committed; Key_unknown leaves the
    // editor open, and the editor widget is returned so a test can send it keys such as Esc.
    return zvtest::type_in_cell(v, row - 1, col - 1, text, end);
}
// Picks `text` from the cell's drop-down list, with the same 1-based coordinates as type_in.
void choose(GridView* v, int row, int col, const QString& text) { zvtest::choose_in_cell(v, row - 1, col - 1, text); }
// Clicks the cell; on the Enable column this also switches the check box.
void click_at(GridView* v, int row, int col) { zvtest::click_cell(v, row - 1, col - 1); }
// Reads the display text of a cell, with the same 1-based coordinates as type_in, so cell(v, 1, 1)
// is model cell (0, 0).
std::string cell(GridView* v, int row, int col) {
    return v->model()->index(row - 1, col - 1).data().toString().toStdString();
}
// Reports the current cell 1-based, so std::pair(2, 1) means the second data row, first column.
std::pair<int, int> current(GridView* v) { return {v->currentIndex().row() + 1, v->currentIndex().column() + 1}; }

// The seeded file's root is R, but the saved text is compared in full, so the test pins the root
// name written on save, the order of the sections and attributes, and the trailing version
// comment.
TEST(EtherCATDialogs, GroupsDialogEditsAndSavesTheFile) {
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave_Group.xml",
                 "<R><Slave_to_Master><row Group_Name=\"In\" Num_Variables=\"2\" Mnemonic=\"m\"/></Slave_to_Master></R>");
    auto& dlg = *f.app.ethercat_group;
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &dlg);
        EXPECT_EQ(dlg.size(), QSize(800, 337));
        EXPECT_EQ(dlg.windowTitle().toStdString(), "EtherCAT Slave Set Group");
        // The table offers 16 rows even though the file holds a single row.
        EXPECT_EQ(dlg.ACG_Group_StoM->model()->rowCount(), 16);
        EXPECT_EQ(cell(dlg.ACG_Group_StoM, 1, 1), "In");
        // headerData takes the 0-based model column, so column 1 is the second column, Num
        // Variables.
        EXPECT_EQ(dlg.ACG_Group_StoM->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Num Variables");
        zvtest::click_tab(dlg.PC_Group, 1);
        type_in(dlg.ACG_Group_MtoS, 1, 1, "Out");
        type_in(dlg.ACG_Group_MtoS, 1, 2, "0");
        // A count of 0 is refused; this refusal is the only message the prompter records during
        // the test.
        zvtest::click(dlg.Btn_OK);  // count 0: refused, the dialog stays
        EXPECT_TRUE(dlg.isVisible());
        type_in(dlg.ACG_Group_MtoS, 1, 2, "3");
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, "Error row 1!! [Master to Slave] Num Variables must be beetween 1 and 256");
    // The Slave to Master row comes back as it was read, and the Master to Slave row is written
    // with an empty Mnemonic because none was typed.
    EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml"),
              "<PROFINET_Master_to_Modbus_TCP_Master><Slave_to_Master><row Group_Name=\"In\" Num_Variables=\"2\" "
              "Mnemonic=\"m\"/></Slave_to_Master><Master_to_Slave><row Group_Name=\"Out\" Num_Variables=\"3\" "
              "Mnemonic=\"\"/></Master_to_Slave></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.006-->");
    // The tab index is checked after the dialog has closed, so it stays as the user left it.
    EXPECT_EQ(dlg.PC_Group->currentIndex(), 1);  // the next showing opens on the page last used
}

// Copy, paste and delete act on the row of the current cell, which is set by a click just before
// each button.
TEST(EtherCATDialogs, RowButtonsFollowTheCurrentCell) {
    EtherCATFixture f;
    auto& dlg = *f.app.ethercat_group;
    zvtest::when_modal([&](QWidget*) {
        GridView* v = dlg.ACG_Group_StoM;
        type_in(v, 1, 1, "A");
        type_in(v, 2, 1, "B");
        click_at(v, 2, 1);
        zvtest::click(dlg.Btn_CopyRow);
        click_at(v, 1, 1);
        // True answers yes to the overwrite question that the paste asks because row 1 already
        // holds data.
        f.prompter.answers = {true};
        zvtest::click(dlg.Btn_PasteRow);
        EXPECT_EQ(f.prompter.last(), "Row Already used. Do you want to overwrite the values?");
        EXPECT_EQ(dlg.form().ACG_Group_StoM.text(1, 1), "B");
        f.prompter.answers = {true};
        // Deleting row 1 moves B up into row 1 and leaves row 2 empty, as the two checks below
        // show.
        zvtest::click(dlg.Btn_DelRow);
        EXPECT_EQ(f.prompter.last(), "Are you sure to delete the Row number 1");
        EXPECT_EQ(cell(v, 1, 1), "B");
        EXPECT_EQ(cell(v, 2, 1), "");

        // Enter moves on to the next cell (the setting is on in this workspace).
        click_at(v, 1, 3);
        // Return in the last column wraps to the first column of the next row.
        zvtest::press(v, Qt::Key_Return);
        EXPECT_EQ(current(v), std::pair(2, 1));

        // A header double click fits the column only with its setting on.
        auto* header = v->horizontalHeader();
        // The fixture's settings leave Double_Click_Auto_Size off, so the first double click
        // leaves the width at 300; once the state flag is set, the next double click fits the
        // column to its contents, which are narrower than 300.
        EXPECT_EQ(v->columnWidth(0), 300);
        zvtest::double_click_header(header, 0);
        EXPECT_EQ(v->columnWidth(0), 300);
        f.ctx.state.Double_Click_Auto_Size = true;
        zvtest::double_click_header(header, 0);
        EXPECT_LT(v->columnWidth(0), 300);
        EXPECT_GT(v->columnWidth(0), 0);
        zvtest::click(dlg.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
    EXPECT_FALSE(dlg.isVisible());
}

// One group G with one variable is seeded, so the Group column shows which enabled row the group's
// variable falls on.
TEST(EtherCATDialogs, VariablesDialogKeepsTheComputedColumnsCurrent) {
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave_Group.xml",
                 "<R><Slave_to_Master><row Group_Name=\"G\" Num_Variables=\"1\"/></Slave_to_Master></R>");
    auto& dlg = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &dlg);
        EXPECT_EQ(dlg.size(), QSize(1200, 337));
        GridView* v = dlg.ASG_SlaveMaster;
        auto* m = v->model();
        // 256 rows and 9 model columns; model column 7 is form column 8, the Group column.
        EXPECT_EQ(m->rowCount(), 256);
        EXPECT_EQ(m->columnCount(), 9);
        EXPECT_EQ(m->headerData(7, Qt::Horizontal, Qt::ToolTipRole).toString().toStdString(),
                  "Select the Group of EtherCAT Slave Variable");
        choose(v, 1, 2, "Bool");
        choose(v, 2, 2, "String");
        choose(v, 3, 2, "Int8");
        // Choosing String fills in 10 as its Length, and that Length cell is editable, while a
        // Bool's Length cell is not.
        EXPECT_EQ(cell(v, 2, 3), "10");  // Length of a String
        EXPECT_TRUE(m->flags(m->index(1, 2)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m->flags(m->index(0, 5)) & Qt::ItemIsEditable);  // Position is computed
        // The expected Positions add up as follows: the Bool sits at 0, the String at 1, and the
        // Int8 at 1 + 10 + 1 = 12. With Length 4 it becomes 1 + 4 + 1 = 6, and once the Bool is
        // disabled it takes no room, giving 0 + 4 + 1 = 5.
        EXPECT_EQ(cell(v, 3, 6), "12");
        type_in(v, 2, 3, "4");
        EXPECT_EQ(cell(v, 3, 6), "6");
        EXPECT_EQ(cell(v, 1, 8), "G");
        // Disabling row 1 moves the group's single variable, and so the G, down to row 2, the
        // first enabled row.
        click_at(v, 1, 1);  // Enable off
        EXPECT_EQ(cell(v, 1, 8), "");
        EXPECT_EQ(cell(v, 2, 8), "G");
        EXPECT_EQ(cell(v, 3, 6), "5");

        // The current row 3 (Int8) moves up to row 2, and the current cell follows it.
        click_at(v, 3, 4);
        zvtest::click(dlg.Btn_MoveUp);
        EXPECT_EQ(cell(v, 2, 2), "Int8");
        EXPECT_EQ(current(v).first, 2);

        // A row copied on one tab cannot be pasted on the other, so the paste is refused with an
        // error.
        zvtest::click(dlg.Btn_CopyRow);
        zvtest::click_tab(dlg.PC_Slave, 1);
        zvtest::click(dlg.Btn_PasteRow);  // copied in the other table
        EXPECT_EQ(f.prompter.last(), "Error!!! Copy a valid row before Paste it");
        zvtest::click_tab(dlg.PC_Slave, 0);
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    // Row order after the move is Bool, Int8, String. The disabled Bool keeps Position 0 and the
    // String follows the one-byte Int8 at 1.
    const std::string saved = zvtest::slurp(f.project() / "EtherCAT_Slave.xml");
    EXPECT_NE(saved.find("<row Enable=\"N\" Type=\"Bool\" Length=\"1\" Name=\"\" InitValue=\"\" Position=\"0\""), std::string::npos);
    EXPECT_NE(saved.find("Type=\"String\" Length=\"4\" Name=\"\" InitValue=\"\" Position=\"1\" BitStart=\"0\" Group=\"\""),
              std::string::npos);
}

// The handler rejects any dialog that does open, so a failure shows up as a failed check rather
// than a test stuck in a modal loop.
TEST(EtherCATDialogs, AnIllFormedFileIsReportedAndNothingOpens) {
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave.xml", "<EtherCAT_Slave><x>");
    bool opened = false;
    zvtest::when_modal([&](QWidget* w) {
        opened = w != nullptr;
        if (w) static_cast<QDialog*>(w)->reject();
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_NE(f.prompter.shown[0].text.find("EtherCAT_Slave.xml"), std::string::npos);
}

// ask_save_file is replaced for the test; it records the folder it was given and returns the
// answer chosen by each step.
TEST(EtherCATDialogs, EsiButtonSavesInTheProjectFolder) {
    EtherCATFixture f;
    fs::path asked_in;
    // Given without an extension, this answer is saved as device.xml, as the checks below show.
    fs::path answer = f.project() / "device";
    f.app.ask_save_file = [&](QWidget*, const fs::path& folder, const std::string& filter) {
        asked_in = folder;
        EXPECT_EQ(filter, "EtherCAT ESI File (*.xml)");
        return answer;
    };
    zvtest::click(f.main().button(WizardButton::EtherCAT_ESI_File));
    EXPECT_EQ(asked_in, f.project());
    // The expected text is computed with the same library calls from the project's ParGen.xml and
    // EtherCAT_Slave.xml, so the check is that the button writes exactly what they produce.
    const std::string expected = zv::esi_text(zv::Read_ESI_Data(f.project() / "ParGen.xml", f.project() / "EtherCAT_Slave.xml"));
    EXPECT_EQ(zvtest::slurp(f.project() / "device.xml"), expected);
    EXPECT_TRUE(f.prompter.shown.empty());

    zvtest::spit(f.project() / "device.xml", "mine");
    // The answer "no" to the overwrite question leaves the existing file as it was.
    f.prompter.answers = {false};
    zvtest::click(f.main().button(WizardButton::EtherCAT_ESI_File));
    EXPECT_EQ(f.prompter.last(), "File already exists. Do you want to overwrite?");
    EXPECT_EQ(zvtest::slurp(f.project() / "device.xml"), "mine");

    // An empty path stands for Cancel: nothing is written and no message is shown.
    answer.clear();  // Cancel
    f.prompter.shown.clear();
    zvtest::click(f.main().button(WizardButton::EtherCAT_ESI_File));
    EXPECT_TRUE(f.prompter.shown.empty());

    // An ill-formed ParGen.xml ends in an error, and no file is created at the chosen path.
    zvtest::spit(f.project() / "ParGen.xml", "<Par_Gen>");
    answer = f.project() / "other.xml";
    zvtest::click(f.main().button(WizardButton::EtherCAT_ESI_File));
    EXPECT_EQ(f.prompter.shown.back().kind, "error");
    EXPECT_FALSE(fs::exists(f.project() / "other.xml"));
}

}  // namespace

// The same typing is run once with the Enter-moves-on setting on and once with it off; the saved
// row and the absence of messages must be the same in both runs.
TEST(TableInput, EnterTakesTheTypedValueAndMovesOnAsTheSettingSays) {
    for (bool jump : {true, false}) {
        SCOPED_TRACE(jump ? "jump on" : "jump off");
        EtherCATFixture f;
        f.ctx.state.Enable_Jump_Field_Tables = jump;
        auto& dlg = *f.app.ethercat_group;
        zvtest::when_modal([&](QWidget*) {
            GridView* v = dlg.ACG_Group_StoM;
            type_in(v, 1, 1, "In");
            // With the setting on, Return moves to the next column; with it off, the current cell
            // stays where it was.
            EXPECT_EQ(current(v), jump ? std::pair(1, 2) : std::pair(1, 1));
            type_in(v, 1, 2, "2");
            type_in(v, 1, 3, "m");
            EXPECT_EQ(current(v), jump ? std::pair(2, 1) : std::pair(1, 3));  // the last column wraps
            // Lets queued commits finish before the cells are read.
            settle();
            EXPECT_EQ(cell(v, 1, 1) + "|" + cell(v, 1, 2) + "|" + cell(v, 1, 3), "In|2|m");
            zvtest::click(dlg.Btn_OK);
        });
        zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
        EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml")
                      .find("<Slave_to_Master><row Group_Name=\"In\" Num_Variables=\"2\" Mnemonic=\"m\"/></Slave_to_Master>"),
                  std::string::npos);
        EXPECT_TRUE(f.prompter.shown.empty());
    }
}

// Esc must discard only the open edit: the typed name in the line editor and the choice in the
// drop-down. In both cases the dialog stays open.
TEST(TableInput, EscEndsTheOpenEditOnly) {
    EtherCATFixture f;
    auto& dlg = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget*) {
        GridView* v = dlg.ASG_SlaveMaster;
        choose(v, 1, 2, "Int8");
        QWidget* ed = type_in(v, 1, 4, "speed", Qt::Key_unknown);
        ASSERT_NE(ed, nullptr);
        zvtest::press(ed, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(cell(v, 1, 4), "");
        // open_editor takes 0-based indices, so (0, 1) is the Type cell, form cell (1, 2).
        auto* box = qobject_cast<QComboBox*>(zvtest::open_editor(v, 0, 1));
        ASSERT_NE(box, nullptr);
        zvtest::press(box, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(cell(v, 1, 2), "Int8");
        type_in(v, 1, 4, "speed");
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave.xml").find("Type=\"Int8\" Length=\"1\" Name=\"speed\""),
              std::string::npos);
}

TEST(TableInput, VariablesTypeLengthEnableAndCaption) {
    EtherCATFixture f;
    auto& dlg = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget*) {
        GridView* v = dlg.ASG_SlaveMaster;
        // The corner button of the table shows N.
        EXPECT_EQ(v->corner()->text().toStdString(), "N");
        choose(v, 1, 2, "String");
        EXPECT_EQ(cell(v, 1, 3), "10");
        type_in(v, 1, 3, "20");
        // Row 2 starts at 0 + 20 + 1 = 21 after the first row's String of Length 20.
        choose(v, 2, 2, "Int16");
        EXPECT_EQ(cell(v, 2, 6), "21");
        // Choosing String again resets Length to 10, so row 2 moves to 0 + 10 + 1 = 11.
        choose(v, 1, 2, "String");  // the same type again: its Length again
        settle();
        EXPECT_EQ(cell(v, 1, 3), "10");
        EXPECT_EQ(cell(v, 2, 6), "11");
        // The Enable box sits in the middle of its cell: a click there switches it.
        click_at(v, 1, 1);
        settle();
        EXPECT_EQ(v->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        // Once row 1 is disabled it takes no room, so row 2 starts at 0.
        EXPECT_EQ(cell(v, 2, 6), "0");
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave.xml").find("<row Enable=\"N\" Type=\"String\" Length=\"10\""),
              std::string::npos);
}

// Both files are read before the dialogs open, so the later byte-for-byte comparison shows that a
// refused OK writes nothing.
TEST(TableInput, AnEmptyRowAboveFilledRowsIsRefused) {
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave_Group.xml",
                 "<R><Slave_to_Master><row Group_Name=\"A\" Num_Variables=\"1\" Mnemonic=\"\"/>"
                 "<row Group_Name=\"B\" Num_Variables=\"1\" Mnemonic=\"\"/>"
                 "</Slave_to_Master><Master_to_Slave/></R>");
    zvtest::spit(f.project() / "EtherCAT_Slave.xml",
                 "<E><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master/><EtherCAT_Master_To_Slave><row Type=\"Int8\"/>"
                 "<row Type=\"Bool\"/></EtherCAT_Master_To_Slave></EtherCAT_Slave_Variables></E>");
    const std::string groups = zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml");
    const std::string vars = zvtest::slurp(f.project() / "EtherCAT_Slave.xml");
    auto& g = *f.app.ethercat_group;
    zvtest::when_modal([&](QWidget*) {
        // Inserting at row 2 pushes B down and leaves an empty row 2 above it.
        click_at(g.ACG_Group_StoM, 2, 1);
        zvtest::click(g.Btn_InsRow);
        zvtest::click(g.Btn_OK);
        EXPECT_TRUE(g.isVisible());
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
    auto& s = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(s.PC_Slave, 1);
        // Inserting at row 1 of Master to Slave leaves an empty row above the Int8 and the Bool.
        click_at(s.ASG_MasterSlave, 1, 4);
        zvtest::click(s.Btn_InsRow);
        zvtest::click(s.Btn_OK);
        EXPECT_TRUE(s.isVisible());
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    // One error is recorded for each dialog, in the order the dialogs were opened.
    EXPECT_EQ(f.prompter.shown,
              (std::vector<zvtest::ScriptedPrompter::Shown>{
                  {"error", "Error row 2!! [Slave to Master] Empty row: the rows below an empty row would be lost. Fill it or delete it"},
                  {"error", "Error row 1!! [Master to Slave] Empty row: the rows below an empty row would be lost. Fill it or delete it"}}));
    EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml"), groups);
    EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave.xml"), vars);
}

// What is typed into the row that ends a list (no group name, no Type) would
// not be saved: OK refuses it, naming the row, and the files stay as they were.
TEST(TableInput, ARowWithoutItsKeyIsRefused) {
    // Each seeded list holds a single row, so anything typed into row 2 lands in the row that ends
    // the list.
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave_Group.xml",
                 "<R><Slave_to_Master/><Master_to_Slave><row Group_Name=\"A\" Num_Variables=\"1\" Mnemonic=\"\"/>"
                 "</Master_to_Slave></R>");
    zvtest::spit(f.project() / "EtherCAT_Slave.xml",
                 "<E><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master><row Type=\"Int8\"/></EtherCAT_Slave_To_Master>"
                 "<EtherCAT_Master_To_Slave/></EtherCAT_Slave_Variables></E>");
    const std::string groups = zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml");
    const std::string vars = zvtest::slurp(f.project() / "EtherCAT_Slave.xml");
    auto& g = *f.app.ethercat_group;
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(g.PC_Group, 1);
        // A Mnemonic typed into row 2 makes that row hold data without a Group Name.
        type_in(g.ACG_Group_MtoS, 2, 3, "motor");
        zvtest::click(g.Btn_OK);
        EXPECT_TRUE(g.isVisible());
        zvtest::click(g.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
    auto& s = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget*) {
        type_in(s.ASG_SlaveMaster, 2, 4, "speed");
        zvtest::click(s.Btn_OK);
        EXPECT_TRUE(s.isVisible());
        zvtest::click(s.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    // Only error messages are compared; any other kind of message is filtered out first.
    std::vector<zvtest::ScriptedPrompter::Shown> errors;
    for (const auto& m : f.prompter.shown)
        if (m.kind == "error") errors.push_back(m);
    EXPECT_EQ(errors, (std::vector<zvtest::ScriptedPrompter::Shown>{
                          {"error", "Error row 2!! [Master to Slave] The row has no Group Name, so it would be lost. "
                                    "Give it a name or delete the row"},
                          {"error", "Error row 2!! [Slave to Master] The row has no Type, so it would be lost. "
                                    "Choose a Type or delete the row"}}));
    EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml"), groups);
    EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave.xml"), vars);
}

// Both table dialogs must open at their fixed size and keep their layout margins when resized.
TEST(TableInput, TableDialogsOpenAtTheirSizeAndGrowWithTheWindow) {
    EtherCATFixture f;
    struct Case {
        QDialog* dlg;
        QTabWidget* tabs;
        QPushButton* ok;
        QSize size;
        WizardButton opens;
    };
    const Case cases[] = {
        {f.app.ethercat_group, f.app.ethercat_group->PC_Group, f.app.ethercat_group->Btn_OK, {800, 337},
         WizardButton::EtherCAT_Set_Group},
        {f.app.ethercat_slave, f.app.ethercat_slave->PC_Slave, f.app.ethercat_slave->Btn_OK, {1200, 337},
         WizardButton::EtherCAT_Set_Access},
    };
    for (const Case& c : cases) {
        zvtest::when_modal([&](QWidget*) {
            EXPECT_EQ(c.dlg->size(), c.size);
            // The minimum width is below the opening width, so the window can also shrink.
            EXPECT_LT(c.dlg->minimumSize().width(), c.size.width());
            zvtest::resize_window(c.dlg, c.size + QSize(200, 300));
            EXPECT_EQ(c.dlg->size(), c.size + QSize(200, 300));
            // The tab control keeps 10 pixels on the left and right, its top at 46 and 98 pixels
            // of height around it. For 800x337 grown to 1000x637 this gives a 980x539 rectangle,
            // and the OK button's bottom right lands at (989, 626).
            EXPECT_EQ(c.tabs->geometry(), QRect(10, 46, c.size.width() + 200 - 20, c.size.height() + 300 - 98));
            EXPECT_EQ(c.ok->geometry().bottomRight(), QPoint(c.size.width() + 200 - 11, c.size.height() + 300 - 11));
            zvtest::resize_window(c.dlg, c.size);
            zvtest::click(c.ok);
        });
        zvtest::click(f.main().button(c.opens));
    }
}

// An initial value that does not convert to its row's Type, or does not fit
// it, is marked as it is typed; the value itself stays as typed and is saved.
TEST(EtherCATDialogs, InitValueThatDoesNotFitItsTypeIsMarked) {
    // Both seeded rows are enabled, one Int16 and one Float32, so their Init Value cells are
    // checked against those two types.
    EtherCATFixture f;
    zvtest::spit(f.project() / "EtherCAT_Slave.xml",
                 "<EtherCAT_Slave><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master>"
                 "<row Enable=\"Y\" Type=\"Int16\" Length=\"2\"/><row Enable=\"Y\" Type=\"Float32\" Length=\"4\"/>"
                 "</EtherCAT_Slave_To_Master><EtherCAT_Master_To_Slave/></EtherCAT_Slave_Variables></EtherCAT_Slave>");
    auto& dlg = *f.app.ethercat_slave;
    struct Typed {
        int row;
        const char* text;
        const char* tooltip;  // "" when not marked
    };
    // The entries run in order, and row 0 is typed three times; the last entry leaves 70000 in row
    // 0 for the OK checks. The values "1,5" and "-5" are not marked.
    const Typed typed[] = {
        {0, "70000", "\"70000\" does not fit Int16 (-32768..32767)"},
        {1, "1,5", ""},
        {1, "1.5x", "\"1.5x\" is not a number, as Float32 needs"},
        {0, "-5", ""},
        {0, "70000", "\"70000\" does not fit Int16 (-32768..32767)"},
    };
    zvtest::when_modal([&](QWidget*) {
        auto* v = dlg.ASG_SlaveMaster;
        // Enter only ends the edit here; the move to the next cell has tests of its own.
        f.ctx.state.Enable_Jump_Field_Tables = false;
        for (const Typed& t : typed) {
            // Model column 4 is form column 5, Init Value.
            const QModelIndex cell = v->model()->index(t.row, 4);  // Init Value
            zvtest::type_in_cell(v, t.row, 4, t.text);
            QCoreApplication::processEvents();  // the delegate commits the edit queued
            EXPECT_EQ(cell.data().toString().toStdString(), t.text);
            EXPECT_EQ(cell.data(Qt::ToolTipRole).toString().toStdString(), t.tooltip);
            const QVariant bg = cell.data(Qt::BackgroundRole);
            if (*t.tooltip)
                EXPECT_EQ(bg.value<QColor>(), QColor(0xFF, 0xC8, 0xC8)) << t.text;
            else
                EXPECT_FALSE(bg.isValid() && bg.value<QColor>() == QColor(0xFF, 0xC8, 0xC8)) << t.text;
        }
        // OK refuses what is marked, row by row, with the reason; the dialog stays.
        const std::string before = zvtest::slurp(f.project() / "EtherCAT_Slave.xml");
        // Each refused OK records one error, for the first marked row only. 70000 is reported
        // first, then "abc" in its place; once row 0 holds -5, the error for row 1's "1.5x" is
        // reported.
        zvtest::click(dlg.Btn_OK);
        EXPECT_TRUE(dlg.isVisible());
        zvtest::type_in_cell(v, 0, 4, "abc");
        zvtest::click(dlg.Btn_OK);
        EXPECT_TRUE(dlg.isVisible());
        zvtest::type_in_cell(v, 0, 4, "-5");
        zvtest::click(dlg.Btn_OK);
        EXPECT_TRUE(dlg.isVisible());
        // After three refusals the file is still byte for byte what it was before the first OK.
        EXPECT_EQ(zvtest::slurp(f.project() / "EtherCAT_Slave.xml"), before);
        // With "1,5" no cell is marked any more, so this OK saves and closes the dialog.
        zvtest::type_in_cell(v, 1, 4, "1,5");
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(f.prompter.shown,
              (std::vector<zvtest::ScriptedPrompter::Shown>{
                  {"error", "Error row 1!! [Slave to Master] Init Value \"70000\" does not fit Int16 (-32768..32767)"},
                  {"error", "Error row 1!! [Slave to Master] Init Value \"abc\" is not an integer, as Int16 needs"},
                  {"error", "Error row 2!! [Slave to Master] Init Value \"1.5x\" is not a number, as Float32 needs"}}));
    const std::string saved = zvtest::slurp(f.project() / "EtherCAT_Slave.xml");
    EXPECT_NE(saved.find("Type=\"Int16\" Length=\"2\" Name=\"\" InitValue=\"-5\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Type=\"Float32\" Length=\"4\" Name=\"\" InitValue=\"1,5\""), std::string::npos) << saved;
}

// OK clicked while a cell's editor is open, or while typing straight into a
// cell: the click takes the focus, and the typed text goes with it.
TEST(TableInput, AnEditStillOpenWhenOkIsClickedIsTaken) {
    // Both ways of editing leave the editor open when OK is clicked: typing straight into the
    // selected cell and typing into an editor opened on it.
    for (bool straight : {false, true}) {
        SCOPED_TRACE(straight ? "typed into the cell" : "editor opened by a double click");
        EtherCATFixture f;
        auto& g = *f.app.ethercat_group;
        zvtest::when_modal([&](QWidget*) {
            GridView* v = g.ACG_Group_StoM;
            type_in(v, 1, 1, "In");
            type_in(v, 1, 2, "2");
            if (straight) {
                // Clicking elsewhere and then on the Mnemonic cell makes it the selected cell, so
                // the keys go straight into it.
                click_at(v, 1, 1);
                click_at(v, 1, 3);
                zvtest::type_into_focus(&g, "mm");
            } else {
                type_in(v, 1, 3, "mm", Qt::Key_unknown);
            }
            // Confirms the edit is still open, so the saved "mm" can only come from OK taking the
            // open edit.
            ASSERT_NE(v->indexWidget(v->currentIndex()), nullptr);  // still open
            zvtest::click(g.Btn_OK);
        });
        zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Group));
        auto& s = *f.app.ethercat_slave;
        zvtest::when_modal([&](QWidget*) {
            choose(s.ASG_SlaveMaster, 1, 2, "Int8");
            // The variables dialog is checked in the same way, with an edit left open in the Name
            // cell.
            type_in(s.ASG_SlaveMaster, 1, 4, "speed", Qt::Key_unknown);
            zvtest::click(s.Btn_OK);
        });
        zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
        EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave_Group.xml")
                      .find("<row Group_Name=\"In\" Num_Variables=\"2\" Mnemonic=\"mm\"/>"),
                  std::string::npos);
        EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave.xml").find("Type=\"Int8\" Length=\"1\" Name=\"speed\""),
                  std::string::npos);
        EXPECT_TRUE(f.prompter.shown.empty());
    }
}

// Keys typed just after a click on the selected cell open its editor with them:
// none is lost, whatever the time between the click and the first key.
TEST(TableInput, KeysTypedJustAfterAClickOnTheSelectedCellAreKept) {
    EtherCATFixture f;
    // Turned off so that each edit ends in its own cell and the next click finds the same cell
    // selected.
    f.ctx.state.Enable_Jump_Field_Tables = false;
    zvtest::spit(f.project() / "EtherCAT_Slave.xml",
                 "<E><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master><row Enable=\"Y\" Type=\"Int16\" Length=\"2\"/>"
                 "</EtherCAT_Slave_To_Master><EtherCAT_Master_To_Slave/></EtherCAT_Slave_Variables></E>");
    auto& dlg = *f.app.ethercat_slave;
    zvtest::when_modal([&](QWidget*) {
        GridView* v = dlg.ASG_SlaveMaster;
        int n = 0;
        // Each wait gets its own name zzN and value 100 + N, so a key lost at any wait leaves a
        // mismatch in the cell.
        for (int wait : zvtest::waits_after_click()) {
            SCOPED_TRACE(wait);
            const std::string name = "zz" + std::to_string(++n), value = std::to_string(100 + n);
            // The helper takes 0-based indices, so (0, 3) is form cell (1, 4) and (0, 4) is form
            // cell (1, 5), the cells read back with cell() just after.
            zvtest::click_again_and_type(v, 0, 3, wait, QString::fromStdString(name));  // Name
            EXPECT_EQ(cell(v, 1, 4), name);
            zvtest::click_again_and_type(v, 0, 4, wait, QString::fromStdString(value));  // Init Value
            EXPECT_EQ(cell(v, 1, 5), value);
        }
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::EtherCAT_Set_Access));
    EXPECT_TRUE(f.prompter.shown.empty());
    // The saved zz3 and 103 are the values of the third and last wait, which are the ones left in
    // the cells when OK is clicked.
    EXPECT_NE(zvtest::slurp(f.project() / "EtherCAT_Slave.xml").find("Name=\"zz3\" InitValue=\"103\""), std::string::npos);
}
