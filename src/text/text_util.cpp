/*
 * String helpers used throughout the program for trimming, ASCII case handling, strict number
 * parsing, message templates, cutting quoted values and dotted IPv4 addresses. trim works on views
 * and does not allocate; callers that need to keep a trimmed result use trim_copy. format_args and
 * quoted both cut values through clip_value, and Check_IP_Address builds on trim and
 * parse_decimal.
 */
#include "text/text_util.h"

#include <charconv>

namespace zv {

// Bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above are never trimmed. The result
// views s, so s must outlive it.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return s.substr(b, e - b);
}

std::string trim_copy(std::string_view s) { return std::string(trim(s)); }

// "ABC" and "abc" are equal in upper case, so the raw bytes decide, and "ABC" sorts first because
// 'A' < 'a'.
bool less_ignoring_case(std::string_view a, std::string_view b) {
    const std::string ua = to_upper_ascii(a), ub = to_upper_ascii(b);
    return ua != ub ? ua < ub : a < b;
}

// Only a..z change; every other byte is copied as it is.
std::string to_upper_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Comparing sizes first skips both copies when the lengths differ.
bool iequals_ascii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && to_upper_ascii(a) == to_upper_ascii(b);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Is_TRUE(std::string_view s) {
    // Called for every flag attribute of a device description: no allocation.
    std::string_view t = trim(s);
    if (t.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = t[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != "TRUE"[i]) return false;
    }
    return true;
}

// The sign is checked by hand and only the digits go to from_chars, which takes no '+'. A value
// too large for long long makes from_chars fail, so the result is nothing.
std::optional<long long> parse_decimal(std::string_view s) {
    if (s.empty()) return std::nullopt;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return std::nullopt;
    long long v = 0;
    auto digits = s.substr(i);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return s[0] == '-' ? -v : v;
}

// Only the first "%d" is replaced: "%d of %d" with 3 gives "3 of %d".
std::string format_d(std::string_view templ, long long value) {
    std::string out;
    size_t pos = templ.find("%d");
    if (pos == std::string_view::npos) return std::string(templ);
    out.append(templ.substr(0, pos));
    out.append(std::to_string(value));
    out.append(templ.substr(pos + 2));
    return out;
}

// A single pass over the template. "%2 %1" with {"a", "b"} gives "b a", while "%5" with two values
// and "%0" are copied as they stand.
std::string format_args(std::string_view templ, std::initializer_list<std::string_view> values) {
    std::string out;
    for (size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c == '%' && i + 1 < templ.size() && templ[i + 1] >= '1' && templ[i + 1] <= '9') {
            const size_t k = static_cast<size_t>(templ[i + 1] - '1');
            if (k < values.size()) {
                out += clip_value(values.begin()[k]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Only lead bytes are counted. Text of exactly 200 characters comes back whole; at the 201st lead
// byte the text is cut just before it and the UTF-8 ellipsis is appended.
std::string clip_value(std::string_view value) {
    size_t chars = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Each character starts on a byte that is not a continuation byte.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        if (chars++ == kQuotedChars) return std::string(value.substr(0, i)) + "\xE2\x80\xA6";
    }
    return std::string(value);
}

std::string quoted(std::string_view value) { return "\"" + clip_value(value) + "\""; }

// The first three groups end at dots and the fourth takes the rest, so "1.2.3.4.5" fails on "4.5".
// A group that does not parse counts as 1000 and fails. When there are fewer than three dots,
// parts is left untouched; otherwise it is filled even when false is returned.
bool Check_IP_Address(std::string_view text, std::array<std::string, 4>& parts) {
    std::string_view t = trim(text);
    std::array<std::string, 4> p;
    for (int i = 0; i < 3; ++i) {
        size_t dot = t.find('.');
        if (dot == std::string_view::npos) return false;
        p[static_cast<size_t>(i)] = trim_copy(t.substr(0, dot));
        t = trim(t.substr(dot + 1));
    }
    p[3] = trim_copy(t);
    bool ok = true;
    for (const auto& part : p) {
        long long v = parse_decimal(part).value_or(1000);
        if (v < 0 || v > 255) ok = false;
    }
    parts = p;
    return ok;
}

bool Check_IP_Address(std::string_view text) {
    std::array<std::string, 4> parts;
    return Check_IP_Address(text, parts);
}

bool IP_Address_To_Bytes(std::string_view text, std::array<uint8_t, 4>& bytes) {
    if (text.empty()) return true;
    bool error = false;
    std::string_view rest = text;
    for (size_t i = 0; i < 4; ++i) {
        size_t dot = rest.find('.');
        std::string_view part = i == 3 ? rest : (dot == std::string_view::npos ? std::string_view() : rest.substr(0, dot));
        long long v = parse_decimal(part).value_or(-1);
        if (v >= 0 && v <= 255) {
            bytes[i] = static_cast<uint8_t>(v);
        } else {
            bytes[i] = 0;
            error = true;
        }
        if (dot != std::string_view::npos) rest = rest.substr(dot + 1);
    }
    return error;
}


}  // namespace zv
