/*
 * Encodes and decodes the DCP frames the client uses: the Identify All, Set name of station, Set
 * IP parameter and Set Signal requests, and the Identify and Set responses. Each request is built
 * in three steps: start() writes the Ethernet and DCP headers, block() adds each option block, and
 * finish() patches in the data length and pads the frame. Decoding runs decode_header first, which
 * skips an optional VLAN tag and bounds the block area, then walk_blocks to visit each block.
 * Multi-byte fields are big-endian, read by be16/be32 and written by put16/put32.
 */
#include "dcp/dcp_frame.h"

#include <cstdio>

namespace zv::dcp {
namespace {

constexpr std::uint16_t kVlanTpid = 0x8100;
constexpr std::size_t kDcpHeaderLen = 10;  // service id, type, xid, delay/reserved, data length

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v >> 16));
    put16(b, static_cast<std::uint16_t>(v));
}

// Ethernet header, FrameID and the DCP header; the data length is patched in by finish().
Bytes start(const Mac& dst, const Mac& src, std::uint16_t frame_id, std::uint8_t service, std::uint32_t xid,
            std::uint16_t delay) {
    // Layout: destination at 0..5, source at 6..11, EtherType at 12..13, FrameID at 14..15, then
    // the ten-byte DCP header from offset 16.
    Bytes b(dst.begin(), dst.end());
    b.insert(b.end(), src.begin(), src.end());
    put16(b, kEtherType);
    put16(b, frame_id);
    b.push_back(service);
    b.push_back(kTypeRequest);
    put32(b, xid);
    put16(b, delay);
    // Placeholder for the data length at offset 24, filled in by finish().
    put16(b, 0);
    return b;
}

void block(Bytes& b, std::uint8_t opt, std::uint8_t sub, const Bytes& data) {
    b.push_back(opt);
    b.push_back(sub);
    // The length field holds the data size without the pad byte.
    put16(b, static_cast<std::uint16_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);  // blocks start on even offsets
}

Bytes finish(Bytes b) {
    // 14 bytes of Ethernet header, 2 of FrameID and 8 into the DCP header give offset 24.
    constexpr std::size_t data_len_at = 14 + 2 + 8;
    // Everything after the length field counts; e.g. Identify All with its one empty block is 30
    // bytes, so the length is 30 - 26 = 4.
    const std::size_t len = b.size() - (data_len_at + 2);
    b[data_len_at] = static_cast<std::uint8_t>(len >> 8);
    b[data_len_at + 1] = static_cast<std::uint8_t>(len);
    // Short frames are zero-padded to kMinFrame after the length is set, so the padding is not
    // counted in it.
    if (b.size() < kMinFrame) b.resize(kMinFrame, 0);
    return b;
}

// The block qualifier is two bytes; the second is 1 for a permanent value and 0 for a temporary
// one.
Bytes qualifier(bool permanent) { return {0x00, static_cast<std::uint8_t>(permanent ? 1 : 0)}; }

// -1 marks a character that is not hex, which parse_mac rejects.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Walks the blocks of a frame's block area, calling f(opt, sub, data, len) for
// each; false with `problem` set when a block runs past the area.
template <class F>
bool walk_blocks(const std::uint8_t* p, std::size_t len, std::string& problem, F f) {
    std::size_t at = 0;
    while (at < len) {
        // Fewer than four bytes left cannot hold the option, suboption and length.
        if (len - at < 4) {
            problem = "block header cut short";
            return false;
        }
        const std::uint8_t opt = p[at], sub = p[at + 1];
        const std::size_t blen = be16(p + at + 2);
        at += 4;
        // The length is compared against the bytes left rather than added to `at`, so a large
        // length cannot overflow.
        if (blen > len - at) {
            problem = "block " + std::to_string(opt) + "/" + std::to_string(sub) + " longer than the frame";
            return false;
        }
        // The callback can stop the walk; the problem text it set is then kept.
        if (!f(opt, sub, p + at, blen)) return false;
        // Skips the pad byte after an odd block, e.g. a 3-byte block advances `at` by 4; a final
        // pad past the area just ends the loop.
        at += blen + (blen % 2);
    }
    return true;
}

}  // namespace

