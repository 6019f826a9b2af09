#include "profinet/network_form.h"

#include "profinet/name_of_station.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {
namespace {

constexpr int kGridCols = 8;
// All eight in sight at the dialog's first size, a vertical scroll bar included;
// the file name is the longest text.
constexpr int kColWidths[kGridCols] = {65, 170, 115, 130, 280, 85, 150, 110};

// The number of another device of the list that `same` finds, or -1.
template <class Same>
int other_device(const DeviceList& list, const TPROFINET_Device* self, Same same) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() != self && same(*list[i])) return static_cast<int>(i);
    return -1;
}

}  // namespace

ProfinetNetworkForm::ProfinetNetworkForm(const StringTable& t, Prompter& p) : t_(t), p_(p) {
    for (int f = 3; f <= 255; ++f) answer_items.push_back(std::to_string(f));
    Fill_Grid();
}

void ProfinetNetworkForm::Fill_Grid() {
    const int n = static_cast<int>(List_PROFINET_Device.size());
    ACG_ListDevice = Grid(1 + std::max(1, n), kGridCols);
    for (int c = 0; c < kGridCols; ++c) {
        ACG_ListDevice.columns[c].width = kColWidths[c];
        ACG_ListDevice.columns[c].read_only = true;
        ACG_ListDevice.text(0, c) = t_[1102 + c];
    }
    ACG_ListDevice.text(0, kColNameOfStation) = t_[1115];
    ACG_ListDevice.text(0, kColIPAddress) = t_[1117];
    for (int i = 0; i < n; ++i) {
        const TGSDML& g = *List_PROFINET_Device[i]->FGSDML;
        ACG_ListDevice.text(i + 1, 0) = std::to_string(i);
        ACG_ListDevice.text(i + 1, 1) = g.ProfileBody.DeviceIdentity.FVendorName;
        ACG_ListDevice.text(i + 1, 2) = g.ProfileBody.DeviceFunction.Family.FMainFamily;
        ACG_ListDevice.text(i + 1, 3) = g.ProfileBody.DeviceFunction.Family.FProductFamily;
        ACG_ListDevice.text(i + 1, 4) = g.FGSDML_FileName;
        ACG_ListDevice.text(i + 1, kColNameOfStation) = List_PROFINET_Device[i]->FNameOfStation;
        ACG_ListDevice.text(i + 1, kColIPAddress) = List_PROFINET_Device[i]->FIPAddress;
    }
}

void ProfinetNetworkForm::FormShow(const std::filesystem::path& network_file, const std::filesystem::path& Project_Path) {
    List_PROFINET_Device.clear();
    load_incomplete_ = false;
    NetworkLoadReport report;
    try {
        Load_PROFINET_Network_Project(network_file, Project_Path, List_PROFINET_Device, &report);
    } catch (const std::exception& e) {  // zv::Error: a damaged file or copy
        load_incomplete_ = true;
        p_.error(e.what());
    }
    if (!report.empty()) {
        // Saving would drop what is named here: OK asks first.
        load_incomplete_ = true;
        p_.warning(t_[3300] + "\n" + report.text());
    }
    Fill_Grid();
    select_row(1);
}

void ProfinetNetworkForm::select_row(int row) {
    selected_row_ = row;
    Show_Data_Device(row - 1);
}

TPROFINET_Device* ProfinetNetworkForm::selected_device() {
    const int i = selected_row_ - 1;
    if (i < 0 || i >= static_cast<int>(List_PROFINET_Device.size())) return nullptr;
    return List_PROFINET_Device[i].get();
}

void ProfinetNetworkForm::Show_Data_Device(int index) {
    panel = DevicePanel();
    if (index < 0 || index >= static_cast<int>(List_PROFINET_Device.size())) return;
    const TPROFINET_Device& d = *List_PROFINET_Device[index];
    panel.name_of_station = d.FNameOfStation;
    panel.ip_address = d.FIPAddress;
    panel.new_session_spi = d.FNewSessionSPI;
    panel.reset_data = d.FResetDataOnFail;
    panel.update_items = d.UpdateTimeVal;
    panel.update_index = d.FUpdateTime;
    panel.answer_index = d.FAnswerTime;
    double ans = 0;
    d.CheckAnswerTime(panel.answer_index, ans);
    panel.answer_label = format_ms(ans);
}

void ProfinetNetworkForm::show_in_list(int col, const std::string& text) {
    if (selected_device()) ACG_ListDevice.text(selected_row_, col) = text;
}

