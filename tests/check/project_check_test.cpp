// The project check over the demo project with one seeded mistake at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <pugixml.hpp>

#include "check/project_check.h"
#include "common/test_support.h"
#include "compiler/compiler.h"
#include "ethercat/ethercat_files.h"
#include "gsdml/gsdml.h"
#include "profinet/name_of_station.h"
#include "profinet/network_file.h"
#include "profinet/network_form.h"
#include "shell/workspace.h"

namespace fs = std::filesystem;
using zv::FindingPlace;

namespace {

// Tests never edit the demo project or catalog in the source tree; each Project copies them first.
const fs::path kDemo = fs::path(ZV_SOURCE_DIR) / "demo" / "PROJECTS" / "Demo";
const fs::path kCatalog = fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog";
const std::string kNet = "PROFINET_Master_Network.xml";
const std::string kVars = "EtherCAT_Slave.xml";
// The device XPath has no index, so it selects every device. Tests append XPath's 1-based [1] or
// [2], which are devices 0 and 1 in FindingPlace.
const std::string kDev = "/PROFINET_Master_Network/Network/Device";
const std::string kStoM = "/EtherCAT_Slave/EtherCAT_Slave_Variables/EtherCAT_Slave_To_Master/row";
// The path climbs from the slave-to-master element to its parent and goes down into
// EtherCAT_Master_To_Slave, so both variable paths start alike.
const std::string kMtoS = "/EtherCAT_Slave/EtherCAT_Slave_Variables/EtherCAT_Slave_To_Master/../EtherCAT_Master_To_Slave/row";

// A copy of the demo project and of the catalog, in a workspace of its own.
struct Project {
    // Each Project copies into its own TempDir, so no case sees another case's edits.
    zvtest::TempDir dir;
    zv::ShellState s;
    Project() {
        fs::create_directories(dir / "PROJECTS" / "Demo");
        fs::copy(kDemo, dir / "PROJECTS" / "Demo", fs::copy_options::recursive);
        fs::create_directories(dir / "PROFINET_Catalog");
        fs::copy(kCatalog, dir / "PROFINET_Catalog", fs::copy_options::recursive);
        // The state points at the copies and never at the source tree.
        s.Project_Path = dir / "PROJECTS" / "Demo";
        s.Catalog_Path = dir / "PROFINET_Catalog";
        zv::Set_Files(s);
    }
    fs::path file(const std::string& name) const { return s.Project_Path / name; }
};

using Mutation = std::function<void(Project&)>;

void edit_xml(const fs::path& file, const std::function<void(pugi::xml_document&)>& f) {
    pugi::xml_document doc;
    // If the load fails, this ASSERT ends only edit_xml, as gtest's fatal assertions return from
    // the void function they are in. The calling test goes on, with the failure recorded.
    ASSERT_TRUE(doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_comments));
    f(doc);
    ASSERT_TRUE(doc.save_file(file.c_str(), "", pugi::format_raw | pugi::format_no_declaration));
}

// Sets one attribute of the node at `xpath` in the project file `name`.
Mutation attr(std::string name, std::string xpath, std::string attribute, std::string value) {
    // The lambda captures by value, because the mutation is stored in a case table and runs long
    // after attr has returned.
    return [=](Project& p) {
        edit_xml(p.file(name), [&](pugi::xml_document& doc) {
            pugi::xml_node n = doc.select_node(xpath.c_str()).node();
            ASSERT_TRUE(n) << xpath;
            // An attribute the node lacks is appended, so a case can add an attribute as well as
            // change one.
            n.attribute(attribute.c_str()) ? n.attribute(attribute.c_str()).set_value(value.c_str())
                                           : n.append_attribute(attribute.c_str()).set_value(value.c_str());
        });
    };
}
Mutation net(const std::string& xpath, const std::string& a, const std::string& v) { return attr(kNet, xpath, a, v); }
Mutation par_gen(std::string element, std::string value) {
    return [=](Project& p) {
        edit_xml(p.file("ParGen.xml"), [&](pugi::xml_document& doc) {
            pugi::xml_node root = doc.first_child();
            // An element the root lacks is appended before its text is set, so a case can add a
            // setting the demo does not have.
            pugi::xml_node e = root.child(element.c_str());
            (e ? e : root.append_child(element.c_str())).text().set(value.c_str());
        });
    };
}
// a runs, then b, on the same copy. Nested calls of both chain three or four edits.
Mutation both(Mutation a, Mutation b) {
    return [=](Project& p) {
        a(p);
        b(p);
    };
}

// Builds the expected place of a device finding, where i is the 0-based device. slot, subslot and
// parameter stay unset unless given, because has compares places whole.
FindingPlace device(int i, std::optional<std::string> station, std::string element = {}, std::optional<int> slot = {},
                    std::optional<int> subslot = {}, std::string parameter = {}) {
    FindingPlace w;
    w.file = kNet;
    w.device = i;
    w.name_of_station = std::move(station);
    w.element = std::move(element);
    w.slot = slot;
    w.subslot = subslot;
    w.parameter = std::move(parameter);
    return w;
}
FindingPlace in_file(std::string file, std::string element = {}) {
    FindingPlace w;
    w.file = std::move(file);
    w.element = std::move(element);
    return w;
}
// Builds a variable's place: its direction and 1-based row, in the variables file unless another
// file is given.
FindingPlace var(const char* direction, int row, std::string element, std::string file = kVars) {
    FindingPlace w = in_file(std::move(file), std::move(element));
    w.direction = direction;
    w.row = row;
    return w;
}

std::string dump(const zv::CheckReport& r) { return zv::report_text(r); }

// A finding matches only if its rule, place and severity are all equal, so the right rule at the
// wrong place fails a case.
bool has(const zv::CheckReport& r, const std::string& rule, const FindingPlace& where, zv::Severity sev) {
    for (const auto& f : r.findings)
        if (f.rule == rule && f.where == where && f.severity == sev) return true;
    return false;
}

// The compiler's refusal of the project; empty when it compiles.
std::string refusal(const zv::ShellState& s) {
    // Only zv::Error counts as a refusal; any other exception leaves the test.
    try {
        zv::BankCompiler c;
        c.Compile_Banks(s);
    } catch (const zv::Error& e) {
        return e.what();
    }
    return {};
}

