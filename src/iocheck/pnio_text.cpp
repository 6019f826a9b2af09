/*
 * Turns a four-byte PNIO status and module, submodule and alarm values into readable words.
 * status_text picks a decoder by the decode byte: pnio_text for 0x81, rw_text for 0x80, a plain
 * manufacturer line for 0x82. It then appends the service named by the error code byte. Field and
 * error names come from tables indexed by code 2 or by part of code 1. An index past a table's
 * end, or a null entry, falls back to the hex value. Tables and helpers sit in an unnamed
 * namespace, reachable only through the functions declared in the header.
 */
#include "iocheck/pnio_text.h"

#include <cstdio>
#include <vector>

namespace zv::iocheck {

// Each byte becomes two upper-case hex digits, with sep only between bytes: {0x0A, 0xFF} with " "
// gives "0A FF", and n of 0 gives an empty string.
std::string hex_bytes(const std::uint8_t* p, std::size_t n, const char* sep) {
    std::string s;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += sep;
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        s += buf;
    }
    return s;
}

// Always eight digits with leading zeros, so 64 prints as "0x00000040".
std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

namespace {

// Gives null both for an index past the end and for a null entry, so every caller covers both with
// one hex fallback.
const char* pick(const std::vector<const char*>& names, unsigned i) {
    return i < names.size() ? names[i] : nullptr;
}

// The fields of each request block, counted from the block type (0) on.
const std::vector<const char*> kHeader = {"BlockType", "BlockLength", "BlockVersionHigh", "BlockVersionLow"};
// Putting the four header names first lets code 2 index a block's fields directly: for
// IOCRBlockReq, code 2 of 4 is IOCRType and 9 is FrameID.
std::vector<const char*> with_header(std::initializer_list<const char*> fields) {
    std::vector<const char*> v = kHeader;
    v.insert(v.end(), fields);
    return v;
}
const std::vector<const char*> kArFields =
    with_header({"ARType", "ARUUID", "SessionKey", "CMInitiatorMacAdd", "CMInitiatorObjectUUID", "ARProperties",
                 "CMInitiatorActivityTimeoutFactor", "CMInitiatorUDPRTPort", "StationNameLength",
                 "CMInitiatorStationName"});
const std::vector<const char*> kIocrFields = with_header(
    {"IOCRType", "IOCRReference", "LT", "IOCRProperties", "DataLength", "FrameID", "SendClockFactor",
     "ReductionRatio", "Phase", "Sequence", "FrameSendOffset", "WatchdogFactor", "DataHoldFactor", "IOCRTagHeader",
     "IOCRMulticastMACAdd", "NumberOfAPIs", "API", "NumberOfIODataObjects", "SlotNumber", "SubslotNumber",
     "IODataObjectFrameOffset", "NumberOfIOCS", "SlotNumber", "SubslotNumber", "IOCSFrameOffset"});
const std::vector<const char*> kExpectedFields = with_header(
    {"NumberOfAPIs", "API", "SlotNumber", "ModuleIdentNumber", "ModuleProperties", "NumberOfSubmodules",
     "SubslotNumber", "SubmoduleIdentNumber", "SubmoduleProperties", "DataDescription", "SubmoduleDataLength",
     "LengthIOPS", "LengthIOCS"});
const std::vector<const char*> kAlarmCrFields =
    with_header({"AlarmCRType", "LT", "AlarmCRProperties", "RTATimeoutFactor", "RTARetries", "LocalAlarmReference",
                 "MaxAlarmDataLength", "AlarmCRTagHeaderHigh", "AlarmCRTagHeaderLow"});
const std::vector<const char*> kControlFields =
    with_header({"Padding", "ARUUID", "SessionKey", "Padding", "ControlCommand", "ControlBlockProperties"});

// Indexed by code 2 from 0, so code 2 of 6 reads "state conflict" and anything from 13 up falls
// back to hex.
const std::vector<const char*> kCmrpc = {
    "ArgsLength invalid", "unknown blocks", "IOCR missing", "wrong AlarmCRBlock count", "out of AR resources",
    "AR UUID unknown", "state conflict", "out of provider, consumer or alarm resources", "out of memory",
    "PDev already owned", "ARset state conflict", "ARset parameter conflict", "PDev, port(s) without interface"};
// Why a relation was aborted, as an RTA error tells it.
const std::vector<const char*> kAbort = {
    nullptr, "sequence number error", "instance closed", "out of memory", "adding provider or consumer failed",
    "consumer data hold timer expired", "CM initiator time-out", "alarm open failed", "alarm send refused",
    "alarm acknowledge send refused", "alarm data too long", "alarm indication error", "RPC client call refused",
    "abort requested", "a new connection ends the existing one", "release received", "device deactivated",
    "removed", "protocol violation", "name resolution error", "RPC bind error", "RPC connect error",
    "RPC read error", "RPC write error", "RPC control error", "pull or plug forbidden now", "AP removed",
    "link down", "multicast address not registered", "not synchronized", "wrong topology",
    "name of station changed by DCP", "reset to factory by DCP", nullptr, nullptr, nullptr,
    "no port offers the required speed and duplex"};
const std::vector<const char*> kCmctl = {"state conflict", "time-out", "no data send"};
const std::vector<const char*> kCmdev = {"state conflict", "resource"};
// The first index is the error class minus 0xA (application, access, resource), the second the low
// nibble of code 1. The fourth list is empty, and the nulls at 3 to 7 of the application list fall
// back to "user specific".
const std::vector<const char*> kRw[4] = {
    {"read error", "write error", "module failure", nullptr, nullptr, nullptr, nullptr, nullptr, "busy",
     "version conflict", "feature not supported"},
    {"invalid index", "write length error", "invalid slot/subslot", "type conflict", "invalid area/API",
     "state conflict", "access denied", "invalid range", "invalid parameter", "invalid type", "backup"},
    {"read constrain conflict", "write constrain conflict", "resource busy", "resource unavailable"},
    {}};

// At least two digits, more when needed: 0x5 prints as "0x05" and a 16-bit state of 0x1234 as
// "0x1234".
std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// An unnamed field shows as hex: field_text("ARBlockReq", kArFields, 0x30) gives "faulty
// ARBlockReq, field 0x30".
std::string field_text(const char* block, const std::vector<const char*>& fields, unsigned code2) {
    const char* f = pick(fields, code2);
    return std::string("faulty ") + block + ", field " + (f ? f : hex2(code2).c_str());
}

// Blocks 0x05 to 0x08 have only header names, so their code 2 from 4 up prints as hex. Codes 0x3C,
// 0x3F and 0x41 to 0x49 have no tables and always show code 2 in hex. Any other code 1 prints both
// codes.
std::string pnio_text(unsigned code1, unsigned code2) {
    switch (code1) {
        case 0x01: return field_text("ARBlockReq", kArFields, code2);
        case 0x02: return field_text("IOCRBlockReq", kIocrFields, code2);
        case 0x03: return field_text("ExpectedSubmoduleBlockReq", kExpectedFields, code2);
        case 0x04: return field_text("AlarmCRBlockReq", kAlarmCrFields, code2);
        case 0x05: return field_text("PrmServerBlockReq", kHeader, code2);
        case 0x06: return field_text("MCRBlockReq", kHeader, code2);
        case 0x07: return field_text("ARRPCBlockReq", kHeader, code2);
        case 0x08: return field_text("record data of the connect request", kHeader, code2);
        case 0x14: return field_text("IODControlReq (parameter end)", kControlFields, code2);
        case 0x15: return field_text("IODControlReq (plug)", kControlFields, code2);
        case 0x16: return field_text("IOXControlReq (application ready)", kControlFields, code2);
        case 0x18: return field_text("IODReleaseReq", kControlFields, code2);
        case 0x3C: return "AlarmAck error " + hex2(code2);
        case 0x3D: {
            const char* w = pick(kCmdev, code2);
            return std::string("CMDEV: ") + (w ? w : hex2(code2).c_str());
        }
        case 0x3E: {
            const char* w = pick(kCmctl, code2);
            return std::string("CMCTL: ") + (w ? w : hex2(code2).c_str());
        }
        case 0x3F: return "CTLDINA error " + hex2(code2);
        case 0x40: {
            const char* w = pick(kCmrpc, code2);
            return std::string("CMRPC: ") + (w ? w : hex2(code2).c_str());
        }
        case 0x41: return "ALPMI error " + hex2(code2);
        case 0x42: return "ALPMR error " + hex2(code2);
        case 0x44: return "MAC error " + hex2(code2);
        case 0x45: return "RPC error " + hex2(code2);
        case 0x46: return "APMR error " + hex2(code2);
        case 0x47: return "APMS error " + hex2(code2);
        case 0x48: return "CPM error " + hex2(code2);
        case 0x49: return "PPM error " + hex2(code2);
        case 0xFD: {
            const char* w = pick(kAbort, code2);
            return std::string("aborted: ") + (w ? w : hex2(code2).c_str());
        }
        default: return "error " + hex2(code1) + " " + hex2(code2);
    }
}

// Code 1 splits into class (high nibble) and code (low nibble). 0xB0 gives "access: invalid
// index". 0xA3 hits a null entry and gives "application: user specific 0x03". A class outside 0xA
// to 0xC prints code 1 whole, and a non-zero code 2 is appended.
std::string rw_text(unsigned code1, unsigned code2) {
    const unsigned cls = code1 >> 4, code = code1 & 0x0F;
    const char* cls_name = cls == 0xA ? "application" : cls == 0xB ? "access" : cls == 0xC ? "resource" : nullptr;
    std::string s;
    if (cls_name) {
        const char* w = pick(kRw[cls - 0xA], code);
        s = std::string(cls_name) + ": " + (w ? w : "user specific " + hex2(code)).c_str();
    } else {
        s = "user specific " + hex2(code1);
    }
    if (code2) s += ", code " + hex2(code2);
    return s;
}

// 0x81 and every unlisted byte give null, so status_text adds no service in brackets for them.
const char* error_code_service(unsigned ec) {
    switch (ec) {
        case 0x81: return nullptr;
        case 0xCF: return "RTA error";
        case 0xDA: return "alarm acknowledge";
        case 0xDB: return "connect";
        case 0xDC: return "release";
        case 0xDD: return "control";
        case 0xDE: return "read";
        case 0xDF: return "write";
        default: return nullptr;
    }
}

}  // namespace

