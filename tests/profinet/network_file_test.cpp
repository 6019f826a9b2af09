// The network file: exact writing, reading back by position, and the rules for
// files that do not match the descriptions or are damaged.
#include <gtest/gtest.h>

#include "profinet_fixture.h"
#include "text/error.h"

using namespace zv;
using zvtest::TestProject;

namespace {

// A network of the two test access points with something set everywhere.
DeviceList two_devices(const TestProject& p) {
    // The two entries are edited through references after being pushed, so the returned list
    // carries every change made below.
    DeviceList l;
    l.push_back(p.device());
    // The second device uses access point T_DAP_B of the same description; the report texts below
    // call it device 2.
    l.push_back(p.device("T_DAP_B", "Test Head B", ""));
    TPROFINET_Device& a = *l[0];
    a.FNameOfStation = "station-a";
    a.FIPAddress = "192.168.10.20";
    a.FNewSessionSPI = true;
    a.FUpdateTime = 3;
    EXPECT_TRUE(a.CheckUpdateTime(3));
    a.FAnswerTime = 7;
    // Every slot plugged, every subslot with a submodule.
    a.SlotList[1].plug(a.SlotList[1].ModulesList[0]);
    a.SlotList[3].plug(a.SlotList[3].ModulesList[0]);
    // This subslot is list index 0 of slot 2. The report texts call it "slot 2, subslot 1", which
    // is its SubslotNumber in the file.
    TPROFINET_Subslot& in = a.SlotList[2].SubSlotList[0];
    in.FMnemonic = "inputs";
    in.FStatus = true;
    in.FStartAddIn = 10;
    in.FQuantityIn = 2;
    // Group 0, parameter 1 and group 1, parameter 0; the count test reads these same two values to
    // tell which groups were dropped.
    in.ParametersList[0].Parameters_List[1].FValue = "2";
    in.ParametersList[1].Parameters_List[0].FValue = "250";
    in.ParametersList[1].Parameters_List[0].FMnemonic = "filter";
    TPROFINET_Device& b = *l[1];
    b.FResetDataOnFail = true;
    b.FIPAddress = "10.0.0.2";
    TPROFINET_Subslot& v = b.SlotList[1].SubSlotList[0];
    v.ParametersList[0].Parameters_List[0].FValue = "3";  // the value-list entry 3
    v.FWord_Pos = true;
    // Subslots at list index 1 and 2 get the second submodule offered. The first of them reads
    // back as SM_I, the ID the mismatch test renames.
    b.SlotList[1].SubSlotList[1].plug(b.SlotList[1].SubSlotList[1].SubmodulesList[1]);
    b.SlotList[1].SubSlotList[2].plug(b.SlotList[1].SubSlotList[2].SubmodulesList[1]);
    return l;
}

// Devices are appended to a fresh list, so each call reads the file anew; a null report is passed
// on as is.
DeviceList load(const TestProject& p, NetworkLoadReport* report = nullptr) {
    DeviceList l;
    Load_PROFINET_Network_Project(p.network_file(), p.path(), l, report);
    return l;
}

std::string replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    // A missing anchor fails the test but returns the string unchanged, so the later expectations
    // still run on the unedited file.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The same, for the first `from` after `anchor`.
std::string replace_after(const std::string& s, const std::string& anchor, const std::string& from,
                          const std::string& to) {
    const size_t at = s.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    if (at == std::string::npos) return s;
    // Only the part from the anchor on goes to replace, so an equal text earlier in the file is
    // left alone.
    return s.substr(0, at) + replace(s.substr(at), from, to);
}

}  // namespace

