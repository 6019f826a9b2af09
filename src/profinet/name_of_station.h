#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/string_table.h"

namespace zv {

// The longest name of station PROFINET allows, and the longest this converter's
// bank 2 field holds for an IO device.
inline constexpr std::size_t kNameOfStationMax = 240;
inline constexpr std::size_t kDeviceNameOfStationMax = 31;

// What is wrong with `name` as a PROFINET name of station, in the language of
// `t`, or nothing when it is valid: one or more labels joined by ".", each 1..63
// of a-z, 0-9 and "-", not starting or ending with "-"; at most `max_length`
// characters; not "port-xyz" or "port-xyz-abcde"; not an address n.n.n.n with
// every n from 0 to 999. Upper-case letters are refused with the lower-case name
// in the message.
std::optional<std::string> name_of_station_problem(std::string_view name,
                                                   std::size_t max_length = kNameOfStationMax,
                                                   const StringTable& t = builtin_texts());

// A name of station made from a description's text (such as "KD4 Servo") that
// obeys the rule: lower case, each other character a "-", no "-" at the ends of
// a label, at most `max_length` characters, and "-2", "-3"... added while the
// name is one of `taken` (compared without regard to case).
std::string name_of_station_from(std::string_view text, const std::vector<std::string>& taken,
                                 std::size_t max_length = kDeviceNameOfStationMax);

}  // namespace zv
