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
#include "text/string_table.h"
#include "update/send_ping.h"

namespace zv::dcp {

inline constexpr int kDefaultScanMs = 2000;
// Listened beyond the last moment a device may answer, for the frame's way back.
inline constexpr int kScanMarginMs = 300;
inline constexpr int kSetReplyWaitMs = 1000;
inline constexpr int kSetAttempts = 3;

struct ScanResult {
    std::vector<DeviceInfo> devices;  // one per MAC, sorted by MAC
    int malformed = 0;                // answers that could not be read
    bool carrier = true;              // false: the interface had no link, so nobody could answer
};

// The ResponseDelay an Identify sends for a scan of `timeout_ms`: devices
// spread their answers over that many 10 ms steps, so it is kept within the
// time listened (never above the usual 128 steps, never 0).
std::uint16_t response_delay_for(int timeout_ms);
// How long a scan of `timeout_ms` listens: at least the whole spread and the margin.
int listen_ms_for(int timeout_ms);

// A name of station or an IP address that more than one answering device holds.
struct Duplicate {
    enum Kind { NameOfStation, IpAddress } kind = NameOfStation;
    std::string value;
    std::vector<Mac> macs;  // sorted
};
// Empty names and 0.0.0.0 are nobody's, so not doubled.
std::vector<Duplicate> duplicates(const std::vector<DeviceInfo>& devices);
const char* duplicate_word(Duplicate::Kind k);  // "name_of_station", "ip_address"

// The checks made before a Set is sent, for callers that check before they
// open the wire. Each throws zv::Error saying what is wrong.
void check_name_of_station(const std::string& name);
struct IpBytes {
    std::array<std::uint8_t, 4> address{}, mask{}, gateway{};
};
// The address must be a host address of its subnet, not loopback or multicast;
// the mask contiguous and not 0.0.0.0; the gateway 0.0.0.0, the address itself
// or inside the subnet. Messages come from `t`.
IpBytes check_ip_parameter(const std::string& address, const std::string& mask, const std::string& gateway,
                           const StringTable& t = builtin_texts());

class DcpClient {
public:
    DcpClient(DcpWire& wire, Clock& clock = steady_clock_ms());

    // Identify All, then every answer until listen_ms_for(timeout_ms) has passed.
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