std::string format_mac(const Mac& mac) {
    // 17 characters plus the terminator.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

std::optional<Mac> parse_mac(std::string_view text) {
    if (text.size() != 17) return std::nullopt;
    Mac m{};
    // The separator is taken from the third character and required at every position, so text that
    // mixes ':' and '-' is refused.
    const char sep = text[2];
    if (sep != ':' && sep != '-') return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i) {
        const int hi = hex_digit(text[i * 3]), lo = hex_digit(text[i * 3 + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The sixth pair has no separator after it.
        if (i < 5 && text[i * 3 + 2] != sep) return std::nullopt;
        m[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return m;
}

std::string format_ipv4(const std::array<std::uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

Bytes identify_all_request(const Mac& src, std::uint32_t xid, std::uint16_t response_delay) {
    // Sent to the Identify multicast address with the response delay in the delay field; Set
    // requests put 0 there.
    Bytes b = start(kIdentifyMulticast, src, kFrameIdentifyRequest, kServiceIdentify, xid, response_delay);
    // The all/all block asks each device for all its data.
    block(b, kOptAll, kSubAll, {});
    return finish(std::move(b));
}

Bytes set_name_request(const Mac& dst, const Mac& src, std::uint32_t xid, std::string_view name, bool permanent) {
    Bytes b = start(dst, src, kFrameGetSet, kServiceSet, xid, 0);
    Bytes data = qualifier(permanent);
    data.insert(data.end(), name.begin(), name.end());
    block(b, kOptDevice, kSubNameOfStation, data);
    return finish(std::move(b));
}

Bytes set_ip_request(const Mac& dst, const Mac& src, std::uint32_t xid, const std::array<std::uint8_t, 4>& address,
                     const std::array<std::uint8_t, 4>& mask, const std::array<std::uint8_t, 4>& gateway,
                     bool permanent) {
    Bytes b = start(dst, src, kFrameGetSet, kServiceSet, xid, 0);
    Bytes data = qualifier(permanent);
    // Address, mask and gateway in that order, four bytes each after the qualifier: 14 data bytes.
    for (const auto* a : {&address, &mask, &gateway}) data.insert(data.end(), a->begin(), a->end());
    block(b, kOptIp, kSubIpParameter, data);
    return finish(std::move(b));
}

Bytes signal_request(const Mac& dst, const Mac& src, std::uint32_t xid) {
    Bytes b = start(dst, src, kFrameGetSet, kServiceSet, xid, 0);
    block(b, kOptControl, kSubSignal, {0x00, 0x00, 0x01, 0x00});  // flash once
    return finish(std::move(b));
}

std::optional<Header> decode_header(const std::uint8_t* data, std::size_t size) {
    if (size < 14) return std::nullopt;
    Header h;
    std::copy(data, data + 6, h.dst.begin());
    std::copy(data + 6, data + 12, h.src.begin());
    std::size_t at = 12;
    // A VLAN tag is stepped over, which needs 18 bytes to reach the EtherType behind it.
    if (be16(data + at) == kVlanTpid) {
        if (size < 18) return std::nullopt;
        at += 4;
    }
    if (be16(data + at) != kEtherType) return std::nullopt;
    at += 2;
    // The FrameID and the whole DCP header must fit behind the EtherType.
    if (size - at < 2 + kDcpHeaderLen) return std::nullopt;
    h.frame_id = be16(data + at);
    at += 2;
    h.service_id = data[at];
    h.service_type = data[at + 1];
    h.xid = be32(data + at + 2);
    const std::size_t len = be16(data + at + 8);
    at += kDcpHeaderLen;
    // A data length larger than the rest of the frame rejects it; a smaller one, as with padding,
    // is fine, and only len bytes are walked.
    if (len > size - at) return std::nullopt;
    h.blocks_at = at;
    h.blocks_len = len;
    return h;
}

IdentifyDecode decode_identify_response(const std::uint8_t* data, std::size_t size) {
    IdentifyDecode out;
    auto h = decode_header(data, size);
    if (!h) {
        out.problem = "not a complete DCP frame";
        return out;
    }
    if (h->frame_id != kFrameIdentifyResponse || h->service_id != kServiceIdentify ||
        h->service_type != kTypeSuccess) {
        out.problem = "not an Identify response";
        return out;
    }
    DeviceInfo d;
    // The device's MAC is the frame's source address.
    d.mac = h->src;
    std::string problem;
    auto wrong = [&](const char* what) {
        problem = std::string(what) + " block has the wrong length";
        return false;
    };
    const bool ok = walk_blocks(data + h->blocks_at, h->blocks_len, problem,
                                [&](std::uint8_t opt, std::uint8_t sub, const std::uint8_t* p, std::size_t len) {
                                    // Every block of a response starts with two bytes of block info.
                                    if (len < 2) return wrong("a");
                                    // The block info is read before the block's type is known;
                                    // only the IP parameter uses it.
                                    const std::uint16_t info = be16(p);
                                    p += 2;
                                    len -= 2;
                                    if (opt == kOptIp && sub == kSubIpParameter) {
                                        if (len != 12) return wrong("IP parameter");
                                        IpParameter ip;
                                        std::copy(p, p + 4, ip.address.begin());
                                        std::copy(p + 4, p + 8, ip.mask.begin());
                                        std::copy(p + 8, p + 12, ip.gateway.begin());
                                        // The origin is the two lowest info bits and the conflict
                                        // flag is the 0x80 bit.
                                        ip.origin = static_cast<IpOrigin>(info & 0x03);
                                        ip.conflict = (info & 0x80) != 0;
                                        d.ip = ip;
                                    } else if (opt == kOptDevice && sub == kSubNameOfStation) {
                                        // Names are copied byte for byte, with no trimming or
                                        // check for a terminator.
                                        d.name_of_station = std::string(reinterpret_cast<const char*>(p), len);
                                    } else if (opt == kOptDevice && sub == kSubTypeOfStation) {
                                        d.type_of_station = std::string(reinterpret_cast<const char*>(p), len);
                                    } else if (opt == kOptDevice && sub == kSubDeviceId) {
                                        if (len != 4) return wrong("device ID");
                                        d.vendor_id = be16(p);
                                        d.device_id = be16(p + 2);
                                    } else if (opt == kOptDevice && sub == kSubDeviceRole) {
                                        if (len != 2) return wrong("device role");
                                        d.device_role = p[0];
                                    } else if (opt == kOptDevice && sub == kSubDeviceInstance) {
                                        if (len != 2) return wrong("device instance");
                                        d.device_instance = be16(p);
                                    } else if (opt == kOptDevice && sub == kSubDeviceOptions) {
                                        if (len % 2) return wrong("device options");
                                        // Each option entry is a pair of option and suboption
                                        // bytes.
                                        for (std::size_t i = 0; i < len; i += 2) d.options.emplace_back(p[i], p[i + 1]);
                                    }
                                    return true;  // other blocks are not ours to read
                                });
    // Any bad block discards the whole response, so no partial device is returned.
    if (!ok) {
        out.problem = problem;
        return out;
    }
    out.device = std::move(d);
    return out;
}

SetDecode decode_set_response(const std::uint8_t* data, std::size_t size, std::uint8_t option,
                              std::uint8_t suboption) {
    SetDecode out;
    auto h = decode_header(data, size);
    if (!h || h->frame_id != kFrameGetSet || h->service_id != kServiceSet ||
        (h->service_type != kTypeSuccess && h->service_type != kTypeNotSupported)) {
        out.problem = "not a Set response";
        return out;
    }
    // Not supported carries no blocks to read and is reported on its own.
    if (h->service_type == kTypeNotSupported) {
        out.not_supported = true;
        return out;
    }
    std::string problem;
    const bool ok = walk_blocks(data + h->blocks_at, h->blocks_len, problem,
                                [&](std::uint8_t opt, std::uint8_t sub, const std::uint8_t* p, std::size_t len) {
                                    // Only a Response block that repeats the request's option and
                                    // suboption counts; its third byte is the status, and a later
                                    // matching block overwrites an earlier one.
                                    if (opt == kOptControl && sub == kSubResponse && len >= 3 && p[0] == option &&
                                        p[1] == suboption)
                                        out.block_error = p[2];
                                    return true;
                                });
    if (!ok)
        out.problem = problem;
    else if (!out.block_error)
        out.problem = "the answer holds no status for the request";
    // A status read before a bad block is dropped, so callers see either a status or a problem,
    // never both.
    if (!out.problem.empty()) out.block_error.reset();
    return out;
}

std::string block_error_text(std::uint8_t code) {
    switch (code) {
        case 0: return "no error";
        case 1: return "option not supported";
        case 2: return "suboption not supported or no data set available";
        case 3: return "suboption not set";
        case 4: return "resource error";
        case 5: return "set not possible for local reasons";
        case 6: return "set not possible while in operation";
        // Unknown codes are shown by number.
        default: return "error " + std::to_string(code);
    }
}

}  // namespace zv::dcp
