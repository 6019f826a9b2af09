// The IO check against the real p-net sample device, each test in network
// namespaces of its own, through the command as a user runs it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "common/pnet_peer.h"
#include "common/test_support.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace zvtest;

namespace {

const std::string kCli = std::string(ZV_BIN_DIR) + "/zevirovave-cli";
const char* kName = "rt-labs-dev";

// The sample device's project: its digital input, digital output and echo
// modules plugged, the echo's gain 3.
class PnetProject {
protected:
    explicit PnetProject(const std::string& controller_cidr = "10.7.0.1/24") : link(controller_cidr) {}

    void make_project() {
        ASSERT_TRUE(link.build()) << link.problem();
        project = (ws / "PROJECTS" / "P").string();
        cli({"new-project", "--workspace", ws.path.string(), "P"});
        cli({"network", "add", project, link.device_gsdml().string(), "--name-of-station", kName, "--ip",
             "10.7.0.2"});
        cli({"network", "plug", project, "0", "1", "IDM_30"});  // digital input
        cli({"network", "plug", project, "0", "2", "IDM_31"});  // digital output
        cli({"network", "plug", project, "0", "3", "IDM_40"});  // echo
        cli({"network", "set", project, "0", "3", "1", "Gain", "3"});
    }

    // Hand-edits the saved network file.
    void edit(const std::string& from, const std::string& to) {
        const fs::path file = fs::path(project) / "PROFINET_Master_Network.xml";
        std::string xml = slurp(file);
        const auto at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
        spit(file, xml);
    }

    void cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run_program(argv);
        ASSERT_EQ(r.code, 0) << r.err;
    }

