/*
 * Backs a form that sets the devices a DCP scan found against the project's devices. set_project
 * stores the project list and address plan, and show_scan compares them with a scan to fill rows,
 * missing and status. The action methods take an index into rows. Each one checks the row and its
 * values, calls p_.confirm and, on yes, returns a Request: a callable that makes the DCP calls on
 * a DcpClient later, holding copies of everything it needs rather than pointers into the form.
 */
#include "dcp/accessible_devices_form.h"

#include <algorithm>
#include <cstdio>

#include "text/error.h"
#include "text/text_util.h"

namespace zv::dcp {
namespace {

// An absent value gives an empty cell; otherwise four uppercase hex digits, e.g. 42 gives
// "0x002A".
std::string hex4(std::optional<std::uint16_t> v) {
    if (!v) return "";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", *v);
    return buf;
}

}  // namespace

void AccessibleDevicesForm::set_project(std::vector<ProjectDevice> devices, AddressPlan plan) {
    project_ = std::move(devices);
    plan_ = std::move(plan);
}

void AccessibleDevicesForm::clear() {
    rows.clear();
    missing.clear();
    status.clear();
}

// Eight headers, one for each cell that show_scan puts in a row, in the same order.
std::vector<std::string> AccessibleDevicesForm::headers() const {
    std::vector<std::string> h;
    for (int n = 3108; n <= 3115; ++n) h.push_back(t_[n]);
    return h;
}

void AccessibleDevicesForm::show_scan(const ScanResult& s, const std::string& interface) {
    // Each scan replaces the previous rows, missing list and status.
    clear();
    const CompareResult r = compare(project_, s.devices);
    // True when the MAC appears in any duplicate group; such rows show t_[3265] in place of their
    // state text.
    auto doubled = [&](const Mac& mac) {
        for (const Duplicate& dup : r.duplicates)
            if (std::find(dup.macs.begin(), dup.macs.end(), mac) != dup.macs.end()) return true;
        return false;
    };
    auto add = [&](const DeviceInfo& d, RowState state, std::optional<int> project, bool suggested) {
        DeviceRow row{d, state, project, suggested, doubled(d.mac), {}};
        std::string project_text;
        if (project) {
            // The project index is used directly as an index into project_.
            project_text = project_[static_cast<std::size_t>(*project)].name_of_station;
            if (suggested) project_text += " (" + t_[3139] + ")";
        }
        // Matches picks 3116, WrongAddress 3117, and anything else (NotInProject) 3118.
        const int state_text = state == RowState::Matches ? 3116 : state == RowState::WrongAddress ? 3117 : 3118;
        row.cells = {format_mac(d.mac),
                     d.name_of_station.value_or(""),
                     d.ip ? format_ipv4(d.ip->address) : "",
                     hex4(d.vendor_id),
                     hex4(d.device_id),
                     d.type_of_station.value_or(""),
                     project_text,
                     row.held_twice ? t_[3265] : t_[state_text]};
        rows.push_back(std::move(row));
    };
    for (std::size_t k = 0; k < r.project.size(); ++k) {
        const auto& p = r.project[k];
        // A project device that did not answer gets no row, only a line in missing.
        if (p.match == Match::NotFound)
            missing.push_back(p.device.name_of_station + "   " + p.device.ip_address + "   " + p.device.device_name);
        else
            add(*p.answer, p.match == Match::Found ? RowState::Matches : RowState::WrongAddress,
                static_cast<int>(k), false);
    }
    // A scanned device outside the project is linked to a project device only through a
    // suggestion, and such rows are marked suggested.
    for (const auto& o : r.others) add(o.answer, RowState::NotInProject, o.suggestion, o.suggestion.has_value());
    // Sorting by MAC comes after both loops, so the row indices that later calls receive refer to
    // this sorted order.
    std::sort(rows.begin(), rows.end(), [](const DeviceRow& a, const DeviceRow& b) { return a.answer.mac < b.answer.mac; });
    // Answer count first; the malformed count, the duplicate values and the carrier note are
    // appended only when they apply.
    status = t_[3137] + std::to_string(s.devices.size());
    if (s.malformed) status += "   " + t_[3138] + std::to_string(s.malformed);
    if (!r.duplicates.empty()) {
        status += "   " + t_[3266];
        for (std::size_t i = 0; i < r.duplicates.size(); ++i)
            status += (i ? ", " : "") + r.duplicates[i].value;
    }
    if (!s.carrier) status += "   " + format_args(t_[3267], {interface});
}

DeviceEdits AccessibleDevicesForm::edits_for(int row) const {
    DeviceEdits e;
    // An index out of range yields empty edits, with no message.
    if (row < 0 || row >= static_cast<int>(rows.size())) return e;
    const DeviceRow& r = rows[static_cast<std::size_t>(row)];
    // A row linked to the project takes the project's name and address with the plan's mask and
    // gateway. Other rows take the device's own answer, and their address fields stay empty when
    // it reported no IP.
    if (r.project) {
        const ProjectDevice& p = project_[static_cast<std::size_t>(*r.project)];
        return {p.name_of_station, trim_copy(p.ip_address), plan_.mask, plan_.gateway};
    }
    e.name = r.answer.name_of_station.value_or("");
    if (r.answer.ip) {
        e.address = format_ipv4(r.answer.ip->address);
        e.mask = format_ipv4(r.answer.ip->mask);
        e.gateway = format_ipv4(r.answer.ip->gateway);
    }
    return e;
}

// Reports a bad index through p_.error and returns null, and every caller stops there. The pointer
// goes into rows, which the next show_scan clears.
const DeviceRow* AccessibleDevicesForm::row_or_tell(int row) {
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        p_.error(t_[3135]);
        return nullptr;
    }
    return &rows[static_cast<std::size_t>(row)];
}

