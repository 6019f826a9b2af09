/*
 * Checks a whole project for mistakes before download. check_project runs the ParGen, network,
 * EtherCAT, compile and freshness parts in that order, each inside a guard that turns any escaping
 * std::exception into one file-unreadable error, and then merges repeated findings. check_par_gen
 * fills the shared Converter with the address, mask, gateway, DHCP flag and name of station the
 * compiler would use, and check_network reads that Converter afterwards. check_compile_banks_1_3
 * reruns the compiler's own readers and drops a refusal when a rule already found an error in that
 * file, so it must run after the rule parts. report_text and report_json render the finished
 * CheckReport.
 */
#include "check/project_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "check/check_internal.h"
#include "compiler/bank1.h"
#include "compiler/bank3.h"
#include "ethercat/ethercat_files.h"
#include "params/par_gen.h"
#include "profinet/ipv4_rules.h"
#include "profinet/name_of_station.h"
#include "profinet/network_file.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "update/job_file.h"

namespace zv {
namespace fs = std::filesystem;

// Counts only the findings whose severity is Error.
int CheckReport::errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const Finding& f) { return f.severity == Severity::Error; }));
}

// Severity has only Error and Warning, so every finding that is not an error is a warning.
int CheckReport::warnings() const { return static_cast<int>(findings.size()) - errors(); }

