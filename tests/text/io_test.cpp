#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/test_support.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/xml_util.h"

TEST(FileIo, AtomicWriteReplacesAndLeavesNoTemporaries) {
    zvtest::TempDir dir;
    zv::write_file_atomic(dir / "a.bin", "first");
    zv::write_file_atomic(dir / "a.bin", std::string("se\0cond", 7));
    EXPECT_EQ(zvtest::slurp(dir / "a.bin"), std::string("se\0cond", 7));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    EXPECT_THROW(zv::write_file_atomic(dir / "missing/a.bin", "x"), zv::Error);
}

TEST(FileIo, AllOrNothingWhenOneFileFails) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "one", "old");
    EXPECT_THROW(zv::write_files_atomic({{dir / "one", "new"}, {dir / "nodir/two", "new"}}), zv::Error);
    EXPECT_EQ(zvtest::slurp(dir / "one"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(Xml, IllFormedNamesFileReasonAndOffset) {
    pugi::xml_document doc;
    try {
        zv::load_xml_bytes(doc, "<a><b></a>", "x.xml");
        FAIL();
    } catch (const zv::Error& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("x.xml"), std::string::npos);
        EXPECT_NE(m.find("at byte"), std::string::npos);
    }
}

TEST(Encoding, CodeUnitBytesAndCodePage) {
    EXPECT_EQ(zv::to_code_unit_bytes("A\xC3\xA9\xE2\x82\xAC"), "A\xE9\xAC");  // é -> E9, € (U+20AC) -> AC
    EXPECT_EQ(zv::utf8_to_cp1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"), "\x80\xE9?");
    EXPECT_EQ(zv::cp1252_to_utf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(zv::utf16_to_utf8(zv::utf8_to_utf16("\xF0\x9F\x98\x80 ok")), "\xF0\x9F\x98\x80 ok");
    EXPECT_EQ(zv::utf8_to_utf16("\xFF"), std::u16string(1, u'\uFFFD'));
}

TEST(Encoding, SearchFoldDropsCaseAndAccents) {
    const std::pair<const char*, const char*> cases[] = {
        {"Servo 400 V", "servo 400 v"},
        {"\xC3\x9C" "berwachung Gr\xC3\xB6\xC3\x9F" "e", "uberwachung grosse"},  // Überwachung Größe
        {"\xC3\x89T\xC3\x89 \xC3\x86RO", "ete aero"},                           // ÉTÉ ÆRO
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x92uvre", "lodz oeuvre"},           // Łódź Œuvre
        {"e\xCC\x81" "cole", "ecole"},                                          // e + combining acute
        {"\xCE\xA3\xCE\xA9 \xD0\x96\xD0\x81", "\xCF\x83\xCF\x89 \xD0\xB6\xD1\x91"},  // ΣΩ ЖЁ lowered
        {"1 \xC3\x97 2 \xE2\x82\xAC", "1 \xC3\x97 2 \xE2\x82\xAC"},                  // signs kept
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(zv::search_fold(in), out) << in;
}

// What stands where a file is expected decides: its bytes, "absent" for the
// caller's defaults, or an error that names the file and why. Never a hang on a
// pipe, never an allocation of whatever size a folder reports.
TEST(FileIo, ReadsOnlyRegularFilesWithinTheBound) {
    namespace fs = std::filesystem;
    zvtest::TempDir dir;
    zvtest::spit(dir / "plain", "abc");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "loop", dir / "loop");
    zvtest::spit(dir / "big", std::string(11, 'x'));
    struct Case {
        const char* name;
        const char* bytes;   // nullptr: read_file_if_present gives nothing
        const char* reason;  // non-empty: both readers throw this
    } cases[] = {
        {"plain", "abc", ""},
        {"absent", nullptr, "no such file"},
        {"dangling", nullptr, "no such file"},
        {"folder", nullptr, "it is a folder"},
        {"pipe", nullptr, "it is a named pipe"},
        {"loop", nullptr, "symbolic links"},
        {"big", nullptr, "11 bytes, more than the 10"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / c.name;
        const bool absent = !c.bytes && std::string(c.reason) == "no such file";
        try {
            auto got = zv::read_file_if_present(file, 10);
            EXPECT_TRUE(c.bytes || absent) << c.name << " read as present";
            if (c.bytes) EXPECT_EQ(got, std::string(c.bytes)) << c.name;
            if (absent) EXPECT_FALSE(got) << c.name;
        } catch (const zv::Error& e) {
            EXPECT_FALSE(c.bytes || absent) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        if (*c.reason) {
            try {
                zv::read_file(file, 10);
                ADD_FAILURE() << c.name << " read";
            } catch (const zv::Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
        }
    }
}

TEST(FileIo, UnreadableFileIsAnErrorNotAMissingFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    zvtest::TempDir dir;
    zvtest::spit(dir / "secret", "x");
    std::filesystem::permissions(dir / "secret", std::filesystem::perms::none);
    try {
        zv::read_file_if_present(dir / "secret");
        ADD_FAILURE();
    } catch (const zv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
}
