// The EtherCAT side: the two files read as the compiler reads them, with the
// computed columns compared against what the variables dialog computes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "check/check_internal.h"
#include "compiler/bank3.h"
#include "ethercat/esi.h"
#include "ethercat/ethercat_files.h"
#include "ethercat/slave_form.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv::check {
namespace {

// These names only label where a finding lies. The files actually read come from the paths in the
// ShellState.
const char* const kVariablesFile = "EtherCAT_Slave.xml";
const char* const kGroupsFile = "EtherCAT_Slave_Group.xml";

// Silent stand-ins: the form only computes here, it never asks anything.
struct QuietPrompter : Prompter {
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
    // Any confirmation the form might ask for is answered no.
    bool confirm(const std::string&) override { return false; }
};

// Only ASCII letters, digits and underscore are allowed, and the first character may not be a
// digit. So "_1" passes, while "1a" fails, and so does any name with a non-ASCII byte.
bool is_identifier(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// After trimming and one optional sign, the text counts as hex when it starts with "$" or with
// "0x"/"0X". So "-$FF" and "0x" count, while "0" and "x1" do not.
bool is_hex_text(std::string_view s) {
    s = trim(s);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    return (!s.empty() && s[0] == '$') || (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'));
}

struct IntRange {
    int bits;
    bool is_signed;
};

// Only the six integer type names give a range; Bool, Float32, String, Array and anything else
// give nullopt.
std::optional<IntRange> int_range(const std::string& type) {
    if (type == "Int8") return IntRange{8, true};
    if (type == "UInt8") return IntRange{8, false};
    if (type == "Int16") return IntRange{16, true};
    if (type == "UInt16") return IntRange{16, false};
    if (type == "Int32") return IntRange{32, true};
    if (type == "UInt32") return IntRange{32, false};
    return std::nullopt;
}

// Why an initial value does not convert to its type or does not fit it, with
// what the device would get; empty when it fits.
std::string init_problem(const Sink& out, const std::string& type, long long length, const std::string& text) {
    if (type == "Bool") {
        const auto v = init_integer_value(text);
        if (!v) return out.text(3225, {text});
        // The message gives the low bit of the value; for example, 3 reports 1.
        if (*v != 0 && *v != 1) return out.text(3226, {std::to_string(*v & 1)});
        return "";
    }
    if (auto r = int_range(type)) {
        const auto v = init_integer_value(text);
        if (!v) return out.text(3225, {text});
        const long long span = 1LL << r->bits;
        // Hex text is taken as a bit pattern, so signed types get the unsigned range for it. For
        // Int8, "200" is outside -128..127, but "$C8" (200) fits 0..255.
        const long long lo = r->is_signed && !is_hex_text(text) ? -(span / 2) : 0;
        const long long hi = r->is_signed && !is_hex_text(text) ? span / 2 - 1 : span - 1;
        if (*v < lo || *v > hi) {
            // The value is cut to the type's width and, for signed types, sign-extended. For Int8,
            // 200 gives 200 & 255 = 200, which is at least 128, so it becomes 200 - 256 = -56. For
            // UInt8, 300 gives 44 and -1 gives 255.
            const unsigned long long bits = static_cast<unsigned long long>(*v) & static_cast<unsigned long long>(span - 1);
            long long sent = static_cast<long long>(bits);
            if (r->is_signed && sent >= span / 2) sent -= span;
            return out.text(3227, {std::to_string(*v), type, std::to_string(lo), std::to_string(hi),
                                   std::to_string(sent)});
        }
        return "";
    }
    if (type == "Float32") {
        if (!init_float_value(text)) return out.text(3228, {text});
        return "";
    }
    if (type == "String") {
        // The length is counted in UTF-16 code units, so a character outside the Basic
        // Multilingual Plane counts as two.
        const size_t n = utf8_to_utf16(text).size();
        if (static_cast<long long>(n) > length)
            return out.text(3229, {std::to_string(n), std::to_string(length)});
        return "";
    }
    if (type == "Array") {
        // Two text units make one element: a text of 6 units is 3 elements and needs a length of
        // at least 3. An odd count is rejected as malformed.
        const size_t n = utf8_to_utf16(text).size();
        if (!CheckArraySting(text) || n % 2 != 0)
            return out.text(3230);
        if (static_cast<long long>(n / 2) > length)
            return out.text(3231, {std::to_string(n / 2), std::to_string(length)});
    }
    // A type not listed above gets no value check here; unknown types are reported elsewhere.
    return "";
}

// Returns how many named groups the direction has; `total` their variables.
int check_groups(const std::vector<GroupRow>& rows, const char* direction, Sink& out, long long& total) {
    // Rows with a missing or empty name are skipped and counted nowhere. A count that parses but
    // is out of range is still added to total, so it can also trigger the total error.
    int named = 0;
    total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = rows[i].Group_Name.value_or("");
        if (name.empty()) continue;
        ++named;
        // Row numbers in findings are 1-based.
        const FindingPlace p = at_row(kGroupsFile, direction, static_cast<int>(i) + 1, "Num_Variables");
        const auto n = parse_decimal(rows[i].Num_Variables.value_or(""));
        if (!n || *n < 1 || *n > kMaxVariables)
            out.error("ethercat-group-size", p,
                      out.text(3232, {name, rows[i].Num_Variables.value_or("")}));
        total += n.value_or(0);
    }
    if (total > kMaxVariables)
        out.error("ethercat-group-size", at_row(kGroupsFile, direction, {}),
                  out.text(3233, {std::to_string(total)}));
    if (named > kMaxGroups)
        out.error("ethercat-group-count", at_row(kGroupsFile, direction, {}),
                  out.text(3234, {std::to_string(named)}));
    // A return of 0 means the direction has no named groups; the caller then turns its total into
    // -1.
    return named;
}

// `grouped`: how many variables the direction's named groups take; -1 when it has none.
void check_direction(const std::vector<VariableRow>& rows, const Grid& g, const VarColumns& k, bool slave_to_master,
                     long long grouped, Sink& out) {
    std::optional<int> first_ungrouped;
    long long ungrouped = 0;
    const char* direction = slave_to_master ? kSlaveToMaster : kMasterToSlave;
    // Rows at or past end are not shown in the variables grid.
    const int end = variable_list_end(g, k);
    std::map<std::string, int> names;
    // index is the 0-based position of a row among the enabled rows only; disabled rows do not
    // move it.
    long long enabled = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const VariableRow& v = rows[i];
        const int r = static_cast<int>(i) + 1;
        auto at = [&](const char* element) {
            return at_row(kVariablesFile, direction, r, element);
        };
        const std::string enable = v.Enable.value_or("");
        if (enable != "Y" && enable != "N")
            out.warning("ethercat-enable", at("Enable"),
                        out.text(3235, {enable}));
        // The Enable warning is only advisory; whether the row is skipped is decided by
        // row_enabled.
        if (!row_enabled(v)) continue;
        const long long index = enabled++;
        // This fires only once, on the first enabled row past the limit. The total over the whole
        // direction is reported after the loop.
        if (index == kMaxVariables)
            out.error("ethercat-variable-count", at_row(kVariablesFile, direction, r),
                      out.text(3236));
        const std::string type = v.Type.value_or("");
        const bool shown = r < end;
        // A row whose number is within the form's rows but is not shown is an error only when its
        // type is not blank.
        if (!shown && r < EtherCATSlaveForm::kRows && !trim(type).empty())
            out.error("ethercat-row-hidden", at("Type"),
                      out.text(3237));
        const TypeLength tl = type_length(type);
        if (!tl.known) {
            out.error("ethercat-type", at("Type"), out.text(3238, {type}));
            // A row with an unknown type skips all further checks, but it already counts in
            // enabled and index.
            continue;
        }
        const std::string length_text = v.Length.value_or("");
        const auto length = parse_decimal(length_text);
        // Editable lengths must parse as 1..255. Fixed lengths are compared as text against the
        // type's length text, not as numbers.
        if (tl.editable ? (!length || *length < 1 || *length > 255) : length_text != tl.length)
            out.error("ethercat-length", at("Length"),
                      tl.editable ? out.text(3239, {length_text, type})
                                  : out.text(3240, {length_text, type, tl.length}));
        // Position and bit start are compared only for rows the grid shows, because only those
        // have computed cells.
        if (shown) {
            const std::pair<const char*, int> computed[] = {{"Position", k.Position}, {"BitStart", k.StartBit}};
            for (const auto& [element, col] : computed) {
                const std::string file_text = element[0] == 'P' ? v.Position.value_or("") : v.BitStart.value_or("");
                const std::string& want = g.text(r, col);
                // Both sides are compared as parsed numbers, so two texts that both fail to parse
                // count as equal.
                if (parse_decimal(file_text) != parse_decimal(want))
                    out.error("ethercat-position", at(element),
                              out.text(3241, {element, file_text, want}));
            }
        }
        const std::string name = v.Name.value_or("");
        if (trim(name).empty()) {
            out.error("ethercat-name-empty", at("Name"), out.text(3242));
        } else {
            // Names are compared exactly, with case and spaces kept. The first row with a name
            // stays in the map, and each later duplicate names that earlier row.
            if (auto [it, fresh] = names.emplace(name, r); !fresh)
                out.warning("ethercat-name-duplicate", at("Name"),
                            out.text(3243, {std::to_string(it->second), name}));
            if (!is_identifier(name))
                out.warning("ethercat-name-identifier", at("Name"),
                            out.text(3244, {name}));
        }
        // Initial values are checked only for slave-to-master rows. An unparsable length is
        // treated as 0 here and has already been reported.
        if (slave_to_master && !v.InitValue.value_or("").empty())
            if (std::string why = init_problem(out, type, length.value_or(0), *v.InitValue); !why.empty())
                out.error("ethercat-init-value", at("InitValue"), out.text(3245, {why}));
        // Counts enabled rows past the grouped ones but within the limit, and remembers the first
        // of them. Example: grouped 10 and 12 enabled rows make the rows with index 10 and 11
        // ungrouped, so ungrouped = 2 and first_ungrouped is the row with index 10.
        if (grouped >= 0 && index >= grouped && index < kMaxVariables && !ungrouped++) first_ungrouped = r;
    }
    // Groups are optional bookkeeping: what lies past them is allowed and said once.
    if (ungrouped > 0)
        out.warning("ethercat-group-none", at_row(kVariablesFile, direction, first_ungrouped, "Name"),
                    out.text(3431, {std::to_string(ungrouped), std::to_string(*first_ungrouped),
                                    std::to_string(grouped)}));
    if (enabled > kMaxVariables)
        out.error("ethercat-variable-count", at_row(kVariablesFile, direction, {}),
                  out.text(3247, {std::to_string(enabled)}));
}

}  // namespace

