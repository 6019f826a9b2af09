/*
 * Saves and loads a network project as XML: a PROFINET_Master_Network root holding one Device
 * element per device, with Slots, Subslots and Parameters nested inside. Writing records every
 * device's choices. Reading rebuilds each device from its GSDML copy in the project's GSDML
 * folder, then applies the file's choices by position. Choices that no longer fit the rebuilt
 * device are noted in a NetworkLoadReport rather than taken. A missing or non-integer required
 * attribute ends the load with an Error.
 */
#include "profinet/network_file.h"

#include <system_error>

#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"
#include "text/xml_util.h"

namespace fs = std::filesystem;

namespace zv {
namespace {

// Status and Word_Pos are written as "Y" or "N"; reading treats anything but "Y" as false.
const char* yn(bool b) { return b ? "Y" : "N"; }

void put(pugi::xml_node n, const char* name, const std::string& v) { n.append_attribute(name).set_value(v.c_str()); }
void put(pugi::xml_node n, const char* name, int32_t v) { put(n, name, std::to_string(v)); }
void put_unsigned(pugi::xml_node n, const char* name, uint32_t v) { put(n, name, std::to_string(v)); }

// Counts only element children, so text and comment nodes between elements do not upset the
// positional matching.
size_t element_count(pugi::xml_node n) {
    size_t count = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++count;
    return count;
}

// The child element of that name whose element children number `count`; a
// null node when it is missing or the count differs.
pugi::xml_node counted_child(pugi::xml_node n, const char* name, size_t count) {
    pugi::xml_node c = n.child(name);
    return c && element_count(c) == count ? c : pugi::xml_node();
}

// An attribute the file must hold as an integer; the message names the place.
int32_t required_int(pugi::xml_node n, const char* name, const std::string& where) {
    // The value is trimmed first, so " 5 " reads as 5. A missing attribute, a value parse_decimal
    // rejects, or one outside int32 throws, with where naming the device, slot and subslot.
    pugi::xml_attribute a = n.attribute(name);
    if (!a) throw Error(where + ": the attribute " + name + " is missing");
    auto v = parse_decimal(trim(a.value()));
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        throw Error(where + ": the attribute " + name + " \"" + a.value() + "\" is not an integer");
    return static_cast<int32_t>(*v);
}

void write_params(pugi::xml_node sub, const TPROFINET_Subslot& s) {
    // Nothing is written for a subslot without parameter groups; apply_params then finds no
    // Parameters element and notes nothing.
    if (s.ParametersList.empty()) return;
    pugi::xml_node params = sub.append_child("Parameters");
    for (const TParametersGroup& g : s.ParametersList) {
        pugi::xml_node ge = params.append_child("ParamGroup");
        put(ge, "GroupName", g.FGroupName);
        put(ge, "Index", g.FInd);
        put(ge, "DataConst", g.FDataConst);
        put(ge, "DataByteOffset", g.FDataByteOffset);
        put(ge, "Length", g.FLength);
        for (const TParam& p : g.Parameters_List) {
            pugi::xml_node pe = ge.append_child("Param");
            // Of these attributes only Value and Mnemonic are read back; the rest come from the
            // GSDML copy.
            put(pe, "Value", p.FValue);
            put(pe, "Mnemonic", p.FMnemonic);
            put(pe, "ByteOffset", p.FByteOffset);
            put(pe, "BitOffset", p.FBitOffset);
            put(pe, "BitLength", p.FBitLength);
            put(pe, "Name", p.FName);
            put(pe, "Length", p.FLength);
            put(pe, "DataType", p.FDataType);
            put(pe, "DefaultValue", p.FDefaultValue);
        }
    }
}

void write_subslot(pugi::xml_node subs, const TPROFINET_Subslot& s) {
    pugi::xml_node e = subs.append_child("Subslot");
    const TPROFINET_Submodule* sm = s.Selected_SubModule.get();
    put(e, "SubslotNumber", s.FSubslotNum);
    // With no submodule plugged, the ID is written empty and the numbers as 0. apply_slots reads
    // an empty ID as keeping the subslot's current submodule.
    put(e, "Submodule_ID", sm ? sm->FID : std::string());
    put_unsigned(e, "Submodule_IdentNumber", sm ? sm->FIdentNumber : 0);
    put(e, "Submodule_LenIN", sm ? sm->FDataLenIn : 0);
    put(e, "Submodule_LenOUT", sm ? sm->FDataLenOut : 0);
    put_unsigned(e, "API", sm ? sm->FAPI : 0);
    put(e, "ParameterizationDisallowed", sm && sm->FParameterizationDisallowed ? "true" : "false");
    put(e, "StartAddIn", s.FStartAddIn);
    put(e, "QuantityIn", s.FQuantityIn);
    put(e, "StartAddOut", s.FStartAddOut);
    put(e, "QuantityOut", s.FQuantityOut);
    put(e, "Status", yn(s.FStatus));
    put(e, "Word_Pos", yn(s.FWord_Pos));
    put(e, "Mnemonic", s.FMnemonic);
    write_params(e, s);
}

void write_device(pugi::xml_node net, const TPROFINET_Device& d) {
    pugi::xml_node e = net.append_child("Device");
    const TDeviceAccessPointItem* ap = d.access_point();
    put(e, "GSDML_FileName", d.FGSDML ? d.FGSDML->FGSDML_FileName : std::string());
    put(e, "NameOfStation", d.FNameOfStation);
    put(e, "DeviceName", d.FDeviceName);
    put(e, "DeviceNameID", d.FDeviceNameID);
    put(e, "DeviceCategoryRef", d.FDeviceCategoryRef);
    put(e, "IPAddress", d.FIPAddress);
    put(e, "NewSessionSPI", d.FNewSessionSPI ? "1" : "0");
    put(e, "ResetDataOnFail", d.FResetDataOnFail ? "1" : "0");
    put(e, "UpdateTime", d.FUpdateTime);
    put(e, "SendClock", d.FSendClock);
    put(e, "ReductionRadio", d.FReductionRadio);
    put(e, "AnswerTime", d.FAnswerTime);
    // Without an access point, the local index is written as 1.
    put(e, "ObjectUUID_LocalIndex", ap ? static_cast<int32_t>(ap->FObjectUUID_LocalIndex) : 1);
    // Names may be shared; the ID tells the access point apart. A device read
    // from a file without it gets the ID of the access point it was read as.
    put(e, "DeviceAccessPointID", ap ? ap->FID : d.FDeviceAccessPointID);
    // Slots is omitted for a device without slots, and Subslots for a slot with no module or no
    // subslots.
    if (d.SlotList.empty()) return;
    pugi::xml_node slots = e.append_child("Slots");
    for (const TPROFINET_Slot& s : d.SlotList) {
        pugi::xml_node se = slots.append_child("Slot");
        const TPROFINET_Module* m = s.Selected_Module.get();
        put(se, "Module_ID", m ? m->FID : std::string());
        put_unsigned(se, "ModuleIdentNumber", m ? m->FModuleIdentNumber : 0);
        put(se, "SlotNumber", s.FSlotNum);
        if (!m || s.SubSlotList.empty()) continue;
        pugi::xml_node subs = se.append_child("Subslots");
        for (const TPROFINET_Subslot& sub : s.SubSlotList) write_subslot(subs, sub);
    }
}

// A choice of the file that the rebuilt device cannot take: noted, not taken.
struct Dropped {
    // When lines is null, as when no report is wanted, every note is discarded.
    std::vector<std::string>* lines;
    void operator()(const std::string& line) const {
        if (lines) lines->push_back(line);
    }
};

// "the file has 3 ..., the device 4": why a list of choices is not taken.
std::string counts(size_t in_file, size_t built, const char* what, const char* of) {
    // E.g. counts(3, 4, "slots", "the device built from its copy") gives "the file has 3 slots,
    // the device built from its copy has 4, so their choices are not taken".
    return "the file has " + std::to_string(in_file) + " " + what + ", " + of + " has " + std::to_string(built) +
           ", so their choices are not taken";
}

// Parameter groups are matched by position, and only when the file has exactly as many as the
// subslot. Within a group the parameters are matched the same way; a group whose count differs is
// skipped alone while the others are applied.
void apply_params(pugi::xml_node se, TPROFINET_Subslot& s, const std::string& at, const Dropped& dropped) {
    pugi::xml_node params = counted_child(se, "Parameters", s.ParametersList.size());
    if (!params) {
        // A missing Parameters element is not noted; only one whose count differs is.
        if (pugi::xml_node p = se.child("Parameters"))
            dropped(at + ": " + counts(element_count(p), s.ParametersList.size(), "parameter groups", "the submodule"));
        return;
    }
    const auto groups = elements(params);
    for (size_t g = 0; g < groups.size(); ++g) {
        TParametersGroup& group = s.ParametersList[g];
        if (element_count(groups[g]) != group.Parameters_List.size()) {
            dropped(at + ", record index " + std::to_string(group.FInd) + ": " +
                    counts(element_count(groups[g]), group.Parameters_List.size(), "parameters", "the record"));
            continue;
        }
        const auto ps = elements(groups[g]);
        for (size_t p = 0; p < ps.size(); ++p) {
            group.Parameters_List[p].FValue = ps[p].attribute("Value").value();
            group.Parameters_List[p].FMnemonic = ps[p].attribute("Mnemonic").value();
        }
    }
}

// Slot elements are matched to the rebuilt device's slots by position, the k-th to the k-th, and
// only when the counts agree. A mismatch drops every slot choice at once, noted only if the file's
// Slots has elements.
void apply_slots(pugi::xml_node de, TPROFINET_Device& d, const std::string& where, const Dropped& dropped) {
    pugi::xml_node slots = counted_child(de, "Slots", d.SlotList.size());
    if (!slots || d.SlotList.empty()) {
        if (pugi::xml_node s = de.child("Slots"); s && element_count(s) > 0)
            dropped(where + ": " + counts(element_count(s), d.SlotList.size(), "slots", "the device built from its copy"));
        return;
    }
    const auto ses = elements(slots);
    for (size_t k = 0; k < ses.size(); ++k) {
        TPROFINET_Slot& slot = d.SlotList[k];
        const std::string in_slot = where + ", slot " + std::to_string(slot.FSlotNum);
        const std::string module_id = ses[k].attribute("Module_ID").value();
        // An empty Module_ID unplugs the slot. An ID not in the slot's ModulesList keeps what the
        // rebuilt device plugged and skips that slot's subslots too.
        if (module_id.empty()) {
            slot.plug(nullptr);
        } else {
            bool found = false;
            for (const ModuleRef& m : slot.ModulesList)
                if (m->FID == module_id) {
                    slot.plug(m);
                    found = true;
                    break;
                }
            if (!found) {
                dropped(in_slot + ": the module " + module_id + " is not offered there, so the slot keeps " +
                        (slot.Selected_Module ? "the module " + slot.Selected_Module->FID : std::string("no module")));
                continue;
            }
        }
        // Subslot choices need a plugged module; they are matched by position against the
        // SubSlotList that plugging produced.
        if (!slot.Selected_Module) continue;
        pugi::xml_node subs = counted_child(ses[k], "Subslots", slot.SubSlotList.size());
        if (!subs) {
            if (pugi::xml_node s = ses[k].child("Subslots"))
                dropped(in_slot + ": " + counts(element_count(s), slot.SubSlotList.size(), "subslots", "the module"));
            continue;
        }
        const auto subes = elements(subs);
        for (size_t m = 0; m < subes.size(); ++m) {
            TPROFINET_Subslot& sub = slot.SubSlotList[m];
            const pugi::xml_node se = subes[m];
            const std::string at = in_slot + ", subslot " + std::to_string(sub.FSubslotNum);
            const std::string sub_id = se.attribute("Submodule_ID").value();
            // Unlike the module, an empty Submodule_ID keeps the subslot's current submodule
            // instead of unplugging it.
            if (!sub_id.empty()) {
                bool found = false;
                for (const SubmoduleRef& sm : sub.SubmodulesList)
                    if (sm->FID == sub_id) {
                        sub.plug(sm);
                        found = true;
                        break;
                    }
                if (!found) {
                    dropped(at + ": the submodule " + sub_id + " is not offered there, so the subslot keeps " +
                            (sub.Selected_SubModule ? "the submodule " + sub.Selected_SubModule->FID
                                                    : std::string("no submodule")));
                    continue;
                }
            }
            // Addresses and parameters are applied only to a subslot with a submodule, and a
            // missing address attribute there throws rather than being dropped.
            if (!sub.Selected_SubModule) continue;
            sub.FStartAddIn = required_int(se, "StartAddIn", at);
            sub.FQuantityIn = required_int(se, "QuantityIn", at);
            sub.FStartAddOut = required_int(se, "StartAddOut", at);
            sub.FQuantityOut = required_int(se, "QuantityOut", at);
            sub.FStatus = std::string_view(se.attribute("Status").value()) == "Y";
            sub.FWord_Pos = std::string_view(se.attribute("Word_Pos").value()) == "Y";
            sub.FMnemonic = se.attribute("Mnemonic").value();
            apply_params(se, sub, at, dropped);
        }
    }
}

void read_network(const pugi::xml_document& doc, const std::string& what, const fs::path& Project_Path,
                  DeviceList& devices, NetworkLoadReport* report) {
    pugi::xml_node root;
    // Takes the first top-level element named PROFINET_Master_Network; other top-level nodes are
    // ignored.
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::string_view(c.name()) == "PROFINET_Master_Network") {
            root = c;
            break;
        }
    if (!root) throw Error(what + ": the root element PROFINET_Master_Network is missing");
    pugi::xml_node net = root.child("Network");
    if (!net) throw Error(what + ": the element Network is missing");