void ProfinetNetworkForm::name_of_station_typed(const std::string& text) { show_in_list(kColNameOfStation, text); }

void ProfinetNetworkForm::ip_address_typed(const std::string& text) { show_in_list(kColIPAddress, text); }

bool ProfinetNetworkForm::name_of_station_left(const std::string& typed) {
    TPROFINET_Device* d = selected_device();
    if (!d) return true;
    // Blanks at the ends are never part of a name; the device gets it without them.
    const std::string text = trim_copy(typed);
    auto refuse = [&](const std::string& message) {
        p_.error(message);
        show_in_list(kColNameOfStation, d->FNameOfStation);
        return false;
    };
    if (utf8_length(text) >= 32) return refuse(t_[1131]);
    // A name kept as it was is not set again: a file from before the rule opens
    // and saves as it is, and the project check names what is wrong with it.
    if (text != trim(d->FNameOfStation)) {
        if (auto problem = name_of_station_problem(text, kDeviceNameOfStationMax, t_))
            return refuse(format_args(t_[3419], {text, *problem}));
        const int other = other_device(List_PROFINET_Device, d, [&](const TPROFINET_Device& o) {
            return iequals_ascii(trim(o.FNameOfStation), text);
        });
        if (other >= 0) return refuse(format_args(t_[3420], {std::to_string(other), text}));
    }
    d->FNameOfStation = text;
    panel.name_of_station = text;
    show_in_list(kColNameOfStation, text);
    return true;
}

bool ProfinetNetworkForm::ip_address_left(const std::string& text) {
    TPROFINET_Device* d = selected_device();
    if (!d) return true;
    if (!Check_IP_Address(text)) {
        p_.error(t_[1132]);
        show_in_list(kColIPAddress, d->FIPAddress);
        return false;
    }
    std::array<std::string, 4> mine, theirs;
    Check_IP_Address(text, mine);
    // Compared as numbers: "10.0.0.01" is 10.0.0.1.
    auto same = [](const std::array<std::string, 4>& a, const std::array<std::string, 4>& b) {
        for (size_t i = 0; i < 4; ++i)
            if (parse_decimal(a[i]) != parse_decimal(b[i])) return false;
        return true;
    };
    const int other = other_device(List_PROFINET_Device, d, [&](const TPROFINET_Device& o) {
        return Check_IP_Address(o.FIPAddress, theirs) && same(mine, theirs);
    });
    if (other >= 0) {
        p_.error(format_args(t_[3421], {std::to_string(other), trim_copy(text)}));
        show_in_list(kColIPAddress, d->FIPAddress);
        return false;
    }
    d->FIPAddress = text;
    panel.ip_address = text;
    show_in_list(kColIPAddress, text);
    return true;
}

void ProfinetNetworkForm::new_session_spi_clicked(bool on) {
    panel.new_session_spi = on;
    if (TPROFINET_Device* d = selected_device()) d->FNewSessionSPI = on;
}

void ProfinetNetworkForm::reset_data_clicked(bool on) {
    panel.reset_data = on;
    if (TPROFINET_Device* d = selected_device()) d->FResetDataOnFail = on;
}

Focus ProfinetNetworkForm::update_time_changed(int index) {
    TPROFINET_Device* d = selected_device();
    if (!d) return Focus::None;
    panel.update_index = index;
    if (!d->CheckUpdateTime(index)) {
        p_.error(t_[1133] + format_ms(d->FMinDevInterval * 0.03125));
        return Focus::UpdateTime;
    }
    d->FUpdateTime = index;
    double ans = 0;
    const bool ok = d->CheckAnswerTime(panel.answer_index, ans);
    panel.answer_label = format_ms(ans);
    if (!ok) {
        p_.error(t_[1134]);
        return Focus::AnswerTime;
    }
    return Focus::None;
}

Focus ProfinetNetworkForm::answer_time_changed(int index) {
    TPROFINET_Device* d = selected_device();
    if (!d) return Focus::None;
    panel.answer_index = index;
    double ans = 0;
    const bool ok = d->CheckAnswerTime(index, ans);
    panel.answer_label = format_ms(ans);
    if (!ok) {
        p_.error(t_[1135]);
        return Focus::AnswerTime;
    }
    d->FAnswerTime = index;
    return Focus::None;
}

bool ProfinetNetworkForm::can_add_device() {
    if (List_PROFINET_Device.size() >= kMaxNetworkDevices) {
        p_.error(t_[1129]);
        return false;
    }
    return true;
}

