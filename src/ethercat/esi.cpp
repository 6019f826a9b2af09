/*
 * Builds an EtherCAT slave description (ESI) as XML text from the project's settings file and its
 * variable list. Read_ESI_Data fills an EsiData: the name, revision and node address come from the
 * optional settings file, and each enabled variable row becomes a TEtherCAT_Rule through
 * ESI_Data_Type, with the input byte count held in T. esi_text then writes a fixed document around
 * that data, with PDOs from write_pdos and a sync manager address derived from T, and each line
 * ends in CRLF. Create_ESI_File ties these together: it chooses the file name, asks before
 * overwriting, reads and writes.
 */
#include "ethercat/esi.h"

#include <cstdio>
#include <filesystem>

#include <pugixml.hpp>

#include "ethercat/ethercat_files.h"
#include "text/encoding.h"
#include "text/file_io.h"
#include "text/text_util.h"
#include "text/xml_util.h"

namespace zv {

// Our own 16x14 picture (a device with an arrow each way) as a BMP in hexadecimal.
const char* const kEsiIcon =
    "424D59010000000000007600000028000000100000000E0000000100080000000000E0000000130B0000130B000010000000"
    "00000000FFFFFF0040404000C8C8C80000A00000C84000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000010101010101010101010101010100"
    "0001020202020202020202020202010000010202020402020202020202020100000102040404040404040404020201000001"
    "0202020402020202020202020100000102020202020202020202020201000001020202020202020202020202010000010202"
    "0202020202020302020201000001020303030303030303030202010000010202020202020202030202020100000102020202"
    "020202020202020201000001010101010101010101010101010000000000000000000000000000000000000000";

namespace {

// A fixed identity written into every generated description.
constexpr const char* kVendorId = "#x00000A53";
constexpr const char* kVendorName = "Velmor";
constexpr const char* kGroupName = "Velmor Slaves";
constexpr const char* kProductCode = "00000B57";

// Prints upper-case hex padded with zeros to at least min_digits, so hex(0x1601, 4) gives "1601"
// and hex(5, 2) gives "05".
std::string hex(unsigned long long v, int min_digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", min_digits, v);
    return buf;
}

// Pads with zeros to three digits, so PDO names run "Outputs_000", "Outputs_001" and so on.
std::string dec3(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld", v);
    return buf;
}

// A project text as element content: valid UTF-8, the XML special characters
// escaped, and the control characters XML cannot carry left out.
std::string esi_escape(const std::string& text) {
    // Converting to UTF-16 and back is what makes the text valid UTF-8 before escaping.
    const std::string utf8 = utf16_to_utf8(utf8_to_utf16(text));
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // The cast keeps UTF-8 bytes of 0x80 and above, which are negative as a signed
                // char, from being taken for control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                out += c;
        }
    }
    return out;
}

// Collects the document text. Every line ends in "\r\n", and line() indents by two spaces per
// level, while tabbed() indents with tab characters.
class Lines {
public:
    void line(int level, const std::string& s) { raw(std::string(static_cast<size_t>(2 * level), ' ') + s); }
    void tabbed(int tabs, const std::string& s) { raw(std::string(static_cast<size_t>(tabs), '\t') + s); }
    void blank() { raw(""); }
    // <tag attrs>text</tag> on one line.
    void elem(int level, const std::string& tag, const std::string& text, const std::string& attrs = "") {
        line(level, "<" + tag + attrs + ">" + text + "</" + tag + ">");
    }
    void open(int level, const std::string& tag, const std::string& attrs = "") { line(level, "<" + tag + attrs + ">"); }
    void close(int level, const std::string& tag) { line(level, "</" + tag + ">"); }
    std::string out;

private:
    void raw(const std::string& s) {
        out += s;
        out += "\r\n";
    }
};

