/*
 * Builds and parses the wire formats an IO check exchanges with a device: connectionless RPC
 * packets with their NDR argument headers, the typed blocks inside them, and layer-2 real-time
 * frames for cyclic data and alarms. A request goes from a block builder such as ar_block through
 * ndr_request into rpc_packet. An answer comes back through read_rpc_header, read_ndr_response,
 * split_blocks and a reader such as read_connect_answer. RPC header and NDR reads follow the
 * little_endian flag, while BlockReader and the frame helpers read big-endian. Short or malformed
 * input yields nullopt, a bad flag or a problem text, not an exception.
 */
#include "iocheck/pnio_wire.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace zv::iocheck {

const Uuid kDeviceInterface = {0xDE, 0xA0, 0x00, 0x01, 0x6C, 0x97, 0x11, 0xD1,
                               0x82, 0x71, 0x00, 0xA0, 0x24, 0x42, 0xDF, 0x7D};
const Uuid kControllerInterface = {0xDE, 0xA0, 0x00, 0x02, 0x6C, 0x97, 0x11, 0xD1,
                                   0x82, 0x71, 0x00, 0xA0, 0x24, 0x42, 0xDF, 0x7D};

// The first ten bytes are fixed; the last six carry instance, device ID and vendor ID big-endian.
// Instance 1, device 0x0203 and vendor 0x002A end in 00 01 02 03 00 2A.
Uuid pnio_object_uuid(std::uint16_t instance, std::uint16_t device_id, std::uint16_t vendor_id) {
    Uuid u = {0xDE, 0xA0, 0x00, 0x00, 0x6C, 0x97, 0x11, 0xD1, 0x82, 0x71};
    u[10] = static_cast<std::uint8_t>(instance >> 8);
    u[11] = static_cast<std::uint8_t>(instance);
    u[12] = static_cast<std::uint8_t>(device_id >> 8);
    u[13] = static_cast<std::uint8_t>(device_id);
    u[14] = static_cast<std::uint8_t>(vendor_id >> 8);
    u[15] = static_cast<std::uint8_t>(vendor_id);
    return u;
}

// Every byte comes from std::random_device, then the high nibble of byte 6 is forced to 4 and the
// top two bits of byte 8 to binary 10.
Uuid random_uuid() {
    std::random_device rd;
    Uuid u;
    for (auto& b : u) b = static_cast<std::uint8_t>(rd());
    u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x40);  // version 4
    u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);  // variant
    return u;
}

// Hyphens go before bytes 4, 6, 8 and 10, giving the 8-4-4-4-12 lower-case form; bytes print in
// array order with no swapping.
std::string format_uuid(const Uuid& u) {
    std::string s;
    char buf[3];
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        std::snprintf(buf, sizeof buf, "%02x", u[i]);
        s += buf;
    }
    return s;
}

// --- RPC -------------------------------------------------------------------

namespace {

// le picks the byte order: put32 of 0x11223344 writes 44 33 22 11 when le and 11 22 33 44
// otherwise. put32 is built from two put16 halves, low half first when le.
void put16(Bytes& b, std::uint32_t v, bool le) {
    if (le) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    } else {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
}
void put32(Bytes& b, std::uint32_t v, bool le) {
    if (le) {
        put16(b, v & 0xFFFF, true);
        put16(b, v >> 16, true);
    } else {
        put16(b, v >> 16, false);
        put16(b, v & 0xFFFF, false);
    }
}
std::uint32_t get16(const std::uint8_t* p, bool le) {
    return le ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 : std::uint32_t(p[0]) << 8 | p[1];
}
std::uint32_t get32(const std::uint8_t* p, bool le) {
    return le ? get16(p, true) | get16(p + 2, true) << 16 : get16(p, false) << 16 | get16(p + 2, false);
}
// A UUID in the header's byte order: its first three fields follow the integer order.
void put_uuid(Bytes& b, const Uuid& u, bool le) {
    // The order table reverses bytes 0 to 3, swaps 4 with 5 and 6 with 7, and keeps 8 to 15. It is
    // its own inverse, which is why get_uuid uses the same table for reading.
    if (!le) {
        b.insert(b.end(), u.begin(), u.end());
        return;
    }
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i : order) b.push_back(u[static_cast<std::size_t>(i)]);
}
Uuid get_uuid(const std::uint8_t* p, bool le) {
    Uuid u;
    if (!le) {
        std::copy(p, p + 16, u.begin());
        return u;
    }
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) u[static_cast<std::size_t>(i)] = p[order[i]];
    return u;
}

}  // namespace

