/*
 * A fixed-size table of cells kept row by row in one vector, with the row operations the table
 * dialogs run on it. Every cell access goes through index, which checks bounds, so row 0 (header)
 * and column 0 (row number) can be reached, while the row operations only touch rows 1 and up and
 * columns 1..data_cols(). Two families share one CopyRowBuffer: the text-only ones move texts
 * alone, and the check-box ones also carry each cell's checked state. A paste must follow a copy
 * of a table of the same width. It asks the Prompter before it overwrites a row.
 */
#include "text/grid.h"

#include <algorithm>
#include <stdexcept>

#include "text/text_util.h"

namespace zv {

// Every column starts as a default GridColumn and every cell as an empty GridCell, rows * cols of
// them.
Grid::Grid(int rows, int cols) : columns(static_cast<size_t>(cols)), rows_(rows) {
    cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
}

// Row-major: in a 5-column grid cell (2, 3) is 2 * 5 + 3 = 13. Any row or column outside the grid
// throws std::out_of_range, and so does every accessor built on it.
size_t Grid::index(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= col_count()) throw std::out_of_range("grid cell");
    return static_cast<size_t>(row) * columns.size() + static_cast<size_t>(col);
}

// Column 0 counts too when it is not hidden; Table_KeyPress wraps on this count.
int Grid::visible_col_count() const {
    int n = 0;
    for (const auto& c : columns)
        if (!c.hidden) ++n;
    return n;
}

// The only way shown here to give a cell a check box; set_checked changes the state but never adds
// the box.
void Grid::add_check(int row, int col, bool checked) {
    GridCell& c = at(row, col);
    c.has_check = true;
    c.checked = checked;
}

// The header row and the row-number column are never editable; the column's flag and the cell's
// flag can each forbid an edit.
bool Grid::editable(int row, int col) const {
    if (!valid_data_cell(row, col)) return false;
    return !columns[static_cast<size_t>(col)].read_only && !at(row, col).read_only;
}

// Row 0 is the header and is left as it is. With rows but no columns, text(r, 0) throws.
void Grid::number_rows() {
    for (int r = 1; r < rows_; ++r) text(r, 0) = std::to_string(r);
}

namespace {

// One cell's content moves from `from` to `to`: its checked state when the
// source holds a check box, else its text.
void move_cell(Grid& g, int to, int from, int c) {
    // Only the checked flag is written into the target; its has_check stays as it was.
    if (g.has_check(from, c))
        g.set_checked(to, c, g.checked(from, c));
    else
        g.text(to, c) = g.text(from, c);
}

// A row freed by a delete or an insert: texts empty, the Enable box of column 1
// checked, every other box unchecked.
void clear_asg_row(Grid& g, int r) {
    // Column 1's box comes out checked because c == 1 there; boxes in the other columns come out
    // unchecked.
    for (int c = 1; c <= g.data_cols(); ++c) {
        if (g.has_check(r, c))
            g.set_checked(r, c, c == 1);
        else
            g.text(r, c).clear();
    }
}

// Excludes the header row, so row 0 is never deleted, inserted at, copied or pasted.
bool valid_row(const Grid& g, int r) { return r >= 1 && r < g.RowCount(); }

// The checks both paste operations make before anything changes.
bool paste_allowed(const Grid& g, bool copied, const CopyRowBuffer& buf, const StringTable& t, Prompter& p) {
    // Texts 901 and 902 go out as errors; a paste with nothing copied is refused before the width
    // is compared.
    if (!copied) {
        p.error(t[902]);
        return false;
    }
    // A row copied from a table with a different number of data columns is refused.
    if (static_cast<size_t>(g.data_cols()) != buf.Copy_Row_Buffer.size()) {
        p.error(t[901]);
        return false;
    }
    return true;
}

}  // namespace

// The search starts at row 1 at the lowest, so 0 can only mean no row was found. Column numbers
// outside the grid are skipped: with 4 columns, cols {2, 5} looks at column 2 only.
int first_filled_row(const Grid& g, int from, std::initializer_list<int> cols) {
    for (int r = std::max(from, 1); r < g.RowCount(); ++r)
        for (int c : cols)
            if (c >= 0 && c < g.col_count() && !trim(g.text(r, c)).empty()) return r;
    return 0;
}

// Each row below r moves up by one and the last row is emptied. With RowCount 5 and r = 2: row 2
// gets row 3, row 3 gets row 4, and row 4 is cleared. Only texts move; check boxes stay in their
// rows.
void DelRow_ACG(int r, Grid& g) {
    if (!valid_row(g, r)) return;
    for (int k = r; k <= g.RowCount() - 2; ++k)
        for (int c = 1; c <= g.data_cols(); ++c) g.text(k, c) = g.text(k + 1, c);
    for (int c = 1; c <= g.data_cols(); ++c) g.text(g.last_row(), c).clear();
}