// Returns the attribute with a leading space, so several calls can be joined right after a tag
// name. The value goes in as given.
std::string a(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

// Writes the PDOs of one direction. Outputs (Rx) use sync manager 2, PDO indices from 0x1600 and
// entry indices from 0x7000; inputs (Tx) use sync manager 3, 0x1A00 and 0x6000. Entries are
// grouped 16 per PDO, and entry indices keep counting across PDOs.
void write_pdos(Lines& w, const std::vector<TEtherCAT_Rule>& list, bool rx) {
    const char* tag = rx ? "RxPdo" : "TxPdo";
    const char* sm = rx ? "2" : "3";
    const unsigned pdo_base = rx ? 0x1600 : 0x1A00;
    const unsigned entry_base = rx ? 0x7000 : 0x6000;
    const char* prefix = rx ? "Outputs_" : "Inputs_";
    const int L = 4;  // the level of the PDO elements, under Device
    long long p = 0;
    // b counts the bits still free in the current byte of a run of BIT entries.
    int b = 8;
    for (size_t i = 0; i < list.size(); ++i) {
        const TEtherCAT_Rule& e = list[i];
        // Each group of 16 entries opens a new PDO, so 20 entries give PDO p=0 with entries 0 to
        // 15 and p=1 with entries 16 to 19.
        if (i % 16 == 0) {
            w.open(L, tag, a("Mandatory", "true") + a("Fixed", "true") + a("Sm", sm));
            w.elem(L + 1, "Index", "#x" + hex(pdo_base + static_cast<unsigned long long>(p), 4));
            w.elem(L + 1, "Name", prefix + dec3(p));
            w.blank();
            ++p;
        }
        w.open(L + 1, "Entry");
        w.elem(L + 2, "Index", "#x" + hex(entry_base + i, 4));
        w.elem(L + 2, "SubIndex", "0");
        w.elem(L + 2, "BitLen", std::to_string(e.Length));
        w.elem(L + 2, "Name", esi_escape(e.Name));
        w.elem(L + 2, "DataType", e.DataType);
        w.close(L + 1, "Entry");
        w.blank();
        if (e.DataType == "BIT") {
            --b;
            if (b == 0) {
                b = 8;
            } else if (i + 1 == list.size() || list[i + 1].DataType != "BIT") {
                w.tabbed(5, "<Entry>");
                w.tabbed(6, "<Index>#x0</Index>");
                w.tabbed(6, "<SubIndex>0</SubIndex>");
                w.tabbed(6, "<BitLen>" + std::to_string(b) + "</BitLen>");
                w.tabbed(5, "</Entry>");
                w.blank();
                b = 8;
            }
        } else {
            b = 8;
        }
        // Closes a full PDO right after its sixteenth entry. The check after the loop closes a
        // last, partly filled one, and an empty list writes no PDO at all.
        if (i % 16 == 15) w.close(L, tag);
    }
    if (list.size() % 16 != 0) w.close(L, tag);
}

// Writes one OpMode under Dc. Only the name, description and AssignActivate value differ between
// the modes.
void write_op_mode(Lines& w, const char* name, const char* desc, const char* assign) {
    w.open(5, "OpMode");
    w.elem(6, "Name", name);
    w.elem(6, "Desc", desc);
    w.elem(6, "AssignActivate", assign);
    w.elem(6, "CycleTimeSync0", "0", a("Factor", "1"));
    w.elem(6, "ShiftTimeSync0", "0");
    w.elem(6, "CycleTimeSync1", "0", a("Factor", "1"));
    w.close(5, "OpMode");
}

}  // namespace

// Matches on the trimmed, upper-cased type name. Any unknown type becomes a single BIT.
TEtherCAT_Rule ESI_Data_Type(const std::string& type, const std::string& length) {
    const std::string t = to_upper_ascii(trim(type));
    // The length is read as a byte count and counts as 0 when it is not a decimal number.
    const long long L = parse_decimal(length).value_or(0);
    if (t == "BOOL") return {"BIT", 1, {}};
    if (t == "INT8") return {"SINT", 8, {}};
    if (t == "INT16") return {"INT", 16, {}};
    if (t == "INT32") return {"DINT", 32, {}};
    if (t == "UINT8") return {"USINT", 8, {}};
    if (t == "UINT16") return {"UINT", 16, {}};
    if (t == "UINT32") return {"UDINT", 32, {}};
    if (t == "FLOAT32") return {"REAL", 32, {}};
    // An ARRAY of length 4 gives "ARRAY [0..3] OF BYTE" with 32 bits.
    if (t == "ARRAY") return {"ARRAY [0.." + std::to_string(L - 1) + "] OF BYTE", 8 * L, {}};
    // A STRING of length 10 gives "STRING(10)" with 88 bits, that is 8 bits more than the
    // characters alone.
    if (t == "STRING") return {"STRING(" + std::to_string(L) + ")", 8 * L + 8, {}};
    return {"BIT", 1, {}};
}

