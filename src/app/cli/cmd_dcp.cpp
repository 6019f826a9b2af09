// The devices on a PROFINET link without windows: list the interfaces, scan,
// name, address and flash devices, and hold the project against what answers.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "dcp/dcp_compare.h"
#include "profinet/network_file.h"
#include "text/error.h"
#include "text/string_table.h"
#include "text/text_util.h"

namespace zv::cli {
namespace {

using nlohmann::json;
using namespace zv::dcp;

// Every document a dcp command prints goes through json_text, so bytes in a name of station that
// are not UTF-8 come out as U+FFFD instead of throwing after the frames were already sent.
void print(const json& j) { std::cout << json_text(j) << "\n"; }

// Turns the IP origin into the words the scan help lists. Reserved and any value outside the enum
// both leave the switch and fall to the final return, so a word is always returned.
const char* origin_word(IpOrigin o) {
    switch (o) {
        case IpOrigin::NotSet: return "not_set";
        case IpOrigin::Set: return "set";
        case IpOrigin::SetByDhcp: return "set_by_dhcp";
        case IpOrigin::Reserved: break;
    }
    return "reserved";
}

// An absent value becomes JSON null rather than a missing key, so every device object carries the
// same keys whether or not its answer held that block.
template <class T>
json maybe(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

// "ip" stays null when the answer had no IP block. Each entry of d.options is written as a
// two-element array of its pair, in the order held.
json device_json(const DeviceInfo& d) {
    json ip = nullptr;
    if (d.ip)
        ip = {{"address", format_ipv4(d.ip->address)},
              {"mask", format_ipv4(d.ip->mask)},
              {"gateway", format_ipv4(d.ip->gateway)},
              {"origin", origin_word(d.ip->origin)},
              {"conflict", d.ip->conflict}};
    json options = json::array();
    for (const auto& [o, s] : d.options) options.push_back(json::array({o, s}));
    return {{"mac", format_mac(d.mac)},
            {"name_of_station", maybe(d.name_of_station)},
            {"ip", ip},
            {"vendor_id", maybe(d.vendor_id)},
            {"device_id", maybe(d.device_id)},
            {"type_of_station", maybe(d.type_of_station)},
            {"device_role", maybe(d.device_role)},
            {"device_instance", maybe(d.device_instance)},
            {"options", options}};
}

// --interface is declared as a value option but nothing makes it required. This turns an absent or
// empty value into a UsageError before any wire is opened.
std::string interface_of(const Args& a) {
    auto i = a.value("--interface");
    if (!i || i->empty()) throw UsageError("--interface is required");
    return *i;
}

// number() already refuses text that is not a number. The range is checked here before narrowing,
// so the cast to int cannot overflow: 70000 is refused, and with no option the result is
// kDefaultScanMs.
int timeout_of(const Args& a) {
    const long long t = a.number("--timeout-ms", kDefaultScanMs);
    if (t < 0 || t > 60000) throw UsageError("--timeout-ms takes 0 to 60000");
    return static_cast<int>(t);
}

// The help text names the expected form, so a mistyped MAC stops with a usage error and never
// reaches the wire.
Mac mac_of(const std::string& text) {
    auto m = parse_mac(text);
    if (!m) throw UsageError("\"" + text + "\" is not a MAC address (six hex pairs joined by \":\")");
    return *m;
}

// Takes no arguments; one object per interface that list_interfaces returns.
int interfaces(const Args&) {
    json out = json::array();
    for (const NetInterface& i : list_interfaces())
        out.push_back(
            {{"name", i.name}, {"mac", format_mac(i.mac)}, {"addresses", i.addresses}, {"carrier", i.carrier}});
    print(out);
    return 0;
}

// One entry per value held more than once: its kind as a word, the value, and the MAC of every
// device holding it.
json duplicates_json(const std::vector<Duplicate>& list) {
    json out = json::array();
    for (const Duplicate& d : list) {
        json macs = json::array();
        for (const Mac& m : d.macs) macs.push_back(format_mac(m));
        out.push_back({{"kind", duplicate_word(d.kind)}, {"value", d.value}, {"macs", macs}});
    }
    return out;
}

// The scan's own facts: what could not be read, what is held twice, and
// whether the link was there at all (said on stderr too).
void add_scan_facts(json& out, const std::string& interface, const ScanResult& s) {
    out["malformed"] = s.malformed;
    out["carrier"] = s.carrier;
    // The missing link is said on stderr as well as in "carrier", so an empty device list is not
    // taken for a quiet network. The text comes from the string table, filled with the interface
    // name.
    if (!s.carrier) std::cerr << format_args(builtin_texts()[3267], {interface}) << "\n";
}

// Interface and timeout are checked before the wire opens, so a usage error sends no frame.
// Duplicates are worked out from the answers collected here, not asked of the devices.
int scan(const Args& a) {
    const std::string ifname = interface_of(a);
    const int timeout = timeout_of(a);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    const ScanResult s = client.identify_all(timeout);
    json devices = json::array();
    for (const DeviceInfo& d : s.devices) devices.push_back(device_json(d));
    json out = {{"interface", ifname}, {"devices", devices}, {"duplicates", duplicates_json(duplicates(s.devices))}};
    add_scan_facts(out, ifname, s);
    print(out);
    return 0;
}

// Both positionals exist because min and max are 2. The name is checked before the wire opens, so
// an invalid name sends nothing.
int set_name(const Args& a) {
    const std::string ifname = interface_of(a);
    const Mac mac = mac_of(a.positional[0]);
    check_name_of_station(a.positional[1]);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    // The last argument is true unless --temporary was given. The same expression is printed
    // below, so the output states what was asked.
    client.set_name(mac, a.positional[1], !a.flags.count("--temporary"));
    // Printed only after set_name returns; if it throws, nothing is printed.
    print({{"mac", format_mac(mac)}, {"name_of_station", a.positional[1]}, {"permanent", !a.flags.count("--temporary")}});
    return 0;
}

// Exactly four positionals are guaranteed, so p[1] to p[3] are address, mask and gateway.
// check_ip_parameter judges all three before anything is sent.
int set_ip(const Args& a) {
    const std::string ifname = interface_of(a);
    const Mac mac = mac_of(a.positional[0]);
    const auto& p = a.positional;
    check_ip_parameter(p[1], p[2], p[3]);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    client.set_ip(mac, p[1], p[2], p[3], !a.flags.count("--temporary"));
    print({{"mac", format_mac(mac)},
           {"address", p[1]},
           {"mask", p[2]},
           {"gateway", p[3]},
           {"permanent", !a.flags.count("--temporary")}});
    return 0;
}

// Validates the MAC, then sends the signal request once and reports it.
int blink(const Args& a) {
    const std::string ifname = interface_of(a);
    const Mac mac = mac_of(a.positional[0]);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    client.signal(mac);
    print({{"mac", format_mac(mac)}, {"signal", true}});
    return 0;
}

// A project device carries "answer" only when an answering device was matched to it.
json compare_json(const CompareResult& r) {
    json project = json::array();
    for (const auto& p : r.project) {
        json e = {{"index", p.device.index},
                  {"name_of_station", p.device.name_of_station},
                  {"ip_address", p.device.ip_address},
                  {"device_name", p.device.device_name},
                  {"vendor_id", p.device.vendor_id},
                  {"device_id", p.device.device_id},
                  {"state", match_word(p.match)}};
        if (p.answer) e["answer"] = device_json(*p.answer);
        project.push_back(e);
    }
    json others = json::array();
    for (const auto& o : r.others) {
        json e = device_json(o.answer);
        // suggestion is a position in r.project, and the JSON shows that device's own index. For
        // example, suggestion 0 prints r.project[0].device.index, which may be 3.
        e["suggestion"] = o.suggestion ? json(r.project[static_cast<std::size_t>(*o.suggestion)].device.index)
                                       : json(nullptr);
        others.push_back(e);
    }
    return {{"project", project},
            {"others", others},
            {"duplicates", duplicates_json(r.duplicates)},
            {"all_found", r.all_found()}};
}

// An empty ip_address and an absent name of station both print as null, so a consumer tests for
// null only.
json assign_json(const AssignReport& report) {
    json done = json::array();
    for (const auto& s : report.done) {
        json e = {{"mac", format_mac(s.mac)}, {"index", s.project_index}, {"name_of_station", maybe(s.name_of_station)}};
        e["ip_address"] = s.ip_address.empty() ? json(nullptr) : json(s.ip_address);
        done.push_back(e);
    }
    json skipped = json::array();
    for (const auto& [mac, why] : report.skipped) skipped.push_back({{"mac", format_mac(mac)}, {"reason", why}});
    return {{"done", done}, {"skipped", skipped}};
}

int compare_cmd(const Args& a) {
    const std::filesystem::path project = project_folder(a.positional[0]);
    const std::string ifname = interface_of(a);
    const bool assign = a.flags.count("--assign") > 0;
    // Assigning needs every device heard first, so it listens at least as long as a default scan.
    const int timeout = assign ? std::max(timeout_of(a), kDefaultScanMs) : timeout_of(a);
    std::error_code ec;
    // The error_code overload makes an unreadable path count as absent instead of throwing. The
    // project is read before the wire is opened, so a wrong folder sends no frame.
    if (!std::filesystem::is_regular_file(project / kNetworkFileName, ec))
        throw Error(format_args(builtin_texts()[3271], {project.string(), kNetworkFileName}));
    DeviceList devices;
    Load_PROFINET_Network_Project(project / kNetworkFileName, project, devices);
    const auto wanted = project_devices(devices);
    // ParGen.xml is read only for --assign. Otherwise the empty plan is never used.
    const AddressPlan plan = assign ? address_plan(project / "ParGen.xml") : AddressPlan{};

    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    // Not const, since after an assignment it is replaced by a second scan.
    ScanResult s = client.identify_all(timeout);
    CompareResult r = compare(wanted, s.devices);
    json out = compare_json(r);
    add_scan_facts(out, ifname, s);
    if (assign) {
        AssignReport report;
        try {
            assign_from_project(client, r, plan, report);
        } catch (const Error&) {
            // What was found and done so far is told before the error.
            out["assigned"] = assign_json(report);
            print(out);
            // The error is rethrown once the partial result has been printed. stdout then holds
            // the first comparison and every step done before the failure, while the exit code
            // still comes from the error.
            throw;
        }
        out["assigned"] = assign_json(report);
        // The second scan uses the same timeout and rebuilds r, so the exit code below reflects
        // the link after the assignment.
        s = client.identify_all(timeout);
        r = compare(wanted, s.devices);
        json again = compare_json(r);
        add_scan_facts(again, ifname, s);
        out["after_assign"] = again;
    }
    print(out);
    // all_found decides the exit: 0 only when every project device is found with its address and
    // nothing is held twice; otherwise 1.
    return r.all_found() ? 0 : 1;
}

// Appended to the help of every command that opens a wire.
const char* kSafety =
    "Frames go only to the interface named; loopback is refused. Raw Ethernet needs root or\n"
    "the CAP_NET_RAW capability; without them the command fails and says so.";

// Each add_command runs during static initialization. The && chain runs them in order and stops at
// the first that returns false.
const bool registered =
    add_command({"dcp interfaces", "", "List the Ethernet interfaces that are up, with their MAC and addresses.",
                 "Loopback is left out. \"carrier\" tells whether the link is there (a cable to a device\n"
                 "that is on). JSON out.",
                 {}, {}, 0, 0, interfaces}) &&
    add_command({"dcp scan", "--interface IF [--timeout-ms N]",
                 "Identify All on IF and print the devices that answer, as JSON.",
                 std::string("Answers are collected for --timeout-ms (default 2000); devices are asked to spread\n"
                             "their answers over that time less 300 ms (at most 1.28 s), and at least that spread\n"
                             "and 300 ms are listened. \"malformed\" counts answers that could not be read;\n"
                             "\"duplicates\" lists names of station and IP addresses that several devices hold;\n"
                             "\"carrier\" is false when the interface had no link. The IP \"origin\" is\n"
                             "\"not_set\", \"set\" or \"set_by_dhcp\" (\"conflict\" apart).\n") + kSafety,
                 {"--interface", "--timeout-ms"}, {}, 0, 0, scan}) &&
    add_command({"dcp set-name", "--interface IF MAC NAME [--temporary]",
                 "Give the device with MAC the name of station NAME.",
                 std::string("Permanent unless --temporary. The name is checked before anything is sent.\n") +
                     kSafety,
                 {"--interface"}, {"--temporary"}, 2, 2, set_name}) &&
    add_command({"dcp set-ip", "--interface IF MAC ADDRESS MASK GATEWAY [--temporary]",
                 "Give the device with MAC its IP address, subnet mask and gateway.",
                 std::string("Permanent unless --temporary.\n") + kSafety, {"--interface"}, {"--temporary"}, 4, 4,
                 set_ip}) &&
    add_command({"dcp blink", "--interface IF MAC", "Flash the LED of the device with MAC.", kSafety,
                 {"--interface"}, {}, 1, 1, blink}) &&
    add_command({"dcp compare", "PROJECT_DIR --interface IF [--assign] [--timeout-ms N]",
                 "Scan IF and hold the project's IO devices against the devices that answer.",
                 std::string(
                     "Each project device is \"found\" (under its name, with its address), \"wrong_address\"\n"
                     "or \"not_found\". Each answering device that matches none is listed under \"others\"\n"
                     "with the project device of the same vendor and device ID it could become\n"
                     "(\"suggestion\", the device's index). \"duplicates\" lists names and addresses several\n"
                     "devices hold. --assign (which listens at least 2000 ms) names and addresses each\n"
                     "suggested device and gives each \"wrong_address\" device its project address (mask\n"
                     "and gateway from the project's ParGen.xml), never a name or address another device\n"
                     "holds (\"skipped\"), then scans again (\"after_assign\"). When a device fails, what was\n"
                     "done (\"assigned\") is printed before the error. Exit 0 when every project device is\n"
                     "found with its address and nothing is held twice.\n") +
                     kSafety,
                 {"--interface", "--timeout-ms"}, {"--assign"}, 1, 1, compare_cmd});

}  // namespace
}  // namespace zv::cli
