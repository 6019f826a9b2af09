#include <gtest/gtest.h>

#include "common/dcp_sim.h"
#include "dcp/dcp_client.h"
#include "dcp/dcp_compare.h"
#include "dcp/sim_devices.h"
#include "text/error.h"

using namespace zv::dcp;
using zvtest::FakeWire;
using zvtest::SimNetwork;

namespace {

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const zv::Error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(DcpClient, ScanCollectsEveryAnswerOnceAndCountsDamagedOnes) {
    SimNetwork net = zvtest::sim_plant();
    net.devices[1].damage = [](zvtest::Bytes& b) { b[28] = 0x01; };  // name block length past the frame
    auto late = zvtest::sim_device(0x06, "late", {10, 0, 0, 6}, 1, 1, 400);
    net.devices.push_back(late);
    auto other = zvtest::sim_device(0x07, "other-xid", {10, 0, 0, 7}, 1, 1);
    other.damage = [](zvtest::Bytes& b) { b[21] ^= 0xFF; };  // answers some other request: not counted
    net.devices.push_back(other);
    FakeWire wire(net);
    DcpClient client(wire);
    ScanResult r = client.identify_all(200);

    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0][0], 0x01);  // to the multicast address
    EXPECT_EQ(r.malformed, 1);
    std::vector<std::string> macs;
    for (const auto& d : r.devices) macs.push_back(format_mac(d.mac));
    // sorted by MAC; the silent device, the late one and the stranger are absent
    EXPECT_EQ(macs, (std::vector<std::string>{"02:00:00:00:00:01", "02:00:00:00:00:03", "02:00:00:00:00:04"}));
    EXPECT_EQ(r.devices[0].name_of_station, "io-a");
    EXPECT_EQ(format_ipv4(r.devices[0].ip->address), "10.0.0.5");
    EXPECT_EQ(r.devices[0].vendor_id, 0x0F01);
    EXPECT_EQ(r.devices[1].name_of_station, "");
}

TEST(DcpClient, SetRequestsReachTheDeviceAndCheckItsStatus) {
    SimNetwork net = zvtest::sim_plant();
    FakeWire wire(net);
    DcpClient client(wire);
    client.reply_wait_ms = 50;
    const Mac a = {0x02, 0, 0, 0, 0, 0x03};
    client.set_name(a, "io-c");
    client.set_ip(a, "10.0.0.7", "255.255.255.0", "10.0.0.1", false);
    client.signal(a);
    const auto& d = net.devices[2];
    EXPECT_EQ(d.name, "io-c");
    EXPECT_TRUE(d.name_permanent);
    EXPECT_EQ(d.ip, (zvtest::Ip{10, 0, 0, 7}));
    EXPECT_EQ(d.gateway, (zvtest::Ip{10, 0, 0, 1}));
    EXPECT_FALSE(d.ip_permanent);
    EXPECT_EQ(d.flashes, 1);
    for (const auto& f : wire.sent) EXPECT_TRUE(std::equal(a.begin(), a.end(), f.begin())) << "unicast to a";

    // A lost answer is asked again.
    net.devices[0].ignore_sets = 1;
    client.signal({0x02, 0, 0, 0, 0, 0x01});
    EXPECT_EQ(net.devices[0].flashes, 1);
    EXPECT_EQ(net.devices[0].sets_seen, 2);
}

