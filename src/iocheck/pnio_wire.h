#pragma once
// The IO controller's side of PROFINET IO on the wire: DCE/RPC over UDP with
// the connect, write, control and release blocks, and the cyclic and alarm
// frames on raw Ethernet. Blocks are big-endian; the RPC header and the NDR
// head around them follow the header's data representation (little-endian
// when we send, either when we read).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::iocheck {

using Bytes = std::vector<std::uint8_t>;
using Uuid = std::array<std::uint8_t, 16>;  // in canonical (big-endian) order
using Mac = std::array<std::uint8_t, 6>;

inline constexpr std::uint16_t kRpcPort = 34964;
inline constexpr std::uint16_t kEtherTypePn = 0x8892;

// The PNIO interfaces: the device's (we call it) and the controller's (the
// device calls it for application-ready).
extern const Uuid kDeviceInterface;
extern const Uuid kControllerInterface;
// An object UUID of the PNIO form: instance, device ID and vendor ID at the end.
Uuid pnio_object_uuid(std::uint16_t instance, std::uint16_t device_id, std::uint16_t vendor_id);
Uuid random_uuid();
std::string format_uuid(const Uuid& u);

enum Opnum : std::uint16_t { kOpConnect = 0, kOpRelease = 1, kOpRead = 2, kOpWrite = 3, kOpControl = 4 };
enum PacketType : std::uint8_t { kRpcRequest = 0, kRpcPing = 1, kRpcResponse = 2, kRpcFault = 3, kRpcWorking = 4,
                                 kRpcNocall = 5, kRpcReject = 6, kRpcAck = 7, kRpcFack = 9 };

struct RpcHeader {
    std::uint8_t type = kRpcRequest;
    std::uint8_t flags1 = 0, flags2 = 0;
    bool little_endian = true;
    Uuid object{}, interface{}, activity{};
    std::uint32_t boot_time = 0, sequence = 0;
    std::uint16_t opnum = 0, fragment = 0;
    std::uint16_t body_length = 0;
};
inline constexpr std::size_t kRpcHeaderSize = 80;

// One whole RPC packet: header, then the NDR head and the blocks.
Bytes rpc_packet(const RpcHeader& h, const Bytes& body);
// The header of a received packet, and where its body lies; nothing when it
// is not a connectionless RPC packet we can read.
std::optional<RpcHeader> read_rpc_header(const Bytes& packet);

// The NDR head of a request: args maximum, args length, the array's maximum,
// offset and actual count, then the blocks.
Bytes ndr_request(const Bytes& blocks, std::uint32_t args_maximum);
// A response body: its PNIO status and its blocks, or nothing when cut short.
struct NdrResponse {
    std::array<std::uint8_t, 4> status{};
    Bytes blocks;
};
std::optional<NdrResponse> read_ndr_response(const Bytes& body, bool little_endian);
// A request body's blocks (the device's application-ready call).
std::optional<Bytes> read_ndr_request(const Bytes& body, bool little_endian);
Bytes ndr_response(const std::array<std::uint8_t, 4>& status, const Bytes& blocks, std::uint32_t args_maximum);

// Big-endian block writer.
struct BlockWriter {
    Bytes b;
    void u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v >> 8); u8(v); }
    void u32(std::uint32_t v) { u16(v >> 16); u16(v); }
    void raw(const std::uint8_t* p, std::size_t n) { b.insert(b.end(), p, p + n); }
    template <class C> void raw(const C& c) { raw(reinterpret_cast<const std::uint8_t*>(c.data()), c.size()); }
    void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
    // Starts a block; finish() fills in its length.
    std::size_t begin(std::uint16_t type, std::uint8_t version_low = 0);
    void finish(std::size_t at);
};

// Reads big-endian fields; every read past the end sets `bad` and yields 0.
struct BlockReader {
    const std::uint8_t* p;
    std::size_t size, at = 0;
    bool bad = false;
    BlockReader(const std::uint8_t* data, std::size_t n) : p(data), size(n) {}
    explicit BlockReader(const Bytes& b) : p(b.data()), size(b.size()) {}
    bool has(std::size_t n) const { return !bad && at + n <= size; }
    std::uint32_t u8();
    std::uint32_t u16();
    std::uint32_t u32();
    Uuid uuid();
    Bytes bytes(std::size_t n);
    void skip(std::size_t n);
};

// One block of a block list.
struct Block {
    std::uint16_t type = 0;
    std::uint8_t version_high = 0, version_low = 0;
    Bytes body;  // after the version bytes
};
// Splits a block list; a block cut short ends the list and sets `cut`.
std::vector<Block> split_blocks(const Bytes& blocks, bool* cut = nullptr);

// Block types.
enum : std::uint16_t {
    kBlockAlarmNotifyHigh = 0x0001, kBlockAlarmNotifyLow = 0x0002,
    kBlockWriteReq = 0x0008, kBlockArReq = 0x0101, kBlockIocrReq = 0x0102, kBlockAlarmCrReq = 0x0103,
    kBlockExpectedSubmodule = 0x0104, kBlockPrmEndReq = 0x0110, kBlockAppReadyReq = 0x0112,
    kBlockReleaseReq = 0x0114,
    kBlockAlarmAckHigh = 0x8001, kBlockAlarmAckLow = 0x8002,
    kBlockWriteRes = 0x8008, kBlockArRes = 0x8101, kBlockIocrRes = 0x8102, kBlockAlarmCrRes = 0x8103,
    kBlockModuleDiff = 0x8104, kBlockPrmEndRes = 0x8110, kBlockAppReadyRes = 0x8112, kBlockReleaseRes = 0x8114,
};
inline constexpr std::uint16_t kControlPrmEnd = 0x0001, kControlAppReady = 0x0002, kControlRelease = 0x0004,
                               kControlDone = 0x0008;

