/*
 * Turns the project's device list into ProjectDevice records, matches them against Identify
 * answers, and carries out the assignments that follow. compare pairs each project device with the
 * first unused answer that carries its name of station, then offers the ones still missing to the
 * leftover answers by vendor and device ID. assign_from_project takes that result and an
 * AddressPlan from address_plan. It checks every step and sets aside any name or address another
 * device holds. Only then does it send Set requests through a DcpClient, recording its progress in
 * an AssignReport.
 */
#include "dcp/dcp_compare.h"

#include <filesystem>

#include "params/par_gen.h"
#include "text/error.h"
#include "text/text_util.h"

namespace zv::dcp {

std::vector<ProjectDevice> project_devices(const DeviceList& devices) {
    std::vector<ProjectDevice> out;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const TPROFINET_Device& d = *devices[i];
        ProjectDevice p;
        // index keeps the position in the device list, which the error messages and reports use to
        // name the project device.
        p.index = static_cast<int>(i);
        p.name_of_station = d.FNameOfStation;
        p.ip_address = d.FIPAddress;
        p.device_name = d.FDeviceName;
        // Without a GSDML both IDs stay 0.
        if (d.FGSDML) {
            p.vendor_id = d.FGSDML->ProfileBody.DeviceIdentity.FVendorID;
            p.device_id = d.FGSDML->ProfileBody.DeviceIdentity.FDeviceID;
        }
        out.push_back(std::move(p));
    }
    return out;
}

const char* match_word(Match m) {
    switch (m) {
        case Match::Found: return "found";
        case Match::WrongAddress: return "wrong_address";
        case Match::NotFound: break;
    }
    return "not_found";
}

bool CompareResult::all_found() const {
    // A doubled name or address fails the check even when every project device was found; an empty
    // project without duplicates passes.
    if (!duplicates.empty()) return false;
    for (const auto& p : project)
        if (p.match != Match::Found) return false;
    return true;
}