// Trace: {0xDB, 0x81, 0x02, 0x09} gives "DB 81 02 09: faulty IOCRBlockReq, field FrameID
// (connect)". Decode 0x81 sends 02 and 09 to pnio_text, and 0xDB names the service.
std::string status_text(const std::array<std::uint8_t, 4>& s) {
    std::string out = hex_bytes(s.data(), s.size()) + ": ";
    const unsigned decode = s[1], code1 = s[2], code2 = s[3];
    std::string what;
    if (decode == 0x81)
        what = pnio_text(code1, code2);
    else if (decode == 0x80)
        what = rw_text(code1, code2);
    else if (decode == 0x82)
        what = "manufacturer specific " + hex2(code1) + " " + hex2(code2);
    else
        what = "unknown error decode " + hex2(decode);
    if (const char* service = error_code_service(s[0])) what += " (" + std::string(service) + ")";
    return out + what;
}

// State 2 gives an empty string so nothing is printed for it; states above 3 print as "module
// state 0x..".
std::string module_state_word(std::uint16_t state) {
    switch (state) {
        case 0: return "no module";
        case 1: return "wrong module";
        case 2: return "";
        case 3: return "substitute";
        default: return "module state " + hex2(state);
    }
}

// With bit 15 clear, only the low nibble counts. With it set, bits 11 to 14 choose the ident:
// 0x8800 gives Substitute and 0x9000 gives Wrong. Every other value of that field, including 0, is
// Ok.
SubmoduleIdent submodule_ident(std::uint16_t state) {
    if (!(state & 0x8000)) {
        // The old format: 7 = wrong submodule, 8 = no submodule.
        const unsigned add = state & 0x0F;
        return add == 7 ? SubmoduleIdent::Wrong : add == 8 ? SubmoduleIdent::Missing : SubmoduleIdent::Ok;
    }
    switch ((state >> 11) & 0x0F) {
        case 1: return SubmoduleIdent::Substitute;
        case 2: return SubmoduleIdent::Wrong;
        case 3: return SubmoduleIdent::Missing;
        default: return SubmoduleIdent::Ok;
    }
}

