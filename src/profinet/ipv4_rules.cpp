#include "profinet/ipv4_rules.h"

namespace zv {

bool usable_mask(std::uint32_t mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }

HostKind host_kind(std::uint32_t ip, std::uint32_t mask) {
    const std::uint32_t host = ip & ~mask;
    // An inverted mask of 0 or 1 is a /32 or /31, where no address is reserved.
    if (~mask <= 1) return HostKind::Host;
    if (host == 0) return HostKind::NetworkAddress;
    if (host == ~mask) return HostKind::BroadcastAddress;
    return HostKind::Host;
}

bool loopback_or_multicast(std::uint32_t ip) { return (ip >> 24) == 127 || (ip >> 28) >= 0xE; }

GatewayFault gateway_fault(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway) {
    if (gateway == 0) return GatewayFault::None;
    if ((gateway & mask) != (ip & mask)) return GatewayFault::OutsideSubnet;
    switch (host_kind(gateway, mask)) {
    case HostKind::NetworkAddress: return GatewayFault::NetworkAddress;
    case HostKind::BroadcastAddress: return GatewayFault::BroadcastAddress;
    case HostKind::Host: break;
    }
    return GatewayFault::None;
}

}  // namespace zv
