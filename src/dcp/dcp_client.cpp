/*
 * Builds DCP frames with dcp_frame's encoders, sends them on a DcpWire and reads the answers until
 * a Clock deadline. identify_all sends one Identify All and collects every matching answer into a
 * map keyed by MAC. set_name, set_ip and signal check their values first, then share set(), which
 * retries with a fresh xid on each attempt and turns the device's status into a return or a
 * zv::Error. Both paths go through receive_until, which drops frames whose header cannot be
 * decoded and lets each caller's callback pick among the rest by frame ID, xid and MACs. The xid
 * counter is the only state kept between calls.
 */
#include "dcp/dcp_client.h"

#include <algorithm>
#include <map>
#include <random>

#include "profinet/ipv4_rules.h"
#include "profinet/name_of_station.h"
#include "text/error.h"
#include "text/text_util.h"
#include "update/echo_client.h"

namespace zv::dcp {

namespace {
// Parses the dotted text and copies the four bytes in the order parse_ipv4 stores them; text that
// cannot be parsed throws, with `what` naming the field, so a bad mask is reported as the subnet
// mask.
std::array<std::uint8_t, 4> ipv4_bytes(const std::string& text, const std::string& what) {
    auto v = parse_ipv4(text);
    if (!v) throw Error("The " + what + " \"" + text + "\" is not a dotted IPv4 address");
    const auto* p = reinterpret_cast<const std::uint8_t*>(&*v);  // network order
    return {p[0], p[1], p[2], p[3]};
}
}  // namespace

void check_name_of_station(const std::string& name) {
    if (auto p = name_of_station_problem(name)) throw Error("Name of station \"" + name + "\": " + *p);
}

IpBytes check_ip_parameter(const std::string& address, const std::string& mask, const std::string& gateway,
                           const StringTable& t) {
    // All three fields are parsed before any rule is checked, so a value that is not dotted IPv4
    // is reported ahead of any subnet problem.
    IpBytes b{ipv4_bytes(address, "IP address"), ipv4_bytes(mask, "subnet mask"), ipv4_bytes(gateway, "gateway")};
    auto u32 = [](const std::array<std::uint8_t, 4>& a) {
        return std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 | a[3];
    };
    const std::uint32_t ip = u32(b.address), m = u32(b.mask), gw = u32(b.gateway);
    const std::string a = format_ipv4(b.address), ms = format_ipv4(b.mask), g = format_ipv4(b.gateway);
    // The mask is checked first because the host and gateway checks below take their subnet from
    // it.
    if (!usable_mask(m)) throw Error(format_args(t[3262], {ms}));
    if (loopback_or_multicast(ip)) throw Error(format_args(t[3263], {a}));
    // Any kind other than Host throws; the table text differs for a network address and for the
    // other kind, and both are given the address and the mask.
    if (const HostKind k = host_kind(ip, m); k != HostKind::Host)
        throw Error(format_args(t[k == HostKind::NetworkAddress ? 3260 : 3261], {a, ms}));
    if (gateway_fault(ip, m, gw) == GatewayFault::OutsideSubnet) throw Error(format_args(t[3264], {g, a, ms}));
    return b;
}

std::uint16_t response_delay_for(int timeout_ms) {
    // Worked: 2000 ms gives (2000 - 300) / 10 = 170 steps, cut to kDefaultResponseDelay; 200 ms
    // gives -10, raised to 1.
    const int steps = (timeout_ms - kScanMarginMs) / 10;
    return static_cast<std::uint16_t>(std::clamp<int>(steps, 1, kDefaultResponseDelay));
}

int listen_ms_for(int timeout_ms) {
    // With 200 ms the single step still needs 10 + 300 = 310 ms, so the listen time grows past the
    // timeout; with 500 ms both come to 500.
    return std::max(timeout_ms, response_delay_for(timeout_ms) * 10 + kScanMarginMs);
}

std::vector<Duplicate> duplicates(const std::vector<DeviceInfo>& devices) {
    // Keyed by kind and value, so names and addresses never mix, and the map's order sorts the
    // output by kind, then by value.
    std::map<std::pair<Duplicate::Kind, std::string>, std::vector<Mac>> holders;
    for (const DeviceInfo& d : devices) {
        if (d.name_of_station && !d.name_of_station->empty())
            holders[{Duplicate::NameOfStation, *d.name_of_station}].push_back(d.mac);
        if (d.ip && d.ip->address != std::array<std::uint8_t, 4>{})
            holders[{Duplicate::IpAddress, format_ipv4(d.ip->address)}].push_back(d.mac);
    }
    std::vector<Duplicate> out;
    for (auto& [key, macs] : holders) {
        // A value that only one MAC holds is not a duplicate.
        if (macs.size() < 2) continue;
        std::sort(macs.begin(), macs.end());
        out.push_back({key.first, key.second, macs});
    }
    return out;
}

const char* duplicate_word(Duplicate::Kind k) { return k == Duplicate::NameOfStation ? "name_of_station" : "ip_address"; }

DcpClient::DcpClient(DcpWire& wire, Clock& clock) : wire_(wire), clock_(clock) {
    // The counter starts at a random value, so another client's requests on the same link are
    // unlikely to carry the same xids.
    std::random_device rd;
    xid_ = rd();
}

// Pre-incremented, so each request gets a new xid; unsigned wrap-around at the top is well
// defined.
std::uint32_t DcpClient::next_xid() { return ++xid_; }

void DcpClient::receive_until(std::int64_t end_ms, const std::function<bool(const Bytes&, const Header&)>& take) {
    // The time left is recomputed before each receive, so a burst of foreign frames cannot stretch
    // the wait past end_ms.
    for (std::int64_t left; (left = end_ms - clock_.now_ms()) > 0;) {
        auto frame = wire_.receive(static_cast<int>(left));
        // An empty receive ends the wait at once, even with time left.
        if (!frame) return;
        auto h = decode_header(frame->data(), frame->size());
        if (h && take(*frame, *h)) return;
    }
}

ScanResult DcpClient::identify_all(int timeout_ms) {
    const std::uint32_t xid = next_xid();
    const Mac own = wire_.own_mac();
    // The link state is read right after the send, and a missing link is reported in the result
    // instead of as an error.
    wire_.send(identify_all_request(own, xid, response_delay_for(timeout_ms)));
    std::map<Mac, DeviceInfo> by_mac;
    ScanResult out;
    out.carrier = wire_.link_up();
    receive_until(clock_.now_ms() + listen_ms_for(timeout_ms), [&](const Bytes& frame, const Header& h) {
        // Only answers to this request, sent to us, are read; anything else on the link is not ours.
        if (h.frame_id != kFrameIdentifyResponse || h.xid != xid || h.dst != own) return false;
        IdentifyDecode d = decode_identify_response(frame.data(), frame.size());
        // A malformed answer is only counted; it does not stop the scan.
        if (!d.device)
            ++out.malformed;
        else
            by_mac.emplace(d.device->mac, std::move(*d.device));  // the first answer of a MAC counts
        // Returning false keeps listening for the whole window, since any number of devices may
        // answer.
        return false;
    });
    // The map's order gives the devices sorted by MAC.
    for (auto& [mac, dev] : by_mac) out.devices.push_back(std::move(dev));
    return out;
}

void DcpClient::set(const Mac& mac, const char* what, std::uint8_t option, std::uint8_t suboption,
                    const std::function<Bytes(std::uint32_t)>& request) {
    const std::string device = "Device " + format_mac(mac);
    // The lowest bit of the first octet marks an Ethernet group address; a Set must go to one
    // device, so it is refused before anything is sent.
    if (mac[0] & 0x01) throw Error(std::string(what) + " goes to one device; " + format_mac(mac) + " is a group address");
    const Mac own = wire_.own_mac();
    std::string last_problem;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A new xid on each attempt means a late answer to an earlier attempt no longer matches
        // and is ignored.
        const std::uint32_t xid = next_xid();
        wire_.send(request(xid));
        std::optional<std::uint8_t> block_error;
        bool not_supported = false;
        receive_until(clock_.now_ms() + reply_wait_ms, [&](const Bytes& frame, const Header& h) {
            // The answer is the one from that device to this request; others on the link are not ours.
            if (h.frame_id != kFrameGetSet || h.xid != xid || h.src != mac || h.dst != own) return false;
            SetDecode s = decode_set_response(frame.data(), frame.size(), option, suboption);
            // Not supported is final: it ends the wait and is thrown without further attempts.
            if (s.not_supported) return not_supported = true;
            // An answer that cannot be read is remembered but does not end the wait, so a readable
            // answer may still arrive in the same window.
            if (!s.block_error) {
                last_problem = s.problem;
                return false;
            }
            block_error = s.block_error;
            return true;
        });
        if (not_supported) throw Error(device + " refused " + what + ": it does not support this service");
        // No status came within reply_wait_ms, so the request is sent again.
        if (!block_error) continue;
        // Status 0 means the device took the value; any other code is thrown with its text.
        if (*block_error == 0) return;
        throw Error(device + " refused " + what + ": " + block_error_text(*block_error));
    }
    // After the last attempt, a remembered unreadable answer gives a more telling message than
    // plain silence.
    if (!last_problem.empty()) throw Error(device + " gave no usable answer to " + what + ": " + last_problem);
    throw Error(device + " did not answer " + what + " (" + std::to_string(attempts) + " attempts)");
}

void DcpClient::set_name(const Mac& mac, const std::string& name, bool permanent) {
    // Checked before set(), so an invalid name never reaches the wire.
    check_name_of_station(name);
    set(mac, "Set name of station", kOptDevice, kSubNameOfStation,
        [&](std::uint32_t xid) { return set_name_request(mac, wire_.own_mac(), xid, name, permanent); });
}

void DcpClient::set_ip(const Mac& mac, const std::string& address, const std::string& mask,
                       const std::string& gateway, bool permanent) {
    // The messages come from the built-in texts; the checked bytes are reused on every attempt.
    const IpBytes b = check_ip_parameter(address, mask, gateway);
    set(mac, "Set IP parameter", kOptIp, kSubIpParameter, [&](std::uint32_t xid) {
        return set_ip_request(mac, wire_.own_mac(), xid, b.address, b.mask, b.gateway, permanent);
    });
}

void DcpClient::signal(const Mac& mac) {
    set(mac, "Set Signal", kOptControl, kSubSignal,
        [&](std::uint32_t xid) { return signal_request(mac, wire_.own_mac(), xid); });
}

}  // namespace zv::dcp
