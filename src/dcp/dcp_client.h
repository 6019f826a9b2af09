#pragma once
// The DCP client: finds the devices on one Ethernet link and sets their name
// of station, IP parameter and signal, one MAC at a time.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dcp/dcp_frame.h"
#include "dcp/dcp_wire.h"
#include "update/send_ping.h"

namespace zv::dcp {

inline constexpr int kDefaultScanMs = 2000;
inline constexpr int kSetReplyWaitMs = 1000;
inline constexpr int kSetAttempts = 3;

struct ScanResult {
    std::vector<DeviceInfo> devices;  // one per MAC, sorted by MAC
    int malformed = 0;                // answers that could not be read
};

// The checks made before a Set is sent, for callers that check before they
// open the wire. Each throws zv::Error saying what is wrong.
void check_name_of_station(const std::string& name);
struct IpBytes {
    std::array<std::uint8_t, 4> address{}, mask{}, gateway{};
};
IpBytes check_ip_parameter(const std::string& address, const std::string& mask, const std::string& gateway);

class DcpClient {
public:
    DcpClient(DcpWire& wire, Clock& clock = steady_clock_ms());

    // Identify All, then every answer until `timeout_ms` has passed.
    ScanResult identify_all(int timeout_ms = kDefaultScanMs);

    // Each checks its values before anything is sent, then waits for the
    // device's status, asking again when no answer comes. A refusal, no answer
    // or bad values throw zv::Error naming the device.
    void set_name(const Mac& mac, const std::string& name, bool permanent = true);
    void set_ip(const Mac& mac, const std::string& address, const std::string& mask, const std::string& gateway,
                bool permanent = true);
    void signal(const Mac& mac);

    int reply_wait_ms = kSetReplyWaitMs;
    int attempts = kSetAttempts;

private:
    void set(const Mac& mac, const char* what, std::uint8_t option, std::uint8_t suboption,
             const std::function<Bytes(std::uint32_t xid)>& request);
    std::uint32_t next_xid();
    // Reads frames until `take` returns true or the clock reaches `end_ms`.
    void receive_until(std::int64_t end_ms, const std::function<bool(const Bytes&, const Header&)>& take);

    DcpWire& wire_;
    Clock& clock_;
    std::uint32_t xid_;
};

}  // namespace zv::dcp