CompareResult compare(const std::vector<ProjectDevice>& project, const std::vector<DeviceInfo>& answers) {
    CompareResult r;
    // An answer used by one project device cannot match a second project device with the same
    // name.
    std::vector<bool> used(answers.size(), false);
    for (const ProjectDevice& p : project) {
        CompareResult::Project e{p, Match::NotFound, std::nullopt};
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // An empty project name never matches, not even an answer with an empty name.
            if (used[i] || !answers[i].name_of_station || *answers[i].name_of_station != p.name_of_station ||
                p.name_of_station.empty())
                continue;
            used[i] = true;
            e.answer = answers[i];
            // The project address is trimmed before the text comparison, so spaces around it in
            // the project do not give WrongAddress.
            const bool same_ip = answers[i].ip && format_ipv4(answers[i].ip->address) == trim(p.ip_address);
            e.match = same_ip ? Match::Found : Match::WrongAddress;
            break;
        }
        r.project.push_back(std::move(e));
    }
    // Devices without a name are offered first: they are the ones fresh from
    // the box, while a named one may belong to another machine.
    std::vector<std::optional<int>> suggestion(answers.size());
    // Each missing project device is offered to at most one answer; a second answer with the same
    // IDs gets no suggestion.
    std::vector<bool> offered(project.size(), false);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const bool unnamed = !answers[i].name_of_station || answers[i].name_of_station->empty();
            // Pass 0 takes only unnamed answers (name absent or empty), pass 1 only named ones.
            if (used[i] || unnamed != (pass == 0)) continue;
            for (std::size_t k = 0; k < r.project.size(); ++k) {
                const auto& p = r.project[k];
                if (p.match != Match::NotFound || offered[k]) continue;
                if (answers[i].vendor_id == p.device.vendor_id && answers[i].device_id == p.device.device_id) {
                    offered[k] = true;
                    suggestion[i] = static_cast<int>(k);
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (!used[i]) r.others.push_back({answers[i], suggestion[i]});
    r.duplicates = duplicates(answers);
    return r;
}

AddressPlan address_plan(const std::filesystem::path& par_gen_file) {
    AddressPlan plan;
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, leaves the default plan.
    if (!std::filesystem::exists(par_gen_file, ec)) return plan;
    const ParGenValues v = read_par_gen_for_editor(par_gen_file);
    auto dotted = [](const std::array<std::string, 4>& a) { return a[0] + "." + a[1] + "." + a[2] + "." + a[3]; };
    plan.mask = dotted(v.subnet_mask);
    // A disabled gateway keeps the default.
    if (v.enable_gateway) plan.gateway = dotted(v.gateway);
    return plan;
}

std::string held_elsewhere(const std::vector<DeviceInfo>& answers, const Mac& mac, const std::string* name,
                           const std::string& address, const StringTable& t) {
    for (const DeviceInfo& d : answers) {
        if (d.mac == mac) continue;
        // Devices are checked in list order and, for each device, the name before the address, so
        // the first conflict found is the one reported.
        if (name && d.name_of_station == *name) return format_args(t[3270], {*name, format_mac(d.mac)});
        if (d.ip && format_ipv4(d.ip->address) == address) return format_args(t[3268], {address, format_mac(d.mac)});
    }
    return {};
}

void assign_from_project(DcpClient& client, const CompareResult& r, const AddressPlan& plan, AssignReport& report,
                         const StringTable& t) {
    std::vector<DeviceInfo> answers;
    std::vector<AssignReport::Step> plan_steps;
    for (std::size_t k = 0; k < r.project.size(); ++k) {
        const auto& p = r.project[k];
        // The answers of found devices join the others, so held_elsewhere sees every device in the
        // comparison.
        if (p.answer) answers.push_back(*p.answer);
        // A WrongAddress device already carries its project name, so its step sets only the
        // address; a suggested device gets both.
        if (p.match == Match::WrongAddress)
            plan_steps.push_back({p.answer->mac, p.device.index, std::nullopt, trim_copy(p.device.ip_address)});
    }
    for (const auto& o : r.others) {
        answers.push_back(o.answer);
        if (!o.suggestion) continue;
        const ProjectDevice& p = r.project[static_cast<std::size_t>(*o.suggestion)].device;
        plan_steps.push_back({o.answer.mac, p.index, p.name_of_station, trim_copy(p.ip_address)});
    }
    // Every value is checked, and every name and address held by another
    // device set aside, before the first request: a bad entry further down
    // does not leave the network half assigned.
    std::vector<AssignReport::Step> steps;
    for (const auto& s : plan_steps) {
        try {
            if (s.name_of_station) check_name_of_station(*s.name_of_station);
            check_ip_parameter(s.ip_address, plan.mask, plan.gateway, t);
        } catch (const Error& e) {
            // The error names the project index, and nothing has been sent yet.
            throw Error("Project device " + std::to_string(s.project_index) + " cannot be assigned: " + e.what());
        }
        const std::string held =
            held_elsewhere(answers, s.mac, s.name_of_station ? &*s.name_of_station : nullptr, s.ip_address, t);
        // A conflict skips only that device, giving its reason, and does not stop the others.
        if (held.empty())
            steps.push_back(s);
        else
            report.skipped.emplace_back(s.mac, held);
    }
    for (const auto& s : steps) {
        // A failing address still tells that the name was given.
        AssignReport::Step step{s.mac, s.project_index, std::nullopt, ""};
        try {
            if (s.name_of_station) {
                client.set_name(s.mac, *s.name_of_station, true);
                step.name_of_station = s.name_of_station;
            }
            client.set_ip(s.mac, s.ip_address, plan.mask, plan.gateway, true);
            step.ip_address = s.ip_address;
        } catch (const Error&) {
            // Recorded so that the report shows the name was given before the failure is passed
            // on.
            if (step.name_of_station) report.done.push_back(step);
            throw;
        }
        report.done.push_back(step);
    }
}

}  // namespace zv::dcp
