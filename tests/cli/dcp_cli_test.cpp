// The dcp commands against simulated devices behind a veth pair, in network
// namespaces the test makes; nothing is sent on the host's interfaces.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/dcp_sim.h"
#include "common/test_support.h"
#include "dcp/sim_devices.h"

namespace fs = std::filesystem;
using nlohmann::json;
using zvtest::run_program;

namespace {

const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
// Every added device is described from this one GSDML fixture.
const fs::path kGsdml = fs::path(ZV_FIXTURES) / "profinet" / "GSDML-V2.4-Zv-Test-20260101.xml";

// Adds a device through the CLI itself, so the project files are the ones a user would get.
// ASSERT_EQ only returns from this helper, which is why the caller checks HasFailure afterwards.
void add_device(const fs::path& project, const std::string& name, const std::string& ip) {
    auto r = run_program({kCli, "network", "add", project.string(), kGsdml.string(), "--name-of-station", name, "--ip",
                          ip});
    ASSERT_EQ(r.code, 0) << r.err;
}

// Returns the state of the named station in a compare result, or "absent" when the name is not in
// the project list, which matches no state the test expects.
std::string state_of(const json& compare, const std::string& name) {
    for (const auto& p : compare["project"])
        if (p["name_of_station"] == name) return p["state"];
    return "absent";
}

}  // namespace