TEST(NetworkFile, SaveReadSaveGivesTheSameFile) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    const std::string first = zvtest::slurp(p.network_file());

    DeviceList back = load(p);
    ASSERT_EQ(back.size(), 2u);
    // The string of the loaded list must equal the saved bytes, so the writer and
    // network_to_string agree and reading keeps everything written.
    EXPECT_EQ(network_to_string(back), first);

    const TPROFINET_Device& a = *back[0];
    EXPECT_EQ(a.FNameOfStation, "station-a");
    EXPECT_EQ(a.FIPAddress, "192.168.10.20");
    EXPECT_TRUE(a.FNewSessionSPI);
    // Only device 2 set ResetDataOnFail, so this checks that the flag is read per device.
    EXPECT_FALSE(a.FResetDataOnFail);
    EXPECT_EQ(a.FUpdateTime, 3);
    // Nothing in two_devices assigns the reduction ratio, yet it comes back as 8 after save and
    // load.
    EXPECT_EQ(a.FReductionRadio, 8);
    EXPECT_EQ(a.FAnswerTime, 7);
    EXPECT_EQ(a.SlotList[1].Selected_Module->FID, "MOD_DI");
    const TPROFINET_Subslot& in = a.SlotList[2].SubSlotList[0];
    EXPECT_EQ(in.FMnemonic, "inputs");
    EXPECT_TRUE(in.FStatus);
    EXPECT_EQ(in.FStartAddIn, 10);
    EXPECT_EQ(in.FQuantityIn, 2);
    EXPECT_EQ(in.ParametersList[0].Parameters_List[1].FValue, "2");
    EXPECT_EQ(in.ParametersList[1].Parameters_List[0].FMnemonic, "filter");
    EXPECT_EQ(back[1]->SlotList[1].SubSlotList[1].Selected_SubModule->FID, "SM_I");
    EXPECT_TRUE(back[1]->SlotList[1].SubSlotList[0].FWord_Pos);
}

TEST(NetworkFile, ExactBytes) {
    TestProject p;
    DeviceList l;
    l.push_back(p.device("T_DAP_B", "Test Head B", ""));
    TPROFINET_Device& b = *l[0];
    b.FIPAddress = "10.0.0.2";
    b.FNewSessionSPI = true;
    b.SlotList[1].SubSlotList[0].ParametersList[0].Parameters_List[0].FValue = "3";
    // This is written as a&lt;&quot;&amp;, so markup in a mnemonic cannot end the attribute early.
    b.SlotList[1].SubSlotList[0].FMnemonic = "a<\"&";
    // List index 3 is written as the fourth Subslot element, SubslotNumber 5, and shows as
    // Status="Y".
    b.SlotList[1].SubSlotList[3].FStatus = true;
    const std::string want =
        "<PROFINET_Master_Network><Network>"
        "<Device GSDML_FileName=\"GSDML-V2.4-Zv-Test-20260101.xml\" NameOfStation=\"HEAD-B\" DeviceName=\"Test Head B\""
        " DeviceNameID=\"T_DAP_B\" DeviceCategoryRef=\"\" IPAddress=\"10.0.0.2\" NewSessionSPI=\"1\""
        " ResetDataOnFail=\"0\" UpdateTime=\"0\" SendClock=\"32\" ReductionRadio=\"2\" AnswerTime=\"0\""
        " ObjectUUID_LocalIndex=\"0\" DeviceAccessPointID=\"DAP_B\"><Slots>"
        "<Slot Module_ID=\"DAP_B\" ModuleIdentNumber=\"512\" SlotNumber=\"0\"><Subslots>"
        "<Subslot SubslotNumber=\"32768\" Submodule_ID=\"IF_B\" Submodule_IdentNumber=\"32768\" Submodule_LenIN=\"0\""
        " Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\" QuantityIn=\"0\""
        " StartAddOut=\"0\" QuantityOut=\"0\" Status=\"N\" Word_Pos=\"N\" Mnemonic=\"\"/>"
        "</Subslots></Slot>"
        "<Slot Module_ID=\"MOD_AO\" ModuleIdentNumber=\"12320\" SlotNumber=\"1\"><Subslots>"
        "<Subslot SubslotNumber=\"1\" Submodule_ID=\"SM_V\" Submodule_IdentNumber=\"12321\" Submodule_LenIN=\"0\""
        " Submodule_LenOUT=\"2\" API=\"14848\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\" QuantityIn=\"0\""
        " StartAddOut=\"0\" QuantityOut=\"0\" Status=\"N\" Word_Pos=\"N\" Mnemonic=\"a&lt;&quot;&amp;\">"
        "<Parameters><ParamGroup GroupName=\"Range\" Index=\"130\" DataConst=\"0x00\" DataByteOffset=\"0\" Length=\"1\">"
        "<Param Value=\"3\" Mnemonic=\"\" ByteOffset=\"0\" BitOffset=\"0\" BitLength=\"0\" Name=\"Output range\""
        " Length=\"0\" DataType=\"Unsigned8\" DefaultValue=\"0\"/></ParamGroup></Parameters></Subslot>"
        "<Subslot SubslotNumber=\"2\" Submodule_ID=\"\" Submodule_IdentNumber=\"0\" Submodule_LenIN=\"0\""
        " Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\" QuantityIn=\"0\""
        " StartAddOut=\"0\" QuantityOut=\"0\" Status=\"N\" Word_Pos=\"N\" Mnemonic=\"\"/>"
        "<Subslot SubslotNumber=\"3\" Submodule_ID=\"\" Submodule_IdentNumber=\"0\" Submodule_LenIN=\"0\""
        " Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\" QuantityIn=\"0\""
        " StartAddOut=\"0\" QuantityOut=\"0\" Status=\"N\" Word_Pos=\"N\" Mnemonic=\"\"/>"
        "<Subslot SubslotNumber=\"5\" Submodule_ID=\"SM_DIAG\" Submodule_IdentNumber=\"12323\" Submodule_LenIN=\"1\""
        " Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\" QuantityIn=\"0\""
        " StartAddOut=\"0\" QuantityOut=\"0\" Status=\"Y\" Word_Pos=\"N\" Mnemonic=\"\"/>"
        "</Subslots></Slot></Slots></Device></Network></PROFINET_Master_Network>"
        "<!--SW_VERSION = 1.000-->";
    // The whole text pins attribute order, escaping and number formats. Subslots without a
    // submodule are still written in full with an empty Submodule_ID, and a comment follows the
    // root element.
    EXPECT_EQ(network_to_string(l), want);
}

