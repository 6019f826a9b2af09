/*
 * Checks and builds PROFINET names of station. name_of_station_problem tests a name against the
 * rule in a fixed order and returns the message for the first problem found. name_of_station_from
 * turns any text into a name, then adds numeric suffixes until the result is free and passes that
 * same check.
 */
#include "profinet/name_of_station.h"

#include <algorithm>

#include "text/encoding.h"
#include "text/text_util.h"

namespace zv {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_allowed(char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-'; }

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// Splits at every separator and keeps empty pieces: "a..b" gives "a", "", "b", and an empty string
// gives one empty piece. The views point into s.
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
    // E.g. "port-001" and "port-001-00002" match, while "port-01" does not.
    if (label.substr(0, 5) != "port-") return false;
    std::string_view rest = label.substr(5);
    if (rest.size() == 3) return all_digits(rest);
    return rest.size() == 9 && all_digits(rest.substr(0, 3)) && rest[3] == '-' && all_digits(rest.substr(4));
}

// n.n.n.n with every n from 0 to 999: what a resolver could take for an address.
bool looks_like_address(std::string_view name) {
    auto parts = split(name, '.');
    return parts.size() == 4 &&
           std::all_of(parts.begin(), parts.end(), [](std::string_view p) { return all_digits(p) && p.size() <= 3; });
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<std::string> name_of_station_problem(std::string_view name, std::size_t max_length,
                                                   const StringTable& t) {
    if (name.empty()) return t[3410];
    // Upper case is reported with the lower-case form. The lower-case name is then checked again,
    // and its remaining problems are appended to the same message.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        const std::string lower = lower_ascii(name);
        std::string text = format_args(t[3411], {lower});
        if (auto rest = name_of_station_problem(lower, max_length, t)) text += " " + *rest;
        return text;
    }
    // Length counts UTF-8 characters, while the 63 limit below counts a label's bytes.
    if (const std::size_t n = utf8_length(name); n > max_length)
        return format_args(t[3412], {std::to_string(n), std::to_string(max_length)});
    for (auto label : split(name, '.')) {
        if (label.empty()) return t[3413];
        if (label.size() > 63) return format_args(t[3414], {label});
        for (std::size_t i = 0; i < label.size(); ++i)
            if (!is_allowed(label[i]))
                return format_args(t[3415], {label.substr(i, utf8_char_size(label, i))});
        if (label.front() == '-' || label.back() == '-') return format_args(t[3416], {label});
    }
    // Only the first label is tested as a port name.
    if (is_port_name(split(name, '.').front())) return t[3417];
    if (looks_like_address(name)) return t[3418];
    return std::nullopt;
}

std::string name_of_station_from(std::string_view text, const std::vector<std::string>& taken,
                                 std::size_t max_length) {
    // Each character outside the rule becomes one "-", a multi-byte one too.
    std::string raw;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_char_size(text, i);
        // A multi-byte character becomes '?', which is not allowed and so turns into "-". Dots are
        // kept as label separators.
        const char c = n == 1 ? lower_ascii(text.substr(i, 1))[0] : '?';
        raw += is_allowed(c) || c == '.' ? c : '-';
        i += n;
    }
    // Labels without "-" at their ends; empty labels dropped.
    auto tidy = [](std::string_view s) {
        std::string out;
        for (std::string_view label : split(s, '.')) {
            while (!label.empty() && label.front() == '-') label.remove_prefix(1);
            while (!label.empty() && label.back() == '-') label.remove_suffix(1);
            // Cutting a label to 63 can leave a trailing "-", hence the second trim.
            label = label.substr(0, 63);
            while (!label.empty() && label.back() == '-') label.remove_suffix(1);
            if (label.empty()) continue;
            if (!out.empty()) out += '.';
            out += label;
        }
        return out;
    };
    std::string base = tidy(raw);
    if (base.empty()) base = "device";
    auto is_taken = [&](const std::string& name) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::string& other) { return iequals_ascii(trim(other), name); });
    };
    // E.g. "KD4 Servo" gives "kd4-servo"; if "KD4-Servo" is in taken, the next try is
    // "kd4-servo-2". The base is first shortened by the suffix length, to 29 characters for "-2"
    // with a limit of 31. It is tidied again in case the cut ends a label with "-".
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? "" : "-" + std::to_string(n);
        const std::string name = tidy(base.substr(0, max_length - std::min(max_length, suffix.size()))) + suffix;
        if (!name.empty() && !is_taken(name) && !name_of_station_problem(name, max_length)) return name;
    }
}

}  // namespace zv
