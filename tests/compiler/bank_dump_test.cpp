/*
 * Tests zv::dump_bank, which decodes a bank image into ordered JSON where each field is an object
 * holding its "value" and its "offset" in the image, and every decoding complaint goes into a
 * "problems" array of strings. Bank 1 and bank 3 images come from compiling a ProjectFixture
 * project, while bank 2 is serialized from tables filled in by hand. Damage tests patch a copy of
 * a good image through Bytes and require given problem fragments, and they check that fields
 * outside the damage still decode. A truncation sweep over all three banks and a table for
 * bank_of_file_name close the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "bank2_image.h"
#include "compiler/bank_dump.h"
#include "compiler_fixture.h"
#include "ethercat/ethercat_files.h"
#include "params/par_gen.h"

namespace {

using Json = nlohmann::ordered_json;
using zvtest::Be;
using zvtest::Bytes;

// The value of the field a JSON pointer names.
Json v(const Json& j, const std::string& pointer) { return j.at(Json::json_pointer(pointer)).at("value"); }
// Byte offset, within the image, at which the named field was read; the damage tests use it to
// find the bytes to patch.
size_t offset(const Json& j, const std::string& pointer) {
    return j.at(Json::json_pointer(pointer)).at("offset").get<size_t>();
}

// Substring match on each problem text, so a test can name a fragment of a message instead of the
// whole sentence; with no problems it returns false.
bool has_problem(const Json& j, const std::string& words) {
    for (const auto& p : j.at("problems"))
        if (p.get<std::string>().find(words) != std::string::npos) return true;
    return false;
}

// Wraps an image string in Bytes so its get_u32 and u8/u16/u32 helpers can read and patch it.
Bytes bytes_of(const std::string& img) {
    Bytes b;
    b.b = img;
    return b;
}

// A damaged copy of an image and what the dump must say about it.
struct Damage {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* what;
    // Edits the copy in place.
    std::function<void(Bytes&)> change;
    // Fragments that must each appear in at least one problem; problems not listed here are
    // allowed.
    std::vector<std::string> problems;
    // Extra checks on the decoded JSON; the default does nothing, so a case can check only its
    // problems.
    std::function<void(const Json&)> still_shown = [](const Json&) {};
};

// Asserts first that the untouched image decodes with no problems, so any problem seen later comes
// from the case's change; each case starts from a fresh copy, so changes never accumulate.
void check_damage(int bank, const std::string& img, const std::vector<Damage>& cases) {
    ASSERT_EQ(zv::dump_bank(bank, img).at("problems"), Json::array());
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes b = bytes_of(img);
        d.change(b);
        const Json j = zv::dump_bank(bank, b.b);
        for (const auto& w : d.problems) EXPECT_TRUE(has_problem(j, w)) << w << " not in " << j.at("problems").dump();
        d.still_shown(j);
    }
}

// ---------------------------------------------------------------- bank 1

TEST(Bank1Dump, CompiledRecordsShowWhatWasPutIn) {
    // One compile per row: the ParGen.xml content and the general fields expected from it.
    struct Row {
        const char* what;
        std::optional<std::string> par_gen;  // inner elements; nullopt: no file
        std::map<std::string, Json> fields;
    };
    // Forty characters in, and the expected Device_Name keeps only the first 31 of them.
    const std::string host40(40, 'h');
    const std::vector<Row> rows = {
        {"no ParGen.xml",
         std::nullopt,
         {{"IP_Address", "192.168.2.205"}, {"Gateway", "255.255.255.255"}, {"Name_Of_Station", ""}, {"Version", ""}}},
        {"empty ParGen.xml",
         "",
         {{"IP_Address", "192.168.0.10"},
          {"Subnet_Mask", "255.255.255.0"},
          {"Name_Of_Station", "devicename1"},
          {"EtherCAT_Slave_Name", "devicename1"},
          {"Version", "1.006"},
          {"Network_Flags", 0},
          {"Primary_DNS", "0.0.0.0"}}},
        {"DHCP, DNS, gateway and names",
         "<Eth_Conn_DHCP_Cable>1</Eth_Conn_DHCP_Cable><Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>"
         "<PROFINET_Master_EN_GAT>1</PROFINET_Master_EN_GAT><PROFINET_Master_GAT4>254</PROFINET_Master_GAT4>"
         "<Eth_Conn_Device_Name>" + host40 + "</Eth_Conn_Device_Name>"
         "<PROFINET_Master_NAME_STA>caf\xC3\xA9</PROFINET_Master_NAME_STA>",
         {{"Network_Flags", 1},
          {"Primary_DNS", "8.8.8.8"},
          {"Secondary_DNS", "8.8.4.4"},
          {"Gateway", "192.168.0.254"},
          {"Device_Name", host40.substr(0, 31)},
          {"Name_Of_Station", "caf\xC3\xA9"}}},
        // U+0100 is stored as 00 by the one-byte rule: the text goes on after it.
        {"a character whose low byte is 0",
         "<Eth_Conn_Device_Name>ab\xC4\x80" "cd</Eth_Conn_Device_Name>",
         {{"Device_Name", std::string("ab\0cd", 5)}}},
    };
    // Each row builds a new fixture, so files written by one row cannot affect the next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        zvtest::ProjectFixture p;
        if (r.par_gen) p.par_gen(*r.par_gen);
        p.c.Compile_Banks(p.s);
        // images()[0] is the bank 1 image.
        const std::string& img = p.c.images()[0];
        const Json j = zv::dump_bank(1, img);
        EXPECT_EQ(j.at("problems"), Json::array());
        EXPECT_EQ(j.at("size"), 2048);
        const Json& g = j.at("general");
        for (const auto& [name, value] : r.fields) EXPECT_EQ(g.at(name).at("value"), value) << name;
        // The fields from here on are expected to hold the same values whatever ParGen.xml
        // contains.
        EXPECT_EQ(v(g, "/Fixed_0"), 125000);
        EXPECT_EQ(v(g, "/Fixed_56"), 10001);
        EXPECT_EQ(v(g, "/Device_Count"), 0);
        EXPECT_EQ(v(g, "/Bank2_Address"), 0x80000);
        // Bank3_Address sits at byte 1776 of the 2048-byte record.
        EXPECT_EQ(offset(g, "/Bank3_Address"), 1776u);
        EXPECT_EQ(v(g, "/Bank3_Address"), 0xA0000);
        // The stored checksum is the last four bytes, 2044 to 2047, and on a fresh compile the
        // decoder's recomputed value must equal it.
        EXPECT_EQ(v(g, "/Checksum"), bytes_of(img).get_u32(2044));
        EXPECT_EQ(g.at("Checksum").at("computed"), bytes_of(img).get_u32(2044));
        // An empty list means no reserved byte holds anything but zero.
        EXPECT_EQ(g.at("Reserved_Not_Zero"), Json::array());
    }
}

// Each case damages a bank 1 image compiled from the default ParGen values.
TEST(Bank1Dump, DamagedRecords) {
    zvtest::ProjectFixture p;
    zv::write_par_gen(p.s.File_ParGen, zv::ParGenValues{});
    p.c.Compile_Banks(p.s);
    check_damage(1, p.c.images()[0],
                 {
                     {"a reserved byte changed",
                      [](Bytes& b) { b.u8(8, 0x10); },
                      {"checksum"},
                      [](const Json& j) {
                          // The changed reserved byte is listed with its offset and its value in
                          // hex, and because the checksum covers it, a checksum problem is
                          // reported as well.
                          EXPECT_EQ(j.at("general").at("Reserved_Not_Zero"), Json::parse(R"([{"offset":8,"value":"10"}])"));
                      }},
                     {"the checksum changed",
                      [](Bytes& b) { b.u8(2047, 0x01); },
                      {"checksum", "does not match"},
                      [](const Json& j) { EXPECT_NE(v(j, "/general/Checksum"), j.at("general").at("Checksum").at("computed")); }},
                     {"truncated",
                      [](Bytes& b) { b.b.resize(2000); },
                      {"2000 bytes", "truncated"},
                      [](const Json& j) {
                          // Fields before the cut at 2000 still decode, but Checksum at 2044 lies
                          // past the end and is left out.
                          EXPECT_EQ(v(j, "/general/Version"), "1.006");
                          // With the cut at 2000, the checksum at 2044 is never read.
                          EXPECT_FALSE(j.at("general").contains("Checksum"));
                      }},
                     {"empty", [](Bytes& b) { b.b.clear(); }, {"truncated"},
                      [](const Json& j) { EXPECT_EQ(j.at("general").size(), 1u); }},
                     {"bytes after the record",
                      [](Bytes& b) { b.b += "ab"; },
                      {"bytes 2048 to 2049 (2 bytes) are not reached"},
                      [](const Json& j) { EXPECT_EQ(j.at("problems").size(), 1u); }},
                 });
}

// ---------------------------------------------------------------- bank 2

// Tables filled by hand with real PROFINET content, the image serialized from them.
std::string bank2_image() {
    // Device 1 gets a rule and two records, device 0 two expected-submodule blocks and device 9
    // two IOCRs; every other device stays as Reset_PROFINET leaves it.
    zv::ProfinetTables t;
    zv::Reset_PROFINET(t);
    t.Rules[1].IP_Address = {10, 0, 0, 7};
    // Two input position rules; the dump later shows the second one as Quantity 5 and Options 3.
    t.Rules[1].Pos_In_Arr = {{0, 1, 0, 0}, {0, 5, 1, 3}};
    t.Rules[1].Pos_Out_Arr = {{0, 2, 7, 1}};
    // The dump must show the raw 32-bit value, 4 * 65536 + 32 = 262176, without splitting it.
    t.Rules[1].Time_Poll = 4 * 65536 + 32;
    t.Records[1].Device_Data.push_back({3, 0x3A00, 1, 2, 0x100, "abc", 0});
    t.Records[1].Device_Data.push_back({0, 0, 4, 1, 5, "", 0});
    // Two API blocks, for API 0 and API 7, each with Module_Ident_Number 0x10 and one submodule.
    const std::string esmb =
        Be().esmb_head(0, 0, 0x10, 1).esmb_sub(1, 1, 0, 0).b + Be().esmb_head(7, 0, 0x10, 1).esmb_sub(1, 1, 0, 0).b;
    // One API block at slot 1 with two submodules, Submodule_Ident_Number 33 and 34.
    const std::string esmb2 = Be().esmb_head(0, 1, 32, 2).esmb_sub(1, 33, 2, 3).esmb_sub(2, 34, 0, 4).b;
    // Each Len is taken from the built blob's size, so it agrees with the content it heads.
    t.ESMB[0].Device_ESMB.push_back({static_cast<uint16_t>(esmb.size()), 2, esmb, 0});
    t.ESMB[0].Device_ESMB.push_back({static_cast<uint16_t>(esmb2.size()), 1, esmb2, 0});
    // Two API blocks: API 0 with two data objects and one IOCS entry, then API 7 with both lists
    // empty; Num_Api below is 2 to match.
    const std::string in = Be().u32(0).defs({{0, 1, 0}, {1, 1, 3}}).defs({{1, 2, 4}}).u32(7).defs({}).defs({}).b;
    const std::string out = Be().u32(0).defs({{1, 2, 2}}).defs({{0, 1, 0}, {1, 1, 1}}).u32(7).defs({}).defs({}).b;
    t.IOCR[9].Device_IOCR.push_back({static_cast<uint16_t>(in.size()), 1, 0x8000, 32, 4, 3, 3, 0xC000, 2, in, 0});
    t.IOCR[9].Device_IOCR.push_back({static_cast<uint16_t>(out.size()), 2, 0xFFFF, 32, 4, 3, 3, 0xC000, 2, out, 0});
    // Addresses are placed relative to kBank2Base, which is why decoded addresses are absolute
    // values near 0x80000.
    zv::Assign_PROFINET_Addresses(t, zv::kBank2Base);
    std::string img;
    // Serialize_Bank2 returns the number of bytes used, and the string is cut to that length.
    img.resize(zv::Serialize_Bank2(t, img, 0, zv::kBank2Buffer - 1));
    return img;
}

TEST(Bank2Dump, EveryBlockOfTheImageByName) {
    const std::string img = bank2_image();
    const Json j = zv::dump_bank(2, img);
    ASSERT_EQ(j.at("problems"), Json::array());
    // Every address in the image is read relative to this base.
    EXPECT_EQ(j.at("base"), 0x80000);
    // The device rules begin right after the 16-byte header: 0x80000 + 16 = 0x80010.
    EXPECT_EQ(v(j, "/header/Device_Rules"), 0x80010);

    EXPECT_EQ(v(j, "/devices/1/rule/IP_Address"), "10.0.0.7");
    // Header 16 plus one 60-byte rule for device 0 puts device 1's rule at 76, and IP_Address is
    // its first field.
    EXPECT_EQ(offset(j, "/devices/1/rule/IP_Address"), 76u);
    EXPECT_EQ(v(j, "/devices/1/rule/Time_Poll"), 4 * 65536 + 32);
    EXPECT_EQ(v(j, "/devices/1/rule/LocalIndex"), 1);
    EXPECT_EQ(v(j, "/devices/1/input_rules/1/Quantity"), 5);
    EXPECT_EQ(v(j, "/devices/1/input_rules/1/Options"), 3);
    EXPECT_EQ(v(j, "/devices/1/output_rules/0/Offset"), 7);
    EXPECT_EQ(j.at("/devices/1/output_rules"_json_pointer).size(), 1u);

    EXPECT_EQ(v(j, "/devices/1/records/0/API"), 0x3A00);
    EXPECT_EQ(v(j, "/devices/1/records/0/Index"), 0x100);
    // Record data is shown as spaced hex bytes: "abc" becomes 61 62 63.
    EXPECT_EQ(v(j, "/devices/1/records/0/Data"), "61 62 63");
    EXPECT_EQ(v(j, "/devices/1/records/1/Data"), "");

    const Json& e0 = j.at("/devices/0/expected_submodules/0"_json_pointer);
    ASSERT_EQ(e0.at("apis").size(), 2u);
    EXPECT_EQ(v(e0, "/apis/1/API"), 7);
    EXPECT_EQ(v(e0, "/apis/1/Module_Ident_Number"), 0x10);
    // API 7's submodule was built with a zero-length description.
    EXPECT_EQ(v(e0, "/apis/1/submodules/0/data_descriptions/0/Length"), 0);
    const Json& e1 = j.at("/devices/0/expected_submodules/1"_json_pointer);
    EXPECT_EQ(v(e1, "/apis/0/Slot_Number"), 1);
    EXPECT_EQ(v(e1, "/apis/0/Number_Of_Submodules"), 2);
    EXPECT_EQ(v(e1, "/apis/0/submodules/0/Submodule_Properties"), 3);
    EXPECT_EQ(v(e1, "/apis/0/submodules/0/data_descriptions/1/Type"), 2);
    EXPECT_EQ(v(e1, "/apis/0/submodules/0/data_descriptions/1/Length"), 3);
    EXPECT_EQ(v(e1, "/apis/0/submodules/1/Submodule_Ident_Number"), 34);
    // The second submodule carries only one data description, of Type 2.
    EXPECT_EQ(e1.at("/apis/0/submodules/1/data_descriptions"_json_pointer).size(), 1u);
    EXPECT_EQ(v(e1, "/apis/0/submodules/1/data_descriptions/0/Type"), 2);

    // First IOCR of device 9, built from the in blob: FrameID 0x8000 and two API blocks.
    const Json& in = j.at("/devices/9/iocrs/0"_json_pointer);
    EXPECT_EQ(v(in, "/FrameID"), 0x8000);
    EXPECT_EQ(v(in, "/Num_Api"), 2);
    EXPECT_EQ(v(in, "/apis/0/data_objects/1/Subslot"), 1);
    EXPECT_EQ(v(in, "/apis/0/data_objects/1/Frame_Offset"), 3);
    EXPECT_EQ(v(in, "/apis/0/iocs/0/Frame_Offset"), 4);
    EXPECT_EQ(v(in, "/apis/1/API"), 7);
    // API 7 was serialized with an empty data-object list.
    EXPECT_EQ(in.at("/apis/1/data_objects"_json_pointer).size(), 0u);
    // Second IOCR (the out blob): the second IOCS entry of API 0 has Frame_Offset 1.
    EXPECT_EQ(v(j, "/devices/9/iocrs/1/apis/0/iocs/1/Frame_Offset"), 1);

    // Each entry's address is where its first field was found.
    size_t entries = 0;
    // Walks every record, expected-submodule block and IOCR of every device, checking that Address
    // minus the base equals the offset of Len, which is each entry's first field.
    for (const auto& dev : j.at("devices"))
        for (const char* list : {"records", "expected_submodules", "iocrs"})
            for (const auto& e : dev.at(list)) {
                EXPECT_EQ(v(e, "/Address").get<size_t>() - 0x80000, offset(e, "/Len"));
                ++entries;
            }
    // Two records, two expected-submodule blocks and two IOCRs.
    EXPECT_EQ(entries, 6u);
}

TEST(Bank2Dump, DamagedImages) {
    const std::string img = bank2_image();
    const Json good = zv::dump_bank(2, img);
    // Offset of the slot holding device 1's first record address; the slot of the second record
    // follows 4 bytes later.
    const size_t records = offset(good, "/devices/1/records/0/Address");
    // Offset of the Len field of device 0's second expected-submodule block.
    const size_t esmb_len = offset(good, "/devices/0/expected_submodules/1/Len");
    // Offset of Num_Api in device 9's second IOCR.
    const size_t iocr_apis = offset(good, "/devices/9/iocrs/1/Num_Api");
    check_damage(2, img,
                 {
                     {"record section outside",
                      [](Bytes& b) { b.u32(4, 0x7FFF0); },
                      {"header Records: address 0x7FFF0", "outside the image"},
                      [](const Json& j) {
                          // Only the Records section is lost; rules and IOCRs in other sections
                          // still decode.
                          EXPECT_EQ(j.at("/devices/1/records"_json_pointer).size(), 0u);
                          // The Records section address sits at header offset 4, and 0x7FFF0 lies
                          // below the base.
                          EXPECT_EQ(v(j, "/devices/1/input_rules/1/Quantity"), 5);
                          EXPECT_EQ(j.at("/devices/9/iocrs"_json_pointer).size(), 2u);
                      }},
                     {"record address past the end",
                      [&](Bytes& b) { b.u32(records, static_cast<uint32_t>(0x80000 + b.b.size())); },
                      {"device 1 records 0: address", "outside the image"},
                      [](const Json& j) { EXPECT_EQ(v(j, "/devices/1/records/1/Index"), 5); }},
                     {"position rules outside",
                      [](Bytes& b) { b.u32(16 + 60 + 4, 0x10); },
                      {"device 1 input rule: address 0x10"}},
                     {"closing block of the last rule list lost",
                      [](Bytes& b) {
                          // The Records section's offset in the image, found from the header
                          // address at byte 4.
                          const size_t section = b.get_u32(4) - 0x80000;
                          // Zeroes the 16 bytes just before the Records section; the test expects
                          // the overrun to show up as device 9's output rule 1 overlapping decoded
                          // bytes, not as a Records problem.
                          b.b.replace(section - 16, 16, std::string(16, '\0'));
                      },
                      {"device 9 output rule 1 at offset", "overlaps bytes already decoded"},
                      [](const Json& j) {
                          // The overrun must not be blamed on the Records section.
                          EXPECT_FALSE(has_problem(j, "Records section")) << j.at("problems").dump();
                          // Device 1's records must still decode after the overrun.
                          EXPECT_EQ(v(j, "/devices/1/records/1/Index"), 5);
                          // Device 9 keeps a single output rule.
                          EXPECT_EQ(j.at("/devices/9/output_rules"_json_pointer).size(), 1u);
                      }},
                     {"two addresses of one record",
                      [&](Bytes& b) { b.u32(records + 4, b.get_u32(records)); },
                      {"device 1 records 1", "overlaps bytes already decoded"}},
                     {"truncated", [](Bytes& b) { b.b.resize(b.b.size() - 3); }, {"truncated"}},
                     {"bytes after the image",
                      [](Bytes& b) { b.b += std::string(4, '\0'); },
                      {"(4 bytes) are not reached by any structure"}},
                     {"expected-submodule Len too short",
                      [&](Bytes& b) { b.u16(esmb_len, static_cast<uint16_t>(b.b[esmb_len] - 6)); },
                      {"device 0 expected_submodules 1, API block 0 submodule 1 data description", "runs past"},
                      [](const Json& j) { EXPECT_EQ(v(j, "/devices/0/expected_submodules/1/apis/0/Slot_Number"), 1); }},
                     {"IOCR with one API more than its content",
                      [&](Bytes& b) { b.u16(iocr_apis, 3); },
                      {"device 9 iocrs 1, API list 2", "runs past"}},
                     {"data description of the wrong type",
                      [&](Bytes& b) { b.u8(esmb_len + 4 + 14 + 8 + 1, 2); },
                      {"data description of type 2", "call for type 1"}},
                 });
}

// ---------------------------------------------------------------- bank 3

struct Bank3Dump : ::testing::Test {
    // Each test gets its own project, prepared with default ParGen values by the constructor.
    zvtest::ProjectFixture p;
    Bank3Dump() { zv::write_par_gen(p.s.File_ParGen, zv::ParGenValues{}); }

    // An enabled ("Y") variable row; only type, length, name, initial value and position vary, and
    // the other columns are fixed.
    static zv::VariableRow row(const char* type, const char* length, const char* name, const char* init = "",
                               const char* pos = "0") {
        return {"Y", type, length, name, init, pos, "0", "", ""};
    }
    // Five slave-to-master variables, including a two-byte UTF-8 name and an empty name, plus one
    // master-to-slave variable; group "In" covers 2 entries and "Out" 1. Compiles and returns the
    // bank 3 bytes.
    std::string example() {
        zv::write_variables_file(p.s.File_EtherCAT_Slave,
                                 {{row("Bool", "1", "Run", "1"), row("Int16", "2", "Speed", "300", "1"),
                                   row("String", "4", "Tag", "AB", "3"), row("Int8", "1", "T\xC3\xA9", "-1", "7"),
                                   row("Float32", "4", "", "1.5", "8")},
                                  {row("UInt8", "1", "Cmd")}});
        zv::write_group_file(p.s.File_EtherCAT_Group, {{{"In", "2", ""}}, {{"Out", "1", ""}}});
        zv::compile_project(p.s);
        return p.bank(3);
    }
};

TEST_F(Bank3Dump, EntriesWithTheirNamesGroupsAndInitialValues) {
    const Json j = zv::dump_bank(3, example());
    ASSERT_EQ(j.at("problems"), Json::array());
    // The header's Eeprom_Config is shown as spaced hex of its 14 bytes.
    EXPECT_EQ(v(j, "/header/Eeprom_Config"), "80 0F 00 CC 88 13 FF 00 00 00 00 80 00 00");
    EXPECT_EQ(v(j, "/header/Node_Address"), 1);
    EXPECT_EQ(v(j, "/header/Num_Slave_To_Master"), 5);
    EXPECT_EQ(v(j, "/groups/Num_Slave_To_Master_Groups"), 1);
    EXPECT_EQ(v(j, "/groups/master_to_slave/0/Name"), "Out");

    struct Entry {
        const char* name;
        const char* type;
        Json init;
        const char* init_bytes;
        const char* group;
    };
    // Initial values are stored little-endian (300 as 2C 01, 1.5 as 00 00 C0 3F), the 4-byte
    // String is zero-padded, and only the first two entries fall in group "In", which holds 2
    // variables.
    const Entry expected[] = {{"Run", "Bool", 1, "01", "In"},
                              {"Speed", "Int16", 300, "2C 01", "In"},
                              {"Tag", "String", "AB", "41 42 00 00", nullptr},
                              {"T\xC3\xA9", "Int8", -1, "FF", nullptr},
                              {"", "Float32", 1.5, "00 00 C0 3F", nullptr}};
    const Json& stom = j.at("slave_to_master");
    ASSERT_EQ(stom.size(), std::size(expected));
    for (size_t k = 0; k < stom.size(); ++k) {
        SCOPED_TRACE(k);
        const Json& e = stom[k];
        const Entry& x = expected[k];
        EXPECT_EQ(v(e, "/Name"), x.name);
        EXPECT_EQ(e.at("Type_Code").at("name"), x.type);
        // Index is the entry's position in the list.
        EXPECT_EQ(v(e, "/Index"), k);
        EXPECT_EQ(v(e, "/Direction"), 1);
        EXPECT_EQ(v(e, "/Init_Value"), x.init);
        EXPECT_EQ(e.at("Init_Value").at("bytes"), x.init_bytes);
        // Entries outside every group must have no Group field at all.
        if (x.group)
            EXPECT_EQ(v(e, "/Group"), x.group);
        else
            EXPECT_FALSE(e.contains("Group"));
    }
    // Entry 0's name text starts at 16557, the size of an image with no variables, so name texts
    // follow the fixed part.
    EXPECT_EQ(offset(stom[0], "/Name"), 16557u);
    // The empty name's address is 16556, one byte before the name texts start.
    EXPECT_EQ(v(stom[4], "/Name_Address"), 0xA0000 + 16556);
    const Json& mtos = j.at("master_to_slave");
    ASSERT_EQ(mtos.size(), 1u);
    EXPECT_EQ(v(mtos[0], "/Name"), "Cmd");
    EXPECT_EQ(v(mtos[0], "/Group"), "Out");
    // No initial value was given for Cmd, so none is shown.
    EXPECT_FALSE(mtos[0].contains("Init_Value"));
}

TEST_F(Bank3Dump, AProjectWithoutVariablesHasNoEntries) {
    zv::compile_project(p.s);
    const Json j = zv::dump_bank(3, p.bank(3));
    EXPECT_EQ(j.at("problems"), Json::array());
    // With no variables the image is exactly its fixed part of 16557 bytes.
    EXPECT_EQ(j.at("size"), 16557);
    EXPECT_EQ(j.at("slave_to_master"), Json::array());
    EXPECT_EQ(j.at("master_to_slave"), Json::array());
    EXPECT_EQ(j.at("/groups/slave_to_master"_json_pointer), Json::array());
}

TEST_F(Bank3Dump, DamagedImages) {
    check_damage(3, example(),
                 {
                     {"name address outside",
                      [](Bytes& b) { b.u32(40 + 28, 0x12345); },
                      {"Slave To Master entry 0 name: address 0x12345", "outside"},
                      [](const Json& j) {
                          EXPECT_FALSE(j.at("slave_to_master")[0].contains("Name"));
                          EXPECT_EQ(v(j, "/slave_to_master/1/Name"), "Speed");
                      }},
                     {"group tables outside",
                      [](Bytes& b) { b.u32(20, 0xA0000 + 20000); },
                      {"header Group_Table_Address", "outside"},
                      [](const Json& j) {
                          // Without group tables no entry gets a Group field, but names still
                          // decode.
                          EXPECT_FALSE(j.at("slave_to_master")[0].contains("Group"));
                          EXPECT_EQ(v(j, "/slave_to_master/0/Name"), "Run");
                      }},
                     {"initial value outside",
                      [](Bytes& b) { b.u32(72 + 20, 0xB0000); },
                      {"Slave To Master entry 1 initial value: address 0xB0000"}},
                     {"truncated in the texts", [](Bytes& b) { b.b.resize(16560); }, {"truncated"}},
                     {"bytes after the image", [](Bytes& b) { b.b += "x"; }, {"(1 bytes) are not reached"}},
                     {"count too small",
                      [](Bytes& b) { b.u16(28, 4); },
                      {"Slave To Master entry 4 at offset 168 past the count 4 is not empty"},
                      [](const Json& j) { EXPECT_EQ(j.at("slave_to_master").size(), 5u); }},
                     {"group index past the groups",
                      [](Bytes& b) { b.u32(40 + 16, 5); },
                      {"group index 5"}},
                     {"table address outside",
                      [](Bytes& b) { b.u32(36, 0xA0000 + 16000); },
                      {"header Master_To_Slave_Address", "outside"},
                      [](const Json& j) { EXPECT_EQ(j.at("master_to_slave"), Json::array()); }},
                 });
}

// A table of garbage gives the first problems and says that decoding stopped,
// rather than a problem or more for each of its entries.
TEST_F(Bank3Dump, DecodingStopsAfterTwentyProblems) {
    Bytes b = bytes_of(example());
    // Claims 256 slave-to-master entries.
    b.u16(28, 256);
    for (size_t k = 0; k < 256; ++k) b.u32(40 + 32 * k + 28, 0x12345);  // every name outside the image
    const Json j = zv::dump_bank(3, b.b);
    const Json& problems = j.at("problems");
    // Twenty entry problems, plus the message that decoding stopped.
    ASSERT_EQ(problems.size(), 21u) << problems.dump();
    for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(problems[i].get<std::string>().find("outside") != std::string::npos);
    EXPECT_EQ(problems[20], "decoding stops after 20 problems: the image is too damaged to read further");
    // Decoding stops after about twenty entries instead of walking all 256.
    EXPECT_LT(j.at("slave_to_master").size(), 30u);
    // The master-to-slave table comes after the stop, so it is never reached.
    EXPECT_EQ(j.at("master_to_slave"), Json::array());
}

// ---------------------------------------------------------------- any image

// Cut short anywhere, an image has problems, and nothing is read past its end.
TEST(BankDump, EveryTruncationIsReported) {
    zvtest::ProjectFixture p;
    zv::write_par_gen(p.s.File_ParGen, zv::ParGenValues{});
    p.c.Compile_Banks(p.s);
    // Compiled banks 1 and 3 with the hand-built bank 2 in between.
    const std::string images[] = {p.c.images()[0], bank2_image(), p.c.images()[2]};
    for (int bank = 1; bank <= 3; ++bank) {
        const std::string& img = images[bank - 1];
        // Bank 3 is cut every 61 bytes, banks 1 and 2 at every length.
        const size_t step = bank == 3 ? 61 : 1;
        // Sizes run from 0 up to one byte short of the full image, so every cut is a real
        // truncation.
        for (size_t size = 0; size < img.size(); size += step)
            ASSERT_NE(zv::dump_bank(bank, img.substr(0, size)).at("problems"), Json::array()) << bank << " " << size;
    }
}

TEST(BankDump, TheBankOfAFileName) {
    // The name may carry a folder and any letter case, but it must be exactly bank1 to bank3 with
    // .bin; no prefix, no other extension, no bank 4.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"bank1.bin", 1},       {"BANK2.BIN", 2},         {"/p/bin/Bank3.Bin", 3}, {"bank4.bin", std::nullopt},
        {"bank2.bin.old", std::nullopt}, {"mybank2.bin", std::nullopt}, {"bank2", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [name, bank] : cases) EXPECT_EQ(zv::bank_of_file_name(name), bank) << name;
}

}  // namespace
