// What the commands may touch (nothing outside the project through a link),
// two programs changing one project at once, and commands that say what they did.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "common/test_support.h"
#include "params/par_gen.h"
#include "shell/project_lock.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {

const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
const std::string kGsdml = "GSDML-V2.4-Zv-Test-20260101.xml";
const fs::path kFixture = fs::path(ZV_FIXTURES) / "profinet" / kGsdml;
constexpr const char* kNetwork = "PROFINET_Master_Network.xml";

zvtest::RunResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return run_program(args);
}

// True when part occurs anywhere in text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts every match, overlapping ones too, since the search resumes one character after each
// match: "aaa" holds "aa" twice.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool empty_folder(const fs::path& dir) { return fs::is_empty(dir); }

}  // namespace

// A project handed over with links in it: whatever leads out of the project is
// refused with the link named, and what is outside stays as it was.
TEST(CliProjectLinks, NoWriteGoesThroughALinkOutOfTheProject) {
    zvtest::TempDir d;
    const fs::path outside = d / "outside";
    struct Case {
        const char* name;
        std::function<void(const fs::path& project)> link;  // puts the link in place
        std::vector<std::string> command;                    // PROJECT stands for the project folder
        fs::path link_named;                                 // relative to the project
    };
    // Each case puts a link where a command writes: the bin folder, one bank file, the GSDML
    // folder (also as a dangling link), and the network file.
    const Case cases[] = {
        {"bin folder", [&](const fs::path& p) { fs::create_directory_symlink(outside, p / "bin"); },
         {"compile", "PROJECT"}, "bin"},
        {"bank file", [&](const fs::path& p) {
             fs::create_directories(p / "bin");
             fs::create_symlink(outside / "bank2.bin", p / "bin/bank2.bin");
         },
         {"compile", "PROJECT"}, "bin/bank2.bin"},
        {"GSDML folder", [&](const fs::path& p) { fs::create_directory_symlink(outside, p / "GSDML"); },
         {"network", "add", "PROJECT", kFixture.string()}, "GSDML"},
        {"dangling GSDML folder", [&](const fs::path& p) { fs::create_directory_symlink(outside / "none", p / "GSDML"); },
         {"network", "add", "PROJECT", kFixture.string()}, "GSDML"},
        {"network file", [&](const fs::path& p) {
             zvtest::spit(outside / "net.xml", "<PROFINET_Master_Network><Network/></PROFINET_Master_Network>");
             fs::create_symlink(outside / "net.xml", p / kNetwork);
         },
         {"network", "resave", "PROJECT"}, kNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For each case the outside folder starts out existing and empty; the spit and remove pair
        // leaves no net.xml.
        fs::remove_all(outside);
        fs::create_directories(outside);
        zvtest::spit(outside / "net.xml", "");
        fs::remove(outside / "net.xml");
        // A separate project folder per case, named after the case, so links from earlier cases do
        // not interfere.
        const fs::path project = d / c.name;
        fs::create_directories(project);
        c.link(project);
        // before is empty when no outside file exists; only the network file case creates one.
        const auto before = fs::is_regular_file(outside / "net.xml") ? zvtest::slurp(outside / "net.xml") : "";
        std::vector<std::string> args;
        for (const std::string& a : c.command) args.push_back(a == "PROJECT" ? project.string() : a);
        const auto r = cli(args);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_TRUE(has(r.err, (project / c.link_named).string() + " is a link that leads out of the project folder"))
            << r.err;
        // If an outside file exists it must be unchanged; otherwise nothing at all may have been
        // created outside, not even through the dangling GSDML link.
        if (fs::exists(outside / "net.xml"))
            EXPECT_EQ(zvtest::slurp(outside / "net.xml"), before);
        else
            EXPECT_TRUE(empty_folder(outside));
    }
}

TEST(CliProjectLinks, LinksThatStayInsideAreFollowed) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project / "out");
    // A relative link target resolves inside the project, so compile writes its banks through it
    // into out/.
    fs::create_directory_symlink("out", project / "bin");
    const auto r = cli({"compile", project.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(project / "out/bank1.bin"));
}

