// The PROFINET side: the network file read as the compiler reads it, judged
// against a device built from its GSDML copy as the network dialog builds it.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_set>

#include <pugixml.hpp>

#include "check/check_internal.h"
#include "compiler/bank2.h"
#include "gsdml/gsdml.h"
#include "gsdml/gsdml_read.h"
#include "gsdml/param_value.h"
#include "profinet/ipv4_rules.h"
#include "profinet/name_of_station.h"
#include "profinet/network_file.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/number_text.h"
#include "text/text_util.h"
#include "text/xml_util.h"

namespace zv::check {
namespace fs = std::filesystem;
namespace {

using Node = pugi::xml_node;

// The largest cyclic frame of one direction that fits an Ethernet frame.
constexpr int64_t kMaxFrameData = 1440;

std::string attr(Node n, const char* name) { return n.attribute(name).value(); }

// What the rules of one device share.
struct DeviceCheck {
    Sink& out;
    FindingPlace place;  // file, device, name of station

    FindingPlace at(std::optional<int> slot = {}, std::optional<int> subslot = {}, std::string parameter = {},
                    std::string element = {}) const {
        FindingPlace p = place;
        p.slot = slot;
        p.subslot = subslot;
        p.parameter = std::move(parameter);
        p.element = std::move(element);
        return p;
    }
};

// The whole network's names and addresses, for the rules across devices.
struct Seen {
    std::vector<std::pair<std::string, int>> names;
    std::vector<std::pair<uint32_t, int>> addresses;
};

void check_name(DeviceCheck& c, Node dev, const Converter& conv, Seen& seen, int index) {
    const std::string name = attr(dev, "NameOfStation");
    const std::string trimmed(trim(name));
    if (trimmed.empty()) {
        c.out.error("name-of-station-empty", c.at({}, {}, {}, "NameOfStation"),
                    c.out.text(3160));
        return;
    }
    // The compiler sends the name without blanks at its ends.
    if (auto problem = name_of_station_problem(trimmed, kDeviceNameOfStationMax, c.out.table()))
        c.out.error("name-of-station-syntax", c.at({}, {}, {}, "NameOfStation"),
                    c.out.text(3161, {trimmed, *problem}));
    else if (trimmed != name)
        c.out.warning("name-of-station-blanks", c.at({}, {}, {}, "NameOfStation"),
                      c.out.text(3422, {trimmed}));
    for (const auto& [other, i] : seen.names)
        if (iequals_ascii(other, trimmed)) {
            c.out.error("name-of-station-duplicate", c.at({}, {}, {}, "NameOfStation"),
                        c.out.text(3162, {std::to_string(i), trimmed}));
            break;
        }
    seen.names.emplace_back(trimmed, index);
    if (!conv.name_of_station.empty() && iequals_ascii(trim(conv.name_of_station), trimmed))
        c.out.error("name-of-station-converter", c.at({}, {}, {}, "NameOfStation"),
                    c.out.text(3163, {trimmed}));
}

void check_address(DeviceCheck& c, Node dev, const Converter& conv, Seen& seen, int index) {
    const std::string text(trim(attr(dev, "IPAddress")));
    const FindingPlace p = c.at({}, {}, {}, "IPAddress");
    if (text.empty()) {
        c.out.error("ip-address-missing", p, c.out.text(3164));
        return;
    }
    std::array<uint8_t, 4> b{};
    if (!Check_IP_Address(text) || IP_Address_To_Bytes(text, b)) {
        c.out.error("ip-address-invalid", p, c.out.text(3165, {text}));
        return;
    }
    const uint32_t ip = as_u32(b);
    for (const auto& [other, i] : seen.addresses)
        if (other == ip) {
            c.out.error("ip-address-duplicate", p, c.out.text(3166, {std::to_string(i), dotted(b)}));
            break;
        }
    seen.addresses.emplace_back(ip, index);
    if (conv.dhcp) return;  // the converter's own address is not known here
    if (ip == as_u32(conv.ip)) {
        c.out.error("ip-address-converter", p, c.out.text(3167, {dotted(b)}));
        return;
    }
    if (conv.gateway_on && ip == as_u32(conv.gateway)) {
        c.out.error("ip-address-gateway", p, c.out.text(3168, {dotted(b)}));
        return;
    }
    if (!conv.mask_usable || !conv.address_usable) return;
    const uint32_t mask = as_u32(conv.mask);
    if ((ip & mask) != (as_u32(conv.ip) & mask)) {
        c.out.error("ip-address-subnet", p, c.out.text(3169, {dotted(b), dotted(conv.ip), dotted(conv.mask)}));
        return;
    }
    if (const HostKind k = host_kind(ip, mask); k != HostKind::Host)
        c.out.error("ip-address-reserved", p, c.out.text(k == HostKind::NetworkAddress ? 3170 : 3171, {dotted(b)}));
}

std::optional<int32_t> timing_value(DeviceCheck& c, Node dev, const char* name) {
    pugi::xml_attribute a = dev.attribute(name);
    auto v = a ? parse_decimal(trim(a.value())) : std::nullopt;
    if (v && *v >= INT32_MIN && *v <= INT32_MAX) return static_cast<int32_t>(*v);
    c.out.error("timing-attribute", c.at({}, {}, {}, name),
                a ? c.out.text(3172, {name, a.value()}) : c.out.text(3173, {name}));
    return std::nullopt;
}

void check_timing(DeviceCheck& c, Node dev, TPROFINET_Device& d) {
    auto u = timing_value(c, dev, "UpdateTime");
    auto sc = timing_value(c, dev, "SendClock");
    auto rr = timing_value(c, dev, "ReductionRadio");
    auto a = timing_value(c, dev, "AnswerTime");
    if (!u || !sc || !rr || !a) return;
    const auto& S = d.Values_SendClock;
    const auto& R = d.Values_ReductionRadio;
    const std::string ms = format_ms(update_time_ms(*sc, *rr));
    if (std::find(S.begin(), S.end(), *sc) == S.end())
        c.out.error("send-clock", c.at({}, {}, {}, "SendClock"),
                    c.out.text(3174, {std::to_string(*sc)}));
    if (std::find(R.begin(), R.end(), *rr) == R.end())
        c.out.error("reduction-ratio", c.at({}, {}, {}, "ReductionRadio"),
                    c.out.text(3175, {std::to_string(*rr)}));
    if (R.empty() || *u < 0 || static_cast<size_t>(*u) / R.size() >= S.size()) {
        c.out.error("update-time-index", c.at({}, {}, {}, "UpdateTime"),
                    c.out.text(3176, {std::to_string(*u), std::to_string(d.UpdateTimeVal.size())}));
    } else {
        const int32_t s = S[static_cast<size_t>(*u) / R.size()], r = R[static_cast<size_t>(*u) % R.size()];
        if (s != *sc || r != *rr)
            c.out.error("update-time-mismatch", c.at({}, {}, {}, "UpdateTime"),
                        c.out.text(3177, {format_ms(update_time_ms(s, r)), std::to_string(*sc),
                                          std::to_string(*rr), ms}));
    }
    if (static_cast<int64_t>(*sc) * *rr < d.FMinDevInterval)
        c.out.error("update-time-minimum", c.at({}, {}, {}, "UpdateTime"),
                    c.out.text(3178, {ms, format_ms(d.FMinDevInterval * 0.03125)}));
    d.FUpdateTime = *u;
    d.FSendClock = *sc;
    d.FReductionRadio = *rr;
    double answer = 0;
    if (*a < 0 || *a >= kAnswerFactors || !d.CheckAnswerTime(*a, answer))
        c.out.error("answer-time", c.at({}, {}, {}, "AnswerTime"),
                    *a < 0 || *a >= kAnswerFactors
                        ? c.out.text(3179, {std::to_string(*a), std::to_string(kAnswerFactors - 1)})
                        : c.out.text(3180, {format_ms(answer)}));
}

// The modules each slot of the access point must hold: its own slot and the
// FixedInSlots of its module references.
std::map<int32_t, std::string> fixed_modules(const TPROFINET_Device& d, const TDeviceAccessPointItem& ap) {
    std::map<int32_t, std::string> fixed;
    if (!d.SlotList.empty() && d.SlotList.front().Selected_Module)
        fixed[d.SlotList.front().FSlotNum] = d.SlotList.front().Selected_Module->FID;
    if (ap.UseableModules)
        for (const TModulesItemRef& r : ap.UseableModules->ModuleItemRefList)
            for (int32_t n : parse_slot_list(r.FFixedInSlots)) fixed[n] = r.FModuleItemTarget;
    return fixed;
}

template <class List>
auto find_by_id(const List& list, const std::string& id) -> decltype(list.front().get()) {
    for (const auto& e : list)
        if (e->FID == id) return e.get();
    return nullptr;
}

// Each value against the description's record it was made from, read there
// directly: building every parameter's value list with its texts would cost
// more than the whole rest of the check.
void check_params(DeviceCheck& c, Node sub, const TGSDML& gsdml, const TPROFINET_Submodule& sm, int32_t slot,
                  int32_t subslot) {
    const auto* records = sm.FRecordData ? &sm.FRecordData->ParameterRecordDataItemList : nullptr;
    const std::vector<Node> groups = elements(sub.child("Parameters"));
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Node> params = elements(groups[g]);
        const TParameterRecordDataItem* rec = records && g < records->size() ? &(*records)[g] : nullptr;
        for (size_t p = 0; p < params.size(); ++p) {
            const std::string value = attr(params[p], "Value");
            if (value.empty()) continue;  // the default is sent
            const TRecordDataReference* ref =
                rec && p < rec->RecordDataReferenceList.size() ? &rec->RecordDataReferenceList[p] : nullptr;
            std::string name = attr(params[p], "Name");
            if (name.empty() && ref) name = gsdml.GetString_ExternalTextList(ref->FTextId);
            if (name.empty()) name = std::to_string(g + 1) + "." + std::to_string(p + 1);
            const FindingPlace place = c.at(slot, subslot, name);
            const TValueItem* list = ref ? value_item_of(gsdml, *ref) : nullptr;
            if (list && !list->AssignmentsList.empty()) {
                const auto v = parse_decimal(trim(value));
                const bool listed = v && std::any_of(list->AssignmentsList.begin(), list->AssignmentsList.end(),
                                                     [&](const TAssign& a) { return assign_value(a) == *v; });
                if (!listed) {
                    std::string entries;
                    for (const TAssign& a : list->AssignmentsList)
                        entries += (entries.empty() ? "" : ", ") + std::to_string(assign_value(a)) + " " +
                                   gsdml.GetString_ExternalTextList(a.FTextId);
                    c.out.error("parameter-value-list", place, c.out.text(3181, {value, entries}));
                }
                continue;
            }
            const std::string data_type = attr(params[p], "DataType");
            const ParamDescription desc{data_type, network_int32(attr(params[p], "BitLength")).value_or(0),
                                        network_int32(attr(params[p], "Length")).value_or(0),
                                        ref ? std::string_view(ref->FAllowedValues) : std::string_view()};
            const std::string why = check_param_value(desc, value);
            if (!why.empty()) c.out.error("parameter-value", place, c.out.text(3182, {value, why}));
        }
    }
}

// Bytes of the two cyclic frames, with the status bytes, as the compiler's IO
// communication relations lay them out.
struct Frames {
    int64_t in = 0, out = 0;
};

void add_frames(Frames& f, const SubslotLengths& l) {
    f.in += (l.in > 0 || l.both_zero() ? l.in + 1 : 0) + (l.out > 0 ? 1 : 0);
    f.out += l.out > 0 ? (l.in > 0 ? 1 : 0) + l.out + 1 : 1;
}

void check_subslots(DeviceCheck& c, Node slot_el, const TGSDML& gsdml, const TPROFINET_Module& m, int32_t slot) {
    std::vector<bool> taken(m.SubslotsList.size(), false);
    for (Node se : elements(slot_el.child("Subslots"))) {
        const auto num = network_int32(attr(se, "SubslotNumber"));
        if (!num) {
            c.out.error("subslot-number", c.at(slot, {}, {}, "SubslotNumber"),
                        c.out.text(3183, {attr(se, "SubslotNumber")}));
            continue;
        }
        // The first subslot of that number not yet taken: a description may
        // give two virtual submodules the same subslot.
        const TPROFINET_Subslot* ms = nullptr;
        for (size_t k = 0; k < m.SubslotsList.size() && !ms; ++k)
            if (m.SubslotsList[k].FSubslotNum == *num && !taken[k]) {
                taken[k] = true;
                ms = &m.SubslotsList[k];
            }
        if (!ms) {
            c.out.error("subslot-unknown", c.at(slot, *num), c.out.text(3184, {m.FName, std::to_string(*num)}));
            continue;
        }
        const std::string id(trim(attr(se, "Submodule_ID")));
        const TPROFINET_Submodule* sm = id.empty() ? nullptr : find_by_id(ms->SubmodulesList, id);
        if (!id.empty() && !sm) {
            c.out.error("submodule-not-allowed", c.at(slot, *num, {}, "Submodule_ID"),
                        c.out.text(3185, {id, std::to_string(*num)}));
            continue;
        }
        if (ms->FFixed && ms->Selected_SubModule && ms->Selected_SubModule->FID != id)
            c.out.error("submodule-fixed", c.at(slot, *num, {}, "Submodule_ID"),
                        c.out.text(3186, {std::to_string(*num), ms->Selected_SubModule->FName}));
        else if (id.empty() && ms->Selected_SubModule)
            c.out.warning("submodule-default-empty", c.at(slot, *num),
                          c.out.text(3187, {std::to_string(*num), ms->Selected_SubModule->FName}));
        if (!sm || !subslot_active(se)) continue;
        const SubslotLengths l = subslot_lengths(se);
        if (l.in != sm->FDataLenIn || l.out != sm->FDataLenOut)
            c.out.error("submodule-data-length", c.at(slot, *num, {}, "Submodule_LenIN"),
                        c.out.text(3188, {std::to_string(l.in), std::to_string(l.out), sm->FName,
                                          std::to_string(sm->FDataLenIn), std::to_string(sm->FDataLenOut)}));
        check_params(c, se, gsdml, *sm, slot, *num);
    }
    for (size_t k = 0; k < m.SubslotsList.size(); ++k)
        if (const TPROFINET_Subslot& s = m.SubslotsList[k]; !taken[k] && s.Selected_SubModule)
            (s.FFixed ? c.out.error("submodule-fixed", c.at(slot, s.FSubslotNum),
                                    c.out.text(3186, {std::to_string(s.FSubslotNum), s.Selected_SubModule->FName}))
                      : c.out.warning("submodule-default-empty", c.at(slot, s.FSubslotNum),
                                      c.out.text(3187, {std::to_string(s.FSubslotNum), s.Selected_SubModule->FName})));
}

void check_modules(DeviceCheck& c, Node dev, TPROFINET_Device& d, const TDeviceAccessPointItem& ap) {
    const std::map<int32_t, std::string> fixed = fixed_modules(d, ap);
    std::map<int32_t, Node> file_slots;
    Frames frames;
    for (Node se : elements(dev.child("Slots"))) {
        const auto num = network_int32(attr(se, "SlotNumber"));
        if (!num) {
            c.out.error("slot-number", c.at({}, {}, {}, "SlotNumber"),
                        c.out.text(3189, {attr(se, "SlotNumber")}));
            continue;
        }
        TPROFINET_Slot* ms = d.find_slot(*num);
        if (!ms) {
            c.out.error("slot-unknown", c.at(*num), c.out.text(3190, {std::to_string(*num)}));
            continue;
        }
        if (!file_slots.emplace(*num, se).second) {
            c.out.error("slot-duplicate", c.at(*num), c.out.text(3191, {std::to_string(*num)}));
            continue;
        }
        const std::string id(trim(attr(se, "Module_ID")));
        const auto f = fixed.find(*num);
        if (f != fixed.end() && f->second != id) {
            const TPROFINET_Module* fm = find_by_id(d.ModulesList, f->second);
            if (!fm && ms->Selected_Module && ms->Selected_Module->FID == f->second) fm = ms->Selected_Module.get();
            c.out.error("module-fixed", c.at(*num, {}, {}, "Module_ID"),
                        c.out.text(3192, {std::to_string(*num), fm ? fm->FName : f->second}));
        }
        if (id.empty()) {
            if (f == fixed.end() && ms->Selected_Module)
                c.out.warning("module-default-empty", c.at(*num),
                              c.out.text(3193, {std::to_string(*num), ms->Selected_Module->FName}));
            continue;
        }
        const TPROFINET_Module* m = find_by_id(ms->ModulesList, id);
        if (!m) {
            if (f == fixed.end() || f->second == id)
                c.out.error("module-not-allowed", c.at(*num, {}, {}, "Module_ID"),
                            c.out.text(3194, {id, std::to_string(*num)}));
            continue;
        }
        for (Node sub : elements(se.child("Subslots")))
            if (subslot_active(sub)) add_frames(frames, subslot_lengths(sub));
        check_subslots(c, se, *d.FGSDML, *m, *num);
    }
    for (const TPROFINET_Slot& s : d.SlotList) {
        if (file_slots.count(s.FSlotNum)) continue;
        if (fixed.count(s.FSlotNum))
            c.out.error("module-fixed", c.at(s.FSlotNum),
                        c.out.text(3192, {std::to_string(s.FSlotNum),
                                          s.Selected_Module ? s.Selected_Module->FName : fixed.at(s.FSlotNum)}));
        else if (s.Selected_Module)
            c.out.warning("module-default-empty", c.at(s.FSlotNum),
                          c.out.text(3193, {std::to_string(s.FSlotNum), s.Selected_Module->FName}));
    }

    const TIOConfigData& io = ap.IOConfigData;
    if (io.FMaxInputLength && frames.in > io.FMaxInputLength)
        c.out.error("input-length", c.at(),
                    c.out.text(3195, {std::to_string(frames.in), std::to_string(io.FMaxInputLength)}));
    if (io.FMaxOutputLength && frames.out > io.FMaxOutputLength)
        c.out.error("output-length", c.at(),
                    c.out.text(3196, {std::to_string(frames.out), std::to_string(io.FMaxOutputLength)}));
    if (io.FMaxDataLength && frames.in + frames.out > io.FMaxDataLength)
        c.out.error("data-length", c.at(),
                    c.out.text(3197, {std::to_string(frames.in + frames.out), std::to_string(io.FMaxDataLength)}));
    if (frames.in > kMaxFrameData || frames.out > kMaxFrameData)
        c.out.error("frame-length", c.at(),
                    c.out.text(3198, {std::to_string(std::max(frames.in, frames.out)), std::to_string(kMaxFrameData)}));
}

// A catalog file of the same name whose bytes differ from the project's copy.
bool differs_from_catalog(const ShellState& s, const std::string& name, std::string_view copy) {
    if (s.Catalog_Path.empty()) return false;
    std::error_code ec;
    const fs::path catalog = s.Catalog_Path / name;
    if (!fs::is_regular_file(catalog, ec)) return false;
    const auto size = fs::file_size(catalog, ec);
    if (ec) return false;
    if (size != copy.size()) return true;
    // In pieces: descriptions run to megabytes, and the check keeps no second copy.
    std::ifstream in(catalog, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(1 << 16);
    size_t at = 0;
    while (at < copy.size()) {
        in.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), copy.size() - at)));
        const auto n = static_cast<size_t>(in.gcount());
        if (n == 0 || !std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n), copy.begin() + at))
            return true;
        at += n;
    }
    return false;
}

