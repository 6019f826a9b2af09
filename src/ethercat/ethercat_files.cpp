/*
 * Reads, writes and checks the two EtherCAT project files: the group file and the variables file.
 * Each parse function loads the bytes with pugixml, finds the two direction elements and turns
 * every element child into a row of optional attribute strings. Each read function wraps it and
 * gives empty lists when read_file_if_present returns nothing. The writers build the matching tree
 * with every attribute present, add a version comment and serialize through xml_to_string. The
 * limit checks and the initial-value parsers work on rows and text only, apart from the file I/O.
 */
#include "ethercat/ethercat_files.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

#include <pugixml.hpp>

#include "shell/product.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/number_text.h"
#include "text/text_util.h"
#include "text/xml_util.h"

namespace zv {
namespace {

// Root names used only when writing; the parsers never compare a root's name with them.
constexpr const char* kGroupRoot = "PROFINET_Master_to_Modbus_TCP_Master";
constexpr const char* kVariablesRoot = "EtherCAT_Slave";

// Keeps an absent attribute (nullopt) apart from one present with empty text, so the row records
// which case the file had.
std::optional<std::string> attr(const pugi::xml_node& n, const char* name) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

// Visits element children only, in document order, so comments and whitespace between rows are
// skipped and the element's name is ignored. A missing direction element is a null node with no
// first child, so that direction reads as an empty list rather than an error.
template <class F>
void each_row(const pugi::xml_node& parent, F f) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) f(c);
}

// An absent value is written as empty text, so a file read back after writing holds "" where the
// row had nullopt.
void put(pugi::xml_node& row, const char* name, const std::optional<std::string>& v) {
    row.append_attribute(name) = v.value_or("").c_str();
}

std::string version_comment() { return std::string("SW_VERSION = ") + kOwnVersion; }

// Appended after the root is built, so the version comment follows the root element as the
// document's last child.
std::string finish(pugi::xml_document& doc) {
    doc.append_child(pugi::node_comment).set_value(version_comment().c_str());
    return xml_to_string(doc);
}

}  // namespace

// `what` labels the source for load_xml_bytes; read_group_file passes the path. The two direction
// names here use a lowercase "to".
GroupLists parse_group_file(std::string_view bytes, const std::string& what) {
    pugi::xml_document doc;
    load_xml_bytes(doc, bytes, what);
    GroupLists out;
    pugi::xml_node root = first_node(doc);
    auto read = [&](const char* dir, std::vector<GroupRow>& rows) {
        each_row(root.child(dir), [&](const pugi::xml_node& n) {
            rows.push_back({attr(n, "Group_Name"), attr(n, "Num_Variables"), attr(n, "Mnemonic")});
        });
    };
    read("Slave_to_Master", out.Slave_to_Master);
    read("Master_to_Slave", out.Master_to_Slave);
    return out;
}

// No file gives default-constructed lists, both directions empty.
GroupLists read_group_file(const std::filesystem::path& file) {
    const auto bytes = read_file_if_present(file);
    return bytes ? parse_group_file(*bytes, file.string()) : GroupLists{};
}

// Same scheme as the group file, but the direction elements sit one level deeper, under
// EtherCAT_Slave_Variables, and their names use "To" with a capital T.
VariableLists parse_variables_file(std::string_view bytes, const std::string& what) {
    pugi::xml_document doc;
    load_xml_bytes(doc, bytes, what);
    VariableLists out;
    pugi::xml_node vars = first_node(doc).child("EtherCAT_Slave_Variables");
    auto read = [&](const char* dir, std::vector<VariableRow>& rows) {
        each_row(vars.child(dir), [&](const pugi::xml_node& n) {
            // InitValue is taken for both directions when present, although variables_file_bytes
            // writes it only for Slave To Master.
            rows.push_back({attr(n, "Enable"), attr(n, "Type"), attr(n, "Length"), attr(n, "Name"), attr(n, "InitValue"),
                            attr(n, "Position"), attr(n, "BitStart"), attr(n, "Group"), attr(n, "Mnemonic")});
        });
    };
    read("EtherCAT_Slave_To_Master", out.Slave_To_Master);
    read("EtherCAT_Master_To_Slave", out.Master_To_Slave);
    return out;
}

