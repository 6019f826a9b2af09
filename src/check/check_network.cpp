// The PROFINET side: the network file read as the compiler reads it, judged
// against a device built from its GSDML copy as the network dialog builds it.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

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

// pugixml returns an empty string for an absent attribute, so every caller here treats a missing
// attribute and an empty one alike.
std::string attr(Node n, const char* name) { return n.attribute(name).value(); }

// What the rules of one device share.
struct DeviceCheck {
    // One sink is shared by every device of the file, so all findings go into the same report and
    // the duplicate checks through has_error_at see them all.
    Sink& out;
    FindingPlace place;  // file, device, name of station

    // Starts from the device's place and overwrites slot, subslot, parameter and element, so any
    // argument left out clears that field. For example, at(3, 1, "Gain") names slot 3, subslot 1
    // and parameter Gain with no element, and at() names the device alone.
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
    // Trimmed names of station with the index of the device that first used each, in file order,
    // so a duplicate message can name the earlier device.
    std::vector<std::pair<std::string, int>> names;
    // Addresses as 32-bit numbers (first byte highest) with their device index, compared as whole
    // values.
    std::vector<std::pair<uint32_t, int>> addresses;
};

// Runs for every device before its description is read. An empty name returns at once, so it is
// never recorded and cannot be reported as a duplicate of another empty name.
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
    // Only earlier devices are in the list, so each clash is reported once, on the later device,
    // naming the first earlier device that matches; the comparison ignores ASCII case.
    for (const auto& [other, i] : seen.names)
        if (iequals_ascii(other, trimmed)) {
            c.out.error("name-of-station-duplicate", c.at({}, {}, {}, "NameOfStation"),
                        c.out.text(3162, {std::to_string(i), trimmed}));
            break;
        }
    // Recorded even after a syntax error or a duplicate, so later devices are still compared
    // against this name.
    seen.names.emplace_back(trimmed, index);
    // The converter's name is trimmed the same way. An empty converter name skips this test.
    if (!conv.name_of_station.empty() && iequals_ascii(trim(conv.name_of_station), trimmed))
        c.out.error("name-of-station-converter", c.at({}, {}, {}, "NameOfStation"),
                    c.out.text(3163, {trimmed}));
}

// The tests run in order: missing, unreadable, duplicate, then the converter's address, gateway
// and subnet. Each error returns, so a device gets at most one converter-related finding.
void check_address(DeviceCheck& c, Node dev, const Converter& conv, Seen& seen, int index) {
    const std::string text(trim(attr(dev, "IPAddress")));
    const FindingPlace p = c.at({}, {}, {}, "IPAddress");
    if (text.empty()) {
        c.out.error("ip-address-missing", p, c.out.text(3164));
        return;
    }
    std::array<uint8_t, 4> b{};
    // Both tests must pass. A true (non-zero) return from IP_Address_To_Bytes is taken as failure
    // here.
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
    // Recorded before the converter tests and before the DHCP return, so clashes between devices
    // are still found when the converter's address is unknown.
    seen.addresses.emplace_back(ip, index);
    if (conv.dhcp) return;  // the converter's own address is not known here
    if (ip == as_u32(conv.ip)) {
        c.out.error("ip-address-converter", p, c.out.text(3167, {dotted(b)}));
        return;
    }
    // The gateway is only compared when the converter has one switched on.
    if (conv.gateway_on && ip == as_u32(conv.gateway)) {
        c.out.error("ip-address-gateway", p, c.out.text(3168, {dotted(b)}));
        return;
    }
    // The subnet and reserved-host tests need both a usable mask and a usable converter address.
    if (!conv.mask_usable || !conv.address_usable) return;
    const uint32_t mask = as_u32(conv.mask);
    if ((ip & mask) != (as_u32(conv.ip) & mask)) {
        c.out.error("ip-address-subnet", p, c.out.text(3169, {dotted(b), dotted(conv.ip), dotted(conv.mask)}));
        return;
    }
    // A network address gets text 3170; any other kind that is not a plain host gets 3171.
    if (const HostKind k = host_kind(ip, mask); k != HostKind::Host)
        c.out.error("ip-address-reserved", p, c.out.text(k == HostKind::NetworkAddress ? 3170 : 3171, {dotted(b)}));
}

