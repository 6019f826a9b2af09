// The last step of the wizard without windows: the update job, the reachability
// check and the whole update.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "compiler/compiler.h"
#include "shell/project_lock.h"
#include "shell/start_program.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "text/text_util.h"
#include "update/boot_form.h"
#include "update/job_file.h"

namespace zv::cli {
namespace fs = std::filesystem;
namespace {

// The update dialog's values as given on the command line.
struct DialogValues {
    // The address exactly as typed. job checks its dotted form, while update hands it on to the
    // ping step unchecked.
    std::string ip;
    // 0 is firmware and configuration, 1 firmware, 2 configuration; dialog_values rejects anything
    // else.
    int option = 0;
    // True unless --no-read-back was given.
    bool read_back = true;
};

// Shared by job and update, so both reject the same missing --ip and out-of-range --option before
// any work is done. An absent --option means 0.
DialogValues dialog_values(const Args& a) {
    DialogValues v;
    auto ip = a.value("--ip");
    if (!ip) throw UsageError("--ip is required");
    v.ip = *ip;
    long long option = a.number("--option", 0);
    if (option < 0 || option > 2) throw UsageError("--option takes 0 (firmware and configuration), 1 (firmware) or 2 (configuration)");
    v.option = static_cast<int>(option);
    v.read_back = !a.flags.count("--no-read-back");
    return v;
}

// Both callers run this after start(app, a), so the project is opened on the state that start
// prepared.
void open_project_dir(ShellState& s, const Args& a) {
    auto dir = a.value("--project");
    if (!dir) throw UsageError("--project is required");
    open_project(s, *dir);
}

int job(const Args& a) {
    AppContext app;
    start(app, a);
    open_project_dir(app.state, a);
    DialogValues d = dialog_values(a);
    // Only job checks the dotted form here; a malformed address stops before any job file is
    // written.
    if (!parse_ipv4(d.ip)) throw Error(app.String_Table[1037] + ": \"" + d.ip + "\" is not a dotted IPv4 address");
    JobValues v{d.ip, d.option, d.read_back, app.state.Master_Path, app.state.Project_Path};
    // The job file goes into the program folder, not the project folder; the path printed next is
    // built from the same folder and kJobFileName.
    Compile_XML_Parameter_New_Boot(app.state.Program_Path, v);
    std::cout << (app.state.Program_Path / kJobFileName).string() << "\n";
    return 0;
}

// The four box texts of an address typed as one text: split at the first three
// dots, so a missing group leaves a box empty.
std::array<std::string, 4> boxes_of(const std::string& ip) {
    // Boxes that no group reaches stay empty. Example: "10.0" gives "10", "0", "", "". "1.2.3.4.5"
    // gives "1", "2", "3", "4.5", because only the first three dots split the text. "1.2.3."
    // leaves the last box empty.
    std::array<std::string, 4> boxes;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        size_t dot = ip.find('.', from);
        if (dot == std::string::npos) {
            boxes[i] = ip.substr(from);
            // Moving from to the end keeps the last-box step below from copying the same rest a
            // second time.
            from = ip.size();
            break;
        }
        boxes[i] = ip.substr(from, dot - from);
        from = dot + 1;
    }
    if (from < ip.size()) boxes[3] = ip.substr(from);
    return boxes;
}

int update(const Args& a) {
    AppContext app;
    start(app, a);
    open_project_dir(app.state, a);
    DialogValues d = dialog_values(a);
    // Unlike check-version, 0 is accepted here. The ceiling is one day in milliseconds, 24 × 3600
    // × 1000 = 86400000, which stays far below INT_MAX, so the int cast in the start callback
    // cannot overflow.
    long long timeout = a.number("--timeout-ms", kStartProgramLimitMs);
    if (timeout < 0 || timeout > 24LL * 3600 * 1000) throw UsageError("--timeout-ms takes 0 to 86400000");

    {
        // The lock object is scoped to the check and the compile, so its destructor runs before
        // the ping and the updater.
        const ProjectLock lock(app.state.Project_Path, app.String_Table);
        // As the window asks before it goes on, a project with errors goes only when told.
        const bool force = a.has("--force");
        // With --force, the findings are printed at warning level and their count no longer stops
        // the run. Without it, any nonzero count ends with exit 1 before anything is compiled.
        if (const int errors = print_check_errors(app.state, force ? "warning" : "error"); errors && !force) {
            std::cerr << format_args(builtin_texts()[3535], {std::to_string(errors)}) << "\n";
            return 1;
        }
        compile_project(app.state);
    }
    // The three bank paths are printed by name only; whether the files exist is not checked here.
    const fs::path bin = app.state.Project_Path / "bin";
    std::cout << "compiled: " << (bin / "bank1.bin").string() << ", " << (bin / "bank2.bin").string() << ", "
              << (bin / "bank3.bin").string() << std::endl;

    StderrPrompter prompter;
    IcmpEchoClient echo;
    // run stays NotStarted unless the form calls the start callback, so a form that never starts
    // anything ends in the error message at the bottom.
    ProgramRun run = ProgramRun::NotStarted;
    fs::path updater;
    // The callback captures run, updater, timeout and app by reference. All of them are declared
    // before form, so they outlive it.
    BootForm form(app.String_Table, prompter, app.state, echo,
                  [&](const fs::path& file, const std::string& parameters, bool hidden) {
                      updater = file;
                      std::cout << "job: " << (app.state.Program_Path / kJobFileName).string() << std::endl;
                      std::cout << "updater: " << file.string() << std::endl;
                      run = Start_Program(file, parameters, hidden, static_cast<int>(timeout));
                  });
    form.Form_Type = 1;
    // The form is filled as the dialog would be: the typed address split into four boxes, then the
    // option and the read-back choice.
    form.E_IP = boxes_of(d.ip);
    form.update_option = d.option;
    form.read_back = d.read_back;

    BootForm::UpdateResult r = form.check();
    const PingOutcome& o = form.last_ping;
    std::cout << "ping: " << form.address() << (o.answered ? " answered" : " did not answer") << " (ping_res "
              << form.ping_res << ", " << o.attempts << " attempts, " << o.ms << " ms)" << std::endl;
    if (r != BootForm::UpdateResult::Answered) return 1;  // 1036 or 1037 is on stderr

    // The address is remembered and saved only after an answer, so a failed ping leaves the
    // settings file as it was.
    form.remember();
    if (!Save_Setting(app.state)) return 1;
    std::cout << "settings: device address " << app.state.Device_IP << " stored in "
              << app.state.settings_file().string() << std::endl;
    form.write_job_and_start();
    // run holds whatever the callback stored while write_job_and_start ran.
    switch (run) {
        case ProgramRun::Ended:
            std::cout << "updater: ended" << std::endl;
            return 0;
        case ProgramRun::LeftRunning:
            std::cout << "updater: still running after " << timeout << " ms, left running" << std::endl;
            return 0;
        case ProgramRun::NotStarted:
            break;
    }
    std::cerr << "The updater could not be started: " << updater.string() << "\n";
    return 1;
}

int ping(const Args& a) {
    IcmpEchoClient client;
    // ping_res starts at kPingNoEvent and Send_Ping updates it. The JSON reports the value it ends
    // with, while the exit code follows answered alone.
    int ping_res = kPingNoEvent;
    PingOutcome o = Send_Ping(a.positional[0], ping_res, client);
    nlohmann::json j = {{"answered", o.answered}, {"ping_res", ping_res}, {"attempts", o.attempts}, {"ms", o.ms}};
    // The key is added only when Send_Ping returned an error text, so a plain no-answer has no
    // error field.
    if (!o.error.empty()) j["error"] = o.error;
    std::cout << json_text(j, -1) << "\n";
    return o.answered ? 0 : 1;
}

// As in the other command files, the && chain runs the three registrations in order and stops at
// the first one that returns false.
const bool registered =
    add_command({"job", "--workspace DIR --project PROJECT_DIR --ip A.B.C.D [--option 0|1|2] [--no-read-back]",
                 "Write DIR/Ethernet_Update.xml as the update dialog does for these values; no ping, nothing started.",
                 "--option: 0 firmware and configuration (default), 1 firmware, 2 configuration.\n"
                 "--no-read-back: the transfers are not read back.\n"
                 "Prints the path of the job file.",
                 {"--workspace", "--project", "--ip", "--option"}, {"--no-read-back"}, 0, 0, job}) &&
    add_command({"ping", "ADDR",
                 "Check that a device answers echo requests at ADDR as the update dialog does.",
                 "Prints {\"answered\", \"ping_res\", \"attempts\", \"ms\"} (and \"error\" when the check could not run).\n"
                 "ping_res: 1 answered, 2 no answer, 0 the check could not run.\n"
                 "Exit code 0 when the device answered, 1 otherwise.",
                 {}, {}, 1, 1, ping}) &&
    add_command({"update",
                 "--workspace DIR --project PROJECT_DIR --ip A.B.C.D [--option N] [--no-read-back] [--timeout-ms N] [--force]",
                 "The last step of the wizard: compile, ping, then store the address, write the job and run the updater.",
                 "Each step is reported on stdout. Without an answer nothing is stored, written or started, and\n"
                 "the exit code is 1 with the dialog's message on stderr (Device Not Found! / Error!!! Check the Ip Address).\n"
                 "The updater is DIR/Ethernet_Update.exe (or DIR/Ethernet_Update when only that exists), started with\n"
                 "an empty command line and waited for at most --timeout-ms (default 150000); one still running\n"
                 "then is left running. An updater that cannot be started gives exit code 1.\n"
                 "First the project is checked as check does: with errors, they go to stderr and nothing\n"
                 "is compiled, stored or sent (exit 1), unless --force is given (then they are warnings).",
                 {"--workspace", "--project", "--ip", "--option", "--timeout-ms"}, {"--no-read-back", "--force"}, 0, 0,
                 update});

}  // namespace
}  // namespace zv::cli