// The device's part of bank 2, and what the compiler refuses in it.
std::optional<NetworkRefusal> compile_device(ProfinetBuild& build, Node dev, int index, const TGSDML& gsdml) {
    try {
        build.add(dev, index, gsdml);
    } catch (const NetworkRefusal& r) {
        return r;
    }
    return std::nullopt;
}

// The device as the network dialog builds it, with only the modules the entry
// plugs built whole and no parameter groups: the rules judge nothing else.
std::unique_ptr<TPROFINET_Device> device_model(std::unique_ptr<TGSDML> g, Node dev) {
    std::unordered_set<std::string> plugged;
    for (Node se : elements(dev.child("Slots"))) plugged.emplace(trim(attr(se, "Module_ID")));
    auto d = std::make_unique<TPROFINET_Device>();
    d->FDeviceNameID = attr(dev, "DeviceNameID");
    d->FDeviceName = attr(dev, "DeviceName");
    d->FDeviceCategoryRef = attr(dev, "DeviceCategoryRef");
    d->FDeviceAccessPointID = attr(dev, "DeviceAccessPointID");  // as the loader and the compiler find it
    d->SetGSDML(std::move(g));
    DeviceModelScope scope;
    scope.whole = &plugged;
    scope.parameters = false;
    scope.module_texts = false;
    d->ReadInfoFromGSDML(scope);
    return d;
}