// A timing attribute as the compiler reads it (SendClock, ReductionRadio) or,
// for those it never reads, as the network dialog reads them. A value the
// compiler takes but the dialog does not read is only a warning.
std::optional<int32_t> timing_value(DeviceCheck& c, Node dev, const char* name, bool compiled) {
    // Looks the attribute up once, so a missing attribute and an unreadable one get different
    // texts.
    pugi::xml_attribute a = dev.attribute(name);
    const FindingPlace place = c.at({}, {}, {}, name);
    if (!a) {
        c.out.error("timing-attribute", place, c.out.text(3173, {name}));
        return std::nullopt;
    }
    const auto dialog = parse_decimal(trim(a.value()));
    // The dialog's reading is a decimal number that fits in 32 bits. The compiler's reading comes
    // from network_int32 and may take forms the decimal parser does not.
    const bool dialog_reads = dialog && *dialog >= INT32_MIN && *dialog <= INT32_MAX;
    const std::optional<int32_t> compiler = network_int32(a.value());
    // A compiled attribute must be readable by the compiler. Any other attribute only needs one of
    // the two readings.
    if (compiled ? !compiler : !dialog_reads && !compiler) {
        c.out.error("timing-attribute", place, c.out.text(3172, {name, a.value()}));
        return std::nullopt;
    }
    // The compiler's value is used for compiled attributes and when the dialog cannot read the
    // text; otherwise the dialog's decimal value is used.
    const int32_t v = compiled || !dialog_reads ? *compiler : static_cast<int32_t>(*dialog);
    // This warns whenever the dialog cannot read the text, including for compiled attributes, and
    // reports the value that was used.
    if (!dialog_reads)
        c.out.warning("timing-attribute-form", place, c.out.text(3430, {name, a.value(), std::to_string(v)}));
    return v;
}

// Reads all four attributes first, so each one that is missing or unreadable is reported before
// any test that needs them together.
void check_timing(DeviceCheck& c, Node dev, TPROFINET_Device& d) {
    auto u = timing_value(c, dev, "UpdateTime", false);
    auto sc = timing_value(c, dev, "SendClock", true);
    auto rr = timing_value(c, dev, "ReductionRadio", true);
    auto a = timing_value(c, dev, "AnswerTime", false);
    // Any failed reading stops here, so the device's timing fields stay unset.
    if (!u || !sc || !rr || !a) return;
    const auto& S = d.Values_SendClock;
    const auto& R = d.Values_ReductionRadio;
    // The update time the file really gives, send clock times ratio, used by several messages
    // below.
    const std::string ms = format_ms(update_time_ms(*sc, *rr));
    if (std::find(S.begin(), S.end(), *sc) == S.end())
        c.out.error("send-clock", c.at({}, {}, {}, "SendClock"),
                    c.out.text(3174, {std::to_string(*sc)}));
    if (std::find(R.begin(), R.end(), *rr) == R.end())
        c.out.error("reduction-ratio", c.at({}, {}, {}, "ReductionRadio"),
                    c.out.text(3175, {std::to_string(*rr)}));
    // UpdateTime indexes the grid of send clocks by reduction ratios: index / R.size() picks the
    // send clock and index % R.size() picks the ratio. For example, with four ratios, index 5
    // gives S[1] and R[1]. An empty ratio list, a negative index or a row past S is refused.
    if (R.empty() || *u < 0 || static_cast<size_t>(*u) / R.size() >= S.size()) {
        c.out.error("update-time-index", c.at({}, {}, {}, "UpdateTime"),
                    c.out.text(3176, {std::to_string(*u), std::to_string(d.UpdateTimeVal.size())}));
    } else {
        // The index is known to be in range here, so both lookups are within bounds.
        const int32_t s = S[static_cast<size_t>(*u) / R.size()], r = R[static_cast<size_t>(*u) % R.size()];
        // The index must lead to the same pair the file states directly; otherwise the message
        // shows both update times.
        if (s != *sc || r != *rr)
            c.out.error("update-time-mismatch", c.at({}, {}, {}, "UpdateTime"),
                        c.out.text(3177, {format_ms(update_time_ms(s, r)), std::to_string(*sc),
                                          std::to_string(*rr), ms}));
    }
    // The product is taken in 64 bits so large attribute values cannot overflow. The minimum is
    // scaled by 0.03125 for the message.
    if (static_cast<int64_t>(*sc) * *rr < d.FMinDevInterval)
        c.out.error("update-time-minimum", c.at({}, {}, {}, "UpdateTime"),
                    c.out.text(3178, {ms, format_ms(d.FMinDevInterval * 0.03125)}));
    // Stored even when the tests above found errors, so later use of the device model sees the
    // file's values.
    d.FUpdateTime = *u;
    d.FSendClock = *sc;
    d.FReductionRadio = *rr;
    // The converter never sends the answer time: only the network dialog refuses it.
    double answer = 0;
    // The range is tested first, so CheckAnswerTime only sees an index below kAnswerFactors. Out
    // of range gets text 3179 with the largest allowed index; otherwise 3180 with the computed
    // time. Text 3433 is appended to either.
    if (*a < 0 || *a >= kAnswerFactors || !d.CheckAnswerTime(*a, answer))
        c.out.warning("answer-time", c.at({}, {}, {}, "AnswerTime"),
                      (*a < 0 || *a >= kAnswerFactors
                           ? c.out.text(3179, {std::to_string(*a), std::to_string(kAnswerFactors - 1)})
                           : c.out.text(3180, {format_ms(answer)})) +
                          " " + c.out.text(3433));
}