// Writes 80 bytes before the body, in the layout read_rpc_header reads. The three UUIDs sit at 8,
// 24 and 40, boot time at 56, interface version at 60 and sequence at 64. Opnum follows at 68,
// hints at 70 and 72, body length at 74 and fragment number at 76.
Bytes rpc_packet(const RpcHeader& h, const Bytes& body) {
    const bool le = h.little_endian;
    Bytes b;
    b.reserve(kRpcHeaderSize + body.size());
    b.push_back(4);  // connectionless RPC
    b.push_back(h.type);
    b.push_back(h.flags1);
    b.push_back(h.flags2);
    // A high nibble of 1 marks little-endian integers; read_rpc_header tests only this nibble to
    // set little_endian.
    b.push_back(le ? 0x10 : 0x00);  // integers, ASCII
    b.push_back(0x00);              // IEEE floats
    b.push_back(0x00);
    b.push_back(0x00);  // serial high
    put_uuid(b, h.object, le);
    put_uuid(b, h.interface, le);
    put_uuid(b, h.activity, le);
    put32(b, h.boot_time, le);
    put32(b, 1, le);  // interface version
    put32(b, h.sequence, le);
    put16(b, h.opnum, le);
    put16(b, 0xFFFF, le);  // interface hint
    put16(b, 0xFFFF, le);  // activity hint
    put16(b, static_cast<std::uint32_t>(body.size()), le);
    put16(b, h.fragment, le);
    b.push_back(0);  // no authentication
    b.push_back(0);  // serial low
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Gives nullopt for a packet shorter than the header, a first byte other than 4, or a body length
// reaching past the end. The interface version and both hints are not read back.
std::optional<RpcHeader> read_rpc_header(const Bytes& p) {
    if (p.size() < kRpcHeaderSize || p[0] != 4) return std::nullopt;
    RpcHeader h;
    h.type = p[1];
    h.flags1 = p[2];
    h.flags2 = p[3];
    h.little_endian = (p[4] & 0xF0) == 0x10;
    const bool le = h.little_endian;
    h.object = get_uuid(&p[8], le);
    h.interface = get_uuid(&p[24], le);
    h.activity = get_uuid(&p[40], le);
    h.boot_time = get32(&p[56], le);
    h.sequence = get32(&p[64], le);
    h.opnum = static_cast<std::uint16_t>(get16(&p[68], le));
    h.body_length = static_cast<std::uint16_t>(get16(&p[74], le));
    h.fragment = static_cast<std::uint16_t>(get16(&p[76], le));
    if (kRpcHeaderSize + h.body_length > p.size()) return std::nullopt;
    return h;
}

// The five little-endian words come before the blocks: args maximum, args length, array maximum,
// offset 0 and actual count. For 100 bytes of blocks and a maximum of 1024, the words are 1024,
// 100, 1024, 0, 100.
Bytes ndr_request(const Bytes& blocks, std::uint32_t args_maximum) {
    Bytes b;
    const auto n = static_cast<std::uint32_t>(blocks.size());
    put32(b, args_maximum, true);
    put32(b, n, true);
    put32(b, args_maximum, true);
    put32(b, 0, true);
    put32(b, n, true);
    b.insert(b.end(), blocks.begin(), blocks.end());
    return b;
}

// The four status bytes take the place of args maximum. The array maximum is raised to the block
// size, so a maximum of 0 with 40 bytes of blocks still writes 40.
Bytes ndr_response(const std::array<std::uint8_t, 4>& status, const Bytes& blocks, std::uint32_t args_maximum) {
    Bytes b(status.begin(), status.end());
    const auto n = static_cast<std::uint32_t>(blocks.size());
    put32(b, n, true);
    put32(b, std::max(args_maximum, n), true);
    put32(b, 0, true);
    put32(b, n, true);
    b.insert(b.end(), blocks.begin(), blocks.end());
    return b;
}

// Both NDR layouts put the actual count at offset 16, so only it and the status are read. Bytes
// past the count are ignored, and a count reaching past the body gives nullopt.
std::optional<NdrResponse> read_ndr_response(const Bytes& body, bool le) {
    if (body.size() < 20) return std::nullopt;
    NdrResponse r;
    std::copy(body.begin(), body.begin() + 4, r.status.begin());
    const std::uint32_t actual = get32(&body[16], le);
    if (20 + std::size_t(actual) > body.size()) return std::nullopt;
    r.blocks.assign(body.begin() + 20, body.begin() + 20 + actual);
    return r;
}

std::optional<Bytes> read_ndr_request(const Bytes& body, bool le) {
    if (body.size() < 20) return std::nullopt;
    const std::uint32_t actual = get32(&body[16], le);
    if (20 + std::size_t(actual) > body.size()) return std::nullopt;
    return Bytes(body.begin() + 20, body.begin() + 20 + actual);
}

// --- blocks ------------------------------------------------------------------

std::size_t BlockWriter::begin(std::uint16_t type, std::uint8_t version_low) {
    // Returns the offset of the block type so finish can patch the length later; the length starts
    // as 0 and version high is always 1.
    const std::size_t at = b.size();
    u16(type);
    u16(0);
    u8(1);
    u8(version_low);
    return at;
}

void BlockWriter::finish(std::size_t at) {
    // The length counts from the version bytes on, leaving out type and length: a block with 10
    // bytes after the version gets length 12, written big-endian at at+2 and at+3.
    const std::size_t len = b.size() - at - 4;  // from the version on
    b[at + 2] = static_cast<std::uint8_t>(len >> 8);
    b[at + 3] = static_cast<std::uint8_t>(len);
}

// A short read sets bad, returns zero and leaves at unmoved. Callers can therefore read a run of
// fields and test bad once afterwards.
std::uint32_t BlockReader::u8() {
    if (!has(1)) { bad = true; return 0; }
    return p[at++];
}
std::uint32_t BlockReader::u16() {
    if (!has(2)) { bad = true; return 0; }
    at += 2;
    return std::uint32_t(p[at - 2]) << 8 | p[at - 1];
}
// The high half is read into its own variable first, because the operands of | are unsequenced and
// the two u16 calls could otherwise run in either order.
std::uint32_t BlockReader::u32() {
    const std::uint32_t hi = u16();
    return hi << 16 | u16();
}
Uuid BlockReader::uuid() {
    Uuid u{};
    if (!has(16)) { bad = true; return u; }
    std::copy(p + at, p + at + 16, u.begin());
    at += 16;
    return u;
}
Bytes BlockReader::bytes(std::size_t n) {
    if (!has(n)) { bad = true; return {}; }
    at += n;
    return Bytes(p + at - n, p + at);
}
void BlockReader::skip(std::size_t n) {
    if (!has(n)) bad = true;
    else at += n;
}

// Each block needs a six-byte head and a length of at least 2 for the version bytes; the body is
// length minus 2. Bytes 01 01 00 04 01 00 AA BB give type 0x0101, version 1.0, body AA BB. Parsing
// stops at the first incomplete block, keeping earlier blocks and setting *cut when given.
std::vector<Block> split_blocks(const Bytes& blocks, bool* cut) {
    std::vector<Block> out;
    BlockReader r(blocks);
    if (cut) *cut = false;
    while (r.at < r.size) {
        if (!r.has(6)) {
            if (cut) *cut = true;
            break;
        }
        Block b;
        b.type = static_cast<std::uint16_t>(r.u16());
        const std::uint32_t len = r.u16();
        if (len < 2 || !r.has(len)) {
            if (cut) *cut = true;
            break;
        }
        b.version_high = static_cast<std::uint8_t>(r.u8());
        b.version_low = static_cast<std::uint8_t>(r.u8());
        b.body = r.bytes(len - 2);
        out.push_back(std::move(b));
    }
    return out;
}

Bytes ar_block(const ArParams& p) {
    BlockWriter w;
    // Like every builder here, everything written between begin and finish is counted by the block
    // length.
    const auto at = w.begin(kBlockArReq);
    w.u16(0x0001);  // IO controller AR
    w.raw(p.ar_uuid);
    w.u16(p.session_key);
    w.raw(p.controller_mac);
    w.raw(p.controller_object);
    // Active, the controller is the parameter server, legacy start-up.
    w.u32(0x00000011);
    w.u16(p.activity_timeout);
    w.u16(kEtherTypePn);  // initiator UDP port: real-time over layer 2
    w.u16(static_cast<std::uint32_t>(p.station_name.size()));
    w.raw(p.station_name);
    w.finish(at);
    return w.b;
}

Bytes iocr_block(const IocrParams& p) {
    BlockWriter w;
    const auto at = w.begin(kBlockIocrReq);
    w.u16(p.type);
    w.u16(p.reference);
    w.u16(kEtherTypePn);
    w.u32(p.rt_class);
    w.u16(p.data_length);
    w.u16(p.frame_id);
    w.u16(p.send_clock);
    w.u16(p.reduction);
    w.u16(1);           // phase
    w.u16(0);           // sequence
    w.u32(0xFFFFFFFF);  // frame send offset: as soon as possible
    w.u16(p.watchdog);
    w.u16(p.data_hold);
    w.u16(p.tag_header);
    w.zeros(6);  // no multicast address
    w.u16(p.num_api);
    // api_data arrives already encoded, and num_api must match the number of API entries it holds;
    // neither is checked here.
    w.raw(p.api_data);
    w.finish(at);
    return w.b;
}

Bytes alarm_cr_block(std::uint16_t local_alarm_reference, std::uint16_t max_alarm_data) {
    BlockWriter w;
    const auto at = w.begin(kBlockAlarmCrReq);
    w.u16(1);  // alarm CR type
    w.u16(kEtherTypePn);
    w.u32(0);   // user priority, transport over layer 2
    w.u16(10);  // RTA timeout factor: 1 s
    w.u16(3);   // retries
    w.u16(local_alarm_reference);
    w.u16(max_alarm_data);
    w.u16(0xC000);  // tag header high: priority 6
    w.u16(0xA000);  // tag header low: priority 5
    w.finish(at);
    return w.b;
}

// The caller supplies the API entries already encoded; this adds only the block header and the
// count.
Bytes expected_submodule_block(std::uint16_t num_api, const std::string& api_blocks) {
    BlockWriter w;
    const auto at = w.begin(kBlockExpectedSubmodule);
    w.u16(num_api);
    w.raw(api_blocks);
    w.finish(at);
    return w.b;
}

Bytes write_block(const WriteParams& p) {
    BlockWriter w;
    const auto at = w.begin(kBlockWriteReq);
    w.u16(p.sequence);
    w.raw(p.ar_uuid);
    w.u32(p.api);
    w.u16(p.slot);
    w.u16(p.subslot);
    w.zeros(2);
    w.u16(p.index);
    w.u32(static_cast<std::uint32_t>(p.data.size()));
    w.zeros(24);
    // finish comes before the record data, so the block length covers only the header fields. The
    // data follows outside the block, its size given by the record data length field above.
    w.finish(at);
    w.raw(p.data);
    return w.b;
}

// type chooses which control request this is. The body holds padding, AR UUID, session key,
// padding, command and properties, in the order kControlFields names them.
Bytes control_block(std::uint16_t type, const Uuid& ar_uuid, std::uint16_t session_key, std::uint16_t command) {
    BlockWriter w;
    const auto at = w.begin(type);
    w.zeros(2);
    w.raw(ar_uuid);
    w.u16(session_key);
    w.zeros(2);
    w.u16(command);
    w.u16(0);  // control block properties
    w.finish(at);
    return w.b;
}

// Fills only what the response holds; the have_ flags tell which CRs came back. problem records
// the first block whose fields ran short. A cut block list is reported only when no block was
// short before.
ConnectAnswer read_connect_answer(const Bytes& blocks) {
    ConnectAnswer a;
    bool cut = false;
    for (const Block& b : split_blocks(blocks, &cut)) {
        BlockReader r(b.body);
        switch (b.type) {
            case kBlockArRes: {
                // The AR type is read and dropped to reach the AR UUID.
                r.u16();
                a.ar_uuid = r.uuid();
                a.session_key = static_cast<std::uint16_t>(r.u16());
                Mac m{};
                for (auto& x : m) x = static_cast<std::uint8_t>(r.u8());
                a.device_mac = m;
                break;
            }
            case kBlockIocrRes: {
                const auto type = r.u16();
                // The IOCR reference is dropped. Only types 1 and 2 are kept, and a later IOCR of
                // the same type overwrites the frame ID.
                r.u16();
                const auto frame_id = static_cast<std::uint16_t>(r.u16());
                if (type == 1) {
                    a.have_input_cr = true;
                    a.input_frame_id = frame_id;
                } else if (type == 2) {
                    a.have_output_cr = true;
                    a.output_frame_id = frame_id;
                }
                break;
            }
            case kBlockAlarmCrRes:
                // The alarm CR type is read and dropped.
                r.u16();
                a.device_alarm_reference = static_cast<std::uint16_t>(r.u16());
                a.max_alarm_data = static_cast<std::uint16_t>(r.u16());
                a.have_alarm_cr = true;
                break;
            case kBlockModuleDiff: {
                ModuleDiff d;
                // Counts nest API, then module, then submodule. Each loop ends once bad is set, so
                // a wrong count cannot read past the block. A second module difference block
                // replaces the first.
                const auto apis = r.u16();
                for (std::uint32_t i = 0; i < apis && !r.bad; ++i) {
                    const auto api = r.u32();
                    const auto modules = r.u16();
                    for (std::uint32_t m = 0; m < modules && !r.bad; ++m) {
                        ModuleDiff::Module mod;
                        mod.api = api;
                        mod.slot = static_cast<std::uint16_t>(r.u16());
                        mod.ident = r.u32();
                        mod.state = static_cast<std::uint16_t>(r.u16());
                        const auto subs = r.u16();
                        for (std::uint32_t s = 0; s < subs && !r.bad; ++s) {
                            ModuleDiff::Submodule sub;
                            sub.subslot = static_cast<std::uint16_t>(r.u16());
                            sub.ident = r.u32();
                            sub.state = static_cast<std::uint16_t>(r.u16());
                            mod.submodules.push_back(sub);
                        }
                        d.modules.push_back(std::move(mod));
                    }
                }
                a.diff = std::move(d);
                break;
            }
            default:
                break;
        }
        if (r.bad && a.problem.empty()) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "block 0x%04X is cut short", b.type);
            a.problem = buf;
        }
    }
    if (cut && a.problem.empty()) a.problem = "the block list is cut short";
    return a;
}