void set_mtime(const fs::path& p, int seconds_from_now) {
    // Times are relative to the file clock's now. +60 makes a file newer than anything just
    // copied, and -60 makes it older.
    fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(seconds_from_now));
}

}  // namespace

TEST(ProjectCheck, DemoProjectHasNoError) {
    // This is the baseline every other test edits: a fresh copy of the demo, checked as it stands.
    Project p;
    const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
    EXPECT_EQ(r.errors(), 0) << dump(r);
    // The demo keeps two variables outside its named groups on purpose, said
    // once, and runs its drive at a send clock of its own.
    ASSERT_EQ(r.findings.size(), 2u) << dump(r);
    // The first warning sits on row 8 of slave-to-master. The send-clock warning names only the
    // file and element, not a device.
    EXPECT_TRUE(has(r, "ethercat-group-none", var(zv::kSlaveToMaster, 8, "Name"), zv::Severity::Warning)) << dump(r);
    EXPECT_TRUE(has(r, "send-clock-mixed", in_file(kNet, "SendClock"), zv::Severity::Warning)) << dump(r);
}

// What is correct raises no alarm: slots and subslots left empty on purpose,
// names that only look odd, and a project without groups.
TEST(ProjectCheck, CorrectVariantsRaiseNoAlarm) {
    const std::string d0 = kDev + "[1]", d1 = kDev + "[2]";
    const auto no_groups = [](Project& p) { fs::remove(p.file("EtherCAT_Slave_Group.xml")); };
    // Gives device 1 send clock 32, ratio 1 and update time 10. This removes the demo's mixed send
    // clocks, so each case sees only the warnings its own edit brings.
    const auto one_send_clock = both(net(d1, "SendClock", "32"), both(net(d1, "ReductionRadio", "1"),
                                                                      net(d1, "UpdateTime", "10")));
    struct Case {
        const char* what;
        Mutation mutate;
        std::vector<std::string> warnings;  // the rules expected, each once
    };
    const std::vector<Case> cases = {
        {"default module left out", net(d0 + "/Slots/Slot[3]", "Module_ID", ""), {"ethercat-group-none"}},
        {"default module's slot not listed",
         [](Project& p) {
             // Deletes the third Slot element of device 0 from the network file, so that slot is
             // absent rather than empty.
             edit_xml(p.file(kNet), [](pugi::xml_document& doc) {
                 auto slots = doc.select_node("/PROFINET_Master_Network/Network/Device[1]/Slots").node();
                 slots.remove_child(slots.select_node("Slot[3]").node());
             });
         },
         {"ethercat-group-none"}},
        {"name with a number of four digits", net(d1, "NameOfStation", "1000.1.1.1"), {"ethercat-group-none"}},
        {"name ending in a longer number", net(d1, "NameOfStation", "1.2.3.4000"), {"ethercat-group-none"}},
        {"no groups at all", no_groups, {}},
        {"one send clock", one_send_clock, {"ethercat-group-none"}},
        {"send clock in hexadecimal", both(one_send_clock, net(d1, "SendClock", "0x20")),
         {"ethercat-group-none", "timing-attribute-form"}},
        {"list value in hexadecimal",
         net(d0 + "/Slots/Slot[3]/Subslots/Subslot[1]/Parameters/ParamGroup[1]/Param[1]", "Value", "0x02"),
         {"ethercat-group-none", "parameter-value-form"}},
        {"name with blanks at its end", net(d1, "NameOfStation", "kd4-axis1 "),
         {"ethercat-group-none", "name-of-station-blanks"}},
    };
    // Each case gets its own Project, so edits never stack.
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's name to every failure reported in this pass of the loop.
        SCOPED_TRACE(c.what);
        Project p;
        c.mutate(p);
        // one_send_clock is applied after every other case's edit. The two send-clock cases apply
        // it themselves; applying it again after "send clock in hexadecimal" would set SendClock
        // back to 32 over its 0x20.
        if (c.what != std::string("one send clock") && c.what != std::string("send clock in hexadecimal"))
            one_send_clock(p);
        const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
        EXPECT_EQ(r.errors(), 0) << dump(r);
        // Both lists are sorted and compared whole, so each expected rule must appear exactly once
        // and nothing else may. With 0x20, for example, that is ethercat-group-none and
        // timing-attribute-form.
        std::vector<std::string> rules, expected = c.warnings;
        for (const auto& f : r.findings) rules.push_back(f.rule);
        std::sort(rules.begin(), rules.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rules, expected) << dump(r);
        // A correct variant must also be accepted by the compiler.
        EXPECT_EQ(refusal(p.s), "");
    }
}

