/*
 * Keeps the update dialog's logic on plain values, so it runs without a window: the texts, the
 * remembered address and options on show, the '.' key rule and the update click. The click runs
 * check, then remember, then write_job_and_start. Only an answered ping lets the values into
 * ShellState and leads to the job file and the updater. A bank set mismatch throws before any
 * request is sent.
 */
#include "update/boot_form.h"

#include <cerrno>

#include "compiler/bank_set.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"
#include "update/job_file.h"

namespace zv {

BootForm::BootForm(const StringTable& t, Prompter& p, ShellState& s, EchoClient& echo, StartFn start, Clock& clock)
    : t_(t), p_(p), s_(s), echo_(echo), start_(std::move(start)), clock_(clock) {}

BootForm::Texts BootForm::Set_Lang() const {
    Texts x;
    // Only the update over Ethernet (Form_Type 1) exists.
    x.caption = t_[1002];
    x.sw_desc = t_[1003];
    x.ip_label = t_[1006];
    x.ip_hints = {t_[1021], t_[1022], t_[1023], t_[1024]};
    x.option_label = t_[1014];
    x.options = {t_[1015], t_[1016], t_[1017]};
    x.options_hint = t_[1032];
    x.read_back = t_[1018];
    x.read_back_hint = t_[1033];
    x.cancel = t_[1019];
    x.cancel_hint = t_[1034];
    x.update = t_[1020];
    x.update_hint = t_[1035];
    return x;
}

void BootForm::FormShow() {
    std::array<std::string, 4> parts;
    // The boxes are replaced only when the stored address is non-empty and parses; otherwise the
    // texts the dialog put into E_IP stay.
    if (!s_.Device_IP.empty() && Check_IP_Address(s_.Device_IP, parts)) E_IP = parts;
    // An option outside 0..2, for example 5, falls back to entry 0.
    update_option = s_.Update_Option >= 0 && s_.Update_Option <= 2 ? s_.Update_Option : 0;
    read_back = s_.Read_Back;
}

BootForm::KeyResult BootForm::key_press(int box, char key) {
    // Any key other than '.' is typed into the box and focus stays. A '.' is never typed: it moves
    // focus to the next box, and in box 3 focus stays.
    if (key != '.') return {true, -1};
    return {false, box < 3 ? box + 1 : -1};
}

// The boxes are not checked here. Empty ones give, for example, "192.168.2.", which the ICMP
// client refuses with EINVAL during the ping.
std::string BootForm::address() const { return E_IP[0] + "." + E_IP[1] + "." + E_IP[2] + "." + E_IP[3]; }

BootForm::UpdateResult BootForm::Btn_UpdateClick() {
    UpdateResult r = check();
    if (r != UpdateResult::Answered) return r;
    // Values are remembered only after the device has answered, so a failed check leaves the
    // stored address and options as they were.
    remember();
    write_job_and_start();
    return r;
}

BootForm::UpdateResult BootForm::check() {
    // A set of bank files mixed by a cut-short compilation must never reach the device.
    if (update_option != kFirmwareOnly) {
        const std::string why = bank_set_mismatch(s_.Project_Path / "bin");
        if (!why.empty()) throw Error(t_[3350] + "\n" + why);
    }
    // ping_res and last_ping stay on the form afterwards, where the dialog and tests can read
    // them.
    last_ping = Send_Ping(address(), ping_res, echo_, clock_, process_messages);
    if (last_ping.answered) return UpdateResult::Answered;
    // A check that threw before any reply leaves ping_res at kPingNoEvent and takes the error
    // branch below. The seconds shown are rounded down, so 5210 ms shows as 5.
    if (ping_res == kPingNoAnswer) {
        const long long seconds = last_ping.ms / 1000;
        p_.warning(t_[1036] + "\n" + format_args(t_[3456], {format_args(t_[3457], {std::to_string(seconds)})}));
        return UpdateResult::NotFound;
    }
    p_.error(t_[1037] + "\n" + format_args(t_[3456], {ping_failure_cause()}));
    return UpdateResult::CheckFailed;
}

std::string BootForm::ping_failure_cause() const {
    switch (last_ping.error_code) {
        case ENETUNREACH: return t_[3458];
        case EHOSTUNREACH: return t_[3459];
        case EPERM:
        case EACCES: return t_[3460];
        // EINVAL comes from set_host for a string that is no IPv4 address. The address is quoted,
        // so an empty group shows up, as in "192.168..4".
        case EINVAL: return format_args(t_[3461], {"\"" + address() + "\""});
        default: return last_ping.error;  // the system's own words
    }
}

void BootForm::remember() {
    s_.Device_IP = address();
    s_.Update_Option = update_option;
    s_.Read_Back = read_back;
}

void BootForm::write_job_and_start() {
    // The job names the firmware file; the user hears of a missing one first.
    if (update_option != kConfigurationOnly) {
        const std::filesystem::path firmware = s_.Master_Path / kFirmwareFileName;
        std::error_code ec;
        // Through ec, a failure of exists counts as a missing file. A missing firmware file is
        // only a warning: the job is still written and the updater started.
        if (!std::filesystem::exists(firmware, ec)) p_.warning(t_[3006] + firmware.string());
    }
    JobValues v;
    v.ip_address = address();
    v.update_option = update_option;
    v.read_back = read_back;
    v.master_path = s_.Master_Path;
    v.project_path = s_.Project_Path;
    Compile_XML_Parameter_New_Boot(s_.Program_Path, v);
    // Without a start function the job file is written, but nothing runs.
    if (start_) start_(updater_path(s_.Program_Path), "", false);
}

}  // namespace zv