namespace check {

std::string dotted(const std::array<uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

namespace {

const char* const kParGen = "ParGen.xml";

FindingPlace par_gen_place(const char* element) { return at_file(kParGen, element); }

// Four octet elements as the compiler takes them: the low 8 bits of the
// integer, the default when it is not one. Each value it would change is reported.
std::array<uint8_t, 4> octets(const ParGenFile& f, const char* const names[4], const std::array<uint8_t, 4>& def,
                              Sink& out) {
    std::array<uint8_t, 4> o{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::string> text = f.text(names[i]);
        const std::optional<int32_t> v = f.int32(names[i]);
        // Masking mirrors the compiler: 300 is stored as 44 and -1 as 255, and a missing element
        // silently takes its default octet.
        o[i] = static_cast<uint8_t>(v.value_or(def[i]) & 0xFF);
        // A text that is not an integer is reported with the default octet that replaces it; an
        // integer outside 0..255 is reported with its masked byte.
        if (text && !v)
            out.error("par-gen-value", par_gen_place(names[i]),
                      out.text(3145, {names[i], *text, std::to_string(o[i])}));
        else if (v && (*v < 0 || *v > 255))
            out.error("par-gen-value", par_gen_place(names[i]),
                      out.text(3146, {names[i], std::to_string(*v), std::to_string(o[i])}));
    }
    return o;
}

// A text the compiler refuses, or cuts, beyond `max` characters.
void text_field(const ParGenFile& f, const char* element, const char* fallback, size_t max, bool cut, Sink& out) {
    const std::string text = f.text(element).value_or(fallback);
    // The limit is compared with the length after to_code_unit_bytes, the conversion the compiler
    // applies before writing the field.
    const std::string bytes = to_code_unit_bytes(text);
    if (bytes.size() <= max) return;
    const std::string n = std::to_string(bytes.size()), m = std::to_string(max);
    out.error("par-gen-value", par_gen_place(element),
              cut ? out.text(3147, {element, n, m, utf8_prefix(text, max)}) : out.text(3148, {element, n, m}));
}

std::string hex_bytes(const std::vector<uint8_t>& b) {
    // Two uppercase hex digits per byte, separated by spaces: {0x0A, 0xFF} gives "0A FF", and an
    // empty vector gives "".
    static const char* kHex = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        if (!s.empty()) s += ' ';
        s += kHex[x >> 4];
        s += kHex[x & 15];
    }
    return s;
}

// The converter's own address and gateway as a station checks them when they
// are set; one finding here stands for every device compared with them.
void check_converter_address(Converter& conv, Sink& out) {
    const uint32_t ip = as_u32(conv.ip), mask = as_u32(conv.mask);
    const std::string a = dotted(conv.ip), m = dotted(conv.mask);
    const FindingPlace at_ip = par_gen_place("PROFINET_Master_IP1");
    // Clearing address_usable tells later checks that read this Converter not to compare devices
    // with this address.
    if (ip == 0) {
        conv.address_usable = false;
        out.error("converter-address", at_ip, out.text(3403));
        return;
    }
    // A first octet of 0, loopback or multicast also makes the address unusable, and the host and
    // gateway tests are skipped.
    if ((ip >> 24) == 0 || loopback_or_multicast(ip)) {
        conv.address_usable = false;
        out.error("converter-address", at_ip, out.text(3404, {a}));
        return;
    }
    // A network or broadcast address is reported but address_usable is left as it is, and the
    // gateway is still checked.
    if (const HostKind k = host_kind(ip, mask); k != HostKind::Host)
        out.error("converter-address", at_ip, out.text(k == HostKind::NetworkAddress ? 3405 : 3406, {a, m}));
    if (!conv.gateway_on) return;
    const FindingPlace at_gateway = par_gen_place("PROFINET_Master_GAT1");
    const std::string g = dotted(conv.gateway);
    switch (gateway_fault(ip, mask, as_u32(conv.gateway))) {
    case GatewayFault::None: break;
    case GatewayFault::OutsideSubnet: out.error("converter-gateway", at_gateway, out.text(3407, {g, a, m})); break;
    case GatewayFault::NetworkAddress: out.error("converter-gateway", at_gateway, out.text(3408, {g, m})); break;
    case GatewayFault::BroadcastAddress: out.error("converter-gateway", at_gateway, out.text(3409, {g, m})); break;
    }
}

}  // namespace

void check_par_gen(const ShellState& s, Sink& out, Converter& conv) {
    std::optional<std::string> bytes;
    try {
        // A read failure becomes one error. A missing file is only a warning. In both cases conv
        // is left as it was.
        bytes = read_file_if_present(s.File_ParGen);
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(kParGen), e.what());
        return;
    }
    if (!bytes) {
        out.warning("par-gen-missing", at_file(kParGen), out.text(3149));
        return;
    }
    std::optional<ParGenFile> file;
    try {
        // A file that cannot be parsed is reported the same way as one that cannot be read.
        file.emplace(*bytes, s.File_ParGen.string());
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(kParGen), e.what());
        return;
    }
    const ParGenFile& f = *file;
    conv.dhcp = f.flag("Eth_Conn_DHCP_Cable");
    if (f.flag("Eth_Conn_Enable_DNS")) {
        // The DNS octets are only validated, and only when DNS is enabled, which is when
        // Read_ParGen writes them. The result is discarded.
        octets(f, kPrimaryDnsElements, {8, 8, 8, 8}, out);
        octets(f, kSecondaryDnsElements, {8, 8, 4, 4}, out);
    }
    // These defaults match Read_ParGen's, so conv holds what the device would get.
    conv.ip = octets(f, kIpElements, {192, 168, 0, 10}, out);
    conv.mask = octets(f, kSubnetMaskElements, {255, 255, 255, 0}, out);
    conv.gateway_on = f.flag("PROFINET_Master_EN_GAT");
    // conv.gateway is read only when the gateway is enabled.
    if (conv.gateway_on) conv.gateway = octets(f, kGatewayElements, {192, 168, 0, 1}, out);
    // Without a usable mask, the host and gateway tests have no subnet to work from. Under DHCP
    // the address is not checked either.
    conv.mask_usable = usable_mask(as_u32(conv.mask));
    if (!conv.mask_usable)
        out.error("subnet-mask", par_gen_place("PROFINET_Master_SM1"), out.text(3150, {dotted(conv.mask)}));
    else if (!conv.dhcp)
        check_converter_address(conv, out);

    conv.name_of_station = f.text("PROFINET_Master_NAME_STA").value_or(kDefaultNameOfStation);
    // The name of station is limited to 15 with cut false because fitting_text in the compiler
    // refuses a longer name instead of cutting it.
    text_field(f, "PROFINET_Master_NAME_STA", kDefaultNameOfStation, 15, false, out);
    // The syntax check uses the name as read, or the default name when the element is absent.
    if (auto problem = name_of_station_problem(conv.name_of_station, kNameOfStationMax, out.table()))
        out.error("converter-name-of-station", par_gen_place("PROFINET_Master_NAME_STA"),
                  out.text(3151, {conv.name_of_station, *problem}));
    text_field(f, "EtherCAT_Slave_Name", kDefaultNameOfStation, 15, false, out);
    // The host name is cut to 31, just as Read_ParGen takes substr(0, 31).
    text_field(f, "Eth_Conn_Device_Name", "", 31, true, out);

    // The compiler uses 0 when the text is not a uint32, so such a text is reported rather than
    // silently replaced.
    if (auto t = f.text("EtherCAT_Slave_Revision_Number"); t && !f.uint32("EtherCAT_Slave_Revision_Number"))
        out.error("par-gen-value", par_gen_place("EtherCAT_Slave_Revision_Number"),
                  out.text(3152, {*t}));
    if (auto t = f.text("EtherCAT_Slave_Node_Address")) {
        const std::optional<int32_t> v = f.int32("EtherCAT_Slave_Node_Address");
        // The message shows the value the compiler stores, cast to uint16: 300 stays 300, -1
        // becomes 65535, and a non-number becomes 1.
        if (!v || *v < 1 || *v > 192)
            out.error("par-gen-value", par_gen_place("EtherCAT_Slave_Node_Address"),
                      out.text(3153, {*t, std::to_string(static_cast<uint16_t>(v.value_or(1)))}));
    }
    if (auto t = f.text("EtherCAT_Slave_Eeprom_Config")) {
        // The text is decoded with the compiler's eeprom_config_bytes. More than 14 bytes is
        // refused by Parse_Eeprom_Config. A length other than twice the byte count means a pair
        // was dropped or a digit was left over: "0G" yields no bytes (message 3156 is shown), and
        // "0A1" yields {0x0A, 0x01} from 3 characters.
        const std::vector<uint8_t> b = eeprom_config_bytes(*t);
        if (b.size() > 14)
            out.error("par-gen-value", par_gen_place("EtherCAT_Slave_Eeprom_Config"),
                      out.text(3154, {std::to_string(b.size())}));
        else if (t->size() != 2 * b.size())
            out.error("par-gen-value", par_gen_place("EtherCAT_Slave_Eeprom_Config"),
                      out.text(3155, {*t, b.empty() ? out.text(3156) : hex_bytes(b)}));
    }
}

