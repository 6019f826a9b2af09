/*
 * Models the groups dialog: two fixed-size grids, one per direction, with a translated header row
 * and data rows holding a group name, a variable count and a mnemonic. FormShow reads the group
 * file first, then empties both grids and fills them. Btn_OK saves only after Controllo_dati
 * passes, so a failed check leaves the file untouched. A table's list is the run of rows from row
 * 1 up to the first blank name, and checking and saving both use only that run. The row buttons
 * act on the grid chosen by `page`, and the copy flags record which page the buffered row came
 * from.
 */
#include "ethercat/group_form.h"

#include "ethercat/ethercat_files.h"
#include "text/text_util.h"

namespace zv {
namespace {

// Column 0 is the read-only row-number column. The widths and colours are listed in column order.
Grid make_table() {
    Grid g(EtherCATGroupForm::kRows, EtherCATGroupForm::kCols);
    const int widths[] = {40, 300, 100, 300};
    const uint32_t colours[] = {kWindowColour, 0xE0FAFE, 0xA8FFA8, kWindowColour};
    for (int c = 0; c < EtherCATGroupForm::kCols; ++c) {
        g.columns[static_cast<size_t>(c)].width = widths[c];
        g.columns[static_cast<size_t>(c)].colour = colours[c];
    }
    g.columns[0].read_only = true;
    return g;
}

// The rows of a table's list: from row 1 up to the first blank group name.
int list_end(const Grid& g) {
    // Returns one past the last listed row. With names in rows 1 to 3 and row 4 blank it returns
    // 4; a full table returns RowCount(). A name of only spaces counts as blank.
    int r = 1;
    while (r < g.RowCount() && !trim(g.text(r, 1)).empty()) ++r;
    return r;
}

std::vector<GroupRow> rows_of(const Grid& g) {
    std::vector<GroupRow> rows;
    // All three cells are stored even when empty, so a saved row never has an absent attribute.
    for (int r = 1; r < list_end(g); ++r) rows.push_back({g.text(r, 1), g.text(r, 2), g.text(r, 3)});
    return rows;
}

void fill(Grid& g, const std::vector<GroupRow>& rows) {
    // File rows beyond the grid's data rows are not shown. An absent attribute becomes an empty
    // cell.
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) + 1 < g.RowCount(); ++i) {
        const int r = static_cast<int>(i) + 1;
        g.text(r, 1) = rows[i].Group_Name.value_or("");
        g.text(r, 2) = rows[i].Num_Variables.value_or("");
        g.text(r, 3) = rows[i].Mnemonic.value_or("");
    }
}

}  // namespace

EtherCATGroupForm::EtherCATGroupForm(const StringTable& t, Prompter& p, CopyRowBuffer& buf)
    : ACG_Group_StoM(make_table()), ACG_Group_MtoS(make_table()), t_(t), p_(p), buf_(buf) {
    Set_Lang();
}

void EtherCATGroupForm::Set_Lang() {
    const int stom[] = {3516, 3517, 3523, 3518};
    const int mtos[] = {3519, 3520, 3524, 3521};
    for (int c = 0; c < kCols; ++c) {
        ACG_Group_StoM.text(0, c) = t_[stom[c]];
        ACG_Group_MtoS.text(0, c) = t_[mtos[c]];
    }
}

void EtherCATGroupForm::FormShow(const std::filesystem::path& file) {
    // The file is read before anything is cleared, so a file that throws leaves both tables as
    // they were.
    const GroupLists lists = read_group_file(file);
    for (Grid* g : {&ACG_Group_StoM, &ACG_Group_MtoS}) {
        g->number_rows();
        for (int r = 1; r < kRows; ++r)
            for (int c = 1; c < kCols; ++c) g->text(r, c).clear();
        g->row = 1;
        g->col = 1;
    }
    fill(ACG_Group_StoM, lists.Slave_to_Master);
    fill(ACG_Group_MtoS, lists.Master_to_Slave);
    // A row copied during an earlier showing cannot be pasted after the dialog is shown again.
    Do_Copy_StM = Do_Copy_MtS = false;
}

// The checks run in order. Each listed count must be a whole number from 1 to 256; the blank-named
// end row must carry no count or mnemonic; nothing may sit below it; and the counts must add up to
// at most 256. Example: counts 200 and 100 each pass, but their total of 300 fails. The first
// failure shows one message and stops.
bool EtherCATGroupForm::check_table(const Grid& g, int row_msg, int total_msg, int empty_row_msg, int no_name_msg) {
    long long total = 0;
    const int end = list_end(g);
    for (int r = 1; r < end; ++r) {
        // An empty or non-numeric count becomes -1 and so fails the 1..256 test.
        const long long n = parse_decimal(g.text(r, 2)).value_or(-1);
        if (n < 1 || n > 256) {
            p_.error(t_[3525] + std::to_string(r) + t_[row_msg]);
            return false;
        }
        total += n;
    }
    // The list ends at the first empty name: what was typed beside it or below it would be lost.
    if (first_filled_row(g, end, {2, 3}) == end) {
        p_.error(t_[3525] + std::to_string(end) + t_[no_name_msg]);
        return false;
    }
    if (first_filled_row(g, end + 1, {1, 2, 3}) > 0) {
        p_.error(t_[3525] + std::to_string(end) + t_[empty_row_msg]);
        return false;
    }
    if (total > 256) {
        p_.error(t_[total_msg]);
        return false;
    }
    return true;
}

// Slave To Master is checked first. When it fails, Master To Slave is not checked.
bool EtherCATGroupForm::Controllo_dati() {
    return check_table(ACG_Group_StoM, 3526, 3527, 3000, 3072) &&
           check_table(ACG_Group_MtoS, 3528, 3529, 3001, 3073);
}

// Writes without checking; Btn_OK is the path that validates first.
void EtherCATGroupForm::save(const std::filesystem::path& file) const {
    write_group_file(file, {rows_of(ACG_Group_StoM), rows_of(ACG_Group_MtoS)});
}

bool EtherCATGroupForm::Btn_OK(const std::filesystem::path& file) {
    if (!Controllo_dati()) return false;
    save(file);
    return true;
}

void EtherCATGroupForm::Btn_DelRow() {
    Grid& g = active();
    if (p_.confirm(format_d(t_[3522], g.row))) DelRow_ACG(g.row, g);
}

void EtherCATGroupForm::Btn_InsRow() {
    Grid& g = active();
    InsRow_ACG(g.row, g);
}

// Exactly one flag is set, naming the page the buffered row came from; pasting on the other page
// passes false.
void EtherCATGroupForm::Btn_CopyRow() {
    Grid& g = active();
    CopyRow_ACG(g, g.row, buf_);
    Do_Copy_StM = page == SlaveToMaster;
    Do_Copy_MtS = page != SlaveToMaster;
}

void EtherCATGroupForm::Btn_PasteRow() {
    Grid& g = active();
    PasteRow_ACG(g, g.row, page == SlaveToMaster ? Do_Copy_StM : Do_Copy_MtS, buf_, t_, p_);
}

}  // namespace zv
