/*
 * Tests reading and writing the Zevirovave.xml settings file. start_in follows the start-up order,
 * making the workspace folders and then loading settings. Each test writes its input with spit
 * before starting and checks Save_Setting's output byte for byte with slurp. The lastdcp and
 * lastcatalog sections are expected only when their values differ from the default, so a file
 * without them must save back unchanged.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "shell/workspace.h"
#include "text/string_table.h"

namespace fs = std::filesystem;
using zv::ShellState;

namespace {

// The workspace is created before Load_Setting runs, the same order Start_Up uses.
ShellState start_in(const fs::path& dir) {
    ShellState s;
    zv::Create_Workspace(s, dir);
    zv::Load_Setting(s);
    return s;
}

// Every item here differs from its default, so a round trip proves each is both read and written;
// lastdcp and lastcatalog are absent, so their defaults apply.
const char* kFull =
    "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
    "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd><lastlang><language>Italiano</language></lastlang>"
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
    "</lastinternet></Conf_Settings>";

}  // namespace

TEST(Workspace, FirstStartCreatesFoldersAndUsesDefaults) {
    zvtest::TempDir dir;
    ShellState s = start_in(dir.path);
    for (const char* f : {"MASTER", "PROJECTS", "LANGUAGE", "PROFINET_Catalog"}) EXPECT_TRUE(fs::is_directory(dir / f)) << f;
    EXPECT_EQ(s.Device_IP, "192.168.2.205");
    EXPECT_EQ(s.Language_Name, "English");
    EXPECT_FALSE(s.Enable_Internet || s.Enable_Update || s.Enable_Jump_Field_Tables || s.Double_Click_Auto_Size);
    EXPECT_FALSE(s.project_open());
    ASSERT_TRUE(zv::Save_Setting(s));
    // Fixes the written element order; the empty project name is still written, and each flag is
    // written as 0 or 1.
    EXPECT_EQ(zvtest::slurp(dir / "Zevirovave.xml"),
              "<Conf_Settings><lastproj><projectname></projectname></lastproj><lastipadd><ipaddress>192.168.2.205</ipaddress>"
              "</lastipadd><lastlang><language>English</language></lastlang><lastinternet><enable_internet>0"
              "</enable_internet><enable_update>0</enable_update><enable_jump_field_tables>0</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

TEST(Workspace, ReadWriteRoundTrip) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "Zevirovave.xml", kFull);
    ShellState s = start_in(dir.path);
    EXPECT_EQ(s.Project_Name, "Plant A");
    EXPECT_EQ(s.Device_IP, "10.0.0.7");
    EXPECT_EQ(s.Language_Name, "Italiano");
    EXPECT_TRUE(s.Enable_Internet && s.Enable_Update && s.Enable_Jump_Field_Tables && s.Double_Click_Auto_Size);
    ASSERT_TRUE(zv::Save_Setting(s));
    EXPECT_EQ(zvtest::slurp(dir / "Zevirovave.xml"), kFull);
}

TEST(Workspace, DeviceScanInterfaceIsKeptOnceChosen) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "Zevirovave.xml", kFull);
    ShellState s = start_in(dir.path);
    // kFull names no interface, so the loaded value is empty.
    EXPECT_EQ(s.DCP_Interface, "");
    s.DCP_Interface = "enp3s0";
    ASSERT_TRUE(zv::Save_Setting(s));
    std::string with = kFull;
    // The section is expected just before the closing root tag, that is, at size minus the 16
    // characters of "</Conf_Settings>".
    with.insert(with.size() - std::string("</Conf_Settings>").size(),
                "<lastdcp><interface>enp3s0</interface></lastdcp>");
    EXPECT_EQ(zvtest::slurp(dir / "Zevirovave.xml"), with);
    EXPECT_EQ(start_in(dir.path).DCP_Interface, "enp3s0");
}

TEST(Workspace, CatalogCacheIsOnUnlessSwitchedOff) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "Zevirovave.xml", kFull);
    ShellState s = start_in(dir.path);
    // The cache is on by default when the file does not name it.
    EXPECT_TRUE(s.Catalog_Cache) << "on in files that do not name it";
    s.Catalog_Cache = false;
    ASSERT_TRUE(zv::Save_Setting(s));
    std::string with = kFull;
    // Turning it off adds a lastcatalog section with cache 0 as the last section.
    with.insert(with.size() - std::string("</Conf_Settings>").size(), "<lastcatalog><cache>0</cache></lastcatalog>");
    EXPECT_EQ(zvtest::slurp(dir / "Zevirovave.xml"), with);
    ShellState again = start_in(dir.path);
    EXPECT_FALSE(again.Catalog_Cache);
    again.Catalog_Cache = true;
    ASSERT_TRUE(zv::Save_Setting(again));
    // Turning it back on removes the section, so the output equals kFull again.
    EXPECT_EQ(zvtest::slurp(dir / "Zevirovave.xml"), kFull);
}

// One parameterised case: the settings file text and every value expected after loading it.
struct SettingsCase {
    const char* name;
    const char* xml;
    const char* project, *ip, *language;
    bool internet, update, jump, autosize;
};

class SettingsRead : public ::testing::TestWithParam<SettingsCase> {};

// Every case checks all items, and Read_Back and Update_Option must hold the same values after
// every load, including one that fails to parse.
TEST_P(SettingsRead, LooksUpEachItemOnItsOwn) {
    const SettingsCase& c = GetParam();
    zvtest::TempDir dir;
    zvtest::spit(dir / "Zevirovave.xml", c.xml);
    ShellState s = start_in(dir.path);
    EXPECT_EQ(s.Project_Name, c.project);
    EXPECT_EQ(s.Device_IP, c.ip);
    EXPECT_EQ(s.Language_Name, c.language);
    EXPECT_EQ(s.Enable_Internet, c.internet);
    EXPECT_EQ(s.Enable_Update, c.update);
    EXPECT_EQ(s.Enable_Jump_Field_Tables, c.jump);
    EXPECT_EQ(s.Double_Click_Auto_Size, c.autosize);
    EXPECT_TRUE(s.Read_Back);
    EXPECT_EQ(s.Update_Option, 0);
}

// The root name is not checked; a flag is set only by the exact text 1, so "true", " 1" and an
// empty element read as false; element names must match in case; texts are not trimmed, and an
// empty ipaddress is kept empty rather than replaced by the default; a declaration or comment
// before the root is skipped; a malformed file gives all defaults, even where it names a project;
// test names are taken from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        SettingsCase{"OtherRootName", "<Whatever><lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd></Whatever>", "",
                     "1.2.3.4", "English", false, false, false, false},
        SettingsCase{"FlagsOnlyExactOne",
                     "<Conf_Settings><lastinternet><enable_internet>true</enable_internet><enable_update> 1</enable_update>"
                     "<enable_jump_field_tables>1</enable_jump_field_tables><Double_Click_Auto_Size/></lastinternet></Conf_Settings>",
                     "", "192.168.2.205", "English", false, false, true, false},
        SettingsCase{"NoLastInternet",
                     "<Conf_Settings><lastproj><projectname>P</projectname></lastproj><lastlang><language>Deutsch</language>"
                     "</lastlang></Conf_Settings>",
                     "P", "192.168.2.205", "Deutsch", false, false, false, false},
        SettingsCase{"CaseSensitiveNames",
                     "<Conf_Settings><LastIpAdd><ipaddress>9.9.9.9</ipaddress></LastIpAdd><lastinternet>"
                     "<double_click_auto_size>1</double_click_auto_size></lastinternet></Conf_Settings>",
                     "", "192.168.2.205", "English", false, false, false, false},
        SettingsCase{"TextsAsTheyStand",
                     "<Conf_Settings><lastproj><projectname> spaced </projectname></lastproj><lastipadd><ipaddress></ipaddress>"
                     "</lastipadd></Conf_Settings>",
                     " spaced ", "", "English", false, false, false, false},
        SettingsCase{"LeadingCommentAndDeclaration",
                     "<?xml version=\"1.0\"?><!-- hand edited --><Conf_Settings><lastlang><language>Italiano</language>"
                     "</lastlang></Conf_Settings>",
                     "", "192.168.2.205", "Italiano", false, false, false, false},
        SettingsCase{"NotWellFormed", "<Conf_Settings><lastproj><projectname>P</lastproj>", "", "192.168.2.205", "English",
                     false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored name whose folder is missing is kept but not opened, so it is saved back unchanged and
// can open once the folder exists.
TEST(Workspace, RestoreKeepsNameOfVanishedProject) {
    zvtest::TempDir dir;
    zvtest::spit(dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj></Conf_Settings>");
    zv::StringTable t;
    ShellState s;
    zv::Start_Up(s, t, dir.path);
    EXPECT_FALSE(s.project_open());
    EXPECT_EQ(s.Project_Name, "Gone");
    // With no project open, the status shows string table entries 9 and 10.
    EXPECT_EQ(zv::status_lines(t, s), std::make_pair(t[9], t[10]));
    ASSERT_TRUE(zv::Save_Setting(s));
    EXPECT_NE(zvtest::slurp(dir / "Zevirovave.xml").find("<projectname>Gone</projectname>"), std::string::npos);

    fs::create_directories(dir / "PROJECTS/Gone");
    // Start_Up runs again on the same state and string table, now finding the folder and setting
    // the project path and all four file paths.
    zv::Start_Up(s, t, dir.path);
    EXPECT_EQ(s.Project_Path, dir / "PROJECTS/Gone");
    EXPECT_EQ(s.File_ParGen, dir / "PROJECTS/Gone/ParGen.xml");
    EXPECT_EQ(s.File_PROFINET_Network, dir / "PROJECTS/Gone/PROFINET_Master_Network.xml");
    EXPECT_EQ(s.File_EtherCAT_Slave, dir / "PROJECTS/Gone/EtherCAT_Slave.xml");
    EXPECT_EQ(s.File_EtherCAT_Group, dir / "PROJECTS/Gone/EtherCAT_Slave_Group.xml");
    // Once open, the second status line is the project name itself.
    EXPECT_EQ(zv::status_lines(t, s), std::make_pair(t[11], std::string("Gone")));
}

TEST(Workspace, StoredNameThatLeavesProjectsIsNotOpened) {
    zvtest::TempDir dir;
    fs::create_directories(dir / "outside");
    // The path resolves to an existing folder beside PROJECTS, but a name that leaves the projects
    // folder must not be opened, while the name itself is still kept.
    zvtest::spit(dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>../outside</projectname></lastproj></Conf_Settings>");
    zv::StringTable t;
    ShellState s;
    zv::Start_Up(s, t, dir.path);
    EXPECT_FALSE(s.project_open());
    EXPECT_EQ(s.Project_Name, "../outside");
}

TEST(Workspace, UnwritableSettingsReportFalse) {
    zvtest::TempDir dir;
    ShellState s = start_in(dir.path);
    // Points the settings file at a folder that does not exist, so the write fails and
    // Save_Setting must return false.
    s.Program_Path = dir / "no/such/folder";
    EXPECT_FALSE(zv::Save_Setting(s));
}

// The settings file and the language file have defaults for a missing file: one
// that is there but cannot be read gives those defaults too, with the reason on
// stderr, and start-up goes on.
TEST(Workspace, SettingsOrLanguageThatIsNoFileGivesDefaultsAndTheReason) {
    zvtest::TempDir dir;
    // A folder takes the place of the settings file, so it exists but cannot be read as a file.
    fs::create_directory(dir / "Zevirovave.xml");
    testing::internal::CaptureStderr();
    ShellState s = start_in(dir.path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.Device_IP, "192.168.2.205");
    EXPECT_EQ(s.Language_Name, "English");
    // The reason must give the full path followed by ": it is a folder".
    EXPECT_NE(err.find((dir / "Zevirovave.xml").string() + ": it is a folder"), std::string::npos) << err;

    // The same check for the language file: a folder named like the Italian language file.
    fs::create_directory(dir / "LANGUAGE" / "Italiano.lng");
    zv::StringTable t;
    std::string name = "Italiano";
    testing::internal::CaptureStderr();
    // The name is passed by reference; Lng_Load resets it to English and fills the table with the
    // built-in English texts, for example entry 15.
    zv::Lng_Load(t, dir / "LANGUAGE", name);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(name, "English");
    EXPECT_EQ(t[15], "New Configuration");
    EXPECT_NE(err.find("Italiano.lng: it is a folder"), std::string::npos) << err;
}