namespace {

std::optional<fs::file_time_type> mtime(const fs::path& p) {
    std::error_code ec;
    // A missing path, a non-regular file or any filesystem error gives nullopt, so that file
    // simply takes no part in the age comparisons.
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    auto t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    return t;
}

// The first bytes of a file, enough to tell an ESI file by its root element.
std::string head_of(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return {};  // a named pipe would hold the check
    std::ifstream in(p, std::ios::binary);
    // At most 4096 bytes are read; gcount shrinks the string for shorter files, and an unopenable
    // file leaves it empty.
    std::string s(4096, '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

void check_freshness(const ShellState& s, Sink& out) {
    const std::vector<fs::path> sources = {s.File_ParGen, s.File_PROFINET_Network, s.File_EtherCAT_Slave,
                                           s.File_EtherCAT_Group};
    // Bank files older than a file they are built from.
    std::optional<fs::file_time_type> oldest_bank;
    // Only the oldest existing bank is kept. When no bank exists there is nothing to compare, and
    // the stale-bank check is skipped.
    for (const char* b : {"bank1.bin", "bank2.bin", "bank3.bin"})
        if (auto t = mtime(s.Project_Path / "bin" / b); t && (!oldest_bank || *t < *oldest_bank)) oldest_bank = t;
    if (oldest_bank) {
        std::vector<fs::path> newer;
        for (const fs::path& p : sources)
            if (auto t = mtime(p); t && *t > *oldest_bank) newer.push_back(p);
        std::error_code ec;
        // Files in the GSDML copy folder count as sources too. An iteration error stops the loop
        // quietly instead of throwing.
        for (fs::directory_iterator it(gsdml_copy_folder(s.Project_Path), ec), end; !ec && it != end; it.increment(ec))
            if (auto t = mtime(it->path()); t && *t > *oldest_bank) newer.push_back(it->path());
        for (const fs::path& p : newer)
            out.warning("banks-stale", at_file(p.filename().string()), out.text(3157, {p.filename().string()}));
    }

    // An ESI file in the project folder older than what it describes.
    std::error_code ec;
    // An ESI file here is a .xml or .XML file that is not one of the four sources and whose first
    // 4096 bytes contain "<EtherCATInfo".
    for (fs::directory_iterator it(s.Project_Path, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != ".xml" && p.extension() != ".XML") continue;
        if (std::find(sources.begin(), sources.end(), p) != sources.end()) continue;
        auto esi_time = mtime(p);
        if (!esi_time || head_of(p).find("<EtherCATInfo") == std::string::npos) continue;
        // Each newer source gives its own warning. The PROFINET network file is not compared here.
        for (const fs::path& src : {s.File_ParGen, s.File_EtherCAT_Slave, s.File_EtherCAT_Group})
            if (auto t = mtime(src); t && *t > *esi_time)
                out.warning("esi-stale", at_file(p.filename().string()),
                            out.text(3158, {p.filename().string(), src.filename().string()}));
    }

    // The firmware is looked for only when a master path is set.
    if (!s.Master_Path.empty() && !mtime(s.Master_Path / kFirmwareFileName))
        out.warning("firmware-missing", at_file(kFirmwareFileName),
                    out.text(3159, {kFirmwareFileName, s.Master_Path.string()}));
}

}  // namespace

void check_compile_banks_1_3(const ShellState& s, Sink& out) {
    // Each step as the compiler takes it, on scratch tables; a refusal counts
    // only where no rule found an error in that file already.
    TGeneral_Param general;
    EtherCATTables ethercat;
    // Both scratch tables start from the compiler's defaults, so reading works on the same state
    // as a real compile.
    Reset_General(general);
    Reset_EtherCAT(ethercat);
    // Only zv Error is caught here. Any other exception reaches the guard in check_project and
    // ends this part.
    auto step = [&](std::initializer_list<const char*> files, auto&& run) {
        try {
            run();
        } catch (const Error& e) {
            for (const char* f : files)
                if (out.has_error_in(f)) return;
            // The refusal is placed on the first file in the list.
            out.error("compile-refused", at_file(*files.begin()), e.what());
        }
    };
    step({kParGen}, [&] {
        // Read_ParGen fills ethercat.Config, which the second step builds on, so the two steps
        // must stay in this order.
        Read_ParGen(s.File_ParGen, general, ethercat.Config);
        std::string image;
        // The image is built only to learn whether writing it within the bank's buffer size is
        // refused; the string is then dropped.
        Serialize_Bank1(general, image, 0, kBank1Buffer - 1);
    });
    step({"EtherCAT_Slave.xml", "EtherCAT_Slave_Group.xml"}, [&] {
        Build_EtherCAT_Tables(ethercat, kBank3Base, s);
        std::string image;
        Serialize_Bank3(ethercat, image, 0, kBank3Buffer - 1);
    });
}

// One cause repeated on hundreds of rows is one mistake: the first few of a
// rule are listed, the rest counted in one line at the place of the first.
void cap_repeats(CheckReport& r, const StringTable& t) {
    // Counts are taken per rule and severity over all findings; within each key the first
    // kMaxRepeats are kept, in their original order.
    std::map<std::pair<std::string, Severity>, int> seen;
    std::vector<Finding> kept;
    for (Finding& f : r.findings)
        if (++seen[{f.rule, f.severity}] <= kMaxRepeats) kept.push_back(std::move(f));
    // Not a structured binding: clang 14 cannot capture one in the lambdas below.
    for (const auto& entry : seen) {
        const auto& key = entry.first;
        const int count = entry.second;
        if (count <= kMaxRepeats) continue;
        // The summary line copies only the file and direction of the first kept finding of that
        // key.
        const auto first = std::find_if(kept.begin(), kept.end(), [&](const Finding& f) {
            return f.rule == key.first && f.severity == key.second;
        });
        FindingPlace place = at_file(first->where.file);
        place.direction = first->where.direction;
        const auto last = std::find_if(kept.rbegin(), kept.rend(), [&](const Finding& f) {
            return f.rule == key.first && f.severity == key.second;
        });
        // The summary goes right after the last kept finding of its key. For example, with
        // kMaxRepeats at 5, 250 findings keep 5 and the summary counts 245.
        kept.insert(last.base(), {key.second, key.first, place,
                                  format_args(t[3432], {std::to_string(count - kMaxRepeats), key.first})});
    }
    r.findings = std::move(kept);
}

}  // namespace check

CheckReport check_project(const ShellState& s, const StringTable& t) {
    CheckReport r;
    check::Sink out(r, t);
    check::Converter conv;
    // Each part catches what its readers throw; this is the last guard, so a
    // check never ends in a crash whatever the files hold.
    auto guarded = [&](const char* file, auto&& part) {
        try {
            part();
        } catch (const std::exception& e) {
            out.error("file-unreadable", check::at_file(file), e.what());
        }
    };
    // check_par_gen must come first because it fills conv, which check_network reads.
    guarded("ParGen.xml", [&] { check::check_par_gen(s, out, conv); });
    guarded(kNetworkFileName, [&] { check::check_network(s, conv, out); });
    guarded("EtherCAT_Slave.xml", [&] { check::check_ethercat(s, out); });
    // An empty file name gives these guard findings no file in their place.
    guarded("", [&] { check::check_compile_banks_1_3(s, out); });
    guarded("", [&] { check::check_freshness(s, out); });
    check::cap_repeats(r, t);
    return r;
}

std::string place_text(const FindingPlace& w, const StringTable& table) {
    std::string t;
    // Empty parts are skipped and the remaining ones are joined with ", ".
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!t.empty()) t += ", ";
        t += part;
    };
    add(w.file);
    // The device is shown with its name of station when that is known, and by number alone
    // otherwise.
    if (w.device)
        add(w.name_of_station ? format_args(table[3249], {std::to_string(*w.device), *w.name_of_station})
                              : format_args(table[3248], {std::to_string(*w.device)}));
    if (w.slot) add(format_args(table[3250], {std::to_string(*w.slot)}));
    if (w.subslot) add(format_args(table[3251], {std::to_string(*w.subslot)}));
    if (!w.parameter.empty()) add(format_args(table[3252], {w.parameter}));
    // kSlaveToMaster selects text 2734; any other non-empty direction selects 2735.
    if (!w.direction.empty()) add(table[w.direction == kSlaveToMaster ? 2734 : 2735]);
    if (w.row) add(format_args(table[3253], {std::to_string(*w.row)}));
    if (!w.element.empty()) add(w.element);
    return t;
}

