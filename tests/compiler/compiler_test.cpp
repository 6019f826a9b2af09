/*
 * Tests compile_project and the Compile_Banks/Write_Banks pair end to end on a ProjectFixture
 * project. They cover byte-exact images for a new project, identical output when compiling twice,
 * creation of the bin folder, and refusals that throw zv::Error while leaving bank files exactly
 * as they were. They also check that the bank-set record written with the images lets
 * bank_set_mismatch tell a mixed set from one compilation's, and that Write_Banks refuses before
 * any compile.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "compiler/bank_set.h"
#include "compiler_fixture.h"
#include "params/par_gen.h"
#include "text/error.h"
#include "text/file_io.h"

namespace {

namespace fs = std::filesystem;
using zvtest::Bytes;

// bank2.bin of a project without IO devices, built from its layout.
std::string empty_bank2() {
    // 16-byte header, ten 60-byte device rules from 16, ten 32-byte position-list pairs from 616,
    // and three 80-byte sections from 936, ending at 1176.
    Bytes b(1176);
    // The header holds four addresses: the rules at 0x80010, then the three sections at 936, 1016
    // and 1096, written as 0x803A8, 0x803F8 and 0x80448.
    b.u32(0, 0x80010);
    b.u32(4, 0x803A8);
    b.u32(8, 0x803F8);
    b.u32(12, 0x80448);
    // Device i's rule starts at 16 + 60 * i, and its input and output position lists each take 16
    // bytes of filler 0xFF; for i = 9 the rule is at 556 and its lists at 904 and 920.
    for (size_t i = 0; i < 10; ++i) {
        size_t rule = 16 + 60 * i;
        b.u32(rule + 4, 0x80000 + 616 + 32 * i);       // Pos_Add_In
        b.u32(rule + 8, 0x80000 + 616 + 32 * i + 16);  // Pos_Add_Out
        b.u16(rule + 56, 1);                           // LocalIndex
        b.text(616 + 32 * i, std::string(32, '\xFF'));
    }
    // Three sections: ten list addresses, then ten lists holding only their closing 0.
    for (size_t section : {936u, 1016u, 1096u})
        for (size_t i = 0; i < 10; ++i) b.u32(section + 4 * i, 0x80000 + section + 40 + 4 * i);
    return b.b;
}

TEST(Compiler, NewProjectWritesTheThreeEmptyImages) {
    zvtest::ProjectFixture p;
    zv::write_par_gen(p.s.File_ParGen, zv::ParGenValues{});
    p.c.Compile_Banks(p.s);
    p.c.Write_Banks(p.s);
    EXPECT_EQ(p.bank(1).size(), 2048u);
    EXPECT_TRUE(zvtest::same_bytes(p.bank(2), empty_bank2()));

    // 40 header bytes plus 512 entries of 32 bytes end at 16424; the rest up to 16557 is expected
    // to be zero.
    Bytes b3(16557);
    b3.text(0, std::string("\x80\x0F\x00\xCC\x88\x13\xFF\x00\x00\x00\x00\x80\x00\x00\x01\x00", 16));
    b3.text(20, "\x28\x40\x0A\x00");
    b3.text(32, std::string("\x28\x00\x0A\x00\x28\x20\x0A\x00", 8));
    // Byte 16 of each empty entry, its group index, is 0xFFFFFFFF.
    for (size_t e = 0; e < 512; ++e) b3.u32(40 + 32 * e + 16, 0xFFFFFFFF);
    EXPECT_TRUE(zvtest::same_bytes(p.bank(3), b3.b));
    // The byte-exact images must also decode through dump_bank without problems.
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(zvtest::decodes_cleanly(n, p.bank(n)));
}

TEST(Compiler, CompilingTwiceGivesIdenticalFiles) {
    zvtest::ProjectFixture p;
    p.par_gen("<Eth_Conn_Device_Name>plc</Eth_Conn_Device_Name><Eth_Conn_Enable_DNS>1</Eth_Conn_Enable_DNS>");
    zv::compile_project(p.s);
    std::string b1 = p.bank(1), b2 = p.bank(2), b3 = p.bank(3);
    zv::compile_project(p.s);
    EXPECT_TRUE(zvtest::same_bytes(p.bank(1), b1));
    EXPECT_TRUE(zvtest::same_bytes(p.bank(2), b2));
    EXPECT_TRUE(zvtest::same_bytes(p.bank(3), b3));
}

TEST(Compiler, TheBinFolderIsCreatedWhenMissing) {
    zvtest::ProjectFixture p;
    // Removing bin checks that compile_project creates it again.
    fs::remove_all(p.s.Project_Path / "bin");
    zv::compile_project(p.s);
    EXPECT_EQ(p.bank(1).size(), 2048u);
    EXPECT_EQ(p.bank(2).size(), 1176u);
    EXPECT_EQ(p.bank(3).size(), 16557u);
}

// Every refusal leaves the bank files as they were: old ones untouched, and
// none created where there were none.
TEST(Compiler, ARefusedCompileLeavesEveryBankAsItWas) {
    struct Row {
        const char* what;
        std::function<void(zvtest::ProjectFixture&)> setup;
    };
    const std::vector<Row> rows = {
        {"ill-formed ParGen.xml", [](auto& p) { zvtest::spit(p.s.File_ParGen, "<Par_Gen><a></Par_Gen>"); }},
        {"name of station too long",
         [](auto& p) { p.par_gen("<PROFINET_Master_NAME_STA>abcdefghijklmnop</PROFINET_Master_NAME_STA>"); }},
        {"ill-formed network file", [](auto& p) { zvtest::spit(p.s.File_PROFINET_Network, "<x"); }},
        {"network file without Network",
         [](auto& p) { zvtest::spit(p.s.File_PROFINET_Network, "<PROFINET_Master_Network/>"); }},
        {"network of eleven devices",
         [](auto& p) {
             std::string devices;
             for (int i = 0; i < 11; ++i) devices += "<Device DeviceName=\"d\"/>";
             zvtest::spit(p.s.File_PROFINET_Network,
                          "<PROFINET_Master_Network><Network>" + devices + "</Network></PROFINET_Master_Network>");
         }},
        {"ill-formed EtherCAT variables", [](auto& p) { zvtest::spit(p.s.File_EtherCAT_Slave, "<a><b></a>"); }},
        {"257 enabled EtherCAT variables",
         [](auto& p) {
             std::string rows;
             for (int i = 0; i < 257; ++i) rows += "<row Enable=\"Y\" Type=\"Int8\"/>";
             zvtest::spit(p.s.File_EtherCAT_Slave, "<r><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master>" + rows +
                                                       "</EtherCAT_Slave_To_Master></EtherCAT_Slave_Variables></r>");
         }},
        {"17 named EtherCAT groups",
         [](auto& p) {
             std::string rows;
             for (int i = 0; i < 17; ++i) rows += "<g Group_Name=\"G\" Num_Variables=\"1\"/>";
             zvtest::spit(p.s.File_EtherCAT_Group, "<r><Master_to_Slave>" + rows + "</Master_to_Slave></r>");
         }},
        {"bin is a file", [](auto& p) {
             fs::remove_all(p.s.Project_Path / "bin");
             zvtest::spit(p.s.Project_Path / "bin", "not a folder");
         }},
    };
    // Every refusal is tried both over old bank files and with none present.
    for (bool banks_before : {false, true}) {
        for (const Row& r : rows) {
            zvtest::ProjectFixture p;
            if (banks_before)
                for (int n = 1; n <= 3; ++n) zvtest::spit(p.s.Project_Path / "bin" / ("bank" + std::to_string(n) + ".bin"), "old" + std::to_string(n));
            r.setup(p);
            EXPECT_THROW(zv::compile_project(p.s), zv::Error) << r.what;
            // In the "bin is a file" case there is no folder to look into.
            if (fs::is_directory(p.s.Project_Path / "bin")) {
                for (int n = 1; n <= 3; ++n) {
                    fs::path f = p.s.Project_Path / "bin" / ("bank" + std::to_string(n) + ".bin");
                    if (banks_before)
                        EXPECT_TRUE(zvtest::slurp(f) == "old" + std::to_string(n)) << r.what;
                    else
                        EXPECT_FALSE(fs::exists(f)) << r.what;
                }
                // Exactly the old files, or none, must remain in bin: no temporary file and no set
                // record is left behind.
                EXPECT_EQ(std::distance(fs::directory_iterator(p.s.Project_Path / "bin"), fs::directory_iterator{}),
                          banks_before ? 3 : 0)
                    << r.what;
            }
        }
    }
}

TEST(Compiler, AFolderInABanksPlaceStopsAllThreeFiles) {
    zvtest::ProjectFixture p;
    zvtest::spit(p.s.Project_Path / "bin" / "bank1.bin", "old1");
    // A folder, not a file, where bank3.bin should go.
    fs::create_directories(p.s.Project_Path / "bin" / "bank3.bin" / "x");
    EXPECT_THROW(zv::compile_project(p.s), zv::Error);
    EXPECT_EQ(zvtest::slurp(p.s.Project_Path / "bin" / "bank1.bin"), "old1");
    EXPECT_FALSE(fs::exists(p.s.Project_Path / "bin" / "bank2.bin"));
    // Only bank1.bin and the bank3.bin folder remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(p.s.Project_Path / "bin"), fs::directory_iterator{}), 2);
}

TEST(Compiler, EmptyEtherCATAndNetworkFilesCompileToTheEmptyImages) {
    zvtest::ProjectFixture p;
    zvtest::spit(p.s.File_PROFINET_Network,
                 "<PROFINET_Master_Network><Network/></PROFINET_Master_Network><!--SW_VERSION = 1.000-->");
    zvtest::spit(p.s.File_EtherCAT_Slave,
                 "<r><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master><row Enable=\"N\" Name=\"a\"/><row Name=\"b\"/>"
                 "</EtherCAT_Slave_To_Master></EtherCAT_Slave_Variables></r>");
    zvtest::spit(p.s.File_EtherCAT_Group, "<r><Slave_to_Master><g Group_Name=\"\"/></Slave_to_Master></r>");
    zv::compile_project(p.s);
    EXPECT_TRUE(zvtest::same_bytes(p.bank(2), empty_bank2()));
    EXPECT_EQ(p.bank(3).size(), 16557u);
}

// A compilation killed between its renames leaves files of two compilations;
// the record written last tells such a set from one that a single compilation wrote.
TEST(Compiler, TheRecordOfTheSetTellsAMixFromOneCompilation) {
    zvtest::ProjectFixture p;
    const fs::path bin = p.s.Project_Path / "bin";
    // The three images and the record of the set.
    const std::string names[] = {"bank1.bin", "bank2.bin", "bank3.bin", zv::kBankSetFileName};
    p.par_gen("<Eth_Conn_Device_Name>old</Eth_Conn_Device_Name><EtherCAT_Slave_Revision_Number>1</EtherCAT_Slave_Revision_Number>");
    zv::compile_project(p.s);
    // An empty string means the files form one compilation's set.
    EXPECT_EQ(zv::bank_set_mismatch(bin), "");
    std::map<std::string, std::string> old;
    // The first compilation's files, used below to put an old file back as if its rename never
    // happened.
    for (const auto& n : names) old[n] = zvtest::slurp(bin / n);
    // New values, so the next compilation writes different bytes for the banks they reach.
    p.par_gen("<Eth_Conn_Device_Name>new</Eth_Conn_Device_Name><EtherCAT_Slave_Revision_Number>2</EtherCAT_Slave_Revision_Number>");

    struct Case {
        std::vector<std::string> old_files;  // what the cut-short compilation had not yet replaced
        const char* reason;                  // "" when the set is sound
    } cases[] = {
        {{}, ""},
        {{"bank2.bin", "bank3.bin", zv::kBankSetFileName}, "bank1.bin is not the file that"},
        {{"bank3.bin", zv::kBankSetFileName}, "bank1.bin is not the file that"},
        {{zv::kBankSetFileName}, "bank1.bin is not the file that"},
        {{"bank1.bin", "bank2.bin", "bank3.bin", zv::kBankSetFileName}, ""},  // nothing renamed yet: the old set
        {{"bank3.bin"}, "bank3.bin is not the file that"},
    };
    // Each case compiles the new set afresh, then restores the listed old files.
    for (const Case& c : cases) {
        zvtest::spit(bin / ".bank2.bin.tmp123", "left by a killed compilation");
        zv::compile_project(p.s);
        // A temporary file from an earlier run is cleared by the next compile.
        EXPECT_FALSE(fs::exists(bin / ".bank2.bin.tmp123"));
        EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator{}), 4);
        // Restores the old versions of the files the cut-short compilation had not yet replaced.
        for (const auto& n : c.old_files) zvtest::spit(bin / n, old[n]);
        const std::string why = zv::bank_set_mismatch(bin);
        // An empty reason means the set must count as sound.
        if (!*c.reason) EXPECT_EQ(why, "");
        else EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }

    // Without the record, and with a damaged one, the set cannot be vouched for.
    fs::remove(bin / zv::kBankSetFileName);
    EXPECT_NE(zv::bank_set_mismatch(bin).find("there is no record"), std::string::npos);
    zvtest::spit(bin / zv::kBankSetFileName, "bank1.bin\n");
    EXPECT_NE(zv::bank_set_mismatch(bin).find("is damaged"), std::string::npos);
}

TEST(Compiler, WriteBanksRefusesBeforeACompilation) {
    zvtest::ProjectFixture p;
    // Write_Banks has no images before Compile_Banks has run, so it throws and writes nothing.
    EXPECT_THROW(p.c.Write_Banks(p.s), zv::Error);
    EXPECT_FALSE(fs::exists(p.s.Project_Path / "bin" / "bank1.bin"));
}

}  // namespace
