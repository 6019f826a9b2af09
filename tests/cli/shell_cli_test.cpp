/*
 * Runs the zevirovave-cli binary as a child process against throwaway workspaces and checks its
 * exit code, standard output and standard error. Exit code 0 means success, 1 means a refused or
 * failed command with its message on standard error, and 2 means a usage error. Several tests run
 * one command and then another to see what the first left in the workspace, such as the settings
 * file or project folders.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/test_support.h"
#include "text/string_table.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {
const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
}

TEST(CliShell, InfoOnAnEmptyWorkspace) {
    zvtest::TempDir ws;
    auto r = run_program({kCli, "info", "--workspace", ws.path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    // With no settings file the defaults apply: the workspace is the program path, the project and
    // catalog folders sit directly under it, and no project is open, so project_path is empty.
    EXPECT_EQ(j["program_path"], ws.path.string());
    EXPECT_EQ(j["projects_path"], (ws / "PROJECTS").string());
    EXPECT_EQ(j["catalog_path"], (ws / "PROFINET_Catalog").string());
    EXPECT_EQ(j["project_path"], "");
    EXPECT_EQ(j["device_ip"], "192.168.2.205");
    EXPECT_EQ(j["language_name"], "English");
    EXPECT_EQ(j["enable_internet"], false);
    EXPECT_EQ(j["double_click_auto_size"], false);
    EXPECT_EQ(j["files"].size(), 4u);
    // Even info creates the MASTER folder, so it writes to the workspace.
    EXPECT_TRUE(fs::is_directory(ws / "MASTER"));
}

TEST(CliShell, NewProjectIsRestoredNextTimeAndRefusalsExitOne) {
    zvtest::TempDir ws;
    auto r = run_program({kCli, "new-project", "--workspace", ws.path.string(), "Plant 7"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A second, separate run reads the project back, so new-project must have stored it in the
    // workspace settings.
    auto info = nlohmann::json::parse(run_program({kCli, "info", "--workspace", ws.path.string()}).out);
    EXPECT_EQ(info["project_name"], "Plant 7");
    EXPECT_EQ(info["project_path"], (ws / "PROJECTS/Plant 7").string());
    EXPECT_EQ(info["files"]["ParGen"], (ws / "PROJECTS/Plant 7/ParGen.xml").string());

    struct Case {
        std::string name, message;
    };
    // Each refusal exits 1 and prints exactly one line, and the messages are compared byte for
    // byte, capitalisation included.
    for (const Case& c : {Case{"Plant 7", "Error! Name project is not valid because directory already exists"},
                          Case{"", "Error! Name Project is not valid"}, Case{"../escape", "Error! Name project is not valid"}}) {
        auto refused = run_program({kCli, "new-project", "--workspace", ws.path.string(), c.name});
        EXPECT_EQ(refused.code, 1) << c.name;
        EXPECT_EQ(refused.err, c.message + "\n");
    }
    // Checks that the refused name created nothing beside the workspace folder.
    EXPECT_FALSE(fs::exists(ws.path.parent_path() / "escape"));
}

// A workspace that does not exist yet is made, as its own folders are; one that
// cannot be made is said to be the trouble, not the project's name.
TEST(CliShell, WorkspaceThatDoesNotExistYetIsCreated) {
    zvtest::TempDir tmp;
    // Two levels that do not exist yet, so the CLI has to create the parent folders as well, not
    // only the last one.
    const fs::path ws = tmp / "zv" / "deeper";
    auto r = run_program({kCli, "new-project", "--workspace", ws.string(), "First"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(ws / "PROJECTS/First/bin"));

    // A regular file at the workspace path makes creating the folder impossible, and the error
    // must name that path.
    zvtest::spit(tmp / "a-file", "x");
    r = run_program({kCli, "new-project", "--workspace", (tmp / "a-file").string(), "First"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Cannot create the workspace folder " + (tmp / "a-file").string()), std::string::npos) << r.err;
}

// A new-project that fails part-way leaves no folder behind, so the next try works.
TEST(CliShell, FailedNewProjectRemovesItsFolder) {
    zvtest::TempDir ws;
    fs::create_directories(ws / "Zevirovave.xml");  // the settings cannot be written
    auto r = run_program({kCli, "new-project", "--workspace", ws.path.string(), "Plant"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(fs::exists(ws / "PROJECTS/Plant"));
    // With the blocking directory gone, the same name now succeeds; it would be refused as already
    // existing if the first run had left its project folder.
    fs::remove(ws / "Zevirovave.xml");
    r = run_program({kCli, "new-project", "--workspace", ws.path.string(), "Plant"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// A project name that is not valid UTF-8 is printed with replacement characters.
TEST(CliShell, InfoPrintsANameThatIsNotUtf8) {
    zvtest::TempDir ws;
    const std::string name = "Plant\xFF";
    fs::create_directories(ws / "PROJECTS" / name);
    zvtest::spit(ws / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>" + name +
                                            "</projectname></lastproj></Conf_Settings>");
    auto r = run_program({kCli, "info", "--workspace", ws.path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // The single bad byte becomes the three-byte UTF-8 encoding of U+FFFD, and the valid prefix is
    // kept as it is.
    EXPECT_EQ(nlohmann::json::parse(r.out)["project_name"], "Plant\xEF\xBF\xBD");
}

TEST(CliShell, StringsEscapesAndLanguageOption) {
    zvtest::TempDir ws;
    zvtest::spit(ws / "LANGUAGE/Test.lng", "STR15 = a\\b\tc\n");
    auto r = run_program({kCli, "strings", "--workspace", ws.path.string(), "--language", "Test"});
    ASSERT_EQ(r.code, 0);
    std::vector<std::string> lines;
    // Splits the output at each newline; a last piece without a newline is dropped, so the count
    // below also checks that every line ends with one.
    for (size_t p = 0, q; (q = r.out.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(r.out.substr(p, q - p));
    ASSERT_EQ(lines.size(), 3600u);
    // A backslash is printed as two backslashes and a tab as backslash-t, so no text can break the
    // tab-separated columns.
    EXPECT_EQ(lines[15], "15\ta\\\\b\\tc");
    // Entry 9 has no line in Test.lng, so its built-in English text is printed, trailing space
    // included.
    EXPECT_EQ(lines[9], "9\tNone Configuration Opened ");
    // The language named on the command line is for this run only.
    auto info = nlohmann::json::parse(run_program({kCli, "info", "--workspace", ws.path.string()}).out);
    EXPECT_EQ(info["language_name"], "English");
}

TEST(CliShell, UntranslatedListsEntriesWithoutALine) {
    zvtest::TempDir ws;
    // 15 and 9 are translated (9 to an empty text); the empty line for 16 is
    // ignored; "STR12=" without its blank sets entry 1; 3599 has no English text.
    zvtest::spit(ws / "LANGUAGE/Test.lng",
                 "\xEF\xBB\xBF; comment\r\nSTR15 = Neu\r\nSTR16 = \r\nSTR9 = \xC2\xB6\xC2\xB6\r\nSTR12= Info\r\nSTR3599 = x\r\n");
    zv::StringTable builtin;
    builtin.Build_Table();
    std::string expected;
    // Expected output is every non-empty built-in text except the three entries the file sets, in
    // index order and in the same index-tab-text form.
    for (int i = 0; i < zv::StringTable::kSize; ++i)
        if (!builtin[i].empty() && i != 15 && i != 9 && i != 1) expected += std::to_string(i) + "\t" + builtin[i] + "\n";
    // These guards keep the test meaningful: entries 16 and 12 must have built-in texts for their
    // absence from the translation to show up.
    ASSERT_NE(expected.find("\n16\tOpen Configuration\n"), std::string::npos);
    ASSERT_NE(expected.find("\n12\tInformation\n"), std::string::npos);

    auto r = run_program({kCli, "strings", "--workspace", ws.path.string(), "--language", "Test", "--untranslated"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // Without --language: the language of the settings.
    zvtest::spit(ws / "Zevirovave.xml", "<Conf_Settings><lastlang><language>Test</language></lastlang></Conf_Settings>");
    EXPECT_EQ(run_program({kCli, "strings", "--workspace", ws.path.string(), "--untranslated"}).out, expected);

    // A language file that does not exist gives exit 1 and no standard output, and the message
    // names the file that was looked for.
    auto missing = run_program({kCli, "strings", "--workspace", ws.path.string(), "--language", "Klingon", "--untranslated"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Klingon.lng"), std::string::npos) << missing.err;
}

// The shipped translations leave nothing to translate. A failure lists what is
// left, in the form a translator works from.
TEST(CliShell, DemoTranslationsCoverEveryBuiltInText) {
    zvtest::TempDir ws;
    fs::copy(ZV_SOURCE_DIR "/demo/LANGUAGE", ws / "LANGUAGE");
    for (const char* name : {"Deutsch", "Italiano"}) {
        auto r = run_program({kCli, "strings", "--workspace", ws.path.string(), "--language", name, "--untranslated"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "") << name << ".lng has no line for:\n" << r.out;
    }
}

TEST(CliShell, UsageErrorsExitTwo) {
    // No command, an unknown command, an unknown option and new-project without its name are all
    // usage errors; --help is not, and prints the usage text to standard output.
    EXPECT_EQ(run_program({kCli}).code, 2);
    EXPECT_EQ(run_program({kCli, "no-such-command"}).code, 2);
    EXPECT_EQ(run_program({kCli, "info", "--bogus"}).code, 2);
    EXPECT_EQ(run_program({kCli, "new-project"}).code, 2);
    auto help = run_program({kCli, "info", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: zevirovave-cli info"), std::string::npos);
}