    struct Check {
        int code = -1;
        json out;
        std::string steps;  // stderr: the steps as they happened
    };
    Check iocheck(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {kCli, "iocheck", project, "--interface", "c0", "--device", "0", "--seconds",
                                         "2", "--json"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        RunResult r = link.run_controller(argv);
        Check c;
        c.code = r.code;
        c.steps = r.err;
        c.out = json::parse(r.out, nullptr, false);
        return c;
    }

    // Every frame on c0 goes to a capture that Wireshark's dissector reads.
    void capture() {
        pcap = ws / "c0.pcap";
        ASSERT_TRUE(link.start_capture(pcap));
    }
    // Wireshark finds no malformed frame and no expert error in the capture;
    // returns each PROFINET frame's fields: packet type|opnum|block types|frame ID|protocols.
    std::vector<std::string> decoded() {
        link.stop_capture();
        RunResult bad = run_program({"/usr/bin/tshark", "-r", pcap.string(), "-Y",
                                     "_ws.malformed || _ws.expert.severity >= 0x00800000"});
        EXPECT_EQ(bad.code, 0) << bad.err;
        EXPECT_EQ(bad.out, "");
        RunResult r = run_program({"/usr/bin/tshark", "-r", pcap.string(), "-Y", "pn_rt || dcerpc", "-T", "fields",
                                   "-E", "separator=|", "-e", "dcerpc.pkt_type", "-e", "dcerpc.opnum", "-e",
                                   "pn_io.block_type", "-e", "pn_rt.frame_id", "-e", "frame.protocols"});
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(r.out.substr(at, nl - at));
        return lines;
    }
    static int count(const std::vector<std::string>& lines, const std::string& start) {
        int n = 0;
        for (const auto& l : lines) n += l.rfind(start, 0) == 0;
        return n;
    }

    static const json* input_of(const json& out, int slot, int subslot) {
        for (const auto& i : out["inputs"])
            if (i["slot"] == slot && i["subslot"] == subslot) return &i;
        return nullptr;
    }

    TempDir ws;
    PnetLink link;
    std::string project;
    fs::path pcap;
};

class IoCheckPnet : public PnetProject, public ::testing::Test {
protected:
    void SetUp() override {
        if (!link.problem().empty()) GTEST_SKIP() << link.problem();
        ASSERT_TRUE(link.start_device(kName)) << link.problem();
        make_project();
    }
};

// Connect, the gain record, both directions of cyclic data; then a second run
// finds the device at the address the first one gave it.
TEST_F(IoCheckPnet, ConnectsWritesRecordsAndExchangesDataBothWays) {
    capture();
    Check c = iocheck({"--output", "3.1=0000000000000005", "--output", "2.1=80"});
    ASSERT_FALSE(c.out.is_discarded()) << c.steps;
    EXPECT_EQ(c.code, 0) << c.steps;
    EXPECT_TRUE(c.out["accepted"]);
    EXPECT_TRUE(c.out["connected"]);
    EXPECT_TRUE(c.out["application_ready"]);
    EXPECT_TRUE(c.out["released"]);
    EXPECT_TRUE(c.out["module_differences"].empty());
    ASSERT_EQ(c.out["records"].size(), 1u);
    EXPECT_EQ(c.out["records"][0]["index"], 125);
    EXPECT_TRUE(c.out["records"][0]["accepted"]);
    // The device starts without an address: it gets the project's for now.
    EXPECT_NE(c.steps.find("it gets 10.7.0.2 until it restarts"), std::string::npos) << c.steps;

    // Echo: 5 times the gain of 3, in the Unsigned32 after the Float32.
    const json* echo = input_of(c.out, 3, 1);
    ASSERT_TRUE(echo);
    EXPECT_EQ((*echo)["last"], "000000000000000F");
    EXPECT_EQ((*echo)["iops"], "80");
    // The digital input carries a counter in its low 7 bits.
    const json* di = input_of(c.out, 1, 1);
    ASSERT_TRUE(di);
    EXPECT_GT((*di)["changes"], 0);
    // The output's top bit drives LED 1.
    EXPECT_NE(slurp(link.device_dir() / "leds.log").find("led 1 1"), std::string::npos);
    EXPECT_GT(c.out["frames_in"], 0);
    EXPECT_EQ(c.out["frames_missed"], 0);
    // The project's 1 ms cannot be held: the slowest ratio the device allows runs, and says so.
    EXPECT_TRUE(c.out["cycle_slowed"]);
    EXPECT_EQ(c.out["reduction_ratio"], 512);
    EXPECT_NE(c.steps.find("the check runs 512 ms (reduction ratio 512)"), std::string::npos);

    // 32 ms can be held: it runs as the project says.
    cli({"network", "device", project, "0", "--update-time", "32"});
    Check again = iocheck();
    EXPECT_EQ(again.code, 0) << again.steps;
    EXPECT_NE(again.steps.find("Found \"rt-labs-dev\" at 10.7.0.2"), std::string::npos) << again.steps;
    EXPECT_EQ(again.steps.find("until it restarts"), std::string::npos) << again.steps;
    EXPECT_FALSE(again.out["cycle_slowed"]);
    EXPECT_EQ(again.out["cycle_ms"], 32.0);
    EXPECT_GT(again.out["frames_in"], 30);
    // Outputs are zero unless set: the echo gives 0 back.
    EXPECT_EQ((*input_of(again.out, 3, 1))["last"], "0000000000000000");

    // Wireshark reads our requests as PROFINET IO blocks, and the cyclic frames
    // by the data objects of the connect request: packet type|opnum|blocks.
    const auto lines = decoded();
    EXPECT_EQ(count(lines, "0|0|0x0101,0x0102,0x0102,0x0103,0x0104,0x0104,0x0104,0x0104||"), 2);  // connect
    EXPECT_EQ(count(lines, "2|0|0x8101,0x8102,0x8102,0x8103||"), 2);
    EXPECT_EQ(count(lines, "0|3|0x0008||"), 2);  // the gain record
    EXPECT_EQ(count(lines, "2|3|0x8008||"), 2);
    EXPECT_EQ(count(lines, "0|4|0x0110||"), 2);  // parameter end
    EXPECT_EQ(count(lines, "0|4|0x0112||"), 2);  // the device's ready, and our answer
    EXPECT_EQ(count(lines, "2|4|0x8112||"), 2);
    EXPECT_EQ(count(lines, "0|1|0x0114||"), 2);  // release
    int outputs = 0, inputs = 0;
    for (const auto& l : lines) {
        outputs += l.rfind("|||32769|", 0) == 0 && l.find("pn_rt:pn_io") != std::string::npos;
        inputs += l.rfind("|||32768|", 0) == 0 && l.find("pn_rt:pn_io") != std::string::npos;
    }
    EXPECT_GE(outputs, 4);
    EXPECT_GE(inputs, 4);
}

}  // namespace

