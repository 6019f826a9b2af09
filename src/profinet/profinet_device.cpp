/*
 * Builds a device model from its decoded GSDML document: a submodule catalog, a module catalog
 * whose subslots refer to those submodules, the access point's own fixed slot, the other slots,
 * and the update-time choices. ReadInfoFromGSDML drives the whole path, in an order that matters:
 * submodules first, then modules that look them up by ID, then the access point module, then slots
 * that look modules up by ID, then timing. Slots and subslots are found by number through a
 * NumberIndex. Items pushed onto a list without it are picked up on the next lookup, which
 * rebuilds the index. Plugging copies the catalog entry's parameter groups or subslot layout into
 * the slot or subslot, so the user's edits stay in those copies. The Fixed, Allowed and Used lists
 * of the description are read as number lists by parse_slot_list.
 */
#include "profinet/profinet_device.h"

#include <cstdio>

#include "gsdml/gsdml_read.h"
#include "gsdml/param_value.h"
#include "text/text_util.h"

namespace zv {
namespace {

// Text of the first subslot item with this number in the description's subslot list; empty when
// there is no list or no item has that number.
std::string subslot_name(const TSubslotList* desc, int32_t num, const TGSDML& gsdml) {
    if (!desc) return {};
    for (const TSubslotItem& s : desc->SubslotItemList)
        if (s.FSubslotNumber == num) return gsdml.GetString_ExternalTextList(s.FTextId);
    return {};
}

// A subslot that the user cannot change, holding exactly one submodule.
TPROFINET_Subslot fixed_subslot(int32_t num, std::string name, SubmoduleRef sm) {
    // The subslot offers this one submodule and has it plugged, so the user gets nothing to
    // choose.
    TPROFINET_Subslot s;
    s.FFixed = true;
    s.FSubslotNum = num;
    s.FSubSlotName = std::move(name);
    // sm is copied into the list here before it is moved into plug below; with the two lines
    // swapped, the list would hold a null.
    s.SubmodulesList = {sm};
    s.plug(std::move(sm));
    return s;
}

// One subslot per virtual submodule, numbered by its FixedInSubslots and named
// from the access point's subslot list.
void add_virtual_subslots(SubslotList& out, const TVirtualSubmoduleList* list, const TDeviceAccessPointItem& ap,
                          const TGSDML& gsdml, uint32_t* last_api, bool parameters) {
    // A module or access point without virtual submodules adds nothing.
    if (!list) return;
    for (const TVirtualSubmoduleItem& v : list->VirtualSubmoduleItelList) {
        // The text is trimmed and read as one number, with 1 given as the fallback.
        const int32_t num = gsdml_int_or(trim(v.FFixedInSubslots), 1);
        auto sm = std::make_shared<TPROFINET_Submodule>();
        sm->Read_SubmoduleItem(gsdml, v, parameters);
        // Each virtual submodule overwrites it, so the caller gets the API of the last one; module
        // reads pass null.
        if (last_api) *last_api = v.FAPI;
        // The name always comes from the access point's subslot list, even for a module's virtual
        // submodules, because Read_ModuleItem passes the access point.
        out.push_back(fixed_subslot(num, gsdml.GetString_ExternalTextList(ap.Get_SubslotName(num)), std::move(sm)));
    }
}

// Linear search, first match by FID; null when the reference names an unknown submodule.
SubmoduleRef find_submodule(const std::vector<SubmoduleRef>& list, const std::string& id) {
    for (const SubmoduleRef& s : list)
        if (s->FID == id) return s;
    return nullptr;
}

}  // namespace

// Splits only on ' ', trimming each piece, so runs of blanks give no extra numbers. Example: "1
// 3..5 x 7..6" gives 1, 3, 4, 5; "x" does not parse and "7..6" is reversed.
std::vector<int32_t> parse_slot_list(std::string_view text) {
    std::vector<int32_t> out;
    std::string_view rest = trim(text);
    while (!rest.empty()) {
        const size_t blank = rest.find(' ');
        std::string_view token = rest.substr(0, blank);
        // No blank left means this token is the last one.
        rest = blank == std::string_view::npos ? std::string_view() : trim(rest.substr(blank + 1));
        token = trim(token);
        if (token.empty()) continue;
        const size_t dots = token.find("..");
        if (dots == std::string_view::npos) {
            // The fallback of -1 means a number that does not parse and a negative number are both
            // dropped by the test below.
            const int32_t n = gsdml_int_or(token, -1);
            if (n >= 0) out.push_back(n);
            continue;
        }
        const int32_t a = gsdml_int_or(trim(token.substr(0, dots)), -1);
        const int32_t b = gsdml_int_or(trim(token.substr(dots + 2)), -1);
        // Either end failing to parse makes it -1, so "a.." or "..b" is skipped too.
        if (a < 0 || b < a) continue;
        // Subslot numbers go up to 0xFFFF; a hand-made 0..2000000000 must not
        // stall the program, so a range is taken up to that bound.
        const int32_t end = std::min<int32_t>(b, a + 0xFFFF);
        for (int32_t n = a; n <= end; ++n) out.push_back(n);
    }
    return out;
}

// %.12g drops trailing zeros: 1.0 prints "1", 0.5 prints "0.5", 0.03125 prints "0.03125".
std::string format_ms(double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", ms);
    return buf;
}

// ---------------------------------------------------------------- parameters

std::string TParam::GetDiscreteByValue(int32_t Value) const {
    // Linear scan in list order, so when two entries share a value, the first one's text is
    // returned.
    for (const TDiscreteItem& d : DiscreteList)
        if (d.FValue == Value) return d.FText;
    return {};
}

// Matched by exact text; the first entry with that text wins.
int32_t TParam::GetValueByDiscrete(const std::string& Discrete) const {
    for (const TDiscreteItem& d : DiscreteList)
        if (d.FText == Discrete) return d.FValue;
    return -1;
}

std::string TParam::value_warning() const {
    // With a value list, FValue holds the decimal value of the chosen entry, which the list itself
    // already limits.
    if (!DiscreteList.empty()) return {};
    return check_param_value({FDataType, FBitLength, FLength, FAllowedValues}, FValue);
}

// Both lists are cleared together so DiscreteSL stays parallel to DiscreteList.
void TParam::Clear_DiscreteList() {
    DiscreteList.clear();
    DiscreteSL.clear();
}

const TValueItem* value_item_of(const TGSDML& gsdml, const TRecordDataReference& r) {
    const TValueList* values = gsdml.ProfileBody.ApplicationProcess.ValueList.get();
    // No target ID or no value list in the document: no value item. Otherwise a linear search by
    // ID, first match.
    if (r.FValueItemTarget.empty() || !values) return nullptr;
    for (const TValueItem& vi : values->ValueItemList)
        if (vi.FID == r.FValueItemTarget) return &vi;
    return nullptr;
}

// The assignment's content read as a number, with 0 given as the fallback.
int32_t assign_value(const TAssign& a) { return gsdml_int_or(a.FContent, 0); }

// Appends one TParam per RecordDataReference, in the record's order, to whatever Parameters_List
// already holds.
void TParametersGroup::Get_Parameters(const TGSDML& gsdml, const TParameterRecordDataItem& rec) {
    for (const TRecordDataReference& r : rec.RecordDataReferenceList) {
        TParam p;
        p.FByteOffset = static_cast<int32_t>(r.FByteOffset);
        p.FBitOffset = r.FBitOffset;
        p.FBitLength = r.FBitLength;
        p.FLength = r.FLength;
        p.FDataType = r.FDataType;
        p.FDefaultValue = r.FDefaultValue;
        p.FAllowedValues = r.FAllowedValues;
        p.FName = gsdml.GetString_ExternalTextList(r.FTextId);
        // Each assignment of the referenced value list becomes one discrete entry, and its text
        // goes to DiscreteSL right after, so both lists keep the same order. FValue is left empty
        // here; only the description's default is copied.
        if (const TValueItem* vi = value_item_of(gsdml, r))
            for (const TAssign& a : vi->AssignmentsList) {
                p.DiscreteList.push_back({assign_value(a), gsdml.GetString_ExternalTextList(a.FTextId)});
                p.DiscreteSL.push_back(p.DiscreteList.back().FText);
            }
        Parameters_List.push_back(std::move(p));
    }
}

// One group per ParameterRecordDataItem, in document order; the group's byte offset always starts
// at 0.
ParamGroups Get_ParametersGroup(const TGSDML& gsdml, const TRecordDataList& list) {
    ParamGroups out;
    for (const TParameterRecordDataItem& rec : list.ParameterRecordDataItemList) {
        TParametersGroup g;
        g.FGroupName = gsdml.GetString_ExternalTextList(rec.FName);
        g.FInd = rec.FIndex_;
        g.FDataConst = rec.GetConstData();
        g.FDataByteOffset = 0;
        g.FLength = rec.FLen;
        g.Get_Parameters(gsdml, rec);
        out.push_back(std::move(g));
    }
    return out;
}

// ---------------------------------------------------------------- submodules and subslots

void TPROFINET_Submodule::Read_SubmoduleItem(const TGSDML& gsdml, const TSubmoduleItemBase& s,
                                             bool with_parameters) {
    // Without ModuleInfo, name and info are left unchanged, which is empty for a freshly made
    // submodule.
    FID = s.FID;
    if (s.ModuleInfo) {
        FName = gsdml.GetString_ExternalTextList(s.ModuleInfo->FName);
        FInfo = gsdml.GetString_ExternalTextList(s.ModuleInfo->FInfoText);
    }
    FIdentNumber = s.FSubmoduleIdentNumber;
    FAPI = s.FAPI;
    FDataLenIn = s.IOData.Get_Input();
    FDataLenOut = s.IOData.Get_Output();
    // A pointer into the document, not a copy; it is set even when the groups below are skipped.
    FRecordData = s.RecordDataList.get();
    if (FRecordData && with_parameters) ParametersList = Get_ParametersGroup(gsdml, *FRecordData);
}

// Compares against the submodules' FName, in list order.
int TPROFINET_Subslot::GetIndexSubmodule(const std::string& NameSubmodule) const {
    for (size_t i = 0; i < SubmodulesList.size(); ++i)
        if (SubmodulesList[i]->FName == NameSubmodule) return static_cast<int>(i);
    return -1;
}

void TPROFINET_Subslot::plug(SubmoduleRef sm) {
    // The pointer is stored first, and the test uses the stored one. The submodule's groups are
    // copied so that the user's values live in the subslot; a null submodule clears them instead.
    Selected_SubModule = std::move(sm);
    if (Selected_SubModule)
        CopySubmoduleParamGroupList(Selected_SubModule->ParametersList);
    else
        Clear_SubmoduleParamGroup_List();
}

// ---------------------------------------------------------------- modules

TPROFINET_Subslot* TPROFINET_Module::find_subslot(int32_t num) { return subslot_index_.find(SubslotsList, num); }

// Order matters: virtual submodules take their subslot numbers first, physical subslots then skip
// numbers already taken, and usable submodules fill what exists or add new subslots. Always
// returns true.
bool TPROFINET_Module::Read_ModuleItem(const TGSDML& gsdml, const TModuleItem& m,
                                       const std::vector<SubmoduleRef>& SubmoduleList,
                                       const TDeviceAccessPointItem& ap, bool parameters) {
    Read_ModuleName(gsdml, m);
    // These pushes bypass subslot_index_; its next find sees the changed size and rebuilds.
    add_virtual_subslots(SubslotsList, m.VirtualSubmoduleList.get(), ap, gsdml, nullptr, parameters);
    if (!m.FPhysicalSubslots.empty()) Create_Subslots(m.FPhysicalSubslots, m.SubslotList.get(), gsdml);
    if (m.UseableSubmodules)
        for (const TSubmoduleItemRef& r : m.UseableSubmodules->SubmoduleItemRefList)
            Import_Submodule(r, SubmoduleList, m.SubslotList.get(), gsdml);
    return true;
}

// Fills only the naming fields; SubslotsList stays as it was.
void TPROFINET_Module::Read_ModuleName(const TGSDML& gsdml, const TModuleItem& m) {
    FID = m.FID;
    FName = gsdml.GetString_ExternalTextList(m.ModuleInfo.FName);
    FInfo = gsdml.GetString_ExternalTextList(m.ModuleInfo.FInfoText);
    FModuleIdentNumber = m.FModuleIdentNumber;
    FOrderNumber = m.ModuleInfo.FOrderNumber;
}

void TPROFINET_Module::Create_Subslots(const std::string& PhysicalSubslots, const TSubslotList* desc,
                                       const TGSDML& gsdml) {
    for (int32_t n : parse_slot_list(PhysicalSubslots)) {
        // A number already present (from a virtual submodule or a repeat in the list) keeps its
        // first subslot.
        if (find_subslot(n)) continue;
        TPROFINET_Subslot s;
        s.FSubslotNum = n;
        s.FSubSlotName = subslot_name(desc, n, gsdml);
        subslot_index_.append(SubslotsList, std::move(s));
    }
}

// Unknown submodule IDs are ignored. A Fixed list takes precedence; the Used list is read only
// together with an Allowed list.
void TPROFINET_Module::Import_Submodule(const TSubmoduleItemRef& ref, const std::vector<SubmoduleRef>& SubmoduleList,
                                        const TSubslotList* desc, const TGSDML& gsdml) {
    SubmoduleRef sm = find_submodule(SubmoduleList, ref.FSubmoduleItemTarget);
    if (!sm) return;
    if (!ref.FFixedInSubslots.empty()) {
        Import_FixedinSubslot(sm, ref.FFixedInSubslots, desc, gsdml);
    } else if (!ref.FAllowedInSubslots.empty()) {
        Import_AllowinSubslot(sm, ref.FAllowedInSubslots, desc, gsdml);
        if (!ref.FUsedInSubslots.empty()) Import_UsedinSubslot(sm, ref.FUsedInSubslots);
    }
}

void TPROFINET_Module::Import_FixedinSubslot(const SubmoduleRef& sm, const std::string& list,
                                             const TSubslotList* desc, const TGSDML& gsdml) {
    for (int32_t n : parse_slot_list(list)) {
        TPROFINET_Subslot* s = find_subslot(n);
        // A fixed subslot missing from the physical list is created here.
        if (!s) {
            TPROFINET_Subslot fresh;
            fresh.FSubslotNum = n;
            fresh.FSubSlotName = subslot_name(desc, n, gsdml);
            s = &subslot_index_.append(SubslotsList, std::move(fresh));
        }
        // The offered list is replaced, not extended, so a later fixed reference to the same
        // subslot replaces this submodule.
        s->SubmodulesList = {sm};
        s->SubModNameList = {sm->FName};
        s->plug(sm);
    }
}

void TPROFINET_Module::Import_AllowinSubslot(const SubmoduleRef& sm, const std::string& list,
                                             const TSubslotList* desc, const TGSDML& gsdml) {
    for (int32_t n : parse_slot_list(list)) {
        // An existing subslot offers one more choice and keeps its plugged submodule; a new
        // subslot starts unplugged.
        if (TPROFINET_Subslot* s = find_subslot(n)) {
            s->SubmodulesList.push_back(sm);
            s->SubModNameList.push_back(sm->FName);
            continue;
        }
        TPROFINET_Subslot s;
        s.FSubslotNum = n;
        s.FSubSlotName = subslot_name(desc, n, gsdml);
        s.SubmodulesList = {sm};
        s.SubModNameList = {sm->FName};
        subslot_index_.append(SubslotsList, std::move(s));
    }
}

// Runs after the Allowed import, so those subslots exist; numbers with no subslot are ignored, and
// a later Used reference replaces the plugged submodule.
void TPROFINET_Module::Import_UsedinSubslot(const SubmoduleRef& sm, const std::string& list) {
    for (int32_t n : parse_slot_list(list))
        if (TPROFINET_Subslot* s = find_subslot(n)) s->plug(sm);
}

// ---------------------------------------------------------------- slots

int TPROFINET_Slot::GetIndexModule(const std::string& NameModule) const {
    // Compares name_text(), the name with the order number, so modules sharing a name stay apart.
    for (size_t i = 0; i < ModulesList.size(); ++i)
        if (ModulesList[i]->name_text() == NameModule) return static_cast<int>(i);
    return -1;
}

// The slot gets a copy of the module's subslots, with their submodules already plugged as the
// description sets them.
void TPROFINET_Slot::plug(ModuleRef m) {
    Selected_Module = std::move(m);
    if (Selected_Module)
        Copy_SubSlot_List(Selected_Module->SubslotsList);
    else
        Clear_SubSlot_List();
}

// ---------------------------------------------------------------- device

TPROFINET_Slot* TPROFINET_Device::find_slot(int32_t num) { return slot_index_.find(SlotList, num); }

void TPROFINET_Device::SetGSDML(std::unique_ptr<TGSDML> Value) {
    FGSDML = std::move(Value);
    // Without a document or an access point list, only the document is stored.
    if (!FGSDML || !FGSDML->ProfileBody.ApplicationProcess.DeviceAccessPointList) return;
    const auto& aps = FGSDML->ProfileBody.ApplicationProcess.DeviceAccessPointList->DevAccPointItemList;
    // An exact ID match is taken first and ends the search.
    if (!FDeviceAccessPointID.empty())
        for (const TDeviceAccessPointItem& ap : aps)
            if (ap.FID == FDeviceAccessPointID) {
                FNameOfStation = ap.FImplementationType;
                return;
            }
    // Otherwise matched by name; no break, so the last matching access point sets the name. With
    // no match, FNameOfStation is left as it was.
    for (const TDeviceAccessPointItem& ap : aps)
        if (FGSDML->GetString_ExternalTextList(ap.ModuleInfo.FName) == FDeviceName)
            FNameOfStation = ap.FImplementationType;
}

// Null when there is no document or no access point list; otherwise the lookup is left to the
// list, given the ID, the name ID, the name and the category.
const TDeviceAccessPointItem* TPROFINET_Device::access_point() const {
    if (!FGSDML) return nullptr;
    const TDeviceAccessPointList* list = FGSDML->ProfileBody.ApplicationProcess.DeviceAccessPointList.get();
    if (!list) return nullptr;
    return list->find_device_access_point(FDeviceAccessPointID, FDeviceNameID, FDeviceName, FDeviceCategoryRef,
                                          *FGSDML);
}

// Default scope: every module whole, with parameters and drop-down texts.
void TPROFINET_Device::ReadInfoFromGSDML() { ReadInfoFromGSDML(DeviceModelScope{}); }

void TPROFINET_Device::ReadInfoFromGSDML(const DeviceModelScope& scope) {
    const std::unordered_set<std::string>* whole = scope.whole;
    const bool params = scope.parameters;
    // Set before the access point check, so even a device without one has one send clock and one
    // ratio.
    Values_SendClock = {32};
    Values_ReductionRadio = {2};
    const TDeviceAccessPointItem* ap = access_point();
    // Without an access point, the catalogs and slots of any earlier call stay as they were.
    if (!ap) return;
    TGSDML& g = *FGSDML;
    const TApplicationProcess& proc = g.ProfileBody.ApplicationProcess;

    FMinDevInterval = ap->FMinDeviceInterval;
    const TSystemDefinedSubmoduleList* sys = ap->SystemDefinedSubmoduleList.get();

    // Read later by the Import_Module_* methods; module_ids_ stays null until the module import
    // below.
    module_texts_ = scope.module_texts;
    module_ids_ = nullptr;
    SubmoduleList.clear();
    if (proc.SubmoduleList) {
        for (const TSubmoduleListEntry& e : proc.SubmoduleList->SubmoduleList) {
            auto sm = std::make_shared<TPROFINET_Submodule>();
            // Each entry is read as a submodule or as a port; an entry that is neither still adds
            // an empty submodule.
            if (const TSubmoduleItem* s = e.submodule()) {
                sm->Read_SubmoduleItem(g, *s, params);
            } else if (const TPortSubmoduleItem* p = e.port()) {
                // A port entry can be plugged like any submodule: a port module
                // refers to it. It carries no cyclic data.
                sm->FID = p->FID;
                sm->FName = g.GetString_ExternalTextList(p->FTextId);
                sm->FIdentNumber = p->FSubmoduleIdentNumber;
                sm->FParameterizationDisallowed = p->FParameterizationDisallowed;
                // The port's record list is a member, so its address is taken rather than a stored
                // pointer.
                sm->FRecordData = &p->RecordDataList;
                if (params) sm->ParametersList = Get_ParametersGroup(g, p->RecordDataList);
            }
            SubmoduleList.push_back(std::move(sm));
        }
    }

    ModulesList.clear();
    if (proc.ModuleList) {
        for (const TModuleItem& mi : proc.ModuleList->ModuleItemList) {
            auto m = std::make_shared<TPROFINET_Module>();
            // With a scope set, modules outside it get only their names and no subslots, but they
            // stay in the catalog so slots can still offer them.
            if (!whole || whole->count(mi.FID))
                m->Read_ModuleItem(g, mi, SubmoduleList, *ap, params);
            else
                m->Read_ModuleName(g, mi);
            ModulesList.push_back(std::move(m));
        }
    }

    // A missing or unparsable FixedInSlots gives slot 0.
    FFixedInSlots = gsdml_int_or(trim(ap->FFixedInSlots), 0);

    // The access point's own slot and the module standing for it.
    auto dap = std::make_shared<TPROFINET_Module>();
    dap->FID = ap->FID;
    dap->FName = g.GetString_ExternalTextList(ap->ModuleInfo.FName);
    dap->FInfo = g.GetString_ExternalTextList(ap->ModuleInfo.FInfoText);
    dap->FOrderNumber = ap->ModuleInfo.FOrderNumber;
    dap->FModuleIdentNumber = ap->FModuleIdentNumber;

    // Stays 0 when the access point has no virtual submodules; otherwise it is the last one's API,
    // which the interface and port submodules take.
    uint32_t api = 0;
    add_virtual_subslots(dap->SubslotsList, ap->VirtualSubmoduleList.get(), *ap, g, &api, params);
    if (sys) {
        const TInterfaceSubmoduleItem& i = sys->InterfaceSubmoduleItem;
        auto sm = std::make_shared<TPROFINET_Submodule>();
        sm->FID = i.FID;
        sm->FName = g.GetString_ExternalTextList(i.FTextId);
        sm->FIdentNumber = i.FSubmoduleIdentNumber;
        sm->FAPI = api;
        sm->FParameterizationDisallowed = i.FParameterizationDisallowed;
        sm->FRecordData = i.RecordDataList.get();
        if (i.RecordDataList && params) sm->ParametersList = Get_ParametersGroup(g, *i.RecordDataList);
        // The interface submodule gets a fixed subslot at its own number, named from the access
        // point's subslot list.
        dap->SubslotsList.push_back(fixed_subslot(
            i.FSubslotNumber, g.GetString_ExternalTextList(ap->Get_SubslotName(i.FSubslotNumber)), std::move(sm)));
        // Each port likewise becomes a fixed subslot at its own number.
        for (const TPortSubmoduleItem& p : sys->PortSubmoduleItemList) {
            auto ps = std::make_shared<TPROFINET_Submodule>();
            ps->FID = p.FID;
            ps->FName = g.GetString_ExternalTextList(p.FTextId);
            ps->FIdentNumber = p.FSubmoduleIdentNumber;
            ps->FAPI = api;
            ps->FParameterizationDisallowed = p.FParameterizationDisallowed;
            ps->FRecordData = &p.RecordDataList;
            if (params) ps->ParametersList = Get_ParametersGroup(g, p.RecordDataList);
            dap->SubslotsList.push_back(fixed_subslot(
                p.FSubslotNumber, g.GetString_ExternalTextList(ap->Get_SubslotName(p.FSubslotNumber)), std::move(ps)));
        }
    }
    // Runs after the pushes above, so the index rebuilds and the numbers of virtual, interface and
    // port subslots are not duplicated.
    dap->Create_Subslots(ap->FPhysicalSubslots, ap->SubslotList.get(), g);
    if (ap->UseableSubmodules)
        for (const TSubmoduleItemRef& r : ap->UseableSubmodules->SubmoduleItemRefList)
            dap->Import_Submodule(r, SubmoduleList, ap->SubslotList.get(), g);

    SlotList.clear();
    // SlotList was just cleared, so the index must start empty too.
    slot_index_.reset();
    // The access point's slot is fixed, offers only the access point module and has it plugged.
    TPROFINET_Slot first;
    first.FFixed = true;
    first.FSlotNum = FFixedInSlots;
    first.ModulesList = {dap};
    first.plug(dap);
    slot_index_.append(SlotList, std::move(first));

    // Create_Slots finds the fixed slot by number and skips it.
    Create_Slots(ap->FPhysicalSlots);
    if (ap->UseableModules) {
        // Each reference looks its module up by ID: an index, since a large
        // description has hundreds of both. The first module of an ID wins.
        std::unordered_map<std::string_view, size_t> ids;
        // emplace keeps an existing key, which is why the first module of an ID wins.
        for (size_t i = 0; i < ModulesList.size(); ++i) ids.emplace(ModulesList[i]->FID, i);
        // Points at a local map; it is nulled again before the map goes out of scope. The
        // string_view keys refer to the modules' FID strings, which the import does not change.
        module_ids_ = &ids;
        for (const TModulesItemRef& r : ap->UseableModules->ModuleItemRefList) Import_Module(r);
        module_ids_ = nullptr;
    }

    const AccessPointTiming timing = access_point_timing(*ap);
    Values_SendClock = timing.send_clocks;
    Values_ReductionRadio = timing.reductions;
    // One text per pair, send clocks outer and ratios inner, so index i means send clock i / R and
    // ratio i % R, the same mapping CheckUpdateTime uses.
    UpdateTimeVal = update_time_texts(timing);

    // Start from the first update time the device allows, so the selection in
    // the list, the send clock and the ratio agree. When it allows none, the
    // first entry is shown and compiled, still in agreement.
    FUpdateTime = 0;
    // On success CheckUpdateTime has already set FSendClock and FReductionRadio.
    for (int i = 0; i < static_cast<int>(UpdateTimeVal.size()); ++i)
        if (CheckUpdateTime(i)) {
            FUpdateTime = i;
            return;
        }
    // No entry passed: FUpdateTime stays 0 and the clock and ratio are taken from the first entry
    // of each list.
    FSendClock = Values_SendClock[0];
    FReductionRadio = Values_ReductionRadio[0];
}

// Example: send clocks {32, 64} and ratios {1, 2} give "1", "2", "2", "4".
std::vector<std::string> update_time_texts(const AccessPointTiming& t) {
    std::vector<std::string> out;
    for (int32_t s : t.send_clocks)
        for (int32_t r : t.reductions) out.push_back(format_ms(update_time_ms(s, r)));
    return out;
}

// Numbers that already have a slot, including the fixed access point slot, are skipped.
void TPROFINET_Device::Create_Slots(const std::string& PhysicalSlots) {
    for (int32_t n : parse_slot_list(PhysicalSlots)) {
        if (find_slot(n)) continue;
        TPROFINET_Slot s;
        s.FSlotNum = n;
        slot_index_.append(SlotList, std::move(s));
    }
}

void TPROFINET_Device::Import_Module(const TModulesItemRef& ref) {
    ModuleRef m;
    // The ID index is used only while ReadInfoFromGSDML imports; otherwise a linear scan takes the
    // first module with that ID.
    if (module_ids_) {
        if (auto it = module_ids_->find(ref.FModuleItemTarget); it != module_ids_->end()) m = ModulesList[it->second];
    } else {
        for (const auto& c : ModulesList)
            if (c->FID == ref.FModuleItemTarget) {
                m = c;
                break;
            }
    }
    if (!m) return;
    // A Fixed list takes precedence; the Used list is read only together with an Allowed list.
    if (!ref.FFixedInSlots.empty()) {
        Import_Module_FixedinSlot(m, ref.FFixedInSlots);
    } else if (!ref.FAllowedInSlots.empty()) {
        Import_Module_AllowinSlot(m, ref.FAllowedInSlots);
        if (!ref.FUsedInSlots.empty()) Import_Module_UsedinSlot(m, ref.FUsedInSlots);
    }
}

void TPROFINET_Device::Import_Module_FixedinSlot(const ModuleRef& m, const std::string& list) {
    for (int32_t n : parse_slot_list(list)) {
        // An existing slot gets its offered list replaced and the module plugged.
        if (TPROFINET_Slot* s = find_slot(n)) {
            s->ModulesList = {m};
            s->plug(m);
            continue;
        }
        TPROFINET_Slot s;
        s.FSlotNum = n;
        s.ModulesList = {m};
        // The drop-down text is filled only when the scope asks for module texts.
        if (module_texts_) s.ModNameList = {m->name_text()};
        s.plug(m);
        slot_index_.append(SlotList, std::move(s));
    }
}

void TPROFINET_Device::Import_Module_AllowinSlot(const ModuleRef& m, const std::string& list) {
    for (int32_t n : parse_slot_list(list)) {
        // An existing slot offers one more module; a new slot starts unplugged.
        if (TPROFINET_Slot* s = find_slot(n)) {
            s->ModulesList.push_back(m);
            if (module_texts_) s->ModNameList.push_back(m->name_text());
            continue;
        }
        TPROFINET_Slot s;
        s.FSlotNum = n;
        s.ModulesList = {m};
        if (module_texts_) s.ModNameList = {m->name_text()};
        slot_index_.append(SlotList, std::move(s));
    }
}

void TPROFINET_Device::Import_Module_UsedinSlot(const ModuleRef& m, const std::string& list) {
    // Only slots that exist are plugged; a later Used reference replaces the plugged module.
    for (int32_t n : parse_slot_list(list))
        if (TPROFINET_Slot* s = find_slot(n)) s->plug(m);
}

// Example: send clocks {8, 16, 32} and ratios {1, 2, 4} give R = 3, and Index 4 picks 16 and 2.
// Their product, 32 units of 31.25 us (1 ms), is compared with the device's minimum interval.
bool TPROFINET_Device::CheckUpdateTime(int Index) {
    const size_t R = Values_ReductionRadio.size();
    if (R == 0 || Index < 0 || static_cast<size_t>(Index) / R >= Values_SendClock.size()) return false;
    const int32_t s = Values_SendClock[Index / R];
    const int32_t r = Values_ReductionRadio[Index % R];
    // The product is taken in 64 bits; a pair below the minimum is rejected and leaves the stored
    // clock and ratio unchanged.
    if (static_cast<int64_t>(s) * r < FMinDevInterval) return false;
    FSendClock = s;
    FReductionRadio = r;
    return true;
}

bool TPROFINET_Device::CheckAnswerTime(int Index, double& AnsTime) const {
    const size_t R = Values_ReductionRadio.size();
    const int u = FUpdateTime;
    double update;
    if (R != 0 && u >= 0 && static_cast<size_t>(u) / R < Values_SendClock.size())
        update = update_time_ms(Values_SendClock[u / R], Values_ReductionRadio[u % R]);
    else  // an index that a hand-edited file put out of range: the stored timing
        update = update_time_ms(FSendClock, FReductionRadio);
    // Example: a 1 ms update time gives 3 ms for Index 0. An 8 ms update time passes up to Index
    // 237 (8 × 240 = 1920) and fails at 238 (1928 ms). AnsTime is written even when the check
    // fails.
    AnsTime = update * (static_cast<double>(Index) + 3);
    return AnsTime <= kMaxAnswerTimeMs;
}

}  // namespace zv
