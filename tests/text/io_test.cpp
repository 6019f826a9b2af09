/*
 * Tests file I/O, XML loading and text encoding. write_file_atomic and write_files_atomic replace
 * files whole through temporaries named like ".a.xml.tmp42". They leave no temporaries behind, and
 * on failure they keep the old contents. read_file and read_file_if_present accept only regular
 * files within a byte bound, and their errors name the file and the reason. not_a_regular_file
 * says what stands at a path. refuse_link_out_of and write_project_file refuse symbolic links that
 * lead out of a root folder. All fixtures live in a TempDir.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "common/test_support.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/xml_util.h"

TEST(FileIo, AtomicWriteReplacesAndLeavesNoTemporaries) {
    zvtest::TempDir dir;
    zv::write_file_atomic(dir / "a.bin", "first");
    // Seven bytes with an embedded NUL: the write keeps every byte.
    zv::write_file_atomic(dir / "a.bin", std::string("se\0cond", 7));
    EXPECT_EQ(zvtest::slurp(dir / "a.bin"), std::string("se\0cond", 7));
    // Only a.bin remains, so no temporary was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    // A missing parent folder raises zv::Error.
    EXPECT_THROW(zv::write_file_atomic(dir / "missing/a.bin", "x"), zv::Error);
}

TEST(FileIo, AllOrNothingWhenOneFileFails) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "one", "old");
    // The second file's folder is missing, so the whole batch fails: the first file keeps "old"
    // and no temporary remains.
    EXPECT_THROW(zv::write_files_atomic({{dir / "one", "new"}, {dir / "nodir/two", "new"}}), zv::Error);
    EXPECT_EQ(zvtest::slurp(dir / "one"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(Xml, IllFormedNamesFileReasonAndOffset) {
    pugi::xml_document doc;
    try {
        // The closing tag does not match; the message names the file and the byte offset.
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
    // € maps to 0x80 and é to 0xE9; a character with no code-page 1252 byte becomes '?'.
    EXPECT_EQ(zv::utf8_to_cp1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"), "\x80\xE9?");
    EXPECT_EQ(zv::cp1252_to_utf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
    // A four-byte UTF-8 sequence survives the round trip through UTF-16, and an invalid byte
    // becomes U+FFFD.
    EXPECT_EQ(zv::utf16_to_utf8(zv::utf8_to_utf16("\xF0\x9F\x98\x80 ok")), "\xF0\x9F\x98\x80 ok");
    EXPECT_EQ(zv::utf8_to_utf16("\xFF"), std::u16string(1, u'\uFFFD'));
}

TEST(Encoding, SearchFoldDropsCaseAndAccents) {
    // Latin letters lose their case and accents, and ß, Æ and Œ become two letters. A combining
    // mark is dropped. Greek and Cyrillic are only lowered, Ё keeping its dots. Signs stay, and an
    // invalid byte becomes U+FFFD.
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
    // Reading a named pipe would block, so the readers must refuse it by its type.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // A link that points to itself.
    fs::create_symlink(dir / "loop", dir / "loop");
    // Eleven bytes, one over the bound of 10 used below.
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
        // Only a path that does not exist or a dangling link reads as absent; every other failing
        // case must throw.
        const bool absent = !c.bytes && std::string(c.reason) == "no such file";
        try {
            auto got = zv::read_file_if_present(file, 10);
            EXPECT_TRUE(c.bytes || absent) << c.name << " read as present";
            if (c.bytes) {
                EXPECT_EQ(got, std::string(c.bytes)) << c.name;
            }
            if (absent) {
                EXPECT_FALSE(got) << c.name;
            }
        } catch (const zv::Error& e) {
            EXPECT_FALSE(c.bytes || absent) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The plain file has an empty reason and reads fine, so read_file is skipped for it.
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
        // The message carries the system's own wording for the failure.
        EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
}

TEST(FileIo, WriteNamesTheSystemsReasonAndClearsLeftovers) {
    namespace fs = std::filesystem;
    zvtest::TempDir dir;
    // What a killed write left, and what is no temporary of this file.
    zvtest::spit(dir / ".a.xml.tmp42", "left over");
    zvtest::spit(dir / ".b.xml.tmp42", "another file's");
    zv::write_file_atomic(dir / "a.xml", "new");
    EXPECT_FALSE(fs::exists(dir / ".a.xml.tmp42"));
    EXPECT_TRUE(fs::exists(dir / ".b.xml.tmp42"));

    // A file size limit stands in for a full disk: the write fails in the middle.
    struct rlimit old {};
    // The file size limit drops to 4 bytes. SIGXFSZ is ignored, so the oversized write fails with
    // an error instead of ending the process. Both settings are restored after the attempt.
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 4;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::string what;
    try {
        zv::write_file_atomic(dir / "a.xml", "longer than four bytes");
    } catch (const zv::Error& e) {
        what = e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // The message names the path and the system's reason, a.xml keeps "new", and only a.xml and
    // the other file's leftover remain.
    EXPECT_EQ(what, "Cannot write the file " + (dir / "a.xml").string() + ": File too large");
    EXPECT_EQ(zvtest::slurp(dir / "a.xml"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 2);
}

TEST(FileIo, NotARegularFileSaysWhatStandsThere) {
    namespace fs = std::filesystem;
    zvtest::TempDir dir;
    zvtest::spit(dir / "plain", "x");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("plain", dir / "link");
    fs::create_symlink("nowhere", dir / "dangling");
    // A link to a plain file is accepted, and a dangling link counts as missing.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", ""}, {"link", ""}, {"absent", "is missing"}, {"dangling", "is missing"},
        {"folder", "is a folder, not a file"}, {"pipe", "is a named pipe, not a file"},
    };
    for (auto [name, says] : cases) EXPECT_EQ(zv::not_a_regular_file(dir / name), says) << name;
    EXPECT_EQ(zv::not_a_regular_file("/dev/null"), "is a device, not a file");
}

// Only a link that leads out of the root is refused, wherever it stands on the way.
TEST(FileIo, LinksOutOfTheRootAreRefusedByName) {
    namespace fs = std::filesystem;
    zvtest::TempDir dir;
    // away leads to out. near and round stay inside the root, round by going up and back in.
    // file_away points out, dangling_away points out to nothing, and chain points to away.
    const fs::path root = dir / "root", out = dir / "out";
    fs::create_directories(root / "inner");
    fs::create_directories(out);
    fs::create_directory_symlink(out, root / "away");
    fs::create_directory_symlink("inner", root / "near");
    fs::create_directory_symlink("../root/inner", root / "round");
    fs::create_symlink(out / "f", root / "file_away");
    fs::create_symlink("inner/f", root / "file_near");
    fs::create_symlink(out / "none/f", root / "dangling_away");
    fs::create_directory_symlink(root / "away", root / "chain");
    const std::pair<const char*, const char*> cases[] = {
        {"plain.xml", nullptr},          {"inner/f", nullptr},       {"near/f", nullptr},
        {"round/f", nullptr},            {"file_near", nullptr},     {"missing/deeper/f", nullptr},
        {"away/f", "away"},              {"file_away", "file_away"}, {"dangling_away", "dangling_away"},
        {"chain/f", "chain"},
    };
    for (auto [target, link] : cases) {
        try {
            zv::refuse_link_out_of(root, root / target);
            EXPECT_EQ(link, nullptr) << target << " passed";
        } catch (const zv::Error& e) {
            ASSERT_NE(link, nullptr) << target << ": " << e.what();
            // The message begins with the refused link's path inside the root, for example
            // root/chain, not the final target.
            EXPECT_EQ(std::string(e.what()).rfind((root / link).string() + " is a link that leads out of the project folder", 0), 0u)
                << e.what();
        }
    }
    // Not below the root at all: none of its business.
    EXPECT_NO_THROW(zv::refuse_link_out_of(root / "inner", root / "away/f"));
    // The write through a link that leads out is refused, and out/f is never created; a link
    // inside the root is followed.
    EXPECT_THROW(zv::write_project_file(root / "file_away", "x"), zv::Error);
    EXPECT_FALSE(fs::exists(out / "f"));
    zv::write_project_file(root / "file_near", "x");
    EXPECT_EQ(zvtest::slurp(root / "file_near"), "x");
}