ProfinetNetworkForm::Added ProfinetNetworkForm::add_device(const std::filesystem::path& source,
                                                           const std::string& device_id,
                                                           const std::string& device_name, const std::string& category,
                                                           const std::string& ap_id,
                                                           const std::filesystem::path& Project_Path) {
    namespace fs = std::filesystem;
    const std::string name = source.filename().string();
    const fs::path copy = gsdml_copy_folder(Project_Path) / name;
    std::error_code ec;
    // The devices already built from a copy of that name would load with other
    // slots, or none, from a different file: never replace it unasked.
    bool replacing = false;
    if (fs::is_regular_file(copy, ec) && !fs::equivalent(source, copy, ec) && read_file(copy) != read_file(source)) {
        std::string users;
        for (size_t i = 0; i < List_PROFINET_Device.size(); ++i) {
            const TPROFINET_Device& d = *List_PROFINET_Device[i];
            if (d.FGSDML && d.FGSDML->FGSDML_FileName == name)
                users += "\n  " + std::to_string(i) + " \"" + d.FNameOfStation + "\"";
        }
        if (!p_.confirm(t_[3301] + "\n" + copy.string() + "\n" + (users.empty() ? t_[3303] : t_[3302] + users) +
                        "\n" + t_[3304]))
            return Added::Declined;
        replacing = !users.empty();
    }
    copy_gsdml_into_project(source, Project_Path);
    if (replacing) {
        // The users now meet the new copy as a reopened network would meet it:
        // what no longer fits is named.
        DeviceList rebuilt;
        NetworkLoadReport report;
        load_network_bytes(network_to_string(List_PROFINET_Device), kNetworkFileName, Project_Path, rebuilt, &report);
        List_PROFINET_Device = std::move(rebuilt);
        if (!report.left_out.empty()) load_incomplete_ = true;
        if (!report.empty()) p_.warning(t_[3300] + "\n" + report.text());
    }
    auto g = std::make_unique<TGSDML>();
    std::string why;
    if (!decode_project_copy(*g, Project_Path, name, &why)) {
        if (replacing) Fill_Grid();
        // The catalog lists a file by what it shows; a fault elsewhere in the
        // file only shows here, and the user must learn why nothing was added.
        // The reason whole: a path and an element, longer than a quoted value may be.
        p_.error(format_args(t_[3551], {device_name}) + "\n" + why);
        return Added::NotDecodable;
    }
    auto device = new_network_device(std::move(g), device_id, device_name, category, ap_id);
    // The description's name ("KD4 Servo") made into one that every device accepts.
    std::vector<std::string> taken;
    for (const auto& d : List_PROFINET_Device) taken.push_back(d->FNameOfStation);
    device->FNameOfStation = name_of_station_from(device->FNameOfStation, taken);
    List_PROFINET_Device.push_back(std::move(device));
    Fill_Grid();
    select_row(static_cast<int>(List_PROFINET_Device.size()));
    return Added::Yes;
}

void ProfinetNetworkForm::delete_device() {
    if (!selected_device()) {
        p_.error(t_[1128]);
        return;
    }
    List_PROFINET_Device.erase(List_PROFINET_Device.begin() + (selected_row_ - 1));
    Fill_Grid();
    select_row(std::min(selected_row_, ACG_ListDevice.last_row()));
}

TPROFINET_Device* ProfinetNetworkForm::modules_device() {
    TPROFINET_Device* d = selected_device();
    if (!d) p_.error(t_[1130]);
    return d;
}

void ProfinetNetworkForm::apply_modules(TPROFINET_Device& device, const std::vector<TPROFINET_Slot>& slots) {
    if (device.SlotList.empty() || device.SlotList.size() != slots.size()) return;
    for (size_t k = 0; k < slots.size(); ++k) {
        device.SlotList[k].Selected_Module = slots[k].Selected_Module;
        device.SlotList[k].Copy_SubSlot_List(slots[k].SubSlotList);
    }
}

bool ProfinetNetworkForm::Btn_OK(const std::filesystem::path& network_file) {
    // Saving after a read that stopped half-way would silently drop the
    // devices the file still holds beyond that point.
    if (load_incomplete_ &&
        !p_.confirm(t_[3074]))
        return false;
    Save_PROFINET_Netword_Project(List_PROFINET_Device, network_file);
    load_incomplete_ = false;
    return true;
}

}  // namespace zv
