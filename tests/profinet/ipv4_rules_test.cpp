// The IPv4 rules of a PROFINET interface, shared by the project check and DCP.
#include <gtest/gtest.h>

#include <array>

#include "profinet/ipv4_rules.h"

namespace {

using zv::GatewayFault;
using zv::HostKind;

// Packs four octets with the first one highest, so ip(192, 168, 0, 10) is 0xC0A8000A and the
// numbers read in dotted order. The arguments are unsigned, so a << 24 with a = 255 stays defined.
uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(Ipv4Rules, MaskMustBeOnesThenZeros) {
    struct Case {
        uint32_t mask;
        bool ok;
    } cases[] = {
        {ip(255, 255, 255, 0), true},  {ip(255, 255, 255, 255), true}, {ip(128, 0, 0, 0), true},
        {ip(255, 255, 254, 0), true},  {ip(0, 0, 0, 0), false},        {ip(255, 0, 255, 0), false},
        {ip(255, 255, 255, 1), false}, {ip(0, 255, 255, 255), false},  {ip(255, 255, 253, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(zv::usable_mask(c.mask), c.ok) << std::hex << c.mask;
}

TEST(Ipv4Rules, HostAddressOfItsMask) {
    struct Case {
        uint32_t ip, mask;
        HostKind kind;
    } cases[] = {
        {ip(192, 168, 0, 10), ip(255, 255, 255, 0), HostKind::Host},
        {ip(192, 168, 0, 0), ip(255, 255, 255, 0), HostKind::NetworkAddress},
        {ip(192, 168, 0, 255), ip(255, 255, 255, 0), HostKind::BroadcastAddress},
        {ip(192, 168, 0, 255), ip(255, 255, 254, 0), HostKind::Host},  // inside a /23
        {ip(192, 168, 1, 255), ip(255, 255, 254, 0), HostKind::BroadcastAddress},
        {ip(10, 0, 0, 0), ip(255, 0, 0, 0), HostKind::NetworkAddress},
        {ip(10, 0, 0, 1), ip(255, 255, 255, 254), HostKind::Host},  // /31 and /32 reserve none
        {ip(10, 0, 0, 0), ip(255, 255, 255, 255), HostKind::Host},
    };
    for (const Case& c : cases) EXPECT_EQ(zv::host_kind(c.ip, c.mask), c.kind) << std::hex << c.ip << "/" << c.mask;
    EXPECT_TRUE(zv::loopback_or_multicast(ip(127, 0, 0, 1)));
    EXPECT_TRUE(zv::loopback_or_multicast(ip(224, 0, 0, 5)));
    EXPECT_TRUE(zv::loopback_or_multicast(ip(255, 255, 255, 255)));
    EXPECT_FALSE(zv::loopback_or_multicast(ip(223, 255, 255, 254)));
}

TEST(Ipv4Rules, GatewayInsideTheSubnetOnAHostAddress) {
    const uint32_t own = ip(192, 168, 0, 10), mask = ip(255, 255, 255, 0);
    struct Case {
        uint32_t gateway;
        GatewayFault fault;
    } cases[] = {
        {ip(192, 168, 0, 1), GatewayFault::None},
        {ip(192, 168, 0, 10), GatewayFault::None},  // the station itself
        {ip(0, 0, 0, 0), GatewayFault::None},       // no router
        {ip(192, 168, 1, 1), GatewayFault::OutsideSubnet},
        {ip(255, 255, 255, 255), GatewayFault::OutsideSubnet},
        {ip(192, 168, 0, 0), GatewayFault::NetworkAddress},
        {ip(192, 168, 0, 255), GatewayFault::BroadcastAddress},
    };
    for (const Case& c : cases) EXPECT_EQ(zv::gateway_fault(own, mask, c.gateway), c.fault) << std::hex << c.gateway;
}

}  // namespace
