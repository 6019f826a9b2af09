#pragma once
// Simulated PROFINET devices for the DCP tests: they answer Identify, Set and
// Signal as devices on a link do. Their answers are built here byte by byte,
// apart from the program's encoder, so a fault on one side cannot hide the
// same fault on the other.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dcp/dcp_wire.h"

namespace zvtest {

using Bytes = std::vector<std::uint8_t>;
using Mac = std::array<std::uint8_t, 6>;
using Ip = std::array<std::uint8_t, 4>;

struct SimDevice {
    Mac mac{};
    std::string name;
    Ip ip{}, mask{}, gateway{};
    std::uint16_t vendor_id = 0, device_id = 0;
    std::string type_of_station = "Sim device";
    int identify_delay_ms = 0;
    std::uint8_t set_error = 0;  // block error answered to every Set of name or address
    bool silent = false;         // answers nothing at all
    int ignore_sets = 0;         // this many Set requests go unanswered first
    bool sets_unsupported = false;  // answers Set with "service not supported"
    // What was done to it.
    int flashes = 0;
    int sets_seen = 0;
    bool name_permanent = false, ip_permanent = false;
    // Changes its Identify response before it goes out (damaged answers).
    std::function<void(Bytes&)> damage;
    // Changes its answer to a Set before it goes out.
    std::function<void(Bytes&)> damage_set;
};

struct SimReply {
    int delay_ms = 0;
    Bytes frame;
};

// The devices of one link and their reaction to a request frame.
struct SimNetwork {
    std::vector<SimDevice> devices;
    std::vector<SimReply> handle(const Bytes& request);
    SimDevice* find(const std::string& name);
};

// Builds an Identify response as a device would send it (for byte tables and seeds).
Bytes sim_identify_response(const SimDevice& d, const Mac& to, std::uint32_t xid);

// The simulated network as the program's wire, in real time.
class FakeWire : public zv::dcp::DcpWire {
public:
    explicit FakeWire(SimNetwork& net, Mac own = {0x02, 0x00, 0x00, 0x00, 0x00, 0xAA}) : net_(net), own_(own) {}
    zv::dcp::Mac own_mac() const override { return own_; }
    void send(const zv::dcp::Bytes& frame) override;
    std::optional<zv::dcp::Bytes> receive(int timeout_ms) override;
    bool link_up() const override { return link; }
    std::vector<Bytes> sent;  // every frame the program sent
    bool link = true;         // false: a cable pulled (the devices still answer here)

private:
    using Clock = std::chrono::steady_clock;
    SimNetwork& net_;
    Mac own_;
    std::mutex m_;
    std::deque<std::pair<Clock::time_point, Bytes>> pending_;
};

// Runs `body(interface)` in a network namespace made for the test, joined by a
// veth pair to a second namespace where `net` answers on a packet socket. The
// body's text comes back; nothing with `why` set when the namespaces or the
// pair cannot be made here. No frame touches the host's own interfaces.
std::optional<std::string> with_dcp_link(const SimNetwork& net,
                                         const std::function<std::string(const std::string& interface)>& body,
                                         std::string& why);

}  // namespace zvtest