TEST(DcpClient, RefusalsNoAnswerAndBadValuesAreErrorsNamingTheDevice) {
    SimNetwork net = zvtest::sim_plant();
    FakeWire wire(net);
    DcpClient client(wire);
    client.reply_wait_ms = 40;
    const Mac stubborn = {0x02, 0, 0, 0, 0, 0x04}, ghost = {0x02, 0, 0, 0, 0, 0x05}, dev = {0x02, 0, 0, 0, 0, 0x01};

    EXPECT_EQ(error_of([&] { client.set_name(stubborn, "new-name"); }),
              "Device 02:00:00:00:00:04 refused Set name of station: set not possible for local reasons");
    EXPECT_EQ(net.devices[3].name, "stubborn");
    EXPECT_EQ(error_of([&] { client.set_ip(ghost, "10.0.0.9", "255.255.255.0", "0.0.0.0"); }),
              "Device 02:00:00:00:00:05 did not answer Set IP parameter (3 attempts)");
    EXPECT_EQ(net.devices[4].sets_seen, 0);  // silent: not even counted
    EXPECT_EQ(wire.sent.size(), 4u);         // one refused, three unanswered

    // A device without the Set service says so once; that is its refusal, not a lost answer.
    net.devices[0].sets_unsupported = true;
    wire.sent.clear();
    EXPECT_EQ(error_of([&] { client.signal(dev); }),
              "Device 02:00:00:00:00:01 refused Set Signal: it does not support this service");
    EXPECT_EQ(wire.sent.size(), 1u);
    net.devices[0].sets_unsupported = false;

    // An answer counts only from the device asked and for the request's Xid.
    struct Stray {
        const char* what;
        std::function<void(zvtest::Bytes&)> change;
    };
    const Stray strays[] = {{"another source MAC", [](zvtest::Bytes& b) { b[11] = 0x09; }},
                            {"another Xid", [](zvtest::Bytes& b) { b[21] ^= 0x01; }},
                            {"Get's ServiceID", [](zvtest::Bytes& b) { b[16] = 3; }}};
    for (const Stray& s : strays) {
        net.devices[0].damage_set = s.change;
        EXPECT_NE(error_of([&] { client.signal(dev); }).find("answer"), std::string::npos) << s.what;
        EXPECT_EQ(net.devices[0].flashes, 3 * (&s - strays + 1)) << s.what;  // asked three times each
    }
    net.devices[0].damage_set = nullptr;

    // Checked before anything is sent.
    wire.sent.clear();
    struct Case {
        std::function<void()> call;
        const char* says;
    };
    const Case cases[] = {
        {[&] { client.set_name(dev, "IO-A"); }, "in lower case it would be \"io-a\""},
        {[&] { client.set_name(dev, "port-001"); }, "port-001"},
        {[&] { client.set_name(dev, ""); }, "Name of station \"\""},
        {[&] { client.set_ip(dev, "10.0.0.256", "255.255.255.0", "0.0.0.0"); }, "IP address \"10.0.0.256\""},
        {[&] { client.set_ip(dev, "10.0.0.5", "255.0.255.0", "0.0.0.0"); }, "subnet mask \"255.0.255.0\""},
        {[&] { client.set_ip(dev, "10.0.0.5", "255.255.255.0", "gw"); }, "gateway \"gw\""},
        {[&] { client.signal({0x01, 0x0E, 0xCF, 0, 0, 0}); }, "group address"},
    };
    for (const Case& c : cases) EXPECT_NE(error_of(c.call).find(c.says), std::string::npos) << c.says;
    EXPECT_TRUE(wire.sent.empty());
}

