#include "profinet/ipv4_rules.h"

namespace zv {

bool usable_mask(std::uint32_t mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }

HostKind host_kind(std::uint32_t ip, std::uint32_t mask) {
    const std::uint32_t host = ip & ~mask;
    if (~mask <= 1) return HostKind::Host;
    if (host == 0) return HostKind::NetworkAddress;
    if (host == ~mask) return HostKind::BroadcastAddress;
    return HostKind::Host;
}

bool loopback_or_multicast(std::uint32_t ip) { return (ip >> 24) == 127 || (ip >> 28) >= 0xE; }

}  // namespace zv
