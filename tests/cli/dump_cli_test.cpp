/*
 * Runs the dump command on bank files made by a real compile and checks the JSON it prints, its
 * exit code and its stderr. The fixture compiles a project with default values into P/bin, and
 * copy() puts one of those banks elsewhere under a new name. The bank number comes from a
 * bankN.bin name in any case or from --bank. A missing or mismatched record of the set, a bad
 * checksum or a short file each becomes an entry in problems, repeated on stderr, with exit 1.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "common/test_support.h"
#include "params/par_gen.h"

namespace fs = std::filesystem;
using zvtest::run_program;

namespace {

const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";

// gtest builds a new fixture for each test, so each test gets its own compiled set and may damage
// it freely.
struct CliDump : ::testing::Test {
    zvtest::TempDir d;
    // Members are set up in declaration order, so bin must stay below d, which it is built from.
    fs::path bin = d / "P" / "bin";

    CliDump() {
        fs::create_directories(d / "P");
        zv::write_par_gen(d / "P" / "ParGen.xml", zv::ParGenValues{});
        EXPECT_EQ(run_program({kCli, "compile", (d / "P").string()}).code, 0);
    }
    // A copy of bank n under another name.
    std::string copy(int n, const std::string& name) {
        const fs::path to = d / name;
        // overwrite_existing lets a test copy the same bank to the same name more than once.
        fs::copy_file(bin / ("bank" + std::to_string(n) + ".bin"), to, fs::copy_options::overwrite_existing);
        return to.string();
    }
};

TEST_F(CliDump, CompiledBanksDecodeWithoutProblems) {
    const size_t sizes[] = {2048, 1176, 16557};
    // Bank n must decode as bank n, with the size compile wrote, no problems and an empty stderr.
    for (int n = 1; n <= 3; ++n) {
        auto r = run_program({kCli, "dump", (bin / ("bank" + std::to_string(n) + ".bin")).string()});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["bank"], n);
        EXPECT_EQ(j["size"], sizes[n - 1]);
        EXPECT_EQ(j["problems"], nlohmann::json::array());
    }
    // Told by its name in any case; away from its set's record it cannot be verified.
    auto r = run_program({kCli, "dump", copy(1, "BANK1.BIN")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot be verified"), std::string::npos) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["general"]["Name_Of_Station"]["value"], "devicename1");
}

TEST_F(CliDump, TheBankComesFromTheNameOrFromTheOption) {
    const std::string other = copy(2, "from-device.img");
    // Without a bankN name or --bank the bank cannot be known, a usage error; --bank takes only 1,
    // 2 or 3, in either form; a bankN name away from its set is decoded but cannot be verified.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;  // part of stderr
    } cases[] = {
        {{other}, 2, "--bank"},
        {{other, "--bank", "2"}, 0, ""},
        {{"--bank=2", other}, 0, ""},
        {{other, "--bank", "4"}, 2, "--bank takes 1, 2 or 3"},
        {{other, "--bank", "x2"}, 2, "--bank takes 1, 2 or 3"},
        {{copy(2, "Bank2.bin")}, 1, "cannot be verified"},
        {{other, "--bank", "1"}, 1, "truncated"},  // read as the wrong bank: problems, exit 1
        {{(d / "missing.bin").string(), "--bank", "1"}, 1, "missing.bin"},
        {{(d / "bank1.bin").string()}, 1, "bank1.bin"},  // guessed, but not there
        {{}, 2, "missing arguments"},
        {{other, other}, 2, "too many arguments"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kCli, "dump"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run_program(argv);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST_F(CliDump, ProblemsGoToStderrAfterTheJson) {
    // Corrupt bank 1's checksum and cut bank 3 short; under names that are not a
    // set's, whose own check has a test of its own below.
    const fs::path b1_file = d / "corrupt1.img", b3_file = d / "short3.img";
    std::string b1 = zvtest::slurp(bin / "bank1.bin");
    // Changing one byte trips only the checksum check; the decoded values still come out, as the
    // IP address below shows.
    b1[2044] = static_cast<char>(b1[2044] + 1);
    zvtest::spit(b1_file, b1);
    auto r = run_program({kCli, "dump", b1_file.string(), "--bank", "1"});
    EXPECT_EQ(r.code, 1);
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["problems"].size(), 1u);
    // stderr holds exactly the JSON's problem, prefixed by the file path and ended by a newline.
    EXPECT_EQ(r.err, b1_file.string() + ": " + j["problems"][0].get<std::string>() + "\n");
    EXPECT_NE(r.err.find("checksum"), std::string::npos);
    EXPECT_EQ(j["general"]["IP_Address"]["value"], "192.168.0.10");

    // Only the first 100 bytes of bank 3 remain: the node address in the header still decodes,
    // while later fields fall outside the image.
    zvtest::spit(b3_file, zvtest::slurp(bin / "bank3.bin").substr(0, 100));
    r = run_program({kCli, "dump", b3_file.string(), "--bank", "3"});
    EXPECT_EQ(r.code, 1);
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["header"]["Node_Address"]["value"], 1);
    EXPECT_NE(r.err.find("outside the image (truncated"), std::string::npos) << r.err;

    // A file far larger than any bank is not read at all.
    zvtest::spit(d / "bank2.bin", std::string((1 << 20) + 1, '\0'));
    r = run_program({kCli, "dump", (d / "bank2.bin").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("1048577 bytes"), std::string::npos) << r.err;
}

TEST_F(CliDump, BankThatIsNotOfTheRecordedSetIsAProblem) {
    // Recompile with another value, so the record of the set now describes new banks.
    zvtest::spit(d / "P" / "ParGen.xml", "<Par_Gen><Eth_Conn_Device_Name>other</Eth_Conn_Device_Name></Par_Gen>");
    const std::string first_bank1 = zvtest::slurp(bin / "bank1.bin");
    ASSERT_EQ(run_program({kCli, "compile", (d / "P").string()}).code, 0);
    // As if the compilation had been killed before it renamed its bank 1.
    zvtest::spit(bin / "bank1.bin", first_bank1);
    // Both the stale bank 1 and the fresh bank 3 report one mismatch, naming bank 1 as the file
    // that does not belong.
    for (const char* bank : {"bank1.bin", "bank3.bin"}) {
        auto r = run_program({kCli, "dump", (bin / bank).string()});
        EXPECT_EQ(r.code, 1) << bank;
        auto j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["problems"].size(), 1u) << r.out;
        EXPECT_NE(r.err.find("do not come from one compilation (" + (bin / "bank1.bin").string() + " is not the file"),
                  std::string::npos)
            << r.err;
    }
}

// A first compilation killed between its renames leaves bank files and no record:
// bank 1 alone, banks 1 and 2, or all three. None of them looks like a whole set.
TEST_F(CliDump, BanksWithoutTheRecordOfTheirSetCannotBeVerified) {
    std::map<std::string, std::string> set;
    for (const char* n : {"bank1.bin", "bank2.bin", "bank3.bin"}) set[n] = zvtest::slurp(bin / n);
    const std::vector<std::vector<std::string>> states = {
        {"bank1.bin"}, {"bank1.bin", "bank2.bin"}, {"bank1.bin", "bank2.bin", "bank3.bin"}};
    for (const auto& present : states) {
        // Each state starts from an empty bin, so no record or bank of the state before is left.
        fs::remove_all(bin);
        fs::create_directories(bin);
        for (const auto& n : present) zvtest::spit(bin / n, set[n]);
        for (const auto& n : present) {
            auto r = run_program({kCli, "dump", (bin / n).string()});
            EXPECT_EQ(r.code, 1) << n << " of " << present.size();
            auto j = nlohmann::json::parse(r.out);
            ASSERT_EQ(j["problems"].size(), 1u) << r.out;
            EXPECT_EQ(j["problems"][0], "this bank file cannot be verified: there is no record " +
                                            (bin / "bank_set.txt").string() +
                                            " of the bank files beside it; compile the project again");
            // n[4] is the digit of "bankN.bin", so for bank1.bin it gives 1: the bank is decoded
            // although it cannot be verified.
            EXPECT_EQ(j["bank"], n[4] - '0');  // still decoded
        }
    }
}

TEST(CliDumpHelp, ExplainsTheCommand) {
    auto r = run_program({kCli, "dump", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("dump BANK_FILE [--bank 1|2|3]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("problems"), std::string::npos) << r.out;
}

}  // namespace
