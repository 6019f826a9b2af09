#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The longest name of station PROFINET allows, and the longest this converter's
// bank 2 field holds for an IO device.
inline constexpr std::size_t kNameOfStationMax = 240;
inline constexpr std::size_t kDeviceNameOfStationMax = 31;

// What is wrong with `name` as a PROFINET name of station, in English, or
// nothing when it is valid: one or more labels joined by ".", each 1..63 of
// a-z, 0-9 and "-", not starting or ending with "-"; at most `max_length`
// characters; not "port-xyz" or "port-xyz-abcde"; not an address n.n.n.n.
// Upper-case letters are refused with the lower-case name in the message.
std::optional<std::string> name_of_station_problem(std::string_view name,
                                                   std::size_t max_length = kNameOfStationMax);

}  // namespace zv