TEST(CliProjectLinks, ALanguageIsAPlainFileName) {
    zvtest::TempDir d;
    const fs::path ws = d / "ws";
    zvtest::spit(d / "Evil.lng", "STR2 = read from outside\n");
    ASSERT_EQ(cli({"info", "--workspace", ws.string()}).code, 0);
    // Names with path parts or parent references are refused as language names.
    for (const char* name : {"../Evil", "../../Evil", "/etc/passwd", ".."}) {
        SCOPED_TRACE(name);
        auto r = cli({"strings", "--workspace", ws.string(), "--language", name});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(has(r.err, std::string(name) + " is not a language name")) << r.err;
        // In the settings file it counts as no language: English.
        zvtest::spit(ws / "Zevirovave.xml",
                     std::string("<Conf_Settings><lastlang><language>") + name + "</language></lastlang></Conf_Settings>");
        // The same names read from the settings file are ignored rather than refused, so the
        // command still exits 0.
        r = cli({"strings", "--workspace", ws.string()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(has(r.out, "read from outside"));
    }
}

// The check compares copies only with real catalog files: a link may lead anywhere.
TEST(CliProjectLinks, CheckPassesOverALinkedCatalogFile) {
    zvtest::TempDir d;
    const fs::path ws = d / "ws", project = d / "P";
    fs::create_directories(project);
    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string()}).code, 0);
    fs::create_directories(ws / "PROFINET_Catalog");
    zvtest::spit(d / "other.xml", "a different file");
    // Runs check with JSON output and reports whether any finding has the rule gsdml-copy-stale.
    const auto stale = [&] {
        const auto r = cli({"check", project.string(), "--json", "--workspace", ws.string()});
        const auto j = nlohmann::json::parse(r.out);
        for (const auto& f : j["findings"])
            if (f["rule"] == "gsdml-copy-stale") return true;
        return false;
    };
    zvtest::spit(ws / "PROFINET_Catalog" / kGsdml, "a different file");
    ASSERT_TRUE(stale());  // a real catalog file that differs is reported
    fs::remove(ws / "PROFINET_Catalog" / kGsdml);
    // The link's target has the same differing content as the real file above, so the different
    // result comes only from the file being a link.
    fs::create_symlink(d / "other.xml", ws / "PROFINET_Catalog" / kGsdml);
    EXPECT_FALSE(stale());
}

// Two programs changing one network at once: each waits for the other, and no
// change is lost, whichever comes first.
TEST(CliProjectLock, ParallelWritersLoseNothing) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project);
    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string(), "--name-of-station", "first"}).code, 0);
    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string(), "--name-of-station", "second"}).code, 0);
    const std::string base = zvtest::slurp(project / kNetwork);
    ASSERT_EQ(count_of(base, "<Device "), 2u);
    const std::string p = project.string();
    // Full command lines including the executable, since run_programs_at_once receives them
    // unchanged.
    const auto add = [&] { return std::vector<std::string>{kCli, "network", "add", p, kFixture.string()}; };
    const auto rename = [&](const char* device, const std::string& name) {
        return std::vector<std::string>{kCli, "network", "device", p, device, "--name-of-station", name};
    };
    int lost = 0;
    // Each round restores the two-device base file, then starts both commands at once.
    for (int round = 0; round < 100; ++round) {
        zvtest::spit(project / kNetwork, base);
        const std::string a = "a-" + std::to_string(round), b = "b-" + std::to_string(round);
        std::vector<std::vector<std::string>> pair;
        size_t devices = 2;
        std::vector<std::string> names;
        // Rounds cycle through add with rename (3 devices, new name), two adds (4 devices), and
        // renames of two different devices (2 devices, both names).
        switch (round % 3) {
            case 0: pair = {add(), rename("0", a)}, devices = 3, names = {a}; break;
            case 1: pair = {add(), add()}, devices = 4; break;
            case 2: pair = {rename("0", a), rename("1", b)}, names = {a, b}; break;
        }
        for (const auto& r : zvtest::run_programs_at_once(pair)) ASSERT_EQ(r.code, 0) << "round " << round << r.err;
        const std::string now = zvtest::slurp(project / kNetwork);
        // A round counts as lost if a device count or a new name is missing, e.g. 3 devices after
        // two adds.
        bool kept = count_of(now, "<Device ") == devices;
        for (const std::string& n : names) kept = kept && has(now, "NameOfStation=\"" + n + "\"");
        if (!kept) ++lost;
    }
    EXPECT_EQ(lost, 0);
}

// A writer that does not let go: the next one waits about 2 s and says why it gives up.
TEST(CliProjectLock, ASecondWriterGivesUpWithAReason) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project);
    zvtest::RunResult r;
    std::chrono::steady_clock::duration waited{};
    {
        // The lock is held until this block ends, so compile runs against a held lock and is
        // released afterwards.
        const zv::ProjectLock held(project);  // as another program would hold it
        const auto t0 = std::chrono::steady_clock::now();
        r = cli({"compile", project.string()});
        waited = std::chrono::steady_clock::now() - t0;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "Another program is changing the project " + project.string())) << r.err;
    // A lower bound just under the roughly 2 s the waiting writer should spend before giving up.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    // The refused compile created nothing, not even the bin folder.
    EXPECT_FALSE(fs::exists(project / "bin"));
    // Once it is let go, the same command goes through.
    r = cli({"compile", project.string()});
    EXPECT_EQ(r.code, 0) << r.err;
}

