/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and a one-byte-per-code-unit form, and folds
 * text for searches. next_code_point is the single UTF-8 decoder: validation, character sizing,
 * UTF-16 conversion, code page conversion and folding all go through it, and every malformed
 * sequence becomes U+FFFD. ascii_end lets callers skip runs of ASCII quickly. append_utf8 is the
 * single encoder. The fixed tables map the code page's 0x80..0x9F bytes and give the base letters
 * used by search_fold.
 */
#include "text/encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zv {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, kept as their C1 code point.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks the shortest form by range. For example, U+00E9 is below 0x800, so it becomes the two
// bytes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at i, advancing i; malformed input yields U+FFFD.
char32_t next_code_point(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size().
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    // A lone continuation byte, or a lead byte of 0xF8 or above, gives -1.
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The lead byte keeps its payload bits: the mask is 0x1F for two-byte sequences, 0x0F for
    // three and 0x07 for four.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so the next call reads it again as a
        // possible lead byte.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // This refuses overlong forms, for example 0xC0 0x80 decoding to 0 (below 0x80), as well as
    // values beyond U+10FFFF and surrogates.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // A trailing odd byte is dropped. In little-endian order, the bytes 0x41 0x00 give the unit
    // 0x0041.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    }
    return utf16_to_utf8(units);
}

}  // namespace

// Eight bytes at a time while they are all ASCII: most of a device description is.
size_t ascii_end(std::string_view s, size_t i) {
    // memcpy loads eight bytes without an alignment requirement, and the mask tests each byte's
    // high bit. For 20 ASCII bytes, two words cover 16 and the byte loop below takes the last 4.
    while (i + 8 <= s.size()) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

bool is_valid_utf8(std::string_view s) {
    // ASCII runs are skipped between characters, so only non-ASCII sequences are decoded.
    for (size_t i = ascii_end(s, 0); i < s.size(); i = ascii_end(s, i)) {
        size_t start = i;
        char32_t cp = next_code_point(s, i);
        // U+FFFD written out is three bytes; a malformed sequence yields it from fewer.
        if (cp == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

size_t utf8_char_size(std::string_view s, size_t at) {
    size_t i = at;
    const char32_t cp = next_code_point(s, i);
    // A malformed sequence counts as one byte, so a caller stepping by this size moves past each
    // bad byte one at a time.
    if (cp == 0xFFFD && !(i - at == 3 && s.substr(at, 3) == "\xEF\xBF\xBD")) return 1;
    return i - at;
}

std::string_view utf8_prefix(std::string_view s, size_t count) {
    size_t at = 0;
    // count 0 gives an empty view, and a count beyond the text gives the whole text.
    for (; at < s.size() && count > 0; --count) at += utf8_char_size(s, at);
    return s.substr(0, at);
}

size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    // The reserve is a guess of one extra byte per eight for non-ASCII characters.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size();) {
        size_t end = ascii_end(bytes, i);
        out.append(bytes.data() + i, end - i);
        if (end == bytes.size()) break;
        auto b = static_cast<unsigned char>(bytes[end]);
        char16_t cp = b;
        // Bytes 0xA0..0xFF and the table's zero entries keep their own value as the code point.
        // For example, 0xE9 becomes U+00E9.
        if (b < 0xA0 && kCp1252High[b - 0x80] != 0) cp = kCp1252High[b - 0x80];
        append_utf8(out, cp);
        i = end + 1;
    }
    return out;
}

std::string decode_text_file(std::string_view bytes) {
    // The byte-order marks are tested in this order. A UTF-8 text after its mark is passed through
    // as it is.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return utf16_bytes_to_utf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return utf16_bytes_to_utf8(bytes.substr(2), true);
    return cp1252_to_utf8(bytes);
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = next_code_point(utf8, i);
        // Characters above the BMP become a surrogate pair. For U+1F600, 0xF600 gives 0xD83D
        // followed by 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view u) {
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t cp = u[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

std::string to_code_unit_bytes(std::string_view utf8) {
    std::u16string u = utf8_to_utf16(utf8);
    std::string out(u.size(), '\0');
    // Only the low byte of each code unit is kept, so U+20AC becomes 0xAC, and each half of a
    // surrogate pair becomes one byte.
    for (size_t i = 0; i < u.size(); ++i) out[i] = static_cast<char>(u[i] & 0xFF);
    return out;
}

std::string utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = next_code_point(utf8, i);
        // Code points 0..0x7F and 0xA0..0xFF are the same byte in the code page.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char c = '?';
        // The search is linear over 32 entries. Code points below 0x80 never reach it, so the zero
        // entries cannot match.
        for (size_t k = 0; k < kCp1252High.size(); ++k)
            if (kCp1252High[k] == cp) c = static_cast<char>(0x80 + k);
        out += c;
    }
    return out;
}

namespace {

// Base letters of U+0100..U+017F (Latin Extended-A); the ligatures are handled apart.
constexpr std::string_view kLatinExtA =
    "aaaaaa" "cccccccc" "dddd" "eeeeeeeeee" "gggggggg" "hhhh" "iiiiiiiiii" "ii" "jj" "kkk" "llllllllll"
    "nnnnnnnnn" "oooooo" "oo" "rrrrrr" "ssssssss" "tttttt" "uuuuuuuuuuuu" "ww" "yyy" "zzzzzz" "s";
// The table holds exactly one letter for each of the 128 code points from U+0100 to U+017F.
static_assert(kLatinExtA.size() == 0x80);

// U+00C0..U+00FF; '*' marks the signs kept as they are, '#' the letters spelt with two.
constexpr std::string_view kLatin1 = "aaaaaa#ceeeeiiiidnooooo*ouuuuy#" "#aaaaaa#ceeeeiiiidnooooo*ouuuuy#y";
// The table holds exactly one entry for each of the 64 code points from U+00C0 to U+00FF.
static_assert(kLatin1.size() == 0x40);

}  // namespace

// ASCII is lowered byte by byte without decoding. Other characters are decoded and then mapped by
// range, and any that no range matches are written back unchanged.
std::string search_fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            ++i;
            continue;
        }
        char32_t cp = next_code_point(s, i);
        if (cp >= 0xC0 && cp <= 0xFF) {
            const char c = kLatin1[cp - 0xC0];
            if (c == '#') {
                // Of the letters marked '#', 0xC6 and 0xE6 give "ae", 0xDF gives "ss", and the
                // rest give "th".
                out += cp == 0xC6 || cp == 0xE6 ? "ae" : cp == 0xDF ? "ss" : "th";
                continue;
            }
            // Signs marked '*' fall through to the end and are written unchanged.
            if (c != '*') {
                out += c;
                continue;
            }
        } else if (cp >= 0x100 && cp <= 0x17F) {
            if (cp == 0x132 || cp == 0x133) {
                out += "ij";
            } else if (cp == 0x152 || cp == 0x153) {
                out += "oe";
            } else {
                // The index is cp - 0x100, so U+0101 reads entry 1.
                out += kLatinExtA[cp - 0x100];
            }
            continue;
        } else if (cp >= 0x300 && cp <= 0x36F) {
            continue;  // combining accents
        } else if ((cp >= 0x391 && cp <= 0x3A9) || (cp >= 0x410 && cp <= 0x42F)) {
            // In these ranges, each capital's small letter lies 0x20 higher.
            cp += 0x20;
        } else if (cp >= 0x400 && cp <= 0x40F) {
            // The small letters for U+0400..U+040F lie 0x50 higher.
            cp += 0x50;
        }
        append_utf8(out, cp);
    }
    return out;
}

}  // namespace zv