TEST(NetworkFile, UnsignedNumbersAndTheAccessPointIndex) {
    TestProject p;
    DeviceList l;
    l.push_back(p.device());
    l.push_back(p.device("T_DAP_X", "Unknown", ""));
    const std::string s = network_to_string(l);
    // 2147483904 is above 2147483647, so it appears this way only if the ident number is written
    // as unsigned.
    EXPECT_NE(s.find("<Slot Module_ID=\"DAP_A\" ModuleIdentNumber=\"2147483904\" SlotNumber=\"0\">"), std::string::npos);
    EXPECT_NE(s.find("ObjectUUID_LocalIndex=\"7\" DeviceAccessPointID=\"DAP_A\"><Slots>"), std::string::npos);
    // An access point the copy lacks: index 1, no ID and no Slots element.
    EXPECT_NE(s.find("ObjectUUID_LocalIndex=\"1\" DeviceAccessPointID=\"\"/>"), std::string::npos);
    // No test code sets this flag, so the true value comes from what p.device() built.
    EXPECT_NE(s.find("ParameterizationDisallowed=\"true\""), std::string::npos);
}

TEST(NetworkFile, UnpluggedSlotAndEmptySubslot) {
    TestProject p;
    DeviceList l = two_devices(p);
    // With the slot emptied, its saved Slot element has no Subslots child at all.
    l[0]->SlotList[2].plug(nullptr);
    TPROFINET_Subslot& empty = l[1]->SlotList[1].SubSlotList[1];
    // The empty subslot still writes its status, mnemonic and start address, as the next
    // expectation shows.
    empty.plug(nullptr);
    empty.FStatus = true;
    empty.FMnemonic = "lost";
    empty.FStartAddIn = 4;
    Save_PROFINET_Netword_Project(l, p.network_file());
    const std::string s = zvtest::slurp(p.network_file());
    EXPECT_NE(s.find("<Slot Module_ID=\"\" ModuleIdentNumber=\"0\" SlotNumber=\"2\"/>"), std::string::npos);
    EXPECT_NE(s.find("Submodule_ID=\"\" Submodule_IdentNumber=\"0\" Submodule_LenIN=\"0\" Submodule_LenOUT=\"0\" API=\"0\""
                     " ParameterizationDisallowed=\"false\" StartAddIn=\"4\" QuantityIn=\"0\" StartAddOut=\"0\""
                     " QuantityOut=\"0\" Status=\"Y\" Word_Pos=\"N\" Mnemonic=\"lost\"/>"),
              std::string::npos);

    DeviceList back = load(p);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->SlotList[2].Selected_Module, nullptr);
    // After loading, a slot without a module has no subslot entries.
    EXPECT_TRUE(back[0]->SlotList[2].SubSlotList.empty());
    const TPROFINET_Subslot& e = back[1]->SlotList[1].SubSlotList[1];
    EXPECT_EQ(e.Selected_SubModule, nullptr);
    // Settings written for a subslot with no submodule are not read back; status, mnemonic and
    // start address return to their defaults.
    EXPECT_FALSE(e.FStatus);
    EXPECT_EQ(e.FMnemonic, "");
    EXPECT_EQ(e.FStartAddIn, 0);
}

