/*
 * Models the variables dialog: one grid per direction, each with a header row and variable rows,
 * plus the group lists read from the group file. Three things are derived from the cells: which
 * Length cells are editable (apply_length_rule), which group each enabled row belongs to
 * (Show_Group), and each row's byte Position and StartBit (Calc_Position_Bit). The row buttons and
 * edit handlers recompute these after their change. A list is the run of rows from row 1 up to the
 * first empty Type. Btn_OK validates both tables in a fixed order and writes the variables file
 * only when every check passes.
 */
#include "ethercat/slave_form.h"

#include <algorithm>

#include "ethercat/ethercat_files.h"
#include "text/encoding.h"
#include "text/text_util.h"

namespace zv {
namespace {

// `set` ignores a negative column index, so a layout may leave out a column such as InitValue.
// Enable and Type are indexed directly and must exist in every layout.
Grid make_table(const VarColumns& k) {
    Grid g(EtherCATSlaveForm::kRows, k.count);
    auto set = [&](int c, int width, uint32_t colour, ColumnEditor ed = ColumnEditor::Text, bool ro = false) {
        if (c < 0) return;
        GridColumn& col = g.columns[static_cast<size_t>(c)];
        col.width = width;
        col.colour = colour;
        col.editor = ed;
        col.read_only = ro;
    };
    set(0, 40, kFixedColour, ColumnEditor::Text, true);
    set(k.Enable, 50, 0xFFD8B0, ColumnEditor::CheckBox);
    g.columns[static_cast<size_t>(k.Enable)].centred = true;
    set(k.Type, 120, 0xE0FAFE, ColumnEditor::DropDown);
    g.columns[static_cast<size_t>(k.Type)].choices = VarType;
    set(k.Length, 100, 0xE0FAFE);
    set(k.Name, 280, 0xE0FAFE);
    set(k.InitValue, 100, 0xA8FFA8);
    set(k.Position, 100, 0xFCD6F4, ColumnEditor::Text, true);
    set(k.StartBit, 100, 0xFCD6F4, ColumnEditor::Text, true);
    set(k.Group, 100, 0xFFFFA8, ColumnEditor::Text, true);
    set(k.Mnemonic, 100, 0xFFFFFF);
    return g;
}

const std::string kZero = "0";

// Characters as the user counts them (UTF-16 code units, as the device texts).
size_t char_count(const std::string& s) { return utf8_to_utf16(s).size(); }

bool is_array_or_string(const std::string& t) { return t == "Array" || t == "String"; }

// A count that is missing, non-numeric, negative or above 0x7FFFFFFF becomes 0, and Show_Group
// skips such groups.
std::vector<TGroup> groups_from(const std::vector<GroupRow>& rows) {
    std::vector<TGroup> out;
    for (const auto& r : rows) {
        auto n = parse_decimal(r.Num_Variables.value_or(""));
        out.push_back({r.Group_Name.value_or(""), n && *n >= 0 && *n <= 0x7FFFFFFF ? static_cast<int>(*n) : 0});
    }
    return out;
}

// Any Enable other than "N", absent included, shows as checked. Group is not taken from the file;
// Show_Group recomputes it.
void fill(Grid& g, const VarColumns& k, const std::vector<VariableRow>& rows) {
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) + 1 < g.RowCount(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const VariableRow& v = rows[i];
        g.set_checked(r, k.Enable, v.Enable.value_or("Y") != "N");
        g.text(r, k.Type) = v.Type.value_or("");
        g.text(r, k.Length) = v.Length.value_or("");
        g.text(r, k.Name) = v.Name.value_or("");
        if (k.InitValue >= 0) g.text(r, k.InitValue) = v.InitValue.value_or("");
        g.text(r, k.Position) = v.Position.value_or("");
        g.text(r, k.StartBit) = v.BitStart.value_or("");
        g.text(r, k.Mnemonic) = v.Mnemonic.value_or("");
    }
}

// Enable is always written as "Y" or "N". InitValue is written only when the layout has that
// column.
std::vector<VariableRow> rows_of(const Grid& g, const VarColumns& k) {
    std::vector<VariableRow> rows;
    for (int r = 1; r < variable_list_end(g, k); ++r) {
        VariableRow v;
        v.Enable = std::string(g.checked(r, k.Enable) ? "Y" : "N");
        v.Type = g.text(r, k.Type);
        v.Length = g.text(r, k.Length);
        v.Name = g.text(r, k.Name);
        if (k.InitValue >= 0) v.InitValue = g.text(r, k.InitValue);
        v.Position = g.text(r, k.Position);
        v.BitStart = g.text(r, k.StartBit);
        v.Group = g.text(r, k.Group);
        v.Mnemonic = g.text(r, k.Mnemonic);
        rows.push_back(std::move(v));
    }
    return rows;
}

}  // namespace

