#pragma once
// DCP frames on raw Ethernet: the requests this program sends (Identify All,
// Set name of station, Set IP parameter, Set Signal) and the decoding of the
// answers. Every multi-byte field is big-endian on the wire.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::dcp {

using Bytes = std::vector<std::uint8_t>;
using Mac = std::array<std::uint8_t, 6>;

inline constexpr std::uint16_t kEtherType = 0x8892;
inline constexpr Mac kIdentifyMulticast = {0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00};

inline constexpr std::uint16_t kFrameGetSet = 0xFEFD;
inline constexpr std::uint16_t kFrameIdentifyRequest = 0xFEFE;
inline constexpr std::uint16_t kFrameIdentifyResponse = 0xFEFF;

inline constexpr std::uint8_t kServiceGet = 3;
inline constexpr std::uint8_t kServiceSet = 4;
inline constexpr std::uint8_t kServiceIdentify = 5;
inline constexpr std::uint8_t kTypeRequest = 0;
inline constexpr std::uint8_t kTypeSuccess = 1;
inline constexpr std::uint8_t kTypeNotSupported = 5;  // a response: the device does not offer the service

// Options and suboptions of the blocks.
inline constexpr std::uint8_t kOptIp = 1, kSubMac = 1, kSubIpParameter = 2;
inline constexpr std::uint8_t kOptDevice = 2, kSubTypeOfStation = 1, kSubNameOfStation = 2, kSubDeviceId = 3,
                              kSubDeviceRole = 4, kSubDeviceOptions = 5, kSubAliasName = 6, kSubDeviceInstance = 7;
inline constexpr std::uint8_t kOptControl = 5, kSubSignal = 3, kSubResponse = 4;
inline constexpr std::uint8_t kOptAll = 0xFF, kSubAll = 0xFF;

// Identify responses are spread over this many 10 ms steps by the devices.
inline constexpr std::uint16_t kDefaultResponseDelay = 0x0080;
inline constexpr std::size_t kMinFrame = 60;  // without the frame check sequence

std::string format_mac(const Mac& mac);  // "00:1b:1b:12:34:56"
// Six hex pairs joined by ":" or "-" (either case), or nothing.
std::optional<Mac> parse_mac(std::string_view text);
std::string format_ipv4(const std::array<std::uint8_t, 4>& a);

// How the address was set, as the IP block's info names it (its low two bits).
enum class IpOrigin { NotSet, Set, SetByDhcp, Reserved };

struct IpParameter {
    std::array<std::uint8_t, 4> address{}, mask{}, gateway{};
    IpOrigin origin = IpOrigin::NotSet;
    bool conflict = false;
};

// What one device told about itself in its Identify response.
struct DeviceInfo {
    Mac mac{};
    std::optional<std::string> name_of_station;
    std::optional<IpParameter> ip;
    std::optional<std::uint16_t> vendor_id, device_id;
    std::optional<std::string> type_of_station;
    std::optional<std::uint8_t> device_role;
    std::optional<std::uint16_t> device_instance;  // high byte, low byte
    std::vector<std::pair<std::uint8_t, std::uint8_t>> options;
};

// Requests. `src` is the sender's own MAC; `xid` ties the answer to the request.
Bytes identify_all_request(const Mac& src, std::uint32_t xid, std::uint16_t response_delay = kDefaultResponseDelay);
Bytes set_name_request(const Mac& dst, const Mac& src, std::uint32_t xid, std::string_view name, bool permanent);
Bytes set_ip_request(const Mac& dst, const Mac& src, std::uint32_t xid, const std::array<std::uint8_t, 4>& address,
                     const std::array<std::uint8_t, 4>& mask, const std::array<std::uint8_t, 4>& gateway,
                     bool permanent);
Bytes signal_request(const Mac& dst, const Mac& src, std::uint32_t xid);

// The DCP header of any received frame of ours, VLAN tag skipped; nothing when
// it is not a DCP frame or is cut short.
struct Header {
    Mac dst{}, src{};
    std::uint16_t frame_id = 0;
    std::uint8_t service_id = 0, service_type = 0;
    std::uint32_t xid = 0;
    std::size_t blocks_at = 0, blocks_len = 0;  // the block area inside the frame
};
std::optional<Header> decode_header(const std::uint8_t* data, std::size_t size);

// An Identify response: the device's data, or why it is malformed.
struct IdentifyDecode {
    std::optional<DeviceInfo> device;
    std::string problem;
};
IdentifyDecode decode_identify_response(const std::uint8_t* data, std::size_t size);

// The status a device gave to a Set: the block error of its Control/Response
// block for the option asked (0 = done), that it does not offer the service at
// all, or why the answer is unusable.
struct SetDecode {
    std::optional<std::uint8_t> block_error;
    bool not_supported = false;
    std::string problem;
};
SetDecode decode_set_response(const std::uint8_t* data, std::size_t size, std::uint8_t option, std::uint8_t suboption);

// The text of a block error, for messages.
std::string block_error_text(std::uint8_t code);

}  // namespace zv::dcp