VariableLists read_variables_file(const std::filesystem::path& file) {
    const auto bytes = read_file_if_present(file);
    return bytes ? parse_variables_file(*bytes, file.string()) : VariableLists{};
}

std::string group_file_bytes(const GroupLists& lists) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kGroupRoot);
    auto write = [&](const char* dir, const std::vector<GroupRow>& rows) {
        pugi::xml_node d = root.append_child(dir);
        for (const auto& r : rows) {
            pugi::xml_node n = d.append_child("row");
            put(n, "Group_Name", r.Group_Name);
            put(n, "Num_Variables", r.Num_Variables);
            put(n, "Mnemonic", r.Mnemonic);
        }
    };
    write("Slave_to_Master", lists.Slave_to_Master);
    write("Master_to_Slave", lists.Master_to_Slave);
    return finish(doc);
}

// `with_init` decides whether InitValue is written; a Master To Slave row's InitValue is dropped
// on saving.
std::string variables_file_bytes(const VariableLists& lists) {
    pugi::xml_document doc;
    pugi::xml_node vars = doc.append_child(kVariablesRoot).append_child("EtherCAT_Slave_Variables");
    auto write = [&](const char* dir, const std::vector<VariableRow>& rows, bool with_init) {
        pugi::xml_node d = vars.append_child(dir);
        for (const auto& r : rows) {
            pugi::xml_node n = d.append_child("row");
            put(n, "Enable", r.Enable);
            put(n, "Type", r.Type);
            put(n, "Length", r.Length);
            put(n, "Name", r.Name);
            if (with_init) put(n, "InitValue", r.InitValue);
            put(n, "Position", r.Position);
            put(n, "BitStart", r.BitStart);
            put(n, "Group", r.Group);
            put(n, "Mnemonic", r.Mnemonic);
        }
    };
    write("EtherCAT_Slave_To_Master", lists.Slave_To_Master, true);
    write("EtherCAT_Master_To_Slave", lists.Master_To_Slave, false);
    return finish(doc);
}

void write_group_file(const std::filesystem::path& file, const GroupLists& lists) {
    write_project_file(file, group_file_bytes(lists));
}

void write_variables_file(const std::filesystem::path& file, const VariableLists& lists) {
    write_project_file(file, variables_file_bytes(lists));
}

// An absent Enable counts as disabled, and only the exact text "Y" enables: "y" or " Y" do not.
// The variables dialog, by contrast, shows an absent Enable as checked.
bool row_enabled(const VariableRow& row) { return row.Enable && *row.Enable == "Y"; }

// Counts only enabled rows against kMaxVariables, and examines Length only on enabled rows.
// Example: 257 enabled rows in Slave To Master throw before any Length is looked at.
void check_variable_limits(const VariableLists& lists, const std::filesystem::path& file) {
    auto check = [&](const std::vector<VariableRow>& rows, const char* dir) {
        size_t n = 0;
        for (const auto& r : rows) n += row_enabled(r) ? 1 : 0;
        if (n > kMaxVariables)
            throw Error(file.string() + ": " + std::to_string(n) + " enabled variables in " + dir + ", at most " +
                        std::to_string(kMaxVariables) + " fit the device");
        // Lengths are summed into offsets and sizes; a huge one would overflow them.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!row_enabled(rows[i]) || !rows[i].Length) continue;
            const std::string& text = *rows[i].Length;
            // One leading sign is skipped, so "+12" and "-3" count as numbers: "-3" then fails the
            // range test and throws. "", "+" and "12a" are not numbers and pass untouched.
            const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
            const bool number =
                digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
            if (!number) continue;  // not a number: read as 0, as always
            // A digit string that parse_decimal cannot turn into a value is refused like an
            // out-of-range one. The row number in the message counts from 1 over all rows of the
            // direction, disabled ones included.
            const auto v = parse_decimal(text);
            if (!v || *v < 0 || *v > kMaxVariableLength)
                throw Error(file.string() + ": " + dir + " row " + std::to_string(i + 1) + ": Length \"" + text +
                            "\" is not a length of 0 to " + std::to_string(kMaxVariableLength) + " bytes");
        }
    };
    check(lists.Slave_To_Master, "Slave To Master");
    check(lists.Master_To_Slave, "Master To Slave");
}

