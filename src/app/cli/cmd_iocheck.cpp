// The IO check without windows: the project's device meets its compiled
// configuration, and the command says what the device made of it.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "iocheck/io_check_project.h"
#include "iocheck/pnio_text.h"
#include "text/error.h"
#include "text/string_table.h"

namespace zv::cli {
namespace {

using nlohmann::json;
using namespace zv::iocheck;

// Joins slot and subslot with a dot, e.g. slot 1 and subslot 2 give "1.2", the form the help text
// shows for --output SLOT.SUBSLOT.
std::string place(std::uint16_t slot, std::uint16_t subslot) {
    return std::to_string(slot) + "." + std::to_string(subslot);
}

// Renders the provider statuses in the order they were seen: a byte equal to kIoxsGood reads
// "good", any other reads "bad " followed by that byte in hex, and an empty sequence reads "none".
std::string iops_words(const std::vector<std::uint8_t>& seen) {
    std::string s;
    // The " -> " separator is added only once s already holds an entry, so the first entry has no
    // leading arrow.
    for (std::uint8_t v : seen) s += (s.empty() ? "" : " -> ") + std::string(v == kIoxsGood ? "good" : "bad ") + (v == kIoxsGood ? "" : hex_bytes(&v, 1));
    return s.empty() ? "none" : s;
}

// Mirrors the whole report as one JSON object for --json; the byte data of records, inputs and
// outputs goes out through hex_bytes and the 32-bit IDs of module differences through hex32.
json report_json(const IoCheckReport& r) {
    json steps = r.steps;
    json diffs = json::array();
    for (const auto& d : r.differences) {
        json e = {{"api", d.api}, {"slot", d.slot}, {"expected", hex32(d.expected)}, {"device", hex32(d.actual)},
                  {"text", d.text}};
        // A difference may carry no subslot; then "subslot" is written as JSON null instead of
        // being left out, so every entry has the same keys.
        e["subslot"] = d.subslot ? json(*d.subslot) : json(nullptr);
        diffs.push_back(e);
    }
    json records = json::array();
    for (const auto& x : r.records)
        records.push_back({{"api", x.api}, {"slot", x.slot}, {"subslot", x.subslot}, {"index", x.index},
                           {"length", x.length}, {"accepted", x.accepted},
                           {"status", hex_bytes(x.status.data(), x.status.size(), "")}, {"text", x.text}});
    json inputs = json::array();
    for (const auto& in : r.inputs) {
        json seen = json::array();
        // Each provider status seen becomes its own hex string, keeping the order of iops_seen.
        for (auto v : in.iops_seen) seen.push_back(hex_bytes(&v, 1));
        inputs.push_back({{"slot", in.slot}, {"subslot", in.subslot}, {"first", hex_bytes(in.first, "")},
                          {"last", hex_bytes(in.last, "")}, {"changes", in.changes},
                          {"iops", hex_bytes(&in.iops, 1)}, {"iops_seen", seen}});
    }
    json outputs = json::array();
    for (const auto& o : r.outputs)
        outputs.push_back({{"slot", o.slot}, {"subslot", o.subslot}, {"data", hex_bytes(o.data, "")}});
    // "accepted" is the same r.accepted() that decides the exit code of iocheck_cmd.
    return {{"device", r.device_index},
            {"name_of_station", r.name_of_station},
            {"ip", r.ip},
            {"mac", r.mac},
            {"cycle_ms", r.cycle.ms()},
            {"send_clock", r.cycle.send_clock},
            {"reduction_ratio", r.cycle.reduction},
            {"cycle_slowed", r.cycle.slowed},
            {"found", r.found},
            {"connected", r.connected},
            {"parameter_end", r.parameter_end},
            {"application_ready", r.application_ready},
            {"released", r.released},
            {"refusal", r.refusal},
            {"module_differences", diffs},
            {"records", records},
            {"alarms", r.alarms},
            {"frame_problems", r.frame_problems},
            {"frames_in", r.frames_in},
            {"frames_out", r.frames_out},
            {"frames_missed", r.frames_missed},
            {"inputs", inputs},
            {"outputs", outputs},
            {"steps", steps},
            {"accepted", r.accepted()}};
}

// Prints one line per input submodule and one per output, a frame summary, then entry 3339 of the
// string table when the report is accepted and 3340 otherwise.
void print_text(const IoCheckReport& r, const StringTable& t) {
    for (const auto& in : r.inputs)
        std::cout << "input  " << place(in.slot, in.subslot) << ": " << hex_bytes(in.first) << " -> "
                  << hex_bytes(in.last) << " (" << in.changes << " changes), provider status "
                  << iops_words(in.iops_seen) << "\n";
    for (const auto& o : r.outputs) std::cout << "output " << place(o.slot, o.subslot) << ": " << hex_bytes(o.data) << "\n";
    std::cout << "frames: " << r.frames_out << " sent, " << r.frames_in << " received, " << r.frames_missed
              << " missed; cycle " << r.cycle.ms() << " ms\n";
    std::cout << t[r.accepted() ? 3339 : 3340] << "\n";
}

// Every option is checked before the device is planned or any frame is sent, so a usage error
// never reaches the network; the return value is the exit code.
int iocheck_cmd(const Args& a) {
    ShellState s;
    // positional[0] always exists: the registration below demands exactly one positional argument.
    open_project(s, a.positional[0]);
    const auto ifname = a.value("--interface");
    // An option given with an empty value is refused like a missing one.
    if (!ifname || ifname->empty()) throw UsageError("--interface is required");
    const auto device = a.value("--device");
    if (!device || device->empty()) throw UsageError("--device is required");
    // The bounds are checked on the long long before the narrowing at the assignment to o.seconds,
    // so that cast cannot overflow.
    const long long seconds = a.number("--seconds", kDefaultSeconds);
    if (seconds < 1 || seconds > 3600) throw UsageError("--seconds takes 1 to 3600");
    IoCheckOptions o;
    o.interface = *ifname;
    o.seconds = static_cast<int>(seconds);
    // --output may be repeated; a later one whose parsed key equals an earlier one's replaces its
    // data, because both land in the same o.outputs entry.
    if (auto it = a.all_values.find("--output"); it != a.all_values.end())
        for (const auto& text : it->second) {
            auto [key, data] = parse_output(text);
            o.outputs[key] = data;
        }

    // The requested outputs are checked against the device's plan before IoCheck is built, so
    // outputs the plan does not take are handled before the run starts.
    ProjectDevicePlan p = plan_project_device(s, *device);
    check_outputs(p.plan, o.outputs);
    // The reduction ratios, mask and gateway come from the project device, not from the command
    // line.
    o.allowed_reductions = p.allowed_reductions;
    o.mask = p.mask;
    o.gateway = p.gateway;
    const StringTable& texts = builtin_texts();
    // With --json the steps go to stderr, so that stdout holds only the JSON document.
    const bool as_json = a.flags.count("--json") > 0;
    IoCheck check(p.plan, o, texts);
    // Each step is flushed as it arrives, so progress shows during the run rather than at its end.
    IoCheckReport r = check.run([&](const std::string& step) { (as_json ? std::cerr : std::cout) << step << "\n" << std::flush; });
    if (as_json)
        std::cout << json_text(report_json(r)) << "\n";
    else
        print_text(r, texts);
    // Exit 0 only when the report is accepted; any refusal or difference gives 1.
    return r.accepted() ? 0 : 1;
}

// Registration happens during static initialization; the bool only exists to run add_command. The
// lists are the value options, then the flags, then the minimum and maximum count of positional
// arguments.
const bool registered = add_command(
    {"iocheck", "PROJECT_DIR --interface IF --device N|NAME [--seconds S] [--output SLOT.SUBSLOT=HEX]... [--json]",
     "Act as the IO controller of one project device for a moment, with the compiled configuration.",
     "The project is compiled in memory (nothing is written to bin). The device (its number from 0\n"
     "or its name of station) is found by DCP under its name; when its address differs from the\n"
     "project's, it gets the project's address until it restarts. Then the check connects with\n"
     "bank 2's expected submodules and IO relations, writes every parameter record, ends the\n"
     "parameterization, exchanges cyclic data for S seconds (default 5) and releases. Each step\n"
     "is printed as it happens, then the inputs of each submodule (first and last value and\n"
     "their provider status) and the outputs sent. Outputs are zero unless --output sets them:\n"
     "they go to a real device. --json prints the result as JSON (the steps go to stderr).\n"
     "Exit 0 when the device accepted everything, 1 otherwise.\n"
     "Frames go only to the interface named; loopback is refused. Raw Ethernet needs root or\n"
     "the CAP_NET_RAW capability.",
     {"--interface", "--device", "--seconds", "--output"}, {"--json"}, 1, 1, iocheck_cmd});

}  // namespace
}  // namespace zv::cli
