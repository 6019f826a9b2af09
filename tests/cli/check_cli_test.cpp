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
    EXPECT_EQ(run_program({kCli, "check", (d / "none").string()}).code, 1);
}
