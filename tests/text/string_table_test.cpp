/*
 * Checks the string table that holds the program's interface texts: its built-in English entries,
 * the grammar of language-file lines that override entries, how raw file bytes are decoded by
 * their byte order mark, and how Lng_Load picks a language file by name. Each test starts from a
 * freshly built English table and compares entries after applying lines or bytes, so an entry
 * changed by mistake is caught.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "text/string_table.h"

using zv::StringTable;

namespace {

// Build_Table fills the built-in English texts, which every test below uses as the baseline that
// overrides are measured against.
StringTable english() {
    StringTable t;
    t.Build_Table();
    return t;
}

}  // namespace

TEST(StringTable, BuiltInTableHasAllEntriesAndKnownTexts) {
    StringTable t = english();
    // All 3600 entries exist after Build_Table.
    ASSERT_EQ(t.size(), 3600u);
    EXPECT_EQ(t[9], "None Configuration Opened ");
    EXPECT_EQ(t[15], "New Configuration");
    EXPECT_EQ(t[306], " / ");
    EXPECT_EQ(t[2733], "Are you sure to delete the Row number %d");
    // Entry 3599 is the last one and is empty; 3600 and -1 lie outside the table and still read as
    // an empty string instead of failing.
    EXPECT_EQ(t[3599], "");
    EXPECT_EQ(t[3600], "");
    EXPECT_EQ(t[-1], "");
}

struct LineCase {
    const char* line;
    int entry;          // entry expected to change, or -1 when the line is ignored
    const char* text;   // its new text
};

class LngLine : public ::testing::TestWithParam<LineCase> {};

// t receives the line while before stays untouched. Every entry is compared, so a line that
// changes any entry besides the expected one fails, and an expected entry of -1 means no entry may
// change.
TEST_P(LngLine, AppliesTheGrammar) {
    const LineCase& c = GetParam();
    StringTable t = english();
    const StringTable before = english();
    t.apply_line(c.line);
    for (int i = 0; i < StringTable::kSize; ++i) {
        if (i == c.entry)
            EXPECT_EQ(t[i], c.text) << "entry " << i;
        else
            EXPECT_EQ(t[i], before[i]) << "entry " << i << " changed by: " << c.line;
    }
}

// Per these cases, the key must be upper-case STR, optionally after blanks, followed by digits
// (leading zeros allowed), and only 0..3599 is accepted. The first "=" splits key from value, and
// the value is trimmed. An empty or comment-only value leaves the entry alone. With no blank
// before "=", the digit next to it is dropped, so "STR15=" and "STR12=" both reach entry 1. A ¶
// keeps the blanks beside it and ends the value, a lone ¶ sets the entry to "", and "/#/" starts a
// comment.
INSTANTIATE_TEST_SUITE_P(
    Grammar, LngLine,
    ::testing::Values(
        LineCase{"STR15 = Nuova Configurazione", 15, "Nuova Configurazione"},
        LineCase{"STR15= Nuova", 1, "Nuova"},                 // the digit before "=" is lost
        LineCase{"STR12= Info", 1, "Info"},
        LineCase{"STR15  =  Nuova", 15, "Nuova"},
        LineCase{"STR0015 = Zeros", 15, "Zeros"},
        LineCase{"str15 = lower", -1, ""},
        LineCase{" \t STR15 = Indented", 15, "Indented"},
        LineCase{"STR3600 = Out", -1, ""},
        LineCase{"STR-1 = Out", -1, ""},
        LineCase{"STR3599 = Last", 3599, "Last"},
        LineCase{"STR15 =", -1, ""},
        LineCase{"STR15 =    ", -1, ""},
        LineCase{"STR15 Nuova", -1, ""},                      // no "="
        LineCase{"STR = x", -1, ""},                          // no number
        LineCase{"STRx5 = x", -1, ""},
        LineCase{"STR9 = \xC2\xB6None Configuration Opened \xC2\xB6", 9, "None Configuration Opened "},
        LineCase{"STR9 = \xC2\xB6  lead", 9, "  lead"},
        LineCase{"STR9 = \xC2\xB6", 9, ""},
        LineCase{"STR9 = text /#/ comment \xC2\xB6", 9, "text"},
        LineCase{"STR9 = keep \xC2\xB6 tail", 9, "keep "},
        LineCase{"STR9 = /#/ only a comment", -1, ""},
        LineCase{"STR15 = a = b", 15, "a = b"},
        LineCase{"; comment line", -1, ""},
        LineCase{"[Section]", -1, ""}));

TEST(StringTable, LaterLineWinsAndLineEndsOfAllKinds) {
    StringTable t = english();
    // Lines end in CRLF, a lone CR or a lone LF; entry 15 is set twice and the later value stands.
    t.apply_language_bytes("STR15 = one\r\nSTR16 = two\rSTR17 = three\nSTR15 = four");
    EXPECT_EQ(t[15], "four");
    EXPECT_EQ(t[16], "two");
    EXPECT_EQ(t[17], "three");
}

TEST(StringTable, EncodingsByByteOrderMark) {
    const std::string text = "STR15 = Caf\xC3\xA9 \xC2\xB6";  // UTF-8 "Café ¶"
    struct Case {
        std::string bytes;
    };
    // The same line is built as UTF-16 behind its BOM in both byte orders: LE puts the low byte
    // first, BE the high byte first; each character fits in one code unit.
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    const std::u16string u = u"STR15 = Caf\u00E9 \u00B6";
    for (char16_t c : u) {
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c & 0xFF);
    }
    // There are four inputs: UTF-8 with BOM, UTF-16LE, UTF-16BE, and single-byte text with no BOM.
    // Each must come out as the same UTF-8 entry.
    for (const std::string& bytes : {"\xEF\xBB\xBF" + text, utf16le, utf16be,
                                     std::string("STR15 = Caf\xE9 \xB6")}) {
        StringTable t = english();
        t.apply_language_bytes(bytes);
        // The trailing ¶ ends the value, so the blank before it is kept.
        EXPECT_EQ(t[15], "Caf\xC3\xA9 ");
    }
    StringTable t = english();
    // These bytes carry no BOM and are read as Windows-1252, so 0x80 comes out as three UTF-8
    // bytes.
    t.apply_language_bytes("STR15 = \x80uro");  // Windows-1252 euro sign
    EXPECT_EQ(t[15], "\xE2\x82\xAC" "uro");
}

// Lng_Load takes the name by reference and rewrites it to the language actually loaded.
TEST(StringTable, LngLoadFallsBackToEnglish) {
    zvtest::TempDir dir;
    StringTable t;
    std::string name = "Italiano";
    // The folder is empty, so the name falls back to English and only the built-in texts are used.
    zv::Lng_Load(t, dir.path, name);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(t[15], "New Configuration");

    // When English is the fallback, English.lng is applied over the built-in table.
    zvtest::spit(dir / "English.lng", "STR15 = From English file\n");
    name = "Missing";
    zv::Lng_Load(t, dir.path, name);
    EXPECT_EQ(name, "English");
    EXPECT_EQ(t[15], "From English file");

    // When a file exists for the asked name, the table is rebuilt from the built-in texts and only
    // that file is applied.
    zvtest::spit(dir / "Italiano.lng", "STR16 = Apri\n");
    name = "Italiano";
    zv::Lng_Load(t, dir.path, name);
    EXPECT_EQ(name, "Italiano");
    EXPECT_EQ(t[15], "New Configuration");  // rebuilt, not layered on English.lng
    EXPECT_EQ(t[16], "Apri");

    // A name is a file name in the folder, never a path to elsewhere.
    zvtest::spit(dir / "sub/Evil.lng", "STR16 = Evil\n");
    // Each of these is refused as a language name. Loading it falls back to English, so entry 16
    // keeps its built-in text even though sub/Evil.lng sets it.
    for (const char* path : {"sub/Evil", "../Evil", "/etc/passwd", "..", ".", ""}) {
        EXPECT_FALSE(zv::is_language_name(path)) << path;
        name = path;
        zv::Lng_Load(t, dir.path, name);
        EXPECT_EQ(name, "English") << path;
        EXPECT_EQ(t[16], "Open Configuration") << path;
    }
    // Plain names and non-ASCII names with blanks are accepted.
    EXPECT_TRUE(zv::is_language_name("Deutsch"));
    EXPECT_TRUE(zv::is_language_name("Portugu\xC3\xAAs do Brasil"));
}