TEST(DcpCompare, ProjectAgainstTheAnswers) {
    auto dev = [](std::uint8_t last, std::optional<std::string> name, std::array<std::uint8_t, 4> ip, std::uint16_t v,
                  std::uint16_t d) {
        DeviceInfo i;
        i.mac = {0x02, 0, 0, 0, 0, last};
        i.name_of_station = std::move(name);
        i.ip = IpParameter{ip, {255, 255, 255, 0}, {}, IpOrigin::Set, false};
        i.vendor_id = v;
        i.device_id = d;
        return i;
    };
    const std::vector<ProjectDevice> project = {
        {0, "io-a", "10.0.0.5", "A", 0x0F01, 0x0101},   // there
        {1, "io-b", "10.0.0.6", "B", 0x0F01, 0x0101},   // there, other address
        {2, "io-c", "10.0.0.7", "C", 0x0F01, 0x0101},   // missing, one candidate
        {3, "io-d", "10.0.0.8", "D", 0x0F01, 0x0101},   // missing, the candidate is taken
        {4, "io-e", " 10.0.0.9", "E", 0x0AAA, 0x0001},  // missing, no candidate
    };
    const std::vector<DeviceInfo> answers = {
        dev(0, "old-name", {10, 0, 0, 3}, 0x0F01, 0x0101),  // named elsewhere: offered after unnamed ones
        dev(1, "io-a", {10, 0, 0, 5}, 0x0F01, 0x0101), dev(2, "io-b", {10, 0, 0, 99}, 0x0F01, 0x0101),
        dev(3, std::nullopt, {0, 0, 0, 0}, 0x0F01, 0x0101), dev(4, "stranger", {10, 0, 0, 40}, 0x0077, 0x0001),
        dev(5, "io-a", {10, 0, 0, 5}, 0x0F01, 0x0101),  // a second "io-a": not the project's
    };
    CompareResult r = compare(project, answers);
    ASSERT_EQ(r.project.size(), 5u);
    const Match want[] = {Match::Found, Match::WrongAddress, Match::NotFound, Match::NotFound, Match::NotFound};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.project[i].match, want[i]) << i;
    EXPECT_EQ(format_mac(r.project[1].answer->mac), "02:00:00:00:00:02");
    ASSERT_EQ(r.others.size(), 4u);
    EXPECT_EQ(r.others[0].suggestion, 3);             // old-name gets what the unnamed device left
    EXPECT_EQ(r.others[1].suggestion, 2);             // the unnamed device becomes io-c
    EXPECT_EQ(r.others[2].suggestion, std::nullopt);  // other vendor
    EXPECT_EQ(r.others[3].suggestion, std::nullopt);  // the double io-a: nothing left
    EXPECT_FALSE(r.all_found());

    ASSERT_EQ(r.duplicates.size(), 2u);  // the two io-a hold one name and one address
    EXPECT_EQ(r.duplicates[0].kind, Duplicate::NameOfStation);
    EXPECT_EQ(r.duplicates[0].value, "io-a");
    EXPECT_EQ(r.duplicates[1].kind, Duplicate::IpAddress);
    EXPECT_EQ(r.duplicates[1].value, "10.0.0.5");
    EXPECT_EQ(r.duplicates[1].macs, (std::vector<Mac>{{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 5}}));
    // A project device found under its name and address is still not "all found" while its name is doubled.
    const std::vector<ProjectDevice> just_a = {project[0]};
    EXPECT_TRUE(compare(just_a, {answers[1]}).all_found());
    EXPECT_FALSE(compare(just_a, {answers[1], answers[5]}).all_found());

    // Assigning: the suggested devices get name and address, the device with the wrong address its
    // project address, all with the plan's mask and gateway; the doubled io-a is left alone.
    SimNetwork net;
    net.devices.push_back(zvtest::sim_device(3, "", {0, 0, 0, 0}, 0x0F01, 0x0101));
    net.devices.push_back(zvtest::sim_device(0, "old-name", {10, 0, 0, 3}, 0x0F01, 0x0101));
    net.devices.push_back(zvtest::sim_device(2, "io-b", {10, 0, 0, 99}, 0x0F01, 0x0101));
    FakeWire wire(net);
    DcpClient client(wire);
    AssignReport report;
    assign_from_project(client, r, AddressPlan{"255.255.0.0", "10.0.0.1"}, report);
    EXPECT_EQ(net.devices[0].name, "io-c");
    EXPECT_EQ(net.devices[0].ip, (zvtest::Ip{10, 0, 0, 7}));
    EXPECT_EQ(net.devices[0].mask, (zvtest::Ip{255, 255, 0, 0}));
    EXPECT_EQ(net.devices[1].name, "io-d");
    EXPECT_EQ(net.devices[1].ip, (zvtest::Ip{10, 0, 0, 8}));
    EXPECT_EQ(net.devices[2].name, "io-b");
    EXPECT_EQ(net.devices[2].ip, (zvtest::Ip{10, 0, 0, 6}));
    EXPECT_EQ(net.devices[2].gateway, (zvtest::Ip{10, 0, 0, 1}));
    EXPECT_EQ(wire.sent.size(), 5u);
    ASSERT_EQ(report.done.size(), 3u);
    EXPECT_EQ(report.done[0].name_of_station, std::nullopt);  // io-b: the address only
    EXPECT_EQ(report.done[0].ip_address, "10.0.0.6");
    EXPECT_TRUE(report.skipped.empty());

    // An address another answering device holds is not given; a device failing part-way leaves the report
    // of what was done.
    std::vector<DeviceInfo> crowded = answers;
    crowded[4].ip->address = {10, 0, 0, 7};  // the stranger holds io-c's address
    net.devices[0].name.clear();
    net.devices[1].silent = true;
    wire.sent.clear();
    client.reply_wait_ms = 30;
    AssignReport partial;
    const std::string failed = error_of(
        [&] { assign_from_project(client, compare(project, crowded), AddressPlan{"255.255.0.0", "10.0.0.1"}, partial); });
    EXPECT_NE(failed.find("02:00:00:00:00:00 did not answer"), std::string::npos) << failed;
    ASSERT_EQ(partial.skipped.size(), 1u);
    EXPECT_EQ(partial.skipped[0].second, "The IP address 10.0.0.7 is already held by device 02:00:00:00:00:04.");
    EXPECT_EQ(partial.done.size(), 1u);  // io-b, before the silent device
    EXPECT_EQ(net.devices[0].name, "");

    // A project value that cannot be sent stops the assignment before the first request.
    std::vector<ProjectDevice> bad = project;
    bad[3].ip_address = "10.0.0";
    CompareResult rb = compare(bad, answers);
    wire.sent.clear();
    AssignReport none;
    EXPECT_NE(error_of([&] { assign_from_project(client, rb, AddressPlan{}, none); }).find("Project device 3"),
              std::string::npos);
    EXPECT_TRUE(wire.sent.empty());
}

