// The network dialog and the modules dialog without windows: every message,
// the timing rules, adding and deleting, the slot and parameter tables.
#include <gtest/gtest.h>

#include "gsdml/catalog_form.h"
#include "profinet/modules_form.h"
#include "profinet/network_form.h"
#include "profinet_fixture.h"

using namespace zv;
using zvtest::ScriptedPrompter;
using zvtest::TestProject;

namespace {

// Shared setup for the network dialog tests: the built-in string table, a prompter that records
// every message, a fresh project, and a catalog folder with the test description decoded once.
struct NetworkFixture : ::testing::Test {
    StringTable t;
    ScriptedPrompter p;
    TestProject project;
    zvtest::TempDir catalog;
    TGSDML catalog_model;  // as the catalog dialog hands it over
    NetworkFixture() {
        t.Build_Table();
        std::filesystem::copy_file(zvtest::profinet_fixture(zvtest::kTestGsdml), catalog / zvtest::kTestGsdml);
        // The model is decoded from the catalog folder's file, not the project's, so add_device
        // still has to make the project copy.
        EXPECT_TRUE(decode_gsdml_file(catalog_model, catalog / zvtest::kTestGsdml));
    }
    // can_add_device runs first, and at the device limit it is what shows the refusal (see
    // TenDevicesAndNoMore). The result is true only when the add reports Yes.
    bool add(ProfinetNetworkForm& f) {
        return f.can_add_device() &&
               f.add_device(catalog_model, "T_DAP_A", "Test Head A", "Head modules", "DAP_A", project.path()) ==
                   ProfinetNetworkForm::Added::Yes;
    }
    // The catalog dialog over one more fixture file, shown.
    TPROFINET_Catalog cat;
    // Copies one more fixture into the catalog folder, inserts its summary, and rebuilds the shown
    // catalog form. The form is held in catalog_form so the returned reference stays valid after
    // the call.
    ProfinetCatalogForm& catalog_of(const std::string& file) {
        std::filesystem::copy_file(zvtest::profinet_fixture(file), catalog / file);
        TGSDML model;
        EXPECT_TRUE(decode_gsdml_file(model, catalog / file));
        auto g = std::make_unique<TGSDML_Summary>(summarize(model));
        cat.Insert_in_Catalog(g);
        catalog_form = std::make_unique<ProfinetCatalogForm>(cat, catalog.path);
        catalog_form->FormShow();
        return *catalog_form;
    }
    std::unique_ptr<ProfinetCatalogForm> catalog_form;
    // Clicks the device node of that text and adds the device chosen.
    TPROFINET_Device* add_from_catalog(ProfinetNetworkForm& f, const std::string& node_text) {
        ProfinetCatalogForm& c = *catalog_form;
        for (size_t i = 0; i < c.tree.nodes.size(); ++i)
            if (c.tree.nodes[i].text == node_text) c.TW_CatalogClick(static_cast<int>(i));
        if (!c.Selected_GSDML) return nullptr;
        if (f.add_device(c.Selected_GSDML->file_path(), c.Selected_Device_ID, c.Selected_Device, c.Selected_CategoryRef,
                         c.Selected_Device_AP_ID, project.path()) != ProfinetNetworkForm::Added::Yes)
            return nullptr;
        return f.List_PROFINET_Device.back().get();
    }
    // Builds the expected prompter log: one error per table entry, in the order given, for
    // comparison with p.shown.
    std::vector<ScriptedPrompter::Shown> errors(std::initializer_list<int> entries) {
        std::vector<ScriptedPrompter::Shown> out;
        for (int e : entries) out.push_back({"error", t[e]});
        return out;
    }
};

}  // namespace

TEST_F(NetworkFixture, EmptyNetwork) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    EXPECT_TRUE(p.shown.empty());
    // An empty network still has two rows: the header and one blank row.
    EXPECT_EQ(f.ACG_ListDevice.RowCount(), 2);
    EXPECT_EQ(f.ACG_ListDevice.text(0, 0), "Device #");
    EXPECT_EQ(f.ACG_ListDevice.text(0, 5), "Mnemonic");
    EXPECT_EQ(f.ACG_ListDevice.text(1, 0), "");
    EXPECT_TRUE(f.panel.update_items.empty());
    EXPECT_EQ(f.panel.answer_label, "");
    EXPECT_EQ(f.modules_device(), nullptr);
    // Deleting with no device shows two errors, entries 1130 and then 1128, and removes nothing.
    f.delete_device();
    EXPECT_EQ(p.shown, errors({1130, 1128}));
    // The answer factor list runs from 3 to 255, so it has 255 − 3 + 1 = 253 items.
    EXPECT_EQ(f.answer_items.size(), 253u);
    EXPECT_EQ(f.answer_items.front(), "3");
    EXPECT_EQ(f.answer_items.back(), "255");
}