// A device that stops in the middle of the exchange trips the watchdog.
TEST_F(IoCheckPnet, DeviceThatStopsSendingTripsTheWatchdog) {
    Check c;
    std::thread run([&] { c = iocheck({"--seconds", "8"}); });
    // Finding (2.5 s) and connecting take about 4 s; the exchange runs 8.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    link.stop_device();
    run.join();
    EXPECT_EQ(c.code, 1) << c.steps;
    EXPECT_TRUE(c.out["application_ready"]) << c.steps;
    EXPECT_NE(c.steps.find("the watchdog expired."), std::string::npos) << c.steps;
    EXPECT_FALSE(c.out["accepted"]);
}

// Hand-edited tables that the device refuses, each said with its place.
struct Refusal {
    const char* name;
    const char* from;
    const char* to;
    std::vector<const char*> said;
};

class IoCheckPnetRefusal : public PnetProject, public ::testing::TestWithParam<Refusal> {
protected:
    void SetUp() override {
        if (!link.problem().empty()) GTEST_SKIP() << link.problem();
        ASSERT_TRUE(link.start_device(kName)) << link.problem();
        make_project();
    }
};

TEST_P(IoCheckPnetRefusal, IsSaidInWordsAndFails) {
    const Refusal& r = GetParam();
    edit(r.from, r.to);
    capture();
    Check c = iocheck();
    decoded();
    EXPECT_EQ(c.code, 1) << c.steps;
    ASSERT_FALSE(c.out.is_discarded()) << c.steps;
    EXPECT_FALSE(c.out["accepted"]);
    for (const char* s : r.said) EXPECT_NE(c.steps.find(s), std::string::npos) << s << "\n" << c.steps;
}

INSTANTIATE_TEST_SUITE_P(
    HandEdited, IoCheckPnetRefusal,
    ::testing::Values(
        // A slot the device does not have: refused at connect, block and field named.
        Refusal{"SlotNumber", "ModuleIdentNumber=\"48\" SlotNumber=\"1\"", "ModuleIdentNumber=\"48\" SlotNumber=\"9\"",
                {"The device refused the connection: DB 81 03 06: faulty ExpectedSubmoduleBlockReq, field SlotNumber"}},
        // The sample device plugs an unknown submodule all the same, with a bad
        // provider status, and refuses the record written to it.
        Refusal{"SubmoduleIdent", "Submodule_IdentNumber=\"320\"", "Submodule_IdentNumber=\"999\"",
                {"Record 125 of slot 3 subslot 1 (4 bytes): refused, DF 80 A1 00: application: write error",
                 "provider status of slot 3 subslot 1 is bad"}},
        Refusal{"RecordIndex", "Index=\"125\"", "Index=\"200\"",
                {"Record 200 of slot 3 subslot 1 (4 bytes): refused, DF 80"}},
        Refusal{"RecordLength", "Length=\"4\"", "Length=\"2\"",
                {"Record 125 of slot 3 subslot 1 (2 bytes): refused, DF 80"}}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// Without the device, or without an address in its subnet, the check says so.
class IoCheckPnetAbsent : public PnetProject, public ::testing::Test {
protected:
    IoCheckPnetAbsent() : PnetProject(::testing::UnitTest::GetInstance()->current_test_info()->name() ==
                                              std::string("InterfaceOutsideTheSubnetSendsNothing")
                                          ? "10.9.0.1/24"
                                          : "10.7.0.1/24") {}
    void SetUp() override {
        if (!link.problem().empty()) GTEST_SKIP() << link.problem();
        make_project();
    }
};

TEST_F(IoCheckPnetAbsent, SilentDeviceIsAClearTimeOut) {
    Check c = iocheck();
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.steps.find("No device answered under the name of station \"rt-labs-dev\" within 2.5 s."),
              std::string::npos) << c.steps;
    EXPECT_FALSE(c.out["found"]);
}

TEST_F(IoCheckPnetAbsent, InterfaceOutsideTheSubnetSendsNothing) {
    const fs::path pcap = ws / "c0.pcap";
    ASSERT_TRUE(link.start_capture(pcap));
    Check c = iocheck();
    link.stop_capture();
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.steps.find("The interface c0 has no IPv4 address in the subnet of the device's address 10.7.0.2; "
                           "nothing was sent."),
              std::string::npos) << c.steps;
    // Nothing of ours on the wire (the kernel's own router solicitations aside).
    RunResult t = run_program({"/usr/bin/tshark", "-r", pcap.string(), "-Y", "pn_dcp || pn_io || pn_rt || dcerpc"});
    EXPECT_EQ(t.out, "");
}
