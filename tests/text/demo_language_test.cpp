#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "text/file_io.h"
#include "text/string_table.h"
#include "text/text_util.h"

// The shipped English.lng is the translators' template: loading it must give
// exactly the built-in texts, blanks and all.
TEST(DemoLanguage, EnglishFileEqualsBuiltInTexts) {
    zv::StringTable builtin, loaded;
    builtin.Build_Table();
    loaded.Build_Table();
    for (int i = 0; i < zv::StringTable::kSize; ++i) loaded.apply_line("STR" + std::to_string(i) + " = \xC2\xB6" "x\xC2\xB6");
    loaded.Lng_Parse(ZV_SOURCE_DIR "/demo/LANGUAGE/English.lng");
    for (int i = 0; i < zv::StringTable::kSize; ++i) {
        if (!builtin[i].empty()) {
            EXPECT_EQ(loaded[i], builtin[i]) << "entry " << i;
        }
    }
}

TEST(DemoLanguage, ItalianTranslatesTheMainWindow) {
    zv::StringTable t;
    t.Build_Table();
    t.Lng_Parse(ZV_SOURCE_DIR "/demo/LANGUAGE/Italiano.lng");
    EXPECT_EQ(t[15], "Nuova configurazione");
    EXPECT_EQ(t[9], "Nessuna configurazione aperta ");
    EXPECT_EQ(t[106], "Errore! Nome non valido: la cartella esiste gi\xC3\xA0");
}

namespace {

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
}

}  // namespace

// The shipped translations: each declares its encoding with a byte-order mark;
// every line is blank, a comment, a section header or sets exactly the entry
// its number names (a line written "STR12= x" would set entry 1); and every
// text keeps what callers rely on: no empty caption, the blanks at the ends
// of the English text (fragments are joined) and its "%d" placeholders.
TEST(DemoLanguage, TranslationsParseAndKeepBlanksAndPlaceholders) {
    zv::StringTable builtin;
    builtin.Build_Table();
    for (const char* name : {"Deutsch", "Italiano"}) {
        SCOPED_TRACE(name);
        const std::string bytes = zv::read_file(std::string(ZV_SOURCE_DIR "/demo/LANGUAGE/") + name + ".lng");
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        zv::StringTable t;
        t.Build_Table();
        const auto lines = zv::language_file_lines(bytes);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = zv::trim_copy(lines[i]);
            if (line.empty() || line[0] == ';' || line[0] == '[') continue;
            size_t digits = 3;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
            const int written = line.compare(0, 3, "STR") == 0 && digits > 3 ? std::stoi(line.substr(3, digits - 3)) : -2;
            EXPECT_EQ(t.apply_line(lines[i]), written) << "line " << i + 1 << ": " << line;
        }
        for (int n = 0; n < zv::StringTable::kSize; ++n) {
            const std::string& en = builtin[n];
            const std::string& tr = t[n];
            if (en.empty()) continue;
            EXPECT_FALSE(tr.empty()) << "entry " << n;
            if (tr.empty()) continue;
            EXPECT_EQ(en.front() == ' ', tr.front() == ' ') << "entry " << n << ": [" << tr << "]";
            EXPECT_EQ(en.back() == ' ', tr.back() == ' ') << "entry " << n << ": [" << tr << "]";
            EXPECT_EQ(count_of(en, "%d"), count_of(tr, "%d")) << "entry " << n << ": " << tr;
        }
    }
}

// A text one translation leaves in English while the other translates it is
// an oversight, unless it is a word the language itself uses.
TEST(DemoLanguage, NoTextLeftInEnglishThatTheOtherLanguageTranslates) {
    zv::StringTable en, de, it;
    en.Build_Table();
    de.Build_Table();
    it.Build_Table();
    de.Lng_Parse(ZV_SOURCE_DIR "/demo/LANGUAGE/Deutsch.lng");
    it.Lng_Parse(ZV_SOURCE_DIR "/demo/LANGUAGE/Italiano.lng");
    // Words German or Italian use as they are (a new one goes here).
    const std::set<std::string> same_word = {"Name", "Position", "Slot", "slot", "Subslot", "subslot", "N",  "No",
                                             "PROFINET", "Master", "IO", "Check", "Hex", "Bits"};
    auto only_same_words = [&](const std::string& text) {
        std::string word;
        for (char c : text + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
            } else if (!word.empty()) {
                if (!same_word.count(word)) return false;
                word.clear();
            }
        }
        return true;
    };
    for (int n = 0; n < zv::StringTable::kSize; ++n) {
        if (en[n].empty() || only_same_words(en[n])) continue;
        EXPECT_FALSE(it[n] == en[n] && de[n] != en[n]) << "Italiano entry " << n << ": " << en[n];
        EXPECT_FALSE(de[n] == en[n] && it[n] != en[n]) << "Deutsch entry " << n << ": " << en[n];
    }
}
