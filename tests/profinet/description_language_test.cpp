// Texts of a device description in the user's language: shown in the modules
// dialog's tables and lists, while what the project stores stays the same.
#include <gtest/gtest.h>

#include "profinet/modules_form.h"
#include "profinet/network_file.h"
#include "profinet/profinet_fixture.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// The same description file is copied into every walk's project, so the only thing that changes
// between the three walks is the string table.
const char* const kNorvale = "GSDML-V2.35-Norvale-NX200-20250301.xml";

// One pass through the dialog with one string table: the texts it showed on the way, and the saved
// network that results.
struct Walk {
    std::string network;            // the network file after the same choices
    std::vector<std::string> seen;  // texts the tables showed on the way
};

// Chooses, by position in the lists as a user does, a module for slot 3 and
// the head's restart behaviour; saves the network.
Walk walk(const StringTable& t) {
    zvtest::TestProject project;
    copy_gsdml_into_project(fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog" / kNorvale, project.path());
    DeviceList devices;
    devices.push_back(project.device("T_DAP_2P", "NX200 head, 2 ports RJ45", "Head stations", kNorvale));
    EXPECT_TRUE(devices[0]);
    // If the device is not built, an empty Walk comes back, and its empty network fails the test's
    // first assertion for the English walk.
    if (!devices[0]) return {};
    // The form gets its grids, then the device, then its working copy of the slots, and only then
    // fills the tables, the same order the modules fixture uses.
    ProfinetModulesForm f(t);
    f.Init_Table();
    f.Device = devices[0].get();
    f.Prepare_Temp_Data();
    f.FormShow();
    Walk w;
    const Grid& g = f.ASG_SlotModule;
    // Searching starts at row 1 because row 0 is the header, and the result is -1 when no row
    // shows that slot number.
    auto row_of = [&](const std::string& slot) {
        for (int r = 1; r < g.RowCount(); ++r)
            if (g.text(r, kColSlot) == slot) return r;
        return -1;
    };
    w.seen.push_back(g.text(row_of("1"), kColModule));
    const int r3 = row_of("3");
    // In English the list is an empty entry followed by four modules, so index 1 is the DI16
    // module, the one later found as MOD_DI16 in the saved network.
    const auto modules = f.slot_choices(r3, kColModule);
    EXPECT_TRUE(modules && modules->size() > 1);
    if (!modules || modules->size() < 2) return {};
    for (const std::string& m : *modules) w.seen.push_back(m);
    f.choose_module(r3, (*modules)[1]);
    w.seen.push_back(g.text(row_of("3"), kColModule));

    // Clicking slot 0 fills the parameter table for the head, and row 3 of that table holds the
    // restart behaviour.
    f.click_slot_cell(row_of("0"));
    const Grid& p = f.ASG_ModProp;
    EXPECT_GE(p.RowCount(), 4);
    w.seen.push_back(p.text(3, kColParName));
    w.seen.push_back(p.text(3, kColParValue));
    const auto values = f.param_choices(3, kColParValue);
    EXPECT_TRUE(values && values->size() > 1);
    if (!values || values->size() < 2) return {};
    for (const std::string& v : *values) w.seen.push_back(v);
    // Choosing entry 0 and then entry 1 records the cell after each choice, so the last two seen
    // texts are the first and second list entries.
    f.choose_param_value(3, (*values)[0]);
    w.seen.push_back(p.text(3, kColParValue));
    f.choose_param_value(3, (*values)[1]);
    w.seen.push_back(p.text(3, kColParValue));

    // The form edits its own slot list, and copying it into the device is what makes the choices
    // reach the saved network.
    devices[0]->SlotList = f.SlotList;
    w.network = network_to_string(devices);
    return w;
}

}  // namespace

TEST(DescriptionLanguage, ModulesDialogShowsTheChosenLanguageAndStoresTheSame) {
    StringTable english, german, italian;
    english.Build_Table();
    german.Build_Table();
    german.Lng_Parse(fs::path(ZV_SOURCE_DIR) / "demo" / "LANGUAGE" / "Deutsch.lng");
    italian.Build_Table();
    italian.Lng_Parse(fs::path(ZV_SOURCE_DIR) / "demo" / "LANGUAGE" / "Italiano.lng");
    // Each walk builds its own project, so the three results can be compared directly.
    const Walk en = walk(english), de = walk(german), it = walk(italian);
    ASSERT_FALSE(en.network.empty());
    const std::vector<std::string> en_seen = {
        "PS24 power supply (NX200-PS24)", "", "DI16 24V DC (NX200-DI16)", "DO16 24V DC 0.5A (NX200-DO16)",
        "AI4 U/I (NX200-AI4)", "AO2 U/I (NX200-AO2)", "DI16 24V DC (NX200-DI16)", "Behaviour on restart",
        "Keep last value", "Keep last value", "Clear", "Substitute value", "Keep last value", "Clear"};
    EXPECT_EQ(en.seen, en_seen);
    // German differs only where its language file has texts: the slot 1 module (0), the parameter
    // name (7), and "keep last value" at 8, 9 and 12. The empty entry and the other modules stay
    // as in English.
    std::vector<std::string> de_seen = en_seen;
    de_seen[0] = "PS24 Einspeisung (NX200-PS24)";
    de_seen[7] = "Verhalten bei Neustart";
    de_seen[8] = de_seen[9] = de_seen[12] = "Letzten Wert halten";
    EXPECT_EQ(de.seen, de_seen);
    EXPECT_EQ(it.seen, en_seen) << "no Italian texts for these in the file: its primary ones";
    EXPECT_NE(en.network.find("MOD_DI16"), std::string::npos) << "the module chosen is stored";
    // Equal saved text shows that the chosen table never reaches what the project stores.
    EXPECT_EQ(de.network, en.network);
    EXPECT_EQ(it.network, en.network);
}
