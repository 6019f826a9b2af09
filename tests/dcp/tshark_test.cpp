// Wireshark's dissector as the second reader of our frames: the requests the
// client builds and the answers the tests' own responder sends must both read
// as the standard's services and options, without an expert warning.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "common/dcp_sim.h"
#include "common/test_support.h"
#include "dcp/dcp_frame.h"
#include "dcp/sim_devices.h"

using namespace zv::dcp;

namespace {

// The low byte is written first: the char cast keeps only the low eight bits of each shift, so
// 0x00040002 becomes 02 00 04 00.
void put32le(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

// A classic pcap file (Ethernet) holding `frames` in order.
std::string pcap(const std::vector<Bytes>& frames) {
    std::string s;
    // This is the classic pcap global header: magic number, version, zero zone offset and
    // accuracy, a 65535-byte snapshot length and link type 1.
    put32le(s, 0xA1B2C3D4);
    put32le(s, 0x00040002);  // version 2.4
    put32le(s, 0);
    put32le(s, 0);
    put32le(s, 65535);
    put32le(s, 1);  // Ethernet
    // Records get whole-second timestamps 1, 2, 3 in file order. Their captured and original
    // lengths both equal the frame size, so no frame is cut.
    std::uint32_t t = 0;
    for (const Bytes& f : frames) {
        put32le(s, ++t);
        put32le(s, 0);
        put32le(s, static_cast<std::uint32_t>(f.size()));
        put32le(s, static_cast<std::uint32_t>(f.size()));
        s.append(f.begin(), f.end());
    }
    return s;
}

// Holds one packet as tshark shows it: the showname texts of ServiceID and ServiceType, each block
// as "option / suboption", and any fault found.
struct Read {
    std::string service, type;
    std::vector<std::string> blocks;  // "option / suboption"
    std::vector<std::string> problems;  // expert warnings and errors, malformed
};

// tshark's reading of every frame of the file.
std::vector<Read> dissect(const std::vector<Bytes>& frames, std::string& failure) {
    zvtest::TempDir dir;
    const auto file = dir.path / "frames.pcap";
    zvtest::spit(file, pcap(frames));
    // Running through env finds tshark on PATH. PDML lists every dissected field with its name and
    // showname.
    auto r = zvtest::run_program({"/usr/bin/env", "tshark", "-r", file.string(), "-T", "pdml"});
    // A failed run or unparsable output returns no packets, with the reason in failure, which the
    // caller checks before comparing counts.
    if (r.code != 0) {
        failure = "tshark did not run (scripts/deps installs it): " + r.err;
        return {};
    }
    pugi::xml_document doc;
    if (!doc.load_string(r.out.c_str())) {
        failure = "tshark's PDML does not parse";
        return {};
    }
    std::vector<Read> out;
    for (pugi::xml_node p : doc.child("pdml").children("packet")) {
        Read read;
        std::string option;
        bool block_open = false;
        // Fields are walked in document order, so an option is seen before its suboption.
        // block_open pairs each option with only the first matching suboption after it.
        for (pugi::xpath_node x : p.select_nodes(".//field")) {
            const pugi::xml_node f = x.node();
            const std::string name = f.attribute("name").value(), show = f.attribute("showname").value();
            if (name == "pn_dcp.service_id") read.service = show;
            if (name == "pn_dcp.service_type") read.type = show;
            if (name == "pn_dcp.option") {
                option = show;
                block_open = true;
            }
            // A block's suboption ("pn_dcp.suboption_ip", "..._device", ...) follows its option; a
            // Response block names the option it answers with a second one, not counted.
            if (block_open && name.rfind("pn_dcp.suboption_", 0) == 0 && name.find('_', 17) == std::string::npos) {
                read.blocks.push_back(option + " / " + show);
                block_open = false;
            }
            if (name == "_ws.malformed") read.problems.push_back("malformed: " + show);
            // Chat and notes are information (a refusal is told as one); warnings and errors are faults.
            if (name == "_ws.expert.severity" && std::stoul(f.attribute("show").value()) >= 0x00600000)
                read.problems.push_back("expert: " + std::string(f.parent().child("field").attribute("showname").value()));
        }
        // A second pass over expert messages catches malformed-packet reports that do not pass
        // through the severity check above.
        for (pugi::xpath_node x : p.select_nodes(".//field[@name='_ws.expert.message']"))
            if (std::string(x.node().attribute("showname").value()).find("Malformed") != std::string::npos)
                read.problems.push_back(x.node().attribute("showname").value());
        out.push_back(std::move(read));
    }
    return out;
}

const Mac kOwn = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAA};

}  // namespace