// Only groups with a non-empty name count toward kMaxGroups; any number of unnamed rows passes.
void check_group_limits(const GroupLists& lists, const std::filesystem::path& file) {
    auto check = [&](const std::vector<GroupRow>& rows, const char* dir) {
        size_t n = 0;
        for (const auto& r : rows) n += r.Group_Name && !r.Group_Name->empty() ? 1 : 0;
        if (n > kMaxGroups)
            throw Error(file.string() + ": " + std::to_string(n) + " named groups in " + dir + ", at most " +
                        std::to_string(kMaxGroups) + " fit the device");
    };
    check(lists.Slave_to_Master, "Slave To Master");
    check(lists.Master_to_Slave, "Master To Slave");
}

namespace {

// Uses the same prefix rules as init_integer_value: one optional sign, then "$" with at least one
// character after it, or "0x"/"0X" with at least one after the x.
bool hex_text(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    return (s.size() > 1 && s[0] == '$') || (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'));
}

}  // namespace

// Example: "-$FF" sets neg and base 16, v = 255, result -255. "$FFFFFFFFFFFFFFFF" gives v =
// 2^64-1, which becomes -1: hexadecimal text keeps its 64-bit pattern.
std::optional<long long> init_integer_value(std::string_view s) {
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // A second sign after the first or after the prefix, as in "--5" or "$+5", is refused here; an
    // empty remainder, as in "-", is refused too.
    if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole remainder must be digits of the base, so "12 " or "0x1G" give nothing. from_chars
    // also fails when the value needs more than 64 bits.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    // Decimal text must fit long long, with one more allowed when negative: "9223372036854775808"
    // fails, "-9223372036854775808" passes. Hexadecimal skips this test, so any 64-bit pattern is
    // accepted.
    if (base == 10 && v > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1 : 0)) return std::nullopt;
    const long long r = static_cast<long long>(v);
    // Negates in unsigned arithmetic, so a magnitude of 2^63 wraps to INT64_MIN without signed
    // overflow.
    return neg ? static_cast<long long>(0 - static_cast<unsigned long long>(r)) : r;
}

// Accepts whatever parse_user_number accepts after trimming. A value whose magnitude exceeds
// FLT_MAX gives nothing rather than being narrowed to infinity.
std::optional<float> init_float_value(std::string_view s) {
    const std::optional<double> v = parse_user_number(trim(s));
    if (!v || std::fabs(*v) > FLT_MAX) return std::nullopt;
    return static_cast<float>(*v);
}

std::string init_value_warning(std::string_view type, std::string_view value, const StringTable& t) {
    if (value.empty()) return {};
    const std::string q = quoted(value);
    // Float32 has two outcomes: text that is not a number at all, or a number too large for a
    // float.
    if (type == "Float32") {
        if (!parse_user_number(trim(value))) return format_args(t[3452], {q});
        if (!init_float_value(value)) return format_args(t[3453], {q});
        return {};
    }
    // For each integer type, its decimal range and the bit width used to judge hexadecimal text.
    // Any type not listed, such as String or Array, falls through to the empty result.
    static const struct {
        const char* name;
        long long lo, hi;
        int bits;
    } kIntegers[] = {{"Bool", 0, 1, 1},          {"Int8", -128, 127, 8},        {"UInt8", 0, 255, 8},
                     {"Int16", -32768, 32767, 16}, {"UInt16", 0, 65535, 16},     {"Int32", INT32_MIN, INT32_MAX, 32},
                     {"UInt32", 0, UINT32_MAX, 32}};
    for (const auto& k : kIntegers) {
        if (type != k.name) continue;
        const std::optional<long long> v = init_integer_value(value);
        if (!v) return format_args(t[3454], {q, k.name});
        // A hexadecimal value is a bit pattern: it fits when it needs no more bits than the type has.
        const bool fits = hex_text(value) && *v >= 0 ? static_cast<unsigned long long>(*v) >> (k.bits - 1) >> 1 == 0
                                                     : *v >= k.lo && *v <= k.hi;
        if (!fits) return format_args(t[3455], {q, k.name, std::to_string(k.lo), std::to_string(k.hi)});
        return {};
    }
    return {};
}

}  // namespace zv