// The group file is read first. If either file cannot be read, one file-unreadable finding is made
// and the whole EtherCAT check ends there.
void check_ethercat(const ShellState& s, Sink& out) {
    VariableLists vars;
    GroupLists groups;
    try {
        groups = read_group_file(s.File_EtherCAT_Group);
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(kGroupsFile), e.what());
        return;
    }
    try {
        vars = read_variables_file(s.File_EtherCAT_Slave);
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(kVariablesFile), e.what());
        return;
    }
    long long stom_grouped = 0, mtos_grouped = 0;
    // A direction with no named groups gets -1, which turns off the ungrouped warning in
    // check_direction.
    if (!check_groups(groups.Slave_to_Master, kSlaveToMaster, out, stom_grouped)) stom_grouped = -1;
    if (!check_groups(groups.Master_to_Slave, kMasterToSlave, out, mtos_grouped)) mtos_grouped = -1;

    // Both sync managers, three buffers each, inside the controller's 16-bit
    // address space that the ESI file and the master use.
    const long long in = process_data_bytes(vars.Slave_To_Master), outputs = process_data_bytes(vars.Master_To_Slave);
    // The outputs take at least one byte, even when there are none, so the end is always past the
    // SM2 start. The end is formatted in hex for the message; 32 characters are enough for the 16
    // hex digits a long long can need.
    if (const long long end = sm2_start_address(in) + std::max(3 * outputs, 1LL); end > kEscAddressSpace) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llX", end);
        out.error("ethercat-address-space", at_file(kVariablesFile),
                  out.text(3428, {std::to_string(in), std::to_string(outputs), hex}));
    }

    StringTable table;
    QuietPrompter quiet;
    CopyRowBuffer buffer;
    // The form exists only to compute the grids. Its table, prompter and copy buffer are discarded
    // afterwards.
    EtherCATSlaveForm form(table, quiet, buffer);
    form.load(vars, groups);
    // Each direction is compared with the grid the form computed for it, using that direction's
    // column map.
    check_direction(vars.Slave_To_Master, form.ASG_SlaveMaster, kStoMColumns, true, stom_grouped, out);
    check_direction(vars.Master_To_Slave, form.ASG_MasterSlave, kMtoSColumns, false, mtos_grouped, out);
}

}  // namespace zv::check