TEST(NetworkFile, CountsThatDoNotMatchDropTheChoicesBelow) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    const std::string good = zvtest::slurp(p.network_file());
    // Inserting "<Slot/>" just before this element gives device 1 one slot more than the device
    // built from its copy.
    const std::string slot3 = "<Slot Module_ID=\"MOD_DI\" ModuleIdentNumber=\"8208\" SlotNumber=\"3\">";
    const std::string slot2 = "SlotNumber=\"2\">";  // device A's slot 2 comes first

    struct Case {
        const char* what;
        std::string file;
        bool slots_kept, subslot_kept, groups_kept, group1_kept;
        std::string noted;  // how the report names what was not taken
    } cases[] = {
        {"extra slot", replace(good, slot3, "<Slot/>" + slot3), false, false, false, false,
         "device 1 (" + zvtest::kTestGsdml + "): the file has 6 slots, the device built from its copy has 5"},
        {"extra group",
         replace_after(good, slot2, "<ParamGroup GroupName=\"Filter\"", "<ParamGroup/><ParamGroup GroupName=\"Filter\""),
         true, true, false, false, "slot 2, subslot 1: the file has 3 parameter groups, the submodule has 2"},
        {"extra param", replace_after(good, slot2, "Name=\"Filter time\"", "Name=\"Filter time\"/><Param x=\"\""), true, true, true,
         false, "slot 2, subslot 1, record index 129: the file has 4 parameters, the record has 3"},
    };
    NetworkLoadReport none;
    // The unedited file must load with nothing reported, so each report below comes only from that
    // case's edit.
    load(p, &none);
    EXPECT_TRUE(none.empty()) << none.text();
    for (const auto& c : cases) {
        zvtest::spit(p.network_file(), c.file);
        NetworkLoadReport report;
        DeviceList back = load(p, &report);
        ASSERT_EQ(back.size(), 2u) << c.what;
        // Each edit gives exactly one dropped entry, and left_out stays empty because the device
        // itself is still taken.
        ASSERT_EQ(report.dropped.size(), 1u) << c.what << ": " << report.text();
        EXPECT_NE(report.dropped[0].find(c.noted), std::string::npos) << report.dropped[0];
        EXPECT_TRUE(report.left_out.empty());
        const TPROFINET_Device& a = *back[0];
        // Name, address and timing survive every drop.
        EXPECT_EQ(a.FNameOfStation, "station-a") << c.what;
        EXPECT_EQ(a.FUpdateTime, 3) << c.what;
        // The drops nest. A slot-count mismatch loses the device's module and subslot choices. A
        // group-count mismatch keeps the subslot but loses all its groups. A parameter-count
        // mismatch loses only record 129, whose count differs, and keeps group 0.
        EXPECT_EQ(a.SlotList[1].Selected_Module != nullptr, c.slots_kept) << c.what;
        const TPROFINET_Subslot& in = a.SlotList[2].SubSlotList[0];
        EXPECT_EQ(in.FMnemonic == "inputs", c.subslot_kept) << c.what;
        EXPECT_EQ(in.ParametersList[0].Parameters_List[1].FValue == "2", c.groups_kept) << c.what;
        EXPECT_EQ(in.ParametersList[1].Parameters_List[0].FValue == "250", c.group1_kept) << c.what;
    }

    // One subslot more than the module has: that slot's subslot choices go.
    std::string more = replace_after(good, slot2, "<Subslot SubslotNumber=\"1\" Submodule_ID=\"SM_DI\"",
                               "<Subslot/><Subslot SubslotNumber=\"1\" Submodule_ID=\"SM_DI\"");
    // One Subslot element more in slot 2 affects that slot alone.
    zvtest::spit(p.network_file(), more);
    NetworkLoadReport report;
    DeviceList back = load(p, &report);
    // Slot 1's module survives, while slot 2's subslot mnemonic is lost.
    EXPECT_EQ(back[0]->SlotList[1].Selected_Module->FID, "MOD_DI");
    EXPECT_EQ(back[0]->SlotList[2].SubSlotList[0].FMnemonic, "");
    // text() puts the file name before the entry, which itself starts at the device as in the
    // finds above.
    EXPECT_EQ(report.text(), "PROFINET_Master_Network.xml, device 1 (" + zvtest::kTestGsdml +
                                 "), slot 2: the file has 2 subslots, the module has 1, so their choices are not taken");
}