    int index = 0;
    // Each element child of Network is one device, numbered from 1 for messages; devices later
    // left out still count.
    for (pugi::xml_node de : elements(net)) {
        ++index;
        const std::string name = de.attribute("GSDML_FileName").value();
        const std::string where = what + ", device " + std::to_string(index) + " (" + name + ")";
        auto g = std::make_unique<TGSDML>();
        std::string why;
        // A device whose GSDML copy cannot be decoded is left out with the reason, and loading
        // goes on with the next one.
        if (!decode_project_copy(*g, Project_Path, name, &why)) {
            if (report)
                report->left_out.push_back(what + ", device " + std::to_string(index) + " \"" +
                                           de.attribute("NameOfStation").value() + "\" is left out: " + why);
            continue;
        }
        auto d = std::make_unique<TPROFINET_Device>();
        // These four select the device's entry in the description and are set before SetGSDML and
        // ReadInfoFromGSDML run.
        d->FDeviceName = de.attribute("DeviceName").value();
        d->FDeviceNameID = de.attribute("DeviceNameID").value();
        d->FDeviceCategoryRef = de.attribute("DeviceCategoryRef").value();
        d->FDeviceAccessPointID = de.attribute("DeviceAccessPointID").value();
        d->SetGSDML(std::move(g));
        d->ReadInfoFromGSDML();
        // Set after ReadInfoFromGSDML, so whatever it puts in these fields, the file's values are
        // the ones kept.
        d->FNameOfStation = de.attribute("NameOfStation").value();
        d->FDeviceName = de.attribute("DeviceName").value();
        d->FIPAddress = de.attribute("IPAddress").value();
        d->FNewSessionSPI = std::string_view(de.attribute("NewSessionSPI").value()) == "1";
        d->FResetDataOnFail = std::string_view(de.attribute("ResetDataOnFail").value()) == "1";
        d->FUpdateTime = required_int(de, "UpdateTime", where);
        d->FSendClock = required_int(de, "SendClock", where);
        d->FReductionRadio = required_int(de, "ReductionRadio", where);
        d->FAnswerTime = required_int(de, "AnswerTime", where);
        // A device is added only once its slots are applied. An Error thrown earlier leaves
        // devices holding only what was added before.
        apply_slots(de, *d, where, Dropped{report ? &report->dropped : nullptr});
        devices.push_back(std::move(d));
    }
}

}  // namespace