TEST_F(NetworkFixture, AddCopiesIntoTheProjectAndSelectsTheDevice) {
    // With the project's GSDML folder removed, the add has to create the folder and copy the
    // description into it.
    std::filesystem::remove_all(project.path() / "GSDML");
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    EXPECT_TRUE(std::filesystem::exists(project.path() / "GSDML" / zvtest::kTestGsdml));
    // The second add finds a copy with the same content already there, so it asks nothing and the
    // log stays empty.
    ASSERT_TRUE(add(f));  // the same device twice: two devices, one copy
    ASSERT_EQ(f.List_PROFINET_Device.size(), 2u);
    // The new device is selected: row 2, after the header and the first device.
    EXPECT_EQ(f.selected_row(), 2);
    EXPECT_EQ(f.ACG_ListDevice.RowCount(), 3);
    // The device number column reads "1" for the second device, so numbering starts at 0, as the
    // "0 \"io-a\"" listing in a later test also shows.
    const char* row[] = {"1", "Test Vendor", "I/O", "Test Station", "GSDML-V2.4-Zv-Test-20260101.xml", ""};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(f.ACG_ListDevice.text(2, c), row[c]);
    // The description's "HEAD-A", made into a name that obeys the rule and is not taken.
    EXPECT_EQ(f.List_PROFINET_Device[0]->FNameOfStation, "head-a");
    EXPECT_EQ(f.panel.name_of_station, "head-a-2");
    EXPECT_EQ(f.panel.update_items, (std::vector<std::string>{"1", "2", "4", "8"}));
    EXPECT_EQ(f.panel.update_index, 1);  // 2 ms: 1 ms is below the device's minimum
    // The label is the update time times the answer factor: index 0 is factor 3, so 2 ms × 3 = 6.
    EXPECT_EQ(f.panel.answer_label, "6");  // 2 ms, factor 3
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(NetworkFixture, TenDevicesAndNoMore) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(add(f)) << i;
    EXPECT_TRUE(p.shown.empty());
    EXPECT_FALSE(add(f));
    // The eleventh add is refused with entry 1129, shown once, and the list stays at ten devices.
    EXPECT_EQ(p.shown, errors({1129}));
    EXPECT_EQ(f.List_PROFINET_Device.size(), 10u);
}

TEST_F(NetworkFixture, ACopyThatDoesNotDecodeAddsNothingAndSaysWhy) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    // The project copy is removed and the catalog file replaced by a bare root element.
    // catalog_model still holds the earlier content, but the add judges the new copy, which does
    // not decode.
    std::filesystem::remove_all(project.path() / "GSDML");
    zvtest::spit(catalog / zvtest::kTestGsdml, "<ISO15745Profile/>");
    EXPECT_EQ(f.add_device(catalog_model, "T_DAP_A", "Test Head A", "", "DAP_A", project.path()),
              ProfinetNetworkForm::Added::NotDecodable);
    EXPECT_TRUE(f.List_PROFINET_Device.empty());
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "error");
    // rfind with position 0 is a prefix test: the message must begin with the device name and this
    // text, and the decoder's reason follows.
    EXPECT_EQ(p.shown[0].text.rfind("Test Head A cannot be added:\nits GSDML copy ", 0), 0u) << p.shown[0].text;
    EXPECT_NE(p.shown[0].text.find("required element ProfileHeader is missing"), std::string::npos) << p.shown[0].text;
}

TEST_F(NetworkFixture, NameOfStationAndAddress) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    TPROFINET_Device& d = *f.List_PROFINET_Device[0];
    // 31 characters are taken, while 32 are refused and the name before stays.
    EXPECT_TRUE(f.name_of_station_left(std::string(31, 'n')));
    EXPECT_EQ(d.FNameOfStation, std::string(31, 'n'));
    EXPECT_FALSE(f.name_of_station_left(std::string(32, 'x')));
    EXPECT_EQ(d.FNameOfStation, std::string(31, 'n'));

    EXPECT_TRUE(f.ip_address_left(" 10.1.2.3"));
    EXPECT_EQ(d.FIPAddress, " 10.1.2.3");  // as typed
    // A three-part address, an octet over 255, letters and the empty text are each refused, and
    // each leaves the stored address as it was.
    for (const char* bad : {"10.1.2", "10.1.2.256", "a.b.c.d", ""}) EXPECT_FALSE(f.ip_address_left(bad)) << bad;
    EXPECT_EQ(d.FIPAddress, " 10.1.2.3");
    f.new_session_spi_clicked(true);
    f.reset_data_clicked(true);
    EXPECT_TRUE(d.FNewSessionSPI);
    EXPECT_TRUE(d.FResetDataOnFail);
    // The log holds one 1131 for the long name and then one 1132 for each of the four refused
    // addresses.
    EXPECT_EQ(p.shown, errors({1131, 1132, 1132, 1132, 1132}));
}

// A name set in the panel obeys the rule every device applies, and no two
// devices share a name or an address.
TEST_F(NetworkFixture, NamesAndAddressesThatNoDeviceAccepts) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    ASSERT_TRUE(add(f));
    ASSERT_TRUE(f.ip_address_left("10.0.0.1"));
    ASSERT_TRUE(f.name_of_station_left("line-b"));
    // Row 1 selects device 0, the one every case below changes.
    f.select_row(1);
    TPROFINET_Device& d = *f.List_PROFINET_Device[0];
    ASSERT_TRUE(f.name_of_station_left("line-a"));
    p.shown.clear();
    struct Case {
        std::string typed;
        std::string refusal;  // empty: taken
        std::string kept;     // the device's name afterwards
    };
    // Case is refused before a clash is checked, as with "LINE-B". "port-001-0002" is taken while
    // "port-001" and "port-001-00002" are not. "1000.1.1.1" is taken since 1000 is no octet, and
    // the blanks around "cell-3" are trimmed.
    const Case cases[] = {
        {"IO-1", "in lower case it would be \"io-1\"", "line-a"},
        {"io_1", "holds \"_\"", "line-a"},
        {"-io", "begins or ends with \"-\"", "line-a"},
        {"io.-x", "begins or ends with \"-\"", "line-a"},
        {"io..1", "empty label", "line-a"},
        {"port-001", "reserved for ports", "line-a"},
        {"port-001-00002", "reserved for ports", "line-a"},
        {"10.0.0.7", "form of an IP address", "line-a"},
        {"ger\xC3\xA4t-1", "holds \"\xC3\xA4\"", "line-a"},
        {"LINE-B", "in lower case", "line-a"},
        {"line-b", "Device 1 already has the name of station \"line-b\"", "line-a"},
        {"", "empty", "line-a"},
        {"1000.1.1.1", "", "1000.1.1.1"},
        {"  cell-3  ", "", "cell-3"},
        {"port-001-0002", "", "port-001-0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        p.shown.clear();
        // Each case starts from "line-a", so a refusal can be seen to keep it.
        ASSERT_TRUE(f.name_of_station_left("line-a"));
        EXPECT_EQ(f.name_of_station_left(c.typed), c.refusal.empty());
        EXPECT_EQ(d.FNameOfStation, c.kept);
        // The table's name cell follows the device, so a refusal leaves the cell unchanged too.
        EXPECT_EQ(f.ACG_ListDevice.text(1, ProfinetNetworkForm::kColNameOfStation), c.kept);
        if (c.refusal.empty()) {
            EXPECT_TRUE(p.shown.empty());
        } else {
            ASSERT_EQ(p.shown.size(), 1u);
            EXPECT_EQ(p.shown[0].kind, "error");
            // Only a fragment is checked, because the whole message also quotes the typed name.
            EXPECT_NE(p.shown[0].text.find(c.refusal), std::string::npos) << p.shown[0].text;
        }
    }
    // An address of another device, however it is written, is refused.
    p.shown.clear();
    ASSERT_TRUE(f.ip_address_left("10.0.0.2"));
    EXPECT_FALSE(f.ip_address_left(" 10.0.0.01 "));
    EXPECT_EQ(d.FIPAddress, "10.0.0.2");
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Error!! Device 1 already has the IP address 10.0.0.01.");
}

