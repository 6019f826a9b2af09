/*
 * Tests drive the group form through the same calls a user would trigger: build it over a string
 * table, a scripted prompter and a shared copy buffer, show it against a file, fill its two grids,
 * then validate with Controllo_dati or validate and save with Btn_OK. The prompter records every
 * message it shows and supplies scripted answers to questions, so the tests pin down the exact
 * text of each single error or question. Row 0 of each grid holds the headers and column 0 holds
 * the row numbers, so data starts at row 1, column 1. Each form is shown before its rows are
 * filled, because showing rebuilds both tables from the file.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "ethercat/group_form.h"
#include "text/error.h"

namespace {

using zv::EtherCATGroupForm;

struct GroupFormTest : ::testing::Test {
    // The table is built before any form is created from it, so every form finds its texts ready.
    GroupFormTest() { t.Build_Table(); }
    zv::StringTable t;
    zvtest::ScriptedPrompter p;
    zv::CopyRowBuffer buf;
    zvtest::TempDir dir;
    // The temporary directory belongs to this fixture, so the file is absent until a test saves it
    // or writes it by hand, and an absent file means a new project.
    std::filesystem::path file = dir / "EtherCAT_Slave_Group.xml";

    // The generated name keeps the row from counting as blank, so only the count is under test;
    // for example, r = 3 gives the name "G3" and puts n in column 2.
    static void set_rows_count(zv::Grid& g, int r, const std::string& n) {
        g.text(r, 1) = std::string("G").append(std::to_string(r));
        g.text(r, 2) = n;
    }
    // Entry i goes to grid row i + 1, with its three strings in columns 1 to 3: name, count and
    // mnemonic.
    static void set_rows(zv::Grid& g, const std::vector<std::array<std::string, 3>>& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < 3; ++c) g.text(static_cast<int>(i) + 1, c + 1) = rows[i][static_cast<size_t>(c)];
    }
};

// With no file there are 16 empty rows below the header, 17 in all, and the save writes both lists
// empty, followed by the version comment.
TEST_F(GroupFormTest, NewProjectShowsEmptyNumberedTablesAndSavesTwoEmptyLists) {
    EtherCATGroupForm f(t, p, buf);
    f.FormShow(file);
    for (zv::Grid* g : {&f.ACG_Group_StoM, &f.ACG_Group_MtoS}) {
        EXPECT_EQ(g->RowCount(), 17);
        EXPECT_EQ(g->text(0, 1), "Group Name");
        EXPECT_EQ(g->text(0, 2), "Num Variables");
        EXPECT_EQ(g->text(16, 0), "16");
        EXPECT_EQ(g->text(1, 1), "");
    }
    ASSERT_TRUE(f.Btn_OK(file));
    EXPECT_EQ(zvtest::slurp(file),
              "<PROFINET_Master_to_Modbus_TCP_Master><Slave_to_Master/><Master_to_Slave/>"
              "</PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.006-->");
}

// Names are saved exactly as typed, spaces included, with XML specials escaped. A name of spaces
// only counts as blank and ends the list, so the third row is neither saved nor refused, since its
// other cells are blank too.
TEST_F(GroupFormTest, SavesTheListUpToTheFirstBlankNameAndReadsItBack) {
    EtherCATGroupForm f(t, p, buf);
    f.FormShow(file);
    set_rows(f.ACG_Group_StoM, {{" In ", "2", "first"}, {"Out&<\"", "3", ""}, {"  ", " ", " "}});
    set_rows(f.ACG_Group_MtoS, {{"Cmd", "1", "m"}});
    ASSERT_TRUE(f.Btn_OK(file));
    // A trailing row of blanks raises no prompt.
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(zvtest::slurp(file),
              "<PROFINET_Master_to_Modbus_TCP_Master><Slave_to_Master>"
              "<row Group_Name=\" In \" Num_Variables=\"2\" Mnemonic=\"first\"/>"
              "<row Group_Name=\"Out&amp;&lt;&quot;\" Num_Variables=\"3\" Mnemonic=\"\"/></Slave_to_Master>"
              "<Master_to_Slave><row Group_Name=\"Cmd\" Num_Variables=\"1\" Mnemonic=\"m\"/></Master_to_Slave>"
              "</PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.006-->");

    EtherCATGroupForm g(t, p, buf);
    g.FormShow(file);
    EXPECT_EQ(g.ACG_Group_StoM.text(1, 1), " In ");
    EXPECT_EQ(g.ACG_Group_StoM.text(2, 1), "Out&<\"");
    EXPECT_EQ(g.ACG_Group_StoM.text(3, 1), "");  // rows after the blank name are gone
    EXPECT_EQ(g.ACG_Group_StoM.text(4, 1), "");
    EXPECT_EQ(g.ACG_Group_MtoS.text(1, 3), "m");
}

// A count must be an integer from 1 to 256, and each list's counts must add up to at most 256. The
// first failure is shown as one error and nothing is written. Sixteen rows of 16 make exactly 256
// and pass; raising the last one to 17 makes 257 and fails the total. An empty, negative or
// non-numeric count on a named row fails the row check.
TEST_F(GroupFormTest, CountsAreCheckedPerRowAndInTotal) {
    const std::string stom_row = "!! [Slave to Master] Num Variables must be beetween 1 and 256";
    const std::string mtos_row = "!! [Master to Slave] Num Variables must be beetween 1 and 256";
    struct Case {
        std::vector<std::string> stom, mtos;
        std::string message;  // empty: accepted
    };
    const std::vector<std::string> sixteen_of_16(16, "16");
    std::vector<std::string> total_257 = sixteen_of_16;
    total_257[15] = "17";
    const std::vector<Case> cases = {
        {{"0"}, {}, "Error row 1" + stom_row},
        {{"5", "257"}, {}, "Error row 2" + stom_row},
        {{"-1"}, {}, "Error row 1" + stom_row},
        {{"abc"}, {}, "Error row 1" + stom_row},
        {{""}, {}, "Error row 1" + stom_row},
        {{"256"}, {"256"}, ""},
        {sixteen_of_16, sixteen_of_16, ""},
        {total_257, {}, "Error!! [Slave to Master] Num Variables in total must be minor or equal to 256"},
        {{"1"}, {"1", "0"}, "Error row 2" + mtos_row},
        {{"1"}, total_257, "Error!! [Master to Slave] Num Variables in total must be minor or equal to 256"},
        {{"0"}, {"0"}, "Error row 1" + stom_row},  // Slave To Master first
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message);
        EtherCATGroupForm f(t, p, buf);
        f.FormShow(file);
        for (size_t i = 0; i < k.stom.size(); ++i) set_rows_count(f.ACG_Group_StoM, static_cast<int>(i) + 1, k.stom[i]);
        for (size_t i = 0; i < k.mtos.size(); ++i) set_rows_count(f.ACG_Group_MtoS, static_cast<int>(i) + 1, k.mtos[i]);
        // The prompter lives for the whole test, so its record is cleared to leave only this
        // case's prompt.
        p.shown.clear();
        EXPECT_EQ(f.Btn_OK(file), k.message.empty());
        if (k.message.empty()) {
            EXPECT_TRUE(p.shown.empty());
        } else {
            ASSERT_EQ(p.shown.size(), 1u);
            EXPECT_EQ(p.shown[0], (zvtest::ScriptedPrompter::Shown{"error", k.message}));
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        // An accepted case did write the file, and it is removed so the next case's check that no
        // file exists starts clean.
        std::filesystem::remove(file);
    }
}

// Rows below the first blank name are not saved, so a blank name with anything filled lower down
// is refused. A blank-name row that holds content of its own gets the "no Group Name" message,
// even when its count is also wrong. The third case shows that count checks on earlier rows are
// reported before the blank row.
TEST_F(GroupFormTest, ABlankNameAboveFilledRowsIsRefused) {
    const std::string lost = "Empty row: the rows below an empty row would be lost. Fill it or delete it";
    struct Case {
        std::vector<std::array<std::string, 3>> stom, mtos;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {{{"A", "1", ""}, {" ", "", ""}, {"C", "x", ""}}, {}, "Error row 2!! [Slave to Master] " + lost},
        {{{"A", "1", ""}}, {{"", "", ""}, {"", "", "note"}}, "Error row 1!! [Master to Slave] " + lost},
        {{{"A", "0", ""}, {"", "", ""}, {"C", "1", ""}}, {}, "Error row 1!! [Slave to Master] Num Variables must be beetween 1 and 256"},
        {{{"A", "1", ""}, {" ", "0", "x"}}, {}, "Error row 2!! [Slave to Master] The row has no Group Name, so it would be lost. Give it a name or delete the row"},
        {{}, {{"", "", "m"}}, "Error row 1!! [Master to Slave] The row has no Group Name, so it would be lost. Give it a name or delete the row"},
        {{{"A", "1", ""}, {" ", "", " "}}, {}, ""},  // blanks only: nothing is lost
    };
    for (const Case& c : cases) {
        EtherCATGroupForm f(t, p, buf);
        f.FormShow(file);
        set_rows(f.ACG_Group_StoM, c.stom);
        set_rows(f.ACG_Group_MtoS, c.mtos);
        p.shown.clear();
        // Controllo_dati runs the validation without saving, and its result must match whether an
        // error is expected. For accepted cases the last shown message must match the empty
        // expected text.
        EXPECT_EQ(f.Controllo_dati(), c.message.empty()) << c.message;
        EXPECT_EQ(p.last(), c.message);
    }
}

// The hand-written file has a foreign root name, a leading comment, 18 rows in one list, a row
// element with another tag, a row without a count and a comment between rows. Loading skips the
// comments, stops at 16 rows, reads elements whatever their tag and leaves missing attributes
// empty.
TEST_F(GroupFormTest, HandEditedFiles) {
    std::string rows;
    for (int i = 1; i <= 18; ++i) rows += "<row Group_Name=\"G" + std::to_string(i) + "\" Num_Variables=\"1\"/>";
    zvtest::spit(file, "<!-- note --><R><Slave_to_Master>" + rows +
                           "</Slave_to_Master><Master_to_Slave><x Group_Name=\"NoCount\"/><!-- c --><row Num_Variables=\"4\"/>"
                           "</Master_to_Slave></R>");
    EtherCATGroupForm f(t, p, buf);
    f.FormShow(file);
    EXPECT_EQ(f.ACG_Group_StoM.text(16, 1), "G16");  // only 16 rows fit
    EXPECT_EQ(f.ACG_Group_MtoS.text(1, 1), "NoCount");
    EXPECT_EQ(f.ACG_Group_MtoS.text(1, 2), "");
    EXPECT_EQ(f.ACG_Group_MtoS.text(2, 1), "");  // no name: shown empty, the comment takes no row
    EXPECT_EQ(f.ACG_Group_MtoS.text(2, 2), "4");
    EXPECT_FALSE(f.Controllo_dati());
    // The loaded NoCount row has no count, so validation stops at Master to Slave row 1.
    EXPECT_EQ(p.last(), "Error row 1!! [Master to Slave] Num Variables must be beetween 1 and 256");

    // The truncated XML makes FormShow throw before it touches the grid, so the value typed
    // beforehand survives.
    zvtest::spit(file, "<R><Slave_to_Master><row Group_Name=\"A\"");
    f.ACG_Group_StoM.text(1, 1) = "kept";
    EXPECT_THROW(f.FormShow(file), zv::Error);
    EXPECT_EQ(f.ACG_Group_StoM.text(1, 1), "kept");
}

// The row buttons work on the grid of the current page at its current row. Deleting asks first,
// and a "no" answer leaves the table unchanged. Inserting puts an empty row at the current row and
// pushes the rest down.
TEST_F(GroupFormTest, RowButtonsActOnTheActivePage) {
    EtherCATGroupForm f(t, p, buf);
    f.FormShow(file);
    set_rows(f.ACG_Group_StoM, {{"A", "1", "a"}, {"B", "2", "b"}});
    f.ACG_Group_StoM.row = 1;

    p.answers = {false};
    f.Btn_DelRow();
    EXPECT_EQ(p.last(), "Are you sure to delete the Row number 1");
    EXPECT_EQ(f.ACG_Group_StoM.text(1, 1), "A");
    p.answers = {true};
    f.Btn_DelRow();
    EXPECT_EQ(f.ACG_Group_StoM.text(1, 1), "B");

    f.Btn_InsRow();
    EXPECT_EQ(f.ACG_Group_StoM.text(1, 1), "");
    EXPECT_EQ(f.ACG_Group_StoM.text(2, 1), "B");

    f.ACG_Group_StoM.row = 2;
    f.Btn_CopyRow();
    // A copy records which table it came from, so pasting on the other page is refused.
    EXPECT_TRUE(f.Do_Copy_StM);
    EXPECT_FALSE(f.Do_Copy_MtS);
    f.page = EtherCATGroupForm::MasterToSlave;
    p.shown.clear();
    f.Btn_PasteRow();  // copied in the other table
    EXPECT_EQ(p.last(), "Error!!! Copy a valid row before Paste it");
    f.page = EtherCATGroupForm::SlaveToMaster;
    f.ACG_Group_StoM.row = 1;
    f.Btn_PasteRow();
    // Row B, copied from row 2, is pasted over row 1, which takes B's count of 2.
    EXPECT_EQ(f.ACG_Group_StoM.text(1, 2), "2");

    f.FormShow(file);  // a new showing forgets the copy
    EXPECT_FALSE(f.Do_Copy_StM);
    // FormShow clears the copy flags but not the shared buffer, which still holds the three cells
    // copied from row B.
    EXPECT_EQ(buf.Copy_Row_Buffer.size(), 3u);  // the buffer itself lives on
}

}  // namespace