WriteAnswer read_write_answer(const Bytes& blocks) {
    WriteAnswer a;
    for (const Block& b : split_blocks(blocks)) {
        if (b.type != kBlockWriteRes) continue;
        BlockReader r(b.body);
        // Skips sequence, AR UUID, API, slot, subslot, padding, index and record data length, 34
        // bytes in the order write_block writes them, to reach the additional values and status.
        r.skip(2 + 16 + 4 + 2 + 2 + 2 + 2 + 4);
        a.add1 = static_cast<std::uint16_t>(r.u16());
        a.add2 = static_cast<std::uint16_t>(r.u16());
        Bytes st = r.bytes(4);
        // A short write response is passed over and the next block tried; found stays false when
        // none is whole.
        if (r.bad) continue;
        std::copy(st.begin(), st.end(), a.status.begin());
        a.found = true;
        break;
    }
    return a;
}

std::optional<ControlRequest> read_control_block(const Bytes& blocks) {
    // Takes the first block whose fields are all present, whatever its type, and reports that type
    // in c.type.
    for (const Block& b : split_blocks(blocks)) {
        BlockReader r(b.body);
        ControlRequest c;
        c.type = b.type;
        r.skip(2);
        c.ar_uuid = r.uuid();
        c.session_key = static_cast<std::uint16_t>(r.u16());
        r.skip(2);
        c.command = static_cast<std::uint16_t>(r.u16());
        if (!r.bad) return c;
    }
    return std::nullopt;
}

