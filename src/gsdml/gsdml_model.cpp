// Read_ operations of the device-description model. Each one reads its
// attributes first, then its children in a fixed order; "chained" children stop
// the read at the first failure, the others are read whatever happens.
#include "gsdml/gsdml_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "gsdml/gsdml.h"
#include "gsdml/gsdml_read.h"
#include "text/text_util.h"

namespace zv {
using namespace gsdml_read;

namespace {

// One kind of repeated item: its element name and where it goes.
template <class T>
struct Into {
    const char* name;
    std::vector<T>& list;
    bool (T::*read)(GsdNode);
    // Reserves on top of the current size, since the list may already hold items.
    void reserve(size_t count) const { list.reserve(list.size() + count); }
    bool operator()(GsdNode c) const {
        // Read in place, as items() does: records and references are large to move.
        T& item = list.emplace_back();
        // A failed item is popped again, so the list holds only items that were read successfully;
        // the false then ends the visit in items_of.
        if ((item.*read)(c)) return true;
        list.pop_back();
        return false;
    }
};
// T is deduced from the member function pointer, so the call site names no type.
template <class T>
Into<T> into(const char* name, std::vector<T>& list, bool (T::*read)(GsdNode)) {
    return {name, list, read};
}

// One kind of item of a list that holds two kinds.
template <class T, class L>
struct IntoEither {
    const char* name;
    L& list;
    bool (T::*read)(GsdNode);
    bool operator()(GsdNode c) const {
        // The item is built on the heap and appended only after a successful read, so a failure
        // leaves the list as it was.
        auto item = std::make_unique<T>();
        if (!(item.get()->*read)(c)) return false;
        list.emplace_back(std::move(item));
        return true;
    }
    void reserve(size_t count) const { list.reserve(list.size() + count); }
};
template <class T, class A, class B>
IntoEither<T, EitherList<A, B>> into_either(const char* name, EitherList<A, B>& list, bool (T::*read)(GsdNode)) {
    return {name, list, read};
}

// Repeated items of several kinds in one visit, each node tested against every
// kind's name; a failed item stops the visit and fails the parent.
template <class... Kinds>
bool items_of(GsdNode parent, const Kinds&... kinds) {
    // Counted first, so that no list grows step by step.
    auto reserve = [&](const auto& kind) {
        // Counts the children that carry this kind's name, then reserves that many on top of the
        // list's current size.
        size_t count = 0;
        for (GsdNode c = parent.first_child(); c; c = c.next_sibling()) count += is_named(c, kind.name);
        kind.reserve(count);
    };
    (reserve(kinds), ...);
    // Each element child is read by the first kind whose name matches. The || fold stops at that
    // kind, so a name given twice is read only by the first. Children that match no kind are
    // skipped.
    for (GsdNode c = parent.first_child(); c; c = c.next_sibling()) {
        // Text, comment and other non-element nodes are passed over.
        if (c.type() != pugi::node_element) continue;
        const char* name = c.name();
        bool ok = true;
        (void)((std::strcmp(name, kinds.name) == 0 ? (ok = kinds(c), true) : false) || ...);
        // The first failing child ends the visit: items appended before it stay, and later
        // children are not read. Example: DataItem, a failing Channel, then DataItem keeps only
        // the first DataItem.
        if (!ok) return false;
    }
    return true;
}

// Items that live one level down, inside a holder element such as Assignments.
template <class... Kinds>
bool items_in(GsdNode parent, const char* holder, const Kinds&... kinds) {
    // A missing holder is no failure and adds nothing; a present one passes or fails with its
    // items.
    GsdNode h = find_child(parent, holder);
    return !h || items_of(h, kinds...);
}

}  // namespace

// ---------------------------------------------------------------- document and identity

bool TISO15745Reference::Read_ISO15745Reference(GsdNode n) {
    // Always returns true, whichever of these children are missing.
    FISO15745Part = find_child(n, "ISO15745Part").text().get();
    FISO15745Edition = find_child(n, "ISO15745Edition").text().get();
    FISO15745Technology = find_child(n, "ProfileTechnology").text().get();
    return true;
}

// The fixed children come first, then the optional reference whose result is ignored, then each
// IASInterfaceType in document order. The header read always succeeds, so the && in
// Decode_GSDML_Bytes always goes on to the body.
bool TProfileHeader::Read_ProfileHeader(GsdNode n) {
    FProfileIdentification = find_child(n, "ProfileIdentification").text().get();
    FProfileRevision = find_child(n, "ProfileRevision").text().get();
    FProfileName = find_child(n, "ProfileName").text().get();
    FProfileSource = find_child(n, "ProfileSource").text().get();
    FProfileClassID = find_child(n, "ProfileClassID").text().get();
    FProfileDate = find_child(n, "ProfileDate").text().get();
    child(n, "ISO15745Reference", ISO15745Reference, &TISO15745Reference::Read_ISO15745Reference);
    for (GsdNode c = n.first_child(); c; c = c.next_sibling())
        if (is_named(c, "IASInterfaceType")) IASInterfaceType.emplace_back(c.text().get());
    return true;
}

bool TDeviceIdentity::Read_DeviceIdentity(GsdNode n) {
    Attrs(n).num("VendorID", FVendorID).num("DeviceID", FDeviceID, 1);
    // attr_of_child takes the TextId attribute of the InfoText child, not the child's text.
    attr_of_child(n, "InfoText", "TextId", FInfoText);
    attr_of_child(n, "VendorName", "Value", FVendorName);
    return true;
}

bool TFamily::Read_Family(GsdNode n) {
    Attrs(n).text("MainFamily", FMainFamily).text("ProductFamily", FProductFamily);
    return true;
}

// Read_Family always returns true, so this fails only when required rejects a missing Family.
bool TDeviceFunction::Read_DeviceFunction(GsdNode n) { return required(n, "Family", Family, &TFamily::Read_Family); }

// ---------------------------------------------------------------- small leaf elements

bool TCertificationInfo::Read_CertificationInfo(GsdNode n) {
    // Leaf readers such as this one take attributes only and return true.
    Attrs(n).text("ConformanceClass", FConformanceClass)
        .text("ApplicationClass", FApplicationClass)
        .text("NetloadClass", FNetloadClass);
    return true;
}

bool TIOConfigData::Read_IOConfigData(GsdNode n) {
    Attrs(n).num("MaxInputLength", FMaxInputLength)
        .num("MaxOutputLength", FMaxOutputLength)
        .num("MaxDataLength", FMaxDataLength)
        .flag("ApplicationLengthIncludesIOxS", FApplicationLengthIncludesIOxS)
        .num("MaxApplicationInputLength", FMaxApplicationInputLength)
        .num("MaxApplicationOutputLength", FMaxApplicationOutputLength)
        .num("MaxApplicationDataLength", FMaxApplicationDataLength);
    return true;
}

bool TModulesItemRef::Read_ModuleItemRef(GsdNode n) {
    Attrs(n).text("ModuleItemTarget", FModuleItemTarget)
        .text("AllowedInSlots", FAllowedInSlots)
        .text("UsedInSlots", FUsedInSlots)
        .text("FixedInSlots", FFixedInSlots);
    return true;
}

bool TUseableModules::Read_UseableModules(GsdNode n) {
    return items(n, "ModuleItemRef", ModuleItemRefList, &TModulesItemRef::Read_ModuleItemRef);
}

bool TSubslotItem::Read_SubslotItem(GsdNode n) {
    Attrs(n).num("SubslotNumber", FSubslotNumber).text("TextId", FTextId);
    return true;
}

bool TSubslotList::Read_SubslotList(GsdNode n) {
    return items(n, "SubslotItem", SubslotItemList, &TSubslotItem::Read_SubslotItem);
}

bool TSlotItem::Read_SlotItem(GsdNode n) {
    Attrs(n).num("SlotNumber", FSlotNumber).text("TextId", FTextId);
    return true;
}

bool TSlotList::Read_SlotList(GsdNode n) { return items(n, "SlotItem", SlotItemList, &TSlotItem::Read_SlotItem); }

bool TSlotGroup::Read_SlotGroup(GsdNode n) {
    Attrs(n).text("SlotList", FSlotList).text("Name", FName).text("InfoText", FInfoText);
    return true;
}

bool TSlotGroups::Read_SlotGroups(GsdNode n) {
    return items(n, "SlotGroup", SlotGroupList, &TSlotGroup::Read_SlotGroup);
}

bool TFieldbusIntegrationSlots::Read_FieldbusIntegrationSlots(GsdNode n) {
    Attrs(n).num("MaxSupported", FMaxSupported, 1).text("Range", FRange);
    return true;
}

bool TRequest::Read_Request(GsdNode n) {
    Attrs(n).num("API", FAPI).num("APStructureIdentifier", FAPStructureIdentifier);
    return true;
}

bool TARVendorBlock::Read_ARVendorBlock(GsdNode n) { return items(n, "Request", RequestList, &TRequest::Read_Request); }

bool TSystemRedundancy::Read_SystemRedundancy(GsdNode n) {
    Attrs(n).text("DeviceType", FDeviceType)
        .num("MaxSwitchOverTime", FMaxSwitchOverTime, 1)
        .flag("PrimaryAR_OnBothNAPsSupported", FPrimaryAR_OnBothNAPsSupported)
        .flag("RT_InputOnBackupAR_Supported", FRT_InputOnBackupAR_Supported)
        .num("NumberOfAR_Sets", FNumberOfAR_Sets, 1)
        .num("MinRDHT", FMinRDHT, 1)
        .flag("DataInvalidOnBackupAR_Supported", FDataInvalidOnBackupAR_Supported)
        .num("S2MaxInputOnBackupDelay", FS2MaxInputOnBackupDelay, 1)
        .num("R2MaxInputOnBackupDelay", FR2MaxInputOnBackupDelay, 1);
    return true;
}

bool TTimingPropertiesAppRel::Read_TimingProperties(GsdNode n) {
    // These lists are kept as text and are not the ones access_point_timing reads; it takes them
    // from the interface submodule's TimingProperties.
    Attrs(n).text("SendClock", FSendClock).text("ReductionRatio", FReductionRatio);
    return true;
}

bool TApplicationRelations::Read_ApplicationRelations(GsdNode n) {
    Attrs(n).num("AR_BlockVersion", FAR_BlockVersion)
        .num("IOCR_BlockVersion", FIOCR_BlockVersion)
        .num("AlarmCR_BlockVersion", FAlarmCR_BlockVersion)
        .num("SubmoduleDataBlockVersion", FSubmoduleDataBlockVersion);
    // The attributes are taken in any case; the optional TimingProperties decides the result.
    return child(n, "TimingProperties", TimingProperties, &TTimingPropertiesAppRel::Read_TimingProperties);
}

bool TGraphicItemRef::Read_GraphicItemRef(GsdNode n) {
    // Files write the kind as Type; TypeGraph is taken too and wins when both are there.
    Attrs(n).text("Type", FTypeGraph).text("TypeGraph", FTypeGraph).text("GraphicItemTarget", FGraphicItemTarget);
    return true;
}

bool TGraphics::Read_Graphics(GsdNode n) {
    return items(n, "GraphicItemRef", GraphicItemRefList, &TGraphicItemRef::Read_GraphicItemRef);
}

bool TModuleInfo::Read_ModuleInfo(GsdNode n) {
    Attrs(n).text("CategoryRef", FCategoryRef).text("SubCategory1Ref", FSubCategory1Ref);
    // Name and InfoText are required. A missing one fails ModuleInfo before the later fields are
    // read, so those fields keep the values they had.
    if (!required_attr_of_child(n, "Name", "TextId", FName)) return false;
    if (!required_attr_of_child(n, "InfoText", "TextId", FInfoText)) return false;
    attr_of_child(n, "VendorName", "Value", FVendorName);
    attr_of_child(n, "OrderNumber", "Value", FOrderNumber);
    attr_of_child(n, "HardwareRelease", "Value", FHardwareRelease);
    attr_of_child(n, "SoftwareRelease", "Value", FSoftwareRelease);
    // Family is optional, and its read always succeeds.
    return child(n, "Family", Family, &TFamily::Read_Family);
}

// ---------------------------------------------------------------- cyclic data

bool TBitDataItem::Read_BitDataItem(GsdNode n) {
    Attrs(n).num("BitOffset", FBitOffset).text("TextId", FTextId);
    return true;
}

bool TDataItem::Read_DataItem(GsdNode n) {
    Attrs(n).text("DataType", FDataType)
        .num("Length", FLength)
        .flag("UseAsBits", FUseAsBits)
        .flag("Subordinate", FSubordinate)
        .text("TextId", FTextId);
    // The attributes are taken first; the result is that of the BitDataItem children.
    return items(n, "BitDataItem", BitDataItemList, &TBitDataItem::Read_BitDataItem);
}

// An explicit positive Length wins; otherwise the byte size comes from the DataType name, and an
// unknown type counts 0. Example: Length 0 with DataType Float32+Status8 gives 5, and an
// OctetString without Length gives 0.
int TDataItem::GetLenData() const {
    if (FLength > 0) return FLength;
    // The table is built once, on the first call that reaches it.
    static const std::unordered_map<std::string_view, int> kTypeLength = {
        {"Integer8", 1}, {"Unsigned8", 1}, {"Boolean", 1}, {"Unsigned8_S", 1},
        {"Integer16", 2}, {"Unsigned16", 2}, {"Unsigned8+Unsigned8", 2}, {"Unsigned16_S", 2},
        {"Integer16_S", 2}, {"N2", 2}, {"V2", 2}, {"L2", 2}, {"R2", 2}, {"T2", 2}, {"D2", 2},
        {"E2", 2}, {"X2", 2}, {"Unipolar2.16", 2},
        {"OctetString2+Unsigned8", 3},
        {"Integer32", 4}, {"Unsigned32", 4}, {"Float32", 4}, {"TimeOfDay without date indication", 4},
        {"TimeDifference without date indication", 4}, {"F_MessageTrailer4Byte", 4}, {"N4", 4},
        {"T4", 4}, {"C4", 4}, {"X4", 4},
        {"Float32+Status8", 5}, {"Float32+Unsigned8", 5}, {"F_MessageTrailer5Byte", 5},
        {"TimeOfDay with date indication", 6}, {"TimeDifference with date indication", 6},
        {"Date", 7},
        {"Integer64", 8}, {"Unsigned64", 8}, {"Float64", 8}, {"NetworkTime", 8},
        {"NetworkTimeDifference", 8}, {"TimeStampDifferenceShort", 8},
        {"TimeStamp", 6}, {"TimeStampDifference", 6},
    };
    auto it = kTypeLength.find(FDataType);
    return it == kTypeLength.end() ? 0 : it->second;
}

bool TData::Read_Data(GsdNode n) {
    Attrs(n).num("BitOffset", FBitOffset).num("BitLength", FBitLength);
    return true;
}

bool TQuality::Read_Quality(GsdNode n) {
    Attrs(n).num("BitOffset", FBitOffset).text("Format", FFormat).flag("OppositeDirection", FOppositeDirection);
    return true;
}

bool TChannel::Read_Channel(GsdNode n) {
    Attrs(n).num("Number", FNumber);
    // Data is required and Quality optional; a missing Data stops the read before Quality is
    // looked at.
    return required(n, "Data", Data, &TData::Read_Data) && child(n, "Quality", Quality, &TQuality::Read_Quality);
}

bool TInputOutput::Read_InputOutput(GsdNode n) {
    Attrs(n).text("Consistency", FConsistency);
    // DataItem and Channel may be mixed in any order; each goes to its own list in document order.
    return items_of(n, into("DataItem", DataItemList, &TDataItem::Read_DataItem),
                    into("Channel", ChannelList, &TChannel::Read_Channel));
}

bool TIOData::Read_IOData(GsdNode n) {
    Attrs(n).num("F_IO_StructureDescVersion", FF_IO_StructureDescVersion)
        .num("F_IO_StructureDescCRC", FF_IO_StructureDescCRC);
    // A failing Input keeps Output from being read.
    return child(n, "Input", Input, &TInputOutput::Read_InputOutput) &&
           child(n, "Output", Output, &TInputOutput::Read_InputOutput);
}

namespace {
// A missing Input or Output counts 0. Only DataItems count, each through GetLenData. Example: an
// Unsigned16 and a Float32 without Length sum to 6.
int data_length(const std::unique_ptr<TInputOutput>& io) {
    int sum = 0;
    if (io)
        for (const TDataItem& d : io->DataItemList) sum += d.GetLenData();
    return sum;
}
}  // namespace

int TIOData::Get_Input() const { return data_length(Input); }
int TIOData::Get_Output() const { return data_length(Output); }

bool TIsochroneMode::Read_IsochroneMode(GsdNode n) {
    Attrs(n).num("T_DC_Base", FT_DC_Base)
        .num("T_DC_Min", FT_DC_Min)
        .num("T_DC_Max", FT_DC_Max)
        .num("T_IO_Base", FT_IO_Base)
        .num("T_IO_InputMin", FT_IO_InputMin)
        .num("T_IO_OutputMin", FT_IO_OutputMin)
        .flag("IsochroneModeRequired", FIsochroneModeRequired);
    return true;
}

bool TSlotCluster::Read_SlotCluster(GsdNode n) {
    Attrs(n).num("Count", FCount).num("FieldbusType", FFieldbusType);
    return true;
}

bool TObserver::Read_Observer(GsdNode n) {
    // Type and TypeObserver both land in FTypeObserver; TypeObserver is read second and wins when
    // both are present.
    Attrs(n).text("Type", FTypeObserver).text("TypeObserver", FTypeObserver);
    return true;
}

bool TReportingSystemEvents::Read_ReportingSystemEvents(GsdNode n) {
    return items(n, "Observer", ObserverList, &TObserver::Read_Observer);
}

// ---------------------------------------------------------------- parameter records

bool TRecordDataConst::Read_Const(GsdNode n) {
    Attrs(n).text("Data", FData).num("ByteOffset", FByteOffset);
    return true;
}

bool TRecordDataReference::Read_RecordDataReference(GsdNode n) {
    Attrs(n).text("ID", FID)
        .text("TextId", FTextId)
        .text("ValueItemTarget", FValueItemTarget)
        .num("ByteOffset", FByteOffset)
        .num("BitOffset", FBitOffset)
        .text("DataType", FDataType)
        .num("Length", FLength)
        .num("BitLength", FBitLength)
        .text("DefaultValue", FDefaultValue)
        .text("AllowedValues", FAllowedValues)
        .flag("Changeable", FChangeable)
        .flag("Visible", FVisible);
    return true;
}

bool TParameterRecordDataItem::Read_ParameterRecordDataItem(GsdNode n) {
    Attrs(n).num("Index", FIndex_)
        .num("TransferSequence", FTransferSequence)
        .flag("ChangeableWithBump", FChangeableWithBump)
        .num("Length", FLen);
    // The record's bytes are made from its length: a hostile length must not
    // make the program allocate gigabytes.
    if (FLen < 0 || FLen > kMaxRecordLength) {
        // The refusal goes into gsdml_read's shared state, so read_gsdml_profile fails the file
        // even if a parent ignores this false. Example: Length -3 is below 0 and is refused.
        refuse(n, std::string("Length \"") + n.attribute("Length").value() +
                            "\" is not a record length of 0 to " + std::to_string(kMaxRecordLength) + " bytes");
        return false;
    }
    // Name is optional for a parameter record.
    attr_of_child(n, "Name", "TextId", FName);
    // Const and Ref children may be mixed; each list keeps document order.
    return items_of(n, into("Const", RecordDataConstList, &TRecordDataConst::Read_Const),
                    into("Ref", RecordDataReferenceList, &TRecordDataReference::Read_RecordDataReference));
}

std::string TParameterRecordDataItem::GetConstData() const {
    // A record of length 0 has no bytes and gives an empty string.
    if (FLen <= 0) return {};
    // Bytes that no Const sets stay 0.
    std::vector<uint8_t> bytes(static_cast<size_t>(FLen), 0);
    // Consts are applied in list order, so a later one overwrites bytes an earlier one set.
    for (const TRecordDataConst& c : RecordDataConstList) {
        int64_t j = 0;
        std::string_view rest = c.FData;
        while (true) {
            size_t comma = rest.find(',');
            // With no comma left, substr takes the rest as the last value.
            int32_t v = gsdml_int_or(trim(rest.substr(0, comma)), -1);
            // Values outside 0..255, or tokens that are not numbers, are skipped and do not
            // advance j. Example: FLen 4, ByteOffset 1 and Data "1,2,300,3" set bytes 1, 2 and 3
            // to 1, 2 and 3, giving 0x00,0x01,0x02,0x03.
            if (v >= 0 && v <= 255) {
                int64_t pos = static_cast<int64_t>(c.FByteOffset) + j++;
                // Positions before 0 or past the record's end are dropped. int64_t keeps offset
                // plus count from overflowing int.
                if (pos >= 0 && pos < FLen) bytes[static_cast<size_t>(pos)] = static_cast<uint8_t>(v);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    std::string out;
    // Each byte takes five characters: 0x, two hex digits and a comma.
    out.reserve(bytes.size() * 5);
    // Eight characters hold the longest piece, ",0xFF", together with its terminating zero.
    char buf[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",0x%02X" : "0x%02X", bytes[i]);
        out += buf;
    }
    return out;
}

template <class V>
bool TF_Param<V>::Read_F_Param(GsdNode n) {
    Attrs a(n);
    if constexpr (std::is_same_v<V, std::string>)
        a.text("DefaultValue", FDefaultValue);
    else
        a.num("DefaultValue", FDefaultValue);
    a.text("AllowedValues", FAllowedValues).flag("Changeable", FChangeable).flag("Visible", FVisible);
    return true;
}

namespace {
template <class T>
bool f_required(GsdNode n, const char* name, T& obj) {
    // A missing element notes a failure on the parent and returns false. A present one returns its
    // read, which always succeeds.
    GsdNode c = find_child(n, name);
    if (!c) note_failure(n, std::string("required element ") + name + " is missing");
    return c && obj.Read_F_Param(c);
}
template <class T>
void f_optional(GsdNode n, const char* name, std::unique_ptr<T>& obj) {
    // The object exists only when the element does, so a null pointer means the parameter is
    // absent.
    if (GsdNode c = find_child(n, name)) {
        obj = std::make_unique<T>();
        obj->Read_F_Param(c);
    }
}
}  // namespace

bool TF_ParameterRecordDataItem::Read_F_ParameterRecordDataItem(GsdNode n) {
    Attrs(n).num("F_ParamDescCRC", FF_ParamDescCRC)
        .text("F_SupportedParameters", FF_SupportedParameters)
        .num("Index", FIndex)
        .num("TransferSequence", FTransferSequence)
        .flag("ChangeableWithBump", FChangeableWithBump);
    // The required parameters are checked in this order and the first missing one stops the read.
    // F_CRC_Seed and F_Passivation are therefore read only after the first three are found.
    if (!f_required(n, "F_Check_iPar", F_Check_iPar) || !f_required(n, "F_SIL", F_SIL) ||
        !f_required(n, "F_CRC_Length", F_CRC_Length))
        return false;
    f_optional(n, "F_CRC_Seed", F_CRC_Seed);
    f_optional(n, "F_Passivation", F_Passivation);
    if (!f_required(n, "F_Block_ID", F_Block_ID) || !f_required(n, "F_Par_Version", F_Par_Version) ||
        !f_required(n, "F_Source_Add", F_Source_Add) || !f_required(n, "F_Dest_Add", F_Dest_Add) ||
        !f_required(n, "F_WD_Time", F_WD_Time) || !f_required(n, "F_Par_CRC", F_Par_CRC))
        return false;
    // F_iPar_CRC is read only when every required parameter is present.
    f_optional(n, "F_iPar_CRC", F_iPar_CRC);
    return true;
}

bool TRecordDataList::Read_RecordDataList(GsdNode n) {
    {
        // The block limits the IgnoredResult guard to the F_ParameterRecordDataItem child; the
        // ParameterRecordDataItem list that follows decides the result.
        IgnoredResult ignored;
        child(n, "F_ParameterRecordDataItem", F_ParameterRecordDataItem,
              &TF_ParameterRecordDataItem::Read_F_ParameterRecordDataItem);
    }
    return items(n, "ParameterRecordDataItem", ParameterRecordDataItemList,
                 &TParameterRecordDataItem::Read_ParameterRecordDataItem);
}

bool TAssign::Read_Assign(GsdNode n) {
    Attrs(n).text("TextId", FTextId).text("Content", FContent);
    return true;
}

bool TValueItem::Read_ValueItem(GsdNode n) {
    Attrs(n).text("ID", FID);
    attr_of_child(n, "Help", "TextId", FHelp);
    // Assign items sit inside an Assignments holder; without one the list stays empty and the read
    // succeeds.
    return items_in(n, "Assignments", into("Assign", AssignmentsList, &TAssign::Read_Assign));
}

bool TValueList::Read_ValueList(GsdNode n) {
    return items(n, "ValueItem", ValueItemList, &TValueItem::Read_ValueItem);
}

// ---------------------------------------------------------------- energy profile

bool TEnergySavingModeItem::Read_EnergySavingModeItem(GsdNode n) {
    Attrs(n).num("ID", FID)
        .num("TimeToPause", FTimeToPause)
        .num("RTTO", FRTTO)
        .num("TimeMinLengthOfStay", FTimeMinLengthOfStay)
        .real("PowerConsumption", FPowerConsumption)
        .real("EnergyConsumptionToDestination", FEnergyConsumptionToDestination)
        .real("EnergyConsumptionToOperation", FEnergyConsumptionToOperation);
    return true;
}

bool TEnergySavingModeList::Read_EnergySavingModeList(GsdNode n) {
    return items(n, "EnergySavingModeItem", EnergySavingModeItemList, &TEnergySavingModeItem::Read_EnergySavingModeItem);
}

bool TMeasurementValue::Read_MeasurementValue(GsdNode n) {
    Attrs(n).num("ID", FID).num("AccuracyDomain", FAccuracyDomain).num("AccuracyClass", FAccuracyClass);
    return true;
}

bool TMeasurementItem::Read_MeasurementItem(GsdNode n) {
    // Number is read strictly: a value that does not convert fails the item before its
    // MeasurementValues are read.
    if (!Attrs(n).strict("Number", FNumber).ok()) return false;
    return items(n, "MeasurementValue", MeasurementValueList, &TMeasurementValue::Read_MeasurementValue);
}

bool TMeasurementList::Read_MeasurementList(GsdNode n) {
    return items(n, "MeasurementItem", MeasurementItemList, &TMeasurementItem::Read_MeasurementItem);
}

bool TPROFIenergy::Read_PROFIenergy(GsdNode n) {
    Attrs(n).text("ProfileVersion", FProfileVersion)
        .text("EntityClass", FEntityClass)
        .text("EntitySubclass", FEntitySubclass)
        .flag("DynamicTimeAndEnergyValues", FDynamicTimeAndEnergyValues)
        .flag("PESAP_uses_PROFIenergyASE", FPESAP_uses_PROFIenergyASE);
    // The energy saving modes are read first; if they fail, MeasurementList is skipped.
    return child(n, "EnergySavingModeList", EnergySavingModeList, &TEnergySavingModeList::Read_EnergySavingModeList) &&
           child(n, "MeasurementList", MeasurementList, &TMeasurementList::Read_MeasurementList);
}

// ---------------------------------------------------------------- submodules

bool TSubmoduleItemBase::read_base_attributes(GsdNode n) {
    // Shared by SubmoduleItem and VirtualSubmoduleItem; it always returns true, so callers ignore
    // its result.
    Attrs(n).text("ID", FID)
        .num("SubmoduleIdentNumber", FSubmoduleIdentNumber)
        .num("API", FAPI)
        .flag("PROFIsafeSupported", FPROFIsafeSupported)
        .text("Writeable_IM_Records", FWriteable_IM_Records)
        .flag("IM5_Supported", FIM5_Supported)
        .num("Max_iParameterSize", FMax_iParameterSize)
        .num("SubsysModuleDirIndex", FSubsysModuleDirIndex)
        .text("SupportedSubstitutionModes", FSupportedSubstitutionModes)
        .flag("MayIssueProcessAlarm", FMayIssueProcessAlarm);
    return true;
}

bool TSubmoduleItemBase::read_base_children(GsdNode n) {
    // IOData is required. The optional children follow in a fixed order, and the first failure
    // stops the rest.
    return required(n, "IOData", IOData, &TIOData::Read_IOData) &&
           child(n, "RecordDataList", RecordDataList, &TRecordDataList::Read_RecordDataList) &&
           child(n, "ModuleInfo", ModuleInfo, &TModuleInfo::Read_ModuleInfo) &&
           child(n, "Graphics", Graphics, &TGraphics::Read_Graphics) &&
           child(n, "IsochroneMode", IsochroneMode, &TIsochroneMode::Read_IsochroneMode) &&
           child(n, "SlotCluster", SlotCluster, &TSlotCluster::Read_SlotCluster) &&
           child(n, "PROFIenergy", PROFIenergy, &TPROFIenergy::Read_PROFIenergy) &&
           child(n, "ReportingSystemEvents", ReportingSystemEvents,
                 &TReportingSystemEvents::Read_ReportingSystemEvents);
}

bool TSubmoduleItem::Read_SubmoduleItem(GsdNode n) {
    // The shared attributes come first, then this kind's own, then the children.
    read_base_attributes(n);
    Attrs(n).text("RequiredSchemaVersion", FRequiredSchemaVersion);
    return read_base_children(n);
}

bool TVirtualSubmoduleItem::Read_VirtualSubmoduleItem(GsdNode n) {
    read_base_attributes(n);
    Attrs(n).text("FixedInSubslots", FFixedInSubslots);
    return read_base_children(n);
}

bool TVirtualSubmoduleList::Read_VirtualSubmoduleList(GsdNode n) {
    return items(n, "VirtualSubmoduleItem", VirtualSubmoduleItelList, &TVirtualSubmoduleItem::Read_VirtualSubmoduleItem);
}

bool TSubmoduleItemRef::Read_SubmoduleItemRef(GsdNode n) {
    Attrs(n).text("SubmoduleItemTarget", FSubmoduleItemTarget)
        .text("AllowedInSubslots", FAllowedInSubslots)
        .text("UsedInSubslots", FUsedInSubslots)
        .text("FixedInSubslots", FFixedInSubslots);
    return true;
}

bool TUseableSubmodules::Read_UseableSubmodules(GsdNode n) {
    return items(n, "SubmoduleItemRef", SubmoduleItemRefList, &TSubmoduleItemRef::Read_SubmoduleItemRef);
}

// ---------------------------------------------------------------- interface and ports

bool TGeneral::Read_General(GsdNode n) {
    attr_of_child(n, "DCP_FlashOnceSignalUnit", "TextId", FDCP_FlashOnceSignalUnit);
    return true;
}

bool TTimingProperties::Read_TimingProperties(GsdNode n) {
    // This is the TimingProperties that access_point_timing takes SendClock and ReductionRatio
    // from, as text to be split later.
    Attrs(n).text("SendClock", FSendClock)
        .text("ReductionRatio", FReductionRatio)
        .text("ReductionRatioPow2", FReductionRatioPow2)
        .num("PreferredSendClock", FPreferredSendClock);
    return true;
}

bool TRT_Class3TimingProperties::Read_RT_Class3TimingProperties(GsdNode n) {
    Attrs(n).text("SendClock", FSendClock)
        .text("ReductionRatio", FReductionRatio)
        .text("ReductionRatioPow2", FReductionRatioPow2)
        .num("MaxReductionRatioIsochroneMode", FMaxReductionRatioIsochroneMode)
        .num("PreferredSendClock", FPreferredSendClock);
    return true;
}

bool TApplicationRelationsIntSubItem::Read_ApplicationRelations(GsdNode n) {
    // Attributes first; of the two timing children, RT_Class3 is read only when the first
    // succeeds.
    Attrs(n).text("StartupMode", FStartupMode)
        .num("NumberOfAdditionalInputCR", FNumberOfAdditionalInputCR)
        .num("NumberOfAdditionalOutputCR", FNumberOfAdditionalOutputCR)
        .num("NumberOfAdditionalMulticastProviderCR", FNumberOfAdditionalMulticastProviderCR)
        .num("NumberOfMulticastConsumerCR", FNumberOfMulticastConsumerCR)
        .flag("PullModuleAlarmSupported", FPullModuleAlarmSupported)
        .num("NumberOfAR", FNumberOfAR);
    return child(n, "TimingProperties", TimingProperties, &TTimingProperties::Read_TimingProperties) &&
           child(n, "RT_Class3TimingProperties", RT_Class3TimingProperties,
                 &TRT_Class3TimingProperties::Read_RT_Class3TimingProperties);
}

bool TRT_Class3Properties::Read_RT_Class3Properties(GsdNode n) {
    Attrs(n).text("StartupMode", FStartupMode)
        .text("ForwardingMode", FForwardingMode)
        .num("MaxBridgeDelay", FMaxBridgeDelay)
        .num("MaxBridgeDelayFFW", FMaxBridgeDelayFFW)
        .num("MaxDFP_Feed", FMaxDFP_Feed)
        .num("MaxDFP_Frames", FMaxDFP_Frames)
        .flag("AlignDFP_Subframes", FAlignDFP_Subframes)
        .flag("DFP_OutboundTruncationSupported", FDFP_OutboundTruncationSupported)
        .flag("DFP_RedundantPathLayoutSupported", FDFP_RedundantPathLayoutSupported)
        .num("MaxNumberIR_FrameData", FMaxNumberIR_FrameData)
        .num("MaxRangeIR_FrameID", FMaxRangeIR_FrameID)
        .text("FragmentationType", FFragmentationType)
        .num("MaxRedPeriodLength", FMaxRedPeriodLength)
        .num("MinFSO", FMinFSO)
        .num("MinRTC3_Gap", FMinRTC3_Gap)
        .num("MinYellowTime", FMinYellowTime)
        .num("YellowSafetyMargin", FYellowSafetyMargin)
        .num("MaxRetentionTime", FMaxRetentionTime);
    return true;
}

bool TSynchronisationMode::Read_SynchronisationMode(GsdNode n) {
    Attrs(n).text("SupportedRole", FSupportedRole)
        .num("MaxLocalJitter", FMaxLocalJitter)
        .num("T_PLL_MAX", FT_PLL_MAX)
        .num("PeerToPeerJitter", FPeerToPeerJitter)
        .text("SupportedSyncProtocols", FSupportedSyncProtocols);
    return true;
}

bool TInterconnection::Read_Interconnection(GsdNode n) {
    Attrs(n).text("SupportedMRP_InterconnRole", FSupportedMRP_InterconnRole)
        .num("MaxMRP_InterconnInstances", FMaxMRP_InterconnInstances);
    return true;
}

bool TMediaRedundancy::Read_MediaRedundancy(GsdNode n) {
    Attrs(n).text("SupportedRole", FSupportedRole)
        .text("SupportedMultipleRole", FSupportedMultipleRole)
        .num("MaxMRP_Instances", FMaxMRP_Instances)
        .flag("MRPD_Supported", FMRPD_Supported)
        .flag("MRT_Supported", FMRT_Supported)
        .flag("AdditionalProtocolsSupported", FAdditionalProtocolsSupported)
        .flag("AdditionalForwardingRulesSupported", FAdditionalForwardingRulesSupported);
    return child(n, "Interconnection", Interconnection, &TInterconnection::Read_Interconnection);
}

bool TInterfaceSubmoduleItem::Read_InterfaceSubmoduleItem(GsdNode n) {
    // Every interface attribute is taken before any child; the children then stop at the first
    // failure.
    Attrs(n).text("ID", FID)
        .num("SubmoduleIdentNumber", FSubmoduleIdentNumber)
        .text("TextId", FTextId)
        .num("SubslotNumber", FSubslotNumber)
        .text("SupportedRT_Class", FSupportedRT_Class)
        .text("SupportedRT_Classes", FSupportedRT_Classes)
        .flag("IsochroneModeSupported", FIsochroneModeSupported)
        .text("IsochroneModeInRT_Classes", FIsochroneModeInRT_Classes)
        .text("SupportedProtocols", FSupportedProtocols)
        .flag("NetworkComponentDiagnosisSupported", FNetworkComponentDiagnosisSupported)
        .flag("DCP_HelloSupported", FDCP_HelloSupported)
        .flag("PTP_BoundarySupported", FPTP_BoundarySupported)
        .flag("DCP_BoundarySupported", FDCP_BoundarySupported)
        .flag("MulticastBoundarySupported", FMulticastBoundarySupported)
        .flag("ParameterizationDisallowed", FParameterizationDisallowed)
        .flag("DelayMeasurementSupported", FDelayMeasurementSupported)
        .text("Writeable_IM_Records", FWriteable_IM_Records)
        .flag("IM5_Supported", FIM5_Supported)
        .num("MaxFrameStartTime", FMaxFrameStartTime)
        .num("MinNRT_Gap", FMinNRT_Gap)
        .flag("PDEV_CombinedObjectSupported", FPDEV_CombinedObjectSupported)
        .flag("UsesStaticARP_CacheEntries", FUsesStaticARP_CacheEntries);
    return child(n, "General", General, &TGeneral::Read_General) &&
           child(n, "RecordDataList", RecordDataList, &TRecordDataList::Read_RecordDataList) &&
           child(n, "RT_Class3Properties", RT_Class3Properties, &TRT_Class3Properties::Read_RT_Class3Properties) &&
           child(n, "SynchronisationMode", SynchronisationMode, &TSynchronisationMode::Read_SynchronisationMode) &&
           child(n, "ApplicationRelations", ApplicationRelationsIntSubItem,
                 &TApplicationRelationsIntSubItem::Read_ApplicationRelations) &&
           child(n, "MediaRedundancy", MediaRedundancy, &TMediaRedundancy::Read_MediaRedundancy);
}

bool TMAUTypeItem::Read_MAUTypeItem(GsdNode n) {
    Attrs(n).num("Value", FValue).num("Extension", FExtension).flag("AdjustSupported", FAdjustSupported);
    return true;
}

bool TMAUTypeList::Read_MAUTypeList(GsdNode n) {
    // ExtensionSupported belongs to the list itself and is read before its MAUTypeItems.
    Attrs(n).flag("ExtensionSupported", FExtensionSupported);
    return items(n, "MAUTypeItem", MAUTypeItemList, &TMAUTypeItem::Read_MAUTypeItem);
}

bool TPortSubmoduleItemBase::read_base_attributes(GsdNode n) {
    // Returns ok(); MaxPortTxDelay and MaxPortRxDelay are the strict attributes here, so a value
    // that does not convert makes it false.
    return Attrs(n)
        .text("ID", FID)
        .num("SubmoduleIdentNumber", FSubmoduleIdentNumber)
        .text("MAUType", FMAUType)
        .text("MAUTypes", FMAUTypes)
        .text("FiberOpticTypes", FFiberOpticTypes)
        .strict("MaxPortTxDelay", FMaxPortTxDelay)
        .strict("MaxPortRxDelay", FMaxPortRxDelay)
        .flag("PortDeactivationSupported", FPortDeactivationSupported)
        .text("LinkStateDiagnosisCapability", FLinkStateDiagnosisCapability)
        .flag("PowerBudgetControlSupported", FPowerBudgetControlSupported)
        .flag("SupportsRingportConfig", FSupportsRingportConfig)
        .flag("IsDefaultRingport", FIsDefaultRingport)
        .flag("SupportsMRP_InterconnPortConfig", FSupportsMRP_InterconnPortConfig)
        .flag("ParameterizationDisallowed", FParameterizationDisallowed)
        .text("Writeable_IM_Records", FWriteable_IM_Records)
        .flag("IM5_Supported", FIM5_Supported)
        .flag("CheckMAUTypeSupported", FCheckMAUTypeSupported)
        .flag("CheckMAUTypeDifferenceSupported", FCheckMAUTypeDifferenceSupported)
        .flag("ShortPreamble100MBitSupported", FShortPreamble100MBitSupported)
        .ok();
}

void TPortSubmoduleItemBase::read_base_children(GsdNode n) {
    // Both children are read under the guard, and the function returns nothing, so their results
    // never reach the port's result.
    IgnoredResult ignored;
    child(n, "MAUTypeList", MAUTypeList, &TMAUTypeList::Read_MAUTypeList);
    child(n, "RecordDataList", RecordDataList, &TRecordDataList::Read_RecordDataList);
}

bool TPortSubmoduleItem::Read_PortSubmoduleItem(GsdNode n) {
    bool ok = read_base_attributes(n);
    // A failed strict conversion ends the attribute reading, as for any element.
    if (!ok) return false;
    // The port's own attributes and children are read only after the base attributes pass; from
    // there on the port always succeeds.
    Attrs(n).num("SubslotNumber", FSubslotNumber).text("TextId", FTextId);
    read_base_children(n);
    return true;
}

bool TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList(GsdNode n) {
    // The interface is required; ports are read only when it was read.
    return required(n, "InterfaceSubmoduleItem", InterfaceSubmoduleItem,
                    &TInterfaceSubmoduleItem::Read_InterfaceSubmoduleItem) &&
           items(n, "PortSubmoduleItem", PortSubmoduleItemList, &TPortSubmoduleItem::Read_PortSubmoduleItem);
}

const std::string& TSubmoduleListEntry::FID() const {
    // Every alternative of the variant has FID, so one generic lambda serves both; the returned
    // reference points into the entry.
    return std::visit([](const auto& s) -> const std::string& { return s.FID; }, item);
}

uint32_t TSubmoduleListEntry::FSubmoduleIdentNumber() const {
    return std::visit([](const auto& s) { return s.FSubmoduleIdentNumber; }, item);
}

const TRecordDataList* TSubmoduleListEntry::RecordDataList() const {
    // A SubmoduleItem holds its list by pointer, null when absent. A port holds it by value, so
    // for a port the result is never null.
    if (const TSubmoduleItem* s = submodule()) return s->RecordDataList.get();
    return &port()->RecordDataList;
}

bool TSubmoduleList::Read_SubmoduleList(GsdNode n) {
    // Submodules and ports are read into a local and moved into the variant list, keeping document
    // order. Other elements are skipped, and the first failure stops the read with earlier entries
    // kept.
    for (GsdNode c = n.first_child(); c; c = c.next_sibling()) {
        if (is_named(c, "SubmoduleItem")) {
            TSubmoduleItem s;
            if (!s.Read_SubmoduleItem(c)) return false;
            SubmoduleList.push_back({std::move(s)});
        } else if (is_named(c, "PortSubmoduleItem")) {
            TPortSubmoduleItem p;
            if (!p.Read_PortSubmoduleItem(c)) return false;
            SubmoduleList.push_back({std::move(p)});
        }
    }
    return true;
}

const TSubmoduleListEntry* TSubmoduleList::Get_SubmoduleItem(const std::string& Submodule_ID) const {
    // Linear search: the first entry with that ID wins, and nullptr is returned when there is
    // none.
    for (const TSubmoduleListEntry& e : SubmoduleList)
        if (e.FID() == Submodule_ID) return &e;
    return nullptr;
}

// ---------------------------------------------------------------- access points and modules

bool TDeviceAccessPointItem::read_head(GsdNode n) {
    // All head attributes are taken before ModuleInfo is checked, so they are set even on an
    // access point that fails.
    Attrs(n).text("ID", FID)
        .num("ModuleIdentNumber", FModuleIdentNumber, 1)
        .text("PNIO_Version", FPNIO_Version)
        .text("PhysicalSlots", FPhysicalSlots)
        .num("MinDeviceInterval", FMinDeviceInterval)
        .text("ImplementationType", FImplementationType)
        .text("DNS_CompatibleName", FDNS_CompatibleName)
        .text("AddressAssignment", FAddressAssignment)
        .text("AllowedInSlots", FAllowedInSlots)
        .text("FixedInSlots", FFixedInSlots)
        .num("ObjectUUID_LocalIndex", FObjectUUID_LocalIndex)
        .text("RequiredSchemaVersion", FRequiredSchemaVersion)
        .flag("MultipleWriteSupported", FMultipleWriteSupported)
        .flag("IOXS_Required", FIOXS_Required)
        .text("PhysicalSubslots", FPhysicalSubslots)
        .num("RemoteApplicationTimeout", FRemoteApplicationTimeout)
        .num("MaxSupportedRecordSize", FMaxSupportedRecordSize)
        .num("PowerOnToCommReady", FPowerOnToCommReady)
        .flag("ParameterizationSpeedupSupported", FParameterizationSpeedupSupported)
        .flag("NameOfStationNotTransferable", FNameOfStationNotTransferable)
        .flag("SharedDeviceSupported", FSharedDeviceSupported)
        .flag("SharedInputSupported", FSharedInputSupported)
        .flag("DeviceAccessSupported", FDeviceAccessSupported)
        .num("NumberOfDeviceAccessAR", FNumberOfDeviceAccessAR)
        .num("NumberOfImplicitAR", FNumberOfImplicitAR)
        .text("WebServer", FWebServer)
        .flag("AutoConfigurationSupported", FAutoConfigurationSupported)
        .flag("CIR_Supported", FCIR_Supported)
        .flag("PrmBeginPrmEndSequenceSupported", FPrmBeginPrmEndSequenceSupported)
        .flag("LLDP_NoD_Supported", FLLDP_NoD_Supported)
        .text("ResetToFactoryModes", FResetToFactoryModes)
        .flag("IO_SupervisorSupported", FIO_SupervisorSupported)
        .flag("CheckDeviceID_Allowed", FCheckDeviceID_Allowed)
        .flag("PROFIenergyASE_Supported", FPROFIenergyASE_Supported)
        .flag("AdaptsRealIdentification", FAdaptsRealIdentification)
        .num("NumberOfSubmodules", FNumberOfSubmodules);

    // Only ModuleInfo and IOConfigData matter; whatever else fails is ignored.
    if (!required(n, "ModuleInfo", ModuleInfo, &TModuleInfo::Read_ModuleInfo)) return false;
    GsdNode io = find_child(n, "IOConfigData");
    // IOConfigData must exist but is not read here; Read_DeviceAccessPointItem reads it from the
    // same node.
    if (!io) {
        note_failure(n, "required element IOConfigData is missing");
        return false;
    }
    return true;
}

bool TDeviceAccessPointItem::Read_DeviceAccessPointItem(GsdNode n) {
    // A failed head fails the access point. Everything after it is read under the IgnoredResult
    // guard, and the function then returns true.
    if (!read_head(n)) return false;
    // read_head has already made sure this node exists, and Read_IOConfigData always succeeds.
    GsdNode io = find_child(n, "IOConfigData");
    IgnoredResult ignored;
    child(n, "CertificationInfo", CertificationInfo, &TCertificationInfo::Read_CertificationInfo);
    child(n, "SubslotList", SubslotList, &TSubslotList::Read_SubslotList);
    IOConfigData.Read_IOConfigData(io);
    child(n, "UseableModules", UseableModules, &TUseableModules::Read_UseableModules);
    child(n, "ARVendorBlock", ARVendorBlock, &TARVendorBlock::Read_ARVendorBlock);
    child(n, "VirtualSubmoduleList", VirtualSubmoduleList, &TVirtualSubmoduleList::Read_VirtualSubmoduleList);
    child(n, "SystemDefinedSubmoduleList", SystemDefinedSubmoduleList,
          &TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList);
    child(n, "Graphics", Graphics, &TGraphics::Read_Graphics);
    // AssetManagement counts by presence only; its content is not read.
    FAssetManagement = static_cast<bool>(find_child(n, "AssetManagement"));
    child(n, "ApplicationRelations", ApplicationRelations, &TApplicationRelations::Read_ApplicationRelations);
    child(n, "SystemRedundancy", SystemRedundancy, &TSystemRedundancy::Read_SystemRedundancy);
    child(n, "UseableSubmodules", UseableSubmodules, &TUseableSubmodules::Read_UseableSubmodules);
    child(n, "SlotList", SlotList, &TSlotList::Read_SlotList);
    child(n, "SlotGroups", SlotGroups, &TSlotGroups::Read_SlotGroups);
    child(n, "FieldbusIntegrationSlots", FieldbusIntegrationSlots,
          &TFieldbusIntegrationSlots::Read_FieldbusIntegrationSlots);
    return true;
}

// Returns the TextId of the subslot, not its text. The result is empty when there is no
// SubslotList or no such number.
std::string TDeviceAccessPointItem::Get_SubslotName(int SubSlotNum) const {
    if (SubslotList)
        for (const TSubslotItem& s : SubslotList->SubslotItemList)
            if (s.FSubslotNumber == SubSlotNum) return s.FTextId;
    return {};
}

bool TDeviceAccessPointList::Read_DeviceAccessPointList(GsdNode n) {
    return items(n, "DeviceAccessPointItem", DevAccPointItemList, &TDeviceAccessPointItem::Read_DeviceAccessPointItem);
}

namespace {
const TDeviceAccessPointItem* find_access_point(const std::vector<TDeviceAccessPointItem>& list, const std::string& name,
                                                const std::string& category, const TGSDML& gsdml, bool by_id) {
    // The first access point in file order that matches wins. by_id compares the Name's TextId as
    // written; otherwise it compares the text the TextId resolves to. An empty category accepts
    // any access point; otherwise the CategoryRef's text must match. Each resolved comparison
    // counts toward building the text index.
    for (const TDeviceAccessPointItem& d : list) {
        const std::string& id = d.ModuleInfo.FName;
        if ((by_id ? id : gsdml.GetString_ExternalTextList(id)) != name) continue;
        if (!category.empty() && gsdml.GetString_ExternalTextList(d.ModuleInfo.FCategoryRef) != category) continue;
        return &d;
    }
    return nullptr;
}
}  // namespace

const TDeviceAccessPointItem* TDeviceAccessPointList::Get_DeviceAccessPointItem(const std::string& Name_Device,
                                                                                const std::string& DeviceCategoryRef,
                                                                                const TGSDML& gsdml) const {
    return find_access_point(DevAccPointItemList, Name_Device, DeviceCategoryRef, gsdml, false);
}

const TDeviceAccessPointItem* TDeviceAccessPointList::Get_DeviceAccessPointItemByID(
    const std::string& Name_Device, const std::string& DeviceCategoryRef, const TGSDML& gsdml) const {
    return find_access_point(DevAccPointItemList, Name_Device, DeviceCategoryRef, gsdml, true);
}

const TDeviceAccessPointItem* TDeviceAccessPointList::find_device_access_point(const std::string& ap_id,
                                                                               const std::string& name_id,
                                                                               const std::string& name,
                                                                               const std::string& category,
                                                                               const TGSDML& gsdml) const {
    // An ID match is tried first. Without one, a given name_id selects the TextId search, and an
    // empty name_id selects the search by text. Example: an ap_id found nowhere with an empty
    // name_id falls back to matching name and category.
    if (!ap_id.empty())
        for (const TDeviceAccessPointItem& d : DevAccPointItemList)
            if (d.FID == ap_id) return &d;
    return name_id.empty() ? Get_DeviceAccessPointItem(name, category, gsdml)
                           : Get_DeviceAccessPointItemByID(name_id, category, gsdml);
}

bool TModuleItem::Read_ModuleItem(GsdNode n) {
    Attrs(n).text("ID", FID)
        .num("ModuleIdentNumber", FModuleIdentNumber, 1)
        .text("RequiredSchemaVersion", FRequiredSchemaVersion)
        .text("PhysicalSubslots", FPhysicalSubslots)
        .num("FieldbusType", FFieldbusType);
    // ModuleInfo is required; the optional children follow and stop at the first failure.
    return required(n, "ModuleInfo", ModuleInfo, &TModuleInfo::Read_ModuleInfo) &&
           child(n, "SubslotList", SubslotList, &TSubslotList::Read_SubslotList) &&
           child(n, "VirtualSubmoduleList", VirtualSubmoduleList, &TVirtualSubmoduleList::Read_VirtualSubmoduleList) &&
           child(n, "SystemDefinedSubmoduleList", SystemDefinedSubmoduleList,
                 &TSystemDefinedSubmoduleList::Read_SystemDefinedSubmoduleList) &&
           child(n, "UseableSubmodules", UseableSubmodules, &TUseableSubmodules::Read_UseableSubmodules) &&
           child(n, "Graphics", Graphics, &TGraphics::Read_Graphics);
}

bool TModuleList::Read_ModuleList(GsdNode n) {
    return items(n, "ModuleItem", ModuleItemList, &TModuleItem::Read_ModuleItem);
}

const TModuleItem* TModuleList::Get_ModuleItem(const std::string& Module_ID) const {
    // Returns the first ModuleItem with that ID, or nullptr when there is none.
    for (const TModuleItem& m : ModuleItemList)
        if (m.FID == Module_ID) return &m;
    return nullptr;
}

// ---------------------------------------------------------------- diagnosis, alarms, logbook

namespace {
bool name_and_help(GsdNode n, std::string& name, std::string& help) {
    // Name is required and Help is optional; a missing Name notes its failure in
    // required_attr_of_child.
    if (!required_attr_of_child(n, "Name", "TextId", name)) return false;
    attr_of_child(n, "Help", "TextId", help);
    return true;
}
}  // namespace

bool TExtChannelAddValue::Read_DataItem(GsdNode n) {
    // Read from DataItem elements inside an ExtChannelAddValue holder.
    Attrs(n).num("Id", FId).text("DataType", FDataType);
    return true;
}

bool TExtChannelDiagItem::Read_ExtChannelDiagItem(GsdNode n) {
    Attrs(n).num("ErrorType", FErrorType).text("MaintenanceAlarmState", FMaintenanceAlarmState);
    // Attributes first, then Name and Help; the added values are read only when Name is present.
    return name_and_help(n, FName, FHelp) &&
           items_in(n, "ExtChannelAddValue",
                    into("DataItem", ExtChannelAddValueList, &TExtChannelAddValue::Read_DataItem));
}

bool TChannelDiagItem::Read_ChannelDiagItem(GsdNode n) {
    Attrs(n).num("ErrorType", FErrorType).text("MaintenanceAlarmState", FMaintenanceAlarmState);
    return name_and_help(n, FName, FHelp) &&
           items_in(n, "ExtChannelDiagList",
                    into("ExtChannelDiagItem", ExtChannelDiagList, &TExtChannelDiagItem::Read_ExtChannelDiagItem));
}

bool TProfileChannelDiagItem::Read_ProfileChannelDiagItem(GsdNode n) {
    // API is the only extra attribute; the base read adds ErrorType, the names and the extended
    // list.
    Attrs(n).num("API", FAPI);
    return Read_ChannelDiagItem(n);
}

TSystemDefinedChannelDiagItem::TSystemDefinedChannelDiagItem() = default;
TSystemDefinedChannelDiagItem::TSystemDefinedChannelDiagItem(TSystemDefinedChannelDiagItem&&) noexcept = default;
TSystemDefinedChannelDiagItem& TSystemDefinedChannelDiagItem::operator=(TSystemDefinedChannelDiagItem&&) noexcept =
    default;
TSystemDefinedChannelDiagItem::~TSystemDefinedChannelDiagItem() = default;

bool TSystemDefinedChannelDiagItem::Read_SystemDefinedChannelDiagItem(GsdNode n) {
    Attrs(n).num("ErrorType", FErrorType);
    // Both kinds go into one list in document order, each built on the heap.
    return items_in(
        n, "ExtChannelDiagList",
        into_either("ExtChannelDiagItem", ExtChannelDiagList, &TExtChannelDiagItem::Read_ExtChannelDiagItem),
        into_either("ProfileExtChannelDiagItem", ExtChannelDiagList,
                    &TProfileExtChannelDiagItem::Read_ProfileExtChannelDiagItem));
}

bool TProfileExtChannelDiagItem::Read_ProfileExtChannelDiagItem(GsdNode n) {
    // Base attributes first, then API, then the base children.
    Attrs(n).num("ErrorType", FErrorType).num("API", FAPI);
    // The base read takes ErrorType again, from the same attribute.
    return Read_SystemDefinedChannelDiagItem(n);
}

bool TChannelDiagList::Read_ChannelDiagList(GsdNode n) {
    // The three kinds may be mixed; each goes to its own list.
    return items_of(n, into("ChannelDiagItem", ChannelDiagItemList, &TChannelDiagItem::Read_ChannelDiagItem),
                    into("SystemDefinedChannelDiagItem", SystemDefinedChannelDiagItemList,
                         &TSystemDefinedChannelDiagItem::Read_SystemDefinedChannelDiagItem),
                    into("ProfileChannelDiagItem", ProfileChannelDiagItemList,
                         &TProfileChannelDiagItem::Read_ProfileChannelDiagItem));
}

bool TProcessAlarmReasonAddValue::Read_DataItem(GsdNode n) {
    Attrs(n).num("Id", FId).text("DataType", FDataType);
    return true;
}

bool TExtChannelProcessAlarmItem::Read_ExtChannelProcessAlarmItem(GsdNode n) {
    Attrs(n).num("Reason", FReason);
    return name_and_help(n, FName, FHelp) &&
           items_in(n, "ProcessAlarmReasonAddValue",
                    into("DataItem", ProcessAlarmReasonAddValueList, &TProcessAlarmReasonAddValue::Read_DataItem));
}

bool TChannelProcessAlarmItem::Read_ChannelProcessAlarmItem(GsdNode n) {
    Attrs(n).num("Reason", FReason);
    return name_and_help(n, FName, FHelp) &&
           items_in(n, "ExtChannelProcessAlarmList",
                    into("ExtChannelProcessAlarmItem", ExtChannelProcessAlarmList,
                         &TExtChannelProcessAlarmItem::Read_ExtChannelProcessAlarmItem));
}

bool TSystemDefinedChannelProcessAlarmItem::Read_SystemDefinedChannelProcessAlarmItem(GsdNode n) {
    // Unlike the other alarm items, this one reads no Name or Help, so it cannot fail on a missing
    // Name.
    Attrs(n).num("Reason", FReason);
    return items_in(n, "ExtChannelProcessAlarmList",
                    into("ExtChannelProcessAlarmItem", ExtChannelProcessAlarmList,
                         &TExtChannelProcessAlarmItem::Read_ExtChannelProcessAlarmItem));
}

bool TProfileExtChannelProcessAlarmItem::Read_ProfileExtChannelProcessAlarmItem(GsdNode n) {
    Attrs(n).num("Reason", FReason).num("API", FAPI);
    // The base read takes Reason again and then the extended alarm list.
    return Read_SystemDefinedChannelProcessAlarmItem(n);
}

bool TProfileChannelProcessAlarmItem::Read_ProfileChannelProcessAlarmItem(GsdNode n) {
    Attrs(n).num("API", FAPI).num("Reason", FReason);
    // Extended alarms of both kinds share one list in document order.
    return name_and_help(n, FName, FHelp) &&
           items_in(n, "ExtChannelProcessAlarmList",
                    into_either("ExtChannelProcessAlarmItem", ExtChannelProcessAlarmList,
                                &TExtChannelProcessAlarmItem::Read_ExtChannelProcessAlarmItem),
                    into_either("ProfileExtChannelProcessAlarmItem", ExtChannelProcessAlarmList,
                                &TProfileExtChannelProcessAlarmItem::Read_ProfileExtChannelProcessAlarmItem));
}

bool TChannelProcessAlarmList::Read_ChannelProcessAlarmList(GsdNode n) {
    return items_of(n,
                    into("ChannelProcessAlarmItem", ChannelProcessAlarmItem,
                         &TChannelProcessAlarmItem::Read_ChannelProcessAlarmItem),
                    into("SystemDefinedChannelProcessAlarmItem", SystemDefinedChannelProcessAlarmItem,
                         &TSystemDefinedChannelProcessAlarmItem::Read_SystemDefinedChannelProcessAlarmItem),
                    into("ProfileChannelProcessAlarmItem", ProfileChannelProcessAlarmItem,
                         &TProfileChannelProcessAlarmItem::Read_ProfileChannelProcessAlarmItem));
}

bool TValueItemReference::Read_Ref(GsdNode n) {
    Attrs(n).text("ValueItemTarget", FValueItemTarget)
        .num("ByteOffset", FByteOffset)
        .num("BitOffset", FBitOffset)
        .num("BitLength", FBitLength)
        .text("TextId", FTextId)
        .num("Length", FLength)
        .text("DataType", FDataType)
        .text("DefaultValue", FDefaultValue);
    return true;
}

bool TUnitDiagTypeItem::Read_UnitDiagTypeItem(GsdNode n) {
    Attrs(n).num("UserStructureIdentifier", FUserStructureIdentifier);
    // Name and Help are optional here, unlike in the diagnosis and alarm items.
    attr_of_child(n, "Name", "TextId", FName);
    attr_of_child(n, "Help", "TextId", FHelp);
    return items(n, "Ref", ValueItemReferenceList, &TValueItemReference::Read_Ref);
}

bool TProfileUnitDiagTypeItem::Read_ProfileUnitDiagTypeItem(GsdNode n) {
    Attrs(n).num("UserStructureIdentifier", FUserStructureIdentifier).num("API", FAPI);
    // The base read takes UserStructureIdentifier again and reads the names and Refs.
    return Read_UnitDiagTypeItem(n);
}

bool TUnitDiagTypeList::Read_UnitDiagTypeList(GsdNode n) {
    // Both kinds share one list in document order.
    return items_of(
        n, into_either("UnitDiagTypeItem", UnitDiagTypeList, &TUnitDiagTypeItem::Read_UnitDiagTypeItem),
        into_either("ProfileUnitDiagTypeItem", UnitDiagTypeList, &TProfileUnitDiagTypeItem::Read_ProfileUnitDiagTypeItem));
}

bool TErrorCode2Value::Read_ErrorCode2Value(GsdNode n) {
    attr_of_child(n, "Name", "TextId", FName);
    attr_of_child(n, "Help", "TextId", FHelp);
    return true;
}

bool TErrorCode2Item::Read_ErrorCode2Item(GsdNode n) {
    Attrs(n).num("ErrorCode2", FErrorCode2);
    // Every ErrorCode2Item needs a Name.
    return name_and_help(n, FName, FHelp);
}

bool TLogBookEntryItem::Read_LogBookEntryItem(GsdNode n) {
    Attrs(n).num("Status", FStatus);
    // ErrorCode2Value is optional; if it fails, the ErrorCode2List is skipped.
    return child(n, "ErrorCode2Value", ErrorCode2Value, &TErrorCode2Value::Read_ErrorCode2Value) &&
           items_in(n, "ErrorCode2List", into("ErrorCode2Item", ErrorCode2List, &TErrorCode2Item::Read_ErrorCode2Item));
}

bool TLogBookEntryList::Read_LogBookEntryList(GsdNode n) {
    return items(n, "LogBookEntryItem", LogBookEntryList, &TLogBookEntryItem::Read_LogBookEntryItem);
}

// ---------------------------------------------------------------- graphics, categories, texts

bool TGraphicItem::Read_GraphicItem(GsdNode n) {
    Attrs(n).text("ID", FID).text("GraphicFile", FGraphicFile);
    return true;
}

bool TGraphicsList::Read_GraphicsList(GsdNode n) {
    return items(n, "GraphicItem", GraphicsList, &TGraphicItem::Read_GraphicItem);
}

bool TCategoryItem::Read_CategoryItem(GsdNode n) {
    Attrs(n).text("ID", FID).text("TextId", FTextId).text("InfoText", FInfoText);
    return true;
}

bool TCategoryList::Read_CategoryList(GsdNode n) {
    return items(n, "CategoryItem", CategoryList, &TCategoryItem::Read_CategoryItem);
}

std::string_view TextArena::keep(std::string_view text) {
    // Blocks grow from small, so the few texts of a small file take little room.
    constexpr size_t kFirst = 1024, kLargest = 64 * 1024;
    // An empty text takes no room and gives an empty view.
    if (text.empty()) return {};
    if (text.size() > left_) {
        // Block sizes double from 1024 up to 64 KiB: 1024, 2048, 4096 and so on.
        const size_t block = last_ == 0 ? kFirst : std::min(kLargest, 2 * last_);
        // Example: with 10 bytes left in a 1024-byte block, a 300-byte text gets a new 2048-byte
        // block, since 300 is not above 512. A 600-byte text gets a block of exactly 600 bytes and
        // leaves free_, left_ and last_ unchanged.
        if (text.size() > block / 4) {
            // A long text gets a block of its own; the current one keeps its room.
            char* own = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(text.size())).get();
            std::memcpy(own, text.data(), text.size());
            return {own, text.size()};
        }
        // The rest of the old block is given up. Views already handed out stay valid, because each
        // block is a separate heap array that blocks_ keeps.
        free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(block)).get();
        left_ = last_ = block;
    }
    std::string_view kept(static_cast<const char*>(std::memcpy(free_, text.data(), text.size())), text.size());
    free_ += text.size();
    left_ -= text.size();
    return kept;
}

bool TTextItem::Read_TextItem(GsdNode n, TextArena& texts) {
    std::string_view id, value;
    // The attributes are taken as views into the parsed document and copied into the arena, which
    // outlives it; Decode_GSDML_Bytes destroys the document when it returns.
    Attrs(n).view("TextId", id).view("Value", value);
    FTextId = texts.keep(id);
    FValue = texts.keep(value);
    return true;
}

namespace {
bool read_texts(GsdNode section, std::vector<TTextItem>& list, TextArena& texts) {
    // items is given a lambda so that the arena can be passed along with each item.
    return items(section, "Text", list, [&](TTextItem& t, GsdNode c) { return t.Read_TextItem(c, texts); });
}
}  // namespace

// Texts is the arena that this language's views point into; TGSDML's text index points into it as
// well.
bool TPrimaryLanguage::Read_PrimaryLanguage(GsdNode n) { return read_texts(n, TextList, Texts); }

bool TLanguage::Read_Language(GsdNode n) {
    Attrs(n).text("xml:lang", FLang);
    return read_texts(n, TextList, Texts);
}

bool TExternalTextList::Read_ExternalTextList(GsdNode n) {
    {
        // A failing PrimaryLanguage does not fail the list; the guard is limited to this block.
        IgnoredResult ignored;
        child(n, "PrimaryLanguage", PrimaryLanguage, &TPrimaryLanguage::Read_PrimaryLanguage);
    }
    // A Language section never fails the read, so leaving it out changes no result.
    if (primary_language_only()) return true;
    // Each Language reads its texts into its own arena.
    return items(n, "Language", LanguageList, &TLanguage::Read_Language);
}

// ---------------------------------------------------------------- application process and body

bool TApplicationProcess::Read_ApplicationProcess(GsdNode n) {
    // DeviceAccessPointList and ExternalTextList are required, and the lists between them are
    // optional. The chain stops at the first failure, so ExternalTextList is read only when every
    // list before it succeeded; otherwise text lookups find no texts.
    return required(n, "DeviceAccessPointList", DeviceAccessPointList,
                    &TDeviceAccessPointList::Read_DeviceAccessPointList) &&
           child(n, "ModuleList", ModuleList, &TModuleList::Read_ModuleList) &&
           child(n, "SubmoduleList", SubmoduleList, &TSubmoduleList::Read_SubmoduleList) &&
           child(n, "ValueList", ValueList, &TValueList::Read_ValueList) &&
           child(n, "ChannelDiagList", ChannelDiagList, &TChannelDiagList::Read_ChannelDiagList) &&
           child(n, "ChannelProcessAlarmList", ChannelProcessAlarmList,
                 &TChannelProcessAlarmList::Read_ChannelProcessAlarmList) &&
           child(n, "UnitDiagTypeList", UnitDiagTypeList, &TUnitDiagTypeList::Read_UnitDiagTypeList) &&
           child(n, "LogBookEntryList", LogBookEntryList, &TLogBookEntryList::Read_LogBookEntryList) &&
           child(n, "GraphicsList", GraphicsList, &TGraphicsList::Read_GraphicsList) &&
           child(n, "CategoryList", CategoryList, &TCategoryList::Read_CategoryList) &&
           required(n, "ExternalTextList", ExternalTextList,
                    &TExternalTextList::Read_ExternalTextList);
}

bool TProfileBody::Read_ProfileBody(GsdNode n) {
    // The three parts are required and read in order; the first failure stops the rest.
    return required(n, "DeviceIdentity", DeviceIdentity, &TDeviceIdentity::Read_DeviceIdentity) &&
           required(n, "DeviceFunction", DeviceFunction, &TDeviceFunction::Read_DeviceFunction) &&
           required(n, "ApplicationProcess", ApplicationProcess, &TApplicationProcess::Read_ApplicationProcess);
}

}  // namespace zv
