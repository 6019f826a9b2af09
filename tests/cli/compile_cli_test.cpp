/*
 * Runs the compile command as a separate process and checks what it leaves in the project's bin
 * folder and what it prints. A good compile of default ParGen values prints a JSON array with one
 * file and size per bank, and the sizes must match the files on disk. A compile that fails, from a
 * bad value, a missing project or a project file that is not a regular file, exits 1, names the
 * cause on stderr and writes no bank 1. A call without a project exits 2.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/test_support.h"
#include "params/par_gen.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {
// ZV_BIN_DIR is joined to the literal at compile time, so the CLI must already be built where it
// points.
const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
}

TEST(CliCompile, WritesTheThreeBanksAndReportsThem) {
    zvtest::TempDir d;
    // The space in the folder name means the reported paths must carry it unchanged.
    fs::path project = d / "Line 4";
    // Compile has to create bin itself, since the checks below look for the banks inside it.
    fs::create_directories(project);  // no bin folder yet
    zv::write_par_gen(project / "ParGen.xml", zv::ParGenValues{});
    auto r = run_program({kCli, "compile", project.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 3u);
    // Expected sizes of bank1 to bank3 for default values; each is checked against both the report
    // and the file on disk.
    const size_t sizes[] = {2048, 1176, 16557};
    for (int n = 0; n < 3; ++n) {
        // Entry n of the JSON array must describe bank n+1, so the report lists bank 1, 2 and 3 in
        // that order.
        fs::path f = project / "bin" / ("bank" + std::to_string(n + 1) + ".bin");
        EXPECT_EQ(j[n]["file"], f.string());
        EXPECT_EQ(j[n]["size"], sizes[n]);
        EXPECT_EQ(fs::file_size(f), sizes[n]);
    }
}

TEST(CliCompile, ErrorsExitOneAndLeaveTheBanks) {
    zvtest::TempDir d;
    fs::path project = d / "P";
    // A bank from an earlier compile, which the failed compile below must leave untouched.
    zvtest::spit(project / "bin" / "bank2.bin", "old");
    // A station name of 17 letters, which the compile rejects and names by its element.
    zvtest::spit(project / "ParGen.xml", "<Par_Gen><PROFINET_Master_NAME_STA>abcdefghijklmnopq</PROFINET_Master_NAME_STA></Par_Gen>");
    auto r = run_program({kCli, "compile", project.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("PROFINET_Master_NAME_STA"), std::string::npos) << r.err;
    EXPECT_EQ(zvtest::slurp(project / "bin" / "bank2.bin"), "old");
    // With bad values no bank is written, not even the first.
    EXPECT_FALSE(fs::exists(project / "bin" / "bank1.bin"));

    // A missing project folder is a compile failure, and compile does not create it.
    r = run_program({kCli, "compile", (d / "missing").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(fs::exists(d / "missing"));
    // No project argument is a usage error, exit 2, apart from the exit 1 of a failed compile.
    EXPECT_EQ(run_program({kCli, "compile"}).code, 2);
}

// A project file that is there but is no readable file stops the compile with
// its name and reason; it is never taken for a missing file, and a pipe never
// makes the compile wait.
TEST(CliCompile, ProjectFileThatIsNoFileStopsWithItsReason) {
    struct Case {
        const char* file;
        const char* kind;  // folder, pipe or loop
        const char* reason;
    } cases[] = {
        {"ParGen.xml", "folder", "it is a folder"},
        {"ParGen.xml", "pipe", "it is a named pipe"},
        {"ParGen.xml", "loop", "symbolic links"},
        {"PROFINET_Master_Network.xml", "pipe", "it is a named pipe"},
        {"EtherCAT_Slave.xml", "folder", "it is a folder"},
        {"EtherCAT_Slave_Group.xml", "loop", "symbolic links"},
    };
    // A fresh temporary project for each case, so one case's pipe or loop never reaches the next.
    for (const Case& c : cases) {
        zvtest::TempDir d;
        const fs::path project = d / "P";
        fs::create_directories(project / "bin");
        const fs::path file = project / c.file;
        if (std::string(c.kind) == "folder") fs::create_directory(file);
        if (std::string(c.kind) == "pipe") {
            // Opening a named pipe for reading blocks until a writer opens it, and no writer ever
            // does here.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        // A link that points at itself; resolving it fails with too many levels of symbolic links,
        // which is the expected reason.
        if (std::string(c.kind) == "loop") fs::create_symlink(file, file);
        // timeout ends the CLI after 20 seconds, and a run ended that way does not exit 1, so a
        // compile stuck on the pipe fails the case instead of hanging the suite.
        auto r = run_program({"/usr/bin/timeout", "20", kCli, "compile", project.string()});
        EXPECT_EQ(r.code, 1) << c.file << " " << c.kind << ": " << r.err;
        // stderr must carry the offending file's full path, not only its base name.
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(project / "bin" / "bank1.bin")) << c.file;
    }
}