// The rules that need the device's description.
void judge_device(DeviceCheck& c, Node dev, std::unique_ptr<TGSDML> g) {
    std::unique_ptr<TPROFINET_Device> d = device_model(std::move(g), dev);
    const TDeviceAccessPointItem* ap = d->access_point();
    if (!ap) {
        c.out.error("access-point-missing", c.at({}, {}, {}, "DeviceName"),
                    c.out.text(3199, {attr(dev, "DeviceName")}));
        return;
    }
    check_timing(c, dev, *d);
    check_modules(c, dev, *d, *ap);
}

}  // namespace

void check_network(const ShellState& s, const Converter& conv, Sink& out) {
    const std::string file = kNetworkFileName;
    pugi::xml_document doc;
    try {
        if (!load_xml_file_if_present(doc, s.File_PROFINET_Network)) return;
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(file), e.what());
        return;
    }
    Node net = doc.child("PROFINET_Master_Network").child("Network");
    if (!net) {
        out.error("file-unreadable", at_file(file), out.text(3218, {file}));
        return;
    }
    const std::vector<Node> devices = elements(net);
    if (devices.size() > kProfinetDevices)
        out.error("device-count", at_file(file),
                  out.text(3219, {std::to_string(devices.size()), std::to_string(kProfinetDevices)}));
    if (conv.dhcp && !devices.empty())
        out.warning("ip-subnet-skipped", at_file("ParGen.xml", "Eth_Conn_DHCP_Cable"),
                    out.text(3220));
    Seen seen;
    // Bank 2 built as the compiler builds it, from the copies decoded here, so
    // every refusal of the compiler is found; more devices than the tables
    // hold are refused as a whole above.
    ProfinetTables tables;
    Reset_PROFINET(tables);
    ProfinetBuild build(tables, file);
    const bool compile = devices.size() <= kProfinetDevices;
    for (size_t i = 0; i < devices.size(); ++i) {
        const Node dev = devices[i];
        const int index = static_cast<int>(i);
        FindingPlace place = at_file(file);
        place.device = index;
        if (std::string n(trim(attr(dev, "NameOfStation"))); !n.empty()) place.name_of_station = n;
        DeviceCheck c{out, place};
        check_name(c, dev, conv, seen, index);
        check_address(c, dev, conv, seen, index);

        const std::string gsdml_name = attr(dev, "GSDML_FileName");
        if (attr(dev, "DeviceName").empty()) {
            c.out.error("device-name-missing", c.at({}, {}, {}, "DeviceName"),
                        c.out.text(3221));
            continue;
        }
        // The copy is read once: compared with the catalog's file, then decoded.
        std::error_code ec;
        const fs::path copy = gsdml_copy_folder(s.Project_Path) / gsdml_name;
        if (!is_plain_gsdml_name(gsdml_name) || !fs::is_regular_file(copy, ec)) {
            c.out.error("gsdml-copy-missing", c.at({}, {}, {}, "GSDML_FileName"),
                        c.out.text(3222, {gsdml_name}));
            continue;
        }
        auto g = std::make_unique<TGSDML>();
        bool decoded = false, stale = false;
        try {
            std::string bytes = read_file(copy);
            stale = differs_from_catalog(s, gsdml_name, bytes);
            // The rules look up texts only in the primary language.
            const gsdml_read::PrimaryLanguageOnly primary_only;
            decoded = g->Decode_GSDML_Bytes(std::move(bytes), gsdml_folder_of(copy), gsdml_name);
        } catch (const Error& e) {
            c.out.error("gsdml-copy-invalid", c.at({}, {}, {}, "GSDML_FileName"), e.what());
            continue;
        }
        if (!decoded) {
            c.out.error("gsdml-copy-invalid", c.at({}, {}, {}, "GSDML_FileName"),
                        c.out.text(3223, {gsdml_name, g->Decode_Failure}));
            continue;
        }
        if (stale)
            c.out.warning("gsdml-copy-stale", c.at({}, {}, {}, "GSDML_FileName"),
                          c.out.text(3224, {gsdml_name}));
        // The compiler's refusals after the rules, so one that repeats a rule's finding is left out.
        std::optional<NetworkRefusal> refusal;
        if (compile) refusal = compile_device(build, dev, index, *g);
        judge_device(c, dev, std::move(g));
        if (refusal) {
            const NetworkPlace& w = refusal->where;
            const FindingPlace p = c.at(w.slot, w.subslot, w.parameter, w.element);
            if (!c.out.has_error_at(p)) c.out.error("compile-refused", p, refusal->what());
        }
    }
    if (!compile) return;
    try {
        build.finish(kBank2Base);
        std::string image;
        Serialize_Bank2(tables, image, 0, kBank2Buffer - 1);
    } catch (const Error& e) {
        if (!out.has_error_at(at_file(file))) out.error("compile-refused", at_file(file), e.what());
    }
}

}  // namespace zv::check