// Each case makes one edit to a fresh copy and expects its rule at its place with its severity.
// Other findings the edit causes are allowed.
TEST(ProjectCheck, EachSeededMistakeIsFoundWithItsRuleAndPlace) {
    using zv::Severity;
    const std::string d0 = kDev + "[1]", d1 = kDev + "[2]";
    // The second Slot element of device 1 carries slot number 1, as the API case's place shows.
    // FindingPlace slots are slot numbers, not XPath positions; likewise the fourth Slot element
    // of device 0 is slot 3.
    const std::string kd4_sub = d1 + "/Slots/Slot[2]/Subslots/Subslot[1]";
    const std::string nx_slot3 = d0 + "/Slots/Slot[4]";
    // These give the expected places for device 1 and device 0 under the names of station the demo
    // gives them.
    const auto kd4 = [](std::string element = {}) { return device(1, "kd4-axis1", std::move(element)); };
    const auto nx = [](std::string element = {}) { return device(0, "nx200-line1", std::move(element)); };
    const auto eleven = [](Project& p) {
        edit_xml(p.file(kNet), [](pugi::xml_document& doc) {
            pugi::xml_node network = doc.child("PROFINET_Master_Network").child("Network");
            // Nine copies of the network's last child join the demo's two devices, making the
            // eleven the case names.
            for (int i = 0; i < 9; ++i) network.append_copy(network.last_child());
        });
    };
    const auto many_vars = [](Project& p) {
        zv::VariableLists v;
        // 257 one-byte rows at positions 0 to 256 are written from v alone, so the demo's own rows
        // are gone. The case below expects the count finding on row 257.
        for (int i = 0; i < 257; ++i)
            v.Slave_To_Master.push_back({"Y", "UInt8", "1", "v" + std::to_string(i), "", std::to_string(i), "0", "", ""});
        zv::write_variables_file(p.file(kVars), v);
    };
    const auto many_groups = [](Project& p) {
        zv::GroupLists g;
        // 17 master-to-slave groups of one variable each; the count finding is expected on the
        // group file and direction only.
        for (int i = 0; i < 17; ++i) g.Master_to_Slave.push_back({"g" + std::to_string(i), "1", ""});
        zv::write_group_file(p.file("EtherCAT_Slave_Group.xml"), g);
    };
    const auto kd4_max_data = [](Project& p) {
        // Edits the project's own copy of the description, not the catalog. MaxDataLength 10 is
        // inserted right after the copy's MaxOutputLength="64", so device 1's input and output
        // data together exceed it.
        const fs::path copy = p.file("GSDML") / "GSDML-V2.34-Kestrel-KD4-20240915.xml";
        std::string text = zvtest::slurp(copy);
        const std::string io = "MaxOutputLength=\"64\"";
        text.replace(text.find(io), io.size(), io + " MaxDataLength=\"10\"");
        zvtest::spit(copy, text);
    };
    const auto many_named_groups = [](Project& p) {
        zv::GroupLists g;
        // 257 slave-to-master groups; the case expects the same count rule as 17 master-to-slave
        // groups, on the other direction.
        for (int i = 0; i < 257; ++i) g.Slave_to_Master.push_back({"g" + std::to_string(i), "1", ""});
        zv::write_group_file(p.file("EtherCAT_Slave_Group.xml"), g);
    };
    const auto many_arrays = [](Project& p) {
        zv::VariableLists v;
        for (int i = 0; i < 100; ++i) {
            // Array i starts at 255 × i, so the hundredth starts at 25245 and ends at byte 25499,
            // in each direction.
            const std::string n = std::to_string(i), at = std::to_string(255 * i);
            v.Slave_To_Master.push_back({"Y", "Array", "255", "i" + n, "", at, "0", "", ""});
            v.Master_To_Slave.push_back({"Y", "Array", "255", "o" + n, "", at, "0", "", ""});
        }
        zv::write_variables_file(p.file(kVars), v);
    };
    const auto banks_then_edit = [](Project& p) {
        // Three one-byte bank files are written, then ParGen.xml is dated a minute later, so the
        // banks are older than it.
        for (const char* b : {"bank1.bin", "bank2.bin", "bank3.bin"}) zvtest::spit(p.file("bin") / b, "x");
        set_mtime(p.file("ParGen.xml"), 60);
    };
    const auto old_esi = [](Project& p) {
        // A minimal ESI file dated a minute back is older than the freshly copied ParGen.xml.
        zvtest::spit(p.file("Converter_ESI.xml"), "<?xml version=\"1.0\"?>\n<EtherCATInfo></EtherCATInfo>\n");
        set_mtime(p.file("Converter_ESI.xml"), -60);
    };
    const auto stale_catalog = [](Project& p) {
        const fs::path c = p.s.Catalog_Path / "GSDML-V2.34-Kestrel-KD4-20240915.xml";
        // An appended comment makes the catalog's description differ from the project's copy of
        // the same name.
        zvtest::spit(c, zvtest::slurp(c) + "<!-- newer -->");
    };
    // A well-formed file that holds no device.
    const auto no_gsdml_device = [](Project& p) { zvtest::spit(p.file("GSDML") / "bad.xml", "<Nothing/>"); };

    struct Case {
        const char* what;
        Mutation mutate;
        std::string rule;
        FindingPlace where;
        // Most cases expect an error, so warnings are named where expected.
        Severity severity = Severity::Error;
    };
    // Edits to the converter's address, mask and gateway octets are reported on the first octet's
    // element, for example an IP4 change on PROFINET_Master_IP1. Subslot 32768 is device 1's
    // interface submodule.
    const std::vector<Case> cases = {
        // names of station
        {"empty name", net(d0, "NameOfStation", " "), "name-of-station-empty", device(0, std::nullopt, "NameOfStation")},
        {"upper case", net(d0, "NameOfStation", "NX200-2P"), "name-of-station-syntax",
         device(0, "NX200-2P", "NameOfStation")},
        {"32 characters", net(d0, "NameOfStation", std::string(32, 'a')), "name-of-station-syntax",
         device(0, std::string(32, 'a'), "NameOfStation")},
        {"port name", net(d0, "NameOfStation", "port-001"), "name-of-station-syntax",
         device(0, "port-001", "NameOfStation")},
        {"same name twice", net(d1, "NameOfStation", "nx200-line1"), "name-of-station-duplicate",
         device(1, "nx200-line1", "NameOfStation")},
        {"converter's name", net(d1, "NameOfStation", "converter-1"), "name-of-station-converter",
         device(1, "converter-1", "NameOfStation")},
        {"converter name upper case", par_gen("PROFINET_Master_NAME_STA", "Converter-1"), "converter-name-of-station",
         in_file("ParGen.xml", "PROFINET_Master_NAME_STA")},
        // addresses
        {"no address", net(d1, "IPAddress", ""), "ip-address-missing", kd4("IPAddress")},
        {"bad address", net(d1, "IPAddress", "192.168.2.300"), "ip-address-invalid", kd4("IPAddress")},
        {"same address", net(d1, "IPAddress", "192.168.2.31"), "ip-address-duplicate", kd4("IPAddress")},
        {"converter's address", net(d1, "IPAddress", "192.168.2.10"), "ip-address-converter", kd4("IPAddress")},
        {"gateway", both(par_gen("PROFINET_Master_EN_GAT", "1"), net(d1, "IPAddress", "192.168.2.1")),
         "ip-address-gateway", kd4("IPAddress")},
        {"other subnet", net(d1, "IPAddress", "10.0.0.5"), "ip-address-subnet", kd4("IPAddress")},
        {"broadcast", net(d1, "IPAddress", "192.168.2.255"), "ip-address-reserved", kd4("IPAddress")},
        {"network address", net(d1, "IPAddress", "192.168.2.0"), "ip-address-reserved", kd4("IPAddress")},
        {"send clocks differ", net(d1, "SendClock", "16"), "send-clock-mixed", in_file(kNet, "SendClock"),
         Severity::Warning},
        {"converter name with \"_\"", par_gen("PROFINET_Master_NAME_STA", "conv_1"), "converter-name-of-station",
         in_file("ParGen.xml", "PROFINET_Master_NAME_STA")},
        {"converter name a port", par_gen("PROFINET_Master_NAME_STA", "port-001"), "converter-name-of-station",
         in_file("ParGen.xml", "PROFINET_Master_NAME_STA")},
        {"converter name an address", par_gen("PROFINET_Master_NAME_STA", "10.1.1.1"), "converter-name-of-station",
         in_file("ParGen.xml", "PROFINET_Master_NAME_STA")},
        {"mask with a hole", par_gen("PROFINET_Master_SM2", "0"), "subnet-mask",
         in_file("ParGen.xml", "PROFINET_Master_SM1")},
        {"converter at its network address", par_gen("PROFINET_Master_IP4", "0"), "converter-address",
         in_file("ParGen.xml", "PROFINET_Master_IP1")},
        {"converter at its broadcast address", par_gen("PROFINET_Master_IP4", "255"), "converter-address",
         in_file("ParGen.xml", "PROFINET_Master_IP1")},
        {"converter at a loopback address", par_gen("PROFINET_Master_IP1", "127"), "converter-address",
         in_file("ParGen.xml", "PROFINET_Master_IP1")},
        {"gateway outside the subnet", both(par_gen("PROFINET_Master_EN_GAT", "1"), par_gen("PROFINET_Master_GAT3", "3")),
         "converter-gateway", in_file("ParGen.xml", "PROFINET_Master_GAT1")},
        {"gateway at the broadcast address",
         both(par_gen("PROFINET_Master_EN_GAT", "1"), par_gen("PROFINET_Master_GAT4", "255")), "converter-gateway",
         in_file("ParGen.xml", "PROFINET_Master_GAT1")},
        {"gateway at the network address",
         both(par_gen("PROFINET_Master_EN_GAT", "1"), par_gen("PROFINET_Master_GAT4", "0")), "converter-gateway",
         in_file("ParGen.xml", "PROFINET_Master_GAT1")},
        {"mask 0.0.0.0",
         both(both(par_gen("PROFINET_Master_SM1", "0"), par_gen("PROFINET_Master_SM2", "0")),
              par_gen("PROFINET_Master_SM3", "0")),
         "subnet-mask", in_file("ParGen.xml", "PROFINET_Master_SM1")},
        {"DHCP", par_gen("Eth_Conn_DHCP_Cable", "1"), "ip-subnet-skipped", in_file("ParGen.xml", "Eth_Conn_DHCP_Cable"),
         Severity::Warning},
        // timing
        {"index out of range", net(d1, "UpdateTime", "99"), "update-time-index", kd4("UpdateTime")},
        {"index and ratio disagree", net(d1, "ReductionRadio", "4"), "update-time-mismatch", kd4("UpdateTime")},
        {"below the minimum",
         both(net(d1, "UpdateTime", "0"), both(net(d1, "SendClock", "8"), net(d1, "ReductionRadio", "1"))),
         "update-time-minimum", kd4("UpdateTime")},
        {"send clock not offered", net(d1, "SendClock", "24"), "send-clock", kd4("SendClock")},
        {"ratio not offered", net(d1, "ReductionRadio", "3"), "reduction-ratio", kd4("ReductionRadio")},
        {"answer time",
         both(both(net(d1, "UpdateTime", "14"), net(d1, "SendClock", "32")),
              both(net(d1, "ReductionRadio", "16"), net(d1, "AnswerTime", "118"))),
         "answer-time", kd4("AnswerTime"), Severity::Warning},
        {"send clock with a blank after it", net(d1, "SendClock", "16 "), "timing-attribute", kd4("SendClock")},
        {"timing not a number", net(d1, "AnswerTime", "x"), "timing-attribute", kd4("AnswerTime")},
        // modules, submodules, parameters, data
        {"module in a slot it is not allowed in", net(nx_slot3, "Module_ID", "MOD_TEL1"), "module-not-allowed",
         device(0, "nx200-line1", "Module_ID", 3)},
        {"fixed module replaced", net(d0 + "/Slots/Slot[2]", "Module_ID", "MOD_DI16"), "module-fixed",
         device(0, "nx200-line1", "Module_ID", 1)},
        {"slot number not a number", net(nx_slot3, "SlotNumber", "three"), "slot-number",
         device(0, "nx200-line1", "SlotNumber")},
        {"subslot number not a number", net(nx_slot3 + "/Subslots/Subslot[1]", "SubslotNumber", "one"),
         "subslot-number", device(0, "nx200-line1", "SubslotNumber", 3)},
        {"fixed submodule left out", net(d0 + "/Slots/Slot[1]/Subslots/Subslot[1]", "Submodule_ID", ""),
         "submodule-fixed", device(0, "nx200-line1", "Submodule_ID", 0, 1)},
        {"input and output data together too long", kd4_max_data, "data-length", kd4()},
        {"slot listed twice", net(d0 + "/Slots/Slot[4]", "SlotNumber", "2"), "slot-duplicate",
         device(0, "nx200-line1", {}, 2)},
        {"unknown subslot", net(nx_slot3 + "/Subslots/Subslot[1]", "SubslotNumber", "7"), "subslot-unknown",
         device(0, "nx200-line1", {}, 3, 7)},
        {"module without a submodule", net(nx_slot3 + "/Subslots/Subslot[1]", "Submodule_ID", ""),
         "slot-no-submodule", device(0, "nx200-line1", {}, 3)},
        // what the file carries from the description
        {"module ident number", net(nx_slot3, "ModuleIdentNumber", "8209"), "description-mismatch",
         device(0, "nx200-line1", "ModuleIdentNumber", 3)},
        {"submodule ident number", net(nx_slot3 + "/Subslots/Subslot[1]", "Submodule_IdentNumber", "0x2012"),
         "description-mismatch", device(0, "nx200-line1", "Submodule_IdentNumber", 3, 1)},
        {"API", net(kd4_sub, "API", "0"), "description-mismatch", device(1, "kd4-axis1", "API", 1, 1)},
        {"record index", net(kd4_sub + "/Parameters/ParamGroup[1]", "Index", "45103"), "description-mismatch",
         device(1, "kd4-axis1", "ParamGroup", 1, 1)},
        {"record length", net(kd4_sub + "/Parameters/ParamGroup[1]", "Length", "8"), "description-mismatch",
         device(1, "kd4-axis1", "ParamGroup", 1, 1)},
        {"record constant data", net(kd4_sub + "/Parameters/ParamGroup[1]", "DataConst", "0x00,0x65"),
         "description-mismatch", device(1, "kd4-axis1", "ParamGroup", 1, 1)},
        {"parameter offset", net(kd4_sub + "/Parameters/ParamGroup[1]/Param[2]", "ByteOffset", "3"),
         "description-mismatch", device(1, "kd4-axis1", {}, 1, 1, "Rated speed (1/min)")},
        {"parameter bit offset", net(kd4_sub + "/Parameters/ParamGroup[1]/Param[3]", "BitOffset", "4"),
         "description-mismatch", device(1, "kd4-axis1", {}, 1, 1, "Stop mode")},
        {"parameter bit length", net(d0 + "/Slots/Slot[4]/Subslots/Subslot[1]/Parameters/ParamGroup[1]/Param[1]",
                                     "BitLength", "3"),
         "description-mismatch", device(0, "nx200-line1", {}, 3, 1, "Filter inputs 0..3")},
        {"parameter data type", net(kd4_sub + "/Parameters/ParamGroup[1]/Param[3]", "DataType", "Unsigned16"),
         "description-mismatch", device(1, "kd4-axis1", {}, 1, 1, "Stop mode")},
        {"object UUID local index", net(d1, "ObjectUUID_LocalIndex", "2"), "description-mismatch",
         kd4("ObjectUUID_LocalIndex")},
        {"data subslot left out", net(nx_slot3 + "/Subslots/Subslot[1]", "ParameterizationDisallowed", "true"),
         "submodule-data-left-out", device(0, "nx200-line1", "ParameterizationDisallowed", 3, 1)},
        {"parameterization of an interface", net(d1 + "/Slots/Slot[1]/Subslots/Subslot[2]",
                                                  "ParameterizationDisallowed", "true"),
         "description-mismatch", device(1, "kd4-axis1", "ParameterizationDisallowed", 0, 32768)},
        {"unknown slot", net(d0 + "/Slots/Slot[17]", "SlotNumber", "40"), "slot-unknown",
         device(0, "nx200-line1", {}, 40)},
        {"submodule not allowed", net(nx_slot3 + "/Subslots/Subslot[1]", "Submodule_ID", "SM_DO16"),
         "submodule-not-allowed", device(0, "nx200-line1", "Submodule_ID", 3, 1)},
        {"data length edited", net(nx_slot3 + "/Subslots/Subslot[1]", "Submodule_LenIN", "4"),
         "submodule-data-length", device(0, "nx200-line1", "Submodule_LenIN", 3, 1)},
        {"value outside the allowed values", net(kd4_sub + "/Parameters/ParamGroup[1]/Param[1]", "Value", "5000"),
         "parameter-value", device(1, "kd4-axis1", {}, 1, 1, "Ramp time (ms)")},
        {"value not of its type", net(kd4_sub + "/Parameters/ParamGroup[1]/Param[2]", "Value", "-1"),
         "parameter-value", device(1, "kd4-axis1", {}, 1, 1, "Rated speed (1/min)")},
        {"value not in the list",
         net(d0 + "/Slots/Slot[3]/Subslots/Subslot[1]/Parameters/ParamGroup[1]/Param[1]", "Value", "7"),
         "parameter-value-list", device(0, "nx200-line1", {}, 2, 1, "Range channel 0")},
        {"input data too long", net(kd4_sub, "Submodule_LenIN", "100"), "input-length", kd4()},
        {"output data too long", net(kd4_sub, "Submodule_LenOUT", "100"), "output-length", kd4()},
        {"frame too long", net(d0 + "/Slots/Slot[3]/Subslots/Subslot[1]", "Submodule_LenIN", "1500"), "frame-length",
         nx()},
        // GSDML copies and the network
        {"copy missing", net(d1, "GSDML_FileName", "nope.xml"), "gsdml-copy-missing", kd4("GSDML_FileName")},
        {"copy does not decode", both(no_gsdml_device, net(d1, "GSDML_FileName", "bad.xml")), "gsdml-copy-invalid",
         kd4("GSDML_FileName")},
        {"catalog holds another version", stale_catalog, "gsdml-copy-stale", kd4("GSDML_FileName"), Severity::Warning},
        {"access point unknown", both(net(d1, "DeviceName", "Nope"), net(d1, "DeviceNameID", "")),
         "access-point-missing", kd4("DeviceName")},
        {"no access point named", net(d1, "DeviceName", ""), "device-name-missing", kd4("DeviceName")},
        {"eleven devices", eleven, "device-count", in_file(kNet)},
        {"network not well-formed", [](Project& p) { zvtest::spit(p.file(kNet), "<PROFINET_Master_Network>"); },
         "file-unreadable", in_file(kNet)},
        // parameter set
        {"octet above 255", par_gen("PROFINET_Master_IP4", "300"), "par-gen-value",
         in_file("ParGen.xml", "PROFINET_Master_IP4")},
        {"octet not a number", par_gen("PROFINET_Master_SM4", "x"), "par-gen-value",
         in_file("ParGen.xml", "PROFINET_Master_SM4")},
        {"name of station too long", par_gen("PROFINET_Master_NAME_STA", "converter-123456"), "par-gen-value",
         in_file("ParGen.xml", "PROFINET_Master_NAME_STA")},
        {"host name cut", par_gen("Eth_Conn_Device_Name", std::string(40, 'h')), "par-gen-value",
         in_file("ParGen.xml", "Eth_Conn_Device_Name")},
        {"EEPROM text", par_gen("EtherCAT_Slave_Eeprom_Config", "80GG0F"), "par-gen-value",
         in_file("ParGen.xml", "EtherCAT_Slave_Eeprom_Config")},
        {"node address", par_gen("EtherCAT_Slave_Node_Address", "70000"), "par-gen-value",
         in_file("ParGen.xml", "EtherCAT_Slave_Node_Address")},
        {"no parameter set", [](Project& p) { fs::remove(p.file("ParGen.xml")); }, "par-gen-missing",
         in_file("ParGen.xml"), Severity::Warning},
        // EtherCAT
        {"hand-edited position", attr(kVars, kStoM + "[5]", "Position", "-1"), "ethercat-position",
         var(zv::kSlaveToMaster, 5, "Position")},
        {"hand-edited start bit", attr(kVars, kMtoS + "[2]", "BitStart", "2147483648"), "ethercat-position",
         var(zv::kMasterToSlave, 2, "BitStart")},
        {"257 variables", many_vars, "ethercat-variable-count", var(zv::kSlaveToMaster, 257, {})},
        {"17 groups", many_groups, "ethercat-group-count",
         [] {
             // The master-to-slave group count finding names only the file and the direction.
             FindingPlace w = in_file("EtherCAT_Slave_Group.xml");
             w.direction = zv::kMasterToSlave;
             return w;
         }()},
        {"257 groups", many_named_groups, "ethercat-group-count",
         [] {
             FindingPlace w = in_file("EtherCAT_Slave_Group.xml");
             w.direction = zv::kSlaveToMaster;
             return w;
         }()},
        {"group count 0", attr("EtherCAT_Slave_Group.xml", "//Slave_to_Master/row[2]", "Num_Variables", "0"),
         "ethercat-group-size", var(zv::kSlaveToMaster, 2, "Num_Variables", "EtherCAT_Slave_Group.xml")},
        {"no name", attr(kVars, kMtoS + "[1]", "Name", ""), "ethercat-name-empty", var(zv::kMasterToSlave, 1, "Name")},
        {"same name", attr(kVars, kStoM + "[2]", "Name", "Running"), "ethercat-name-duplicate",
         var(zv::kSlaveToMaster, 2, "Name"), Severity::Warning},
        {"name with a blank", attr(kVars, kStoM + "[1]", "Name", "Run ning"), "ethercat-name-identifier",
         var(zv::kSlaveToMaster, 1, "Name"), Severity::Warning},
        {"Int16 init value too big", attr(kVars, kStoM + "[4]", "InitValue", "70000"), "ethercat-init-value",
         var(zv::kSlaveToMaster, 4, "InitValue")},
        {"Bool init value 2", attr(kVars, kStoM + "[3]", "InitValue", "2"), "ethercat-init-value",
         var(zv::kSlaveToMaster, 3, "InitValue")},
        {"Float32 init value not a number", attr(kVars, kStoM + "[5]", "InitValue", "warm"), "ethercat-init-value",
         var(zv::kSlaveToMaster, 5, "InitValue")},
        {"String init value too long", attr(kVars, kStoM + "[8]", "InitValue", "Line 4 north"), "ethercat-init-value",
         var(zv::kSlaveToMaster, 8, "InitValue")},
        {"Array init value odd", attr(kVars, kStoM + "[9]", "InitValue", "0FF"), "ethercat-init-value",
         var(zv::kSlaveToMaster, 9, "InitValue")},
        {"length wrong for the type", attr(kVars, kStoM + "[4]", "Length", "4"), "ethercat-length",
         var(zv::kSlaveToMaster, 4, "Length")},
        {"string length 0", attr(kVars, kStoM + "[8]", "Length", "0"), "ethercat-length",
         var(zv::kSlaveToMaster, 8, "Length")},
        {"unknown type", attr(kVars, kMtoS + "[5]", "Type", "Bit"), "ethercat-type", var(zv::kMasterToSlave, 5, "Type")},
        {"rows after a row without type", attr(kVars, kStoM + "[7]", "Type", ""), "ethercat-row-hidden",
         var(zv::kSlaveToMaster, 8, "Type")},
        {"enable neither Y nor N", attr(kVars, kStoM + "[7]", "Enable", "y"), "ethercat-enable",
         var(zv::kSlaveToMaster, 7, "Enable"), Severity::Warning},
        {"outside every group", [](Project&) {}, "ethercat-group-none", var(zv::kSlaveToMaster, 8, "Name"),
         Severity::Warning},
        {"Array of Length 256", attr(kVars, kStoM + "[9]", "Length", "256"), "ethercat-length",
         var(zv::kSlaveToMaster, 9, "Length")},
        {"groups of 257 variables", attr("EtherCAT_Slave_Group.xml", "//Slave_to_Master/row[1]", "Num_Variables", "255"),
         "ethercat-group-size", [] {
             // The group size finding is placed on the file and direction, not on the edited row.
             FindingPlace w = in_file("EtherCAT_Slave_Group.xml");
             w.direction = zv::kSlaveToMaster;
             return w;
         }()},
        {"process data beyond the controller's addresses", many_arrays, "ethercat-address-space", in_file(kVars)},
        // freshness
        {"banks older than ParGen.xml", banks_then_edit, "banks-stale", in_file("ParGen.xml"), Severity::Warning},
        {"ESI file older than ParGen.xml", old_esi, "esi-stale", in_file("Converter_ESI.xml"), Severity::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        c.mutate(p);
        const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
        // The report is dumped with the expected place, so a failing case shows what the check
        // found instead.
        EXPECT_TRUE(has(r, c.rule, c.where, c.severity))
            << "expected " << c.rule << " at " << zv::place_text(c.where) << "\n" << dump(r);
        // No errors means it compiles.
        if (const std::string why = refusal(p.s); !why.empty()) {
            // A compiler refusal with no error in the report fails the case. A report with errors
            // on a project that still compiles passes here.
            EXPECT_GT(r.errors(), 0) << why;
        }
    }
}

// What only the compiler refuses is an error of the check too, at the place the
// compiler names; each case is a real refusal.
TEST(ProjectCheck, EveryRefusalOfTheCompilerIsAnError) {
    // Slot 1, subslot 1 of device 1, where the edited record's parameter group sits.
    const std::string kd4_sub = kDev + "[2]/Slots/Slot[2]/Subslots/Subslot[1]";
    const std::string group = kd4_sub + "/Parameters/ParamGroup[1]";
    const auto kd4 = [](std::string element, std::string parameter = {}) {
        return device(1, "kd4-axis1", std::move(element), 1, 1, std::move(parameter));
    };
    struct Case {
        const char* what;
        Mutation mutate;
        FindingPlace where;
        const char* file = nullptr;  // instead of `where`: any error in that file
    };
    // Each edit breaks a value the compiler parses, such as a Length of "six" or a ByteOffset of
    // "2.5", or grows data past a bank, such as a record length of 262000.
    const std::vector<Case> cases = {
        {"record length not a number", net(group, "Length", "six"), kd4("Length")},
        {"record length negative", net(group, "Length", "-1"), kd4("Length")},
        {"record index missing", net(group, "Index", ""), kd4("Index")},
        {"constant data offset", net(group, "DataByteOffset", "x"), kd4("DataByteOffset")},
        {"parameter offset", net(group + "/Param[2]", "ByteOffset", "2.5"), kd4("ByteOffset", "Rated speed (1/min)")},
        {"bit length of a bit area",
         both(net(group + "/Param[3]", "DataType", "BitArea"), net(group + "/Param[3]", "BitLength", "")),
         kd4("BitLength", "Stop mode")},
        {"bank 2 overflows", net(group, "Length", "262000"), device(1, "kd4-axis1")},
        {"variable length beyond the bank", attr(kVars, kStoM + "[8]", "Length", "9999999"), {}, "EtherCAT_Slave.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        c.mutate(p);
        const std::string why = refusal(p.s);
        // An ASSERT returns from the test body, so a case the compiler accepts stops the whole
        // test, not just the case.
        ASSERT_FALSE(why.empty()) << "the compiler takes it";
        const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
        // For the variables file no exact place is expected; any error finding in that file is
        // enough.
        if (c.file) {
            EXPECT_TRUE(std::any_of(r.findings.begin(), r.findings.end(),
                                    [&](const zv::Finding& f) {
                                        return f.severity == zv::Severity::Error && f.where.file == c.file;
                                    }))
                << why << "\n" << dump(r);
            continue;
        }
        // Every other case needs a compile-refused error at exactly its place.
        EXPECT_TRUE(has(r, "compile-refused", c.where, zv::Severity::Error))
            << "expected at " << zv::place_text(c.where) << ": " << why << "\n" << dump(r);
    }
}

// One cause repeated on every row is a few findings and a count, not hundreds.
TEST(ProjectCheck, RepeatsOfOneRuleAreCounted) {
    Project p;
    zv::VariableLists v;
    // All 257 rows claim position 0.
    for (int i = 0; i < 257; ++i)
        v.Slave_To_Master.push_back({"Y", "UInt8", "1", "v" + std::to_string(i), "", "0", "0", "", ""});
    zv::write_variables_file(p.file(kVars), v);
    const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
    std::map<std::string, int> per_rule;
    for (const auto& f : r.findings) ++per_rule[f.rule];
    // No rule may list more than six findings, five of them plus the summary line.
    for (const auto& [rule, n] : per_rule) EXPECT_LE(n, 6) << rule << "\n" << dump(r);
    // Rows 2 to 256 carry a wrong position: five listed, 250 counted in one line.
    ASSERT_EQ(per_rule["ethercat-position"], 6) << dump(r);
    // The search runs from the end, because the summary is expected as the last finding of its
    // rule.
    const auto last = std::find_if(r.findings.rbegin(), r.findings.rend(),
                                   [](const zv::Finding& f) { return f.rule == "ethercat-position"; });
    // 255 wrong rows less the five listed gives the 250 in the message.
    EXPECT_EQ(last->message, "250 more findings of this kind (ethercat-position) are not listed.");
    FindingPlace summary = in_file(kVars);
    summary.direction = zv::kSlaveToMaster;
    // The summary's place is the file and direction, with no row.
    EXPECT_EQ(last->where, summary);
    EXPECT_EQ(last->severity, zv::Severity::Error);
}

// A converter without an address is one mistake, not one per device; a gateway
// that is off is not judged.
TEST(ProjectCheck, ConverterAddressUnsetIsOneFinding) {
    Project p;
    // All four octets 0 leave the converter's address unset.
    for (const char* e : {"PROFINET_Master_IP1", "PROFINET_Master_IP2", "PROFINET_Master_IP3", "PROFINET_Master_IP4"})
        par_gen(e, "0")(p);
    // GAT1 10 would put the gateway outside the subnet, but the gateway is never enabled here. The
    // cases above enable it with PROFINET_Master_EN_GAT, so no converter-gateway finding may
    // appear.
    par_gen("PROFINET_Master_GAT1", "10")(p);
    const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
    // Exactly one error: no per-device finding for the unset converter address.
    EXPECT_EQ(r.errors(), 1) << dump(r);
    EXPECT_TRUE(has(r, "converter-address", in_file("ParGen.xml", "PROFINET_Master_IP1"), zv::Severity::Error))
        << dump(r);
}

TEST(ProjectCheck, FirmwareIsLookedForInMaster) {
    Project p;
    // Master_Path is set only here. Without it, as in the demo test's two findings, no
    // firmware-missing finding appears.
    p.s.Master_Path = p.dir / "MASTER";
    fs::create_directories(p.s.Master_Path);
    EXPECT_TRUE(has(zv::check_project(p.s, zv::builtin_texts()), "firmware-missing", in_file("Vir48I15.sim"),
                    zv::Severity::Warning));
    // A two-byte file in MASTER is enough to clear the warning.
    zvtest::spit(p.s.Master_Path / "Vir48I15.sim", "fw");
    for (const auto& f : zv::check_project(p.s, zv::builtin_texts()).findings) EXPECT_NE(f.rule, "firmware-missing");
}

TEST(ProjectCheck, MessagesSayWhatTheDeviceWouldGet) {
    Project p;
    // 300 keeps its low byte on the device: 300 - 256 = 44.
    par_gen("PROFINET_Master_IP4", "300")(p);
    // 70000 does not fit Int16 and wraps to 70000 - 65536 = 4464.
    attr(kVars, kStoM + "[4]", "InitValue", "70000")(p);
    net(kDev + "[1]", "NameOfStation", "NX200-2P")(p);
    const std::string text = zv::report_text(zv::check_project(p.s, zv::builtin_texts()));
    EXPECT_NE(text.find("the device gets 44"), std::string::npos) << text;
    EXPECT_NE(text.find("does not fit Int16 (-32768 to 32767); the device gets 4464"), std::string::npos) << text;
    EXPECT_NE(text.find("nx200-2p"), std::string::npos) << text;  // the lower-case name it could be
}

// Each access point of the catalog, added as the network dialog adds it with a
// fitting address, deserves no finding: its default name obeys the rule.
TEST(ProjectCheck, CatalogDevicesWithTheirDefaults) {
    // Every .xml description in the source catalog, and each of its access points, is tried in
    // turn.
    for (const auto& entry : fs::directory_iterator(kCatalog)) {
        if (entry.path().extension() != ".xml") continue;
        zv::TGSDML catalog;
        ASSERT_TRUE(zv::decode_gsdml_file(catalog, entry.path()));
        // The access point list is dereferenced, so every catalog description must decode with
        // one.
        for (const auto& ap : catalog.ProfileBody.ApplicationProcess.DeviceAccessPointList->DevAccPointItemList) {
            SCOPED_TRACE(entry.path().filename().string() + " " + ap.FID);
            Project p;
            // With the demo network file gone, the form starts an empty network, and the added
            // device is its only one.
            fs::remove(p.file(kNet));
            zv::StringTable table;
            zvtest::ScriptedPrompter prompter;
            zv::ProfinetNetworkForm form(table, prompter);
            form.FormShow(p.file(kNet), p.s.Project_Path);
            ASSERT_EQ(form.add_device(catalog, ap.ModuleInfo.FName,
                                      catalog.GetString_ExternalTextList(ap.ModuleInfo.FName),
                                      catalog.GetString_ExternalTextList(ap.ModuleInfo.FCategoryRef), ap.FID,
                                      p.s.Project_Path),
                      zv::ProfinetNetworkForm::Added::Yes);
            ASSERT_TRUE(form.ip_address_left("192.168.2.40"));
            // The name of station the form chose by default, read before OK writes the file.
            const std::string station = form.List_PROFINET_Device.back()->FNameOfStation;
            ASSERT_TRUE(form.Btn_OK(p.file(kNet)));

            // That default must pass the device rule on its own as well as the whole project check
            // below.
            EXPECT_FALSE(zv::name_of_station_problem(station, zv::kDeviceNameOfStationMax)) << station;
            const zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
            // ethercat-group-none is the demo variables' own warning; any other finding fails the
            // case.
            for (const auto& f : r.findings) EXPECT_EQ(f.rule, "ethercat-group-none") << dump(r);
        }
    }
}

// A description without timing properties: the check allows exactly the update
// times the network dialog offers (send clock 32, reduction ratio 2), no more.
// Interface and port submodules listed without an ID cannot be chosen, so
// they cannot be missing either.
TEST(ProjectCheck, DescriptionsWithoutTimingOrSubmoduleIds) {
    const std::string original = zvtest::slurp(fs::path(ZV_FIXTURES) / "profinet" / "GSDML-V2.4-Zv-EmptyTextId-20260101.xml");
    // The fixture must hold no TimingProperties at all, which is checked before anything relies on
    // it.
    ASSERT_EQ(original.find("TimingProperties"), std::string::npos);
    std::string no_ids = original;
    // The second variant deletes the IDs of the interface and port submodules, together with the
    // blank after each.
    for (const std::string id : {"ID=\"IF_E\" ", "ID=\"PORT1_E\" "}) no_ids.erase(no_ids.find(id), id.size());
    for (const auto& [name, text] : {std::pair{"GSDML-V2.4-Zv-Plain-20260101.xml", original},
                                     std::pair{"GSDML-V2.4-Zv-NoIds-20260101.xml", no_ids}}) {
        SCOPED_TRACE(name);
        Project p;
        fs::remove(p.file(kNet));
        const fs::path gsdml = p.dir / name;
        // The description is written outside the project and decoded from there.
        zvtest::spit(gsdml, text);
        zv::TGSDML catalog;
        ASSERT_TRUE(zv::decode_gsdml_file(catalog, gsdml));
        // front() takes the fixture's first access point.
        const auto& ap = catalog.ProfileBody.ApplicationProcess.DeviceAccessPointList->DevAccPointItemList.front();
        zv::StringTable table;
        zvtest::ScriptedPrompter prompter;
        zv::ProfinetNetworkForm form(table, prompter);
        form.FormShow(p.file(kNet), p.s.Project_Path);
        ASSERT_EQ(form.add_device(catalog, ap.ModuleInfo.FName,
                                  catalog.GetString_ExternalTextList(ap.ModuleInfo.FName), "", ap.FID,
                                  p.s.Project_Path),
                  zv::ProfinetNetworkForm::Added::Yes);
        ASSERT_TRUE(form.ip_address_left("192.168.2.40"));
        // The panel offers exactly one update time.
        EXPECT_EQ(form.panel.update_items, std::vector<std::string>{"2"});
        ASSERT_TRUE(form.Btn_OK(p.file(kNet)));
        zv::CheckReport r = zv::check_project(p.s, zv::builtin_texts());
        for (const auto& f : r.findings) EXPECT_EQ(f.rule, "ethercat-group-none") << dump(r);

        // 1 ms (ratio 1), which the dialog does not offer, is refused.
        both(net(kDev + "[1]", "ReductionRadio", "1"), net(kDev + "[1]", "UpdateTime", "0"))(p);
        r = zv::check_project(p.s, zv::builtin_texts());
        // Device 0 is the only device, under the name of station the form gave it.
        EXPECT_TRUE(has(r, "reduction-ratio", device(0, "head-e", "ReductionRadio"), zv::Severity::Error)) << dump(r);
    }
}

TEST(ProjectCheck, NothingButAnEmptyFolderIsFine) {
    zvtest::TempDir d;
    zv::ShellState s;
    // An empty folder: no project files are copied.
    s.Project_Path = d.path;
    zv::Set_Files(s);
    const zv::CheckReport r = zv::check_project(s, zv::builtin_texts());
    EXPECT_EQ(r.errors(), 0) << dump(r);
    ASSERT_EQ(r.findings.size(), 1u);
    // The missing parameter set is the only finding, and the errors above are 0.
    EXPECT_EQ(r.findings[0].rule, "par-gen-missing");
}

TEST(ProjectCheck, JsonNamesOnlyWhatApplies) {
    Project p;
    // Device 1's address is emptied, so a finding on its IPAddress is expected.
    net(kDev + "[2]", "IPAddress", "")(p);
    const auto j = zv::report_json(zv::check_project(p.s, zv::builtin_texts()), p.s.Project_Path);
    // The text is matched exactly, indentation included. Nothing may appear between the keys shown
    // or after element, so unset parts such as slot and row must be left out.
    EXPECT_NE(j.find("\"where\": {\n        \"file\": \"PROFINET_Master_Network.xml\",\n        \"device\": 1,\n"
                     "        \"name_of_station\": \"kd4-axis1\",\n        \"element\": \"IPAddress\"\n      }"),
              std::string::npos)
        << j;
}