TEST(DcpTshark, RequestsAndTheRespondersAnswersReadAsTheStandardsServices) {
    zvtest::SimNetwork net = zvtest::sim_plant();
    // devices[1] now refuses Set at the service level, while devices[3] refuses with a block
    // error, so both kinds of refusal get dissected.
    net.devices[1].sets_unsupported = true;
    const Mac a = net.devices[0].mac, b = net.devices[1].mac, stubborn = net.devices[3].mac;
    std::vector<Bytes> frames;
    struct Want {
        const char *service, *type;
        std::vector<std::string> blocks;
    };
    std::vector<Want> want;
    // The lambda records the request and its expected reading, then records each reply from the
    // simulated network in order with the reading expected for it. A reply count that differs from
    // answers stops only the lambda.
    auto send = [&](const Bytes& request, const Want& w, const std::vector<Want>& answers) {
        frames.push_back(request);
        want.push_back(w);
        const auto replies = net.handle(request);
        ASSERT_EQ(replies.size(), answers.size());
        for (std::size_t i = 0; i < replies.size(); ++i) {
            frames.push_back(replies[i].frame);
            want.push_back(answers[i]);
        }
    };
    const char* kIdentify = "ServiceID: Identify (5)";
    const char* kSet = "ServiceID: Set (4)";
    const char* kRequest = "ServiceType: Request (0)";
    const std::string kResponse = "Control (5) / Suboption: Response (4)";
    const Want identified{kIdentify, "ServiceType: Response Success (1)", {}};
    // Five devices exist, but the silent one never answers, so four Identify responses are
    // expected.
    send(identify_all_request(kOwn, 1), {kIdentify, kRequest, {"Option: All Selector (255) / Suboption: ALL Selector (255)"}},
         {identified, identified, identified, identified});
    send(set_name_request(a, kOwn, 2, "io-x", true),
         {kSet, kRequest, {"Option: Device properties (2) / Suboption: Name of Station (2)"}},
         {{kSet, "ServiceType: Response Success (1)", {"Option: " + kResponse}}});
    send(set_ip_request(a, kOwn, 3, {10, 0, 0, 9}, {255, 255, 255, 0}, {0, 0, 0, 0}, false),
         {kSet, kRequest, {"Option: IP (1) / Suboption: IP parameter (2)"}},
         {{kSet, "ServiceType: Response Success (1)", {"Option: " + kResponse}}});
    // The stubborn device's refusal still arrives as a successful Set response with a Response
    // block carrying the error. The problem filter does not count that as a fault.
    send(signal_request(stubborn, kOwn, 4), {kSet, kRequest, {"Option: Control (5) / Suboption: Signal (3)"}},
         {{kSet, "ServiceType: Response Success (1)", {"Option: " + kResponse}}});
    send(signal_request(b, kOwn, 5), {kSet, kRequest, {"Option: Control (5) / Suboption: Signal (3)"}},
         {{kSet, "ServiceType: Response - Request not supported (5)", {}}});
    // An ASSERT inside send leaves only the lambda. This stops the test if any reply count was
    // wrong, before frames and want are out of step.
    if (HasFailure()) return;

    std::string failure;
    const std::vector<Read> got = dissect(frames, failure);
    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(got[i].service, want[i].service);
        EXPECT_EQ(got[i].type, want[i].type);
        // Responses list more blocks than these seven, because the dissector also shows the
        // options that the Device Options block names. Only the first seven are compared, in
        // order.
        if (want[i].service == std::string(kIdentify) && want[i].type != std::string(kRequest)) {
            // The device's own blocks, then the options its Device Options block lists.
            const std::vector<std::string> blocks = {
                "Option: Device properties (2) / Suboption: Name of Station (2)",
                "Option: IP (1) / Suboption: IP parameter (2)",
                "Option: Device properties (2) / Suboption: Device ID (3)",
                "Option: Device properties (2) / Suboption: Manufacturer specific (Type of Station) (1)",
                "Option: Device properties (2) / Suboption: Device Role (4)",
                "Option: Device properties (2) / Suboption: Device Instance (7)",
                "Option: Device properties (2) / Suboption: Device Options (5)"};
            ASSERT_GE(got[i].blocks.size(), blocks.size());
            EXPECT_EQ(std::vector<std::string>(got[i].blocks.begin(), got[i].blocks.begin() + 7), blocks);
        } else {
            EXPECT_EQ(got[i].blocks, want[i].blocks);
        }
        EXPECT_TRUE(got[i].problems.empty()) << ::testing::PrintToString(got[i].problems);
    }
}
