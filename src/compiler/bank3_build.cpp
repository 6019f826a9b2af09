// Filling the EtherCAT tables from the project's two EtherCAT files.
#include <cstring>
#include <filesystem>

#include "compiler/bank3.h"
#include "ethercat/ethercat_files.h"
#include "text/encoding.h"
#include "text/text_util.h"

namespace zv {

namespace {

// Cumulative group counts of one direction, in the order of its named groups.
using GroupCounts = std::vector<long long>;

struct TypeInfo {
    uint8_t code;
    uint8_t fixed_size;  // 0: the Length attribute
};

TypeInfo EtherCAT_Type_Code(const std::string& type) {
    static const struct {
        const char* name;
        TypeInfo info;
    } kTypes[] = {{"Bool", {1, 1}},   {"Int8", {2, 1}},   {"Int16", {3, 2}},   {"Int32", {4, 4}},   {"UInt8", {5, 1}},
                  {"UInt16", {6, 2}}, {"UInt32", {7, 4}}, {"Float32", {8, 4}}, {"String", {9, 0}}, {"Array", {10, 0}}};
    for (const auto& t : kTypes)
        if (type == t.name) return t.info;
    return {0, 0};
}

std::string little_endian(unsigned long long v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
}

int hex_digit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encode_Init_Value: the bytes of the initial value at V; returns the next free address.
uint32_t Encode_Init_Value(const std::string& text, TEtherCAT_Variable& v, uint32_t V) {
    // An empty text leaves the entry untouched and returns V unchanged, so no bytes are reserved
    // for it.
    if (text.empty()) return V;
    std::string bytes;
    switch (v.Type_Code) {
        // Only the lowest bit is kept, so "3" encodes as the single byte 01, and text that does
        // not parse as an integer encodes as 00.
        case 1: bytes = little_endian(static_cast<unsigned long long>(init_integer_value(text).value_or(0)) & 1, 1); break;
        case 2:
        // A negative value wraps when cast to unsigned, and only its low byte is written: "-1"
        // becomes FF.
        case 5: bytes = little_endian(static_cast<unsigned long long>(init_integer_value(text).value_or(0)), 1); break;
        case 3:
        case 6: bytes = little_endian(static_cast<unsigned long long>(init_integer_value(text).value_or(0)), 2); break;
        case 4:
        case 7: bytes = little_endian(static_cast<unsigned long long>(init_integer_value(text).value_or(0)), 4); break;
        // The float's bit pattern is copied whole and written least significant byte first.
        case 8: {
            const float f = init_float_value(text).value_or(0.0f);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            bytes = little_endian(u, 4);
            break;
        }
        // The bytes are padded with zeros or cut to exactly Length, whatever the text's own size.
        case 9:
            bytes = to_code_unit_bytes(text);
            bytes.resize(v.Length, '\0');
            break;
        // Byte i comes from UTF-16 units 2i and 2i+1. A missing or non-hex digit gives a zero
        // byte: "1A2" with Length 2 encodes as 1A 00.
        case 10: {
            const std::u16string u = utf8_to_utf16(text);
            for (size_t i = 0; i < v.Length; ++i) {
                int hi = 2 * i + 1 < u.size() ? hex_digit(u[2 * i]) : -1;
                int lo = 2 * i + 1 < u.size() ? hex_digit(u[2 * i + 1]) : -1;
                bytes.push_back(hi >= 0 && lo >= 0 ? static_cast<char>(hi * 16 + lo) : '\0');
            }
            break;
        }
        default:
            // No encoding for an unknown type: no initial value at all, so the
            // image holds no address that points at bytes it does not have.
            return V;
    }
    // Init_Address is set only here, after an encoding exists; the next value starts right after
    // these bytes.
    v.Init_Address = V;
    v.Init_Value = bytes;
    return V + static_cast<uint32_t>(bytes.size());
}

// counts holds running totals, and an entry belongs to the first group whose total exceeds its
// index. With counts {3, 5}, indexes 0 to 2 get 0, 3 and 4 get 1, and 5 or more get -1.
int32_t Find_Group_Index(size_t k, const GroupCounts& counts) {
    for (size_t i = 0; i < counts.size(); ++i)
        if (static_cast<long long>(k) < counts[i]) return static_cast<int32_t>(i);
    return -1;
}

uint32_t text_size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// The named groups of one direction and their cumulative counts.
void take_groups(const std::vector<GroupRow>& rows, std::vector<std::string>& names, GroupCounts& counts,
                 uint32_t& V) {
    long long sum = 0;
    // Rows without a name are skipped whole, and their variable counts are not added. Each kept
    // name reserves its bytes plus a zero byte, so V moves past all group names.
    for (const auto& r : rows) {
        const std::string name = r.Group_Name.value_or("");
        if (name.empty()) continue;
        V += text_size(name) + 1;
        names.push_back(name);
        // A missing or unparsable count adds nothing, but the group still gets its running total.
        if (r.Num_Variables) sum += parse_decimal(*r.Num_Variables).value_or(0);
        counts.push_back(sum);
    }
}

void take_entries(const std::vector<VariableRow>& rows, std::array<TEtherCAT_Variable, kEtherCATVariables>& table,
                  bool slave_to_master, const GroupCounts& counts, uint32_t base, uint32_t& T, uint32_t& V,
                  uint16_t& count) {
    size_t k = 0;
    for (const auto& r : rows) {
        // Disabled rows take no slot. Enabled rows past the 256th are dropped, so k is also the
        // entry's Index.
        if (!row_enabled(r) || k >= kEtherCATVariables) continue;
        TEtherCAT_Variable& v = table[k];
        v.Direction = slave_to_master ? 1 : 0;
        const TypeInfo ti = EtherCAT_Type_Code(r.Type.value_or(""));
        v.Type_Code = ti.code;
        v.Length = ti.fixed_size ? ti.fixed_size
                                 : static_cast<uint8_t>(r.Length ? parse_decimal(*r.Length).value_or(1) : 1);
        v.Position = static_cast<uint32_t>(parse_decimal(r.Position.value_or("")).value_or(0));
        v.Start_Bit = static_cast<uint8_t>(parse_decimal(r.BitStart.value_or("")).value_or(0));
        v.Index = static_cast<uint32_t>(k);
        v.Reserved = 0;
        v.Group_Index = Find_Group_Index(k, counts);
        // Only slave-to-master entries get initial values, and these are placed at V, after every
        // text.
        if (slave_to_master) V = Encode_Init_Value(r.InitValue.value_or(""), v, V);
        v.Name = r.Name.value_or("");
        v.Name_Length = text_size(v.Name);
        // All empty names share the one zero byte at kBank3EmptyText and take no text space.
        if (v.Name.empty()) {
            v.Name_Address = base + kBank3EmptyText;
        } else {
            v.Name_Address = T;
            T += text_size(v.Name) + 1;
        }
        ++k;
    }
    count = static_cast<uint16_t>(k);
}

// Uses the same filter as take_entries, so its total equals how far take_entries moves T past
// entry names.
uint32_t name_bytes(const std::vector<VariableRow>& rows) {
    uint32_t n = 0;
    size_t k = 0;
    for (const auto& r : rows) {
        if (!row_enabled(r) || k >= kEtherCATVariables) continue;
        ++k;
        const std::string name = r.Name.value_or("");
        if (!name.empty()) n += text_size(name) + 1;
    }
    return n;
}

}  // namespace

void Build_EtherCAT_Tables(EtherCATTables& t, uint32_t base, const ShellState& s) {
    // Both files are read and checked before anything changes.
    const VariableLists vars = read_variables_file(s.File_EtherCAT_Slave);
    check_variable_limits(vars, s.File_EtherCAT_Slave);
    const GroupLists groups = read_group_file(s.File_EtherCAT_Group);
    check_group_limits(groups, s.File_EtherCAT_Group);

    t.Config.Group_Table_Address = base + kBank3GroupTables;
    t.Config.Slave_To_Master_Address = base + kBank3SlaveToMasterTable;
    t.Config.Master_To_Slave_Address = base + kBank3MasterToSlaveTable;
    // Texts go in this order: slave-to-master names, master-to-slave names, then the group names
    // of each direction. With base 0xA0000, T starts at 0xA40AD. One entry name "Speed" and one
    // group "Drive" move V to 0xA40B9.
    uint32_t T = base + kBank3TextArea;
    uint32_t V = base + kBank3TextArea;

    // The initial values follow the texts: V starts past every name.
    V += name_bytes(vars.Slave_To_Master) + name_bytes(vars.Master_To_Slave);
    GroupCounts stom_counts, mtos_counts;
    // Group names are appended to t's lists, so any names already there would stay in front.
    take_groups(groups.Slave_to_Master, t.Slave_To_Master_Groups, stom_counts, V);
    take_groups(groups.Master_to_Slave, t.Master_To_Slave_Groups, mtos_counts, V);

    take_entries(vars.Slave_To_Master, t.Slave_To_Master, true, stom_counts, base, T, V, t.Config.Num_Slave_To_Master);
    take_entries(vars.Master_To_Slave, t.Master_To_Slave, false, mtos_counts, base, T, V, t.Config.Num_Master_To_Slave);

    // Group names get their addresses only after all entry names, matching the space that
    // take_groups reserved in V.
    for (size_t i = 0; i < t.Slave_To_Master_Groups.size(); ++i) {
        t.Slave_To_Master_Group_Address[i] = T;
        T += text_size(t.Slave_To_Master_Groups[i]) + 1;
    }
    for (size_t i = 0; i < t.Master_To_Slave_Groups.size(); ++i) {
        t.Master_To_Slave_Group_Address[i] = T;
        T += text_size(t.Master_To_Slave_Groups[i]) + 1;
    }
}

}  // namespace zv