TEST(CliDcp, ScanSetCompareAndAssignOverAVethPair) {
    // plant holds four stations, small only the two that the simulated devices can meet once io-c
    // is assigned.
    zvtest::TempDir plant, small;
    add_device(plant.path, "io-a", "10.0.0.5");   // answers as it should
    add_device(plant.path, "io-b", "10.0.0.6");   // answers with another address
    add_device(plant.path, "io-c", "10.0.0.7");   // missing; the unnamed device could be it
    add_device(plant.path, "io-z", "10.0.0.9");   // missing, nothing to offer
    add_device(small.path, "io-a", "10.0.0.5");
    add_device(small.path, "io-c", "10.0.0.7");
    // Stop when any add failed, since every compare below would then run against the wrong
    // project.
    if (HasFailure()) return;

    // The order of steps matters: --assign changes the device the next compare of small sees, and
    // set-ip changes what the last compare of the plant sees.
    const std::vector<std::vector<std::string>> steps = {
        {"dcp", "interfaces"},
        {"dcp", "scan", "--interface", "dcpcli0", "--timeout-ms", "1000"},
        {"dcp", "compare", plant.path.string(), "--interface", "dcpcli0", "--timeout-ms", "1000"},
        {"dcp", "set-name", "--interface", "dcpcli0", "02:00:00:00:00:04", "new-name"},
        {"dcp", "blink", "--interface", "dcpcli0", "02:00:00:00:00:05"},
        {"dcp", "blink", "--interface", "lo", "02:00:00:00:00:01"},
        {"dcp", "compare", small.path.string(), "--interface", "dcpcli0", "--assign", "--timeout-ms", "1000"},
        {"dcp", "compare", small.path.string(), "--interface", "dcpcli0", "--timeout-ms", "1000"},
        {"dcp", "set-ip", "--interface", "dcpcli0", "02:00:00:00:00:02", "10.0.0.6", "255.255.255.0", "0.0.0.0",
         "--temporary"},
        {"dcp", "blink", "--interface", "dcpcli0", "02:00:00:00:00:02"},
        {"dcp", "compare", plant.path.string(), "--interface", "dcpcli0", "--timeout-ms", "1000"},
    };
    std::string why;
    // All steps run inside the lambda and their results leave it as one JSON string; an empty
    // result skips the test with the reason written into why.
    auto out = zvtest::with_dcp_link(zvtest::sim_plant(), [&](const std::string&) {
        json runs = json::array();
        for (auto argv : steps) {
            argv.insert(argv.begin(), kCli);
            auto r = run_program(argv);
            runs.push_back({{"code", r.code}, {"out", r.out}, {"err", r.err}});
        }
        return runs.dump();
    }, why);
    if (!out) GTEST_SKIP() << why;
    const json runs = json::parse(*out);
    ASSERT_EQ(runs.size(), steps.size());
    // Each step must exit 0 or 1. An empty stdout becomes a null json, so a failed step can still
    // be indexed, and any other output must parse as JSON.
    auto step = [&](std::size_t i) {
        EXPECT_TRUE(runs[i]["code"] == 0 || runs[i]["code"] == 1) << i << runs[i]["err"];
        return runs[i]["out"].get<std::string>().empty() ? json() : json::parse(runs[i]["out"].get<std::string>());
    };

    // Only the test's end of the pair is there; loopback is left out.
    json ifs = step(0);
    ASSERT_EQ(ifs.size(), 1u) << ifs;
    EXPECT_EQ(ifs[0]["name"], "dcpcli0");
    EXPECT_EQ(ifs[0]["carrier"], true);

    json scan = step(1);
    ASSERT_EQ(scan["devices"].size(), 4u) << scan;
    EXPECT_EQ(scan["malformed"], 0);
    EXPECT_EQ(scan["duplicates"], json::array());
    EXPECT_EQ(scan["carrier"], true);
    // The device at ...:01 answers with io-a's name and address, as the project expects.
    const json& a = scan["devices"][0];
    EXPECT_EQ(a["mac"], "02:00:00:00:00:01");
    EXPECT_EQ(a["name_of_station"], "io-a");
    EXPECT_EQ(a["ip"]["address"], "10.0.0.5");
    EXPECT_EQ(a["ip"]["mask"], "255.255.255.0");
    EXPECT_EQ(a["ip"]["origin"], "set");
    EXPECT_EQ(a["vendor_id"], 0x0F01);
    EXPECT_EQ(a["device_id"], 0x0101);
    EXPECT_EQ(a["type_of_station"], "Sim device");
    EXPECT_EQ(a["device_role"], 1);

    json c1 = step(2);
    // compare exits 1 while any station is not found or has another address.
    EXPECT_EQ(runs[2]["code"], 1);
    EXPECT_EQ(state_of(c1, "io-a"), "found");
    EXPECT_EQ(state_of(c1, "io-b"), "wrong_address");
    EXPECT_EQ(state_of(c1, "io-c"), "not_found");
    EXPECT_EQ(state_of(c1, "io-z"), "not_found");
    // The unnamed device at ...:03 gets suggestion 2, which fits io-c as the third station added;
    // the device already named stubborn gets none.
    ASSERT_EQ(c1["others"].size(), 2u);
    EXPECT_EQ(c1["others"][0]["mac"], "02:00:00:00:00:03");
    EXPECT_EQ(c1["others"][0]["suggestion"], 2);
    EXPECT_EQ(c1["others"][1]["name_of_station"], "stubborn");
    EXPECT_TRUE(c1["others"][1]["suggestion"].is_null());

    // The device at ...:04 answers but refuses the name, and ...:05 does not answer; each is exit
    // 1 with its MAC in the message.
    EXPECT_EQ(runs[3]["code"], 1);
    EXPECT_NE(runs[3]["err"].get<std::string>().find("02:00:00:00:00:04 refused Set name of station"),
              std::string::npos)
        << runs[3]["err"];
    EXPECT_EQ(runs[4]["code"], 1);
    EXPECT_NE(runs[4]["err"].get<std::string>().find("02:00:00:00:00:05 did not answer"), std::string::npos)
        << runs[4]["err"];
    // Blink on the loopback interface is refused with a message naming loopback.
    EXPECT_EQ(runs[5]["code"], 1);
    EXPECT_NE(runs[5]["err"].get<std::string>().find("loopback"), std::string::npos) << runs[5]["err"];

    // --assign gives io-c's name and address to the suggested device; the result keeps the state
    // from before the assignment and reports the state after it under after_assign.
    json assigned = step(6);
    EXPECT_EQ(runs[6]["code"], 0) << runs[6]["err"];
    EXPECT_EQ(state_of(assigned, "io-c"), "not_found");
    ASSERT_EQ(assigned["assigned"]["done"].size(), 1u) << assigned;
    EXPECT_EQ(assigned["assigned"]["done"][0]["name_of_station"], "io-c");
    EXPECT_EQ(assigned["assigned"]["done"][0]["ip_address"], "10.0.0.7");
    EXPECT_EQ(state_of(assigned["after_assign"], "io-c"), "found");
    EXPECT_EQ(assigned["after_assign"]["all_found"], true);
    // A plain compare afterwards confirms the device kept the assignment.
    json again = step(7);
    EXPECT_EQ(runs[7]["code"], 0) << runs[7]["err"];
    EXPECT_EQ(again["all_found"], true);

    // set-ip moves ...:02 to io-b's project address with --temporary, and the blink after it must
    // still reach the device by its MAC.
    EXPECT_EQ(runs[8]["code"], 0) << runs[8]["err"];
    EXPECT_EQ(runs[9]["code"], 0) << runs[9]["err"];
    // The last compare of the plant finds io-b at its address and io-c from the assignment, while
    // io-z still has no device.
    json c2 = step(10);
    EXPECT_EQ(state_of(c2, "io-b"), "found");
    EXPECT_EQ(state_of(c2, "io-c"), "found");
    EXPECT_EQ(state_of(c2, "io-z"), "not_found");
}