// A name kept from an older file is not refused when the field is only passed through.
TEST_F(NetworkFixture, ANameKeptAsItWasIsNotSetAgain) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    // Set directly, around the naming rule, so the name is one the panel would refuse if typed
    // anew.
    f.List_PROFINET_Device[0]->FNameOfStation = "HEAD-A";
    // Leaving the field with its text unchanged does not judge the name again, so no error is
    // shown.
    EXPECT_TRUE(f.name_of_station_left("HEAD-A"));
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(NetworkFixture, UpdateAndAnswerTimes) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    TPROFINET_Device& d = *f.List_PROFINET_Device[0];
    // Index 1 is 2 ms, the device's minimum, so no field needs the focus.
    ASSERT_TRUE(f.update_time_changed(1) == Focus::None);  // 2 ms, the minimum

    // 1 ms is below the device's 2 ms.
    EXPECT_TRUE(f.update_time_changed(0) == Focus::UpdateTime);
    EXPECT_EQ(p.last(), "Update Time must be major or equal to 2");
    EXPECT_EQ(d.FUpdateTime, 1);
    EXPECT_EQ(d.FReductionRadio, 2);

    // 8 ms: factor 240 gives 1920 ms, accepted; 241 refused.
    EXPECT_TRUE(f.update_time_changed(3) == Focus::None);
    // 8 ms with answer index 0 shows 8 × 3 = 24.
    EXPECT_EQ(f.panel.answer_label, "24");
    // Index 237 means factor 240, and 8 × 240 = 1920 is taken. Index 238 means 241, and 1928 is
    // refused with entry 1135: the label shows the refused product while the device keeps 237.
    EXPECT_TRUE(f.answer_time_changed(237) == Focus::None);
    EXPECT_EQ(f.panel.answer_label, "1920");
    EXPECT_EQ(d.FAnswerTime, 237);
    EXPECT_TRUE(f.answer_time_changed(238) == Focus::AnswerTime);
    EXPECT_EQ(f.panel.answer_label, "1928");
    EXPECT_EQ(d.FAnswerTime, 237);
    EXPECT_EQ(p.last(), t[1135]);

    // A longer update time under a large factor: taken, then 1134.
    f.update_time_changed(1);
    // Back at 2 ms, index 238 gives 2 × 241 = 482 and is taken.
    ASSERT_TRUE(f.answer_time_changed(238) == Focus::None);  // 2 ms x 241
    // Moving to 8 ms is still stored (index 3, ratio 8), but 8 × 241 = 1928 is over the limit, so
    // the focus goes to the answer time with entry 1134.
    EXPECT_TRUE(f.update_time_changed(3) == Focus::AnswerTime);
    EXPECT_EQ(d.FUpdateTime, 3);
    EXPECT_EQ(d.FReductionRadio, 8);
    EXPECT_EQ(f.panel.answer_label, "1928");
    EXPECT_EQ(p.last(), t[1134]);

    // The saved file keeps the last accepted timing.
    ASSERT_TRUE(f.Btn_OK(project.network_file()));
    DeviceList back;
    Load_PROFINET_Network_Project(project.network_file(), project.path(), back);
    EXPECT_EQ(back[0]->FUpdateTime, 3);
    // 238 was stored at 2 ms and is not undone by the later update change, so the file holds both
    // values as they stand.
    EXPECT_EQ(back[0]->FAnswerTime, 238);
}

// A text defined for the empty TextId is no category and no subslot name.
TEST_F(NetworkFixture, AnEmptyTextIdGivesNoText) {
    const std::string file = "GSDML-V2.4-Zv-EmptyTextId-20260101.xml";
    ProfinetCatalogForm& c = catalog_of(file);
    // The tree must not show the text that the file defines for the empty TextId.
    EXPECT_EQ(c.tree.to_text().find("ERROR-NO-HELP-AVAILABLE"), std::string::npos) << c.tree.to_text();
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    TPROFINET_Device* d = add_from_catalog(f, "Head E (" + file + ")");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FDeviceCategoryRef, "");
    ASSERT_EQ(d->SlotList.size(), 1u);
    ASSERT_EQ(d->SlotList[0].SubSlotList.size(), 3u);
    for (const TPROFINET_Subslot& s : d->SlotList[0].SubSlotList) EXPECT_EQ(s.FSubSlotName, "") << s.FSubslotNum;
    const std::string saved = network_to_string(f.List_PROFINET_Device);
    // The empty category is still written, as an empty attribute.
    EXPECT_NE(saved.find("DeviceCategoryRef=\"\""), std::string::npos);
    EXPECT_EQ(saved.find("ERROR-NO-HELP-AVAILABLE"), std::string::npos);
}