std::string report_text(const CheckReport& r, const StringTable& t) {
    std::string out;
    // Each line reads "error: place: message" or "warning: place: message".
    for (const Finding& f : r.findings)
        out += std::string(f.severity == Severity::Error ? "error" : "warning") + ": " + place_text(f.where, t) + ": " +
               f.message + "\n";
    return out;
}

std::string report_json(const CheckReport& r, const fs::path& project) {
    // ordered_json keeps keys in insertion order, so the output begins with project, errors and
    // warnings.
    nlohmann::ordered_json j;
    j["project"] = project.string();
    j["errors"] = r.errors();
    j["warnings"] = r.warnings();
    j["findings"] = nlohmann::ordered_json::array();
    for (const Finding& f : r.findings) {
        // Only the place fields that are set are written, so a finding with no place has "where":
        // {}.
        nlohmann::ordered_json w = nlohmann::ordered_json::object();
        const FindingPlace& p = f.where;
        if (!p.file.empty()) w["file"] = p.file;
        if (p.device) w["device"] = *p.device;
        if (p.name_of_station) w["name_of_station"] = *p.name_of_station;
        if (p.slot) w["slot"] = *p.slot;
        if (p.subslot) w["subslot"] = *p.subslot;
        if (!p.parameter.empty()) w["parameter"] = p.parameter;
        if (!p.direction.empty()) w["direction"] = p.direction;
        if (p.row) w["row"] = *p.row;
        if (!p.element.empty()) w["element"] = p.element;
        j["findings"].push_back({{"severity", f.severity == Severity::Error ? "error" : "warning"},
                                 {"rule", f.rule},
                                 {"where", w},
                                 {"message", f.message}});
    }
    // Two-space indent, non-ASCII kept as is, and invalid UTF-8 replaced rather than making dump
    // throw.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace zv