TEST(DcpClient, AddressesAreCheckedBeforeTheyAreSent) {
    struct Case {
        const char *address, *mask, *gateway, *says;
    };
    const Case cases[] = {
        {"10.0.0.5", "255.255.255.0", "0.0.0.0", nullptr},
        {"10.0.0.5", "255.255.255.0", "10.0.0.5", nullptr},  // the gateway may be the address itself
        {"10.0.0.5", "255.255.255.0", "10.0.0.254", nullptr},
        {"10.0.0.5", "255.255.255.254", "0.0.0.0", nullptr},  // /31: no reserved addresses
        {"10.0.0.0", "255.255.255.0", "0.0.0.0", "10.0.0.0 is the network address"},
        {"10.0.0.255", "255.255.255.0", "0.0.0.0", "10.0.0.255 is the broadcast address"},
        {"10.0.0.5", "0.0.0.0", "0.0.0.0", "subnet mask \"0.0.0.0\""},
        {"10.0.0.5", "255.0.255.0", "0.0.0.0", "subnet mask \"255.0.255.0\""},
        {"127.0.0.5", "255.0.0.0", "0.0.0.0", "127.0.0.5 is a loopback or multicast"},
        {"224.0.0.5", "255.255.255.0", "0.0.0.0", "224.0.0.5 is a loopback or multicast"},
        {"10.0.0.5", "255.255.255.0", "10.0.1.1", "gateway 10.0.1.1 is outside the subnet of 10.0.0.5"},
    };
    for (const Case& c : cases) {
        const std::string e = error_of([&] { check_ip_parameter(c.address, c.mask, c.gateway); });
        if (!c.says)
            EXPECT_EQ(e, "") << c.address;
        else
            EXPECT_NE(e.find(c.says), std::string::npos) << c.says << " / " << e;
    }
}

TEST(DcpClient, ScanListensForTheWholeSpreadItAsksFor) {
    struct Case {
        int timeout, delay, listen;
    };
    const Case cases[] = {{2000, 128, 2000}, {1000, 70, 1000}, {60000, 128, 60000}, {300, 1, 310}, {0, 1, 310}};
    for (const Case& c : cases) {
        EXPECT_EQ(response_delay_for(c.timeout), c.delay) << c.timeout;
        EXPECT_EQ(listen_ms_for(c.timeout), c.listen) << c.timeout;
    }
    // The factor goes out in the request, and a device answering late within it is heard.
    SimNetwork net;
    net.devices.push_back(zvtest::sim_device(1, "slow", {10, 0, 0, 5}, 1, 1, 290));
    FakeWire wire(net);
    DcpClient client(wire);
    EXPECT_EQ(client.identify_all(0).devices.size(), 1u);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0][22] << 8 | wire.sent[0][23], 1);
}
