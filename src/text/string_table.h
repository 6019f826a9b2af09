#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The numbered user-interface texts. Empty until the first Build_Table; after
// it always exactly kSize entries.
class StringTable {
public:
    static constexpr int kSize = 3600;

    void Build_Table();
    // Applies every line of a language file; an unreadable file changes nothing
    // and its reason goes to stderr.
    void Lng_Parse(const std::filesystem::path& file);
    // The same for a file's bytes already in memory; returns the numbers of the
    // entries its lines set, in line order.
    std::vector<int> apply_language_bytes(std::string_view bytes);
    // One line of a language file, already decoded to UTF-8: the entry it set,
    // or -1 when the line is ignored.
    int apply_line(std::string_view line);

    // Entry n, or an empty text for a number outside the table.
    const std::string& operator[](int n) const;
    size_t size() const { return entries_.size(); }

private:
    std::vector<std::string> entries_;
};

// The built-in English texts, built on first use: for output that stays English
// whatever the user's language.
const StringTable& builtin_texts();

// A language file's lines as UTF-8, its encoding taken from the byte-order mark.
std::vector<std::string> language_file_lines(std::string_view bytes);

// A language is named by a plain file name in the language folder: no folder
// part, not "." or "..".
bool is_language_name(std::string_view name);

// Rebuilds the table in English and applies Language_Name's file; falls back to
// English.lng, and then to the built-in texts, setting Language_Name to "English".
void Lng_Load(StringTable& table, const std::filesystem::path& Language_Path, std::string& Language_Name);

}  // namespace zv
