// The gsdml and catalog commands as a script sees them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "common/test_support.h"

namespace fs = std::filesystem;

namespace {
const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
// Hand-made GSDML fixtures; kDemo is the demo workspace's catalog folder with three device files.
const fs::path kFixtures = fs::path(ZV_FIXTURES) / "gsdml";
const fs::path kDemo = fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog";
}  // namespace

TEST(GsdmlCommand, PrintsTheModelAsJson) {
    auto r = zvtest::run_program({kCli, "gsdml", (kFixtures / "GSDML-rules.xml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["file"], "GSDML-rules.xml");
    EXPECT_EQ(j["vendor_id"], 0xFFFF);
    EXPECT_EQ(j["device_id"], 1);
    EXPECT_EQ(j["vendor_name"], "Rules Vendor");
    EXPECT_EQ(j["main_family"], "I/O");
    EXPECT_EQ(j["product_family"], "Rules");
    EXPECT_EQ(j["modules"], 3);
    EXPECT_EQ(j["submodules"], 3);
    EXPECT_EQ(j["value_items"], 1);
    EXPECT_EQ(j["languages"], nlohmann::json({"de", "it"}));
    ASSERT_EQ(j["device_access_points"].size(), 3u);
    const auto& a = j["device_access_points"][0];
    EXPECT_EQ(a["id"], "DAP_A");
    EXPECT_EQ(a["name_text_id"], "T_DAP_A");
    EXPECT_EQ(a["name"], "Device A");
    EXPECT_EQ(a["category"], "Category one");
    EXPECT_EQ(a["module_ident_number"], 0);
    // Slot lists come out as text, with ranges such as 0..4, not as arrays.
    EXPECT_EQ(a["fixed_in_slots"], "0");
    EXPECT_EQ(a["physical_slots"], "0..4");
    EXPECT_EQ(a["min_device_interval"], 32);
    EXPECT_EQ(a["virtual_submodules"], 1);
    EXPECT_EQ(a["ports"], 1);
    // Keys come in the documented order.
    EXPECT_LT(r.out.find("\"file\""), r.out.find("\"vendor_id\""));
    EXPECT_LT(r.out.find("\"value_items\""), r.out.find("\"languages\""));
}

TEST(GsdmlCommand, ReasonsForFilesThatDoNotDecode) {
    zvtest::TempDir dir;
    // The fixture is edited in a copy inside the temporary folder, so the original stays as it is.
    std::string text = zvtest::slurp(kFixtures / "GSDML-minimal.xml");
    text.replace(text.find("<IOConfigData MaxInputLength=\"10\" MaxOutputLength=\"10\"/>"), 54, "");
    zvtest::spit(dir / "GSDML-noio.xml", text);
    struct Case {
        fs::path file;
        const char* reason;
    } cases[] = {
        {kFixtures / "not-well-formed.xml", "not well-formed XML: Start-end tags mismatch at line 4"},
        {dir / "GSDML-noio.xml", "DeviceAccessPointItem[ID=\"DAP1\"]: required element IOConfigData is missing"},
        {dir / "absent.xml", "no such file"},
        {dir / "GSDML-pipe.xml", "it is a named pipe"},
    };
    // The pipe is made before the loop; reading it would block with no writer, which the timeout
    // bounds at 20 seconds.
    ASSERT_EQ(mkfifo((dir / "GSDML-pipe.xml").c_str(), 0600), 0);
    // Every file that does not decode exits 1 with its reason on stderr and nothing on stdout, so
    // a script never parses a partial model.
    for (const Case& c : cases) {
        auto r = zvtest::run_program({"/usr/bin/timeout", "20", kCli, "gsdml", c.file.string()});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // No file argument is a usage error, exit 2.
    EXPECT_EQ(zvtest::run_program({kCli, "gsdml"}).code, 2);
}

TEST(CatalogCommand, PrintsTheDemoTreeAndCounts) {
    auto r = zvtest::run_program({kCli, "catalog", kDemo.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each level indents two more spaces and every access point ends with its file name; one
    // Norvale file gives three access points in different places of the tree.
    const std::string tree =
        "I/O\n"
        "  Osprey Sensorik\n"
        "    OS IO-Link Master\n"
        "      IO-Link masters\n"
        "        OS8 IO-Link master (GSDML-V2.33-Osprey-OS8-20230410.xml)\n"
        "  Norvale Automation\n"
        "    NX200 Remote I/O\n"
        "      Head stations\n"
        "        Copper\n"
        "          NX200 head, 2 ports RJ45 (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
        "        Fiber optic\n"
        "          NX200 head, fiber optic (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
        "        NX200 lite head (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
        "Drives\n"
        "  Kestrel Antriebstechnik\n"
        "    KD Servo\n"
        "      KD4 Servo 400 V (GSDML-V2.34-Kestrel-KD4-20240915.xml)\n";
    // ASSERT on the prefix, so the summary pattern below runs only on what follows the tree; its
    // time varies and is matched by digits.
    ASSERT_EQ(r.out.substr(0, tree.size()), tree);
    EXPECT_TRUE(std::regex_match(r.out.substr(tree.size()), std::regex("files: 3, decoded: 3, ms: [0-9]+\n")))
        << r.out.substr(tree.size());
}

TEST(CatalogCommand, FindPrintsTheMatchingDevicesWithTheirPlace) {
    // Matching ignores case, as "norvale HEAD" shows, and each hit prints its path with " / "
    // between levels and without the main family. A search that finds nothing still prints the
    // summary and exits 0.
    const std::pair<const char*, const char*> cases[] = {
        {"norvale HEAD",
         "Norvale Automation / NX200 Remote I/O / Head stations / Copper / NX200 head, 2 ports RJ45 "
         "(GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
         "Norvale Automation / NX200 Remote I/O / Head stations / Fiber optic / NX200 head, fiber optic "
         "(GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
         "Norvale Automation / NX200 Remote I/O / Head stations / NX200 lite head "
         "(GSDML-V2.35-Norvale-NX200-20250301.xml)\n"},
        {"s\xC3\xA9rvo", "Kestrel Antriebstechnik / KD Servo / KD4 Servo 400 V (GSDML-V2.34-Kestrel-KD4-20240915.xml)\n"},
        {"io-link", "Osprey Sensorik / OS IO-Link Master / IO-Link masters / OS8 IO-Link master "
                    "(GSDML-V2.33-Osprey-OS8-20230410.xml)\n"},
        {"nothing-like-this", ""},
    };
    for (const auto& [words, lines] : cases) {
        auto r = zvtest::run_program({kCli, "catalog", kDemo.string(), "--find", words});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string expected = lines;
        ASSERT_EQ(r.out.substr(0, expected.size()), expected) << words;
        EXPECT_TRUE(std::regex_match(r.out.substr(expected.size()), std::regex("files: 3, decoded: 3, ms: [0-9]+\n")))
            << r.out;
    }
}

TEST(CatalogCommand, SkipsWhatDoesNotDecodeAndCountsIt) {
    zvtest::TempDir dir;
    fs::copy_file(kFixtures / "GSDML-minimal.xml", dir / "GSDML-minimal.xml");
    zvtest::spit(dir / "GSDML-broken.xml", "<ISO15745Profile>");
    // The output is the same with one or two threads: the broken file counts among the files but
    // not the decoded ones, and stays out of the tree.
    for (const char* threads : {"1", "2"}) {
        auto r = zvtest::run_program({kCli, "catalog", "--threads", threads, dir.path.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find("files:")), "I/O\n  Vendor A\n    Small\n      Device one (GSDML-minimal.xml)\n");
        EXPECT_NE(r.out.find("files: 2, decoded: 1, ms: "), std::string::npos) << r.out;
    }
    // A thread count that is not a number is a usage error.
    EXPECT_EQ(zvtest::run_program({kCli, "catalog", "--threads", "x", dir.path.string()}).code, 2);
}

TEST(GsdmlCommand, DemoDriveFileReadsAsDeclared) {
    auto r = zvtest::run_program({kCli, "gsdml", (kDemo / "GSDML-V2.34-Kestrel-KD4-20240915.xml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["languages"], nlohmann::json({"de", "fr"}));
    // 0x80000011 is above the signed 32-bit range, so this checks the value comes out unsigned and
    // whole.
    EXPECT_EQ(j["device_access_points"][0]["module_ident_number"], 0x80000011u);
}

TEST(CatalogCommand, PrintsTheSameWithOrWithoutTheCache) {
    zvtest::TempDir dir, cache;
    for (const fs::path& from : {kDemo, kFixtures})
        for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), dir / e.path().filename().string());
    // env points XDG_CACHE_HOME at a temporary folder, so the user's own cache is neither read nor
    // written.
    const std::string env = "XDG_CACHE_HOME=" + cache.path.string();
    // Cuts the output at the last ", ms: ", dropping the time that differs between runs.
    auto without_ms = [](const std::string& out) { return out.substr(0, out.rfind(", ms: ")); };
    for (const char* find : {"", "head"}) {
        std::vector<std::string> args = {"/usr/bin/env", env, kCli, "catalog", dir.path.string()};
        if (*find) args.insert(args.end(), {"--find", find});
        std::vector<std::string> no_cache = args;
        no_cache.push_back("--no-cache");
        // Removing the cache before each search value makes the first cached run start empty and
        // write it.
        fs::remove_all(cache.path / "zevirovave");
        const auto plain = zvtest::run_program(no_cache);
        ASSERT_EQ(plain.code, 0) << plain.err;
        EXPECT_FALSE(fs::exists(cache.path / "zevirovave")) << "--no-cache writes none";
        // The first run fills the cache and the second finds it written; both must print what the
        // uncached run printed.
        const auto first = zvtest::run_program(args), cached = zvtest::run_program(args);
        // The first entry in the cache folder has the .cache extension.
        EXPECT_EQ(fs::directory_iterator(cache.path / "zevirovave")->path().extension(), ".cache");
        EXPECT_NE(plain.out.find("files: 5, decoded: 5"), std::string::npos) << plain.out;
        EXPECT_EQ(without_ms(first.out), without_ms(plain.out)) << find;
        EXPECT_EQ(without_ms(cached.out), without_ms(plain.out)) << find;
    }
}
