/*
 * Creates the two PROFINET dialogs for the app and registers both for language changes. It also
 * wires them to the catalog dialog, the main window's network action and the screenshot list. The
 * network dialog reaches the catalog only through its choose_from_catalog callback, and the
 * modules dialog through app.profinet_modules. The screenshot entries prepare each window from the
 * project file, and the scan window gets made-up results, so they send nothing.
 * delete_profinet_windows frees the dialogs in reverse order and resets the pointers.
 */
#include "ui/profinet/profinet_windows.h"

#include "dcp/dcp_compare.h"
#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/iocheck/io_check_window.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui/shell/main_window.h"
#include "update/echo_client.h"

#include <cstring>

namespace zv::ui {

// The lambdas capture app by reference and read app.catalog and app.main_window only when they
// run, so those must be set by then.
void create_profinet_windows(GuiApp& app) {
    app.profinet_network = new TFPROFINET_Network_Access(app);
    app.add_lang_window(app.profinet_network);
    app.profinet_modules = new TFPROFINET_Modules_Def(app);
    app.add_lang_window(app.profinet_modules);

    // "Add From Catalog": the catalog dialog and the device chosen in it.
    app.profinet_network->choose_from_catalog = [&app]() -> std::optional<CatalogChoice> {
        TFPROFINETCatalog& cat = *app.catalog;
        // Parented to the network dialog only while exec runs, so it stacks above it.
        cat.setParent(app.profinet_network, cat.windowFlags());
        const bool ok = cat.exec() == QDialog::Accepted;
        cat.setParent(app.main_window, cat.windowFlags());  // the catalog is not the network's to delete
        // A cancel, or an OK with no GSDML chosen, gives nullopt, which Add_Device treats as
        // nothing to add.
        if (!ok || !cat.form().Selected_GSDML) return std::nullopt;
        const ProfinetCatalogForm& f = cat.form();
        return CatalogChoice{f.Selected_GSDML, f.Selected_Device_ID, f.Selected_Device, f.Selected_CategoryRef,
                             f.Selected_Device_AP_ID};
    };
    // The dialog is re-parented under the main window and run modally; its showEvent rereads the
    // file.
    app.main_window->actions[WizardAction::ShowNetwork] = [&app] {
        app.profinet_network->setParent(app.main_window, app.profinet_network->windowFlags());
        app.profinet_network->exec();
    };

    app.shots.push_back({"profinet_network", [&app] {
                             app.profinet_network->prepare();
                             // The first device row is selected, so the panel shows a filled-in
                             // device.
                             app.profinet_network->select_row(1);
                             return static_cast<QWidget*>(app.profinet_network);
                         }});
    // Made-up answers in place of a scan: screenshots send nothing.
    app.shots.push_back({"accessible_devices", [&app] {
                             TFPROFINET_Network_Access& net = *app.profinet_network;
                             net.prepare();
                             const auto project = dcp::project_devices(net.form().List_PROFINET_Device);
                             TFAccessible_Devices* w = net.accessible_devices();
                             // Screenshots run only to render: a made-up interface keeps them alike everywhere.
                             w->list_interfaces = [] {
                                 return std::vector<dcp::NetInterface>{
                                     {"enp3s0", {0x02, 0x00, 0x5E, 0x00, 0x00, 0x0A}, {"192.168.2.10/24"}}};
                             };
                             w->prepare(project);
                             dcp::ScanResult s;
                             // Each project device gets its own MAC, with last bytes 0x10, 0x11
                             // and so on in list order.
                             std::uint8_t last = 0x10;
                             for (const auto& p : project) {
                                 dcp::DeviceInfo d;
                                 d.mac = {0x02, 0x00, 0x5E, 0x10, 0x00, last++};
                                 d.name_of_station = p.name_of_station;
                                 // An address that does not parse becomes all zero bytes. The
                                 // parsed value's four bytes are copied in their memory order.
                                 auto ip = parse_ipv4(p.ip_address).value_or(0);
                                 dcp::IpParameter a;
                                 std::memcpy(a.address.data(), &ip, 4);
                                 a.mask = {255, 255, 255, 0};
                                 a.origin = dcp::IpOrigin::Set;
                                 d.ip = a;
                                 d.vendor_id = p.vendor_id;
                                 d.device_id = p.device_id;
                                 d.type_of_station = p.device_name;
                                 s.devices.push_back(d);
                             }
                             // An extra unnamed device, given a default IP parameter and a MAC of
                             // its own.
                             dcp::DeviceInfo fresh;
                             fresh.mac = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
                             fresh.name_of_station = "";
                             fresh.ip = dcp::IpParameter{};
                             fresh.vendor_id = 0x0123;
                             fresh.device_id = 0x0004;
                             fresh.type_of_station = "IO device";
                             s.devices.push_back(fresh);
                             // The twin is a copy of the first device with MAC last byte 0x02 and
                             // the address's last byte XOR 0x40. The first device's own last byte
                             // is then flipped by XOR 1. For example, a last byte of 20 gives 84
                             // for the twin and 21 for the first device.
                             if (!s.devices.empty() && s.devices[0].ip) {
                                 // A second device under the first name, as a wiring mistake shows it.
                                 dcp::DeviceInfo twin = s.devices[0];
                                 twin.mac[5] = 0x02;
                                 twin.ip->address[3] ^= 0x40;
                                 s.devices.push_back(twin);
                                 s.devices[0].ip->address[3] ^= 1;
                             }
                             w->show_scan(s);
                             return static_cast<QWidget*>(w);
                         }});
    // Opened, not started: nothing is sent.
    app.shots.push_back({"io_check", [&app] {
                             TFPROFINET_Network_Access& net = *app.profinet_network;
                             net.prepare();
                             const auto& devices = net.form().List_PROFINET_Device;
                             // With no devices, the I/O check window opens with an empty station
                             // name.
                             auto* w = new TFIO_Check(app, &net, devices.empty() ? "" : devices[0]->FNameOfStation);
                             return static_cast<QWidget*>(w);
                         }});
    app.shots.push_back({"profinet_modules", [&app] {
                             TFPROFINET_Network_Access& net = *app.profinet_network;
                             TFPROFINET_Modules_Def& mods = *app.profinet_modules;
                             net.prepare();
                             auto& devices = net.form().List_PROFINET_Device;
                             // With no devices, the modules dialog is prepared without setting a
                             // device or building a working copy.
                             if (!devices.empty()) {
                                 mods.form().Device = devices[0].get();
                                 mods.form().Prepare_Temp_Data();
                             }
                             mods.prepare();
                             // The first module slot whose subslot has parameters.
                             ProfinetModulesForm& m = mods.form();
                             for (int r = 1; r < m.ASG_SlotModule.RowCount(); ++r) {
                                 const TPROFINET_Slot* slot = m.row_slot(r);
                                 const TPROFINET_Subslot* s = m.row_subslot(r);
                                 // Fixed slots and subslots without parameters are passed over. If
                                 // none qualifies, no row is clicked.
                                 if (slot && !slot->FFixed && s && !s->ParametersList.empty()) {
                                     // The row is selected as a click would select it, and the
                                     // slot table is then redrawn to show that selection.
                                     mods.slot_cell_clicked(r);
                                     mods.fill_slot_table();
                                     break;
                                 }
                             }
                             return static_cast<QWidget*>(&mods);
                         }});
}

// Frees the dialogs in reverse order of creation and resets both pointers to null.
void delete_profinet_windows(GuiApp& app) {
    delete app.profinet_modules;
    app.profinet_modules = nullptr;
    delete app.profinet_network;
    app.profinet_network = nullptr;
}

}  // namespace zv::ui