// The modules each slot of the access point must hold: its own slot and the
// FixedInSlots of its module references.
std::map<int32_t, std::string> fixed_modules(const TPROFINET_Device& d, const TDeviceAccessPointItem& ap) {
    // Maps a slot number to the module ID that must be plugged there.
    std::map<int32_t, std::string> fixed;
    // The first slot of the device model, when it has a selected module, is the access point's
    // slot and must hold that module.
    if (!d.SlotList.empty() && d.SlotList.front().Selected_Module)
        fixed[d.SlotList.front().FSlotNum] = d.SlotList.front().Selected_Module->FID;
    if (ap.UseableModules)
        for (const TModulesItemRef& r : ap.UseableModules->ModuleItemRefList)
            for (int32_t n : parse_slot_list(r.FFixedInSlots)) fixed[n] = r.FModuleItemTarget;
    return fixed;
}

// Returns the raw pointer from the first element, held by a smart pointer, whose FID matches, or
// nullptr when none does.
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
    // Without record data every reference below stays null, so only the file's own attributes are
    // checked.
    const auto* records = sm.FRecordData ? &sm.FRecordData->ParameterRecordDataItemList : nullptr;
    const std::vector<Node> groups = elements(sub.child("Parameters"));
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Node> params = elements(groups[g]);
        // Groups match the submodule's records by position: the g-th element under Parameters goes
        // with the g-th record, and the p-th parameter with that record's p-th reference.
        const TParameterRecordDataItem* rec = records && g < records->size() ? &(*records)[g] : nullptr;
        for (size_t p = 0; p < params.size(); ++p) {
            const std::string value = attr(params[p], "Value");
            if (value.empty()) continue;  // the default is sent
            const TRecordDataReference* ref =
                rec && p < rec->RecordDataReferenceList.size() ? &rec->RecordDataReferenceList[p] : nullptr;
            std::string name = attr(params[p], "Name");
            // A parameter without a Name takes the description's text, and then its 1-based
            // position, such as "2.3" for the third parameter of the second group.
            if (name.empty() && ref) name = gsdml.GetString_ExternalTextList(ref->FTextId);
            if (name.empty()) name = std::to_string(g + 1) + "." + std::to_string(p + 1);
            const FindingPlace place = c.at(slot, subslot, name);
            const TValueItem* list = ref ? value_item_of(gsdml, *ref) : nullptr;
            // A parameter with a value list is judged only against that list; its data type is not
            // checked.
            if (list && !list->AssignmentsList.empty()) {
                // Listed as the compiler reads it; a form only the compiler reads is a warning.
                const auto v = network_int64(trim(value));
                // Values are compared as integers, so "0x0A" and "10" both match 10. A listed
                // value written in a form the decimal parser refuses only gets a warning.
                const bool listed = v && std::any_of(list->AssignmentsList.begin(), list->AssignmentsList.end(),
                                                     [&](const TAssign& a) { return assign_value(a) == *v; });
                if (listed && !parse_decimal(trim(value)))
                    c.out.warning("parameter-value-form", place, c.out.text(3434, {value, std::to_string(*v)}));
                if (!listed) {
                    std::string entries;
                    // The message lists every allowed entry as its number and its text, separated
                    // by commas.
                    for (const TAssign& a : list->AssignmentsList)
                        entries += (entries.empty() ? "" : ", ") + std::to_string(assign_value(a)) + " " +
                                   gsdml.GetString_ExternalTextList(a.FTextId);
                    c.out.error("parameter-value-list", place, c.out.text(3181, {value, entries}));
                }
                continue;
            }
            const std::string data_type = attr(params[p], "DataType");
            // BitLength and Length that are missing or unreadable become 0 for the general value
            // check.
            const ParamDescription desc{data_type, network_int32(attr(params[p], "BitLength")).value_or(0),
                                        network_int32(attr(params[p], "Length")).value_or(0),
                                        ref ? std::string_view(ref->FAllowedValues) : std::string_view()};
            const std::string why = check_param_value(desc, value);
            // check_param_value returns an empty string when it accepts the value.
            if (!why.empty()) c.out.error("parameter-value", place, why);
        }
    }
}