TEST(NetworkFile, ModuleAndSubmoduleIdsThatMatchNothing) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    std::string s = zvtest::slurp(p.network_file());
    // Only the module ID changes and the ident number stays, so an ident number that still fits
    // does not keep the module.
    s = replace(s, "<Slot Module_ID=\"MOD_DI\" ModuleIdentNumber=\"8208\" SlotNumber=\"1\">",
                "<Slot Module_ID=\"MOD_GONE\" ModuleIdentNumber=\"8208\" SlotNumber=\"1\">");
    // The first SM_I in the file belongs to device 2, slot 1, subslot 2, as the second message
    // expects.
    s = replace(s, "Submodule_ID=\"SM_I\"", "Submodule_ID=\"SM_GONE\"");
    zvtest::spit(p.network_file(), s);
    NetworkLoadReport report;
    DeviceList back = load(p, &report);
    // Slot 1 keeps the plugging it was built with (none); the subslot too.
    EXPECT_EQ(back[0]->SlotList[1].Selected_Module, nullptr);
    EXPECT_EQ(back[1]->SlotList[1].SubSlotList[1].Selected_SubModule, nullptr);
    // The two drops are reported in file order, device 1 before device 2.
    ASSERT_EQ(report.dropped.size(), 2u) << report.text();
    EXPECT_NE(report.dropped[0].find("device 1 (" + zvtest::kTestGsdml +
                                     "), slot 1: the module MOD_GONE is not offered there, so the slot keeps no module"),
              std::string::npos)
        << report.dropped[0];
    EXPECT_NE(report.dropped[1].find("device 2 (" + zvtest::kTestGsdml +
                                     "), slot 1, subslot 2: the submodule SM_GONE is not offered there"),
              std::string::npos)
        << report.dropped[1];
}

TEST(NetworkFile, DevicesWhoseCopyIsMissingOrOutsideAreLeftOut) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    const std::string good = zvtest::slurp(p.network_file());
    // The same description reachable outside the copy folder.
    zvtest::spit(p.path() / "outside.xml", zvtest::slurp(zvtest::profinet_fixture(zvtest::kTestGsdml)));
    // outside.xml and sub/inner.xml exist and hold a valid description, so their refusal comes
    // from the form of the name, not from a missing file.
    std::filesystem::create_directories(p.path() / "GSDML" / "sub");
    zvtest::spit(p.path() / "GSDML" / "sub" / "inner.xml", zvtest::slurp(zvtest::profinet_fixture(zvtest::kTestGsdml)));
    const std::string first = "GSDML_FileName=\"" + zvtest::kTestGsdml + "\" NameOfStation=\"station-a\"";
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"missing.xml", "missing.xml is missing"},
                 {"../outside.xml", "\"../outside.xml\" is not the name of a copy in the project's GSDML folder"},
                 {"..\\outside.xml", "is not the name of a copy"},
                 {"sub/inner.xml", "is not the name of a copy"},
                 {"..", "is not the name of a copy"},
                 {"", "is not the name of a copy"},
                 // A copy that does not decode is left out too.
                 {"broken.xml", "broken.xml cannot be decoded: required element ISO15745Profile is missing"}};
    // "<Other/>" is well-formed but not a description, so its device is left out instead of
    // stopping the reading; compare bad.xml in DamagedFiles.
    zvtest::spit(p.path() / "GSDML" / "broken.xml", "<Other/>");
    for (const Case& c : cases) {
        // Only device 1's file name changes; device 2 keeps the good copy.
        zvtest::spit(p.network_file(),
                     replace(good, first, std::string("GSDML_FileName=\"") + c.name + "\" NameOfStation=\"station-a\""));
        NetworkLoadReport report;
        DeviceList back = load(p, &report);
        // The left-out device is removed from the list entirely, while the second device still
        // loads.
        ASSERT_EQ(back.size(), 1u) << c.name;
        EXPECT_EQ(back[0]->FDeviceNameID, "T_DAP_B") << c.name;
        ASSERT_EQ(report.left_out.size(), 1u) << c.name;
        EXPECT_NE(report.left_out[0].find("PROFINET_Master_Network.xml, device 1 \"station-a\" is left out: "),
                  std::string::npos)
            << report.left_out[0];
        EXPECT_NE(report.left_out[0].find(c.why), std::string::npos) << report.left_out[0];
    }
}