// Fixed-size types get their byte size and a locked Length. Array and String default to 10 and
// stay editable. Any other type, empty included, is not known: callers leave Length as it is, but
// the cell stays editable.
TypeLength type_length(const std::string& t) {
    if (t == "Bool" || t == "Int8" || t == "UInt8") return {true, "1", false};
    if (t == "Int16" || t == "UInt16") return {true, "2", false};
    if (t == "Int32" || t == "UInt32" || t == "Float32") return {true, "4", false};
    if (is_array_or_string(t)) return {true, "10", true};
    return {false, "", true};
}

// True when every character is a hexadecimal digit in either case; empty text gives true. The
// caller checks evenness and length.
bool CheckArraySting(const std::string& text) {
    for (char c : to_upper_ascii(text))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// One past the last listed row; a Type of only spaces also ends the list.
int variable_list_end(const Grid& g, const VarColumns& k) {
    int r = 1;
    while (r < g.RowCount() && !trim(g.text(r, k.Type)).empty()) ++r;
    return r;
}

EtherCATSlaveForm::EtherCATSlaveForm(const StringTable& t, Prompter& p, CopyRowBuffer& buf)
    : ASG_SlaveMaster(make_table(kStoMColumns)), ASG_MasterSlave(make_table(kMtoSColumns)), t_(t), p_(p), buf_(buf) {
    Set_Lang();
}

void EtherCATSlaveForm::Set_Lang() {
    const std::vector<int> stom_head = {2714, 2715, 2716, 2717, 2719, 2720, 2721, 2722, 2759, 2723};
    const std::vector<int> stom_hint = {2724, 2725, 2726, 2728, 2729, 2730, 2731, 2761, 2732};
    const std::vector<int> mtos_head = {2736, 2737, 2738, 2739, 2740, 2741, 2742, 2760, 2743};
    const std::vector<int> mtos_hint = {2744, 2745, 2746, 2747, 2748, 2749, 2762, 2750};
    auto apply = [&](Grid& g, const std::vector<int>& head, const std::vector<int>& hint) {
        for (int c = 0; c < g.col_count(); ++c) {
            g.text(0, c) = t_[head[static_cast<size_t>(c)]];
            g.columns[static_cast<size_t>(c)].hint = c == 0 ? "" : t_[hint[static_cast<size_t>(c - 1)]];
        }
    };
    apply(ASG_SlaveMaster, stom_head, stom_hint);
    apply(ASG_MasterSlave, mtos_head, mtos_hint);
}

void EtherCATSlaveForm::FormShow(const std::filesystem::path& slave_file, const std::filesystem::path& group_file) {
    // Read both files first, so an ill-formed one leaves the tables as they were.
    const GroupLists groups = read_group_file(group_file);
    const VariableLists vars = read_variables_file(slave_file);
    load(vars, groups);
}

// Clears every data cell and gives each row's column 1 a check box, set checked. Lengths and
// groups are filled in before Calc_Position_Bit, which reads the enables and the Array and String
// lengths.
void EtherCATSlaveForm::load(const VariableLists& vars, const GroupLists& groups) {
    for (Grid* g : {&ASG_SlaveMaster, &ASG_MasterSlave}) {
        g->number_rows();
        for (int r = 1; r < kRows; ++r)
            for (int c = 1; c < g->col_count(); ++c) {
                g->text(r, c).clear();
                if (c == 1) g->add_check(r, c, true);
            }
        g->row = 1;
        g->col = 1;
    }
    Group_StoM = groups_from(groups.Slave_to_Master);
    Group_MtoS = groups_from(groups.Master_to_Slave);
    fill(ASG_SlaveMaster, kStoMColumns, vars.Slave_To_Master);
    fill(ASG_MasterSlave, kMtoSColumns, vars.Master_To_Slave);
    apply_length_rule(ASG_SlaveMaster);
    apply_length_rule(ASG_MasterSlave);
    Show_Group(ASG_SlaveMaster);
    Show_Group(ASG_MasterSlave);
    Calc_Position_Bit(ASG_SlaveMaster);
    Calc_Position_Bit(ASG_MasterSlave);
    Do_Copy_StM = Do_Copy_MtS = false;
}

// For an unknown type, the Length text and its lock stay as they were. Choosing Int16 writes "2"
// and locks the cell; choosing String writes "10" and unlocks it, replacing any length typed
// before.
void EtherCATSlaveForm::VarSetLength(Grid& g, const std::string& type, int r) {
    const TypeLength tl = type_length(type);
    if (!tl.known) return;
    const VarColumns& k = columns_of(g);
    g.text(r, k.Length) = tl.length;
    g.at(r, k.Length).read_only = !tl.editable;
}

// Covers every data row, not only the listed ones, so each row's lock follows its Type after
// loading, deleting, inserting or pasting.
void EtherCATSlaveForm::apply_length_rule(Grid& g) {
    const VarColumns& k = columns_of(g);
    for (int r = 1; r < g.RowCount(); ++r) g.at(r, k.Length).read_only = !type_length(g.text(r, k.Type)).editable;
}

// Consecutive enabled Bools pack 8 to a byte, and the first non-Bool after a run starts at the
// next whole byte. Example: Bool, Bool, Int16, Bool give position/bit 0/0, 0/1, 1/0, 3/0. Disabled
// rows show 0/0 and neither break nor extend a Bool run.
void EtherCATSlaveForm::Calc_Position_Bit(Grid& g) {
    const VarColumns& k = columns_of(g);
    long long offset = 0;
    int bitcount = 0;
    bool inrun = false;
    for (int r = 1; r < variable_list_end(g, k); ++r) {
        const std::string& type = g.text(r, k.Type);
        std::string& pos = g.text(r, k.Position);
        std::string& bit = g.text(r, k.StartBit);
        if (!g.checked(r, k.Enable)) {
            pos = kZero;
            bit = kZero;
        } else if (type == "Bool") {
            if (!inrun) {
                inrun = true;
                bitcount = 0;
            }
            pos = std::to_string(offset);
            bit = std::to_string(bitcount);
            // After the eighth Bool the byte is full, so a ninth Bool lands at the next position,
            // bit 0.
            if (++bitcount == 8) {
                bitcount = 0;
                ++offset;
            }
        } else {
            if (inrun) {
                inrun = false;
                if (bitcount > 0) ++offset;
                bitcount = 0;
            }
            pos = std::to_string(offset);
            bit = kZero;
            if (type == "Int8" || type == "UInt8")
                offset += 1;
            else if (type == "Int16" || type == "UInt16")
                offset += 2;
            else if (type == "Int32" || type == "UInt32" || type == "Float32")
                offset += 4;
            else
                // A hand-edited length beyond what a variable holds is refused on
                // OK; until then it only moves the positions shown, within bounds.
                offset += std::clamp(parse_decimal(g.text(r, k.Length)).value_or(0), 0LL, kMaxVariableLength) +
                          (type == "String" ? 1 : 0);
        }
    }
}

// Groups take rows in order. Each group with a positive count takes that many enabled rows,
// starting where the previous group stopped, and disabled rows passed over get no group. Example:
// groups A = 2 and B = 1 over rows enabled, disabled, enabled, enabled give A, none, A, B. Rows
// after the last group taken are cleared.
void EtherCATSlaveForm::Show_Group(Grid& g) {
    const VarColumns& k = columns_of(g);
    int row = 1;
    for (const TGroup& grp : groups_of(g)) {
        if (grp.Num_Var <= 0) continue;
        int taken = 0;
        while (taken < grp.Num_Var && row <= g.last_row()) {
            if (g.checked(row, k.Enable)) {
                g.text(row, k.Group) = grp.Name;
                ++taken;
            } else {
                g.text(row, k.Group).clear();
            }
            ++row;
        }
    }
    for (; row <= g.last_row(); ++row) g.text(row, k.Group).clear();
}

// Swaps Enable through set_checked, and swaps whole cells from column 2 on. Moving up needs r > 1.
// Moving down needs r < RowCount() - 2, so the partner row is at most RowCount() - 2. The cursor
// moves to the neighbour whenever that is a data row, even if no swap took place.
void EtherCATSlaveForm::MoveRow_ASG(Grid& g, int r, bool up) {
    const int other = up ? r - 1 : r + 1;
    const bool acts = up ? r > 1 : (r >= 1 && r < g.RowCount() - 2);
    if (acts) {
        const VarColumns& k = columns_of(g);
        const bool a = g.checked(r, k.Enable);
        g.set_checked(r, k.Enable, g.checked(other, k.Enable));
        g.set_checked(other, k.Enable, a);
        for (int c = 2; c < g.col_count(); ++c) std::swap(g.at(r, c), g.at(other, c));
    }
    if (other >= 1 && other <= g.last_row()) g.row = other;
}

// VarSetLength runs before the Type text is stored. Positions are recomputed afterwards from the
// new type and length.
void EtherCATSlaveForm::type_chosen(Grid& g, int r, const std::string& type) {
    VarSetLength(g, type, r);
    g.text(r, columns_of(g).Type) = type;
    Calc_Position_Bit(g);
}

// Groups and positions both depend on which rows are enabled, so both are recomputed.
void EtherCATSlaveForm::enable_changed(Grid& g, int r, bool checked) {
    g.set_checked(r, columns_of(g).Enable, checked);
    Show_Group(g);
    Calc_Position_Bit(g);
}

// Only edits in columns 1 to 3 recompute positions; edits elsewhere change nothing derived.
void EtherCATSlaveForm::cell_edited(Grid& g, int, int c) {
    if (c >= 1 && c <= 3) Calc_Position_Bit(g);
}

// Empty for a layout without an InitValue column.
std::string EtherCATSlaveForm::init_value_mark(const Grid& g, int r) const {
    const VarColumns& k = columns_of(g);
    if (k.InitValue < 0) return {};
    return init_value_warning(g.text(r, k.Type), g.text(r, k.InitValue), t_);
}

void EtherCATSlaveForm::row_error(int r, int msg) { p_.error(t_[2751] + std::to_string(r) + t_[msg]); }

// Walks the listed rows and stops at the first problem with one message. Every row's initial value
// is checked, enabled or not; Array and String rules apply only to enabled rows. Example: for an
// Array of Length 2, "0A1" fails as odd, "0A1B2C" fails as three bytes, and "0G" fails the
// hexadecimal test.
bool EtherCATSlaveForm::check_stom() {
    const Grid& g = ASG_SlaveMaster;
    const VarColumns& k = kStoMColumns;
    for (int r = 1; r < variable_list_end(g, k); ++r) {
        // What the table marks is not saved: the device would get 0 in its place.
        if (const std::string why = init_value_mark(g, r); !why.empty()) {
            p_.error(t_[2751] + std::to_string(r) + format_args(t_[3451], {why}));
            return false;
        }
        if (!g.checked(r, k.Enable)) continue;
        const std::string& type = g.text(r, k.Type);
        if (!is_array_or_string(type)) continue;
        const long long L = parse_decimal(g.text(r, k.Length)).value_or(-1);
        const std::string& init = g.text(r, k.InitValue);
        const size_t n = char_count(init);
        if (type == "Array") {
            // The comma expression shows the message and then returns false.
            if (L < 1 || L > 255) return row_error(r, 2752), false;
            if (init.empty()) continue;
            if (n % 2 != 0) return row_error(r, 2753), false;
            if (static_cast<long long>(n / 2) > L) return row_error(r, 2754), false;
            if (!CheckArraySting(init)) return row_error(r, 2755), false;
        } else {
            if (L < 1 || L > 255) return row_error(r, 2756), false;
            // A String's initial value may have at most Length characters: with Length 5, "hello"
            // passes and "hello!" fails.
            if (!init.empty() && static_cast<long long>(n) > L) return row_error(r, 2757), false;
        }
    }
    return true;
}

// Only enabled Array and String rows are checked, and only their Length.
bool EtherCATSlaveForm::check_mtos() {
    const Grid& g = ASG_MasterSlave;
    const VarColumns& k = kMtoSColumns;
    for (int r = 1; r < variable_list_end(g, k); ++r) {
        if (!g.checked(r, k.Enable) || !is_array_or_string(g.text(r, k.Type))) continue;
        const long long L = parse_decimal(g.text(r, k.Length)).value_or(-1);
        if (L < 1 || L > 255) return row_error(r, 2758), false;
    }
    return true;
}

bool EtherCATSlaveForm::check_no_rows_below_end(const Grid& g, int msg, int no_type_msg) {
    // The list ends at the first empty Type: what the user put beside it or below it would be lost.
    const VarColumns& k = columns_of(g);
    const int end = variable_list_end(g, k);
    // Fails when the end row carries any text, or when any row after it does.
    if (first_filled_row(g, end, {k.Length, k.Name, k.InitValue, k.Mnemonic}) == end) {
        row_error(end, no_type_msg);
        return false;
    }
    if (first_filled_row(g, end + 1, {k.Type, k.Length, k.Name, k.InitValue, k.Mnemonic}) == 0) return true;
    row_error(end, msg);
    return false;
}

// The order is Slave To Master contents, its rows below the end, then Master To Slave contents and
// its rows below the end. The first failure stops the rest.
bool EtherCATSlaveForm::Controllo_dati() {
    return check_stom() && check_no_rows_below_end(ASG_SlaveMaster, 3000, 3070) && check_mtos() &&
           check_no_rows_below_end(ASG_MasterSlave, 3001, 3071);
}

void EtherCATSlaveForm::save(const std::filesystem::path& file) const {
    write_variables_file(file, {rows_of(ASG_SlaveMaster, kStoMColumns), rows_of(ASG_MasterSlave, kMtoSColumns)});
}

bool EtherCATSlaveForm::Btn_OK(const std::filesystem::path& file) {
    if (!Controllo_dati()) return false;
    save(file);
    return true;
}

// Lengths, groups and positions are recomputed even when the user declines the deletion.
void EtherCATSlaveForm::Btn_DelRow() {
    Grid& g = active();
    if (p_.confirm(format_d(t_[2733], g.row))) DelRow_ASG(g.row, g);
    apply_length_rule(g);
    Show_Group(g);
    Calc_Position_Bit(g);
}

// Lengths and groups are refreshed here; positions are not recomputed.
void EtherCATSlaveForm::Btn_InsRow() {
    Grid& g = active();
    InsRow_ASG(g.row, g);
    apply_length_rule(g);
    Show_Group(g);
}

// Exactly one flag is set, naming the page the buffered row came from; pasting on the other page
// passes false.
void EtherCATSlaveForm::Btn_CopyRow() {
    Grid& g = active();
    CopyRow_ASG(g, g.row, buf_);
    Do_Copy_StM = page == SlaveToMaster;
    Do_Copy_MtS = page != SlaveToMaster;
}

void EtherCATSlaveForm::Btn_PasteRow() {
    Grid& g = active();
    PasteRow_ASG(g, g.row, page == SlaveToMaster ? Do_Copy_StM : Do_Copy_MtS, buf_, t_, p_);
    apply_length_rule(g);
    Show_Group(g);
    Calc_Position_Bit(g);
}

// Rows and their enables move, so groups and positions are recomputed.
void EtherCATSlaveForm::Btn_MoveUp() {
    Grid& g = active();
    MoveRow_ASG(g, g.row, true);
    Show_Group(g);
    Calc_Position_Bit(g);
}

void EtherCATSlaveForm::Btn_MoveDown() {
    Grid& g = active();
    MoveRow_ASG(g, g.row, false);
    Show_Group(g);
    Calc_Position_Bit(g);
}

}  // namespace zv
