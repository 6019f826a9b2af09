#pragma once
// What the "Accessible Devices" window shows and does, without the window:
// the answering devices held against the project, and the requests the
// buttons make once the user has agreed.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dcp/dcp_compare.h"
#include "text/prompter.h"
#include "text/string_table.h"

namespace zv::dcp {

enum class RowState { Matches, WrongAddress, NotInProject };

struct DeviceRow {
    DeviceInfo answer;
    RowState state = RowState::NotInProject;
    std::optional<int> project;  // index into the project list: the match, or the suggestion
    bool suggested = false;
    bool held_twice = false;  // its name or address is another answering device's too
    // MAC, name of station, IP address, vendor ID, device ID, type of station, project device, state
    std::vector<std::string> cells;
};

// The values of the edit fields under the table.
struct DeviceEdits {
    std::string name, address, mask, gateway;
};

class AccessibleDevicesForm {
public:
    static constexpr int kColumns = 8;

    AccessibleDevicesForm(const StringTable& t, Prompter& p) : t_(t), p_(p) {}

    void set_project(std::vector<ProjectDevice> devices, AddressPlan plan);
    // Rebuilds the rows, the list of missing project devices and the status line
    // (which names `interface` when it had no link).
    void show_scan(const ScanResult& s, const std::string& interface = {});
    void clear();

    std::vector<std::string> headers() const;
    std::vector<DeviceRow> rows;
    std::vector<std::string> missing;  // project devices not found, one text each
    std::string status;

    // What the edit fields show for a row: the project's values where the row
    // has a project device, else the device's own.
    DeviceEdits edits_for(int row) const;

    // Each checks, asks the user, and returns the request to make on the wire;
    // nothing when it was refused, not possible, or answered No (the reason
    // already shown). The request throws zv::Error when the device refuses.
    using Request = std::function<void(DcpClient&)>;
    std::optional<Request> flash(int row);
    std::optional<Request> assign_name(int row, const std::string& name);
    std::optional<Request> set_address(int row, const DeviceEdits& e);
    std::optional<Request> assign_from_project(int row);

private:
    const DeviceRow* row_or_tell(int row);
    std::string device_line(const DeviceRow& r) const;

    const StringTable& t_;
    Prompter& p_;
    std::vector<ProjectDevice> project_;
    AddressPlan plan_;
};

}  // namespace zv::dcp
