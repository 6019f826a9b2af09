#include "text/string_table.h"

#include <iostream>
#include <system_error>

#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {
namespace {

struct BuiltinEntry {
    int number;
    const char* text;
};

constexpr BuiltinEntry kBuiltin[] = {
#include "text/builtin_strings.inc"
};

// Every built-in entry has its place in the table, in rising order.
constexpr bool builtin_numbers_fit() {
    int last = -1;
    for (const auto& e : kBuiltin) {
        if (e.number <= last || e.number >= StringTable::kSize) return false;
        last = e.number;
    }
    return true;
}
static_assert(builtin_numbers_fit(), "a built-in text is numbered outside the table or out of order");

constexpr char16_t kGuard = u'\u00B6';

std::u16string_view trim16(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32) ++b;
    while (e > b && s[e - 1] <= 32) --e;
    return s.substr(b, e - b);
}

}  // namespace

void StringTable::Build_Table() {
    entries_.assign(kSize, std::string());
    for (const auto& e : kBuiltin) entries_[e.number] = e.text;
}

const StringTable& builtin_texts() {
    static const StringTable table = [] {
        StringTable t;
        t.Build_Table();
        return t;
    }();
    return table;
}

int StringTable::apply_line(std::string_view line_utf8) {
    if (entries_.size() != kSize) return -1;
    const std::u16string whole = utf8_to_utf16(line_utf8);
    std::u16string_view line = trim16(whole);
    if (line.substr(0, 3) != u"STR") return -1;
    size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) return -1;
    // Positions from 1: the number runs from 4 to p - 2; the character just
    // before "=" is never part of it.
    size_t p = eq + 1;
    std::u16string_view number = p >= 5 ? line.substr(3, p - 5) : std::u16string_view();
    auto value = parse_decimal(utf16_to_utf8(trim16(number)));
    if (!value || *value < 0 || *value >= kSize) return -1;

    std::u16string_view text = trim16(line.substr(eq + 1));
    if (text.empty()) return -1;
    if (size_t c = text.find(u"/#/"); c != std::u16string_view::npos) text = trim16(text.substr(0, c));
    // A text that is nothing but a comment keeps the entry as it was, like an empty text.
    if (text.empty()) return -1;
    if (text.front() == kGuard) text.remove_prefix(1);
    if (size_t g = text.find(kGuard); g != std::u16string_view::npos) text = text.substr(0, g);
    entries_[static_cast<size_t>(*value)] = utf16_to_utf8(text);
    return static_cast<int>(*value);
}

std::vector<std::string> language_file_lines(std::string_view bytes) {
    const std::string text = decode_text_file(bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::vector<int> StringTable::apply_language_bytes(std::string_view bytes) {
    std::vector<int> set;
    for (const std::string& line : language_file_lines(bytes))
        if (int n = apply_line(line); n >= 0) set.push_back(n);
    return set;
}

namespace {

// False when the file is not there. One that is there but cannot be read counts
// as missing too, as the language falls back to English either way; its reason
// goes to stderr so the cause can be found.
bool apply_language_file(StringTable& table, const std::filesystem::path& file) {
    try {
        const auto bytes = read_file_if_present(file);
        if (!bytes) return false;
        table.apply_language_bytes(*bytes);
        return true;
    } catch (const Error& e) {
        std::cerr << "Language file ignored: " << e.what() << "\n";
        return false;
    }
}

}  // namespace

void StringTable::Lng_Parse(const std::filesystem::path& file) { apply_language_file(*this, file); }

const std::string& StringTable::operator[](int n) const {
    static const std::string kEmpty;
    if (n < 0 || static_cast<size_t>(n) >= entries_.size()) return kEmpty;
    return entries_[static_cast<size_t>(n)];
}

bool is_language_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void Lng_Load(StringTable& table, const std::filesystem::path& Language_Path, std::string& Language_Name) {
    table.Build_Table();
    // A name that is a path would read a file from anywhere: taken as no language.
    if (is_language_name(Language_Name) && apply_language_file(table, Language_Path / (Language_Name + ".lng"))) return;
    Language_Name = "English";
    apply_language_file(table, Language_Path / "English.lng");
}

}  // namespace zv
