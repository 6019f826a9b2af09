/*
 * Edits a working copy of one device's slots through two grids. The slot table has a header row,
 * then one row per subslot of each plugged module, or one row per empty slot. The parameter table
 * shows the subslot of the selected slot row. Prepare_Temp_Data must run before FormShow, since it
 * copies SlotList from Device and builds the translation map that shown uses. Rows are mapped back
 * to the model by reading the slot and subslot numbers out of their cells, so a row holds only
 * until Compile_Def_Val_Table rebuilds the table; plugging a module or submodule triggers that
 * rebuild.
 */
#include "profinet/modules_form.h"

#include <algorithm>

#include "text/text_util.h"

namespace zv {
namespace {

// One column's look: text is the string-table entry used as its header, then its width and cell
// colour. kSlotDefs and kParamDefs are indexed by SlotCol and ParamCol values, so their order must
// follow those enums.
struct ColDef {
    int text, width;
    uint32_t colour;
};
constexpr ColDef kSlotDefs[kSlotCols] = {
    {1206, 50, kSlotColour},    {1207, 60, kSlotColour},    {1208, 150, kModuleColour}, {1209, 200, kModuleColour},
    {1210, 200, kModuleColour}, {1211, 70, kModuleColour},  {1212, 70, kOptionColour},  {1213, 70, kOptionColour},
    {1214, 70, kOptionColour},  {1215, 100, kOptionColour}, {1224, 90, kOptionColour},  {1225, 90, kOptionColour},
    {1222, 50, kLengthColour},  {1223, 50, kLengthColour},  {1216, 100, kWhite},
};
constexpr ColDef kParamDefs[kParamCols] = {
    {1217, 250, kWhite}, {1218, 250, kWhite}, {1219, 150, kWhite}, {1220, 150, kWhite}, {1221, 250, kWhite},
};

// Parses a trimmed decimal cell, e.g. " 7 " gives 7. It returns fallback when parse_decimal gives
// nothing or the value lies outside int.
int int_or(const std::string& text, int fallback) {
    auto v = parse_decimal(trim(text));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return fallback;
    return static_cast<int>(*v);
}

}  // namespace

ProfinetModulesForm::ProfinetModulesForm(const StringTable& t) : t_(t) { Init_Table(); }

// Builds the column templates in slot_columns_ and param_columns_, which every later grid rebuild
// copies. The header text is kept in hint because the prepare functions move it into row 0.
void ProfinetModulesForm::Init_Table() {
    slot_columns_.assign(kSlotCols, GridColumn());
    for (int c = 0; c < kSlotCols; ++c) {
        slot_columns_[c].width = kSlotDefs[c].width;
        slot_columns_[c].colour = kSlotDefs[c].colour;
        slot_columns_[c].hint = t_[kSlotDefs[c].text];
        // Columns kColAddrIn through kColQtyOut (6 to 9) are hidden, yet Compile_Def_Val_Table
        // still fills them.
        slot_columns_[c].hidden = c >= kColAddrIn && c <= kColQtyOut;
    }
    slot_columns_[kColStatus].editor = slot_columns_[kColWordPos].editor = ColumnEditor::CheckBox;
    param_columns_.assign(kParamCols, GridColumn());
    for (int c = 0; c < kParamCols; ++c) {
        param_columns_[c].width = kParamDefs[c].width;
        param_columns_[c].colour = kParamDefs[c].colour;
        param_columns_[c].hint = t_[kParamDefs[c].text];
    }
    // Starts with the two-row minimum tables so both grids exist before any slot data arrives.
    prepare_slot_grid(2);
    clear_parameters();
}

// Writes each header both into the saved hint and into row 0 of the live grid. The visible table
// changes at once, and tables rebuilt later start from the new text too.
void ProfinetModulesForm::Set_Lang() {
    for (int c = 0; c < kSlotCols; ++c)
        ASG_SlotModule.text(0, c) = slot_columns_[c].hint = t_[kSlotDefs[c].text];
    for (int c = 0; c < kParamCols; ++c)
        ASG_ModProp.text(0, c) = param_columns_[c].hint = t_[kParamDefs[c].text];
}

// Replaces the slot grid with a fresh one of at least two rows (header plus one), so asking for 1
// row still gives 2. The grid's copy of each column loses its hint once the text sits in row 0,
// while slot_columns_ keeps it for the next rebuild.
void ProfinetModulesForm::prepare_slot_grid(int rows) {
    ASG_SlotModule = Grid(std::max(rows, 2), kSlotCols);
    ASG_SlotModule.columns = slot_columns_;
    for (int c = 0; c < kSlotCols; ++c) {
        ASG_SlotModule.text(0, c) = slot_columns_[c].hint;
        ASG_SlotModule.columns[c].hint.clear();
    }
}

// Works like prepare_slot_grid, for the parameter table and param_columns_.
void ProfinetModulesForm::prepare_param_grid(int rows) {
    ASG_ModProp = Grid(std::max(rows, 2), kParamCols);
    ASG_ModProp.columns = param_columns_;
    for (int c = 0; c < kParamCols; ++c) {
        ASG_ModProp.text(0, c) = param_columns_[c].hint;
        ASG_ModProp.columns[c].hint.clear();
    }
}

void ProfinetModulesForm::Prepare_Temp_Data() {
    SlotList.clear();
    // A slot copy shares the immutable catalog entries and copies the subslots
    // with the user's values deeply.
    if (Device) SlotList = Device->SlotList;
    shown_.clear();
    // Entry 3550 names the language to show. When it is empty or the description has no external
    // texts, shown_ stays empty and shown returns every text unchanged.
    const std::string& lang = t_[3550];
    const TExternalTextList* texts =
        Device && Device->FGSDML ? Device->FGSDML->ProfileBody.ApplicationProcess.ExternalTextList.get() : nullptr;
    if (!texts || lang.empty()) return;
    // Only the first language entry whose FLang equals that name is used, hence the break below.
    for (const TLanguage& l : texts->LanguageList) {
        if (l.FLang != lang) continue;
        // The model holds texts, not their TextIds: each primary text maps to
        // the translation of the first TextId that has it.
        std::unordered_map<std::string_view, std::string_view> by_id;
        // emplace keeps the first value when a TextId appears twice. The string_views point into
        // this language's TextList, which outlives the map inside the loop.
        for (const TTextItem& item : l.TextList) by_id.emplace(item.FTextId, item.FValue);
        // A primary text whose TextId has no translation gets no entry and is shown as it is.
        for (const TTextItem& item : texts->PrimaryLanguage.TextList)
            if (auto it = by_id.find(item.FTextId); it != by_id.end())
                shown_.emplace(std::string(item.FValue), std::string(it->second));
        break;
    }
}

// Falls back to the text itself, so untranslated or unknown texts pass through unchanged.
std::string ProfinetModulesForm::shown(const std::string& text) const {
    auto it = shown_.find(text);
    return it == shown_.end() ? text : it->second;
}

// Shows a module as its translated name followed by its order number in parentheses. A name that
// no module of the slot answers to is returned as given.
std::string ProfinetModulesForm::shown_module(const TPROFINET_Slot& s, const std::string& name_text) const {
    for (const ModuleRef& m : s.ModulesList)
        if (m && m->name_text() == name_text) return shown(m->FName) + " (" + m->FOrderNumber + ")";
    return name_text;
}

// Reverses a display mapping: the first item whose shown form equals text wins, so two items shown
// alike resolve to the first of them.
std::string ProfinetModulesForm::item_shown_as(const std::vector<std::string>& items, const std::string& text,
                                               const std::function<std::string(const std::string&)>& show) const {
    for (const std::string& item : items)
        if (show(item) == text) return item;
    return text;
}

// Resets the selection to the first data row before rebuilding, so a row from an earlier showing
// is not carried over.
void ProfinetModulesForm::FormShow() {
    selected_slot_row = 1;
    Compile_Def_Val_Table();
    clear_parameters();
}

// Counts rows first: the header, then per slot its subslot count when a module is plugged, or one
// row when none. E.g. an empty slot plus a module with 3 subslots gives 1 + 1 + 3 = 5 rows. A
// plugged module with no subslots adds no row, so its slot does not appear.
void ProfinetModulesForm::Compile_Def_Val_Table() {
    int rows = 1;
    for (const TPROFINET_Slot& s : SlotList) rows += s.Selected_Module ? static_cast<int>(s.SubSlotList.size()) : 1;
    prepare_slot_grid(rows);
    Grid& g = ASG_SlotModule;
    int r = 1;
    for (const TPROFINET_Slot& s : SlotList) {
        const TPROFINET_Module* m = s.Selected_Module.get();
        if (!m) {
            // An empty slot's row is read-only everywhere except the module cell. That cell stays
            // editable when the slot is not fixed and offers modules.
            for (int c = 0; c < kSlotCols; ++c) g.at(r, c).read_only = true;
            g.text(r, kColSlot) = std::to_string(s.FSlotNum);
            // Without a list of modules there is nothing to choose from.
            g.at(r, kColModule).read_only = s.FFixed || s.ModNameList.empty();
            g.add_check(r, kColStatus, false);
            g.add_check(r, kColWordPos, false);
            ++r;
            continue;
        }
        // Every subslot row repeats the slot number and the module's name and description, so
        // row_slot can resolve any row from its own cells.
        for (const TPROFINET_Subslot& sub : s.SubSlotList) {
            const TPROFINET_Submodule* sm = sub.Selected_SubModule.get();
            for (int c = 0; c < kSlotCols; ++c) g.at(r, c).read_only = true;
            g.text(r, kColSlot) = std::to_string(s.FSlotNum);
            // The subslot cell holds the number, " - " and the name; DeleteDescFromSubSlotIndex
            // cuts it back to the number when the row is read.
            g.text(r, kColSubslot) = std::to_string(sub.FSubslotNum) + " - " + shown(sub.FSubSlotName);
            g.text(r, kColModule) = shown(m->FName) + " (" + m->FOrderNumber + ")";
            g.at(r, kColModule).read_only = s.FFixed || s.ModNameList.empty();
            g.text(r, kColModuleDesc) = shown(m->FInfo);
            g.at(r, kColSubmodule).read_only = sub.FFixed;
            g.at(r, kColMnemonic).read_only = false;
            // Address, quantity, length and mnemonic cells are filled only when a submodule is
            // plugged; without one they stay empty and the checkboxes show unchecked.
            if (sm) {
                g.text(r, kColSubmodule) = shown(sm->FName);
                g.text(r, kColSubmoduleDesc) = shown(sm->FInfo);
                g.text(r, kColAddrIn) = std::to_string(sub.FStartAddIn);
                g.text(r, kColQtyIn) = std::to_string(sub.FQuantityIn);
                g.text(r, kColAddrOut) = std::to_string(sub.FStartAddOut);
                g.text(r, kColQtyOut) = std::to_string(sub.FQuantityOut);
                g.add_check(r, kColStatus, sub.FStatus);
                g.add_check(r, kColWordPos, sub.FWord_Pos);
                g.text(r, kColLenIn) = std::to_string(sm->FDataLenIn);
                g.text(r, kColLenOut) = std::to_string(sm->FDataLenOut);
                g.text(r, kColMnemonic) = sub.FMnemonic;
            } else {
                g.add_check(r, kColStatus, false);
                g.add_check(r, kColWordPos, false);
            }
            // Status and word position stay editable even without a submodule; set_status and
            // set_word_pos then store into the subslot anyway.
            g.at(r, kColStatus).read_only = g.at(r, kColWordPos).read_only = false;
            ++r;
        }
    }
    // A selection past the end, as after plugging a module with fewer subslots, moves to the last
    // row.
    if (selected_slot_row >= g.RowCount()) selected_slot_row = g.last_row();
    g.row = selected_slot_row;
}

// Linear search by slot number: the first slot with that number wins, and -1 means none.
int ProfinetModulesForm::GetSlotIndex(int ID_Slot) const {
    for (size_t i = 0; i < SlotList.size(); ++i)
        if (SlotList[i].FSlotNum == ID_Slot) return static_cast<int>(i);
    return -1;
}

// Looks the number up in the module's SubslotsList. row_subslot uses the index in the slot's own
// SubSlotList and checks its range there.
int ProfinetModulesForm::GetSubslotIndex(int ID_Subslot, const TPROFINET_Module* Module) {
    if (!Module) return -1;
    for (size_t i = 0; i < Module->SubslotsList.size(); ++i)
        if (Module->SubslotsList[i].FSubslotNum == ID_Subslot) return static_cast<int>(i);
    return -1;
}

// Keeps what precedes the first blank, e.g. "2 - Output" gives "2"; a cell without a blank is
// returned trimmed in full.
std::string ProfinetModulesForm::DeleteDescFromSubSlotIndex(const std::string& SubSlotCell) {
    const size_t blank = SubSlotCell.find(' ');
    return trim_copy(blank == std::string::npos ? SubSlotCell : SubSlotCell.substr(0, blank));
}

// Row 0 is the header and rows past the end have no slot, so both give null. Otherwise the slot
// cell is parsed, and text that does not parse becomes -1.
TPROFINET_Slot* ProfinetModulesForm::row_slot(int row) {
    if (row < 1 || row >= ASG_SlotModule.RowCount()) return nullptr;
    const int i = GetSlotIndex(int_or(ASG_SlotModule.text(row, kColSlot), -1));
    return i < 0 ? nullptr : &SlotList[i];
}

// Needs both a slot and a plugged module: for an empty slot, GetSubslotIndex gets null and the
// result is null.
TPROFINET_Subslot* ProfinetModulesForm::row_subslot(int row) {
    TPROFINET_Slot* s = row_slot(row);
    if (!s) return nullptr;
    const int num = int_or(DeleteDescFromSubSlotIndex(ASG_SlotModule.text(row, kColSubslot)), -1);
    const int i = GetSubslotIndex(num, s->Selected_Module.get());
    if (i < 0 || i >= static_cast<int>(s->SubSlotList.size())) return nullptr;
    return &s->SubSlotList[i];
}

// Scans the data rows in order, checking slot and subslot through the same cell parsing as
// row_slot and row_subslot.
int ProfinetModulesForm::slot_row(int slot, std::optional<int> subslot) {
    for (int r = 1; r < ASG_SlotModule.RowCount(); ++r) {
        const TPROFINET_Slot* s = row_slot(r);
        if (!s || s->FSlotNum != slot) continue;
        if (!subslot) return r;
        if (const TPROFINET_Subslot* sub = row_subslot(r); sub && sub->FSubslotNum == *subslot) return r;
    }
    return -1;
}

std::optional<std::vector<std::string>> ProfinetModulesForm::slot_choices(int row, int col) {
    // Only module and submodule cells that the grid reports as editable have a list. The list
    // starts with an empty item, followed by each allowed entry in its shown form.
    if ((col != kColModule && col != kColSubmodule) || !ASG_SlotModule.editable(row, col)) return std::nullopt;
    std::vector<std::string> items{""};
    if (col == kColModule) {
        TPROFINET_Slot* s = row_slot(row);
        if (!s || s->ModNameList.empty()) return std::nullopt;
        for (const std::string& n : s->ModNameList) items.push_back(shown_module(*s, n));
        return items;
    }
    if (col == kColSubmodule) {
        TPROFINET_Subslot* s = row_subslot(row);
        if (!s) return std::nullopt;
        for (const std::string& n : s->SubModNameList) items.push_back(shown(n));
        return items;
    }
    return std::nullopt;
}

void ProfinetModulesForm::click_slot_cell(int row) {
    // Records the row first, since param_at later resolves parameter rows through
    // selected_slot_row.
    selected_slot_row = row;
    ASG_SlotModule.row = row;
    if (TPROFINET_Subslot* s = row_subslot(row))
        Show_Submodule_Parameters(s);
    else
        clear_parameters();
}

void ProfinetModulesForm::choose_module(int row, const std::string& shown_text) {
    TPROFINET_Slot* s = row_slot(row);
    if (!s) return;
    // The text arrives in shown form from the drop-down, so it is mapped back to the module's name
    // text before comparing and looking it up.
    const std::string text =
        item_shown_as(s->ModNameList, shown_text, [&](const std::string& n) { return shown_module(*s, n); });
    // Choosing what is already there keeps the subslots with the user's values.
    const std::string current = s->Selected_Module ? s->Selected_Module->name_text() : std::string();
    if (text == current) return;
    const int i = s->GetIndexModule(text);
    // A name the slot does not list gives index -1, which plugs null and so empties the slot.
    plug_module(row, i >= 0 ? s->ModulesList[i] : nullptr);
}

void ProfinetModulesForm::plug_module(int row, ModuleRef m) {
    // The slot is resolved from the row again because plug replaces SubSlotList and the rows built
    // from it.
    TPROFINET_Slot* s = row_slot(row);
    if (!s) return;
    s->plug(std::move(m));
    // Keeps this row selected; Compile_Def_Val_Table clamps it if the new layout has fewer rows.
    selected_slot_row = row;
    // The parameters shown belonged to a subslot the new layout replaced.
    clear_parameters();
    Compile_Def_Val_Table();
}

void ProfinetModulesForm::choose_submodule(int row, const std::string& shown_text) {
    TPROFINET_Subslot* s = row_subslot(row);
    if (!s) return;
    const std::string text =
        item_shown_as(s->SubModNameList, shown_text, [&](const std::string& n) { return shown(n); });
    // Unlike modules, submodules are compared by FName directly, since their shown form has no
    // order number.
    const std::string current = s->Selected_SubModule ? s->Selected_SubModule->FName : std::string();
    if (text == current) return;
    const int i = s->GetIndexSubmodule(text);
    plug_submodule(row, i >= 0 ? s->SubmodulesList[i] : nullptr);
}

void ProfinetModulesForm::plug_submodule(int row, SubmoduleRef sm) {
    TPROFINET_Subslot* s = row_subslot(row);
    if (!s) return;
    s->plug(std::move(sm));
    // Setting selected_slot_row here lets later parameter edits reach this subslot, whose
    // parameters are shown before the rebuild.
    selected_slot_row = row;
    Show_Submodule_Parameters(s);
    Compile_Def_Val_Table();
}

// Rows without a subslot, such as empty slots, are ignored here and in the two setters below;
// model and cell then stay unchanged.
void ProfinetModulesForm::set_status(int row, bool on) {
    if (TPROFINET_Subslot* s = row_subslot(row)) {
        s->FStatus = on;
        ASG_SlotModule.set_checked(row, kColStatus, on);
    }
}

void ProfinetModulesForm::set_word_pos(int row, bool on) {
    if (TPROFINET_Subslot* s = row_subslot(row)) {
        s->FWord_Pos = on;
        ASG_SlotModule.set_checked(row, kColWordPos, on);
    }
}

void ProfinetModulesForm::set_mnemonic(int row, const std::string& text) {
    if (TPROFINET_Subslot* s = row_subslot(row)) {
        s->FMnemonic = text;
        ASG_SlotModule.text(row, kColMnemonic) = text;
    }
}

void ProfinetModulesForm::clear_parameters() {
    // Drops the row map together with the grid, so param_at finds nothing until parameters are
    // shown again.
    param_rows_.clear();
    prepare_param_grid(2);
}

void ProfinetModulesForm::Show_Submodule_Parameters(const TPROFINET_Subslot* subslot) {
    // param_rows_ is built in step with the grid rows: index 0 for the header, one entry with
    // param -1 per group heading, then one per parameter with its indices and current warning.
    param_rows_.clear();
    // One header row plus one per group and per parameter, e.g. groups of 3 and 1 parameters give
    // 1 + 2 + 4 = 7 rows. A null subslot, or one without groups, leaves 1 and clears the table.
    int rows = 1;
    if (subslot) {
        rows += static_cast<int>(subslot->ParametersList.size());
        for (const TParametersGroup& g : subslot->ParametersList) rows += static_cast<int>(g.Parameters_List.size());
    }
    if (rows < 2) {
        clear_parameters();
        return;
    }
    prepare_param_grid(rows);
    Grid& t = ASG_ModProp;
    param_rows_.push_back({});  // header
    int r = 1;
    for (size_t gi = 0; gi < subslot->ParametersList.size(); ++gi) {
        const TParametersGroup& g = subslot->ParametersList[gi];
        t.text(r, 0) = shown(g.FGroupName);
        for (int c = 0; c < kParamCols; ++c) t.at(r, c).read_only = true;
        param_rows_.push_back({static_cast<int>(gi), -1, {}});
        ++r;
        for (size_t pi = 0; pi < g.Parameters_List.size(); ++pi) {
            const TParam& p = g.Parameters_List[pi];
            t.text(r, kColParName) = shown(p.FName);
            t.at(r, kColParName).read_only = true;
            // A value-list parameter without a value of its own is sent with its default.
            const std::string& value = trim(p.FValue).empty() ? p.FDefaultValue : p.FValue;
            // A free value is shown as stored. A value-list parameter shows the translated entry
            // for its number, and text that does not parse is taken as 0.
            t.text(r, kColParValue) = p.DiscreteList.empty() ? p.FValue : shown(p.GetDiscreteByValue(int_or(value, 0)));
            t.text(r, kColParAllowed) = p.FAllowedValues;
            t.at(r, kColParAllowed).read_only = true;
            t.text(r, kColParDefault) = p.FDefaultValue;
            t.at(r, kColParDefault).read_only = true;
            t.text(r, kColParMnemonic) = p.FMnemonic;
            param_rows_.push_back({static_cast<int>(gi), static_cast<int>(pi), p.value_warning()});
            ++r;
        }
    }
}

bool ProfinetModulesForm::param_group_row(int row) const {
    // True only for group heading rows; header row 0 and rows past the map are excluded.
    return row >= 1 && row < static_cast<int>(param_rows_.size()) && param_rows_[row].param < 0;
}

// Resolves a parameter row through the subslot of selected_slot_row, so the table must have been
// built for that row. Every index is range-checked, so a stale map yields null rather than another
// element.
TParam* ProfinetModulesForm::param_at(int row) {
    if (row < 1 || row >= static_cast<int>(param_rows_.size()) || param_rows_[row].param < 0) return nullptr;
    TPROFINET_Subslot* s = row_subslot(selected_slot_row);
    if (!s) return nullptr;
    const ParamRow& pr = param_rows_[row];
    if (pr.group >= static_cast<int>(s->ParametersList.size())) return nullptr;
    auto& params = s->ParametersList[pr.group].Parameters_List;
    if (pr.param >= static_cast<int>(params.size())) return nullptr;
    return &params[pr.param];
}

std::optional<std::vector<std::string>> ProfinetModulesForm::param_choices(int row, int col) {
    // Only the value column of a value-list parameter has a list. Unlike the slot table there is
    // no empty item, so the value cannot be cleared this way.
    if (col != kColParValue) return std::nullopt;
    TParam* p = param_at(row);
    if (!p || p->DiscreteList.empty()) return std::nullopt;
    std::vector<std::string> items;
    for (const std::string& d : p->DiscreteSL) items.push_back(shown(d));
    return items;
}

void ProfinetModulesForm::choose_param_value(int row, const std::string& shown_text) {
    TParam* p = param_at(row);
    if (!p) return;
    const std::string text = item_shown_as(p->DiscreteSL, shown_text, [&](const std::string& d) { return shown(d); });
    // Only an entry of the list is a value; anything else leaves the value alone.
    if (std::find(p->DiscreteSL.begin(), p->DiscreteSL.end(), text) == p->DiscreteSL.end()) return;
    // The stored value is the number that the chosen entry stands for, not its text.
    p->FValue = std::to_string(p->GetValueByDiscrete(text));
    ASG_ModProp.text(row, kColParValue) = shown(text);
}

void ProfinetModulesForm::set_param_value(int row, const std::string& text) {
    TParam* p = param_at(row);
    if (!p) return;
    // Value-list parameters accept only list entries, through choose_param_value; other values are
    // stored as typed and their warning is recomputed.
    if (!p->DiscreteList.empty()) return choose_param_value(row, text);
    p->FValue = text;
    ASG_ModProp.text(row, kColParValue) = text;
    param_rows_[row].warning = p->value_warning();
}

std::string ProfinetModulesForm::param_warning(int row) const {
    // Row 0 and rows past the map give an empty warning, which means the value fits.
    if (row < 1 || row >= static_cast<int>(param_rows_.size())) return {};
    return param_rows_[row].warning;
}

// With param -1 this finds the heading row of a group.
int ProfinetModulesForm::param_table_row(int group, int param) const {
    for (size_t r = 1; r < param_rows_.size(); ++r)
        if (param_rows_[r].group == group && param_rows_[r].param == param) return static_cast<int>(r);
    return -1;
}

// Stores the text as given, in the parameter and in its cell.
void ProfinetModulesForm::set_param_mnemonic(int row, const std::string& text) {
    TParam* p = param_at(row);
    if (!p) return;
    p->FMnemonic = text;
    ASG_ModProp.text(row, kColParMnemonic) = text;
}

}  // namespace zv