// What the connect request carries beyond bank 2's tables: the controller
// makes these itself.
struct ArParams {
    Uuid ar_uuid{};
    std::uint16_t session_key = 1;
    Mac controller_mac{};
    Uuid controller_object{};
    std::string station_name;
    std::uint16_t activity_timeout = 100;  // 100 ms units
};
Bytes ar_block(const ArParams& p);

struct IocrParams {
    std::uint16_t type = 1, reference = 1;
    std::uint32_t rt_class = 2;
    std::uint16_t data_length = 40;
    std::uint16_t frame_id = 0;
    std::uint16_t send_clock = 32, reduction = 1;
    std::uint16_t watchdog = 3, data_hold = 3, tag_header = 0xC000;
    std::uint16_t num_api = 0;
    std::string api_data;  // bank 2's per-API lists, as they are
};
Bytes iocr_block(const IocrParams& p);
Bytes alarm_cr_block(std::uint16_t local_alarm_reference, std::uint16_t max_alarm_data);
// One expected-submodule block around bank 2's API blocks of one slot.
Bytes expected_submodule_block(std::uint16_t num_api, const std::string& api_blocks);

struct WriteParams {
    std::uint16_t sequence = 0;
    Uuid ar_uuid{};
    std::uint32_t api = 0;
    std::uint16_t slot = 0, subslot = 0, index = 0;
    std::string data;
};
Bytes write_block(const WriteParams& p);
// The control blocks: parameter end, release, and our answer to application-ready.
Bytes control_block(std::uint16_t type, const Uuid& ar_uuid, std::uint16_t session_key, std::uint16_t command);

// The connect answer, decoded.
struct ModuleDiff {
    struct Submodule {
        std::uint16_t subslot = 0;
        std::uint32_t ident = 0;
        std::uint16_t state = 0;
    };
    struct Module {
        std::uint32_t api = 0;
        std::uint16_t slot = 0;
        std::uint32_t ident = 0;
        std::uint16_t state = 0;
        std::vector<Submodule> submodules;
    };
    std::vector<Module> modules;
};
struct ConnectAnswer {
    std::optional<Uuid> ar_uuid;
    std::uint16_t session_key = 0;
    std::optional<Mac> device_mac;
    std::uint16_t input_frame_id = 0, output_frame_id = 0;
    bool have_input_cr = false, have_output_cr = false, have_alarm_cr = false;
    std::uint16_t device_alarm_reference = 0, max_alarm_data = 0;
    std::optional<ModuleDiff> diff;
    std::string problem;  // a block we could not read
};
ConnectAnswer read_connect_answer(const Bytes& blocks);

struct WriteAnswer {
    std::array<std::uint8_t, 4> status{};
    std::uint16_t add1 = 0, add2 = 0;
    bool found = false;
};
WriteAnswer read_write_answer(const Bytes& blocks);

struct ControlRequest {
    std::uint16_t type = 0;
    Uuid ar_uuid{};
    std::uint16_t session_key = 0, command = 0;
};
std::optional<ControlRequest> read_control_block(const Bytes& blocks);

// Cyclic frames. `c_sdu` is the frame's data: data objects and status bytes at
// their offsets, padded to the CR's data length.
inline constexpr std::uint8_t kDataStatusRun = 0x35;  // primary, data valid, run, no problem
inline constexpr std::uint8_t kIoxsGood = 0x80;
Bytes cyclic_frame(const Mac& dst, const Mac& src, std::uint16_t frame_id, const Bytes& c_sdu,
                   std::uint16_t cycle_counter, std::uint8_t data_status = kDataStatusRun);
struct RtFrame {
    Mac dst{}, src{};
    std::uint16_t frame_id = 0;
    const std::uint8_t* payload = nullptr;  // after the frame ID
    std::size_t payload_size = 0;
};
// A PROFINET real-time frame (VLAN tag skipped), or nothing.
std::optional<RtFrame> read_rt_frame(const std::uint8_t* data, std::size_t size);
struct CyclicData {
    Bytes c_sdu;
    std::uint16_t cycle_counter = 0;
    std::uint8_t data_status = 0, transfer_status = 0;
};
// The frame's data (its length as sent, padding included) and its status.
std::optional<CyclicData> read_cyclic(const RtFrame& f);

// Alarm frames (acyclic real-time, layer 2).
inline constexpr std::uint16_t kFrameAlarmHigh = 0xFC01, kFrameAlarmLow = 0xFE01;
enum : std::uint8_t { kRtaData = 1, kRtaNack = 2, kRtaAck = 3, kRtaErr = 4 };
struct RtaPdu {
    std::uint16_t dst_ref = 0, src_ref = 0;
    std::uint8_t type = 0, flags = 0;
    std::uint16_t send_seq = 0, ack_seq = 0;
    Bytes var;  // the block(s) of a DATA or ERR PDU
};
std::optional<RtaPdu> read_rta(const RtFrame& f);
Bytes rta_frame(const Mac& dst, const Mac& src, std::uint16_t frame_id, const RtaPdu& p);

struct AlarmNotification {
    bool high = false;
    std::uint16_t alarm_type = 0;
    std::uint32_t api = 0;
    std::uint16_t slot = 0, subslot = 0;
    std::uint32_t module_ident = 0, submodule_ident = 0;
    std::uint16_t specifier = 0;
    Bytes user_data;
};
std::optional<AlarmNotification> read_alarm_notification(const Bytes& var);
Bytes alarm_ack_block(const AlarmNotification& a);

}  // namespace zv::iocheck
