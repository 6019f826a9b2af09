/*
 * Runs the built command-line program as a child process against throwaway project folders and
 * checks its `network` subcommands by exit code, JSON on stdout and exact stderr text. Every test
 * first builds a project with `network add`, which puts the GSDML file into the project's GSDML
 * folder and writes PROFINET_Master_Network.xml. The test then reads that file back with `show`,
 * or edits it with plug, subplug, set, device and remove. The expectations treat exit code 0 as
 * done, 1 as a refused request and 2 as a usage error. Many tests compare the network file byte
 * for byte before and after a refused command, so a refusal must leave it untouched. EditProject
 * holds the two-device setup that the edit tests share.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/test_support.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {

// Literal concatenation with the build-time ZV_BIN_DIR macro gives the path of the built program.
const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
// The project's copy keeps this file name under GSDML/, so tests find and compare the copy by it.
const std::string kGsdml = "GSDML-V2.4-Zv-Test-20260101.xml";
const fs::path kFixture = fs::path(ZV_FIXTURES) / "profinet" / kGsdml;
// A second fixture in which several access points share one name TextId, used to check picking an
// access point by its ID.
const fs::path kShared = fs::path(ZV_FIXTURES) / "profinet" / "GSDML-V2.4-Zv-SharedName-20260101.xml";

// Takes the vector by value so that prepending the executable leaves the caller's vector alone;
// callers pass only the subcommand and its arguments.
zvtest::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return run_program(args);
}

}  // namespace

TEST(CliNetwork, AddShowResave) {
    zvtest::TempDir project;
    const std::string dir = project.path.string();
    // The first add creates both the network file and the GSDML copy in the empty project folder.
    auto r = cli({"network", "add", dir, kFixture.string(), "--name-of-station", "io-a", "--ip", "10.0.0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(project / ("GSDML/" + kGsdml)));
    // No --name-of-station here, so the name comes from the device; --dap is given a name TextId
    // rather than an ID, and add prints the added device as a JSON object.
    r = cli({"network", "add", dir, kFixture.string(), "--dap", "T_DAP_B"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto added = nlohmann::json::parse(r.out);
    EXPECT_EQ(added["device_name"], "Test Head B");
    EXPECT_EQ(added["name_of_station"], "head-b");  // the description's "HEAD-B", as the rule allows

    r = cli({"network", "show", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    // `show` prints a JSON array with one object per device, in the order they were added.
    ASSERT_EQ(j.size(), 2u);
    const auto& a = j[0];
    EXPECT_EQ(a["gsdml_file"], kGsdml);
    EXPECT_EQ(a["device_name"], "Test Head A");
    EXPECT_EQ(a["device_name_id"], "T_DAP_A");
    EXPECT_EQ(a["category"], "Head modules");
    EXPECT_EQ(a["name_of_station"], "io-a");
    EXPECT_EQ(a["ip_address"], "10.0.0.5");
    EXPECT_EQ(a["new_session_spi"], false);
    EXPECT_EQ(a["update_time_index"], 1);  // 2 ms: 1 ms is below its minimum
    // Under PROFINET the send clock counts 31.25 µs units, so 32 × 31.25 µs × reduction ratio 2
    // gives the 2 ms that update_time_index 1 picks out of update_times.
    EXPECT_EQ(a["send_clock"], 32);
    EXPECT_EQ(a["reduction_ratio"], 2);
    // Answer time index 0 stands for the smallest answer factor, 3, since the device refusals show
    // factors run from 3 to 255 and factor 240 gives index 237.
    EXPECT_EQ(a["answer_time_index"], 0);
    EXPECT_EQ(a["min_device_interval"], 64);
    EXPECT_EQ(a["update_times"], nlohmann::json({"1", "2", "4", "8"}));
    // Five slots, numbered 0, 1, 2, 3 and 5, so a slot number and its array position differ from
    // slot 5 on.
    ASSERT_EQ(a["slots"].size(), 5u);
    const auto& s0 = a["slots"][0];
    EXPECT_EQ(s0["slot"], 0);
    // Slot 0 holds the access point's own module and is fixed; plug and unplug on it are refused
    // in RefusalsLeaveTheFileAsItWas.
    EXPECT_EQ(s0["fixed"], true);
    EXPECT_EQ(s0["module_id"], "DAP_A");
    EXPECT_EQ(s0["module_name"], "Test Head A (TH-A)");
    EXPECT_EQ(s0["subslots"].size(), 3u);
    EXPECT_EQ(s0["subslots"][1]["name"], "Interface");
    const auto& s1 = a["slots"][1];
    // An empty slot has a null module_id, no subslots, and lists the modules it can take by name
    // and order number.
    EXPECT_TRUE(s1["module_id"].is_null());
    EXPECT_EQ(s1["allowed_modules"], nlohmann::json({"DI 16 (T-DI16)", "AO 2 (T-AO)"}));
    EXPECT_TRUE(s1["subslots"].empty());
    // Slot 2 comes with the fixture's DI module, whose fixed submodule sits in subslot 1 and has 2
    // input bytes.
    const auto& sub = a["slots"][2]["subslots"][0];
    EXPECT_EQ(sub["subslot"], 1);
    EXPECT_EQ(sub["submodule_id"], "SM_DI");
    EXPECT_EQ(sub["len_in"], 2);
    EXPECT_EQ(sub["len_out"], 0);
    EXPECT_EQ(sub["api"], 0);
    EXPECT_EQ(sub["fixed"], true);
    ASSERT_EQ(sub["parameters"].size(), 2u);
    // A parameter group is one record: index 128, 3 bytes long, with data_const giving its
    // starting bytes as a hex list.
    const auto& g = sub["parameters"][0];
    EXPECT_EQ(g["group"], "Input modes");
    EXPECT_EQ(g["index"], 128);
    EXPECT_EQ(g["length"], 3);
    EXPECT_EQ(g["data_const"], "0x00,0x00,0x00");
    const auto& p = g["params"][0];
    EXPECT_EQ(p["name"], "Mode A");
    EXPECT_EQ(p["data_type"], "Unsigned8");
    EXPECT_EQ(p["default"], "0");
    EXPECT_EQ(p["allowed"], "0..2");
    // An empty value means nothing has been set, so the default "0" applies.
    EXPECT_EQ(p["value"], "");
    // Choices are [value, text] pairs; `set` accepts either the text or the value.
    EXPECT_EQ(p["choices"], nlohmann::json::parse(R"([[0,"Off"],[1,"On"],[2,"Auto"]])"));
    // Device 1 (head B) has a module in slot 1 whose subslot lists the submodules it can take.
    EXPECT_EQ(j[1]["slots"][1]["subslots"][0]["allowed_submodules"], nlohmann::json({"Voltage", "Current"}));

    // Resave reads the network file and writes it again, so the bytes must come out identical,
    // because the writer reproduces exactly what it read.
    const std::string before = zvtest::slurp(project / "PROFINET_Master_Network.xml");
    r = cli({"network", "resave", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(zvtest::slurp(project / "PROFINET_Master_Network.xml"), before);
}

// --dap takes the access point's ID; the network file keeps it, so the access
// point chosen is the one read back and compiled.
TEST(CliNetwork, AccessPointsSharingANameArePickedById) {
    zvtest::TempDir project;
    const std::string dir = project.path.string();
    // DAP_GP2_V3 is one of the two IDs that share the name TextId T_GP2, so only the ID can select
    // it (see the T_GP2 case in Refusals).
    auto r = cli({"network", "add", dir, kShared.string(), "--dap", "DAP_GP2_V3"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli({"network", "add", dir, kShared.string(), "--dap", "T_OTHER"});  // a name no other shares
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(cli({"network", "show", dir}).out);
    ASSERT_EQ(j.size(), 2u);
    // The network file stores the chosen ID, so `show` reports the same access point that add
    // picked.
    EXPECT_EQ(j[0]["access_point_id"], "DAP_GP2_V3");
    EXPECT_EQ(j[0]["slots"].size(), 3u);
    EXPECT_EQ(j[0]["slots"][0]["module_name"], "Motor head GP2 (ORD-GP2-V3)");
    EXPECT_EQ(j[0]["name_of_station"], "gp2-v3");
    EXPECT_EQ(j[1]["access_point_id"], "DAP_OTHER");
}

// A device whose copy is gone: `show` names it and exits 1, every command that
// saves refuses, and `compile` names it beside the banks it writes.
TEST(CliNetwork, DevicesLeftOutAreNamedAndNeverSavedAway) {
    zvtest::TempDir project;
    const std::string dir = project.path.string();
    ASSERT_EQ(cli({"network", "add", dir, kFixture.string(), "--name-of-station", "io-a"}).code, 0);
    ASSERT_EQ(cli({"network", "add", dir, kShared.string(), "--dap", "DAP_OTHER", "--name-of-station", "io-b"}).code, 0);
    // Deleting the second device's GSDML copy leaves the network file still pointing at it.
    fs::remove(project / "GSDML" / kShared.filename());
    const std::string before = zvtest::slurp(project / "PROFINET_Master_Network.xml");
    // The network commands number this device 2 in the message, while `compile` calls the same
    // device 1.
    const std::string named = "PROFINET_Master_Network.xml, device 2 \"io-b\" is left out: its GSDML copy " +
                              (project / "GSDML" / kShared.filename()).string() + " is missing\n";

    auto r = cli({"network", "show", dir});
    EXPECT_EQ(r.code, 1);
    // `show` still prints the device it can build, but exits 1.
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
    EXPECT_EQ(r.err, named);
    // Every command that saves is refused, even an add of a device whose copy is present; the
    // left-out message must come first.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"network", "resave", dir}, {"network", "device", dir, "0", "--ip", "10.0.0.9"},
          {"network", "remove", dir, "0"}, {"network", "add", dir, kFixture.string()}}) {
        r = cli(args);
        EXPECT_EQ(r.code, 1) << args[1];
        EXPECT_EQ(r.err.find(named), 0u) << r.err;
        EXPECT_NE(r.err.find("Nothing was saved"), std::string::npos) << r.err;
    }
    // After all four refusals the network file must still match the bytes read before them.
    EXPECT_EQ(zvtest::slurp(project / "PROFINET_Master_Network.xml"), before);

    // Compile still exits 0 and writes what it can, reporting the left-out device on stderr.
    r = cli({"compile", dir});
    EXPECT_EQ(r.code, 0) << r.err;
    // First what bank 2 leaves out; the check's findings follow as warnings.
    EXPECT_EQ(r.err.find("PROFINET_Master_Network.xml: device 1 \"io-b\" is left out: its GSDML copy " +
                         (project / "GSDML" / kShared.filename()).string() + " is missing\n"),
              0u)
        << r.err;
}

// A different file under a name the project already uses is not copied over
// the project's copy unless asked for.
TEST(CliNetwork, AnotherFileOfTheSameNameIsRefusedUnlessReplaced) {
    zvtest::TempDir project, sources;
    const std::string dir = project.path.string();
    ASSERT_EQ(cli({"network", "add", dir, kFixture.string(), "--name-of-station", "io-a"}).code, 0);
    // A second version of the fixture that differs only in PhysicalSlots, saved under the same
    // file name in another folder.
    std::string v2 = zvtest::slurp(kFixture);
    const std::string slots = "PhysicalSlots=\"0..3\"";
    v2.replace(v2.find(slots), slots.size(), "PhysicalSlots=\"0..4\"");
    zvtest::spit(sources / kGsdml, v2);
    const std::string network = zvtest::slurp(project / "PROFINET_Master_Network.xml");

    // Without --replace-copy the add is refused; stderr must hold each listed piece, including the
    // devices that use the copy ("0 \"io-a\"").
    auto r = cli({"network", "add", dir, (sources / kGsdml).string()});
    EXPECT_EQ(r.code, 1);
    for (const std::string& w : {std::string("The project already holds a different GSDML file of this name:"),
                                 std::string("\n  0 \"io-a\"\n"), std::string("(answered No)"),
                                 "Nothing was added: the project keeps its own " + kGsdml + ". Give --replace-copy"})
        EXPECT_NE(r.err.find(w), std::string::npos) << w << " not in " << r.err;
    // Neither the project's copy nor the network file changed.
    EXPECT_EQ(zvtest::slurp(project / "GSDML" / kGsdml), zvtest::slurp(kFixture));
    EXPECT_EQ(zvtest::slurp(project / "PROFINET_Master_Network.xml"), network);

    // With --replace-copy the copy is overwritten, io-a is rebuilt from it, and a warning compares
    // the slot count stored in the file (5) with the rebuilt device's (6).
    r = cli({"network", "add", dir, (sources / kGsdml).string(), "--replace-copy"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("the file has 5 slots, the device built from its copy has 6"), std::string::npos) << r.err;
    EXPECT_EQ(zvtest::slurp(project / "GSDML" / kGsdml), v2);
    auto j = nlohmann::json::parse(cli({"network", "show", dir}).out);
    // Device 0 plus the one this add created.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["name_of_station"], "io-a");
    EXPECT_EQ(j[0]["slots"].size(), 6u);
}

TEST(CliNetwork, Refusals) {
    zvtest::TempDir project;
    const std::string dir = project.path.string();
    zvtest::TempDir sources;
    const fs::path huge_record = sources / kGsdml;
    std::string text = zvtest::slurp(kFixture);
    // The replaced text Index="1" Length="2" is 20 characters; the length becomes the largest
    // 32-bit signed value, well past the 65535 bytes a record may have.
    text.replace(text.find("Index=\"1\" Length=\"2\""), 20, "Index=\"1\" Length=\"2147483647\"");
    zvtest::spit(huge_record, text);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"network", "add", dir, kFixture.string(), "--name-of-station", std::string(32, 'n')},
         "PROFINET Name of Station must have 31 characters or less\n"},
        {{"network", "add", dir, kFixture.string(), "--ip", "10.0.0"}, "IP Address must be Valid (Ex. 192.168.1.112)\n"},
        {{"network", "add", dir, kFixture.string(), "--dap", "T_NONE"},
         "No device access point has the ID or name TextId T_NONE (the file has: DAP_A (name TextId T_DAP_A), "
         "DAP_B (name TextId T_DAP_B))\n"},
        {{"network", "add", dir, kShared.string(), "--dap", "T_GP2"},
         "The access points DAP_GP2, DAP_GP2_V3 all have the name TextId T_GP2: give --dap one of these IDs\n"},
        {{"network", "add", dir, huge_record.string()},
         huge_record.string() + " cannot be decoded: ISO15745Profile/ProfileBody/ApplicationProcess/"
         "DeviceAccessPointList/DeviceAccessPointItem[ID=\"DAP_A\"]/VirtualSubmoduleList/"
         "VirtualSubmoduleItem[ID=\"VSM_HEAD\"]/RecordDataList/ParameterRecordDataItem: Length \"2147483647\" is not "
         "a record length of 0 to 65535 bytes\n"},
    };
    // Each case must exit 1 with exactly this stderr and must create neither the network file nor
    // the GSDML copy.
    for (const auto& c : cases) {
        auto r = cli(c.args);
        EXPECT_EQ(r.code, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(project / "PROFINET_Master_Network.xml"));
        EXPECT_FALSE(fs::exists(project / ("GSDML/" + kGsdml))) << "the copy the refused add made";
    }
    // A source file that does not exist gets the same "cannot be decoded" report as a broken one.
    auto r = cli({"network", "add", dir, (project / "none.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot be decoded"), std::string::npos);
    EXPECT_EQ(cli({"network", "show", (project / "nothing").string()}).code, 1);
    // `show` with no project folder is a usage error, exit 2, unlike the missing folder above,
    // which gets exit 1.
    EXPECT_EQ(cli({"network", "show"}).code, 2);

    // Ten devices fit; the eleventh add is refused.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(cli({"network", "add", dir, kFixture.string()}).code, 0) << i;
    r = cli({"network", "add", dir, kFixture.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error!! Maximun number devices are already present\n");
    EXPECT_TRUE(fs::exists(project / ("GSDML/" + kGsdml)));  // the copy the devices use stays
    EXPECT_EQ(nlohmann::json::parse(cli({"network", "show", dir}).out).size(), 10u);

    // A file that cannot be read completely is neither shown nor written over.
    std::string s = zvtest::slurp(project / "PROFINET_Master_Network.xml");
    // rfind finds the last device's entry; UpdateTime="1" is 14 characters, and "z" makes that
    // device (device 10 in the messages) unreadable.
    s.replace(s.rfind("UpdateTime=\"1\""), 14, "UpdateTime=\"z\"");
    zvtest::spit(project / "PROFINET_Master_Network.xml", s);
    // Both reading and rewriting must refuse the partly readable file, naming the bad device.
    for (const char* cmd : {"show", "resave"}) {
        r = cli({"network", cmd, dir});
        EXPECT_EQ(r.code, 1) << cmd;
        EXPECT_NE(r.err.find("device 10"), std::string::npos) << r.err;
    }
    // Resave did not write over the damaged file.
    EXPECT_EQ(zvtest::slurp(project / "PROFINET_Master_Network.xml"), s);
}

namespace {

// A project with device 0 "io-a" (head A: slots 0, 1, 2 with DI, 3, 5) and
// device 1 "head-b" (head B).
struct EditProject {
    // Members initialise in declaration order, so project must come before dir and file, which are
    // derived from it.
    zvtest::TempDir project;
    std::string dir = project.path.string();
    fs::path file = project / "PROFINET_Master_Network.xml";
    // Uses EXPECT rather than ASSERT, so a failed add is recorded and the test body still runs.
    EditProject() {
        EXPECT_EQ(cli({"network", "add", dir, kFixture.string(), "--name-of-station", "io-a"}).code, 0);
        EXPECT_EQ(cli({"network", "add", dir, kFixture.string(), "--dap", "T_DAP_B"}).code, 0);
    }
    // Runs a command that must succeed; its JSON output.
    nlohmann::json ok(std::vector<std::string> args) {
        // Puts the project folder after "network" and the subcommand, so callers write {"network",
        // "plug", DEVICE, ...}.
        args.insert(args.begin() + 2, dir);
        auto r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // Only output starting with '{' (a device object) is parsed; anything else, such as a text
        // message or a failed run, gives a null json.
        return r.code == 0 && !r.out.empty() && r.out[0] == '{' ? nlohmann::json::parse(r.out) : nlohmann::json();
    }
    // Does not check the exit code; a failed show surfaces as a parse error or as wrong values.
    nlohmann::json show() { return nlohmann::json::parse(cli({"network", "show", dir}).out); }
};

// Indexes are array positions, not slot or subslot numbers: slot index 2 is slot 2, but index 4
// would be slot 5.
const nlohmann::json& param(const nlohmann::json& dev, int slot, int sub, int group, int p) {
    return dev["slots"][slot]["subslots"][sub]["parameters"][group]["params"][p];
}

}  // namespace

TEST(CliNetworkEdit, PlugUnplugAndSubplug) {
    EditProject e;
    // The device is named by its name of station; the result is the changed device's JSON.
    auto d = e.ok({"network", "plug", "io-a", "1", "MOD_AO"});
    EXPECT_EQ(d["name_of_station"], "io-a");
    EXPECT_EQ(d["slots"][1]["module_id"], "MOD_AO");
    // MOD_AO brings four subslots: the first filled with its default submodule, the rest empty.
    ASSERT_EQ(d["slots"][1]["subslots"].size(), 4u);
    EXPECT_EQ(d["slots"][1]["subslots"][0]["submodule_id"], "SM_V");  // its default submodule
    EXPECT_TRUE(d["slots"][1]["subslots"][1]["submodule_id"].is_null());

    // Subslot number 2 is array position 1, hence [1] below.
    d = e.ok({"network", "subplug", "0", "1", "2", "SM_I"});
    EXPECT_EQ(d["slots"][1]["subslots"][1]["submodule_id"], "SM_I");
    EXPECT_EQ(d["slots"][1]["subslots"][1]["len_out"], 2);
    // Unplugging slot 2 removes the DI module that came with the fixture.
    d = e.ok({"network", "unplug", "0", "2"});
    EXPECT_TRUE(d["slots"][2]["module_id"].is_null());

    // Saved as the dialogs save it: read back, the same network.
    const auto j = e.show();
    EXPECT_EQ(j[0]["slots"][1]["subslots"][1]["submodule_id"], "SM_I");
    EXPECT_TRUE(j[0]["slots"][2]["module_id"].is_null());
    EXPECT_EQ(j[1]["slots"][1]["module_id"], "MOD_AO");  // the other device untouched
}

TEST(CliNetworkEdit, SetTakesListTextsOrValuesAndWarnsAboutTypedValues) {
    EditProject e;
    // "Auto" is a list text; it is stored as its value 2 (see the value check below).
    e.ok({"network", "set", "0", "2", "1", "Mode A", "Auto"});
    e.ok({"network", "set", "0", "2", "1", "Mode B", "1"});
    // "129:" picks the parameter from the record with index 129, the form the parameter list in
    // refusals uses.
    e.ok({"network", "set", "0", "2", "1", "129:Spare", "7"});
    // An out-of-range value is still saved and exits 0; only a warning goes to stderr.
    auto r = cli({"network", "set", e.dir, "io-a", "2", "1", "Filter time", "1500"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "Warning: Filter time: \"1500\" is not among the allowed values 0..1000\n");
    r = cli({"network", "set", e.dir, "io-a", "2", "1", "Bits", "9"});
    EXPECT_EQ(r.code, 0);
    // A 3-bit area holds 0 to 2^3 − 1 = 7, so 9 does not fit.
    EXPECT_EQ(r.err, "Warning: Bits: \"9\" does not fit BitArea of 3 bits (0..7)\n");
    // Slot 0's own submodule in subslot 1 has a parameter "Mode"; 2 is allowed, so stderr stays
    // empty.
    r = cli({"network", "set", e.dir, "0", "0", "1", "Mode", "2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");

    const auto j = e.show();
    EXPECT_EQ(param(j[0], 2, 0, 0, 0)["value"], "2");
    EXPECT_EQ(param(j[0], 2, 0, 0, 1)["value"], "1");
    EXPECT_EQ(param(j[0], 2, 0, 1, 0)["value"], "1500");  // kept as typed
    // `show` keeps the warning with the stored value, while a valid value has an empty warning.
    EXPECT_EQ(param(j[0], 2, 0, 1, 0)["warning"], "\"1500\" is not among the allowed values 0..1000");
    EXPECT_EQ(param(j[0], 2, 0, 1, 1)["warning"], "");
    EXPECT_EQ(param(j[0], 2, 0, 1, 1)["value"], "7");
    EXPECT_EQ(param(j[0], 2, 0, 1, 2)["value"], "9");
    EXPECT_EQ(param(j[0], 0, 0, 0, 0)["value"], "2");
}

TEST(CliNetworkEdit, DeviceProperties) {
    EditProject e;
    // 31 characters is the longest name accepted; 32 is refused in Refusals.
    auto d = e.ok({"network", "device", "head-b", "--name-of-station", std::string(31, 'b'), "--ip", "10.0.0.7",
                   "--new-session-spi", "1", "--reset-data", "1"});
    EXPECT_EQ(d["name_of_station"], std::string(31, 'b'));
    EXPECT_EQ(d["ip_address"], "10.0.0.7");
    EXPECT_EQ(d["new_session_spi"], true);
    EXPECT_EQ(d["reset_data_on_fail"], true);

    d = e.ok({"network", "device", "0", "--update-time", "8", "--answer-factor", "240"});  // 1920 ms
    // Index 3 in update_times "1, 2, 4, 8" is 8 ms: send clock 32 (1 ms) × reduction ratio 8.
    EXPECT_EQ(d["update_time_index"], 3);
    EXPECT_EQ(d["send_clock"], 32);
    EXPECT_EQ(d["reduction_ratio"], 8);
    // Answer factor 240 is stored as index 237, since factor 3 is index 0.
    EXPECT_EQ(d["answer_time_index"], 237);
    // 2 ms × 255 = 510 ms, within the limit, so the file now holds factor 255.
    d = e.ok({"network", "device", "0", "--update-time", "2", "--answer-factor", "255"});
    // 8 ms with factor 255 is too long, but a new factor in the same call decides.
    d = e.ok({"network", "device", "0", "--update-time", "8", "--answer-factor", "3"});
    EXPECT_EQ(d["update_time_index"], 3);
    EXPECT_EQ(d["answer_time_index"], 0);
    // Only --new-session-spi is named, so the update time and answer factor stay as set.
    d = e.ok({"network", "device", "0", "--new-session-spi", "0"});
    EXPECT_EQ(d["update_time_index"], 3);  // what is not named stays
    EXPECT_EQ(e.show()[0]["answer_time_index"], 0);
}

TEST(CliNetworkEdit, Remove) {
    EditProject e;
    // A third device, io-c, becomes device 2.
    e.ok({"network", "add", kFixture.string(), "--name-of-station", "io-c"});
    auto r = cli({"network", "remove", e.dir, "io-a"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Removed device 0 (io-a); 2 device(s) left in " + e.file.string() + "\n");
    // After device 0 was removed the numbers shifted: io-c is now device 1, so this leaves only
    // head-b.
    ASSERT_EQ(cli({"network", "remove", e.dir, "1"}).code, 0);
    const auto j = e.show();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["name_of_station"], "head-b");
    // Removing devices leaves the shared GSDML copy in the project.
    EXPECT_TRUE(fs::exists(e.project / ("GSDML/" + kGsdml)));  // the copy stays
}

TEST(CliNetworkEdit, RefusalsLeaveTheFileAsItWas) {
    EditProject e;
    // At the default 2 ms this is 510 ms; cases below that raise the update time to 8 ms would
    // give 8 × 255 = 2040 ms, over 1920.
    e.ok({"network", "device", "0", "--answer-factor", "255"});
    // A second io-a, as only a hand-edited file can hold it.
    e.ok({"network", "add", kFixture.string(), "--name-of-station", "io-second"});
    std::string text = zvtest::slurp(e.file);
    // "io-second" is 9 characters; the edit makes devices 0 and 2 share the name "io-a".
    text.replace(text.find("io-second"), 9, "io-a");
    zvtest::spit(e.file, text);
    const std::string before = zvtest::slurp(e.file);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // the whole of stderr, or its first line for usage errors
    } cases[] = {
        // Devices.
        {{"plug", "io-x", "1", "MOD_AO"}, 1,
         "No device has the name of station \"io-x\" (devices: 0 \"io-a\", 1 \"head-b\", 2 \"io-a\")\n"},
        {{"plug", "io-a", "1", "MOD_AO"}, 1,
         "Devices 0, 2 all have the name of station \"io-a\": give the device number instead\n"},
        {{"remove", "3"}, 1, "The network has no device 3 (its devices are numbered 0 to 2)\n"},
        // Plugging.
        {{"plug", "0", "4", "MOD_AO"}, 1, "The device has no slot 4 (its slots: 0, 1, 2, 3, 5)\n"},
        {{"plug", "0", "0", "MOD_AO"}, 1, "The module of slot 0 cannot be changed\n"},
        {{"unplug", "0", "0"}, 1, "The module of slot 0 cannot be changed\n"},
        {{"plug", "0", "1", "MOD_FIX"}, 1, "The module MOD_FIX cannot be plugged in slot 1 (it takes: MOD_DI, MOD_AO)\n"},
        {{"subplug", "0", "1", "1", "SM_V"}, 1, "No module is plugged in slot 1\n"},
        {{"subplug", "0", "2", "2", "SM_V"}, 1, "The module in slot 2 has no subslot 2 (its subslots: 1)\n"},
        {{"subplug", "0", "2", "1", "SM_V"}, 1, "The submodule of slot 2 subslot 1 cannot be changed\n"},
        {{"subplug", "1", "1", "2", "SM_DIAG"}, 1,
         "The submodule SM_DIAG cannot be plugged in slot 1 subslot 2 (it takes: SM_V, SM_I)\n"},
        // Parameters.
        {{"set", "0", "2", "1", "Mode B", "7"}, 1,
         "\"7\" is not in the value list of Mode B (0 \"Off\", 1 \"On\", 2 \"Auto\")\n"},
        {{"set", "0", "2", "1", "Mode", "1"}, 1,
         "The submodule in slot 2 subslot 1 has no parameter \"Mode\" (its parameters: 128:Mode A, 128:Mode B, "
         "128:Mode C, 129:Filter time, 129:Spare, 129:Bits)\n"},
        {{"set", "0", "0", "32768", "Mode", "1"}, 1, "The submodule in slot 0 subslot 32768 has no parameters\n"},
        {{"set", "1", "1", "2", "Mode", "1"}, 1, "No submodule is plugged in slot 1 subslot 2\n"},
        // The properties panel, with the dialog's messages.
        {{"device", "1", "--name-of-station", std::string(32, 'n')}, 1,
         "PROFINET Name of Station must have 31 characters or less\n"},
        {{"device", "1", "--ip", "10.0.0.256"}, 1, "IP Address must be Valid (Ex. 192.168.1.112)\n"},
        {{"device", "0", "--update-time", "1"}, 1, "Update Time must be major or equal to 2\n"},
        {{"device", "0", "--update-time", "8"}, 1, "Answer Time must be lower or equal to 1920\n"},
        {{"device", "0", "--update-time", "8", "--answer-factor", "241"}, 1, "Answer Time must be lower or equal to 1920\n"},
        {{"device", "0", "--update-time", "3"}, 1, "The device offers no update time of 3 ms (it offers: 1, 2, 4, 8)\n"},
        {{"device", "0", "--answer-factor", "256"}, 1, "The answer factor is 3 to 255\n"},
        {{"device", "1", "--name-of-station", "io_b"}, 1,
         "Error!! Name of station \"io_b\": The name of station holds \"_\"; only a-z, 0-9, \"-\" and \".\" are "
         "allowed.\n"},
        {{"device", "1", "--name-of-station", "io-b-"}, 1,
         "Error!! Name of station \"io-b-\": The label \"io-b-\" begins or ends with \"-\".\n"},
        {{"device", "1", "--name-of-station", "IO-A"}, 1,
         "Error!! Name of station \"IO-A\": The name of station holds upper-case letters; in lower case it would be "
         "\"io-a\".\n"},
        {{"device", "1", "--name-of-station", "1.2.3.4"}, 1,
         "Error!! Name of station \"1.2.3.4\": The name of station has the form of an IP address.\n"},
        {{"device", "1", "--name-of-station", "io-a"}, 1,
         "Error!! Device 0 already has the name of station \"io-a\".\n"},
        // A valid name does not save when a later option is refused.
        {{"device", "1", "--name-of-station", "new", "--ip", "1.2.3"}, 1, "IP Address must be Valid (Ex. 192.168.1.112)\n"},
        // Usage.
        {{"device", "0"}, 2, "zevirovave-cli network device: nothing to change\n"},
        {{"device", "0", "--reset-data", "yes"}, 2, "zevirovave-cli network device: --reset-data takes 1 or 0\n"},
        {{"device", "0", "--update-time", "fast"}, 2,
         "zevirovave-cli network device: --update-time takes milliseconds, e.g. 2 or 0.5\n"},
        {{"device", "0", "--answer-factor", "x"}, 2, "zevirovave-cli network device: --answer-factor takes a whole number\n"},
        {{"plug", "0", "one", "MOD_AO"}, 2, "zevirovave-cli network plug: SLOT takes a whole number\n"},
        {{"set", "0", "2", "1", "Mode A"}, 2, "zevirovave-cli network set: missing arguments\n"},
    };
    // Each case must exit with its code and message and leave the network file as it was.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The subcommand is copied to the front with "network" and the project folder; the erase
        // then drops the original at position 3, e.g. {"plug", "io-x", …} becomes {"network",
        // "plug", DIR, "io-x", …}.
        args.insert(args.begin(), {"network", args[0], e.dir});
        args.erase(args.begin() + 3);
        auto r = cli(args);
        const std::string what = c.args[0] + " " + c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : "");
        EXPECT_EQ(r.code, c.code) << what;
        // For usage errors only the first line is compared, up to and including its newline.
        EXPECT_EQ(c.code == 2 ? r.err.substr(0, r.err.find('\n') + 1) : r.err, c.err) << what;
        EXPECT_EQ(zvtest::slurp(e.file), before) << what;
    }
    // A project folder that does not exist is refused before any device is looked up.
    auto r = cli({"network", "plug", (e.project / "none").string(), "0", "1", "MOD_AO"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Project folder not found", 0), 0u) << r.err;
}

TEST(CliNetworkEdit, HelpNamesTheDeviceIdentification) {
    // Each edit subcommand's --help exits 0 and explains how DEVICE is given.
    for (const char* cmd : {"plug", "unplug", "subplug", "set", "device", "remove"}) {
        auto r = cli({"network", cmd, "--help"});
        EXPECT_EQ(r.code, 0) << cmd;
        EXPECT_NE(r.out.find("DEVICE is the device's number"), std::string::npos) << cmd;
    }
}
