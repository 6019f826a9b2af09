// Identify answers come from any device on the link: decoding one must never
// crash or read past it, and a frame it accepts must name its sender.
#include <cstdint>
#include <cstring>

#include "dcp/dcp_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so reading past the frame is caught.
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    zv::dcp::IdentifyDecode d = zv::dcp::decode_identify_response(copy, size);
    if (d.device) {
        if (size < 26 || std::memcmp(d.device->mac.data(), copy + 6, 6) != 0) __builtin_trap();
    } else if (d.problem.empty()) {
        __builtin_trap();
    }
    zv::dcp::decode_set_response(copy, size, zv::dcp::kOptDevice, zv::dcp::kSubNameOfStation);
    delete[] copy;
    return 0;
}