// The file's text of a number the compiler reads, against the description's value.
void agree(DeviceCheck& c, const FindingPlace& place, Node n, const char* name, std::optional<int64_t> read,
           int64_t described) {
    // A text the compiler cannot read counts as a mismatch, and the message quotes the file's text
    // as written.
    if (read && *read == described) return;
    c.out.error("description-mismatch", place, c.out.text(3423, {name, attr(n, name), std::to_string(described)}));
}

// The bytes of a DataConst text as the compiler stores them.
std::vector<int32_t> const_bytes(std::string_view text) {
    // Splits on commas and trims each piece. Pieces that cannot be read or fall outside 0..255 are
    // dropped, so "1, 2,x,300" gives {1, 2}.
    std::vector<int32_t> out;
    text = trim(text);
    while (!text.empty()) {
        const size_t comma = text.find(',');
        if (auto v = network_int32(trim(text.substr(0, comma))); v && *v >= 0 && *v <= 255) out.push_back(*v);
        // The last piece has no comma after it; an empty view then ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

// What the compiler copies from the description into the device's records:
// a stale or edited value reaches the device, which refuses the record.
void check_records(DeviceCheck& c, Node sub, const TPROFINET_Submodule& sm, int32_t slot, int32_t subslot) {
    // A static empty list, so the reference below stays valid when the submodule has no record
    // data.
    static const std::vector<TParameterRecordDataItem> kNone;
    const auto& records = sm.FRecordData ? sm.FRecordData->ParameterRecordDataItemList : kNone;
    const std::vector<Node> groups = elements(sub.child("Parameters"));
    const FindingPlace at_sub = c.at(slot, subslot, {}, "Parameters");
    // Records are matched by position, so extra groups make every later comparison meaningless;
    // one error is reported and the submodule's records are not checked further.
    if (groups.size() > records.size()) {
        c.out.error("description-mismatch", at_sub,
                    c.out.text(3424, {std::to_string(groups.size()), std::to_string(records.size())}));
        return;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const Node group = groups[g];
        const TParameterRecordDataItem& rec = records[g];
        // The group's place carries no parameter name, only the element.
        const FindingPlace at_group = c.at(slot, subslot, {}, "ParamGroup");
        agree(c, at_group, group, "Index", network_int32(attr(group, "Index")), rec.FIndex_);
        agree(c, at_group, group, "Length", network_int32(attr(group, "Length")), rec.FLen);
        // Both sides go through const_bytes, so differences in spacing or number form are not
        // reported; only a different byte list is.
        if (const std::string described = rec.GetConstData(); const_bytes(attr(group, "DataConst")) != const_bytes(described))
            c.out.error("description-mismatch", at_group,
                        c.out.text(3423, {"DataConst", attr(group, "DataConst"), described}));
        const std::vector<Node> params = elements(group);
        // The same guard as above, for one group: extra parameters skip that group's parameter
        // checks but not the following groups.
        if (params.size() > rec.RecordDataReferenceList.size()) {
            c.out.error("description-mismatch", at_group,
                        c.out.text(3425, {std::to_string(rec.FIndex_), std::to_string(params.size()),
                                          std::to_string(rec.RecordDataReferenceList.size())}));
            continue;
        }
        for (size_t p = 0; p < params.size(); ++p) {
            const Node param = params[p];
            const TRecordDataReference& ref = rec.RecordDataReferenceList[p];
            std::string name = attr(param, "Name");
            // The same 1-based fallback as in check_params, so both functions give a nameless
            // parameter the same place.
            if (name.empty()) name = std::to_string(g + 1) + "." + std::to_string(p + 1);
            const FindingPlace at_param = c.at(slot, subslot, name);
            agree(c, at_param, param, "ByteOffset", network_int32(attr(param, "ByteOffset")), ref.FByteOffset);
            agree(c, at_param, param, "BitOffset", network_int32(attr(param, "BitOffset")), ref.FBitOffset);
            agree(c, at_param, param, "BitLength", network_int32(attr(param, "BitLength")), ref.FBitLength);
            if (attr(param, "DataType") != ref.FDataType)
                c.out.error("description-mismatch", at_param,
                            c.out.text(3423, {"DataType", attr(param, "DataType"), ref.FDataType}));
        }
    }
}

// Bytes of the two cyclic frames, with the status bytes, as the compiler's IO
// communication relations lay them out.
struct Frames {
    // Running byte totals for the input and output frames over all active subslots of the device.
    int64_t in = 0, out = 0;
};

void add_frames(Frames& f, const SubslotLengths& l) {
    // The input frame gains the input data plus one byte when there is input or no data at all,
    // and one more byte when there is output. The output frame gains a byte when there is input,
    // the output data plus one when there is output, or just 1 otherwise. For example, in 4 and
    // out 2 add 6 to in and 4 to out.
    f.in += (l.in > 0 || l.both_zero() ? l.in + 1 : 0) + (l.out > 0 ? 1 : 0);
    f.out += l.out > 0 ? (l.in > 0 ? 1 : 0) + l.out + 1 : 1;
}

void check_subslots(DeviceCheck& c, Node slot_el, const TGSDML& gsdml, const TPROFINET_Module& m, int32_t slot) {
    // Marks which of the module's subslots the file has already claimed, so each one is matched at
    // most once.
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
        // Takes the first matching subslot not yet taken, so a second file entry with the same
        // number finds the description's second subslot of that number.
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
        // An empty ID means the subslot is left empty: there is no lookup and no error here.
        const TPROFINET_Submodule* sm = id.empty() ? nullptr : find_by_id(ms->SubmodulesList, id);
        if (!id.empty() && !sm) {
            c.out.error("submodule-not-allowed", c.at(slot, *num, {}, "Submodule_ID"),
                        c.out.text(3185, {id, std::to_string(*num)}));
            continue;
        }
        // A subslot left empty on purpose is correct; one the description fixes is not.
        if (ms->FFixed && ms->Selected_SubModule && ms->Selected_SubModule->FID != id)
            c.out.error("submodule-fixed", c.at(slot, *num, {}, "Submodule_ID"),
                        c.out.text(3186, {std::to_string(*num), ms->Selected_SubModule->FName}));
        // Nothing more can be compared without a submodule from the description.
        if (!sm) continue;
        // A subslot marked so is left out of the device's configuration and IO data.
        const bool disallowed = std::string_view(attr(se, "ParameterizationDisallowed")) == "true";
        // A disallowed subslot that carries data in the file or in the description is reported
        // with the larger length of each direction. The plain flag mismatch is tested only when
        // that is not the case.
        if (const SubslotLengths l = subslot_lengths(se); disallowed && (l.in > 0 || l.out > 0 || sm->FDataLenIn > 0 ||
                                                                         sm->FDataLenOut > 0))
            c.out.error("submodule-data-left-out", c.at(slot, *num, {}, "ParameterizationDisallowed"),
                        c.out.text(3426, {sm->FName, std::to_string(std::max(l.in, int64_t{sm->FDataLenIn})),
                                          std::to_string(std::max(l.out, int64_t{sm->FDataLenOut}))}));
        else if (disallowed != sm->FParameterizationDisallowed)
            c.out.error("description-mismatch", c.at(slot, *num, {}, "ParameterizationDisallowed"),
                        c.out.text(3423, {"ParameterizationDisallowed", attr(se, "ParameterizationDisallowed"),
                                          sm->FParameterizationDisallowed ? "true" : "false"}));
        // API is read as an unsigned 32-bit number.
        agree(c, c.at(slot, *num, {}, "API"), se, "API", network_uint32(trim(attr(se, "API"))), sm->FAPI);
        // Records are compared for every submodule found, whether or not the subslot is active.
        check_records(c, se, *sm, slot, *num);
        // An inactive subslot skips the ident number, length and value checks.
        if (!subslot_active(se)) continue;
        agree(c, c.at(slot, *num, {}, "Submodule_IdentNumber"), se, "Submodule_IdentNumber",
              network_uint32(attr(se, "Submodule_IdentNumber")), sm->FIdentNumber);
        const SubslotLengths l = subslot_lengths(se);
        if (l.in != sm->FDataLenIn || l.out != sm->FDataLenOut)
            c.out.error("submodule-data-length", c.at(slot, *num, {}, "Submodule_LenIN"),
                        c.out.text(3188, {std::to_string(l.in), std::to_string(l.out), sm->FName,
                                          std::to_string(sm->FDataLenIn), std::to_string(sm->FDataLenOut)}));
        check_params(c, se, gsdml, *sm, slot, *num);
    }
    // A fixed submodule that the description gives no ID cannot be named in the
    // file, so it cannot be missing from it either.
    for (size_t k = 0; k < m.SubslotsList.size(); ++k)
        if (const TPROFINET_Subslot& s = m.SubslotsList[k];
            !taken[k] && s.FFixed && s.Selected_SubModule && !s.Selected_SubModule->FID.empty())
            c.out.error("submodule-fixed", c.at(slot, s.FSubslotNum),
                        c.out.text(3186, {std::to_string(s.FSubslotNum), s.Selected_SubModule->FName}));
}

void check_modules(DeviceCheck& c, Node dev, TPROFINET_Device& d, const TDeviceAccessPointItem& ap) {
    // The slots that must hold a given module, built once per device.
    const std::map<int32_t, std::string> fixed = fixed_modules(d, ap);
    // The file's slots by number; used to find duplicates and, afterwards, slots the file leaves
    // out.
    std::map<int32_t, Node> file_slots;
    Frames frames;
    // dap_slot is true only while handling the first slot element of the file, whatever its
    // number.
    bool dap_slot = false, first = true;
    for (Node se : elements(dev.child("Slots"))) {
        // The compiler takes the first slot of the file for the access point's.
        dap_slot = std::exchange(first, false);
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
        // The first element with a number is kept; a later one with the same number is reported
        // and skipped entirely.
        if (!file_slots.emplace(*num, se).second) {
            c.out.error("slot-duplicate", c.at(*num), c.out.text(3191, {std::to_string(*num)}));
            continue;
        }
        const std::string id(trim(attr(se, "Module_ID")));
        const auto f = fixed.find(*num);
        // Fires also for an empty ID. The message names the module from the device's list, then
        // the slot's selected module, and otherwise the raw ID.
        if (f != fixed.end() && f->second != id) {
            const TPROFINET_Module* fm = find_by_id(d.ModulesList, f->second);
            if (!fm && ms->Selected_Module && ms->Selected_Module->FID == f->second) fm = ms->Selected_Module.get();
            c.out.error("module-fixed", c.at(*num, {}, {}, "Module_ID"),
                        c.out.text(3192, {std::to_string(*num), fm ? fm->FName : f->second}));
        }
        // A slot left empty on purpose is correct, also where the description plugs a default.
        if (id.empty()) continue;
        const TPROFINET_Module* m = find_by_id(ms->ModulesList, id);
        if (!m) {
            // When the slot is fixed to another module, the module-fixed error above already
            // covers this ID, so it is not reported twice.
            if (f == fixed.end() || f->second == id)
                c.out.error("module-not-allowed", c.at(*num, {}, {}, "Module_ID"),
                            c.out.text(3194, {id, std::to_string(*num)}));
            continue;
        }
        // The access point's slot takes its ident number from the description itself.
        if (!dap_slot)
            agree(c, c.at(*num, {}, {}, "ModuleIdentNumber"), se, "ModuleIdentNumber",
                  network_uint32(attr(se, "ModuleIdentNumber")), m->FModuleIdentNumber);
        const std::vector<Node> subs = elements(se.child("Subslots"));
        // The first slot must have an active subslot only when the access point describes virtual
        // or system-defined submodules; every other slot always must.
        const bool expects_module = !dap_slot || ap.VirtualSubmoduleList || ap.SystemDefinedSubmoduleList;
        if (expects_module && std::none_of(subs.begin(), subs.end(), [](Node n) { return subslot_active(n); }))
            c.out.error("slot-no-submodule", c.at(*num), c.out.text(3427, {std::to_string(*num), m->FName}));
        // Only active subslots add to the frame totals, and they do so before any of their own
        // checks.
        for (Node sub : elements(se.child("Subslots")))
            if (subslot_active(sub)) add_frames(frames, subslot_lengths(sub));
        check_subslots(c, se, *d.FGSDML, *m, *num);
    }
    // Slots of the description that the file leaves out are refused only when they are fixed.
    for (const TPROFINET_Slot& s : d.SlotList) {
        if (file_slots.count(s.FSlotNum)) continue;
        if (fixed.count(s.FSlotNum))
            c.out.error("module-fixed", c.at(s.FSlotNum),
                        c.out.text(3192, {std::to_string(s.FSlotNum),
                                          s.Selected_Module ? s.Selected_Module->FName : fixed.at(s.FSlotNum)}));
    }

    const TIOConfigData& io = ap.IOConfigData;
    // A limit of 0 in the description means no limit is checked.
    if (io.FMaxInputLength && frames.in > io.FMaxInputLength)
        c.out.error("input-length", c.at(),
                    c.out.text(3195, {std::to_string(frames.in), std::to_string(io.FMaxInputLength)}));
    if (io.FMaxOutputLength && frames.out > io.FMaxOutputLength)
        c.out.error("output-length", c.at(),
                    c.out.text(3196, {std::to_string(frames.out), std::to_string(io.FMaxOutputLength)}));
    if (io.FMaxDataLength && frames.in + frames.out > io.FMaxDataLength)
        c.out.error("data-length", c.at(),
                    c.out.text(3197, {std::to_string(frames.in + frames.out), std::to_string(io.FMaxDataLength)}));
    // Each direction is checked against the Ethernet limit separately; the message quotes the
    // larger frame.
    if (frames.in > kMaxFrameData || frames.out > kMaxFrameData)
        c.out.error("frame-length", c.at(),
                    c.out.text(3198, {std::to_string(std::max(frames.in, frames.out)), std::to_string(kMaxFrameData)}));
}

// A catalog file of the same name whose bytes differ from the project's copy.
bool differs_from_catalog(const ShellState& s, const std::string& name, std::string_view copy) {
    // Without a catalog folder there is nothing to compare, so the copy is not called stale.
    if (s.Catalog_Path.empty()) return false;
    std::error_code ec;
    const fs::path catalog = s.Catalog_Path / name;
    // A link is no catalog file, as for the catalog loader: it may lead anywhere.
    if (fs::is_symlink(fs::symlink_status(catalog, ec)) || !fs::is_regular_file(catalog, ec)) return false;
    const auto size = fs::file_size(catalog, ec);
    if (ec) return false;
    // A different size is enough; the bytes are read only when the sizes agree.
    if (size != copy.size()) return true;
    // In pieces: descriptions run to megabytes, and the check keeps no second copy.
    std::ifstream in(catalog, std::ios::binary);
    if (!in) return false;
    // 64 KiB pieces, compared in turn with the matching stretch of the copy.
    std::vector<char> piece(1 << 16);
    size_t at = 0;
    while (at < copy.size()) {
        // Never reads past the copy's length, so the last piece may be short.
        in.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), copy.size() - at)));
        const auto n = static_cast<size_t>(in.gcount());
        // A read returning nothing means the catalog file ended early, for example because it
        // changed after its size was taken; that counts as different.
        if (n == 0 || !std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n), copy.begin() + at))
            return true;
        at += n;
    }
    // Every byte matched.
    return false;
}