// The settings file may be absent, and then only the variables file fills the data. The variables
// are checked against their limits before they are added.
EsiData Read_ESI_Data(const std::filesystem::path& par_gen, const std::filesystem::path& slave_file) {
    EsiData d;
    if (pugi::xml_document doc; load_xml_file_if_present(doc, par_gen)) {
        const pugi::xml_node root = first_node(doc);
        if (auto name = child_text(root, "EtherCAT_Slave_Name")) d.slave_name = *name;
        if (auto v = child_text(root, "EtherCAT_Slave_Revision_Number")) d.revision = parse_decimal(*v).value_or(0);
        // A node address that is present but not a number becomes 1, while an unreadable revision
        // becomes 0.
        if (auto v = child_text(root, "EtherCAT_Slave_Node_Address")) d.node_address = parse_decimal(*v).value_or(1);
    }
    const VariableLists vars = read_variables_file(slave_file);
    check_variable_limits(vars, slave_file);
    add_esi_variables(d, vars);
    return d;
}

// Counts the bytes of the enabled rows: a non-BIT row adds its Length, and BIT rows in a row are
// packed eight to a byte. For example, ten BITs in a row give 2 bytes, because the ninth pushes
// bits past 8 and starts a second byte. Any non-BIT row ends the run, so BITs after it start a new
// byte.
long long process_data_bytes(const std::vector<VariableRow>& rows) {
    long long total = 0;
    bool inrun = false;
    int bits = 0;
    for (const auto& r : rows) {
        if (!row_enabled(r)) continue;
        if (ESI_Data_Type(r.Type.value_or(""), r.Length.value_or("")).DataType != "BIT") {
            inrun = false;
            total += parse_decimal(r.Length.value_or("")).value_or(0);
        } else if (!inrun) {
            inrun = true;
            bits = 1;
            total += 1;
        } else if (++bits > 8) {
            bits = 1;
            total += 1;
        }
    }
    return total;
}

// T only grows here and counts only the Slave_To_Master rows, so calling this twice on the same
// data counts them twice. Disabled rows are left out of both lists.
void add_esi_variables(EsiData& d, const VariableLists& vars) {
    d.T += process_data_bytes(vars.Slave_To_Master);
    for (const auto& r : vars.Slave_To_Master) {
        if (!row_enabled(r)) continue;
        TEtherCAT_Rule e = ESI_Data_Type(r.Type.value_or(""), r.Length.value_or(""));
        e.Name = r.Name.value_or("");
        d.Slave_To_Master.push_back(std::move(e));
    }
    for (const auto& r : vars.Master_To_Slave) {
        if (!row_enabled(r)) continue;
        TEtherCAT_Rule e = ESI_Data_Type(r.Type.value_or(""), r.Length.value_or(""));
        e.Name = r.Name.value_or("");
        d.Master_To_Slave.push_back(std::move(e));
    }
}

// Rounds 3*T up to a multiple of 4 and places it above 0x1000, where the Inputs sync manager
// starts. T=5 gives 15, rounded to 16, so the address is 0x1010.
long long sm2_start_address(long long T) { return ((3 * T + 3) / 4) * 4 + 0x1000; }