// Two access points of one file show the same name: the catalog tells them
// apart by their IDs, and the one clicked is the one added, saved and read back.
TEST_F(NetworkFixture, AccessPointsSharingANameCanEachBeChosen) {
    const std::string file = "GSDML-V2.4-Zv-SharedName-20260101.xml";
    ProfinetCatalogForm& c = catalog_of(file);
    // The two heads share a name, so each gets its ID in brackets; "Other head" has a unique name
    // and gets none.
    EXPECT_EQ(c.tree.to_text(),
              "I/O\n  Test Vendor\n    Shared name\n"
              "      Motor head GP2 [DAP_GP2] (" + file + ")\n"
              "      Motor head GP2 [DAP_GP2_V3] (" + file + ")\n"
              "      Other head (" + file + ")\n");
    struct Case {
        std::string node, id, order_number, station;
        size_t slots, head_subslots;
    } cases[] = {
        {"Motor head GP2 [DAP_GP2_V3] (" + file + ")", "DAP_GP2_V3", "ORD-GP2-V3", "gp2-v3", 3, 3},
        {"Motor head GP2 [DAP_GP2] (" + file + ")", "DAP_GP2", "ORD-GP2", "gp2", 2, 2},
    };
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    // The cases click the later node first, so the device built follows the node clicked, not the
    // first match by name.
    for (const Case& k : cases) {
        TPROFINET_Device* d = add_from_catalog(f, k.node);
        ASSERT_TRUE(d) << k.node;
        EXPECT_EQ(c.Selected_Device_AP_ID, k.id);
        EXPECT_EQ(d->SlotList.size(), k.slots) << k.id;
        EXPECT_EQ(d->SlotList[0].Selected_Module->FID, k.id);
        EXPECT_EQ(d->SlotList[0].Selected_Module->FOrderNumber, k.order_number);
        EXPECT_EQ(d->SlotList[0].SubSlotList.size(), k.head_subslots) << k.id;
        EXPECT_EQ(d->FNameOfStation, k.station);
    }
    ASSERT_TRUE(f.Btn_OK(project.network_file()));
    DeviceList back;
    Load_PROFINET_Network_Project(project.network_file(), project.path(), back);
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Read back in the order added: the V3 head first.
        EXPECT_EQ(back[i]->SlotList[0].Selected_Module->FID, cases[i].id);
        EXPECT_EQ(back[i]->SlotList.size(), cases[i].slots);
    }
    // Saving what was read reproduces the file exactly, so the chosen access point survives a
    // round trip.
    EXPECT_EQ(network_to_string(back), zvtest::slurp(project.network_file()));
}

// A device whose copy is gone is named when the dialog opens, and OK asks
// before a save that would drop it; so does a choice the copy no longer offers.
TEST_F(NetworkFixture, DevicesLeftOutAreNamedAndNotDroppedUnasked) {
    DeviceList two;
    two.push_back(project.device());
    two.push_back(project.device("T_DAP_B", "Test Head B", ""));
    two[1]->FNameOfStation = "io-b";
    std::string s = network_to_string(two);
    // Finds the second <Device element and renames only its GSDML reference, so the first device
    // still loads.
    const size_t second = s.find("<Device", s.find("<Device") + 1);
    s.replace(s.find(zvtest::kTestGsdml, second), zvtest::kTestGsdml.size(), "GSDML-gone.xml");
    // 18 is the length of Module_ID="MOD_DI". Its first occurrence is device 1's slot 2, which the
    // warning then names.
    s.replace(s.find("Module_ID=\"MOD_DI\""), 18, "Module_ID=\"MOD_XX\"");
    zvtest::spit(project.network_file(), s);

    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    // Only the first device loads, and one warning, beginning with entry 3300, lists both
    // problems.
    ASSERT_EQ(f.List_PROFINET_Device.size(), 1u);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "warning");
    const std::string& w = p.shown[0].text;
    EXPECT_EQ(w.find(t[3300]), 0u) << w;
    EXPECT_NE(w.find("device 2 \"io-b\" is left out: its GSDML copy"), std::string::npos) << w;
    EXPECT_NE(w.find("GSDML-gone.xml is missing"), std::string::npos) << w;
    EXPECT_NE(w.find("slot 2: the module MOD_XX is not offered there"), std::string::npos) << w;
    EXPECT_TRUE(f.load_incomplete());
    p.answers = {false};
    // Declining the question saves nothing, and the file stays byte for byte as written.
    EXPECT_FALSE(f.Btn_OK(project.network_file()));
    EXPECT_EQ(zvtest::slurp(project.network_file()), s);
    p.answers = {true};
    EXPECT_TRUE(f.Btn_OK(project.network_file()));
}

