/*
 * Drives the Accessible Devices window that the PROFINET network dialog opens, against simulated
 * devices that answer DCP. DcpGui saves a project of three devices (io-a, io-b and io-c) and
 * replaces the window's interface listing and wire factory with fakes. The fakes record each
 * interface a wire is opened on and hand every wire the same SimNetwork, so a test can read back
 * what the devices received. in_accessible opens the network dialog from the main window and,
 * inside it, the Accessible Devices window, and runs the test's actions while that window is
 * modal. Scans and sends run while the window reports busy, and wait_idle pumps events until they
 * end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "common/dcp_sim.h"
#include "dcp/sim_devices.h"
#include "profinet/network_file.h"
#include "text/error.h"
#include "shell/workspace.h"
#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/iocheck/io_check_window.h"
#include "ui/profinet/network_dialog.h"
#include "ui/shell/busy_indicator.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::ui::TFAccessible_Devices;

namespace {

// This is the GSDML file copied into the project; decode_project_copy reads that copy by this
// name.
const std::string kGsdml = "GSDML-V2.4-Zv-Test-20260101.xml";

// Pumps the event loop in 20 ms slices while the window is busy, for at most 10 s, and returns
// whether it went idle. A stuck scan therefore fails the assertion instead of hanging the test.
bool wait_idle(TFAccessible_Devices* w) {
    QElapsedTimer t;
    t.start();
    while (w->busy() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w->busy();
}

// PROFINET Access, then Accessible Devices in the network dialog; `act` runs
// while that window is up and closes it.
void in_accessible(zvtest::GuiFixture& f, const std::function<void(TFAccessible_Devices*)>& act) {
    auto& net = *f.app.profinet_network;
    bool ran = false;
    // Each handler is registered before the click that shows its modal window, because that
    // window's event loop keeps the click from returning until the window closes.
    zvtest::when_modal([&](QWidget* n) {
        ASSERT_EQ(n, &net);
        zvtest::activate(n);
        // ran is set only when the Accessible Devices window came up inside the network dialog, so
        // a test whose actions never ran fails.
        zvtest::when_modal([&](QWidget* m) {
            ran = true;
            ASSERT_EQ(m, net.accessible_devices());
            zvtest::activate(m);
            act(net.accessible_devices());
        });
        // This click returns only after act has closed the Accessible Devices window; then Cancel
        // closes the network dialog.
        zvtest::click(net.Btn_Accessible_Devices);
        zvtest::click(net.Btn_Cancel);
    });
    zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
    EXPECT_TRUE(ran);
}

// The network dialog over a project of three devices, with simulated devices
// on the wire and two interfaces to choose from.
struct DcpGui : zvtest::GuiFixture {
    // This is the simulated plant behind every FakeWire. Tests change its devices before a scan
    // and read back names, addresses, set counts and flashes afterwards.
    zvtest::SimNetwork sim = zvtest::sim_plant();
    std::vector<std::string> opened;  // interfaces a wire was opened on

    // Set_Files runs after Project_Path is set and before File_PROFINET_Network is read for the
    // save. Each device gets its own TGSDML decoded from the project copy and the same access
    // point T_DAP_A, so only station name and address differ.
    DcpGui() {
        create();
        ctx.state.Project_Path = dir / "PROJECTS/P";
        fs::create_directories(ctx.state.Project_Path);
        zv::Set_Files(ctx.state);
        zv::copy_gsdml_into_project(fs::path(ZV_FIXTURES) / "profinet" / kGsdml, ctx.state.Project_Path);
        zv::DeviceList l;
        for (auto [name, ip] : {std::pair{"io-a", "10.0.0.5"}, {"io-b", "10.0.0.6"}, {"io-c", "10.0.0.7"}}) {
            auto g = std::make_unique<zv::TGSDML>();
            EXPECT_TRUE(zv::decode_project_copy(*g, ctx.state.Project_Path, kGsdml));
            l.push_back(zv::new_network_device(std::move(g), "T_DAP_A", "Test Head A", "Head modules"));
            l.back()->FNameOfStation = name;
            l.back()->FIPAddress = ip;
        }
        zv::Save_PROFINET_Netword_Project(l, ctx.state.File_PROFINET_Network);
        // This is the remembered interface, which the window must preselect even though sim0 is
        // listed first.
        ctx.state.DCP_Interface = "sim1";

        TFAccessible_Devices* w = app.profinet_network->accessible_devices();
        w->list_interfaces = [] {
            return std::vector<zv::dcp::NetInterface>{{"sim0", {2, 0, 0, 0, 0, 0xAA}, {"10.0.0.1/24"}},
                                                      {"sim1", {2, 0, 0, 0, 0, 0xAB}, {}}};
        };
        // Records the interface name and returns a FakeWire over the shared SimNetwork: opened
        // then shows which interface a scan used, and sim shows what reached the devices.
        w->open_wire = [this](const std::string& name) -> std::unique_ptr<zv::dcp::DcpWire> {
            opened.push_back(name);
            return std::make_unique<zvtest::FakeWire>(sim);
        };
        w->scan_ms = 600;
        main().set_catalog_loading(false);
    }

    void in_accessible(const std::function<void(TFAccessible_Devices*)>& act) { ::in_accessible(*this, act); }
};

}  // namespace

TEST(AccessibleDevices, ScanAssignFlashAndAddressThroughTheWindow) {
    DcpGui f;
    f.in_accessible([&](TFAccessible_Devices* w) {
        EXPECT_EQ(w->windowTitle().toStdString(), "Accessible Devices");
        // Nothing is sent until the user asks; the remembered interface is preselected.
        EXPECT_TRUE(f.opened.empty());
        ASSERT_EQ(w->CB_Interface->count(), 2);
        EXPECT_EQ(w->CB_Interface->currentData().toString().toStdString(), "sim1");
        // Key_Up moves the choice to sim0, and the state's DCP_Interface follows at once, before
        // any scan.
        zvtest::press(w->CB_Interface, Qt::Key_Up);
        EXPECT_EQ(f.ctx.state.DCP_Interface, "sim0");

        // The scan does not block the window. Right after the click the window is busy, shows the
        // indicator and disables Flash until it is idle again.
        zvtest::click(w->Btn_Scan);
        EXPECT_TRUE(w->busy());
        EXPECT_TRUE(w->Busy->isVisibleTo(w));
        EXPECT_FALSE(w->Btn_Flash->isEnabled());
        ASSERT_TRUE(wait_idle(w));
        EXPECT_FALSE(w->Busy->isVisibleTo(w));
        // Exactly one wire was opened, on the interface chosen when Scan was clicked.
        EXPECT_EQ(f.opened, std::vector<std::string>{"sim0"});
        auto* t = w->ACG_Devices;
        // Rows follow the simulated devices' order, which the later checks of devices[n] against
        // row n rely on. Column 0 holds the MAC, 1 the station name, 2 the address, 6 the project
        // device matched or suggested, and 7 the status.
        ASSERT_EQ(t->rowCount(), 4);
        auto cell = [&](int r, int c) { return t->item(r, c)->text().toStdString(); };
        EXPECT_EQ(cell(0, 0), "02:00:00:00:00:01");
        EXPECT_EQ(cell(0, 1), "io-a");
        EXPECT_EQ(cell(0, 2), "10.0.0.5");
        EXPECT_EQ(cell(0, 3), "0x0F01");
        EXPECT_EQ(cell(0, 4), "0x0101");
        EXPECT_EQ(cell(0, 6), "io-a");
        EXPECT_EQ(cell(0, 7), "Matches");
        // The second device is flagged Wrong Address. The unnamed third device is offered io-c,
        // the project device that nobody answered for, and the fourth matches nothing.
        EXPECT_EQ(cell(1, 7), "Wrong Address");
        EXPECT_EQ(cell(2, 6), "io-c (suggested)");
        EXPECT_EQ(cell(2, 7), "Not in Project");
        EXPECT_EQ(cell(3, 6), "");
        // Rows with different statuses get different background colours.
        EXPECT_NE(t->item(0, 0)->background().color(), t->item(1, 0)->background().color());
        EXPECT_NE(t->item(1, 0)->background().color(), t->item(2, 0)->background().color());
        // LB_Missing lists the project devices that no scanned device answered for.
        ASSERT_EQ(w->LB_Missing->count(), 1);
        EXPECT_NE(w->LB_Missing->item(0)->text().toStdString().find("io-c"), std::string::npos);

        // Assign from Project on the unnamed device: asked, then named and addressed.
        zvtest::click_cell(t, 2, 1);
        // Choosing a row fills the name and address fields from its project device, here the
        // suggested io-c.
        EXPECT_EQ(w->E_Name->text().toStdString(), "io-c");
        EXPECT_EQ(w->E_Address->text().toStdString(), "10.0.0.7");
        // prompter.answers queues the replies to questions. Yes lets the name and address be sent,
        // and the question shown names the device.
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Assign_Project);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_NE(f.prompter.last().find("io-c"), std::string::npos);
        EXPECT_EQ(f.sim.devices[2].name, "io-c");
        EXPECT_EQ(f.sim.devices[2].ip, (zvtest::Ip{10, 0, 0, 7}));
        // Once the send has finished, the row reads Matches and io-c has left the missing list.
        EXPECT_EQ(cell(2, 7), "Matches");
        EXPECT_EQ(w->LB_Missing->count(), 0);

        // Answering No sends nothing.
        zvtest::click_cell(t, 1, 1);
        // sets_seen counts the set requests a device received. With No, that count is unchanged
        // and the window never goes busy.
        const int sets = f.sim.devices[1].sets_seen;
        f.prompter.answers = {false};
        zvtest::click(w->Btn_Flash);
        EXPECT_FALSE(w->busy());
        EXPECT_EQ(f.sim.devices[1].sets_seen, sets);
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Flash);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_EQ(f.sim.devices[1].flashes, 1);

        // Set Address with the project's address shown for io-b.
        EXPECT_EQ(w->E_Address->text().toStdString(), "10.0.0.6");
        // Row 1 stays selected after the flash, so the address field still holds io-b's project
        // address; Yes sends it and the row turns to Matches.
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Set_Address);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_EQ(f.sim.devices[1].ip, (zvtest::Ip{10, 0, 0, 6}));
        EXPECT_EQ(cell(1, 7), "Matches");

        // A typed name that breaks the rule is refused before anything is asked or sent.
        zvtest::click_cell(t, 3, 1);
        // The underscore breaks the name rule: exactly one error is shown, nothing is asked, and
        // the window does not go busy.
        zvtest::retype(w->E_Name, "Bad_Name");
        f.prompter.shown.clear();
        zvtest::click(w->Btn_Assign_Name);
        EXPECT_FALSE(w->busy());
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.shown[0].kind, "error");
        // The device that refuses: its error names it.
        zvtest::retype(w->E_Name, "new-name");
        // The fourth device does not take the name. The error names its MAC, and its station name
        // stays "stubborn".
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Assign_Name);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_EQ(f.prompter.shown.back().kind, "error");
        EXPECT_NE(f.prompter.last().find("02:00:00:00:00:04 refused"), std::string::npos) << f.prompter.last();
        EXPECT_EQ(f.sim.devices[3].name, "stubborn");

        zvtest::click(w->Btn_Close);
    });
}

TEST(AccessibleDevices, NoInterfaceOrNoRightsIsToldAndNothingRuns) {
    DcpGui f;
    // The same window object serves every open, and each open reads list_interfaces again.
    // Replacing the lambdas between opens therefore changes what the next open shows.
    TFAccessible_Devices* w = f.app.profinet_network->accessible_devices();
    w->list_interfaces = [] { return std::vector<zv::dcp::NetInterface>{}; };
    f.in_accessible([&](TFAccessible_Devices*) {
        EXPECT_EQ(w->L_Status->text().toStdString(), "No Ethernet interface is up");
        // With no interface, Scan asks for one and the window never goes busy.
        zvtest::click(w->Btn_Scan);
        EXPECT_FALSE(w->busy());
        EXPECT_EQ(f.prompter.last(), "Select a network interface first");
        zvtest::click(w->Btn_Close);
    });

    // An interface without a link is marked in the list, and a scan on it says so.
    w->list_interfaces = [] { return std::vector<zv::dcp::NetInterface>{{"sim0", {}, {}, false}}; };
    // link set to false makes this wire report no link, and the scan turns that into the status
    // message.
    w->open_wire = [&f](const std::string&) -> std::unique_ptr<zv::dcp::DcpWire> {
        auto wire = std::make_unique<zvtest::FakeWire>(f.sim);
        wire->link = false;
        return wire;
    };
    f.in_accessible([&](TFAccessible_Devices*) {
        EXPECT_NE(w->CB_Interface->currentText().toStdString().find("(no link)"), std::string::npos);
        zvtest::click(w->Btn_Scan);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_NE(w->L_Status->text().toStdString().find("The interface sim0 has no link"), std::string::npos)
            << w->L_Status->text().toStdString();
        zvtest::click(w->Btn_Close);
    });

    // An exception from open_wire is shown with its own text, and the table stays empty.
    w->list_interfaces = [] { return std::vector<zv::dcp::NetInterface>{{"sim0", {}, {}}}; };
    w->open_wire = [](const std::string&) -> std::unique_ptr<zv::dcp::DcpWire> {
        throw zv::Error("DCP needs raw Ethernet access");
    };
    f.in_accessible([&](TFAccessible_Devices*) {
        zvtest::click(w->Btn_Scan);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_EQ(f.prompter.last(), "DCP needs raw Ethernet access");
        EXPECT_EQ(w->ACG_Devices->rowCount(), 0);
        zvtest::click(w->Btn_Close);
    });
}

TEST(AccessibleDevices, NamesAndAddressesHeldTwiceAreShownAndNotGiven) {
    DcpGui f;
    f.sim.devices[1].name = "io-a";  // a second io-a, with another address
    f.sim.devices[3].ip = {10, 0, 0, 6};  // the stranger holds io-b's address
    f.in_accessible([&](TFAccessible_Devices* w) {
        zvtest::click(w->Btn_Scan);
        ASSERT_TRUE(wait_idle(w));
        auto* t = w->ACG_Devices;
        ASSERT_EQ(t->rowCount(), 4);
        // Both devices answering as io-a are flagged, and the status line names the duplicated
        // name.
        EXPECT_EQ(t->item(0, 7)->text().toStdString(), "Held Twice");
        EXPECT_EQ(t->item(1, 7)->text().toStdString(), "Held Twice");
        EXPECT_NE(w->L_Status->text().toStdString().find("Held by more than one device: io-a"), std::string::npos)
            << w->L_Status->text().toStdString();
        // The unnamed device is offered io-b, whose address another device holds: refused before asking.
        zvtest::click_cell(t, 2, 1);
        f.prompter.shown.clear();
        zvtest::click(w->Btn_Assign_Project);
        EXPECT_FALSE(w->busy());
        ASSERT_EQ(f.prompter.shown.size(), 1u);
        EXPECT_EQ(f.prompter.last(), "The IP address 10.0.0.6 is already held by device 02:00:00:00:00:04.");
        EXPECT_EQ(f.sim.devices[2].sets_seen, 0);
        zvtest::click(w->Btn_Close);
    });
}

// The window against real devices. tests/pnet/pnet_e2e.py runs it inside the
// network namespace it made, with the interface, a project and the MAC of an
// unnamed device in the environment; never run on its own.
TEST(AccessibleDevicesPnet, DISABLED_AssignFromProjectAndFlashOnARealDevice) {
    // The three environment variables come from the driving script; without them the test stops at
    // once.
    const char* ifname = std::getenv("ZV_PNET_INTERFACE");
    const char* project = std::getenv("ZV_PNET_PROJECT");
    const char* fresh = std::getenv("ZV_PNET_FRESH_MAC");
    ASSERT_TRUE(ifname && project && fresh) << "run by tests/pnet/pnet_e2e.py";
    zvtest::GuiFixture f;
    f.create();
    f.ctx.state.Project_Path = project;
    zv::Set_Files(f.ctx.state);
    f.ctx.state.DCP_Interface = ifname;
    f.main().set_catalog_loading(false);
    in_accessible(f, [&](TFAccessible_Devices* w) {
        ASSERT_EQ(w->CB_Interface->currentData().toString().toStdString(), ifname);
        zvtest::click(w->Btn_Scan);
        ASSERT_TRUE(wait_idle(w));
        auto* t = w->ACG_Devices;
        // All three devices are of one type, so every row shows the same value in column 3 and the
        // same product text in column 5.
        ASSERT_EQ(t->rowCount(), 3);
        int row = -1;
        for (int r = 0; r < 3; ++r) {
            if (t->item(r, 0)->text().toStdString() == fresh) row = r;
            EXPECT_EQ(t->item(r, 3)->text().toStdString(), "0x0493");
            EXPECT_EQ(t->item(r, 5)->text().toStdString(), "P-Net Sample Application");
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(t->item(row, 6)->text().toStdString(), "io-c (suggested)");
        ASSERT_EQ(w->LB_Missing->count(), 1);

        // The row is found by the MAC from the environment rather than by its position.
        zvtest::click_cell(t, row, 1);
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Assign_Project);
        ASSERT_TRUE(wait_idle(w));
        ASSERT_NE(f.prompter.shown.back().kind, "error") << f.prompter.last();
        EXPECT_EQ(t->item(row, 1)->text().toStdString(), "io-c");
        EXPECT_EQ(t->item(row, 2)->text().toStdString(), "10.0.0.7");
        EXPECT_EQ(t->item(row, 7)->text().toStdString(), "Matches");
        EXPECT_EQ(w->LB_Missing->count(), 0);

        zvtest::click_cell(t, row, 1);
        f.prompter.answers = {true};
        zvtest::click(w->Btn_Flash);
        ASSERT_TRUE(wait_idle(w));
        EXPECT_NE(f.prompter.shown.back().kind, "error") << f.prompter.last();
        zvtest::click(w->Btn_Close);
    });
}

TEST(AccessibleDevices, IoCheckOpensForAFoundProjectDeviceOnly) {
    DcpGui f;
    f.in_accessible([&](TFAccessible_Devices* w) {
        zvtest::press(w->CB_Interface, Qt::Key_Up);
        zvtest::click(w->Btn_Scan);
        ASSERT_TRUE(wait_idle(w));
        auto* t = w->ACG_Devices;
        ASSERT_EQ(t->rowCount(), 4);
        // A device outside the project gets a message, and no IO check window is created as a
        // child.
        zvtest::click_cell(t, 3, 0);  // not in the project
        zvtest::click(w->Btn_IO_Check);
        EXPECT_EQ(f.prompter.last(), "Choose a device of the project that has been found.");
        EXPECT_EQ(w->findChild<zv::ui::TFIO_Check*>(), nullptr);
        zvtest::click_cell(t, 0, 0);  // io-a answered under its name
        zvtest::click(w->Btn_IO_Check);
        // QPointer turns null once the window is deleted. After Close and settle it is null, so
        // closing destroys the IO check window.
        QPointer<zv::ui::TFIO_Check> io = w->findChild<zv::ui::TFIO_Check*>();
        ASSERT_FALSE(io.isNull());
        EXPECT_TRUE(io->isVisible());
        EXPECT_EQ(io->windowTitle().toStdString(), "IO check of \"io-a\"");
        zvtest::click(io->Btn_Close);
        zvtest::settle();
        EXPECT_TRUE(io.isNull());
    });
}
