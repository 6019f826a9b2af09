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
    const std::string label63(63, 'a');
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
        {"10.0.0.7", false, "IP address"},
        {"10.0.0.7a", true, ""},
        {"1.2.3", true, ""},
    };
    for (const auto& c : cases) {
        auto problem = name_of_station_problem(c.name);
        EXPECT_EQ(!problem, c.valid) << c.name;
        if (problem) EXPECT_NE(problem->find(c.says), std::string::npos) << c.name << ": " << *problem;
    }
}

TEST(NameOfStation, LengthLimits) {
    std::string name = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                       std::string(50, 'd');  // 242 characters
    EXPECT_TRUE(name_of_station_problem(name));
    EXPECT_FALSE(name_of_station_problem(name.substr(0, 240)));
    EXPECT_FALSE(name_of_station_problem(std::string(31, 'x'), zv::kDeviceNameOfStationMax));
    auto problem = name_of_station_problem(std::string(32, 'x'), zv::kDeviceNameOfStationMax);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("at most 31"), std::string::npos);
}