fs::path gsdml_copy_folder(const fs::path& Project_Path) { return Project_Path / "GSDML"; }

// Accepts only a bare file name: empty, ".", ".." and names containing "/", "\" or a NUL character
// are refused.
bool is_plain_gsdml_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// On failure returns false and, when why is given, stores the reason there; on success why is left
// untouched.
bool decode_project_copy(TGSDML& gsdml, const fs::path& Project_Path, const std::string& GSDML_FileName,
                         std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // A name with a separator or ".." would reach files outside the copy folder.
    if (!is_plain_gsdml_name(GSDML_FileName))
        return fail("the GSDML file name \"" + GSDML_FileName + "\" is not the name of a copy in the project's GSDML folder");
    std::error_code ec;
    const fs::path file = gsdml_copy_folder(Project_Path) / GSDML_FileName;
    if (std::string k = not_a_regular_file(file); !k.empty()) return fail("its GSDML copy " + file.string() + " " + k);
    if (!decode_gsdml_file(gsdml, file))
        return fail("its GSDML copy " + file.string() + " cannot be decoded: " + gsdml.Decode_Failure);
    return true;
}

// Lists left-out devices first, then dropped choices, one per line; the text is empty when both
// lists are empty.
std::string NetworkLoadReport::text() const {
    std::string out;
    for (const auto* list : {&left_out, &dropped})
        for (const std::string& line : *list) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Sets the device's identity before SetGSDML and ReadInfoFromGSDML, the same order read_network
// uses.
std::unique_ptr<TPROFINET_Device> new_network_device(std::unique_ptr<TGSDML> copy, const std::string& name_id,
                                                     const std::string& name, const std::string& category,
                                                     const std::string& ap_id) {
    auto d = std::make_unique<TPROFINET_Device>();
    d->FDeviceNameID = name_id;
    d->FDeviceName = name;
    d->FDeviceCategoryRef = category;
    d->FDeviceAccessPointID = ap_id;
    d->SetGSDML(std::move(copy));
    d->ReadInfoFromGSDML();
    return d;
}

// Copies a GSDML file into the project's GSDML folder under its own file name, overwriting a copy
// of that name.
void copy_gsdml_into_project(const fs::path& source, const fs::path& Project_Path) {
    const fs::path folder = gsdml_copy_folder(Project_Path);
    const fs::path target = folder / source.filename();
    // The target is checked with refuse_link_out_of before the folder is created or anything is
    // written.
    refuse_link_out_of(Project_Path, target);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Success is judged by whether the folder exists afterwards. The creation error is reported if
    // there was one; otherwise something that is not a folder stands in its place.
    if (std::error_code kind; !fs::is_directory(folder, kind)) {
        const std::string why = ec ? ec.message() : "a file stands in its place";
        throw Error("Cannot create the folder " + folder.string() + ": " + why);
    }
    // When source already is the target, nothing is copied. If the target does not exist yet,
    // equivalent reports an error through ec and returns false, so the copy goes ahead.
    if (fs::equivalent(source, target, ec)) return;
    write_file_atomic(target, read_file(source));
}

std::string network_to_string(const DeviceList& devices) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("PROFINET_Master_Network");
    // The comment node is appended after the root element, at document level.
    doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");
    pugi::xml_node net = root.append_child("Network");
    for (const auto& d : devices) write_device(net, *d);
    return xml_to_string(doc);
}

void Save_PROFINET_Netword_Project(const DeviceList& devices, const fs::path& file) {
    write_project_file(file, network_to_string(devices));
}

// Works like Load_PROFINET_Network_Project but reads bytes held in memory; what names the source
// in messages.
void load_network_bytes(std::string_view bytes, const std::string& what, const fs::path& Project_Path,
                        DeviceList& devices, NetworkLoadReport* report) {
    pugi::xml_document doc;
    load_xml_bytes(doc, bytes, what);
    read_network(doc, what, Project_Path, devices, report);
}

void Load_PROFINET_Network_Project(const fs::path& file, const fs::path& Project_Path, DeviceList& devices,
                                   NetworkLoadReport* report) {
    pugi::xml_document doc;
    // When load_xml_file_if_present returns false, nothing is read and devices stays as it was.
    if (!load_xml_file_if_present(doc, file)) return;
    // Messages name the file by its file name only, not its full path.
    read_network(doc, file.filename().string(), Project_Path, devices, report);
}

}  // namespace zv
