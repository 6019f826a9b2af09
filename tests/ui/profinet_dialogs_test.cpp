/*
 * Drives the PROFINET network dialog, its modules dialog and the GSDML catalog through clicks and
 * keys, checking what the panels show, which values are refused with which message, and what the
 * network file holds after OK. NetworkGui builds a project with one device decoded from a fixture
 * GSDML copy and saves it as the network file before any dialog opens; DemoFixture tests start
 * instead from a demo project whose first devices are nx200-line1 and kd4-axis1. Nested when_modal
 * callbacks follow the dialog stack: the network dialog's callback registers the modules or
 * catalog callback before clicking the button that opens it, and each level closes its own dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "profinet/network_file.h"
#include "gsdml/catalog_loader.h"
#include "shell/workspace.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using Shown = zvtest::ScriptedPrompter::Shown;

namespace {

// Fixture file name, used both for the project's own GSDML copy and for catalog folders.
const std::string kGsdml = "GSDML-V2.4-Zv-Test-20260101.xml";

// The windows over a workspace whose open project has one device.
struct NetworkGui : zvtest::GuiFixture {
    NetworkGui() {
        // Here create() runs first and the project is set on the state afterwards; Set_Files runs
        // after Project_Path is assigned, and the network file path it leaves in the state is
        // where the device is saved below.
        create();
        ctx.state.Project_Path = dir / "PROJECTS/P";
        fs::create_directories(ctx.state.Project_Path);
        zv::Set_Files(ctx.state);
        zv::copy_gsdml_into_project(fs::path(ZV_FIXTURES) / "profinet" / kGsdml, ctx.state.Project_Path);
        auto g = std::make_unique<zv::TGSDML>();
        // The device is built from the project's decoded copy; a failed decode shows up as a test
        // failure instead of a silent empty device.
        EXPECT_TRUE(zv::decode_project_copy(*g, ctx.state.Project_Path, kGsdml));
        zv::DeviceList l;
        // The decoded GSDML is moved into the new device, which takes ownership of it.
        l.push_back(zv::new_network_device(std::move(g), "T_DAP_A", "Test Head A", "Head modules"));
        zv::Save_PROFINET_Netword_Project(l, ctx.state.File_PROFINET_Network);
        main().set_catalog_loading(false);
    }
    zv::ui::TFPROFINET_Network_Access& net() { return *app.profinet_network; }
    zv::ui::TFPROFINET_Modules_Def& mods() { return *app.profinet_modules; }

    // PROFINET Access in the main window; `act` runs while the network dialog
    // is up and closes it.
    void in_network(const std::function<void()>& act) {
        // Stays false if the click opened no dialog, so a missing dialog fails the test instead of
        // passing silently.
        bool ran = false;
        zvtest::when_modal([&](QWidget* w) {
            ran = true;
            // An ASSERT inside the lambda returns only from the lambda, so when the wrong widget
            // comes up, `act` is skipped and the failure is recorded.
            ASSERT_EQ(w, &net());
            zvtest::activate(w);
            act();
        });
        zvtest::click(main().button(zv::WizardButton::PROFINET_Master_Access));
        EXPECT_TRUE(ran);
    }
    // Loads a catalog folder holding these files of the test fixtures.
    void load_catalog(const std::vector<std::string>& files) {
        fs::create_directories(ctx.state.Catalog_Path);
        for (const std::string& name : files)
            fs::copy_file(fs::path(ZV_FIXTURES) / "profinet" / name, ctx.state.Catalog_Path / name);
        zv::Load_Catalog(ctx.state.Catalog_Path, *ctx.Catalog, 1);
    }
    // Reads the network file back from disk, so checks see what OK wrote rather than the dialog's
    // in-memory list.
    zv::DeviceList saved() {
        zv::DeviceList back;
        zv::Load_PROFINET_Network_Project(ctx.state.File_PROFINET_Network, ctx.state.Project_Path, back);
        return back;
    }
};

// The catalog's tree item of the node with that text.
QTreeWidgetItem* catalog_item(zv::ui::TFPROFINETCatalog& cat, const std::string& text) {
    // Linear search over the catalog's node list; the node's index is mapped to its tree item.
    // When no node matches, it records a failure and returns null, which the caller then passes
    // on.
    const auto& nodes = cat.form().tree.nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].text == text) return cat.item_of(static_cast<int>(i));
    ADD_FAILURE() << "no node " << text;
    return nullptr;
}

}  // namespace

TEST(ProfinetDialogs, NetworkDialogShowsTheFileAndChecksTheFields) {
    NetworkGui f;
    auto& d = f.net();
    EXPECT_EQ(d.windowTitle().toStdString(), "PROFINET Network Access");
    f.in_network([&] {
        ASSERT_EQ(d.ACG_ListDevice->rowCount(), 1);
        EXPECT_EQ(d.ACG_ListDevice->item(0, 4)->text().toStdString(), kGsdml);
        EXPECT_EQ(d.ACG_ListDevice->horizontalHeaderItem(1)->text().toStdString(), "Vendor");
        EXPECT_EQ(d.E_Dev_DevProp_NameStation->text().toStdString(), "HEAD-A");
        EXPECT_EQ(d.CB_Dev_CycTime_Update->count(), 4);
        EXPECT_EQ(d.CB_Dev_CycTime_Answer->count(), 253);
        // The cycle time choices are fixed by the device file: 4 update choices and 253 answer
        // choices.
        EXPECT_EQ(d.CB_Dev_CycTime_Update->currentIndex(), 1);  // 2 ms, the device's minimum
        EXPECT_EQ(d.L_Dev_CycTime_Answer_Real->text().toStdString(), "6");

        // Each value is checked as its field is left.
        zvtest::retype(d.E_Dev_DevProp_IPAddress, "10.0.0");
        zvtest::click(d.E_Dev_DevProp_NameStation);
        zvtest::settle();
        zvtest::retype(d.E_Dev_DevProp_IPAddress, "10.0.0.9");
        zvtest::click(d.E_Dev_DevProp_NameStation);
        // Index 0 lies below the device's 2 ms minimum, so the choice is refused with the second
        // error.
        zvtest::choose_in_combo(d.CB_Dev_CycTime_Update, d.CB_Dev_CycTime_Update->itemText(0));
        zvtest::settle();
        // Exactly these two messages in this order: each refusal raises one error and the accepted
        // values raise none.
        EXPECT_EQ(f.prompter.shown, (std::vector<Shown>{{"error", "IP Address must be Valid (Ex. 192.168.1.112)"},
                                                        {"error", "Update Time must be major or equal to 2"}}));
        zvtest::choose_in_combo(d.CB_Dev_CycTime_Update, d.CB_Dev_CycTime_Update->itemText(3));
        // The answer time label follows the update choice: 6 at index 1, 24 at index 3.
        EXPECT_EQ(d.L_Dev_CycTime_Answer_Real->text().toStdString(), "24");
        zvtest::click_box(d.CB_Dev_DevProp_Reset_Data);
        zvtest::click(d.Btn_OK);
    });
    EXPECT_FALSE(d.isVisible());
    const zv::DeviceList back = f.saved();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FIPAddress, "10.0.0.9");
    // The update time is saved as the chosen index, 3, not as the text of the entry.
    EXPECT_EQ(back[0]->FUpdateTime, 3);
    EXPECT_TRUE(back[0]->FResetDataOnFail);
}

// A device whose GSDML copy is gone is named when the dialog opens, and OK
// does not save it away without asking.
TEST(ProfinetDialogs, ADeviceLeftOutIsNamedAndOkAsksBeforeSaving) {
    NetworkGui f;
    // Without its GSDML copy the device cannot be loaded; opening the dialog warns, naming it as
    // device 1 with its station name.
    fs::remove(f.ctx.state.Project_Path / "GSDML" / kGsdml);
    const std::string before = zvtest::slurp(f.ctx.state.File_PROFINET_Network);
    auto& d = f.net();
    f.in_network([&] {
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].kind, "warning");
        EXPECT_NE(f.prompter.shown[0].text.find("device 1 \"HEAD-A\" is left out"), std::string::npos)
            << f.prompter.shown[0].text;
        // No to the confirm that OK raises keeps the dialog open; Cancel then leaves the network
        // file byte for byte as before.
        f.prompter.answers = {false};
        zvtest::click(d.Btn_OK);
        ASSERT_EQ(f.prompter.shown.size(), 2u);
        EXPECT_EQ(f.prompter.shown[1].kind, "confirm");
        EXPECT_TRUE(d.isVisible());
        zvtest::click(d.Btn_Cancel);
    });
    EXPECT_EQ(zvtest::slurp(f.ctx.state.File_PROFINET_Network), before);
}

// Two access points of one file share a name: the one clicked in the catalog
// is the one added.
TEST(ProfinetDialogs, AddFromCatalogTakesTheAccessPointClicked) {
    NetworkGui f;
    // A catalog file with two access points that share a display name; the tree text adds the
    // access point ID in brackets and the file name, so the two can be told apart.
    const std::string shared = "GSDML-V2.4-Zv-SharedName-20260101.xml";
    f.load_catalog({shared});
    auto& d = f.net();
    f.in_network([&] {
        zvtest::when_modal([&](QWidget* w) {
            auto* cat = f.app.catalog;
            ASSERT_EQ(w, cat);
            zvtest::click_item(cat->TW_Catalog, catalog_item(*cat, "Motor head GP2 [DAP_GP2_V3] (" + shared + ")"));
            zvtest::click(cat->Btn_OK);
        });
        zvtest::click(d.Btn_Add_Catalog);
        zvtest::click(d.Btn_OK);
    });
    const zv::DeviceList devices = f.saved();
    ASSERT_EQ(devices.size(), 2u);
    // The added device comes after the existing one, and it must carry the ID of the access point
    // that was clicked, not the other one with the same name.
    EXPECT_EQ(devices[1]->SlotList.at(0).Selected_Module->FID, "DAP_GP2_V3");
    EXPECT_EQ(devices[1]->FNameOfStation, "gp2-v3");
}

TEST(ProfinetDialogs, ListShowsNameOfStationAndAddressAsThePanelIsTypedInto) {
    NetworkGui f;
    auto& d = f.net();
    f.in_network([&] {
        // Column indexes are taken from the form's constants, not from literal numbers.
        const int name = zv::ProfinetNetworkForm::kColNameOfStation, ip = zv::ProfinetNetworkForm::kColIPAddress;
        ASSERT_EQ(d.ACG_ListDevice->columnCount(), 8);
        EXPECT_EQ(d.ACG_ListDevice->horizontalHeaderItem(name)->text().toStdString(), "Name of Station");
        EXPECT_EQ(d.ACG_ListDevice->horizontalHeaderItem(ip)->text().toStdString(), "IP Address");
        auto cell = [&](int c) { return d.ACG_ListDevice->item(0, c)->text().toStdString(); };
        EXPECT_EQ(cell(name), "HEAD-A");

        zvtest::retype(d.E_Dev_DevProp_NameStation, "line-3-drive");
        // The list cell follows every keystroke, not only the value taken when the field is left.
        EXPECT_EQ(cell(name), "line-3-drive") << "before the field is left";
        zvtest::click(d.E_Dev_DevProp_IPAddress);
        EXPECT_EQ(cell(name), "line-3-drive");

        zvtest::retype(d.E_Dev_DevProp_IPAddress, "10.0.0.5");
        EXPECT_EQ(cell(ip), "10.0.0.5");
        zvtest::click(d.E_Dev_DevProp_NameStation);
        // A refused address shows while typed, then the device's own comes back.
        zvtest::retype(d.E_Dev_DevProp_IPAddress, "10.0");
        EXPECT_EQ(cell(ip), "10.0");
        zvtest::click(d.E_Dev_DevProp_NameStation);
        EXPECT_EQ(cell(ip), "10.0.0.5");
        // A single message in total: the valid address typed earlier raised none, and only "10.0"
        // was refused.
        EXPECT_EQ(f.prompter.shown, (std::vector<Shown>{{"error", "IP Address must be Valid (Ex. 192.168.1.112)"}}));
        EXPECT_EQ(cell(name), "line-3-drive");
        zvtest::click(d.Btn_Cancel);
    });
}

// A name that no device accepts is refused as the field is left, the focus
// stays on it, and only the corrected name is saved.
TEST(ProfinetDialogs, NameOfStationRuleWhenTheFieldIsLeft) {
    NetworkGui f;
    auto& d = f.net();
    f.in_network([&] {
        // A valid address is set first, so leaving the address field raises no error and the only
        // message is the name's.
        zvtest::retype(d.E_Dev_DevProp_IPAddress, "10.0.0.9");
        zvtest::click(d.E_Dev_DevProp_NameStation);
        zvtest::retype(d.E_Dev_DevProp_NameStation, "Line_3");
        // Leaving the name field checks "Line_3": one error lists both faults, the focus goes back
        // to the name, and the list keeps the last accepted name, HEAD-A.
        zvtest::click(d.E_Dev_DevProp_IPAddress);
        zvtest::settle();
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].kind, "error");
        EXPECT_NE(f.prompter.shown[0].text.find("Error!! Name of station \"Line_3\": The name of station holds "
                                                "upper-case letters; in lower case it would be \"line_3\". The name of station "
                                                "holds \"_\"; only a-z, 0-9, \"-\" and \".\" are allowed."),
                  std::string::npos)
            << f.prompter.shown[0].text;
        EXPECT_EQ(QApplication::focusWidget(), d.E_Dev_DevProp_NameStation);
        EXPECT_EQ(d.ACG_ListDevice->item(0, zv::ProfinetNetworkForm::kColNameOfStation)->text().toStdString(),
                  "HEAD-A");
        zvtest::retype(d.E_Dev_DevProp_NameStation, "line-3");
        zvtest::click(d.E_Dev_DevProp_IPAddress);
        zvtest::settle();
        // The corrected name raises no second message.
        EXPECT_EQ(f.prompter.shown.size(), 1u);
        zvtest::click(d.Btn_OK);
    });
    EXPECT_FALSE(f.net().isVisible());
    const zv::DeviceList back = f.saved();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FNameOfStation, "line-3");
}

TEST(ProfinetDialogs, ModulesButtonTakesTheWorkingCopyBackOnOk) {
    NetworkGui f;
    auto& d = f.net();
    f.in_network([&] {
        zvtest::when_modal([&](QWidget* w) {
            ASSERT_EQ(w, &f.mods());
            auto& m = f.mods();
            auto* table = m.ASG_SlotModule;
            // Seven rows before any module is placed in slot 1; the AO module adds three more
            // rows.
            EXPECT_EQ(table->rowCount(), 7);
            EXPECT_TRUE(table->isColumnHidden(zv::kColAddrIn));
            // Slot 1 (table row 3) gets the AO module.
            zvtest::choose_in_cell(table, 3, zv::kColModule, "AO 2 (T-AO)");
            zvtest::settle();
            EXPECT_EQ(table->rowCount(), 10);
            zvtest::type_in_cell(table, 3, zv::kColMnemonic, "ao-1");
            zvtest::click_cell(table, 3, zv::kColStatus);
            // Space on the status cell sets the subslot's status, which is checked as true once
            // Modules OK has returned.
            zvtest::press(table, Qt::Key_Space);
            EXPECT_EQ(m.ASG_ModProp->rowCount(), 2);  // header row of one group, one parameter
            EXPECT_EQ(m.ASG_ModProp->item(0, 0)->text().toStdString(), "Range");
            // The list shows the text "4..20 mA"; the value stored for it is "3".
            zvtest::choose_in_cell(m.ASG_ModProp, 1, zv::kColParValue, "4..20 mA");
            zvtest::click(m.Btn_OK);
        });
        zvtest::click(d.Btn_Modules);
        // Modules OK copied the working copy back into the network dialog's device: slot 1 of its
        // slot list now holds the edits.
        const zv::TPROFINET_Subslot& s = d.form().List_PROFINET_Device[0]->SlotList[1].SubSlotList.at(0);
        EXPECT_EQ(s.FMnemonic, "ao-1");
        EXPECT_TRUE(s.FStatus);
        EXPECT_EQ(s.ParametersList[0].Parameters_List[0].FValue, "3");

        // Cancel leaves the device as it is.
        zvtest::when_modal([&](QWidget*) {
            // Choosing the empty entry removes the module and its rows (back to 7), but Cancel
            // discards that, so slot 1 still holds MOD_AO.
            zvtest::choose_in_cell(f.mods().ASG_SlotModule, 3, zv::kColModule, "");
            zvtest::settle();
            EXPECT_EQ(f.mods().ASG_SlotModule->rowCount(), 7);
            zvtest::click(f.mods().Btn_Cancel);
        });
        zvtest::click(d.Btn_Modules);
        EXPECT_EQ(d.form().List_PROFINET_Device[0]->SlotList[1].Selected_Module->FID, "MOD_AO");
        zvtest::click(d.Btn_Cancel);
    });
    // Every edit in this test was accepted, so nothing was shown.
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ProfinetDialogs, ProfinetAccessOpensTheNetworkDialog) {
    NetworkGui f;
    f.in_network([&] {
        EXPECT_EQ(f.net().ACG_ListDevice->rowCount(), 1);
        zvtest::click(f.net().Btn_Cancel);
    });
    EXPECT_FALSE(f.net().isVisible());
}

TEST(ProfinetDialogs, AddFromCatalogCopiesTheChosenDevice) {
    NetworkGui f;
    f.load_catalog({kGsdml});
    auto& d = f.net();
    f.in_network([&] {
        zvtest::when_modal([&](QWidget* w) {
            auto& cat = *f.app.catalog;
            ASSERT_EQ(w, &cat);
            // The first device node of the tree: "Test Head A (...)".
            int device = -1;
            for (size_t n = 0; n < cat.form().tree.nodes.size() && device < 0; ++n)
                if (cat.form().tree.nodes[n].picture == 1) device = static_cast<int>(n);
            ASSERT_GE(device, 0);
            zvtest::click_item(cat.TW_Catalog, cat.item_of(device));
            zvtest::click(cat.Btn_OK);
        });
        zvtest::click(d.Btn_Add_Catalog);
        ASSERT_EQ(d.form().List_PROFINET_Device.size(), 2u);
        EXPECT_EQ(d.ACG_ListDevice->rowCount(), 2);
        // selected_row() counts from 1: the added device, second in the list, is row 2.
        EXPECT_EQ(d.form().selected_row(), 2);
        EXPECT_EQ(d.form().List_PROFINET_Device[1]->FDeviceNameID, "T_DAP_A");
        EXPECT_EQ(d.form().List_PROFINET_Device[1]->FDeviceCategoryRef, "Head modules");
        // The added copy gets "head-a-2" while the first device keeps HEAD-A.
        EXPECT_EQ(d.E_Dev_DevProp_NameStation->text().toStdString(), "head-a-2");

        // Cancel in the catalog adds nothing.
        zvtest::when_modal([&](QWidget*) { zvtest::click(f.app.catalog->Btn_Cancel); });
        zvtest::click(d.Btn_Add_Catalog);
        EXPECT_EQ(d.form().List_PROFINET_Device.size(), 2u);
        zvtest::click(d.Btn_Cancel);
    });
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ProfinetDialogs, ADeviceWhoseFileDoesNotDecodeWholeIsNotAddedAndTheReasonShown) {
    // The catalog lists a file by what it shows; this one's first module lacks
    // its ModuleInfo, which only the whole decode meets.
    NetworkGui f;
    // The first module's ModuleInfo element is renamed Info; the catalog still lists the file, but
    // the whole decode done on adding it fails.
    std::string text = zvtest::slurp(fs::path(ZV_FIXTURES) / "profinet" / kGsdml);
    const std::string info = "<ModuleInfo>\n            <Name TextId=\"T_Mod_DI\"/>";
    ASSERT_NE(text.find(info), std::string::npos);
    text.replace(text.find(info), info.size(), "<Info>\n            <Name TextId=\"T_Mod_DI\"/>");
    // 13 is the length of "</ModuleInfo>"; the closing tag replaced is the first one after the new
    // <Info>.
    text.replace(text.find("</ModuleInfo>", text.find("<Info>")), 13, "</Info>");
    const std::string broken = "GSDML-V2.4-Zv-Broken-20260101.xml";
    fs::create_directories(f.ctx.state.Catalog_Path);
    zvtest::spit(f.ctx.state.Catalog_Path / broken, text);
    zv::Load_Catalog(f.ctx.state.Catalog_Path, *f.ctx.Catalog, 1);
    auto& d = f.net();
    f.in_network([&] {
        zvtest::when_modal([&](QWidget* w) {
            auto& cat = *f.app.catalog;
            ASSERT_EQ(w, &cat);
            zvtest::click_item(cat.TW_Catalog, catalog_item(cat, "Test Head A (" + broken + ")"));
            zvtest::click(cat.Btn_OK);
        });
        zvtest::click(d.Btn_Add_Catalog);
        // Nothing is added to the list or the table; the error is checked once the dialog has
        // closed.
        EXPECT_EQ(d.form().List_PROFINET_Device.size(), 1u);
        EXPECT_EQ(d.ACG_ListDevice->rowCount(), 1);
        zvtest::click(d.Btn_Cancel);
    });
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_NE(f.prompter.shown[0].text.find("Test Head A cannot be added:\nits GSDML copy"), std::string::npos)
        << f.prompter.shown[0].text;
    EXPECT_NE(f.prompter.shown[0].text.find("ModuleItem[ID=\"MOD_DI\"]: required element ModuleInfo is missing"),
              std::string::npos)
        << f.prompter.shown[0].text;
}

TEST(ProfinetDialogs, ModulesDialogMarksTypedValuesThatDoNotFit) {
    NetworkGui f;
    f.in_network([&] {
        zvtest::when_modal([&](QWidget*) {
            auto& m = f.mods();
            // slot_row counts from 1, so subtracting 1 gives the table row of slot 2, subslot 1.
            auto show_subslot = [&] { zvtest::click_cell(m.ASG_SlotModule, m.form().slot_row(2, 1) - 1, zv::kColSlot); };
            show_subslot();
            // Table row 5 is "Filter time" (0..1000).
            const int row = 5;
            auto filter = [&] { return m.ASG_ModProp->item(row, zv::kColParValue); };
            ASSERT_EQ(m.ASG_ModProp->item(row, zv::kColParName)->text().toStdString(), "Filter time");
            EXPECT_EQ(filter()->background().color(), QColor(Qt::white));
            EXPECT_TRUE(filter()->toolTip().isEmpty());

            zvtest::type_in_cell(m.ASG_ModProp, row, zv::kColParValue, "1001");
            zvtest::settle();
            // A value outside 0..1000 is kept as typed, but its cell turns light red and a tooltip
            // names the allowed range.
            EXPECT_EQ(filter()->background().color(), QColor(0xFF, 0xC8, 0xC8));
            EXPECT_EQ(filter()->toolTip().toStdString(), "\"1001\" is not among the allowed values 0..1000");
            EXPECT_EQ(m.form().ASG_ModProp.text(row + 1, zv::kColParValue), "1001");  // kept as typed

            // Shown again, the stored value is still marked; a value that fits is not.
            zvtest::click_cell(m.ASG_SlotModule, 0, zv::kColSlot);
            show_subslot();
            EXPECT_EQ(filter()->background().color(), QColor(0xFF, 0xC8, 0xC8));
            zvtest::type_in_cell(m.ASG_ModProp, row, zv::kColParValue, "1000");
            zvtest::settle();
            EXPECT_EQ(filter()->background().color(), QColor(Qt::white));
            EXPECT_TRUE(filter()->toolTip().isEmpty());
            zvtest::click(m.Btn_Cancel);
        });
        zvtest::click(f.net().Btn_Modules);
        zvtest::click(f.net().Btn_Cancel);
    });
    EXPECT_TRUE(f.prompter.shown.empty());
}

// ---- Through the user's input: the modules dialog of the demo network's first device.
namespace {

using zv::ui::TFPROFINET_Modules_Def;

// PROFINET Access, the first device's Modules, `act`, Modules OK, Network OK.
void in_modules_dialog(zvtest::DemoFixture& f, const std::function<void(TFPROFINET_Modules_Def&)>& act) {
    // Both dialogs are the application's single instances, so the nested callbacks compare against
    // the same objects each run.
    auto& net = *f.app.profinet_network;
    auto& mods = *f.app.profinet_modules;
    zvtest::when_modal([&](QWidget* w) {
        ASSERT_EQ(w, &net);
        // Selects the first device before Modules, so the modules dialog shows that device.
        zvtest::click_cell(net.ACG_ListDevice, 0, 1);
        // Registered before the Modules click, so it fires when the modules dialog opens inside
        // the network dialog's callback.
        zvtest::when_modal([&](QWidget* m) {
            ASSERT_EQ(m, &mods);
            act(mods);
            zvtest::click(mods.Btn_OK);
        });
        zvtest::click(net.Btn_Modules);
        zvtest::click(net.Btn_OK);
    });
    zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
}

// The table row (0-based) of a slot, or of one of its subslots.
int row_of(TFPROFINET_Modules_Def& m, int slot, std::optional<int> subslot = std::nullopt) {
    // slot_row returns a row counted from 1, and less than 1 when not found; the EXPECT flags a
    // missing slot and the subtraction gives the table row.
    const int r = m.form().slot_row(slot, subslot);
    EXPECT_GE(r, 1) << "slot " << slot;
    return r - 1;
}

std::string network_file(const zvtest::DemoFixture& f) { return zvtest::slurp(f.project() / "PROFINET_Master_Network.xml"); }

// The <Slot ...> element of the first device's slot n, as saved.
std::string saved_slot(const zvtest::DemoFixture& f, int n) {
    const std::string s = network_file(f);
    // Finds the first SlotNumber attribute equal to n, then takes the enclosing element from the
    // nearest "<Slot " before it to "</Slot>" after it. Empty if there is none; it runs to the end
    // of the file if no closing tag follows.
    const size_t at = s.find("SlotNumber=\"" + std::to_string(n) + "\"");
    if (at == std::string::npos) return {};
    const size_t begin = s.rfind("<Slot ", at);
    const size_t end = s.find("</Slot>", at);
    return s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

TEST(ModulesDialogInput, EditsStillOpenWhenOkIsClickedAreTaken) {
    zvtest::DemoFixture f;
    std::string chosen;
    in_modules_dialog(f, [&](TFPROFINET_Modules_Def& m) {
        // A mnemonic typed and left open.
        zvtest::type_in_cell(m.ASG_SlotModule, row_of(m, 3), zv::kColMnemonic, "PB2", Qt::Key_unknown);
        // A module chosen for an empty slot, OK at once.
        chosen = m.form().row_slot(row_of(m, 6) + 1)->ModNameList.at(1);
        zvtest::choose_in_cell(m.ASG_SlotModule, row_of(m, 6), zv::kColModule, QString::fromStdString(chosen));
    });
    EXPECT_NE(saved_slot(f, 3).find("Mnemonic=\"PB2\""), std::string::npos) << saved_slot(f, 3);
    // A saved slot without an empty Module_ID shows that the chosen module was saved.
    EXPECT_EQ(saved_slot(f, 6).find("Module_ID=\"\""), std::string::npos) << chosen << "\n" << saved_slot(f, 6);
    EXPECT_TRUE(f.prompter.shown.empty());
}

// Keys typed just after a click on the selected cell open its editor with them,
// in both tables: none is lost, whatever the time between the click and the key.
TEST(ModulesDialogInput, KeysTypedJustAfterAClickOnTheSelectedCellAreKept) {
    zvtest::DemoFixture f;
    in_modules_dialog(f, [&](TFPROFINET_Modules_Def& m) {
        int n = 0;
        // Each wait gets fresh text (PB1, PM1, ...), so a key lost at one wait cannot be hidden by
        // text typed at another; the file checks below expect the last, PB3 and PM3.
        for (int wait : zvtest::waits_after_click()) {
            SCOPED_TRACE(wait);
            const std::string slot = "PB" + std::to_string(++n), param = "PM" + std::to_string(n);
            zvtest::click_again_and_type(m.ASG_SlotModule, row_of(m, 3), zv::kColMnemonic, wait, QString::fromStdString(slot));
            EXPECT_EQ(m.ASG_SlotModule->item(row_of(m, 3), zv::kColMnemonic)->text().toStdString(), slot);
            zvtest::click_cell(m.ASG_SlotModule, row_of(m, 0, 1), zv::kColSlot);
            zvtest::click_again_and_type(m.ASG_ModProp, 1, zv::kColParMnemonic, wait, QString::fromStdString(param));
            EXPECT_EQ(m.ASG_ModProp->item(1, zv::kColParMnemonic)->text().toStdString(), param);
        }
    });
    EXPECT_NE(saved_slot(f, 3).find("Mnemonic=\"PB3\""), std::string::npos) << saved_slot(f, 3);
    EXPECT_NE(network_file(f).find("PM3"), std::string::npos);
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ModulesDialogInput, LeavingADropDownWithoutChoosingChangesNothing) {
    zvtest::DemoFixture f;
    // A first pass without edits gives a baseline written by the dialog itself, so the comparison
    // below is not thrown off by how the demo file was first written.
    in_modules_dialog(f, [](TFPROFINET_Modules_Def&) {});  // the file as saved without an edit
    const std::string before = network_file(f);
    in_modules_dialog(f, [&](TFPROFINET_Modules_Def& m) {
        auto* table = m.ASG_SlotModule;
        // Slot 1 holds a module fixed there (not among the entries), slot 2 one
        // that is: opened, left by a click elsewhere, or closed with Esc.
        zvtest::open_editor(table, row_of(m, 1), zv::kColModule);
        zvtest::click_cell(table, row_of(m, 3), zv::kColSlot);
        auto* box = qobject_cast<QComboBox*>(zvtest::open_editor(table, row_of(m, 2), zv::kColModule));
        zvtest::open_and_leave_combo(box);
        zvtest::click_cell(table, row_of(m, 4), zv::kColSlot);
        zvtest::open_editor(table, row_of(m, 2), zv::kColSubmodule);
        zvtest::click_cell(table, row_of(m, 3), zv::kColSlot);
        zvtest::settle();
        // rfind with position 0 is a starts-with check: slot 1 still shows its fixed PS24 module.
        EXPECT_EQ(table->item(row_of(m, 1), zv::kColModule)->text().toStdString().rfind("PS24", 0), 0u);

        // A value-list parameter without a value shows its default ("On", 1);
        // its list left open while another slot is clicked stores nothing.
        zvtest::click_cell(table, row_of(m, 0, 1), zv::kColSlot);
        auto* params = m.ASG_ModProp;
        ASSERT_EQ(params->item(1, zv::kColParName)->text().toStdString(), "Diagnostics");
        EXPECT_EQ(params->item(1, zv::kColParValue)->text().toStdString(), "On");
        EXPECT_EQ(params->item(1, zv::kColParDefault)->text().toStdString(), "1");
        zvtest::open_editor(params, 1, zv::kColParValue);
        zvtest::click_cell(table, row_of(m, 2), zv::kColSlot);
        zvtest::settle();
    });
    EXPECT_EQ(network_file(f), before);
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(ModulesDialogInput, AChoiceTakesEffectWhenItIsMade) {
    zvtest::DemoFixture f;
    in_modules_dialog(f, [&](TFPROFINET_Modules_Def& m) {
        auto* table = m.ASG_SlotModule;
        // The name of the module already in slot 5 is the entry chosen for slot 7.
        const std::string ao = m.form().row_slot(row_of(m, 5) + 1)->Selected_Module->name_text();
        zvtest::choose_in_cell(table, row_of(m, 7), zv::kColModule, QString::fromStdString(ao));
        zvtest::settle();
        EXPECT_EQ(table->viewport()->findChild<QComboBox*>(), nullptr);  // the list closed
        EXPECT_EQ(table->item(row_of(m, 7), zv::kColModule)->text().toStdString(), ao);

        zvtest::click_cell(table, row_of(m, 0, 1), zv::kColSlot);
        zvtest::choose_in_cell(m.ASG_ModProp, 1, zv::kColParValue, "Off");
        zvtest::settle();
        // Choosing "Off" stores "0" at once, before OK; the saved file shows the same value.
        EXPECT_EQ(m.form().row_subslot(row_of(m, 0, 1) + 1)->ParametersList[0].Parameters_List[0].FValue, "0");
    });
    EXPECT_NE(saved_slot(f, 7).find("Module_ID=\"MOD_AO2\""), std::string::npos) << saved_slot(f, 7);
    EXPECT_NE(saved_slot(f, 0).find("<Param Value=\"0\" Mnemonic=\"\" ByteOffset=\"0\" BitOffset=\"0\" BitLength=\"1\" Name=\"Diagnostics\""),
              std::string::npos);
}

TEST(NetworkDialogInput, ACorrectionAfterARefusedAddressIsCheckedAndTaken) {
    // After the refused address is corrected, the test either leaves the field and then clicks OK,
    // or clicks OK right away; both must save the correction.
    for (bool leave_field_first : {false, true}) {
        SCOPED_TRACE(leave_field_first ? "field left, then OK" : "OK again");
        zvtest::DemoFixture f;
        auto& net = *f.app.profinet_network;
        bool closed_early = false;
        zvtest::when_modal([&](QWidget*) {
            zvtest::click_cell(net.ACG_ListDevice, 0, 1);
            zvtest::retype(net.E_Dev_DevProp_IPAddress, "1.2.3");
            zvtest::click(net.Btn_OK);
            zvtest::settle();
            closed_early = !net.isVisible();
            // The bad address kept the dialog open; the ASSERT ends the callback at once if OK
            // closed it anyway.
            ASSERT_FALSE(closed_early);
            EXPECT_EQ(f.prompter.shown, (std::vector<Shown>{{"error", "IP Address must be Valid (Ex. 192.168.1.112)"}}));
            EXPECT_EQ(QApplication::focusWidget(), net.E_Dev_DevProp_IPAddress);
            // Leaving the field with the bad value again is refused as well.
            zvtest::click(net.E_Dev_DevProp_NameStation);
            zvtest::settle();
            // Leaving the field with the same bad value is refused again with a second error, and
            // the focus stays on the address.
            EXPECT_EQ(f.prompter.shown.size(), 2u);
            EXPECT_EQ(QApplication::focusWidget(), net.E_Dev_DevProp_IPAddress);

            zvtest::retype(net.E_Dev_DevProp_IPAddress, "10.0.0.7");
            if (leave_field_first) {
                zvtest::click(net.E_Dev_DevProp_NameStation);
                zvtest::settle();
            }
            zvtest::click(net.Btn_OK);
        });
        zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
        EXPECT_FALSE(net.isVisible());
        // Still two messages: the corrected address raised no further error.
        EXPECT_EQ(f.prompter.shown.size(), 2u);
        EXPECT_NE(network_file(f).find("IPAddress=\"10.0.0.7\""), std::string::npos);
    }
}

namespace {

// The modal dialog that comes up within `act`, left at once with Esc; null when none did.
QWidget* modal_opened_by(const std::function<void()>& act) {
    QWidget* seen = nullptr;
    // The modal widget already up, the network dialog, is remembered, so only a dialog opened by
    // `act` counts.
    QWidget* const before = QApplication::activeModalWidget();
    // The zero timer fires from the event loop that runs once `act` opens a modal dialog, or from
    // settle() if none opened; it handles only the first new dialog.
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == before) return;
        seen = w;
        zvtest::escape(w);
        // If Esc left the dialog visible, this records a failure and rejects it, so the test can
        // go on.
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
            ADD_FAILURE() << "Esc left " << d->objectName().toStdString() << " open";
            d->reject();
        }
    });
    act();
    zvtest::settle();
    return seen;
}

}  // namespace

// Every way away from a typed name or address takes it for the device it was
// typed for first; a refused address keeps the dialog where it is: same
// device, the text as typed, nothing opened.
TEST(NetworkDialogInput, WhatIsTypedIsTakenBeforeTheDialogMovesOn) {
    using Net = zv::ui::TFPROFINET_Network_Access;
    struct Way {
        const char* name;
        bool opens;  // a dialog, when the typed value is taken
        std::function<void(Net&)> go;
    };
    const std::vector<Way> ways = {
        {"Modules", true, [](Net& n) { zvtest::click(n.Btn_Modules); }},
        {"Add From Catalog", true, [](Net& n) { zvtest::click(n.Btn_Add_Catalog); }},
        {"Accessible Devices", true, [](Net& n) { zvtest::click(n.Btn_Accessible_Devices); }},
        {"a click on the other device", false, [](Net& n) { zvtest::click_cell(n.ACG_ListDevice, 1, 1); }},
        {"a double click on the other device", true,
         [](Net& n) {
             const QPoint p = zvtest::cell_point(n.ACG_ListDevice, 1, 1);
             QTest::mouseClick(n.ACG_ListDevice->viewport(), Qt::LeftButton, {}, p);
             QTest::mouseDClick(n.ACG_ListDevice->viewport(), Qt::LeftButton, {}, p);
         }},
        {"Shift+Tab into the list, Down", false,
         [](Net& n) {
             for (int i = 0; i < 5 && QApplication::focusWidget() != n.ACG_ListDevice; ++i) {
                 ASSERT_NE(QApplication::focusWidget(), nullptr);
                 zvtest::press_with(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
             }
             ASSERT_EQ(QApplication::focusWidget(), n.ACG_ListDevice);
             zvtest::press(n.ACG_ListDevice, Qt::Key_Down);
         }},
    };
    for (const Way& way : ways) {
        // Name and address are taken alike; only an address can be typed that is refused.
        for (const char* field : {"name", "address", "refused address"}) {
            // The three field kinds are told apart by their first letter: 'n' name, 'a' address,
            // 'r' refused address.
            const bool refused = field[0] == 'r';
            if (refused && !way.opens && way.name[0] == 'S') continue;  // Shift+Tab leaves the address for the name
            SCOPED_TRACE(std::string(way.name) + ", " + field);
            zvtest::DemoFixture f;
            auto& net = *f.app.profinet_network;
            QLineEdit* edit = field[0] == 'n' ? net.E_Dev_DevProp_NameStation : net.E_Dev_DevProp_IPAddress;
            // "1.2.3" has only three bytes and is refused; it is later corrected to the same
            // address the valid case types.
            const QString typed = field[0] == 'n' ? "line-1-head" : refused ? "1.2.3" : "10.0.0.77";
            QWidget* opened = nullptr;
            zvtest::when_modal([&](QWidget*) {
                zvtest::activate(&net);
                zvtest::click_cell(net.ACG_ListDevice, 0, 1);
                zvtest::retype(edit, typed);
                opened = modal_opened_by([&] { way.go(net); });
                if (refused) {
                    EXPECT_EQ(f.prompter.shown,
                              (std::vector<Shown>{{"error", "IP Address must be Valid (Ex. 192.168.1.112)"}}));
                    EXPECT_EQ(opened, nullptr);
                    // Both name the first device: selected_row() counts from 1, currentRow() from
                    // 0.
                    EXPECT_EQ(net.form().selected_row(), 1);
                    EXPECT_EQ(net.ACG_ListDevice->currentRow(), 0);
                    EXPECT_EQ(edit->text(), typed);
                    EXPECT_EQ(QApplication::focusWidget(), edit);
                    zvtest::retype(edit, "10.0.0.77");
                } else {
                    EXPECT_EQ(opened != nullptr, way.opens);
                    EXPECT_TRUE(f.prompter.shown.empty());
                }
                zvtest::click(net.Btn_OK);
            });
            zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
            EXPECT_FALSE(net.isVisible());
            const std::string saved = network_file(f);
            if (field[0] == 'n') {
                EXPECT_NE(saved.find("NameOfStation=\"line-1-head\""), std::string::npos);
            } else {
                EXPECT_NE(saved.find("IPAddress=\"10.0.0.77\""), std::string::npos);
                EXPECT_NE(saved.find("NameOfStation=\"nx200-line1\""), std::string::npos);
            }
            // The second device keeps its own address and name in every case, so nothing typed for
            // the first device reached it.
            EXPECT_NE(saved.find("IPAddress=\"192.168.2.32\""), std::string::npos);
            EXPECT_NE(saved.find("NameOfStation=\"kd4-axis1\""), std::string::npos);
        }
    }
}
// The keys move through the list as the mouse does: the panel shows, and
// edits, the device of the row reached.
TEST(NetworkDialogInput, TheKeysSelectADeviceInTheList) {
    zvtest::DemoFixture f;
    auto& net = *f.app.profinet_network;
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_cell(net.ACG_ListDevice, 0, 1);
        // Down from the first row shows the second device in the panel, and the rename goes to
        // that device.
        zvtest::press(net.ACG_ListDevice, Qt::Key_Down);
        EXPECT_EQ(net.E_Dev_DevProp_NameStation->text().toStdString(), "kd4-axis1");
        zvtest::retype(net.E_Dev_DevProp_NameStation, "axis-b");
        zvtest::click_cell(net.ACG_ListDevice, 1, 1);
        zvtest::press(net.ACG_ListDevice, Qt::Key_Up);
        EXPECT_EQ(net.E_Dev_DevProp_NameStation->text().toStdString(), "nx200-line1");
        // Delete removes the device shown, the one the keys reached.
        zvtest::press(net.ACG_ListDevice, Qt::Key_Down);
        zvtest::click(net.Btn_Delete_Device);
        zvtest::click(net.Btn_OK);
    });
    zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
    const std::string saved = network_file(f);
    EXPECT_NE(saved.find("NameOfStation=\"nx200-line1\""), std::string::npos);
    EXPECT_EQ(saved.find("NameOfStation=\"axis-b\""), std::string::npos);
    EXPECT_EQ(saved.find("NameOfStation=\"kd4-axis1\""), std::string::npos);
    EXPECT_TRUE(f.prompter.shown.empty());
}

TEST(NetworkDialogInput, EveryColumnOfTheListIsInSightAtTheDialogsSize) {
    zvtest::DemoFixture f;
    auto& net = *f.app.profinet_network;
    zvtest::when_modal([&](QWidget*) {
        QTableWidget* list = net.ACG_ListDevice;
        // The dialog opens at 1150 by 583.
        ASSERT_EQ(net.size(), QSize(1150, 583));
        const int last = list->columnCount() - 1;
        // Room kept for the scroll bar that ten devices bring.
        const int room = list->viewport()->width() - list->verticalScrollBar()->sizeHint().width();
        EXPECT_LE(list->columnViewportPosition(last) + list->columnWidth(last), room);
        zvtest::click(net.Btn_Cancel);
    });
    zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
}