// Most of the document is fixed text. Only the slave name, the revision, the PDO lists, the
// Outputs start address and the node address come from d.
std::string esi_text(const EsiData& d) {
    Lines w;
    const std::string icon = kEsiIcon;
    const std::string name = esi_escape(d.slave_name);
    w.line(0, "<?xml version=\"1.0\"?>");
    w.open(0, "EtherCATInfo",
           a("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance") + a("xsi:noNamespaceSchemaLocation", "EtherCATInfo.xsd") +
               a("Version", "1.6"));
    w.open(1, "Vendor");
    w.elem(2, "Id", kVendorId);
    w.elem(2, "Name", kVendorName);
    w.elem(2, "ImageData16x14", icon);
    w.close(1, "Vendor");
    w.open(1, "Descriptions");
    w.open(2, "Groups");
    w.open(3, "Group", a("SortOrder", "0"));
    w.elem(4, "Type", kGroupName);
    w.elem(4, "Name", kGroupName, a("LcId", "1031"));
    w.elem(4, "Name", kGroupName, a("LcId", "1033"));
    w.elem(4, "ImageData16x14", icon);
    w.close(3, "Group");
    w.close(2, "Groups");
    w.open(2, "Devices");
    w.open(3, "Device", a("Physics", "YY"));
    // The revision is cut to 32 bits and printed as hex of at least two digits, so revision 3
    // gives "#x03".
    w.elem(4, "Type", name,
           a("ProductCode", std::string("#x") + kProductCode) +
               a("RevisionNo", "#x" + hex(static_cast<uint32_t>(d.revision), 2)));
    w.elem(4, "Name", name, a("LcId", "1033"));
    w.elem(4, "Name", name, a("LcId", "1031"));
    w.open(4, "Info");
    w.open(5, "StateMachine");
    w.open(6, "Timeout");
    w.elem(7, "PreopTimeout", "2000");
    w.elem(7, "SafeopOpTimeout", "9000");
    w.elem(7, "BackToInitTimeout", "5000");
    w.elem(7, "BackToSafeopTimeout", "200");
    w.close(6, "Timeout");
    w.close(5, "StateMachine");
    w.open(5, "Mailbox");
    w.open(6, "Timeout");
    w.elem(7, "RequestTimeout", "100");
    w.elem(7, "ResponseTimeout", "2000");
    w.close(6, "Timeout");
    w.close(5, "Mailbox");
    w.elem(5, "IdentificationReg134", "true");
    w.close(4, "Info");
    w.elem(4, "GroupType", kGroupName);
    w.elem(4, "Fmmu", "Outputs");
    w.elem(4, "Fmmu", "Inputs");
    const std::string mbox = a("MinSize", "0") + a("MaxSize", "0") + a("DefaultSize", "0") + a("StartAddress", "#x1FFF");
    w.elem(4, "Sm", "MBoxOut", mbox + a("ControlByte", "#x26") + a("Enable", "0"));
    w.elem(4, "Sm", "MBoxIn", mbox + a("ControlByte", "#x22") + a("Enable", "0"));
    // The Outputs sync manager start is derived from T, the input byte count, through
    // sm2_start_address.
    w.elem(4, "Sm", "Outputs",
           a("StartAddress", "#x" + hex(static_cast<unsigned long long>(sm2_start_address(d.T)), 4)) +
               a("ControlByte", "#x64") + a("DefaultSize", "1") + a("Enable", "1"));
    w.elem(4, "Sm", "Inputs", a("StartAddress", "#x1000") + a("ControlByte", "#x20") + a("DefaultSize", "1") + a("Enable", "1"));
    write_pdos(w, d.Master_To_Slave, true);
    write_pdos(w, d.Slave_To_Master, false);
    w.open(4, "Mailbox", a("DataLinkLayer", "true"));
    w.line(5, "<EoE />");
    w.line(5, "<CoE" + a("SdoInfo", "true") + a("SegmentedSdo", "true") + a("CompleteAccess", "true") + " />");
    w.line(5, "<FoE />");
    w.close(4, "Mailbox");
    w.open(4, "Dc");
    write_op_mode(w, "Synchron", "SM-Synchron", "#x0");
    write_op_mode(w, "DC", "DC-Synchron", "#x300");
    w.close(4, "Dc");
    w.open(4, "Eeprom");
    w.elem(5, "ByteSize", "2048");
    const auto node = static_cast<unsigned long long>(d.node_address);
    // The node address is written low byte first, so node 0x0102 puts "0201" between the fixed
    // parts.
    w.elem(5, "ConfigData", "800F00CC8813ff00" + hex(node & 0xFF, 2) + hex((node >> 8) & 0xFF, 2) + "00800000");
    w.close(4, "Eeprom");
    w.elem(4, "ImageData16x14", icon);
    w.close(3, "Device");
    w.close(2, "Devices");
    w.close(1, "Descriptions");
    w.close(0, "EtherCATInfo");
    return w.out;
}

void Write_ESI_File(const EsiData& d, const std::filesystem::path& file) { write_file_atomic(file, esi_text(d)); }

// Adds ".xml" only when the name has no extension, so "slave" becomes "slave.xml" and "slave.esi"
// stays as it is.
std::filesystem::path esi_file_name(const std::filesystem::path& chosen) {
    if (chosen.has_extension()) return chosen;
    std::filesystem::path p = chosen;
    p += ".xml";
    return p;
}

bool Create_ESI_File(const ShellState& s, const std::filesystem::path& chosen, const StringTable& t, Prompter& p) {
    const std::filesystem::path file = esi_file_name(chosen);
    // Returns false, writing nothing, when the file exists and the prompter declines. Otherwise it
    // reads both project files and writes the description.
    if (std::filesystem::exists(file) && !p.confirm(t[905])) return false;
    Write_ESI_File(Read_ESI_Data(s.File_ParGen, s.File_EtherCAT_Slave), file);
    return true;
}

}  // namespace zv
