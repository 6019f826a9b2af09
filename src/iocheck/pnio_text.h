#pragma once
// What a device's status codes mean, in words. The names of blocks, fields and
// error classes are the protocol's own and stay as they are in every language.
#include <array>
#include <cstdint>
#include <string>

#include "iocheck/pnio_wire.h"

namespace zv::iocheck {

// A PNIO status (error code, decode, code 1, code 2): "81 02 09: IOCRBlockReq,
// field FrameID".
std::string status_text(const std::array<std::uint8_t, 4>& status);
std::string hex_bytes(const std::uint8_t* p, std::size_t n, const char* sep = " ");
inline std::string hex_bytes(const Bytes& b, const char* sep = " ") { return hex_bytes(b.data(), b.size(), sep); }
std::string hex32(std::uint32_t v);  // "0x00000040"

// A module's or submodule's state in a module difference; empty for "proper".
std::string module_state_word(std::uint16_t state);
// What a submodule state says beyond its ident: locked, pending, diagnosis.
std::string submodule_state_words(std::uint16_t state);
enum class SubmoduleIdent { Ok, Substitute, Wrong, Missing };
SubmoduleIdent submodule_ident(std::uint16_t state);

std::string alarm_type_word(std::uint16_t type);

}  // namespace zv::iocheck
