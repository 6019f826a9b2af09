// The PROFINET rule for names of station, shared by the project check and DCP.
#include <gtest/gtest.h>

#include "profinet/name_of_station.h"

using zv::name_of_station_problem;

TEST(NameOfStation, Rule) {
    struct Case {
        std::string name;
        bool valid;
        const char* says;  // part of the message when refused
    };
    // A label of exactly 63 characters is accepted, and the same label with one more character is
    // refused.
    const std::string label63(63, 'a');
    // The reserved form needs exact digit counts: port-001 and port-001-00002 are refused, while
    // port-01 and port-001-0002 pass. A name reads as an IP address only with four dot-separated
    // groups of one to three digits, whatever their values.
    const Case cases[] = {
        {"io-1", true, ""},
        {"plc.line-2.cell3", true, ""},
        {label63, true, ""},
        {label63 + "a", false, "more than 63"},
        {"", false, "empty"},
        {"a..b", false, "empty label"},
        {"a.", false, "empty label"},
        {"-io", false, "begins or ends"},
        {"io-", false, "begins or ends"},
        {"io_1", false, "\"_\""},
        {"NX200-2P", false, "\"nx200-2p\""},
        {"port-001", false, "reserved"},
        {"port-001-00002", false, "reserved"},
        {"port-01", true, ""},
        {"port-001-0002", true, ""},
        {"io.-x", false, "begins or ends"},
        {"io.x-", false, "begins or ends"},
        {"10.0.0.7", false, "IP address"},
        {"999.999.999.999", false, "IP address"},
        {"10.0.0.7a", true, ""},
        {"1.2.3", true, ""},
        {"1000.1.1.1", true, ""},
        {"1.2.3.4000", true, ""},
        {"1.2.3.4.5", true, ""},
        {"..", false, "empty label"},
        {".io", false, "empty label"},
        // a character of several bytes is quoted whole
        {"ger\xC3\xA4t-1", false, "holds \"\xC3\xA4\";"},
        {"io\xE2\x82\xAC", false, "holds \"\xE2\x82\xAC\";"},
    };
    for (const auto& c : cases) {
        auto problem = name_of_station_problem(c.name);
        // A null result means the name is accepted; otherwise the result holds the message text.
        EXPECT_EQ(!problem, c.valid) << c.name;
        if (problem) {
            // Only a fragment of the message is checked, so the wording around it may change
            // without breaking this test.
            EXPECT_NE(problem->find(c.says), std::string::npos) << c.name << ": " << *problem;
        }
    }
}

TEST(NameOfStation, LengthLimits) {
    // 63 + 1 + 63 + 1 + 63 + 1 + 50 = 242 characters, and every label is within the 63 limit, so
    // only the total length can be at fault.
    std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                       std::string(50, 'd');  // 242 characters
    EXPECT_TRUE(name_of_station_problem(name));
    // Cutting to 240 leaves a last label of 48 characters, and that name is accepted.
    EXPECT_FALSE(name_of_station_problem(name.substr(0, 240)));
    // With kDeviceNameOfStationMax as the second argument the limit drops to 31, as the
    // 32-character case below shows.
    EXPECT_FALSE(name_of_station_problem(std::string(31, 'x'), zv::kDeviceNameOfStationMax));
    auto problem = name_of_station_problem(std::string(32, 'x'), zv::kDeviceNameOfStationMax);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("at most 31"), std::string::npos);
}

// A name of station made from a description's text: lower case, each other
// character a "-", and a number added while the name is taken.
TEST(NameOfStation, MadeFromADescriptionsText) {
    struct Case {
        std::string text;
        std::vector<std::string> taken;
        std::string name;
    };
    const Case cases[] = {
        {"NX200-FO", {}, "nx200-fo"},
        {"KD4 Servo", {}, "kd4-servo"},
        {"KD4 Servo", {"kd4-servo"}, "kd4-servo-2"},
        {"KD4 Servo", {"KD4-SERVO ", "kd4-servo-2"}, "kd4-servo-3"},
        {"io_head (v2)", {}, "io-head--v2"},
        {"-Head-", {}, "head"},
        {"Ger\xC3\xA4t 1", {}, "ger-t-1"},
        {"ET.200..SP", {}, "et.200.sp"},
        {"", {}, "device"},
        {"___", {}, "device"},
        {"port-001", {}, "port-001-2"},
        {"10.0.0.1", {}, "10.0.0.1-2"},
        {std::string(40, 'A'), {}, std::string(31, 'a')},
        {std::string(40, 'A'), {std::string(31, 'a')}, std::string(29, 'a') + "-2"},
        {std::string(30, 'a') + " b", {}, std::string(30, 'a')},
    };
    for (const Case& c : cases) {
        // Each other character becomes one "-", so "io_head (v2)" gives "io-head--v2-" before the
        // end dash goes. Empty labels collapse, and "" or "___" fall back to "device". "KD4-SERVO
        // " in the taken list still blocks "kd4-servo" despite its case and trailing blank.
        const std::string name = zv::name_of_station_from(c.text, c.taken);
        EXPECT_EQ(name, c.name) << c.text;
        // Made names must pass the 31-character rule. 30 "a"s plus " b" make 32 characters; cut to
        // 31 they end in "-", and losing that dash leaves 30 "a"s. With 31 "a"s taken, the base
        // shrinks to 29 so that "-2" still fits.
        EXPECT_FALSE(name_of_station_problem(name, zv::kDeviceNameOfStationMax)) << name;
    }
}
