// Filling the PROFINET tables from the project's network file and the GSDML
// copies beside it. The compiler reads the files on its own, with its own
// rules, so a device is compiled exactly as the file describes it.
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <pugixml.hpp>

#include "compiler/bank2.h"
#include "gsdml/gsdml.h"
#include "gsdml/param_value.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"
#include "text/xml_util.h"

namespace zv {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- reading the network file

bool slot_plugged(const pugi::xml_node& slot) { return !trim(slot.attribute("Module_ID").value()).empty(); }

// Active needs a Submodule_ID that is present and not blank after trimming.
// ParameterizationDisallowed rules a subslot out only when it is exactly "true", so a missing
// attribute or any other spelling leaves the subslot active.
bool subslot_active(const pugi::xml_node& subslot) {
    pugi::xml_attribute id = subslot.attribute("Submodule_ID");
    return id && !trim(id.value()).empty() &&
           std::string_view(subslot.attribute("ParameterizationDisallowed").value()) != "true";
}

// Each length that is missing or not an integer becomes 0, so such a subslot counts as having no
// data in that direction.
SubslotLengths subslot_lengths(const pugi::xml_node& subslot) {
    return {network_int32(subslot.attribute("Submodule_LenIN").value()).value_or(0),
            network_int32(subslot.attribute("Submodule_LenOUT").value()).value_or(0)};
}

namespace {

using Node = pugi::xml_node;

// A missing attribute yields an empty view. The view points into the loaded document, so it is
// valid only while that document lives.
std::string_view attr(Node n, const char* name) { return n.attribute(name).value(); }

bool is_plugged(Node slot) { return slot_plugged(slot); }
bool is_active(Node subslot) { return subslot_active(subslot); }
using Lengths = SubslotLengths;
Lengths lengths_of(Node subslot) { return subslot_lengths(subslot); }

// The API of a subslot; 0 when absent or not a number.
uint32_t api_of(Node subslot) { return network_uint32(trim(attr(subslot, "API"))).value_or(0); }

// Keeps the order in which values were first seen. The linear search suits the short API lists
// built here.
void add_distinct(std::vector<uint32_t>& list, uint32_t v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Where a value sits in the network file, for the user: the device (its index,
// counted from 0, and its name of station), the slot and subslot by their
// numbers as the dialogs show them, and the positions of the parameter group
// and parameter among their siblings, counted from 0. A slot or subslot whose
// number is missing or not a number is named by its place among its siblings.
struct Where {
    // Only a reference is held, so a Where must not outlive the string it names; every Where here
    // refers to Build::device.
    const std::string& device;
    // A position of -1 means that level is not part of the place, and both fill() and text() skip
    // it.
    int slot = -1, subslot = -1, group = -1, param = -1;
    Node slot_node{}, subslot_node{}, param_node{};

    // Adds what this place knows to a refusal's place.
    void fill(NetworkPlace& p) const {
        // Sets only what the refusal does not carry yet, so the innermost place, filled first,
        // survives rethrows through outer catches. A SlotNumber that is not an integer leaves the
        // slot unset.
        if (!p.slot && slot >= 0) p.slot = network_int32(attr(slot_node, "SlotNumber"));
        if (!p.subslot && subslot >= 0) p.subslot = network_int32(attr(subslot_node, "SubslotNumber"));
        if (p.parameter.empty() && param >= 0) {
            p.parameter = std::string(trim(attr(param_node, "Name")));
            // Without a Name, the parameter is named by position counted from 1, e.g. group 0,
            // parameter 2 gives "1.3".
            if (p.parameter.empty()) p.parameter = std::to_string(group + 1) + "." + std::to_string(param + 1);
        }
    }
    NetworkPlace place(const char* element = "") const {
        NetworkPlace p;
        p.element = element;
        fill(p);
        return p;
    }

    // With SlotNumber="5" this gives ", slot 5". A non-integer value is quoted and followed by the
    // position counted from 1, e.g. ", slot \"x\" (element 3 of slots)". A missing attribute gives
    // only the position.
    static std::string numbered(const char* what, Node n, const char* attribute, int position) {
        std::string t = std::string(", ") + what + " ";
        if (auto v = network_int32(attr(n, attribute))) return t + std::to_string(*v);
        pugi::xml_attribute a = n.attribute(attribute);
        return t + (a ? quoted(a.value()) + " " : std::string()) + "(element " +
               std::to_string(position + 1) + " of " + what + "s)";
    }
    // Unlike the place's fallback name, group and parameter are shown here counted from 0.
    std::string text() const {
        std::string t = device;
        if (slot >= 0) t += numbered("slot", slot_node, "SlotNumber", slot);
        if (subslot >= 0) t += numbered("subslot", subslot_node, "SubslotNumber", subslot);
        if (group >= 0) t += ", parameter group " + std::to_string(group);
        if (param >= 0) t += ", parameter " + std::to_string(param);
        return t;
    }
};

// The refusal carries only the attribute name; callers add device, slot and parameter. A missing
// attribute and a present but non-integer one (including an empty one) get different messages.
[[noreturn]] void fail_attribute(const std::string& where, Node n, const char* name) {
    pugi::xml_attribute a = n.attribute(name);
    NetworkPlace p;
    p.element = name;
    if (!a) throw NetworkRefusal(where + ": the attribute " + name + " is missing.", p);
    throw NetworkRefusal(where + ": the attribute " + name + " (\"" + a.value() + "\") is not an integer.", p);
}

// Used where only a text place is known. Encode_Param_Value calls it, and Build_Records adds the
// structured place when it catches the refusal.
int32_t strict_int(const std::string& where, Node n, const char* name) {
    if (auto v = network_int32(attr(n, name))) return *v;
    fail_attribute(where, n, name);
}

// The refusal is caught by reference and rethrown with a bare throw, so the place filled in here
// travels on with the same exception object.
int32_t strict_int(const Where& w, Node n, const char* name) {
    if (auto v = network_int32(attr(n, name))) return *v;
    try {
        fail_attribute(w.text(), n, name);
    } catch (NetworkRefusal& r) {
        w.fill(r.where);
        throw;
    }
}

// Keeps the whole image inside bank 2's buffer while the tables grow, so a huge
// or hostile file is refused before it can use up memory or wrap an address.
class ImageBudget {
public:
    // The running total covers every device of one build, because the budget lives in Build.
    // Callers charge before they grow a table, so a refusal comes before the memory is used.
    void charge(uint64_t bytes, const std::string& device) {
        used_ += bytes;
        if (used_ > kBank2Buffer)
            throw NetworkRefusal(device + ": the PROFINET tables need more than the " +
                                     std::to_string(kBank2Buffer) + " bytes of bank2.bin.",
                                 {});
    }

private:
    // Header, rules, two closing rule blocks and, in three sections, the list
    // addresses and a closing 0 per device.
    static constexpr uint64_t kEmptyImage =
        16 + 60 * kProfinetDevices + 2 * 16 * kProfinetDevices + 3 * 2 * 4 * kProfinetDevices;
    // 16 + 600 + 320 + 240 bytes for the ten devices.
    static_assert(kEmptyImage == 1176);
    uint64_t used_ = kEmptyImage;
};

// Big-endian content of the PROFINET blocks.
void put_be16(std::string& b, uint32_t v) {
    // Only the low 16 bits of v are written, high byte first: 0x1234 gives 0x12, 0x34.
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v));
}
void put_be32(std::string& b, uint32_t v) {
    // High half, then low half: 0x00010002 gives 00 01 00 02.
    put_be16(b, v >> 16);
    put_be16(b, v & 0xFFFF);
}

uint16_t entry_length(const std::string& data, const Where& w, const char* what) {
    // The Len fields are 16-bit, so larger data is refused rather than stored with a wrapped
    // length.
    if (data.size() > 0xFFFF)
        throw NetworkRefusal(w.text() + ": the " + std::string(what) + " has " + std::to_string(data.size()) +
                                 " bytes, more than the 65535 of its length field.",
                             w.place());
    return static_cast<uint16_t>(data.size());
}

// State shared by the devices of one build.
struct Build {
    // The tables are borrowed, so they must outlive the build that fills them.
    ProfinetTables& t;
    std::string device;  // the device being built, as messages name it
    ImageBudget budget;
    int64_t in_offset = 0;   // running offsets in the internal areas, across devices
    int64_t out_offset = 0;
};

// ---------------------------------------------------------------- per device

void Build_Device_Rule(Build& b, Node dev, int i) {
    TPROFINET_Master_Rule& r = b.t.Rules[static_cast<size_t>(i)];
    std::string ip = trim_copy(attr(dev, "IPAddress"));
    IP_Address_To_Bytes(ip, r.IP_Address);  // bad groups are 0; the dialog checks addresses
    bool new_session = attr(dev, "NewSessionSPI") == "1";
    bool reset_data = attr(dev, "ResetDataOnFail") == "1";

    int64_t total_in = 0, total_out = 0;
    // Only active subslots of plugged slots take positions, in file order.
    for (Node slot : elements(dev.child("Slots"))) {
        if (!is_plugged(slot)) continue;
        for (Node sub : elements(slot.child("Subslots"))) {
            if (!is_active(sub)) continue;
            // Status "Y" sets bit 0 and Word_Pos "Y" sets bit 1, the bits TPosition_Rule::Options
            // documents.
            int32_t flags = (attr(sub, "Status") == "Y" ? 1 : 0) + (attr(sub, "Word_Pos") == "Y" ? 2 : 0);
            Lengths len = lengths_of(sub);
            // A subslot with no data still takes one byte each way. With in 4 and out 2, q_in is 5
            // + 1 = 6 and q_out is 1 + 3 = 4. With in 4 and out 0, they are 5 and 1.
            int64_t q_in = 1, q_out = 1;
            if (!len.both_zero()) {
                // The added 1s are the status bytes that travel with the data.
                q_in = (len.in > 0 ? len.in + 1 : 0) + (len.out > 0 ? 1 : 0);
                q_out = (len.in > 0 ? 1 : 0) + (len.out > 0 ? len.out + 1 : 0);
            }
            // Two 16-byte position entries, one per direction, like the closing blocks counted in
            // the empty image.
            b.budget.charge(32, b.device);
            // Each entry's Offset is the running area offset before this subslot's quantity is
            // added. Those offsets carry on from the previous device.
            r.Pos_In_Arr.push_back({0, static_cast<int32_t>(q_in), static_cast<int32_t>(b.in_offset), flags});
            b.in_offset += q_in;
            total_in += q_in;
            r.Pos_Out_Arr.push_back({0, static_cast<int32_t>(q_out), static_cast<int32_t>(b.out_offset), flags});
            b.out_offset += q_out;
            total_out += q_out;
        }
    }

    std::string name = to_code_unit_bytes(trim(attr(dev, "NameOfStation")));
    // At most 32 code-unit bytes are copied; a name that fills all 32 has no terminator.
    std::copy_n(name.begin(), std::min(name.size(), r.PROFINET_Device_Name.size()), r.PROFINET_Device_Name.begin());
    r.PROFINET_Len_In = static_cast<uint16_t>(total_in);
    r.PROFINET_Len_Out = static_cast<uint16_t>(total_out);

    Where w{b.device};
    // The attribute is spelled ReductionRadio as the file spells it. It is required: a missing or
    // non-integer value refuses the device.
    auto reduction = static_cast<uint32_t>(strict_int(w, dev, "ReductionRadio"));
    auto send_clock = static_cast<uint32_t>(strict_int(w, dev, "SendClock"));
    // The reduction goes in the high 16 bits and the send clock in the low: reduction 4 with send
    // clock 32 gives 262176 (0x00040020).
    r.Time_Poll = reduction * 65536u + send_clock;
    // NewSessionSPI sets bit 0 and ResetDataOnFail sets bit 2; only the exact text "1" counts.
    r.Options = (new_session ? 1u : 0u) + (reset_data ? 4u : 0u);
    // Falls back to 1 when ObjectUUID_LocalIndex is missing or not an integer.
    r.LocalIndex = static_cast<uint16_t>(network_int32(attr(dev, "ObjectUUID_LocalIndex")).value_or(1));
    r.spare = 0;
}

void append_virtual_apis(std::vector<uint32_t>& apis, const TVirtualSubmoduleList* list) {
    // A device or module without a virtual submodule list contributes no API.
    if (!list) return;
    for (const auto& item : list->VirtualSubmoduleItelList) add_distinct(apis, item.FAPI);
}

// Each plugged slot that yields APIs gets one entry, in slot order. The first slot element is
// always taken as the access point, whatever its SlotNumber.
void Build_ESMB(Build& b, const TGSDML& gsdml, Node dev, int i) {
    auto& list = b.t.ESMB[static_cast<size_t>(i)].Device_ESMB;
    list.clear();
    const TApplicationProcess& app = gsdml.ProfileBody.ApplicationProcess;
    std::vector<Node> slots = elements(dev.child("Slots"));
    for (size_t k = 0; k < slots.size(); ++k) {
        Node slot = slots[k];
        if (!is_plugged(slot)) continue;
        std::vector<Node> subslots = elements(slot.child("Subslots"));
        std::vector<Node> active;
        for (Node sub : subslots)
            if (is_active(sub)) active.push_back(sub);

        std::vector<uint32_t> apis;
        uint32_t slot_number = 0;
        uint32_t module_ident = 0;
        if (k == 0) {
            // The device access point, found as the network dialog found it.
            const TDeviceAccessPointItem* dap = nullptr;
            if (app.DeviceAccessPointList)
                dap = app.DeviceAccessPointList->find_device_access_point(
                    std::string(attr(dev, "DeviceAccessPointID")), std::string(attr(dev, "DeviceNameID")),
                    std::string(attr(dev, "DeviceName")), std::string(attr(dev, "DeviceCategoryRef")), gsdml);
            // When the access point is not found, slot 0 gets no entry.
            if (!dap) continue;
            append_virtual_apis(apis, dap->VirtualSubmoduleList.get());
            // A system-defined submodule list brings in API 0.
            if (dap->SystemDefinedSubmoduleList) add_distinct(apis, 0);
            // The slot number comes from FFixedInSlots and is 0 when that is not an integer.
            slot_number = static_cast<uint32_t>(network_int32(dap->FFixedInSlots).value_or(0));
            module_ident = dap->FModuleIdentNumber;
            // An access point without any API has nothing to expect: no entry at all,
            // since the device's list ends at its 0 word anyway.
            if (apis.empty()) continue;
        } else {
            const TModuleItem* module =
                app.ModuleList ? app.ModuleList->Get_ModuleItem(std::string(attr(slot, "Module_ID"))) : nullptr;
            if (module) {
                append_virtual_apis(apis, module->VirtualSubmoduleList.get());
                // When the slot has at least one active subslot, every subslot with a Submodule_ID
                // attribute adds its API, active or not. Only active subslots are listed in the
                // block.
                if (app.SubmoduleList && !active.empty()) {
                    for (Node sub : subslots) {
                        pugi::xml_attribute id = sub.attribute("Submodule_ID");
                        if (!id) continue;
                        if (const TSubmoduleListEntry* e = app.SubmoduleList->Get_SubmoduleItem(id.value()))
                            add_distinct(apis, e->submodule() ? e->submodule()->FAPI : 0);  // ports live in API 0
                    }
                }
            }
            // A module the description does not know still gets its slot, in API 0.
            if (apis.empty()) apis.push_back(0);
            slot_number = static_cast<uint32_t>(network_int32(attr(slot, "SlotNumber")).value_or(0));
            module_ident = network_uint32(attr(slot, "ModuleIdentNumber")).value_or(0);
        }

        // One block per API, each listing every active subslot of the slot.
        std::string block;
        // The block header is API (4), slot (2), module ident (4), two zero bytes and the subslot
        // count (2): 14 bytes.
        put_be32(block, 0);  // API, patched per copy below
        put_be16(block, slot_number & 0xFFFF);
        put_be32(block, module_ident);
        put_be16(block, 0);
        put_be16(block, static_cast<uint32_t>(active.size()) & 0xFFFF);
        for (Node sub : active) {
            Lengths len = lengths_of(sub);
            // Each subslot adds its number (2), ident (4) and a flags word: bit 0 for input data,
            // bit 1 for output. Then comes a 6-byte descriptor per direction: type, length and two
            // bytes of 1.
            put_be16(block, static_cast<uint32_t>(network_int32(attr(sub, "SubslotNumber")).value_or(0)) & 0xFFFF);
            put_be32(block, network_uint32(attr(sub, "Submodule_IdentNumber")).value_or(0));
            put_be16(block, (len.in > 0 ? 1u : 0u) + (len.out > 0 ? 2u : 0u));
            // A subslot with no data gets flags 0 but still one input descriptor of length 0. So
            // it takes 14 bytes, while in 4 with out 2 takes 20.
            if (len.in > 0 || len.both_zero()) {
                put_be16(block, 0x0001);
                put_be16(block, static_cast<uint32_t>(len.in) & 0xFFFF);
                block.push_back(1);
                block.push_back(1);
            }
            if (len.out > 0) {
                put_be16(block, 0x0002);
                put_be16(block, static_cast<uint32_t>(len.out) & 0xFFFF);
                block.push_back(1);
                block.push_back(1);
            }
        }
        Where w{b.device, static_cast<int>(k), -1, -1, -1, slot};
        // The product is taken in 64 bits, so a large block times many APIs cannot wrap before the
        // budget refuses it.
        uint64_t data_size = static_cast<uint64_t>(block.size()) * apis.size();
        b.budget.charge(4 + 4 + data_size, b.device);
        TESMB_API_Description e;
        for (uint32_t api : apis) {
            std::string copy = block;
            // The first four bytes get this copy's API, high byte first: API 0x8000 gives 00 00 80
            // 00.
            copy[0] = static_cast<char>(api >> 24);
            copy[1] = static_cast<char>(api >> 16);
            copy[2] = static_cast<char>(api >> 8);
            copy[3] = static_cast<char>(api);
            e.Data += copy;
        }
        // Len counts all the copies together, and NumerofApi is their count.
        e.Len = entry_length(e.Data, w, "expected-submodule data of the slot");
        e.NumerofApi = static_cast<uint16_t>(apis.size());
        list.push_back(std::move(e));
    }
}

struct TSubModDef {
    int32_t Slot = 0, Subslot = 0, offset = 0;
};

// A 16-bit count, then 6 bytes per entry: two entries make 14 bytes. Each value keeps only its low
// 16 bits.
void put_submodules(std::string& data, const std::vector<TSubModDef>& list) {
    put_be16(data, static_cast<uint32_t>(list.size()) & 0xFFFF);
    for (const TSubModDef& d : list) {
        put_be16(data, static_cast<uint32_t>(d.Slot) & 0xFFFF);
        put_be16(data, static_cast<uint32_t>(d.Subslot) & 0xFFFF);
        put_be16(data, static_cast<uint32_t>(d.offset) & 0xFFFF);
    }
}

// Builds nothing, or exactly two entries: an input IOCR (type 1) and an output IOCR (type 2). Each
// holds, per API, the API followed by its data-object list and its status list.
void Build_IOCR(Build& b, Node dev, int i) {
    auto& list = b.t.IOCR[static_cast<size_t>(i)].Device_IOCR;
    list.clear();
    Node slots_node = dev.child("Slots");
    if (!slots_node) return;
    std::vector<Node> slots = elements(slots_node);

    std::vector<uint32_t> apis;
    // APIs come from the active subslots of every slot, plugged or not. The frame submodules below
    // come only from plugged slots, so an API seen only in an unplugged slot gets empty lists.
    for (Node slot : slots)
        for (Node sub : elements(slot.child("Subslots")))
            if (is_active(sub)) add_distinct(apis, api_of(sub));
    if (apis.empty()) return;

    Where dw{b.device};
    auto send_clock = static_cast<uint16_t>(strict_int(dw, dev, "SendClock"));
    auto reduction = static_cast<uint16_t>(strict_int(dw, dev, "ReductionRadio"));
    // Fields in declaration order: Len (set at the end), IOCR type, FrameID, send clock,
    // reduction, watchdog and data-hold ratios, tag header and API count.
    TIOCR_API_Description in{0, 1, 0x8000, send_clock, reduction, 3, 3, 0xC000,
                             static_cast<uint16_t>(apis.size()), {}, 0};
    TIOCR_API_Description out{0, 2, 0xFFFF, send_clock, reduction, 3, 3, 0xC000,
                              static_cast<uint16_t>(apis.size()), {}, 0};

    // The submodules of the frames: active subslots of plugged slots, in order.
    struct FrameSubmodule {
        Node slot, sub;
        Where where;
        uint32_t api;
    };
    std::vector<FrameSubmodule> frame_subs;
    for (size_t k = 0; k < slots.size(); ++k) {
        if (!is_plugged(slots[k])) continue;
        std::vector<Node> subslots = elements(slots[k].child("Subslots"));
        for (size_t m = 0; m < subslots.size(); ++m)
            if (is_active(subslots[m]))
                frame_subs.push_back({slots[k], subslots[m], Where{b.device, static_cast<int>(k), static_cast<int>(m), -1, -1, slots[k], subslots[m]},
                                      api_of(subslots[m])});
    }

    // Frame offsets start at 0 for each device and run on through all its APIs. This differs from
    // the rule offsets, which carry on across devices.
    int64_t in_frame = 0, out_frame = 0;  // run on across the APIs
    for (uint32_t api : apis) {
        std::vector<TSubModDef> in_objects, in_iocs, out_objects, out_iocs;
        for (const FrameSubmodule& fs : frame_subs) {
            if (fs.api != api) continue;
            // A subslot in a frame must have integer slot and subslot numbers, or the device is
            // refused.
            int32_t slot_number = strict_int(fs.where, fs.slot, "SlotNumber");
            int32_t subslot_number = strict_int(fs.where, fs.sub, "SubslotNumber");
            Lengths len = lengths_of(fs.sub);
            auto def = [&](int64_t offset) {
                return TSubModDef{slot_number, subslot_number, static_cast<int32_t>(offset)};
            };
            // With in 4 and out 2, both frames starting at 0: the input object sits at 0 and the
            // status for the output at 5 (input frame ends at 6). The output frame gets status 0
            // and object 1 (ends at 4). A subslot with no data takes input object 0 and output
            // status 0, one byte each.
            if (len.in > 0 || len.both_zero()) {
                in_objects.push_back(def(in_frame));
                in_frame += len.in + 1;
            }
            if (len.out > 0) {
                in_iocs.push_back(def(in_frame));
                in_frame += 1;
            }
            if (len.in > 0 && len.out > 0) {
                out_iocs.push_back(def(out_frame));
                out_frame += 1;
            }
            if (len.out > 0) {
                out_objects.push_back(def(out_frame));
                out_frame += len.out + 1;
            } else if (len.out == 0) {
                out_iocs.push_back(def(out_frame));
                out_frame += 1;
            }
        }
        // Per API, each of the two IOCRs takes the 4-byte API and two 2-byte counts, plus 6 bytes
        // per listed submodule.
        b.budget.charge(2 * (4 + 2 + 2) + 6 * (in_objects.size() + in_iocs.size() + out_objects.size() + out_iocs.size()),
                        b.device);
        put_be32(in.Data, api);
        put_submodules(in.Data, in_objects);
        put_submodules(in.Data, in_iocs);
        put_be32(out.Data, api);
        put_submodules(out.Data, out_objects);
        put_submodules(out.Data, out_iocs);
    }
    // The fixed fields of both entries: nine 16-bit fields make the 18.
    b.budget.charge(2 * (4 + 18), b.device);
    in.Len = entry_length(in.Data, dw, "data of the input IOCR");
    out.Len = entry_length(out.Data, dw, "data of the output IOCR");
    list.push_back(std::move(in));
    list.push_back(std::move(out));
}

// Stores a list of byte values ("0x01,0x1F,...") from `start` on: a piece that is
// not 0..255 is skipped without taking a position; positions outside the record
// are dropped.
void store_byte_list(std::string_view text, int64_t start, std::string& data) {
    // Counts only accepted pieces, so a rejected piece does not shift later ones. "1,300,7" from
    // start 2 sets data[2] = 1 and data[3] = 7.
    int64_t stored = 0;
    size_t from = 0;
    // The <= lets an empty piece after a trailing comma be looked at. It fails to parse and is
    // skipped.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        std::string_view piece = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        auto v = network_int32(trim(piece));
        if (v && *v >= 0 && *v <= 255) {
            int64_t pos = start + stored++;
            if (pos >= 0 && pos < static_cast<int64_t>(data.size())) data[static_cast<size_t>(pos)] = static_cast<char>(*v);
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
}

// Every Parameters group of every subslot becomes a record, whether or not the slot is plugged or
// the subslot is active.
void Build_Records(Build& b, Node dev, int i) {
    auto& list = b.t.Records[static_cast<size_t>(i)].Device_Data;
    list.clear();
    std::vector<Node> slots = elements(dev.child("Slots"));
    for (size_t k = 0; k < slots.size(); ++k) {
        std::vector<Node> subslots = elements(slots[k].child("Subslots"));
        for (size_t m = 0; m < subslots.size(); ++m) {
            Node sub = subslots[m];
            std::vector<Node> groups = elements(sub.child("Parameters"));
            for (size_t g = 0; g < groups.size(); ++g) {
                Node group = groups[g];
                Where w{b.device, static_cast<int>(k), static_cast<int>(m), static_cast<int>(g), -1, slots[k], sub};
                int32_t length = strict_int(w, group, "Length");
                // The length is checked before the record is allocated, so Length="-1" or a huge
                // value is refused without using memory.
                if (length < 0 || static_cast<uint64_t>(length) > kBank2Buffer)
                    throw NetworkRefusal(w.text() + ": the attribute Length (\"" + std::string(attr(group, "Length")) +
                                             "\") is not a record length of 0 to " + std::to_string(kBank2Buffer) +
                                             " bytes.",
                                         w.place("Length"));
                b.budget.charge(4 + 14 + static_cast<uint64_t>(length), b.device);
                TData_Prm_Description rec;
                rec.Len = static_cast<uint32_t>(length);
                rec.API = api_of(sub);
                rec.Slot = static_cast<uint16_t>(strict_int(w, slots[k], "SlotNumber"));
                rec.Subslot = static_cast<uint16_t>(strict_int(w, sub, "SubslotNumber"));
                rec.Index = static_cast<uint16_t>(strict_int(w, group, "Index"));
                // The record starts zero-filled. DataConst is laid down first and the parameters
                // then overwrite it, so a parameter wins over DataConst at a shared byte.
                rec.Data.assign(rec.Len, '\0');

                std::string_view data_const = trim(attr(group, "DataConst"));
                if (!data_const.empty())
                    store_byte_list(data_const, strict_int(w, group, "DataByteOffset"), rec.Data);

                // Every element child of the group is encoded as a parameter, in order.
                std::vector<Node> params = elements(group);
                for (size_t p = 0; p < params.size(); ++p) {
                    // Naming the parameter lets fill() and text() point at it when encoding fails.
                    w.param = static_cast<int>(p);
                    w.param_node = params[p];
                    try {
                        Encode_Param_Value(params[p], rec.Data, w.text());
                    } catch (NetworkRefusal& r) {
                        w.fill(r.where);
                        throw;
                    }
                }
                list.push_back(std::move(rec));
            }
        }
    }
}

// ---------------------------------------------------------------- the whole network

int build_network(ProfinetTables& t, uint32_t base, const pugi::xml_document* doc, const fs::path& gsdml_folder,
                  const std::string& file) {
    ProfinetBuild build(t, file);
    // Without a document no device is added, yet finish still assigns the addresses of the empty
    // tables.
    if (doc) {
        Node network = doc->child("PROFINET_Master_Network").child("Network");
        if (!network) throw Error(file + ": the element PROFINET_Master_Network/Network is missing.");
        std::vector<Node> devices = elements(network);
        // The count covers every element of Network, so eleven entries are refused even if some
        // would be left out.
        if (devices.size() > kProfinetDevices)
            throw Error(file + ": the network has " + std::to_string(devices.size()) + " devices, more than the " +
                        std::to_string(kProfinetDevices) + " the converter controls.");
        for (size_t i = 0; i < devices.size(); ++i) {
            Node dev = devices[i];
            // A device keeps its position in the file as its table index, so a device that is left
            // out leaves its row as it was and later devices keep their numbers.
            int index = static_cast<int>(i);
            std::string gsdml_name(attr(dev, "GSDML_FileName"));
            std::string device_name(attr(dev, "DeviceName"));
            auto leave_out = [&](const std::string& why) {
                t.Left_Out.push_back(file + ": device " + std::to_string(index) + " \"" +
                                     std::string(trim(attr(dev, "NameOfStation"))) + "\" is left out: " + why);
            };
            if (device_name.empty() || gsdml_name.empty()) {
                leave_out(device_name.empty() ? "it has no DeviceName" : "it has no GSDML_FileName");
                continue;
            }
            // Only a file of the project's GSDML folder: a name that leads elsewhere is no copy.
            if (gsdml_name.find_first_of("/\\") != std::string::npos || gsdml_name == "." || gsdml_name == "..") {
                leave_out("the GSDML file name \"" + gsdml_name +
                          "\" is not the name of a copy in the project's GSDML folder");
                continue;
            }
            fs::path gsdml_file = gsdml_folder / gsdml_name;
            // The helper returns an empty string for a regular file, otherwise the reason, which
            // is added to the message.
            if (std::string k = not_a_regular_file(gsdml_file); !k.empty()) {
                leave_out("its GSDML copy " + gsdml_file.string() + " " + k);
                continue;
            }
            TGSDML gsdml;
            try {
                // A copy that fails to decode only leaves its device out. An Error thrown while
                // decoding stops the whole build, prefixed with the device.
                if (!decode_gsdml_file(gsdml, gsdml_file)) {
                    leave_out("its GSDML copy " + gsdml_file.string() + " cannot be decoded: " + gsdml.Decode_Failure);
                    continue;
                }
            } catch (const Error& e) {
                throw Error(file + ": device " + std::to_string(index) + ": " + e.what());
            }
            // A NetworkRefusal from add is not caught here, so it ends the whole build.
            build.add(dev, index, gsdml);
        }
    }
    return build.finish(base);
}

}  // namespace

// Holds the Build by value; its table reference comes from the constructor.
struct ProfinetBuild::State {
    Build b;
    std::string file;
    int count = 0;
};

ProfinetBuild::ProfinetBuild(ProfinetTables& t, std::string file_name)
    : state_(new State{Build{t, {}, {}}, std::move(file_name), 0}) {}

ProfinetBuild::~ProfinetBuild() = default;

void ProfinetBuild::add(const pugi::xml_node& dev, int index, const TGSDML& gsdml) {
    Build& b = state_->b;
    // The count rises before compiling, so a refused device still counts. Offsets and budget
    // already taken by earlier steps of that device stay taken.
    ++state_->count;
    b.device = state_->file + ": device " + std::to_string(index);
    if (std::string_view station = trim(attr(dev, "NameOfStation")); !station.empty())
        b.device += " (" + std::string(station) + ")";
    try {
        // The four steps run in this order for each device: rule, expected submodules, IOCRs,
        // records.
        Build_Device_Rule(b, dev, index);
        Build_ESMB(b, gsdml, dev, index);
        Build_IOCR(b, dev, index);
        Build_Records(b, dev, index);
    } catch (NetworkRefusal& r) {
        // Only the device number is added here; slot, subslot and parameter were filled closer to
        // the failure.
        if (!r.where.device) r.where.device = index;
        throw;
    }
}

int ProfinetBuild::finish(uint32_t base) {
    // Returns the number of add calls, whatever the tables hold.
    Assign_PROFINET_Addresses(state_->b.t, base);
    return state_->count;
}

namespace {

// ---------------------------------------------------------------- parameter values

// Big-endian low `size` bytes of `v` at `pos`; bytes outside the record are dropped.
void store_be(std::string& data, int64_t pos, uint64_t v, int size) {
    // Writing 0x1234 with size 2 at position 5 sets data[5] = 0x12 and data[6] = 0x34. In a 6-byte
    // record only data[5] is written.
    for (int k = 0; k < size; ++k) {
        int64_t at = pos + k;
        auto byte = static_cast<char>(v >> (8 * (size - 1 - k)));
        if (at >= 0 && at < static_cast<int64_t>(data.size())) data[static_cast<size_t>(at)] = byte;
    }
}

}  // namespace

void Encode_Param_Value(const pugi::xml_node& param, std::string& Data, const std::string& where) {
    std::string_view type = attr(param, "DataType");
    std::string_view value = trim(attr(param, "Value"));
    if (value.empty()) value = trim(attr(param, "DefaultValue"));
    // A parameter with no type, or no value and no default, changes nothing and needs no
    // ByteOffset.
    if (type.empty() || value.empty()) return;
    // ByteOffset is read before the type is known, so even an unknown type refuses a parameter
    // that lacks it.
    int64_t pos = strict_int(where, param, "ByteOffset");
    ParamType pt = param_type(type);
    switch (pt.kind) {
        case ParamKind::Bit:
        case ParamKind::BitArea: {
            int64_t shift = strict_int(where, param, "BitOffset");
            // BitLength is required only for a bit area; a single bit has width 1.
            int64_t width = pt.kind == ParamKind::Bit ? 1 : strict_int(where, param, "BitLength");
            auto v = network_int32(value);
            // Offsets were already required above. A non-integer value or a byte outside the
            // record only skips the parameter.
            if (!v || pos < 0 || pos >= static_cast<int64_t>(Data.size())) return;
            // Only the field's own bits of the byte change: the value is cut to the
            // field's width and bits outside the byte are dropped.
            auto bit_of = [&](int64_t j) { return j < 32 ? (static_cast<uint32_t>(*v) >> j) & 1u : (*v < 0 ? 1u : 0u); };
            uint8_t mask = 0, bits = 0;
            // With BitOffset 3, BitLength 2 and value 2, the mask is 0x18 and the bits are 0x10,
            // so a byte of 0xFF becomes 0xF7. A BitOffset of 8 or more changes nothing.
            for (int64_t at = std::max<int64_t>(shift, 0); at < 8 && at - shift < width; ++at) {
                mask |= static_cast<uint8_t>(1u << at);
                if (bit_of(at - shift)) bits |= static_cast<uint8_t>(1u << at);
            }
            auto& byte = reinterpret_cast<uint8_t&>(Data[static_cast<size_t>(pos)]);
            byte = static_cast<uint8_t>((byte & ~mask) | bits);
            return;
        }
        case ParamKind::Integer: {
            // The low pt.size bytes of the two's complement value are written: -1 with size 2
            // gives FF FF.
            if (auto v = network_int64(value)) store_be(Data, pos, static_cast<uint64_t>(*v), pt.size);
            return;
        }
        case ParamKind::Float32: {
            auto v = parse_user_number(value);
            // A value beyond float range is skipped rather than stored as an infinity.
            if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return;
            store_be(Data, pos, std::bit_cast<uint32_t>(static_cast<float>(*v)), 4);
            return;
        }
        case ParamKind::Float64: {
            if (auto v = parse_user_number(value)) store_be(Data, pos, std::bit_cast<uint64_t>(*v), 8);
            return;
        }
        case ParamKind::String: {
            std::string bytes = to_code_unit_bytes(value);
            // One byte per position from ByteOffset on, clipped to the record, with no terminator
            // or padding.
            for (size_t k = 0; k < bytes.size(); ++k) store_be(Data, pos + static_cast<int64_t>(k), static_cast<uint8_t>(bytes[k]), 1);
            return;
        }
        case ParamKind::OctetString:
            // Read like DataConst: rejected pieces are skipped, and positions outside the record
            // are dropped.
            store_byte_list(value, pos, Data);
            return;
        case ParamKind::None:
            return;  // kept as DataConst or an earlier parameter left it
    }
}

int Build_PROFINET_Tables(ProfinetTables& t, uint32_t base, std::string_view network_xml,
                          const fs::path& gsdml_folder, const std::string& file_name) {
    pugi::xml_document doc;
    load_xml_bytes(doc, network_xml, file_name);
    return build_network(t, base, &doc, gsdml_folder, file_name);
}

int Build_PROFINET_Tables(ProfinetTables& t, uint32_t base, const ShellState& s) {
    const fs::path& file = s.File_PROFINET_Network;
    std::string name = file.filename().string();
    const auto bytes = read_file_if_present(file);
    // With no network file the build takes no device, yet addresses are still assigned.
    if (!bytes) return build_network(t, base, nullptr, {}, name);
    pugi::xml_document doc;
    load_xml_bytes(doc, *bytes, file.string());
    // Messages use the file's name alone, while XML loading gets the full path; the copies are
    // looked up in the project's GSDML folder.
    return build_network(t, base, &doc, s.Project_Path / "GSDML", name);
}

}  // namespace zv