// --- real-time frames --------------------------------------------------------

namespace {
// Destination, source, EtherType and frame ID, 16 bytes in all, multi-byte fields big-endian.
void put_eth(Bytes& b, const Mac& dst, const Mac& src, std::uint16_t frame_id) {
    b.insert(b.end(), dst.begin(), dst.end());
    b.insert(b.end(), src.begin(), src.end());
    put16(b, kEtherTypePn, false);
    put16(b, frame_id, false);
}
// 60 bytes is the Ethernet minimum without the frame check sequence.
void pad_frame(Bytes& b) {
    if (b.size() < 60) b.resize(60, 0);
}
}  // namespace

// The trailer is the cycle counter, data status and a zero transfer status. With 20 bytes of C-SDU
// the frame has 16 + 20 + 4 = 40 bytes and is padded to 60.
Bytes cyclic_frame(const Mac& dst, const Mac& src, std::uint16_t frame_id, const Bytes& c_sdu,
                   std::uint16_t cycle_counter, std::uint8_t data_status) {
    Bytes b;
    b.reserve(18 + c_sdu.size() + 4);
    put_eth(b, dst, src, frame_id);
    b.insert(b.end(), c_sdu.begin(), c_sdu.end());
    put16(b, cycle_counter, false);
    b.push_back(data_status);
    b.push_back(0);  // transfer status
    pad_frame(b);
    return b;
}

