#pragma once
// The raw Ethernet link the DCP client talks over. The real one is a packet
// socket on one named interface; tests put a simulated network in its place.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dcp/dcp_frame.h"

namespace zv::dcp {

class DcpWire {
public:
    virtual ~DcpWire() = default;
    // The MAC the frames go out with.
    virtual Mac own_mac() const = 0;
    // Sends one whole Ethernet frame. Throws zv::Error.
    virtual void send(const Bytes& frame) = 0;
    // The next DCP frame that arrives within timeout_ms, or nothing. Throws zv::Error.
    virtual std::optional<Bytes> receive(int timeout_ms) = 0;
    // Whether the link has a carrier (a cable to a device that is on).
    virtual bool link_up() const { return true; }
};

// An Ethernet interface that is up (loopback left out).
struct NetInterface {
    std::string name;
    Mac mac{};
    std::vector<std::string> addresses;  // "a.b.c.d/prefix"
    bool carrier = true;                 // the link is up: a cable to a device that is on
};
std::vector<NetInterface> list_interfaces();

// The packet socket on `interface`. Refuses loopback, unknown interfaces and
// interfaces that are not Ethernet; says so when the process lacks the right
// to open raw sockets. Throws zv::Error.
std::unique_ptr<DcpWire> open_packet_wire(const std::string& interface);

}  // namespace zv::dcp