// Only the format with bit 15 set carries these fields. Bits 7 to 10 hold the AR info and bits 4
// to 6 are flags joined by commas. 0x81E0 gives "locked by another IO controller, diagnosis
// present, maintenance demanded".
std::string submodule_state_words(std::uint16_t state) {
    if (!(state & 0x8000)) return "";
    std::string s;
    auto add = [&s](const std::string& w) { s += (s.empty() ? "" : ", ") + w; };
    switch ((state >> 7) & 0x0F) {
        case 0:
        case 1: break;  // own, or application ready still pending: what a fresh connection has
        case 2: add("locked by a superordinated entity"); break;
        case 3: add("locked by another IO controller"); break;
        case 4: add("locked by an IO supervisor"); break;
        default: add("AR info " + hex2((state >> 7) & 0x0F)); break;
    }
    if (state & 0x0040) add("diagnosis present");
    if (state & 0x0020) add("maintenance demanded");
    if (state & 0x0010) add("maintenance required");
    return s;
}

// Values without a case, such as 0x0015, print as "alarm type 0x15".
std::string alarm_type_word(std::uint16_t type) {
    switch (type) {
        case 0x0001: return "diagnosis";
        case 0x0002: return "process";
        case 0x0003: return "pull";
        case 0x0004: return "plug";
        case 0x0005: return "status";
        case 0x0006: return "update";
        case 0x0007: return "media redundancy";
        case 0x0008: return "controlled by supervisor";
        case 0x0009: return "released";
        case 0x000A: return "plug wrong submodule";
        case 0x000B: return "return of submodule";
        case 0x000C: return "diagnosis disappears";
        case 0x000D: return "multicast communication mismatch";
        case 0x000E: return "port data change";
        case 0x000F: return "sync data changed";
        case 0x0010: return "isochronous mode problem";
        case 0x0011: return "network component problem";
        case 0x0012: return "time data changed";
        case 0x0013: return "dynamic frame packing problem";
        case 0x0014: return "MRPD problem";
        case 0x0016: return "multiple interface mismatch";
        case 0x001E: return "upload and retrieval";
        case 0x001F: return "pull module";
        default: return "alarm type " + hex2(type);
    }
}

}  // namespace zv::iocheck