TEST(NetworkFile, RequiredAttributesStopTheReading) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    const std::string good = zvtest::slurp(p.network_file());
    // Each breaks the second device; the first stays read.
    const std::string dev2 = "NameOfStation=\"HEAD-B\"";
    // Each replaced text occurs first in device 2, since device 1 saved UpdateTime 3,
    // ReductionRadio 8 and AnswerTime 7.
    struct Case {
        std::string file, message;
    } cases[] = {
        {replace(good, "ReductionRadio=\"2\" AnswerTime=\"0\"", "ReductionRadio=\"2\""), "the attribute AnswerTime is missing"},
        {replace(good, "UpdateTime=\"0\" SendClock=\"32\" ReductionRadio=\"2\"", "UpdateTime=\"x\" SendClock=\"32\" ReductionRadio=\"2\""),
         "the attribute UpdateTime \"x\" is not an integer"},
        {replace(good, "SendClock=\"32\" ReductionRadio=\"2\"", "SendClock=\"3.5\" ReductionRadio=\"2\""),
         "the attribute SendClock \"3.5\" is not an integer"},
        {replace(good, "SendClock=\"32\" ReductionRadio=\"2\"", "SendClock=\"32\" ReductionRadio=\"99999999999\""),
         "the attribute ReductionRadio \"99999999999\" is not an integer"},
        {replace(good, "Submodule_ID=\"SM_DIAG\" Submodule_IdentNumber=\"12323\" Submodule_LenIN=\"1\" Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\" StartAddIn=\"0\"",
                 "Submodule_ID=\"SM_DIAG\" Submodule_IdentNumber=\"12323\" Submodule_LenIN=\"1\" Submodule_LenOUT=\"0\" API=\"0\" ParameterizationDisallowed=\"false\""),
         "slot 1, subslot 5: the attribute StartAddIn is missing"},
    };
    for (const auto& c : cases) {
        zvtest::spit(p.network_file(), c.file);
        DeviceList back;
        try {
            // No report is passed: a required attribute that is missing or not an integer throws
            // Error instead of being reported.
            Load_PROFINET_Network_Project(p.network_file(), p.path(), back);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& e) {
            // 99999999999 gets the same "not an integer" message as "x" or "3.5", so a value out
            // of range is refused like a malformed one.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("device 2"), std::string::npos) << e.what();
        }
        // Devices read before the error stay in the list, so back holds device 1 only.
        EXPECT_EQ(back.size(), 1u) << c.message;
    }
    ASSERT_NE(good.find(dev2), std::string::npos);
}

