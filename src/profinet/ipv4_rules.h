#pragma once
// The rules an IPv4 setting of a PROFINET interface follows, in one place for
// the project check and for the addresses sent to devices.
#include <cstdint>

namespace zv {

// Contiguous one bits from the top, and at least one.
bool usable_mask(std::uint32_t mask);

enum class HostKind { Host, NetworkAddress, BroadcastAddress };
// Where `ip` stands in its subnet; /31 and /32 reserve no address.
HostKind host_kind(std::uint32_t ip, std::uint32_t mask);

// 127.0.0.0/8 and 224.0.0.0/4 and above are no device's address.
bool loopback_or_multicast(std::uint32_t ip);

enum class GatewayFault { None, OutsideSubnet, NetworkAddress, BroadcastAddress };
// Whether `gateway` may be the default router of a station at `ip`/`mask`;
// 0.0.0.0 means no router and is always accepted.
GatewayFault gateway_fault(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway);

}  // namespace zv