// The device's part of bank 2, and what the compiler refuses in it.
std::optional<NetworkRefusal> compile_device(ProfinetBuild& build, Node dev, int index, const TGSDML& gsdml) {
    // Only NetworkRefusal is turned into a result; any other exception passes to the caller.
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
    // The trimmed Module_ID of every slot in the file, including an empty string for an empty
    // slot.
    std::unordered_set<std::string> plugged;
    for (Node se : elements(dev.child("Slots"))) plugged.emplace(trim(attr(se, "Module_ID")));
    auto d = std::make_unique<TPROFINET_Device>();
    d->FDeviceNameID = attr(dev, "DeviceNameID");
    d->FDeviceName = attr(dev, "DeviceName");
    d->FDeviceCategoryRef = attr(dev, "DeviceCategoryRef");
    d->FDeviceAccessPointID = attr(dev, "DeviceAccessPointID");  // as the loader and the compiler find it
    d->SetGSDML(std::move(g));
    // Builds only the plugged modules in full, with no parameter groups and no module texts.
    DeviceModelScope scope;
    scope.whole = &plugged;
    scope.parameters = false;
    scope.module_texts = false;
    d->ReadInfoFromGSDML(scope);
    return d;
}

// The rules that need the device's description.
void judge_device(DeviceCheck& c, Node dev, std::unique_ptr<TGSDML> g) {
    // The description now belongs to the device model and is freed with it when this function
    // returns.
    std::unique_ptr<TPROFINET_Device> d = device_model(std::move(g), dev);
    const TDeviceAccessPointItem* ap = d->access_point();
    // Without an access point nothing else can be judged, so timing and modules are skipped.
    if (!ap) {
        c.out.error("access-point-missing", c.at({}, {}, {}, "DeviceName"),
                    c.out.text(3199, {attr(dev, "DeviceName")}));
        return;
    }
    check_timing(c, dev, *d);
    // A missing or unreadable index is taken as 1, and the value is cut to 16 bits before the
    // comparison, so 65537 compares as 1.
    agree(c, c.at({}, {}, {}, "ObjectUUID_LocalIndex"), dev, "ObjectUUID_LocalIndex",
          static_cast<uint16_t>(network_int32(attr(dev, "ObjectUUID_LocalIndex")).value_or(1)),
          ap->FObjectUUID_LocalIndex);
    check_modules(c, dev, *d, *ap);
}

}  // namespace

