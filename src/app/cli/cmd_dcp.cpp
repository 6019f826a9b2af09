// The devices on a PROFINET link without windows: list the interfaces, scan,
// name, address and flash devices, and hold the project against what answers.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "dcp/dcp_compare.h"
#include "profinet/network_file.h"
#include "text/error.h"

namespace zv::cli {
namespace {

using nlohmann::json;
using namespace zv::dcp;

void print(const json& j) { std::cout << j.dump(2, ' ', false, json::error_handler_t::replace) << "\n"; }

const char* origin_word(IpOrigin o) {
    switch (o) {
        case IpOrigin::NotSet: return "not_set";
        case IpOrigin::Dcp: return "dcp";
        case IpOrigin::Dhcp: return "dhcp";
        case IpOrigin::Reserved: break;
    }
    return "reserved";
}

template <class T>
json maybe(const std::optional<T>& v) {
    return v ? json(*v) : json(nullptr);
}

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

std::string interface_of(const Args& a) {
    auto i = a.value("--interface");
    if (!i || i->empty()) throw UsageError("--interface is required");
    return *i;
}

int timeout_of(const Args& a) {
    const long long t = a.number("--timeout-ms", kDefaultScanMs);
    if (t < 0 || t > 60000) throw UsageError("--timeout-ms takes 0 to 60000");
    return static_cast<int>(t);
}

Mac mac_of(const std::string& text) {
    auto m = parse_mac(text);
    if (!m) throw UsageError("\"" + text + "\" is not a MAC address (six hex pairs joined by \":\")");
    return *m;
}

int interfaces(const Args&) {
    json out = json::array();
    for (const NetInterface& i : list_interfaces())
        out.push_back({{"name", i.name}, {"mac", format_mac(i.mac)}, {"addresses", i.addresses}});
    print(out);
    return 0;
}

json scan_json(const std::string& interface, const ScanResult& s) {
    json devices = json::array();
    for (const DeviceInfo& d : s.devices) devices.push_back(device_json(d));
    return {{"interface", interface}, {"devices", devices}, {"malformed", s.malformed}};
}

int scan(const Args& a) {
    const std::string ifname = interface_of(a);
    const int timeout = timeout_of(a);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    print(scan_json(ifname, client.identify_all(timeout)));
    return 0;
}

int set_name(const Args& a) {
    const std::string ifname = interface_of(a);
    const Mac mac = mac_of(a.positional[0]);
    check_name_of_station(a.positional[1]);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    client.set_name(mac, a.positional[1], !a.flags.count("--temporary"));
    print({{"mac", format_mac(mac)}, {"name_of_station", a.positional[1]}, {"permanent", !a.flags.count("--temporary")}});
    return 0;
}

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

int blink(const Args& a) {
    const std::string ifname = interface_of(a);
    const Mac mac = mac_of(a.positional[0]);
    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    client.signal(mac);
    print({{"mac", format_mac(mac)}, {"signal", true}});
    return 0;
}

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
        e["suggestion"] = o.suggestion ? json(r.project[static_cast<std::size_t>(*o.suggestion)].device.index)
                                       : json(nullptr);
        others.push_back(e);
    }
    return {{"project", project}, {"others", others}, {"all_found", r.all_found()}};
}

int compare_cmd(const Args& a) {
    const std::filesystem::path project = project_folder(a.positional[0]);
    const std::string ifname = interface_of(a);
    const int timeout = timeout_of(a);
    DeviceList devices;
    Load_PROFINET_Network_Project(project / kNetworkFileName, project, devices);
    const auto wanted = project_devices(devices);
    const bool assign = a.flags.count("--assign") > 0;
    const AddressPlan plan = assign ? address_plan(project / "ParGen.xml") : AddressPlan{};

    auto wire = open_packet_wire(ifname);
    DcpClient client(*wire);
    ScanResult s = client.identify_all(timeout);
    CompareResult r = compare(wanted, s.devices);
    json out = compare_json(r);
    out["malformed"] = s.malformed;
    if (assign) {
        const int done = assign_suggestions(client, r, plan);
        s = client.identify_all(timeout);
        r = compare(wanted, s.devices);
        json again = compare_json(r);
        again["assigned"] = done;
        again["malformed"] = s.malformed;
        out["after_assign"] = again;
    }
    print(out);
    return r.all_found() ? 0 : 1;
}

const char* kSafety =
    "Frames go only to the interface named; loopback is refused. Raw Ethernet needs root or\n"
    "the CAP_NET_RAW capability; without them the command fails and says so.";

const bool registered =
    add_command({"dcp interfaces", "", "List the Ethernet interfaces that are up, with their MAC and addresses.",
                 "Loopback is left out. JSON out.", {}, {}, 0, 0, interfaces}) &&
    add_command({"dcp scan", "--interface IF [--timeout-ms N]",
                 "Identify All on IF and print the devices that answer, as JSON.",
                 std::string("Answers are collected for --timeout-ms (default 2000). \"malformed\" counts answers\n"
                             "that could not be read.\n") + kSafety,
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
                     "(\"suggestion\", the device's index). --assign names and addresses each suggested\n"
                     "device (mask and gateway from the project's ParGen.xml) and scans again\n"
                     "(\"after_assign\"). Exit 0 when every project device is found with its address.\n") +
                     kSafety,
                 {"--interface", "--timeout-ms"}, {"--assign"}, 1, 1, compare_cmd});

}  // namespace
}  // namespace zv::cli