// compile keeps its conversions but names what the check refuses; update does
// not send such a project unless told to.
TEST(CliCheckErrors, CompileWarnsAndUpdateRefusesUnlessForced) {
    zvtest::TempDir ws;
    const fs::path project = ws / "PROJECTS/P";
    fs::create_directories(project);
    zv::ParGenValues v;
    // ip[2] is reported as PROFINET_Master_IP3, so the names count from 1.
    v.ip[2] = "-1";
    zv::write_par_gen(project / "ParGen.xml", v);

    auto r = cli({"compile", project.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "warning: ParGen.xml, PROFINET_Master_IP3: ")) << r.err;
    EXPECT_TRUE(has(r.err, "warning: the project check finds 1 error(s); the banks were compiled all the same"))
        << r.err;
    // Compile still prints its JSON array, with three entries.
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 3u);
    // Removes the banks so the update below can show that it writes none.
    fs::remove_all(project / "bin");

    // 127.0.0.300 stops it after the compilation, before anything is sent.
    const std::vector<std::string> update = {"update", "--workspace", ws.path.string(), "--project", project.string(),
                                             "--ip", "127.0.0.300"};
    r = cli(update);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "error: ParGen.xml, PROFINET_Master_IP3: ")) << r.err;
    EXPECT_TRUE(has(r.err, "The project check finds 1 error(s): nothing was compiled, stored or sent.")) << r.err;
    EXPECT_FALSE(has(r.out, "compiled: "));
    EXPECT_FALSE(fs::exists(project / "bin"));

    // --force turns the check's errors into warnings; the update then compiles and fails only at
    // the address.
    auto forced = update;
    forced.push_back("--force");
    r = cli(forced);
    EXPECT_EQ(r.code, 1);  // the address
    EXPECT_TRUE(has(r.err, "warning: ParGen.xml, PROFINET_Master_IP3: ")) << r.err;
    EXPECT_TRUE(has(r.out, "compiled: ")) << r.out;
    EXPECT_TRUE(fs::exists(project / "bin/bank1.bin"));
}

// A project folder whose name is not UTF-8 compiles, and the JSON says so.
TEST(CliJson, BytesThatAreNotUtf8AreReplaced) {
    zvtest::TempDir d;
    // A lone 0xE9 byte is not valid UTF-8.
    const fs::path project = d / "Pro\xE9jekt";
    fs::create_directories(project);
    const auto r = cli({"compile", project.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // The JSON holds EF BF BD, the UTF-8 form of the replacement character U+FFFD, in place of
    // that byte.
    EXPECT_TRUE(has(j[0]["file"].get<std::string>(), "Pro\xEF\xBF\xBDjekt")) << r.out;
}

TEST(CliMessages, WhatStandsInPlaceOfAGsdmlCopyIsNamed) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project);
    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string()}).code, 0);
    const fs::path copy = project / "GSDML" / kGsdml;
    fs::remove(copy);
    // A folder now stands where the GSDML copy was.
    fs::create_directory(copy);
    auto r = cli({"network", "show", project.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, copy.string() + " is a folder, not a file")) << r.err;
    r = cli({"compile", project.string()});
    EXPECT_TRUE(has(r.err, copy.string() + " is a folder, not a file")) << r.err;
    r = cli({"check", project.string()});
    // check names the folder in its findings on stdout, and does not report the copy as missing.
    EXPECT_TRUE(has(r.out, "it is a folder, not a file")) << r.out;
    EXPECT_FALSE(has(r.out, "is not in the project's GSDML folder")) << r.out;
}

// A huge value is quoted cut short, not echoed whole.
TEST(CliMessages, QuotedValuesAreCut) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project);
    zv::ParGenValues v;
    // 1 << 20 is 1,048,576 characters.
    v.name_of_station = std::string(1 << 20, 'x');
    zv::write_par_gen(project / "ParGen.xml", v);
    auto r = cli({"check", project.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_LT(r.out.size(), 6000u);
    // The quote keeps 200 characters followed by the UTF-8 bytes of the ellipsis character U+2026.
    EXPECT_TRUE(has(r.out, std::string(200, 'x') + "\xE2\x80\xA6")) << r.out.substr(0, 600);

    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string()}).code, 0);
    // A 100,000-character DEVICE argument matches no device; the error quoting it must stay under
    // 1000 bytes.
    r = cli({"network", "device", project.string(), std::string(100000, 'n'), "--ip", "10.0.0.1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_LT(r.err.size(), 1000u) << r.err.substr(0, 600);
}

// What a killed write left beside a file goes with the next write of it; a
// catalog folder that is not there is an error.
TEST(CliLeftovers, StaleTemporariesGoAndAMissingCatalogIsAnError) {
    zvtest::TempDir d;
    const fs::path project = d / "P";
    fs::create_directories(project);
    // A hidden temporary beside the network file, named with a leading dot and a .tmp suffix, as a
    // killed write would leave it.
    const fs::path stale = project / ("." + std::string(kNetwork) + ".tmp12345");
    zvtest::spit(stale, "left by a killed add");
    ASSERT_EQ(cli({"network", "add", project.string(), kFixture.string()}).code, 0);
    // The next write of the network file removes the leftover.
    EXPECT_FALSE(fs::exists(stale));

    auto r = cli({"catalog", (d / "none").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "Catalog folder not found: " + (d / "none").string())) << r.err;
    // A file given where a catalog folder is expected is also refused.
    EXPECT_EQ(cli({"catalog", (project / kNetwork).string()}).code, 1);
}