// Adding from a file whose name the project already uses for other content:
// asked first, naming the copy and the devices that use it; No keeps all.
TEST_F(NetworkFixture, ADifferentFileOfTheSameNameIsNotCopiedOverUnasked) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    // Gives device 0 the name that the later question lists.
    f.name_of_station_left("io-a");
    // Plugs the first offered module into slot 1, so device 0 is no longer in its default state
    // when its copy is replaced.
    f.List_PROFINET_Device[0]->SlotList[1].plug(f.List_PROFINET_Device[0]->SlotList[1].ModulesList[0]);
    const std::string old_copy = zvtest::slurp(project.path() / "GSDML" / zvtest::kTestGsdml);
    // The new version of the file has one slot more.
    std::string v2 = old_copy;
    const std::string slots = "PhysicalSlots=\"0..3\"";
    // Widening the range to 0..4 adds slot 4, so the file keeps its name but changes its content.
    // Slots 0, 1, 2, 3 and 5 become 0 to 5.
    v2.replace(v2.find(slots), slots.size(), "PhysicalSlots=\"0..4\"");
    zvtest::spit(catalog / zvtest::kTestGsdml, v2);
    TGSDML v2_model;
    ASSERT_TRUE(decode_gsdml_file(v2_model, catalog / zvtest::kTestGsdml));

    p.answers = {false};
    EXPECT_EQ(f.add_device(v2_model, "T_DAP_A", "Test Head A", "", "DAP_A", project.path()),
              ProfinetNetworkForm::Added::Declined);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "confirm");
    // The question is entry 3301, the copy's path, entry 3302, each device using the copy as
    // number and name, and entry 3304, one per line.
    EXPECT_EQ(p.shown[0].text, t[3301] + "\n" + (project.path() / "GSDML" / zvtest::kTestGsdml).string() + "\n" +
                                   t[3302] + "\n  0 \"io-a\"\n" + t[3304]);
    EXPECT_EQ(zvtest::slurp(project.path() / "GSDML" / zvtest::kTestGsdml), old_copy);
    EXPECT_EQ(f.List_PROFINET_Device.size(), 1u);

    // Yes: the copy is replaced, the device that used it is rebuilt from it, and
    // the choice that no longer fits is named.
    p.shown.clear();
    p.answers = {true};
    EXPECT_EQ(f.add_device(v2_model, "T_DAP_A", "Test Head A", "", "DAP_A", project.path()),
              ProfinetNetworkForm::Added::Yes);
    EXPECT_EQ(zvtest::slurp(project.path() / "GSDML" / zvtest::kTestGsdml), v2);
    ASSERT_EQ(f.List_PROFINET_Device.size(), 2u);
    // Six slots: slot 4 now exists besides 0..3 and the imported 5.
    EXPECT_EQ(f.List_PROFINET_Device[0]->SlotList.size(), 6u);
    EXPECT_EQ(f.List_PROFINET_Device[0]->FNameOfStation, "io-a");
    // Two messages: the confirmation, then a warning comparing the slot counts 5 and 6.
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[1].kind, "warning");
    EXPECT_NE(p.shown[1].text.find("the file has 5 slots, the device built from its copy has 6"), std::string::npos)
        << p.shown[1].text;

    // The same content again is no question.
    p.shown.clear();
    // As in the undecodable case, the add works from the catalog file on disk, which now equals
    // the project copy, so nothing is asked.
    EXPECT_TRUE(add(f));
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(NetworkFixture, DeleteSelectsWhatIsLeft) {
    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_TRUE(add(f));
    ASSERT_EQ(f.add_device(catalog_model, "T_DAP_B", "Test Head B", "", "DAP_B", project.path()),
              ProfinetNetworkForm::Added::Yes);
    // Selects device 1 (row 2), so after the delete the remaining device 0 must become the
    // selection.
    f.select_row(2);
    f.delete_device();
    ASSERT_EQ(f.List_PROFINET_Device.size(), 1u);
    EXPECT_EQ(f.selected_row(), 1);
    EXPECT_EQ(f.panel.name_of_station, "head-a");
    f.delete_device();
    EXPECT_TRUE(f.List_PROFINET_Device.empty());
    // With no device left the table falls back to the header plus one blank row, and the panel is
    // cleared.
    EXPECT_EQ(f.ACG_ListDevice.RowCount(), 2);
    EXPECT_EQ(f.panel.name_of_station, "");
    EXPECT_TRUE(f.panel.update_items.empty());
    // Deleting devices does not remove the description copy.
    EXPECT_TRUE(std::filesystem::exists(project.path() / "GSDML" / zvtest::kTestGsdml));
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(NetworkFixture, OkSavesAndShowReadsBack) {
    {
        // This form is destroyed before g opens, so g sees only what OK wrote to disk.
        ProfinetNetworkForm f(t, p);
        f.FormShow(project.network_file(), project.path());
        ASSERT_TRUE(add(f));
        f.name_of_station_left("io-1");
        ASSERT_TRUE(f.Btn_OK(project.network_file()));
    }
    ProfinetNetworkForm g(t, p);
    g.FormShow(project.network_file(), project.path());
    ASSERT_EQ(g.List_PROFINET_Device.size(), 1u);
    EXPECT_EQ(g.selected_row(), 1);
    EXPECT_EQ(g.panel.name_of_station, "io-1");
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(NetworkFixture, AHalfReadFileIsReportedAndNotSilentlyReplaced) {
    DeviceList two;
    two.push_back(project.device());
    two.push_back(project.device());
    std::string s = network_to_string(two);
    const size_t second = s.find("<Device", s.find("<Device") + 1);
    // 14 is the length of UpdateTime="1", the default device's update index. Replacing it in the
    // second device makes that value unreadable.
    s.replace(s.find("UpdateTime=\"1\"", second), 14, "UpdateTime=\"?\"");
    zvtest::spit(project.network_file(), s);

    ProfinetNetworkForm f(t, p);
    f.FormShow(project.network_file(), project.path());
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "error");
    EXPECT_NE(p.shown[0].text.find("UpdateTime"), std::string::npos);
    // The first device is kept, and the error names the unreadable attribute.
    EXPECT_EQ(f.List_PROFINET_Device.size(), 1u);
    EXPECT_TRUE(f.load_incomplete());
    p.answers = {false};
    EXPECT_FALSE(f.Btn_OK(project.network_file()));
    EXPECT_EQ(zvtest::slurp(project.network_file()), s);
    p.answers = {true};
    EXPECT_TRUE(f.Btn_OK(project.network_file()));
    // After agreeing, the file is rewritten with only the readable device, so it differs from what
    // was there.
    EXPECT_NE(zvtest::slurp(project.network_file()), s);
}

// ---------------------------------------------------------------- modules dialog

namespace {

// Opens the modules dialog over the default test device. The form edits its own slot list, so the
// device changes only through apply_modules.
struct ModulesFixture : ::testing::Test {
    StringTable t;
    TestProject project;
    std::unique_ptr<TPROFINET_Device> device;
    std::unique_ptr<ProfinetModulesForm> f;
    ModulesFixture() {
        t.Build_Table();
        device = project.device();
        f = std::make_unique<ProfinetModulesForm>(t);
        f->Device = device.get();
        f->Prepare_Temp_Data();
        f->FormShow();
    }
    // The first row whose slot column reads `slot` and subslot column starts with `subslot`.
    int row(int slot, const std::string& subslot = "") {
        const Grid& g = f->ASG_SlotModule;
        for (int r = 1; r < g.RowCount(); ++r)
            if (g.text(r, kColSlot) == std::to_string(slot) && g.text(r, kColSubslot).rfind(subslot, 0) == 0) return r;
        return -1;
    }
};

}  // namespace

TEST_F(ModulesFixture, SlotTableRows) {
    const Grid& g = f->ASG_SlotModule;
    // Slot 0: three fixed subslots; slots 1 and 3 unplugged; 2 and 5 one subslot each.
    ASSERT_EQ(g.RowCount(), 8);
    EXPECT_EQ(g.text(0, kColSlot), "Slot");
    EXPECT_EQ(g.text(0, kColMnemonic), "Mnemonic");
    const char* r1[] = {"0", "1 - Head", "Test Head A (TH-A)", "Head A, two ports", "Head submodule", "Station head",
                        "0", "0", "0", "0", "", "", "0", "0", ""};
    for (int c = 0; c < kSlotCols; ++c) EXPECT_EQ(g.text(1, c), r1[c]) << c;
    EXPECT_EQ(g.text(2, kColSubslot), "32768 - Interface");
    EXPECT_EQ(g.text(3, kColSubmodule), "X1 P1");
    // The fixed slot has no module editor, its fixed subslots no submodule editor.
    EXPECT_FALSE(f->slot_choices(1, kColModule));
    EXPECT_FALSE(f->slot_choices(1, kColSubmodule));
    EXPECT_FALSE(g.editable(1, kColSubmodule));
    EXPECT_TRUE(g.editable(1, kColMnemonic));
    EXPECT_TRUE(g.has_check(1, kColStatus));
    EXPECT_FALSE(g.editable(1, kColLenIn));

    // An unplugged slot: one row, only the module cell and the check boxes.
    const int r = row(1);
    EXPECT_EQ(g.text(r, kColSubslot), "");
    EXPECT_TRUE(g.editable(r, kColModule));
    EXPECT_FALSE(g.editable(r, kColSubmodule));
    EXPECT_FALSE(g.editable(r, kColMnemonic));
    EXPECT_TRUE(g.has_check(r, kColStatus));
    EXPECT_FALSE(g.checked(r, kColStatus));
    // The list starts with an empty entry, which unplugs (see the next test), followed by the
    // modules allowed in slot 1.
    EXPECT_EQ(f->slot_choices(r, kColModule), (std::vector<std::string>{"", "DI 16 (T-DI16)", "AO 2 (T-AO)"}));

    // Slot 2 with the DI module: its data lengths and a fixed submodule.
    const int di = row(2);
    EXPECT_EQ(g.text(di, kColLenIn), "2");
    EXPECT_EQ(g.text(di, kColLenOut), "0");
    EXPECT_EQ(g.text(di, kColSubslot), "1 - Head");

    for (int c = kColAddrIn; c <= kColQtyOut; ++c) EXPECT_TRUE(g.columns[c].hidden);
    EXPECT_EQ(g.columns[kColSlot].colour, 0xFFD8B0u);
    EXPECT_EQ(g.columns[kColSubmodule].colour, 0xE0FAFEu);
    EXPECT_EQ(g.columns[kColWordPos].colour, 0xFCD6F4u);
    EXPECT_EQ(g.columns[kColLenOut].colour, 0xCAFFCAu);
    EXPECT_EQ(g.columns[kColMnemonic].colour, 0xFFFFFFu);
    EXPECT_EQ(g.columns[kColModuleDesc].width, 200);
    // Nothing is clicked yet: the parameter table is a header and one empty row.
    EXPECT_EQ(f->ASG_ModProp.RowCount(), 2);
}

TEST_F(ModulesFixture, ChoosingModulesAndSubmodules) {
    f->choose_module(row(1), "AO 2 (T-AO)");
    const Grid& g = f->ASG_SlotModule;
    // 8 − 1 + 4 = 11: slot 1's single row is replaced by one row per subslot 1, 2, 3 and 5.
    ASSERT_EQ(g.RowCount(), 11);  // slot 1 now shows subslots 1, 2, 3, 5
    EXPECT_EQ(g.text(row(1, "1 "), kColSubmodule), "Voltage");
    const int ch1 = row(1, "2 ");
    EXPECT_EQ(g.text(ch1, kColSubslot), "2 - Channel 1");
    EXPECT_EQ(g.text(ch1, kColSubmodule), "");
    // An empty subslot shows no submodule and no length text.
    EXPECT_EQ(g.text(ch1, kColLenOut), "");
    EXPECT_EQ(f->slot_choices(ch1, kColSubmodule), (std::vector<std::string>{"", "Voltage", "Current"}));
    // After the choice, the slot's first row stays selected.
    EXPECT_EQ(f->selected_slot_row, row(1));

    f->choose_submodule(ch1, "Current");
    EXPECT_EQ(g.text(ch1, kColSubmodule), "Current");
    EXPECT_EQ(g.text(ch1, kColLenOut), "2");
    // A name not in the list unplugs the subslot rather than keeping "Current".
    f->choose_submodule(ch1, "no such");
    EXPECT_EQ(g.text(ch1, kColSubmodule), "");

    // The empty item unplugs: one row for the slot with empty module cells.
    f->choose_module(row(1), "");
    EXPECT_EQ(g.RowCount(), 8);
    EXPECT_EQ(g.text(row(1), kColModule), "");
    EXPECT_EQ(f->SlotList[1].Selected_Module, nullptr);
    // The device is untouched by all of it.
    EXPECT_EQ(device->SlotList[1].Selected_Module, nullptr);
    EXPECT_EQ(device->SlotList[2].SubSlotList.size(), 1u);
}

TEST_F(ModulesFixture, ParameterTable) {
    const int di = row(2);
    f->click_slot_cell(di);
    const Grid& t2 = f->ASG_ModProp;
    // Two groups of three parameters: header + 2 + 6.
    ASSERT_EQ(t2.RowCount(), 9);
    EXPECT_EQ(t2.text(0, 0), "Parameter Name");
    EXPECT_TRUE(f->param_group_row(1));
    EXPECT_EQ(t2.text(1, 0), "Input modes");
    EXPECT_FALSE(t2.editable(1, kColParValue));
    EXPECT_FALSE(f->param_group_row(2));
    const char* r2[] = {"Mode A", "Off", "0..2", "0", ""};  // empty value: the entry of value 0
    for (int c = 0; c < kParamCols; ++c) EXPECT_EQ(t2.text(2, c), r2[c]) << c;
    EXPECT_TRUE(t2.editable(2, kColParValue));
    EXPECT_FALSE(t2.editable(2, kColParAllowed));
    EXPECT_TRUE(t2.editable(2, kColParMnemonic));
    EXPECT_EQ(f->param_choices(2, kColParValue), (std::vector<std::string>{"Off", "On", "Auto"}));
    // Row 6 is the first parameter of the second group, which has no value list.
    EXPECT_FALSE(f->param_choices(6, kColParValue));  // free input
    EXPECT_TRUE(f->param_group_row(5));

    // A value list stores the value, free input the text as typed.
    f->choose_param_value(2, "Auto");
    f->choose_param_value(3, "Nothing");
    f->set_param_value(6, " 250 ms");
    f->set_param_mnemonic(7, "spare");
    const ParamGroups& gs = f->SlotList[2].SubSlotList[0].ParametersList;
    EXPECT_EQ(gs[0].Parameters_List[0].FValue, "2");
    EXPECT_EQ(gs[0].Parameters_List[1].FValue, "");  // not an entry of the list: no value
    EXPECT_EQ(gs[1].Parameters_List[0].FValue, " 250 ms");
    EXPECT_EQ(gs[1].Parameters_List[1].FMnemonic, "spare");
    EXPECT_EQ(t2.text(2, kColParValue), "Auto");
    // Clicking again rebuilds the table from the stored values.
    f->click_slot_cell(di);
    EXPECT_EQ(f->ASG_ModProp.text(2, kColParValue), "Auto");
    EXPECT_EQ(f->ASG_ModProp.text(3, kColParValue), "On");  // no value: the text of the default, 1

    // A subslot without groups, and a row without a subslot: one empty row.
    f->click_slot_cell(row(0, "32768"));
    EXPECT_EQ(f->ASG_ModProp.RowCount(), 2);
    EXPECT_TRUE(f->ASG_ModProp.editable(1, 1));
    f->click_slot_cell(row(1));
    EXPECT_EQ(f->ASG_ModProp.RowCount(), 2);
    f->set_param_value(1, "ignored");
}

TEST_F(ModulesFixture, OkHandsTheWorkingCopyBackAndCancelLeavesTheDevice) {
    StringTable& tt = t;
    ScriptedPrompter p;
    // Built from a fresh device of the same project, this is the state that cancel must leave.
    const std::string before = [&] {
        DeviceList l;
        l.push_back(project.device());
        return network_to_string(l);
    }();
    const int di = row(2);
    f->set_mnemonic(di, "inputs");
    f->set_status(di, true);
    f->set_word_pos(di, true);
    f->click_slot_cell(di);
    f->choose_param_value(3, "On");
    f->choose_module(row(1), "AO 2 (T-AO)");
    f->set_mnemonic(row(1, "1 "), "ao");
    f->set_status(row(1), false);

    // Cancel: the device as it was.
    DeviceList l;
    // Dropping the form's copy without applying it is what cancel does: the device's saved text
    // equals before.
    l.push_back(std::move(device));
    EXPECT_EQ(network_to_string(l), before);

    // OK: the network dialog takes the working copy.
    ProfinetNetworkForm net(tt, p);
    net.apply_modules(*l[0], f->SlotList);
    const TPROFINET_Device& d = *l[0];
    EXPECT_EQ(d.SlotList[1].Selected_Module->FID, "MOD_AO");
    EXPECT_EQ(d.SlotList[1].SubSlotList[0].FMnemonic, "ao");
    EXPECT_EQ(d.SlotList[2].SubSlotList[0].FMnemonic, "inputs");
    EXPECT_TRUE(d.SlotList[2].SubSlotList[0].FStatus);
    EXPECT_TRUE(d.SlotList[2].SubSlotList[0].FWord_Pos);
    // Parameter 1 of group 0 is the row 3 mode, and "On" stores its value, 1.
    EXPECT_EQ(d.SlotList[2].SubSlotList[0].ParametersList[0].Parameters_List[1].FValue, "1");
    Save_PROFINET_Netword_Project(l, project.network_file());
    const std::string s = zvtest::slurp(project.network_file());
    EXPECT_NE(s.find("Mnemonic=\"inputs\""), std::string::npos);
    EXPECT_NE(s.find("<Param Value=\"1\""), std::string::npos);

    // A working copy that no longer fits the device is not taken.
    f->SlotList.pop_back();
    net.apply_modules(*l[0], f->SlotList);
    EXPECT_EQ(l[0]->SlotList.size(), 5u);
    EXPECT_TRUE(p.shown.empty());
}

TEST_F(ModulesFixture, RowHelpers) {
    // The subslot cell's text up to the first blank, so a leading blank gives an empty result.
    EXPECT_EQ(ProfinetModulesForm::DeleteDescFromSubSlotIndex("32768 - Interface"), "32768");
    EXPECT_EQ(ProfinetModulesForm::DeleteDescFromSubSlotIndex(" 5"), "");
    EXPECT_EQ(ProfinetModulesForm::DeleteDescFromSubSlotIndex("7"), "7");
    // Slot number to list position: slots 0, 1, 2, 3 and 5 put 5 at position 4, and 4 is absent.
    EXPECT_EQ(f->GetSlotIndex(5), 4);
    EXPECT_EQ(f->GetSlotIndex(4), -1);
    // 32769 is at position 2 in slot 0's subslots 1, 32768 and 32769.
    EXPECT_EQ(ProfinetModulesForm::GetSubslotIndex(32769, f->SlotList[0].Selected_Module.get()), 2);
    EXPECT_EQ(ProfinetModulesForm::GetSubslotIndex(1, nullptr), -1);
    // Rows outside the table locate nothing and change nothing.
    f->set_mnemonic(99, "x");
    // Row 0 is the header, so this choice reaches no slot.
    f->choose_module(0, "AO 2 (T-AO)");
    EXPECT_EQ(f->SlotList[1].Selected_Module, nullptr);
}

TEST_F(ModulesFixture, TypedValuesThatDoNotFitAreMarkedAndKept) {
    f->click_slot_cell(row(2));
    // Rows: 1 "Input modes", 2..4 its value-list modes, 5 "Filter", 6 filter time
    // (Unsigned16, 0..1000), 7 spare (Unsigned8, free input), 8 bits (BitArea of 3).
    ASSERT_EQ(f->param_table_row(1, 2), 8);
    EXPECT_EQ(f->param_table_row(2, 0), -1);
    EXPECT_EQ(f->param_warning(6), "");
    f->set_param_value(6, "1001");
    f->set_param_value(7, "256");
    f->set_param_value(8, "8");
    f->set_param_value(2, "Nothing");  // a value list is chosen from, never judged
    // 1001 is over 0..1000, 256 is over the 8-bit unsigned maximum 255, and 8 is over 2^3 − 1 = 7.
    EXPECT_EQ(f->param_warning(6), "\"1001\" is not among the allowed values 0..1000");
    EXPECT_EQ(f->param_warning(7), "\"256\" does not fit Unsigned8 (0..255)");
    EXPECT_EQ(f->param_warning(8), "\"8\" does not fit BitArea of 3 bits (0..7)");
    EXPECT_EQ(f->param_warning(2), "");
    EXPECT_EQ(f->param_warning(1), "");
    // A value that does not fit is still stored; only a warning marks it.
    EXPECT_EQ(f->SlotList[2].SubSlotList[0].ParametersList[1].Parameters_List[0].FValue, "1001");

    // Shown again, the stored values are marked; a fitting value clears the mark.
    f->click_slot_cell(row(2));
    EXPECT_NE(f->param_warning(6), "");
    // The blanks are trimmed before judging, so 1000 fits.
    f->set_param_value(6, " 1000 ");
    EXPECT_EQ(f->param_warning(6), "");
    EXPECT_NE(f->param_warning(8), "");
}

TEST_F(ModulesFixture, RowsBySlotNumberAndPlugging) {
    EXPECT_EQ(f->slot_row(0), 1);
    // Subslot 32769 is slot 0's third row, below the header at 0.
    EXPECT_EQ(f->slot_row(0, 32769), 3);
    EXPECT_EQ(f->slot_row(1), row(1));
    EXPECT_EQ(f->slot_row(1, 1), -1);  // nothing plugged
    EXPECT_EQ(f->slot_row(4), -1);
    // -1 as a subslot number finds no row.
    EXPECT_EQ(f->slot_row(0, -1), -1);
    f->plug_module(row(1), f->SlotList[1].ModulesList[1]);
    EXPECT_EQ(f->SlotList[1].Selected_Module->FID, "MOD_AO");
    const int diag = f->slot_row(1, 5);
    EXPECT_EQ(f->ASG_SlotModule.text(diag, kColSubslot), "5 - Diagnosis");
    // SubSlotList[1] is subslot 2, and its SubmodulesList[1] is "Current".
    f->plug_submodule(f->slot_row(1, 2), f->SlotList[1].SubSlotList[1].SubmodulesList[1]);
    EXPECT_EQ(f->ASG_SlotModule.text(f->slot_row(1, 2), kColSubmodule), "Current");
    f->plug_submodule(f->slot_row(1, 1), nullptr);
    EXPECT_EQ(f->SlotList[1].SubSlotList[0].Selected_SubModule, nullptr);

    // A slot without a list of modules offers nothing to choose: no editor at all.
    f->SlotList[3].ModNameList.clear();
    // The grid is rebuilt from the slot list, so the cleared name list takes effect.
    f->Compile_Def_Val_Table();
    EXPECT_FALSE(f->ASG_SlotModule.editable(row(3), kColModule));
    EXPECT_FALSE(f->slot_choices(row(3), kColModule));
}