TEST(CliDcp, BadWordsAreRefusedBeforeAnythingIsOpened) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // "no-such-if" would fail on opening; each of these must fail earlier.
    zvtest::TempDir not_a_project;
    // Exit 2 marks usage errors, a missing option, a negative timeout or a malformed MAC; exit 1
    // marks refused values, a folder that is no project, a bad name, network address or mask. Only
    // the blink case gets as far as the interface and fails on it.
    const Case cases[] = {
        {{"compare", not_a_project.path.string(), "--interface", "no-such-if"}, 1, "is not a project"},
        {{"set-ip", "--interface", "no-such-if", "02:00:00:00:00:01", "10.0.0.0", "255.255.255.0", "0.0.0.0"}, 1,
         "network address"},
        {{"scan"}, 2, "--interface"},
        {{"scan", "--interface", "no-such-if", "--timeout-ms", "-1"}, 2, "--timeout-ms"},
        {{"set-name", "--interface", "no-such-if", "02:00:00:00:00", "io-a"}, 2, "not a MAC address"},
        {{"set-name", "--interface", "no-such-if", "02:00:00:00:00:01", "IO_A"}, 1, "Name of station \"IO_A\""},
        {{"set-ip", "--interface", "no-such-if", "02:00:00:00:00:01", "10.0.0.1", "255.255.0.255", "0.0.0.0"}, 1,
         "subnet mask"},
        {{"blink", "--interface", "no-such-if", "02:00:00:00:00:01"}, 1, "no-such-if"},
    };
    // Each case's stderr must contain its text, and its exit code must match.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kCli, "dcp"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run_program(argv);
        EXPECT_EQ(r.code, c.code) << c.says << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << ": " << r.err;
    }
}

TEST(CliDcp, TheGroupAloneListsItsCommands) {
    // Both the bare group and --help print the dcp commands to stdout with exit 0, and no command
    // from another group.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"dcp"}, {"dcp", "--help"}}) {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), words.begin(), words.end());
        auto r = run_program(argv);
        EXPECT_EQ(r.code, 0) << r.err;
        for (const char* c : {"dcp interfaces", "dcp scan", "dcp set-name", "dcp set-ip", "dcp blink", "dcp compare"})
            EXPECT_NE(r.out.find(c), std::string::npos) << c;
        EXPECT_EQ(r.out.find("network add"), std::string::npos);
    }
    // An unknown subcommand is a usage error whose message names the whole command.
    auto r = run_program({kCli, "dcp", "no-such"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown command 'dcp no-such'"), std::string::npos) << r.err;
}
