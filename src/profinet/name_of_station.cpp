#include "profinet/name_of_station.h"

#include <vector>

namespace zv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s, std::size_t count) {
    if (s.size() != count) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return out;
        start = p + 1;
    }
}

// "port-xyz" and "port-xyz-abcde" name ports in the LLDP sense and are reserved.
bool is_port_name(std::string_view label) {
    if (label.substr(0, 5) != "port-") return false;
    std::string_view rest = label.substr(5);
    if (rest.size() == 3) return all_digits(rest, 3);
    return rest.size() == 9 && all_digits(rest.substr(0, 3), 3) && rest[3] == '-' && all_digits(rest.substr(4), 5);
}

bool looks_like_address(std::string_view name) {
    auto parts = split(name, '.');
    if (parts.size() != 4) return false;
    for (auto p : parts) {
        if (p.empty()) return false;
        for (char c : p)
            if (!is_digit(c)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> name_of_station_problem(std::string_view name, std::size_t max_length) {
    if (name.empty()) return "The name of station is empty.";
    bool upper = false;
    for (char c : name) upper = upper || (c >= 'A' && c <= 'Z');
    if (upper) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        std::string text = "The name of station holds upper-case letters; in lower case it would be \"" + lower + "\".";
        if (auto rest = name_of_station_problem(lower, max_length)) text += " " + *rest;
        return text;
    }
    if (name.size() > max_length)
        return "The name of station has " + std::to_string(name.size()) + " characters; at most " +
               std::to_string(max_length) + " are allowed.";
    for (auto label : split(name, '.')) {
        if (label.empty()) return std::string("The name of station has an empty label (\"..\", or \".\" at an end).");
        if (label.size() > 63)
            return "The label \"" + std::string(label) + "\" has more than 63 characters.";
        for (char c : label)
            if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '-'))
                return "The name of station holds \"" + std::string(1, c) +
                       "\"; only a-z, 0-9, \"-\" and \".\" are allowed.";
        if (label.front() == '-' || label.back() == '-')
            return "The label \"" + std::string(label) + "\" begins or ends with \"-\".";
    }
    if (is_port_name(split(name, '.').front()))
        return std::string("A name of the form \"port-xyz\" or \"port-xyz-abcde\" is reserved for ports.");
    if (looks_like_address(name)) return std::string("The name of station has the form of an IP address.");
    return std::nullopt;
}

}  // namespace zv
