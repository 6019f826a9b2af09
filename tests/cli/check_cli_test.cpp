#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/test_support.h"
#include "params/par_gen.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {
const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
const fs::path kDemoWorkspace = fs::path(ZV_SOURCE_DIR) / "demo";
}  // namespace

TEST(CliCheck, ExitCodesFollowTheErrors) {
    zvtest::TempDir d;
    const fs::path demo = kDemoWorkspace / "PROJECTS" / "Demo";
    // The demo has warnings only: exit 0, and the summary line last.
    auto r = run_program({kCli, "check", demo.string(), "--workspace", kDemoWorkspace.string()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n0 errors, "), std::string::npos) << r.out;

    // A seeded error: exit 1, one line per finding with severity, place and message.
    const fs::path p = d / "P";
    fs::create_directories(p);
    zv::ParGenValues v;
    v.ip[3] = "300";
    zv::write_par_gen(p / "ParGen.xml", v);
    r = run_program({kCli, "check", p.string(), "--workspace", d.path.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error: ParGen.xml, PROFINET_Master_IP4: PROFINET_Master_IP4 holds 300"), std::string::npos)
        << r.out;

    r = run_program({kCli, "check", p.string(), "--json", "--workspace", d.path.string()});
    EXPECT_EQ(r.code, 1);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["project"], p.string());
    EXPECT_EQ(j["errors"], 1);
    EXPECT_EQ(j["warnings"], 1);  // no firmware in the workspace's MASTER
    ASSERT_EQ(j["findings"].size(), 2u);
    EXPECT_EQ(j["findings"][0]["severity"], "error");
    EXPECT_EQ(j["findings"][0]["rule"], "par-gen-value");
    EXPECT_EQ(j["findings"][0]["where"], nlohmann::json({{"file", "ParGen.xml"}, {"element", "PROFINET_Master_IP4"}}));

    // A project that cannot be read is one finding, not a crash.
    zvtest::spit(p / "EtherCAT_Slave.xml", "<EtherCAT_Slave>");
    r = run_program({kCli, "check", p.string(), "--json", "--workspace", d.path.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(nlohmann::json::parse(r.out)["findings"][1]["rule"], "file-unreadable") << r.out;

    // Bad usage.
    EXPECT_EQ(run_program({kCli, "check"}).code, 2);
    EXPECT_EQ(run_program({kCli, "check", p.string(), "--yaml"}).code, 2);
    EXPECT_EQ(run_program({kCli, "check", (d / "none").string()}).code, 2);
}

// What keeps the check from running is not a finding: exit 2, and with --json
// an object that says why.
TEST(CliCheck, CouldNotCheckIsNotErrorsFound) {
    zvtest::TempDir d;
    const fs::path empty = d / "empty";
    fs::create_directories(empty);
    const fs::path project = d / "P";
    fs::create_directories(project / "bin");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{kCli, "check", (d / "none").string()}, "not found"},
        {{kCli, "check", empty.string()}, "is not a project"},
        {{kCli, "check", project.string(), "--workspace", (d / "nowhere").string()}, "Workspace folder not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        auto r = run_program(c.args);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        std::vector<std::string> json = c.args;
        json.push_back("--json");
        r = run_program(json);
        EXPECT_EQ(r.code, 2);
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["project"], c.args[2]);
        EXPECT_NE(j["error"].get<std::string>().find(c.says), std::string::npos) << r.out;
    }
    // A new project's folder is a project.
    EXPECT_EQ(run_program({kCli, "check", project.string()}).code, 0);
}

// Without --workspace the firmware and the catalog are the project's own
// workspace's: the folder that holds its PROJECTS folder.
TEST(CliCheck, TheProjectsOwnWorkspace) {
    zvtest::TempDir ws;
    const fs::path project = ws / "PROJECTS" / "P";
    fs::create_directories(project / "bin");
    fs::create_directories(ws / "MASTER");
    auto r = run_program({kCli, "check", project.string(), "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    auto has_firmware_warning = [](const std::string& out) {
        const auto j = nlohmann::json::parse(out);
        for (const auto& f : j["findings"])
            if (f["rule"] == "firmware-missing") return true;
        return false;
    };
    EXPECT_TRUE(has_firmware_warning(r.out)) << r.out;
    EXPECT_NE(r.out.find((ws / "MASTER").string()), std::string::npos) << r.out;
    zvtest::spit(ws / "MASTER" / "Vir48I15.sim", "fw");
    r = run_program({kCli, "check", project.string(), "--json"});
    EXPECT_FALSE(has_firmware_warning(r.out)) << r.out;
}

// A multi-byte character in a quoted value is quoted whole, in text and JSON.
TEST(CliCheck, QuotedValuesKeepWholeCharacters) {
    zvtest::TempDir d;
    const fs::path p = d / "P";
    fs::create_directories(p);
    zv::ParGenValues v;
    v.name_of_station = "ger\xC3\xA4t-1";
    zv::write_par_gen(p / "ParGen.xml", v);
    auto r = run_program({kCli, "check", p.string(), "--workspace", d.path.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("holds \"\xC3\xA4\"; only a-z"), std::string::npos) << r.out;
    r = run_program({kCli, "check", p.string(), "--json", "--workspace", d.path.string()});
    EXPECT_EQ(r.out.find("\xEF\xBF\xBD"), std::string::npos) << r.out;  // no U+FFFD
    EXPECT_NE(r.out.find("holds \\\"\xC3\xA4\\\"; only a-z"), std::string::npos) << r.out;
}