std::string AccessibleDevicesForm::device_line(const DeviceRow& r) const {
    std::string s = "\n" + t_[3144] + " " + format_mac(r.answer.mac);
    if (r.answer.name_of_station && !r.answer.name_of_station->empty()) s += " (" + *r.answer.name_of_station + ")";
    return s;
}

std::optional<AccessibleDevicesForm::Request> AccessibleDevicesForm::flash(int row) {
    const DeviceRow* r = row_or_tell(row);
    if (!r || !p_.confirm(t_[3132] + device_line(*r))) return std::nullopt;
    // The MAC is copied so the Request does not depend on rows.
    const Mac mac = r->answer.mac;
    return Request([mac](DcpClient& c) { c.signal(mac); });
}

std::optional<AccessibleDevicesForm::Request> AccessibleDevicesForm::assign_name(int row, const std::string& name) {
    const DeviceRow* r = row_or_tell(row);
    if (!r) return std::nullopt;
    try {
        // The name is checked before confirm is called, so no invalid name is offered for
        // confirmation.
        check_name_of_station(name);
    } catch (const Error& e) {
        p_.error(e.what());
        return std::nullopt;
    }
    if (!p_.confirm(t_[3133] + " \"" + name + "\"?" + device_line(*r))) return std::nullopt;
    const Mac mac = r->answer.mac;
    return Request([mac, name](DcpClient& c) { c.set_name(mac, name, true); });
}

std::optional<AccessibleDevicesForm::Request> AccessibleDevicesForm::set_address(int row, const DeviceEdits& e) {
    const DeviceRow* r = row_or_tell(row);
    if (!r) return std::nullopt;
    // The trimmed values are the ones both checked and sent.
    const std::string a = trim_copy(e.address), m = trim_copy(e.mask), g = trim_copy(e.gateway);
    try {
        check_ip_parameter(a, m, g, t_);
    } catch (const Error& x) {
        p_.error(x.what());
        return std::nullopt;
    }
    if (!p_.confirm(t_[3134] + " " + a + " / " + m + " / " + g + "?" + device_line(*r))) return std::nullopt;
    const Mac mac = r->answer.mac;
    return Request([mac, a, m, g](DcpClient& c) { c.set_ip(mac, a, m, g, true); });
}

std::optional<AccessibleDevicesForm::Request> AccessibleDevicesForm::assign_from_project(int row) {
    const DeviceRow* r = row_or_tell(row);
    if (!r) return std::nullopt;
    if (!r->project) {
        p_.error(t_[3141]);
        return std::nullopt;
    }
    // Nothing to send: the device already matches the project.
    if (r->state == RowState::Matches) {
        p_.information(t_[3140]);
        return std::nullopt;
    }
    const ProjectDevice& p = project_[static_cast<std::size_t>(*r->project)];
    const std::string ip = trim_copy(p.ip_address);
    // Only a suggested link renames the device; other rows get only the IP settings.
    const bool rename = r->suggested;
    try {
        if (rename) check_name_of_station(p.name_of_station);
        check_ip_parameter(ip, plan_.mask, plan_.gateway, t_);
    } catch (const Error& e) {
        p_.error(e.what());
        return std::nullopt;
    }
    std::vector<DeviceInfo> answers;
    // Every scanned answer is passed in, with this row's MAC, so held_elsewhere can look at the
    // others. The name is checked only when renaming. A non-empty result is the error to show.
    for (const DeviceRow& other : rows) answers.push_back(other.answer);
    const std::string held =
        held_elsewhere(answers, r->answer.mac, rename ? &p.name_of_station : nullptr, ip, t_);
    if (!held.empty()) {
        p_.error(held);
        return std::nullopt;
    }
    std::string ask;
    if (rename) ask = t_[3133] + " \"" + p.name_of_station + "\"?\n";
    ask += t_[3134] + " " + ip + " / " + plan_.mask + " / " + plan_.gateway + "?" + device_line(*r);
    if (!p_.confirm(ask)) return std::nullopt;
    const Mac mac = r->answer.mac;
    // The name and plan are captured by value, and set_name runs before set_ip.
    return Request([mac, rename, name = p.name_of_station, ip, plan = plan_](DcpClient& c) {
        if (rename) c.set_name(mac, name, true);
        c.set_ip(mac, ip, plan.mask, plan.gateway, true);
    });
}

}  // namespace zv::dcp
