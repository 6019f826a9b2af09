#pragma once
// What an IO check needs from a project: it is compiled in memory with the
// compiler's own code (nothing is written to bin), and one device's entry of
// bank 2 is taken, with the reduction ratios its description allows and the
// mask and gateway a temporary address gets.
#include <string>

#include "iocheck/io_check.h"
#include "shell/shell_state.h"

namespace zv::iocheck {

struct ProjectDevicePlan {
    DevicePlan plan;
    std::vector<int> allowed_reductions;
    std::string mask, gateway;
};

// Throws zv::Error when the project does not compile or has no such device.
ProjectDevicePlan plan_project_device(const ShellState& s, const std::string& which);

// "SLOT.SUBSLOT=HEX" (hex digits in pairs, blanks allowed between pairs), or zv::Error.
std::pair<std::pair<std::uint16_t, std::uint16_t>, Bytes> parse_output(const std::string& text);
// Hex pairs, blanks allowed between them; nothing when it is not that.
std::optional<Bytes> parse_hex(const std::string& text);

}  // namespace zv::iocheck