// A VLAN tag (0x8100) is stepped over by four bytes, and any EtherType other than PROFINET gives
// nullopt. payload points into d, so d must outlive the RtFrame.
std::optional<RtFrame> read_rt_frame(const std::uint8_t* d, std::size_t n) {
    if (n < 16) return std::nullopt;
    RtFrame f;
    std::copy(d, d + 6, f.dst.begin());
    std::copy(d + 6, d + 12, f.src.begin());
    std::size_t at = 12;
    if (get16(d + at, false) == 0x8100) at += 4;
    if (n < at + 4 || get16(d + at, false) != kEtherTypePn) return std::nullopt;
    f.frame_id = static_cast<std::uint16_t>(get16(d + at + 2, false));
    f.payload = d + at + 4;
    f.payload_size = n - at - 4;
    return f;
}

// The last four payload bytes are the trailer. A 44-byte payload gives 40 bytes of C-SDU, the
// counter from bytes 40 and 41, data status at 42 and transfer status at 43.
std::optional<CyclicData> read_cyclic(const RtFrame& f) {
    if (f.payload_size < 4) return std::nullopt;
    CyclicData c;
    const std::size_t n = f.payload_size - 4;
    c.c_sdu.assign(f.payload, f.payload + n);
    c.cycle_counter = static_cast<std::uint16_t>(get16(f.payload + n, false));
    c.data_status = f.payload[n + 2];
    c.transfer_status = f.payload[n + 3];
    return c;
}