// The loop runs from the bottom so that each row is copied before it is overwritten. With RowCount
// 5 and r = 2: row 4 gets row 3, row 3 gets row 2, and row 2 is cleared. The last row's old text
// is lost.
void InsRow_ACG(int r, Grid& g) {
    if (!valid_row(g, r)) return;
    for (int k = g.RowCount() - 2; k >= r; --k)
        for (int c = 1; c <= g.data_cols(); ++c) g.text(k + 1, c) = g.text(k, c);
    for (int c = 1; c <= g.data_cols(); ++c) g.text(r, c).clear();
}

// Entry c - 1 holds column c's text; Copy_Row_CheckBox is not touched here.
void CopyRow_ACG(const Grid& g, int r, CopyRowBuffer& buf) {
    if (!valid_row(g, r)) return;
    buf.Copy_Row_Buffer.clear();
    for (int c = 1; c <= g.data_cols(); ++c) buf.Copy_Row_Buffer.push_back(g.text(r, c));
}

// Returns false and changes nothing when the row is not valid, nothing was copied, the widths
// differ, or the user declines to overwrite. Check-box columns are skipped when deciding whether
// the row is in use, and so is text that is only blanks.
bool PasteRow_ACG(Grid& g, int r, bool copied, const CopyRowBuffer& buf, const StringTable& t, Prompter& p) {
    if (!valid_row(g, r)) return false;
    if (!paste_allowed(g, copied, buf, t, p)) return false;
    bool in_use = false;
    for (int c = 1; c <= g.data_cols(); ++c)
        if (g.columns[static_cast<size_t>(c)].editor != ColumnEditor::CheckBox && !trim(g.text(r, c)).empty())
            in_use = true;
    if (in_use && !p.confirm(t[900])) return false;
    for (int c = 1; c <= g.data_cols(); ++c) g.text(r, c) = buf.Copy_Row_Buffer[static_cast<size_t>(c - 1)];
    return true;
}

// move_cell carries the checked states along with the texts; the freed last row is reset as
// clear_asg_row describes.
void DelRow_ASG(int r, Grid& g) {
    if (!valid_row(g, r)) return;
    for (int k = r; k <= g.RowCount() - 2; ++k)
        for (int c = 1; c <= g.data_cols(); ++c) move_cell(g, k, k + 1, c);
    clear_asg_row(g, g.last_row());
}

// Works from the bottom up, as InsRow_ACG does; row r is then reset, with its Enable box checked.
void InsRow_ASG(int r, Grid& g) {
    if (!valid_row(g, r)) return;
    for (int k = g.RowCount() - 2; k >= r; --k)
        for (int c = 1; c <= g.data_cols(); ++c) move_cell(g, k + 1, k, c);
    clear_asg_row(g, r);
}

// A check cell is stored as "Y" or "N" with its flag set at index c - 1; the flags vector always
// gets data_cols entries.
void CopyRow_ASG(const Grid& g, int r, CopyRowBuffer& buf) {
    if (!valid_row(g, r)) return;
    buf.Copy_Row_Buffer.clear();
    buf.Copy_Row_CheckBox.assign(static_cast<size_t>(g.data_cols()), false);
    for (int c = 1; c <= g.data_cols(); ++c) {
        if (g.has_check(r, c)) {
            buf.Copy_Row_CheckBox[static_cast<size_t>(c - 1)] = true;
            buf.Copy_Row_Buffer.push_back(g.checked(r, c) ? "Y" : "N");
        } else {
            buf.Copy_Row_Buffer.push_back(g.text(r, c));
        }
    }
}

// Only cells without a check box count toward in_use, and here blanks alone already count as
// content.
bool PasteRow_ASG(Grid& g, int r, bool copied, const CopyRowBuffer& buf, const StringTable& t, Prompter& p) {
    if (!valid_row(g, r)) return false;
    if (!paste_allowed(g, copied, buf, t, p)) return false;
    bool in_use = false;
    for (int c = 1; c <= g.data_cols(); ++c)
        if (!g.has_check(r, c) && !g.text(r, c).empty()) in_use = true;
    if (in_use && !p.confirm(t[900])) return false;
    for (int c = 1; c <= g.data_cols(); ++c) {
        const auto i = static_cast<size_t>(c - 1);
        // A buffer filled by the text-only copy has no flags: every entry is a text.
        if (i < buf.Copy_Row_CheckBox.size() && buf.Copy_Row_CheckBox[i])
            g.set_checked(r, c, buf.Copy_Row_Buffer[i] == "Y");
        else
            g.text(r, c) = buf.Copy_Row_Buffer[i];
    }
    return true;
}

void Table_KeyPress(Grid& g, char& key, bool Enable_Jump_Field_Tables) {
    if (!Enable_Jump_Field_Tables || key != '\r') return;
    key = '\0';
    if (g.row <= 0 || g.col <= 0) return;
    if (g.col < g.visible_col_count() - 1) {
        ++g.col;
    } else {
        g.col = 1;
        g.row = g.row >= g.last_row() ? 1 : g.row + 1;
    }
}

// Only a double click on the header row, and only with the setting on.
bool Table_DblClickCell(int row, bool Double_Click_Auto_Size) { return Double_Click_Auto_Size && row == 0; }

}  // namespace zv