TEST(NetworkFile, DamagedFiles) {
    TestProject p;
    DeviceList l;
    // A missing network file is not an error, and the list stays empty.
    EXPECT_NO_THROW(Load_PROFINET_Network_Project(p.network_file(), p.path(), l));  // no file: empty
    EXPECT_TRUE(l.empty());

    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"<Other><Network/></Other>", "the root element PROFINET_Master_Network is missing"},
        {"<!--x--><PROFINET_Master_Network/>", "the element Network is missing"},
        {"<PROFINET_Master_Network><Network>", "PROFINET_Master_Network.xml"},
        {"", "PROFINET_Master_Network"},
    };
    // The third and fourth files are not well-formed; their messages need only name the file or
    // its root element.
    for (const auto& c : cases) {
        zvtest::spit(p.network_file(), c.file);
        try {
            Load_PROFINET_Network_Project(p.network_file(), p.path(), l);
            // Reaching this line means the damaged file was accepted.
            ADD_FAILURE() << c.file;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // An empty network and a comment among the devices.
    zvtest::spit(p.network_file(), "<PROFINET_Master_Network><Network><!--x--></Network></PROFINET_Master_Network>");
    l.clear();
    // A comment node inside Network is skipped, not read as a device.
    Load_PROFINET_Network_Project(p.network_file(), p.path(), l);
    EXPECT_TRUE(l.empty());

    // A copy that is not well-formed stops the reading; the first device stays.
    DeviceList two = two_devices(p);
    zvtest::spit(p.path() / "GSDML" / "bad.xml", "<ISO15745Profile>");
    std::string s = network_to_string(two);
    s = replace(s, "GSDML_FileName=\"" + zvtest::kTestGsdml + "\" NameOfStation=\"HEAD-B\"",
                "GSDML_FileName=\"bad.xml\" NameOfStation=\"HEAD-B\"");
    zvtest::spit(p.network_file(), s);
    l.clear();
    // A copy that is not well-formed throws, unlike broken.xml in the test above, which only
    // leaves its device out.
    EXPECT_THROW(Load_PROFINET_Network_Project(p.network_file(), p.path(), l), Error);
    // Device 1 was read before the error and stays.
    EXPECT_EQ(l.size(), 1u);
}

TEST(NetworkFile, ReplacedCopyWithOneSlotMoreDropsTheSlotChoices) {
    TestProject p;
    DeviceList l = two_devices(p);
    Save_PROFINET_Netword_Project(l, p.network_file());
    std::string g = zvtest::slurp(zvtest::profinet_fixture(zvtest::kTestGsdml));
    // Widening PhysicalSlots by one makes the rebuilt device one slot longer than the saved file.
    g = replace(g, "PhysicalSlots=\"0..3\"", "PhysicalSlots=\"0..4\"");
    zvtest::spit(p.path() / "GSDML" / zvtest::kTestGsdml, g);
    DeviceList back = load(p);
    ASSERT_EQ(back.size(), 2u);
    const TPROFINET_Device& a = *back[0];
    // The device now has 6 slots against the 5 the file holds, so all slot choices of device 1 are
    // dropped.
    EXPECT_EQ(a.SlotList.size(), 6u);
    EXPECT_EQ(a.SlotList[1].Selected_Module, nullptr);  // as built, not as saved
    EXPECT_EQ(a.SlotList[2].SubSlotList[0].FMnemonic, "");
    // Device-level attributes do not depend on the slot count and survive the drop.
    EXPECT_EQ(a.FNameOfStation, "station-a");
    EXPECT_EQ(a.FIPAddress, "192.168.10.20");
    EXPECT_EQ(a.FUpdateTime, 3);
    EXPECT_EQ(a.FSendClock, 32);
    EXPECT_EQ(a.FReductionRadio, 8);
}

TEST(NetworkFile, TextsWithBlanksAndMarkupSurviveTheRoundTrip) {
    TestProject p;
    DeviceList l;
    l.push_back(p.device());
    // XML readers turn a raw tab, newline or carriage return in an attribute value into a space,
    // so this round trip only holds if the writer encodes them. The markup, quotes and multibyte
    // character must survive too.
    const std::string odd = "a\tb\nc\r d <&> \"q\" 'x' \xC3\xA8";
    l[0]->FNameOfStation = odd;
    l[0]->SlotList[2].SubSlotList[0].FMnemonic = odd;
    // The same text goes into a device attribute, a subslot attribute and a parameter value, so
    // all three writing paths are checked.
    l[0]->SlotList[2].SubSlotList[0].ParametersList[1].Parameters_List[0].FValue = odd;
    Save_PROFINET_Netword_Project(l, p.network_file());
    DeviceList back = load(p);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FNameOfStation, odd);
    EXPECT_EQ(back[0]->SlotList[2].SubSlotList[0].FMnemonic, odd);
    EXPECT_EQ(back[0]->SlotList[2].SubSlotList[0].ParametersList[1].Parameters_List[0].FValue, odd);
}