// The RTA header is 12 bytes. Type is the low nibble of byte 4, with the version nibble dropped.
// var holds just the declared length, so bytes past it are left out.
std::optional<RtaPdu> read_rta(const RtFrame& f) {
    if (f.payload_size < 12) return std::nullopt;
    const std::uint8_t* p = f.payload;
    RtaPdu r;
    r.dst_ref = static_cast<std::uint16_t>(get16(p, false));
    r.src_ref = static_cast<std::uint16_t>(get16(p + 2, false));
    r.type = p[4] & 0x0F;
    r.flags = p[5];
    r.send_seq = static_cast<std::uint16_t>(get16(p + 6, false));
    r.ack_seq = static_cast<std::uint16_t>(get16(p + 8, false));
    const std::size_t len = get16(p + 10, false);
    if (12 + len > f.payload_size) return std::nullopt;
    r.var.assign(p + 12, p + 12 + len);
    return r;
}

Bytes rta_frame(const Mac& dst, const Mac& src, std::uint16_t frame_id, const RtaPdu& p) {
    Bytes b;
    put_eth(b, dst, src, frame_id);
    put16(b, p.dst_ref, false);
    put16(b, p.src_ref, false);
    // The version goes into the high nibble; read_rta masks it away again.
    b.push_back(static_cast<std::uint8_t>(0x10 | p.type));  // version 1
    b.push_back(p.flags);
    put16(b, p.send_seq, false);
    put16(b, p.ack_seq, false);
    put16(b, static_cast<std::uint32_t>(p.var.size()), false);
    b.insert(b.end(), p.var.begin(), p.var.end());
    pad_frame(b);
    return b;
}

// Uses the first high or low notification block only. If that block is short it gives nullopt
// without trying later ones, and whatever follows the specifier becomes user data.
std::optional<AlarmNotification> read_alarm_notification(const Bytes& var) {
    for (const Block& b : split_blocks(var)) {
        if (b.type != kBlockAlarmNotifyHigh && b.type != kBlockAlarmNotifyLow) continue;
        BlockReader r(b.body);
        AlarmNotification a;
        a.high = b.type == kBlockAlarmNotifyHigh;
        a.alarm_type = static_cast<std::uint16_t>(r.u16());
        a.api = r.u32();
        a.slot = static_cast<std::uint16_t>(r.u16());
        a.subslot = static_cast<std::uint16_t>(r.u16());
        a.module_ident = r.u32();
        a.submodule_ident = r.u32();
        a.specifier = static_cast<std::uint16_t>(r.u16());
        if (r.bad) return std::nullopt;
        a.user_data = r.bytes(r.size - r.at);
        return a;
    }
    return std::nullopt;
}

// Echoes type, API, slot, subslot and specifier of the notification, choosing the high or low ack
// block by a.high. The module and submodule idents are not sent back.
Bytes alarm_ack_block(const AlarmNotification& a) {
    BlockWriter w;
    const auto at = w.begin(a.high ? kBlockAlarmAckHigh : kBlockAlarmAckLow);
    w.u16(a.alarm_type);
    w.u32(a.api);
    w.u16(a.slot);
    w.u16(a.subslot);
    w.u16(a.specifier);
    w.u32(0);  // PNIO status: fine
    w.finish(at);
    return w.b;
}

}  // namespace zv::iocheck