// Reads the network file, runs the rules for each device in file order, builds bank 2 alongside
// them, and finally reports what only the whole network shows.
void check_network(const ShellState& s, const Converter& conv, Sink& out) {
    const std::string file = kNetworkFileName;
    pugi::xml_document doc;
    try {
        // An absent file gives no findings; a file that cannot be read or parsed throws Error and
        // is reported once.
        if (!load_xml_file_if_present(doc, s.File_PROFINET_Network)) return;
    } catch (const Error& e) {
        out.error("file-unreadable", at_file(file), e.what());
        return;
    }
    Node net = doc.child("PROFINET_Master_Network").child("Network");
    // Both the root and the Network element must exist, or the file is refused as unreadable.
    if (!net) {
        out.error("file-unreadable", at_file(file), out.text(3218, {file}));
        return;
    }
    const std::vector<Node> devices = elements(net);
    // Too many devices is one error. The rules still run for every device, but nothing is
    // compiled.
    if (devices.size() > kProfinetDevices)
        out.error("device-count", at_file(file),
                  out.text(3219, {std::to_string(devices.size()), std::to_string(kProfinetDevices)}));
    // Reported once for the whole network, at the converter's DHCP setting.
    if (conv.dhcp && !devices.empty())
        out.warning("ip-subnet-skipped", at_file("ParGen.xml", "Eth_Conn_DHCP_Cable"),
                    out.text(3220));
    Seen seen;
    std::vector<int32_t> send_clocks;  // of the devices the compiler builds, each once
    // Bank 2 built as the compiler builds it, from the copies decoded here, so
    // every refusal of the compiler is found; more devices than the tables
    // hold are refused as a whole above.
    ProfinetTables tables;
    // The tables are reset before the first device is added.
    Reset_PROFINET(tables);
    ProfinetBuild build(tables, file);
    const bool compile = devices.size() <= kProfinetDevices;
    for (size_t i = 0; i < devices.size(); ++i) {
        const Node dev = devices[i];
        const int index = static_cast<int>(i);
        FindingPlace place = at_file(file);
        place.device = index;
        // The place names the station only when the trimmed name is not empty.
        if (std::string n(trim(attr(dev, "NameOfStation"))); !n.empty()) place.name_of_station = n;
        DeviceCheck c{out, place};
        // Name and address are checked before anything can stop this device, so they feed the
        // duplicate tests even for devices that fail later.
        check_name(c, dev, conv, seen, index);
        check_address(c, dev, conv, seen, index);

        const std::string gsdml_name = attr(dev, "GSDML_FileName");
        // Without a DeviceName, the description checks and the compile of this device are skipped.
        if (attr(dev, "DeviceName").empty()) {
            c.out.error("device-name-missing", c.at({}, {}, {}, "DeviceName"),
                        c.out.text(3221));
            continue;
        }
        // The copy is read once: compared with the catalog's file, then decoded.
        std::error_code ec;
        const fs::path copy = gsdml_copy_folder(s.Project_Path) / gsdml_name;
        // A folder or pipe in its place is not missing: reading it below says what it is.
        if (!is_plain_gsdml_name(gsdml_name) || !fs::exists(copy, ec)) {
            c.out.error("gsdml-copy-missing", c.at({}, {}, {}, "GSDML_FileName"),
                        c.out.text(3222, {gsdml_name}));
            continue;
        }
        auto g = std::make_unique<TGSDML>();
        bool decoded = false, stale = false;
        try {
            // read_file and decoding may throw Error; that is reported below as an invalid copy.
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
        // The compile runs first because judge_device takes ownership of the description.
        if (compile) refusal = compile_device(build, dev, index, *g);
        judge_device(c, dev, std::move(g));
        // Distinct readable send clocks, kept in the order first seen.
        if (auto clock = network_int32(attr(dev, "SendClock")))
            if (std::find(send_clocks.begin(), send_clocks.end(), *clock) == send_clocks.end())
                send_clocks.push_back(*clock);
        if (refusal) {
            const NetworkPlace& w = refusal->where;
            const FindingPlace p = c.at(w.slot, w.subslot, w.parameter, w.element);
            // The refusal is left out only when an error already sits at exactly the same place.
            if (!c.out.has_error_at(p)) c.out.error("compile-refused", p, refusal->what());
        }
    }
    // More than one distinct send clock gives one warning listing them, such as "32, 64".
    if (send_clocks.size() > 1) {
        std::string list;
        for (int32_t clock : send_clocks) list += (list.empty() ? "" : ", ") + std::to_string(clock);
        out.warning("send-clock-mixed", at_file(file, "SendClock"), out.text(3429, {list}));
    }
    // With too many devices the bank was never built, so there is nothing to finish.
    if (!compile) return;
    try {
        build.finish(kBank2Base);
        std::string image;
        // The image is built only so that serialising can refuse; it is thrown away afterwards.
        Serialize_Bank2(tables, image, 0, kBank2Buffer - 1);
    } catch (const Error& e) {
        // A file-level refusal is skipped when an error is already reported at the file itself.
        if (!out.has_error_at(at_file(file))) out.error("compile-refused", at_file(file), e.what());
    }
}

}  // namespace zv::check
