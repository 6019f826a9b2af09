/*
 * Holds the whole model as one tree rooted at TProfileBody. That root holds the device identity,
 * the device function and TApplicationProcess, which owns the access points, modules, submodules,
 * value lists, diagnosis and alarm descriptions, logbook entries, graphics, categories and the
 * text tables. Each Read_ member takes its own element as a pugixml node and reports success as a
 * bool. Lookups such as Get_ModuleItem, Get_SubmoduleItem and the access point finders return
 * const pointers into the vectors built here. Names and help texts are mostly TextIds; the texts
 * themselves live in TExternalTextList, one TextArena per language, and each TTextItem only views
 * into it.
 */
#pragma once
// The read-only model of one device description (GSDML) file: one class per
// element the program reads. Each Read_ operation takes the element and copies
// what it keeps into its fields; nothing here refers to the parsed document
// afterwards. Fields are F + attribute name; children made by the constructor
// are members, children made only when present are unique_ptr (null when the
// element is absent); repeated items are vectors in document order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <pugixml.hpp>

namespace zv {

// Only declared here: the access point lookups take the whole TGSDML by const reference, and their
// comments say that names and categories are compared as resolved text rather than as TextIds.
class TGSDML;
using GsdNode = pugi::xml_node;

// Two kinds of item kept in one list, in document order.
template <class A, class B>
using EitherList = std::vector<std::variant<std::unique_ptr<A>, std::unique_ptr<B>>>;

// ---------------------------------------------------------------- document and identity

struct TISO15745Reference {
    // All three reference values stay strings exactly as the attributes give them; none is turned
    // into a number.
    std::string FISO15745Part, FISO15745Edition, FISO15745Technology;
    bool Read_ISO15745Reference(GsdNode n);
};

struct TProfileHeader {
    std::string FProfileIdentification, FProfileRevision, FProfileName, FProfileSource, FProfileClassID,
        FProfileDate;
    // A plain member, so it always exists. Code that reads it cannot tell from the object alone
    // whether the element was present, because nothing here flags its absence.
    TISO15745Reference ISO15745Reference;
    std::vector<std::string> IASInterfaceType;
    bool Read_ProfileHeader(GsdNode n);
};

struct TDeviceIdentity {
    uint16_t FVendorID = 0;
    // Unlike FVendorID, FDeviceID starts at 1, so an identity whose field is never set reports
    // device 1, not 0.
    uint16_t FDeviceID = 1;
    std::string FInfoText;    // TextId
    std::string FVendorName;  // the text itself (its Value)
    bool Read_DeviceIdentity(GsdNode n);
};

struct TFamily {
    std::string FMainFamily, FProductFamily;
    bool Read_Family(GsdNode n);
};

struct TDeviceFunction {
    // A plain member, so every device function has a family. In TModuleInfo the same type is a
    // unique_ptr that is null when the element is absent.
    TFamily Family;
    bool Read_DeviceFunction(GsdNode n);
};

// ---------------------------------------------------------------- small leaf elements

struct TCertificationInfo {
    std::string FConformanceClass, FApplicationClass, FNetloadClass;
    bool Read_CertificationInfo(GsdNode n);
};

// Every length here is 16-bit, 0 to 65535. By read_head's comment, this element's check is one of
// the few things that can fail a whole access point.
struct TIOConfigData {
    uint16_t FMaxInputLength = 0, FMaxOutputLength = 0, FMaxDataLength = 0;
    bool FApplicationLengthIncludesIOxS = false;
    uint16_t FMaxApplicationInputLength = 0, FMaxApplicationOutputLength = 0, FMaxApplicationDataLength = 0;
    bool Read_IOConfigData(GsdNode n);
};

struct TModulesItemRef {
    // The slot fields stay the strings as written; nothing here expands them into slot numbers.
    std::string FModuleItemTarget, FAllowedInSlots, FUsedInSlots, FFixedInSlots;
    bool Read_ModuleItemRef(GsdNode n);
};

struct TUseableModules {
    std::vector<TModulesItemRef> ModuleItemRefList;
    bool Read_UseableModules(GsdNode n);
};

struct TSubslotItem {
    uint16_t FSubslotNumber = 0;
    std::string FTextId;
    bool Read_SubslotItem(GsdNode n);
};

struct TSubslotList {
    std::vector<TSubslotItem> SubslotItemList;
    bool Read_SubslotList(GsdNode n);
};

struct TSlotItem {
    uint16_t FSlotNumber = 0;
    std::string FTextId;
    bool Read_SlotItem(GsdNode n);
};

struct TSlotList {
    std::vector<TSlotItem> SlotItemList;
    bool Read_SlotList(GsdNode n);
};

struct TSlotGroup {
    std::string FSlotList, FName, FInfoText;
    bool Read_SlotGroup(GsdNode n);
};

struct TSlotGroups {
    std::vector<TSlotGroup> SlotGroupList;
    bool Read_SlotGroups(GsdNode n);
};

struct TFieldbusIntegrationSlots {
    // FMaxSupported starts at 1 while FRange starts empty; the range stays text.
    uint16_t FMaxSupported = 1;
    std::string FRange;
    bool Read_FieldbusIntegrationSlots(GsdNode n);
};

struct TRequest {
    uint32_t FAPI = 0;
    uint16_t FAPStructureIdentifier = 0;
    bool Read_Request(GsdNode n);
};

struct TARVendorBlock {
    std::vector<TRequest> RequestList;
    bool Read_ARVendorBlock(GsdNode n);
};

struct TSystemRedundancy {
    std::string FDeviceType;
    // The timing and count fields start at 1 rather than 0. FNumberOfAR_Sets is 8-bit, so at most
    // 255 sets fit.
    uint16_t FMaxSwitchOverTime = 1;
    bool FPrimaryAR_OnBothNAPsSupported = false, FRT_InputOnBackupAR_Supported = false;
    uint8_t FNumberOfAR_Sets = 1;
    uint16_t FMinRDHT = 1;
    bool FDataInvalidOnBackupAR_Supported = false;
    uint16_t FS2MaxInputOnBackupDelay = 1, FR2MaxInputOnBackupDelay = 1;
    bool Read_SystemRedundancy(GsdNode n);
};

struct TTimingPropertiesAppRel {
    // Unlike TTimingProperties, this type starts with a send clock of "32" and a full reduction
    // ratio list, both kept as space-separated text. Its values are therefore not empty before a
    // read.
    std::string FSendClock = "32";
    std::string FReductionRatio = "1 2 4 8 16 32 64 128 256 512";
    bool Read_TimingProperties(GsdNode n);
};

struct TApplicationRelations {
    uint16_t FAR_BlockVersion = 0, FIOCR_BlockVersion = 0, FAlarmCR_BlockVersion = 0,
             FSubmoduleDataBlockVersion = 0;
    // Null when the ApplicationRelations element has no TimingProperties child; test it before
    // use.
    std::unique_ptr<TTimingPropertiesAppRel> TimingProperties;
    bool Read_ApplicationRelations(GsdNode n);
};

struct TGraphicItemRef {
    std::string FTypeGraph, FGraphicItemTarget;
    bool Read_GraphicItemRef(GsdNode n);
};

struct TGraphics {
    std::vector<TGraphicItemRef> GraphicItemRefList;
    bool Read_Graphics(GsdNode n);
};

struct TModuleInfo {
    std::string FCategoryRef, FSubCategory1Ref;
    std::string FName, FInfoText;  // TextIds
    std::string FVendorName, FOrderNumber, FHardwareRelease, FSoftwareRelease;
    // A unique_ptr here, null when ModuleInfo has no Family child. The access point and module
    // still always have a ModuleInfo, because they hold it as a member.
    std::unique_ptr<TFamily> Family;
    bool Read_ModuleInfo(GsdNode n);
};

// ---------------------------------------------------------------- cyclic data

struct TBitDataItem {
    // Bit offsets are 8-bit, 0 to 255, counted within the data item that lists them.
    uint8_t FBitOffset = 0;
    std::string FTextId;
    bool Read_BitDataItem(GsdNode n);
};

struct TDataItem {
    std::string FDataType;
    uint16_t FLength = 0;
    // FUseAsBits and FSubordinate are flags only; the named bits themselves are kept in
    // BitDataItemList.
    bool FUseAsBits = false, FSubordinate = false;
    std::string FTextId;
    std::vector<TBitDataItem> BitDataItemList;
    bool Read_DataItem(GsdNode n);
    // Bytes of one item: Length when given, else the size of its data type.
    int GetLenData() const;
};

struct TData {
    // Offset and length are both counted in bits and are 16-bit.
    uint16_t FBitOffset = 0, FBitLength = 0;
    bool Read_Data(GsdNode n);
};

struct TQuality {
    uint16_t FBitOffset = 0;
    std::string FFormat;
    bool FOppositeDirection = false;
    bool Read_Quality(GsdNode n);
};

struct TChannel {
    uint16_t FNumber = 0;
    TData Data;
    // Quality is optional for each channel, while Data is a member that every channel has.
    std::unique_ptr<TQuality> Quality;
    bool Read_Channel(GsdNode n);
};

struct TInputOutput {
    std::string FConsistency;
    std::vector<TDataItem> DataItemList;
    std::vector<TChannel> ChannelList;
    bool Read_InputOutput(GsdNode n);
};

struct TIOData {
    uint8_t FF_IO_StructureDescVersion = 0;
    uint32_t FF_IO_StructureDescCRC = 0;
    // Either side may be null; a submodule can describe inputs without outputs or the reverse, so
    // code that walks them must test each pointer first.
    std::unique_ptr<TInputOutput> Input, Output;
    bool Read_IOData(GsdNode n);
    int Get_Input() const;
    int Get_Output() const;
};

struct TIsochroneMode {
    uint16_t FT_DC_Base = 0, FT_DC_Min = 0, FT_DC_Max = 0;
    uint32_t FT_IO_Base = 0, FT_IO_InputMin = 0, FT_IO_OutputMin = 0;
    bool FIsochroneModeRequired = false;
    bool Read_IsochroneMode(GsdNode n);
};

struct TSlotCluster {
    uint16_t FCount = 0, FFieldbusType = 0;
    bool Read_SlotCluster(GsdNode n);
};

struct TObserver {
    std::string FTypeObserver;
    bool Read_Observer(GsdNode n);
};

struct TReportingSystemEvents {
    std::vector<TObserver> ObserverList;
    bool Read_ReportingSystemEvents(GsdNode n);
};

// ---------------------------------------------------------------- parameter records

struct TRecordDataConst {
    // FByteOffset is signed 32-bit, unlike the unsigned offset in TRecordDataReference; FData
    // stays a string.
    std::string FData;
    int32_t FByteOffset = 0;
    bool Read_Const(GsdNode n);
};

struct TRecordDataReference {
    std::string FID, FTextId, FValueItemTarget;
    uint32_t FByteOffset = 0;
    // ByteOffset is unsigned, while BitOffset and BitLength are signed; FLength is 16-bit.
    int32_t FBitOffset = 0;
    std::string FDataType;
    uint16_t FLength = 0;
    int32_t FBitLength = 0;
    std::string FDefaultValue, FAllowedValues;  // kept as written
    // FChangeable and FVisible start true, unlike most flags in this model, which start false.
    bool FChangeable = true, FVisible = true;
    bool Read_RecordDataReference(GsdNode n);
};

// The largest parameter record a device is given: its record length field
// has 16 bits. A record said to be longer does not decode.
inline constexpr int32_t kMaxRecordLength = 65535;

struct TParameterRecordDataItem {
    uint16_t FIndex_ = 0, FTransferSequence = 0;
    bool FChangeableWithBump = false;
    // FLen is signed 32-bit, so a written length above kMaxRecordLength can still be held and
    // compared with it instead of wrapping in 16 bits. For example, 70000 stays 70000 here, where
    // a uint16_t would hold 4464.
    int32_t FLen = 0;
    std::string FName;  // TextId
    // Constant bytes and referenced values sit in two separate lists, each in document order. How
    // the two kinds were interleaved in the element is therefore not kept.
    std::vector<TRecordDataConst> RecordDataConstList;
    std::vector<TRecordDataReference> RecordDataReferenceList;
    bool Read_ParameterRecordDataItem(GsdNode n);
    // The record's initial bytes as "0x00,0x1F,..."; empty for a length of 0.
    std::string GetConstData() const;
};

// One safety parameter: its default value of type V, allowed values and flags.
template <class V>
struct TF_Param {
    // FDefaultValue is value-initialized: 0 for the number types and empty for strings.
    // FChangeable and FVisible have no initializer, so the only constructor must set them, and
    // each TF_ type below picks its own pair.
    V FDefaultValue{};
    std::string FAllowedValues;
    bool FChangeable, FVisible;
    TF_Param(bool changeable, bool visible) : FChangeable(changeable), FVisible(visible) {}
    bool Read_F_Param(GsdNode n);
};

// The derived types differ only in value type and starting flags. F_Check_iPar and F_CRC_Length
// start fixed and hidden. F_CRC_Seed, F_Passivation, F_Block_ID and F_Par_Version start fixed but
// visible. The rest start changeable and visible. No type starts changeable but hidden.
struct TF_Check_iPar : TF_Param<std::string> { TF_Check_iPar() : TF_Param(false, false) {} };
struct TF_SIL : TF_Param<std::string> { TF_SIL() : TF_Param(true, true) {} };
struct TF_CRC_Length : TF_Param<std::string> { TF_CRC_Length() : TF_Param(false, false) {} };
struct TF_CRC_Seed : TF_Param<std::string> { TF_CRC_Seed() : TF_Param(false, true) {} };
struct TF_Passivation : TF_Param<std::string> { TF_Passivation() : TF_Param(false, true) {} };
// F_Block_ID and F_Par_Version hold signed 32-bit values, while the string-valued parameters above
// keep their defaults as text.
struct TF_Block_ID : TF_Param<int32_t> { TF_Block_ID() : TF_Param(false, true) {} };
struct TF_Par_Version : TF_Param<int32_t> { TF_Par_Version() : TF_Param(false, true) {} };
// The addresses, the watchdog time and F_Par_CRC are 16-bit, 0 to 65535; F_iPar_CRC is the only
// 32-bit parameter value.
struct TF_Source_Add : TF_Param<uint16_t> { TF_Source_Add() : TF_Param(true, true) {} };
struct TF_Dest_Add : TF_Param<uint16_t> { TF_Dest_Add() : TF_Param(true, true) {} };
struct TF_WD_Time : TF_Param<uint16_t> { TF_WD_Time() : TF_Param(true, true) {} };
struct TF_Par_CRC : TF_Param<uint16_t> { TF_Par_CRC() : TF_Param(true, true) {} };
struct TF_iPar_CRC : TF_Param<uint32_t> { TF_iPar_CRC() : TF_Param(true, true) {} };

struct TF_ParameterRecordDataItem {
    // FF_ParamDescCRC is 16-bit; FF_SupportedParameters stays text.
    uint16_t FF_ParamDescCRC = 0;
    std::string FF_SupportedParameters;
    uint16_t FIndex = 0, FTransferSequence = 0;
    bool FChangeableWithBump = false;
    TF_Check_iPar F_Check_iPar;
    TF_SIL F_SIL;
    TF_CRC_Length F_CRC_Length;
    // Only three parameters are optional and null when absent: F_CRC_Seed, F_Passivation and
    // F_iPar_CRC. Every other parameter is a member, so it always exists with its starting flags.
    std::unique_ptr<TF_CRC_Seed> F_CRC_Seed;
    std::unique_ptr<TF_Passivation> F_Passivation;
    TF_Block_ID F_Block_ID;
    TF_Par_Version F_Par_Version;
    TF_Source_Add F_Source_Add;
    TF_Dest_Add F_Dest_Add;
    TF_WD_Time F_WD_Time;
    TF_Par_CRC F_Par_CRC;
    std::unique_ptr<TF_iPar_CRC> F_iPar_CRC;
    bool Read_F_ParameterRecordDataItem(GsdNode n);
};

struct TRecordDataList {
    // At most one safety record per list, since it is a single unique_ptr that is null when
    // absent, next to any number of plain records.
    std::unique_ptr<TF_ParameterRecordDataItem> F_ParameterRecordDataItem;
    std::vector<TParameterRecordDataItem> ParameterRecordDataItemList;
    bool Read_RecordDataList(GsdNode n);
};

struct TAssign {
    std::string FTextId;
    std::string FContent;  // the value as written
    bool Read_Assign(GsdNode n);
};

struct TValueItem {
    std::string FID;
    std::string FHelp;  // TextId
    std::vector<TAssign> AssignmentsList;
    bool Read_ValueItem(GsdNode n);
};

struct TValueList {
    std::vector<TValueItem> ValueItemList;
    bool Read_ValueList(GsdNode n);
};

// ---------------------------------------------------------------- energy profile

struct TEnergySavingModeItem {
    // FID is 8-bit, the times are unsigned 32-bit and the consumptions are single-precision
    // floats.
    uint8_t FID = 0;
    uint32_t FTimeToPause = 0, FRTTO = 0, FTimeMinLengthOfStay = 0;
    float FPowerConsumption = 0, FEnergyConsumptionToDestination = 0, FEnergyConsumptionToOperation = 0;
    bool Read_EnergySavingModeItem(GsdNode n);
};

struct TEnergySavingModeList {
    std::vector<TEnergySavingModeItem> EnergySavingModeItemList;
    bool Read_EnergySavingModeList(GsdNode n);
};

struct TMeasurementValue {
    uint16_t FID = 0;
    // Accuracy domain and class are 8-bit, 0 to 255.
    uint8_t FAccuracyDomain = 0, FAccuracyClass = 0;
    bool Read_MeasurementValue(GsdNode n);
};

struct TMeasurementItem {
    uint16_t FNumber = 0;  // strict: a value that is not a number fails the read
    std::vector<TMeasurementValue> MeasurementValueList;
    bool Read_MeasurementItem(GsdNode n);
};

struct TMeasurementList {
    std::vector<TMeasurementItem> MeasurementItemList;
    bool Read_MeasurementList(GsdNode n);
};

struct TPROFIenergy {
    std::string FProfileVersion, FEntityClass, FEntitySubclass;
    bool FDynamicTimeAndEnergyValues = false, FPESAP_uses_PROFIenergyASE = false;
    // Both lists are null when the PROFIenergy element lacks them.
    std::unique_ptr<TEnergySavingModeList> EnergySavingModeList;
    std::unique_ptr<TMeasurementList> MeasurementList;
    bool Read_PROFIenergy(GsdNode n);
};

// ---------------------------------------------------------------- submodules

struct TSubmoduleItemBase {
    // Shared by ordinary and virtual submodules. IOData is the only child every submodule has;
    // each other child is a unique_ptr, null when absent.
    std::string FID;
    uint32_t FSubmoduleIdentNumber = 0, FAPI = 0;
    bool FPROFIsafeSupported = false;
    std::string FWriteable_IM_Records;
    bool FIM5_Supported = false;
    uint32_t FMax_iParameterSize = 0;
    uint16_t FSubsysModuleDirIndex = 0;
    std::string FSupportedSubstitutionModes;
    bool FMayIssueProcessAlarm = false;
    TIOData IOData;
    std::unique_ptr<TRecordDataList> RecordDataList;
    std::unique_ptr<TModuleInfo> ModuleInfo;
    std::unique_ptr<TGraphics> Graphics;
    std::unique_ptr<TIsochroneMode> IsochroneMode;
    std::unique_ptr<TSlotCluster> SlotCluster;
    std::unique_ptr<TPROFIenergy> PROFIenergy;
    std::unique_ptr<TReportingSystemEvents> ReportingSystemEvents;

protected:
    // The attributes shared by both kinds, then the shared children (chained).
    bool read_base_attributes(GsdNode n);
    bool read_base_children(GsdNode n);
};

struct TSubmoduleItem : TSubmoduleItemBase {
    // Adds only the required schema version to the shared submodule fields.
    std::string FRequiredSchemaVersion;
    bool Read_SubmoduleItem(GsdNode n);
};

struct TVirtualSubmoduleItem : TSubmoduleItemBase {
    // Starts as the text "1", not empty, unlike the string fields of the shared base.
    std::string FFixedInSubslots = "1";
    bool Read_VirtualSubmoduleItem(GsdNode n);
};

struct TVirtualSubmoduleList {
    // One entry per virtual submodule of the enclosing access point or module, each read with the
    // shared base readers.
    std::vector<TVirtualSubmoduleItem> VirtualSubmoduleItelList;
    bool Read_VirtualSubmoduleList(GsdNode n);
};

struct TSubmoduleItemRef {
    // The target and subslot fields stay strings as written; none is turned into numbers.
    std::string FSubmoduleItemTarget, FAllowedInSubslots, FUsedInSubslots, FFixedInSubslots;
    bool Read_SubmoduleItemRef(GsdNode n);
};

struct TUseableSubmodules {
    std::vector<TSubmoduleItemRef> SubmoduleItemRefList;
    bool Read_UseableSubmodules(GsdNode n);
};

// ---------------------------------------------------------------- interface and ports

struct TGeneral {
    std::string FDCP_FlashOnceSignalUnit;  // TextId
    bool Read_General(GsdNode n);
};

struct TTimingProperties {
    // The send clock and reduction ratios stay text and start empty, unlike
    // TTimingPropertiesAppRel; only the preferred send clock is a number.
    std::string FSendClock, FReductionRatio, FReductionRatioPow2;
    uint16_t FPreferredSendClock = 0;
    bool Read_TimingProperties(GsdNode n);
};

struct TRT_Class3TimingProperties {
    std::string FSendClock, FReductionRatio, FReductionRatioPow2;
    // The maximum isochrone reduction ratio and the preferred send clock are 16-bit numbers; the
    // other fields stay text.
    uint16_t FMaxReductionRatioIsochroneMode = 0, FPreferredSendClock = 0;
    bool Read_RT_Class3TimingProperties(GsdNode n);
};

struct TApplicationRelationsIntSubItem {
    std::string FStartupMode;
    uint16_t FNumberOfAdditionalInputCR = 0, FNumberOfAdditionalOutputCR = 0,
             FNumberOfAdditionalMulticastProviderCR = 0, FNumberOfMulticastConsumerCR = 0;
    bool FPullModuleAlarmSupported = false;
    uint16_t FNumberOfAR = 0;
    // Both timing children are optional and null when absent, independently of each other.
    std::unique_ptr<TTimingProperties> TimingProperties;
    std::unique_ptr<TRT_Class3TimingProperties> RT_Class3TimingProperties;
    bool Read_ApplicationRelations(GsdNode n);
};

struct TRT_Class3Properties {
    // The modes and the fragmentation type stay text. Delays, frame counts and gaps are 16-bit,
    // while the yellow time and retention time need 32 bits.
    std::string FStartupMode, FForwardingMode;
    uint16_t FMaxBridgeDelay = 0, FMaxBridgeDelayFFW = 0, FMaxDFP_Feed = 0, FMaxDFP_Frames = 0;
    bool FAlignDFP_Subframes = false, FDFP_OutboundTruncationSupported = false,
         FDFP_RedundantPathLayoutSupported = false;
    uint16_t FMaxNumberIR_FrameData = 0, FMaxRangeIR_FrameID = 0;
    std::string FFragmentationType;
    uint16_t FMaxRedPeriodLength = 0, FMinFSO = 0, FMinRTC3_Gap = 0;
    uint32_t FMinYellowTime = 0;
    uint16_t FYellowSafetyMargin = 0;
    uint32_t FMaxRetentionTime = 0;
    bool Read_RT_Class3Properties(GsdNode n);
};

struct TSynchronisationMode {
    std::string FSupportedRole;
    uint16_t FMaxLocalJitter = 0, FT_PLL_MAX = 0, FPeerToPeerJitter = 0;
    std::string FSupportedSyncProtocols;
    bool Read_SynchronisationMode(GsdNode n);
};

struct TInterconnection {
    std::string FSupportedMRP_InterconnRole;
    // The instance count is 8-bit, at most 255.
    uint8_t FMaxMRP_InterconnInstances = 0;
    bool Read_Interconnection(GsdNode n);
};

struct TMediaRedundancy {
    std::string FSupportedRole, FSupportedMultipleRole;
    uint8_t FMaxMRP_Instances = 0;
    bool FMRPD_Supported = false, FMRT_Supported = false, FAdditionalProtocolsSupported = false,
         FAdditionalForwardingRulesSupported = false;
    // Null when MediaRedundancy has no Interconnection child.
    std::unique_ptr<TInterconnection> Interconnection;
    bool Read_MediaRedundancy(GsdNode n);
};

struct TInterfaceSubmoduleItem {
    // Not derived from TSubmoduleItemBase, so it repeats FID and the ident number itself. Its
    // RecordDataList is optional, while port submodules hold theirs as a member.
    std::string FID;
    uint32_t FSubmoduleIdentNumber = 0;
    std::string FTextId;
    uint16_t FSubslotNumber = 0;
    std::string FSupportedRT_Class, FSupportedRT_Classes;
    bool FIsochroneModeSupported = false;
    std::string FIsochroneModeInRT_Classes, FSupportedProtocols;
    bool FNetworkComponentDiagnosisSupported = false, FDCP_HelloSupported = false, FPTP_BoundarySupported = false,
         FDCP_BoundarySupported = false, FMulticastBoundarySupported = false, FParameterizationDisallowed = false,
         FDelayMeasurementSupported = false;
    std::string FWriteable_IM_Records;
    bool FIM5_Supported = false;
    uint16_t FMaxFrameStartTime = 0, FMinNRT_Gap = 0;
    bool FPDEV_CombinedObjectSupported = false, FUsesStaticARP_CacheEntries = false;
    std::unique_ptr<TGeneral> General;
    std::unique_ptr<TRecordDataList> RecordDataList;
    std::unique_ptr<TRT_Class3Properties> RT_Class3Properties;
    std::unique_ptr<TSynchronisationMode> SynchronisationMode;
    std::unique_ptr<TApplicationRelationsIntSubItem> ApplicationRelationsIntSubItem;
    std::unique_ptr<TMediaRedundancy> MediaRedundancy;
    bool Read_InterfaceSubmoduleItem(GsdNode n);
};

struct TMAUTypeItem {
    // Value and extension are 16-bit.
    uint16_t FValue = 0, FExtension = 0;
    bool FAdjustSupported = false;
    bool Read_MAUTypeItem(GsdNode n);
};

struct TMAUTypeList {
    // FExtensionSupported belongs to the list as a whole, not to any one item.
    bool FExtensionSupported = false;
    std::vector<TMAUTypeItem> MAUTypeItemList;
    bool Read_MAUTypeList(GsdNode n);
};

struct TPortSubmoduleItemBase {
    // Shared by all port submodules. read_base_attributes returns bool while read_base_children
    // returns nothing, so the children cannot report a failure through it.
    std::string FID;
    uint32_t FSubmoduleIdentNumber = 0;
    std::string FMAUType, FMAUTypes, FFiberOpticTypes;
    uint16_t FMaxPortTxDelay = 0, FMaxPortRxDelay = 0;  // strict
    bool FPortDeactivationSupported = false;
    std::string FLinkStateDiagnosisCapability;
    bool FPowerBudgetControlSupported = false, FSupportsRingportConfig = false, FIsDefaultRingport = false,
         FSupportsMRP_InterconnPortConfig = false, FParameterizationDisallowed = false;
    std::string FWriteable_IM_Records;
    bool FIM5_Supported = false, FCheckMAUTypeSupported = false, FCheckMAUTypeDifferenceSupported = false,
         FShortPreamble100MBitSupported = false;
    // Members, so every port has both, empty when the elements are absent; ordinary submodules
    // hold RecordDataList as a unique_ptr instead.
    TMAUTypeList MAUTypeList;
    TRecordDataList RecordDataList;

protected:
    bool read_base_attributes(GsdNode n);
    void read_base_children(GsdNode n);
};

struct TPortSubmoduleItem : TPortSubmoduleItemBase {
    // Adds the subslot number and its name TextId to the shared port fields.
    uint16_t FSubslotNumber = 0;
    std::string FTextId;
    bool Read_PortSubmoduleItem(GsdNode n);
};

struct TSystemDefinedSubmoduleList {
    // A member, so every system-defined list has exactly one interface; the ports follow in
    // document order.
    TInterfaceSubmoduleItem InterfaceSubmoduleItem;
    std::vector<TPortSubmoduleItem> PortSubmoduleItemList;
    bool Read_SystemDefinedSubmoduleList(GsdNode n);
};

// One entry of the document's SubmoduleList: an ordinary or a port submodule.
struct TSubmoduleListEntry {
    // Index 0 is an ordinary submodule and index 1 a port. is_port tests that index, so the two
    // alternatives must stay in this order.
    std::variant<TSubmoduleItem, TPortSubmoduleItem> item;

    bool is_port() const { return item.index() == 1; }
    // get_if yields null for the other kind, so a caller can test the pointer instead of calling
    // is_port first.
    const TSubmoduleItem* submodule() const { return std::get_if<TSubmoduleItem>(&item); }
    const TPortSubmoduleItem* port() const { return std::get_if<TPortSubmoduleItem>(&item); }
    // Both alternatives carry FID and FSubmoduleIdentNumber, so these two can answer for either
    // kind of entry.
    const std::string& FID() const;
    uint32_t FSubmoduleIdentNumber() const;
    const TRecordDataList* RecordDataList() const;  // null when the entry has none
};

struct TSubmoduleList {
    // One vector holds both kinds, so entries keep their document order across ordinary and port
    // submodules.
    std::vector<TSubmoduleListEntry> SubmoduleList;
    bool Read_SubmoduleList(GsdNode n);
    // The result points into SubmoduleList, so it stays valid only while that vector is not
    // changed.
    const TSubmoduleListEntry* Get_SubmoduleItem(const std::string& Submodule_ID) const;
};

// ---------------------------------------------------------------- access points and modules

struct TDeviceAccessPointItem {
    // FFixedInSlots starts as "0". FNumberOfDeviceAccessAR and FNumberOfImplicitAR are 8-bit, at
    // most 255.
    std::string FID;
    uint32_t FModuleIdentNumber = 0;
    std::string FPNIO_Version, FPhysicalSlots;
    uint16_t FMinDeviceInterval = 0;
    std::string FImplementationType, FDNS_CompatibleName, FAddressAssignment, FAllowedInSlots;
    std::string FFixedInSlots = "0";
    uint16_t FObjectUUID_LocalIndex = 0;
    std::string FRequiredSchemaVersion;
    bool FMultipleWriteSupported = false, FIOXS_Required = false;
    std::string FPhysicalSubslots;
    uint16_t FRemoteApplicationTimeout = 0;
    uint32_t FMaxSupportedRecordSize = 0, FPowerOnToCommReady = 0;
    bool FParameterizationSpeedupSupported = false, FNameOfStationNotTransferable = false,
         FSharedDeviceSupported = false, FSharedInputSupported = false, FDeviceAccessSupported = false;
    uint8_t FNumberOfDeviceAccessAR = 0, FNumberOfImplicitAR = 0;
    std::string FWebServer;
    bool FAutoConfigurationSupported = false, FCIR_Supported = false, FPrmBeginPrmEndSequenceSupported = false,
         FLLDP_NoD_Supported = false;
    std::string FResetToFactoryModes;
    bool FIO_SupervisorSupported = false, FCheckDeviceID_Allowed = false, FPROFIenergyASE_Supported = false,
         FAdaptsRealIdentification = false;
    uint32_t FNumberOfSubmodules = 0;

    // ModuleInfo and IOConfigData are members, both handled by read_head; every other child below
    // is a unique_ptr, null when absent.
    TModuleInfo ModuleInfo;
    std::unique_ptr<TCertificationInfo> CertificationInfo;
    std::unique_ptr<TSubslotList> SubslotList;
    TIOConfigData IOConfigData;
    std::unique_ptr<TUseableModules> UseableModules;
    std::unique_ptr<TARVendorBlock> ARVendorBlock;
    std::unique_ptr<TVirtualSubmoduleList> VirtualSubmoduleList;
    std::unique_ptr<TSystemDefinedSubmoduleList> SystemDefinedSubmoduleList;
    std::unique_ptr<TGraphics> Graphics;
    bool FAssetManagement = false;  // only whether the element is there
    std::unique_ptr<TApplicationRelations> ApplicationRelations;
    std::unique_ptr<TSystemRedundancy> SystemRedundancy;
    std::unique_ptr<TUseableSubmodules> UseableSubmodules;
    std::unique_ptr<TSlotList> SlotList;
    std::unique_ptr<TSlotGroups> SlotGroups;
    std::unique_ptr<TFieldbusIntegrationSlots> FieldbusIntegrationSlots;

    bool Read_DeviceAccessPointItem(GsdNode n);
    // The attributes, ModuleInfo and the IOConfigData check: all that can fail
    // an access point. Read_DeviceAccessPointItem reads the rest after it.
    bool read_head(GsdNode n);
    // TextId of the subslot's name; empty when the access point does not name it.
    std::string Get_SubslotName(int SubSlotNum) const;
};

struct TDeviceAccessPointList {
    std::vector<TDeviceAccessPointItem> DevAccPointItemList;
    // Each lookup returns a pointer into DevAccPointItemList, valid only while that vector is not
    // changed.
    bool Read_DeviceAccessPointList(GsdNode n);
    // By the name text (resolved) and, when given, the category text.
    const TDeviceAccessPointItem* Get_DeviceAccessPointItem(const std::string& Name_Device,
                                                            const std::string& DeviceCategoryRef,
                                                            const TGSDML& gsdml) const;
    // By the name TextId itself; the category test is the same.
    const TDeviceAccessPointItem* Get_DeviceAccessPointItemByID(const std::string& Name_Device,
                                                                const std::string& DeviceCategoryRef,
                                                                const TGSDML& gsdml) const;
    // The access point a network device stands for. Several access points may
    // share a name, so the access point's own ID decides when it is given and
    // the file has it; otherwise the name TextId (or, without one, the name
    // text) and the category as above.
    const TDeviceAccessPointItem* find_device_access_point(const std::string& ap_id, const std::string& name_id,
                                                           const std::string& name, const std::string& category,
                                                           const TGSDML& gsdml) const;
};

struct TModuleItem {
    std::string FID;
    // FModuleIdentNumber starts at 1, not 0.
    uint32_t FModuleIdentNumber = 1;
    std::string FRequiredSchemaVersion, FPhysicalSubslots;
    uint16_t FFieldbusType = 0;
    // ModuleInfo is a member, so every module has one; the lists and graphics that follow are
    // optional.
    TModuleInfo ModuleInfo;
    std::unique_ptr<TSubslotList> SubslotList;
    std::unique_ptr<TVirtualSubmoduleList> VirtualSubmoduleList;
    std::unique_ptr<TSystemDefinedSubmoduleList> SystemDefinedSubmoduleList;
    std::unique_ptr<TUseableSubmodules> UseableSubmodules;
    std::unique_ptr<TGraphics> Graphics;
    bool Read_ModuleItem(GsdNode n);
};

struct TModuleList {
    std::vector<TModuleItem> ModuleItemList;
    bool Read_ModuleList(GsdNode n);
    // The result points into ModuleItemList, so it stays valid only while that vector is not
    // changed.
    const TModuleItem* Get_ModuleItem(const std::string& Module_ID) const;
};

// ---------------------------------------------------------------- diagnosis, alarms, logbook

struct TExtChannelAddValue {
    // Same shape and same reader name, Read_DataItem, as TProcessAlarmReasonAddValue: an 8-bit id
    // and a data type kept as text.
    uint8_t FId = 0;
    std::string FDataType;
    bool Read_DataItem(GsdNode n);
};

struct TExtChannelDiagItem {
    // The error type is 16-bit and the maintenance alarm state stays text.
    uint16_t FErrorType = 0;
    std::string FMaintenanceAlarmState;
    std::string FName, FHelp;  // TextIds
    std::vector<TExtChannelAddValue> ExtChannelAddValueList;
    bool Read_ExtChannelDiagItem(GsdNode n);
};

struct TChannelDiagItem {
    uint16_t FErrorType = 0;
    std::string FMaintenanceAlarmState;
    std::string FName, FHelp;  // TextIds
    std::vector<TExtChannelDiagItem> ExtChannelDiagList;
    bool Read_ChannelDiagItem(GsdNode n);
};

struct TProfileChannelDiagItem : TChannelDiagItem {
    // Adds only the API number to the plain channel diagnosis fields.
    uint32_t FAPI = 0;
    bool Read_ProfileChannelDiagItem(GsdNode n);
};

// Declared ahead because TSystemDefinedChannelDiagItem lists items of this type while this type
// derives from it.
struct TProfileExtChannelDiagItem;
struct TSystemDefinedChannelDiagItem {
    uint16_t FErrorType = 0;
    EitherList<TExtChannelDiagItem, TProfileExtChannelDiagItem> ExtChannelDiagList;
    // The special members are only declared: a unique_ptr may hold an incomplete type, but it must
    // be destroyed where the type is complete, which is only below. Declaring the destructor
    // removes the implicit move members, so they are declared too, and the type can still live in
    // a vector.
    TSystemDefinedChannelDiagItem();
    TSystemDefinedChannelDiagItem(TSystemDefinedChannelDiagItem&&) noexcept;
    TSystemDefinedChannelDiagItem& operator=(TSystemDefinedChannelDiagItem&&) noexcept;
    // Virtual, because TProfileExtChannelDiagItem derives from this type.
    virtual ~TSystemDefinedChannelDiagItem();
    bool Read_SystemDefinedChannelDiagItem(GsdNode n);
};

struct TProfileExtChannelDiagItem : TSystemDefinedChannelDiagItem {
    // Adds only the API number to the system-defined fields, including their mixed list of ext
    // items.
    uint32_t FAPI = 0;
    bool Read_ProfileExtChannelDiagItem(GsdNode n);
};

struct TChannelDiagList {
    // Three vectors, one per kind: order is kept within each kind but not between kinds.
    std::vector<TChannelDiagItem> ChannelDiagItemList;
    std::vector<TSystemDefinedChannelDiagItem> SystemDefinedChannelDiagItemList;
    std::vector<TProfileChannelDiagItem> ProfileChannelDiagItemList;
    bool Read_ChannelDiagList(GsdNode n);
};

struct TProcessAlarmReasonAddValue {
    uint8_t FId = 0;
    std::string FDataType;
    bool Read_DataItem(GsdNode n);
};

struct TExtChannelProcessAlarmItem {
    // The reason code is 16-bit; name and help stay TextIds.
    uint16_t FReason = 0;
    std::string FName, FHelp;  // TextIds
    std::vector<TProcessAlarmReasonAddValue> ProcessAlarmReasonAddValueList;
    bool Read_ExtChannelProcessAlarmItem(GsdNode n);
};

struct TChannelProcessAlarmItem {
    uint16_t FReason = 0;
    std::string FName, FHelp;  // TextIds
    std::vector<TExtChannelProcessAlarmItem> ExtChannelProcessAlarmList;
    bool Read_ChannelProcessAlarmItem(GsdNode n);
};

struct TSystemDefinedChannelProcessAlarmItem {
    uint16_t FReason = 0;
    // Holds only plain ext items, never profile ones. Unlike the diagnosis case, it therefore
    // needs no forward declaration or declared special members.
    std::vector<TExtChannelProcessAlarmItem> ExtChannelProcessAlarmList;
    bool Read_SystemDefinedChannelProcessAlarmItem(GsdNode n);
};

struct TProfileExtChannelProcessAlarmItem : TSystemDefinedChannelProcessAlarmItem {
    uint32_t FAPI = 0;
    bool Read_ProfileExtChannelProcessAlarmItem(GsdNode n);
};

struct TProfileChannelProcessAlarmItem {
    uint32_t FAPI = 0;
    uint16_t FReason = 0;
    std::string FName, FHelp;  // TextIds
    // Mixes plain and profile ext items in one list in document order; both types are complete at
    // this point.
    EitherList<TExtChannelProcessAlarmItem, TProfileExtChannelProcessAlarmItem> ExtChannelProcessAlarmList;
    bool Read_ProfileChannelProcessAlarmItem(GsdNode n);
};

struct TChannelProcessAlarmList {
    // Three vectors, one per kind: order is kept within each kind but not between kinds.
    std::vector<TChannelProcessAlarmItem> ChannelProcessAlarmItem;
    std::vector<TSystemDefinedChannelProcessAlarmItem> SystemDefinedChannelProcessAlarmItem;
    std::vector<TProfileChannelProcessAlarmItem> ProfileChannelProcessAlarmItem;
    bool Read_ChannelProcessAlarmList(GsdNode n);
};

struct TValueItemReference {
    std::string FValueItemTarget;
    // Offsets and bit length are unsigned 32-bit here, unlike the signed bit fields of
    // TRecordDataReference.
    uint32_t FByteOffset = 0, FBitOffset = 0, FBitLength = 0;
    std::string FTextId;
    uint16_t FLength = 0;
    std::string FDataType, FDefaultValue;
    bool Read_Ref(GsdNode n);
};

struct TUnitDiagTypeItem {
    // The user structure identifier is 16-bit.
    uint16_t FUserStructureIdentifier = 0;
    std::string FName, FHelp;  // TextIds
    std::vector<TValueItemReference> ValueItemReferenceList;
    bool Read_UnitDiagTypeItem(GsdNode n);
};

struct TProfileUnitDiagTypeItem : TUnitDiagTypeItem {
    uint32_t FAPI = 0;
    bool Read_ProfileUnitDiagTypeItem(GsdNode n);
};

struct TUnitDiagTypeList {
    // Plain and profile unit diagnosis types stay interleaved in document order.
    EitherList<TUnitDiagTypeItem, TProfileUnitDiagTypeItem> UnitDiagTypeList;
    bool Read_UnitDiagTypeList(GsdNode n);
};

struct TErrorCode2Value {
    std::string FName, FHelp;  // TextIds
    bool Read_ErrorCode2Value(GsdNode n);
};

struct TErrorCode2Item {
    // The error code is 8-bit, 0 to 255.
    uint8_t FErrorCode2 = 0;
    std::string FName, FHelp;  // TextIds
    bool Read_ErrorCode2Item(GsdNode n);
};

struct TLogBookEntryItem {
    uint32_t FStatus = 0;
    // A single optional value element, next to a list that may hold many items.
    std::unique_ptr<TErrorCode2Value> ErrorCode2Value;
    std::vector<TErrorCode2Item> ErrorCode2List;
    bool Read_LogBookEntryItem(GsdNode n);
};

struct TLogBookEntryList {
    std::vector<TLogBookEntryItem> LogBookEntryList;
    bool Read_LogBookEntryList(GsdNode n);
};

// ---------------------------------------------------------------- graphics, categories, texts

struct TGraphicItem {
    std::string FID, FGraphicFile;
    bool Read_GraphicItem(GsdNode n);
};

struct TGraphicsList {
    std::vector<TGraphicItem> GraphicsList;
    bool Read_GraphicsList(GsdNode n);
};

struct TCategoryItem {
    std::string FID, FTextId, FInfoText;
    bool Read_CategoryItem(GsdNode n);
};

struct TCategoryList {
    std::vector<TCategoryItem> CategoryList;
    bool Read_CategoryList(GsdNode n);
};

// A large file holds hundreds of thousands of texts, most of them in languages
// that are never shown; a string of its own for each made up much of the load's
// time and memory. Each language section keeps its texts in a few large blocks.
class TextArena {
public:
    std::string_view keep(std::string_view text);

private:
    // Each block is its own heap array, so moving the vector, or the arena, moves only pointers.
    // Every view already handed out keeps pointing at bytes that stay in place.
    std::vector<std::unique_ptr<char[]>> blocks_;  // the texts never move
    // free_ is the next unused byte of the current shared block, and left_ counts the bytes still
    // unused there.
    char* free_ = nullptr;
    size_t left_ = 0;
    size_t last_ = 0;  // size of the last shared block
};

struct TTextItem {
    // Only views: the item is valid only while the TextArena given to Read_TextItem lives. For
    // this reason each language section owns both its TextList and its arena.
    std::string_view FTextId, FValue;  // in the arena of their section
    bool Read_TextItem(GsdNode n, TextArena& texts);
};

struct TPrimaryLanguage {
    std::vector<TTextItem> TextList;
    // Holds the bytes that TextList views, so both live and move together. The unique_ptr blocks
    // make the arena move-only, and with it TPrimaryLanguage.
    TextArena Texts;
    bool Read_PrimaryLanguage(GsdNode n);
};

struct TLanguage {
    std::string FLang;  // xml:lang
    std::vector<TTextItem> TextList;
    // Same pairing as the primary language. When LanguageList grows and moves its sections, the
    // views in each TextList stay valid, because the blocks do not move.
    TextArena Texts;
    bool Read_Language(GsdNode n);
};

struct TExternalTextList {
    TPrimaryLanguage PrimaryLanguage;
    std::vector<TLanguage> LanguageList;
    bool Read_ExternalTextList(GsdNode n);
};

// ---------------------------------------------------------------- application process and body

struct TApplicationProcess {
    // Each list not marked required is null when the element is absent.
    std::unique_ptr<TDeviceAccessPointList> DeviceAccessPointList;  // required
    std::unique_ptr<TModuleList> ModuleList;
    std::unique_ptr<TSubmoduleList> SubmoduleList;
    std::unique_ptr<TValueList> ValueList;
    std::unique_ptr<TChannelDiagList> ChannelDiagList;
    std::unique_ptr<TChannelProcessAlarmList> ChannelProcessAlarmList;
    std::unique_ptr<TUnitDiagTypeList> UnitDiagTypeList;
    std::unique_ptr<TLogBookEntryList> LogBookEntryList;
    std::unique_ptr<TGraphicsList> GraphicsList;
    std::unique_ptr<TCategoryList> CategoryList;
    std::unique_ptr<TExternalTextList> ExternalTextList;  // required
    bool Read_ApplicationProcess(GsdNode n);
};

struct TProfileBody {
    // All three parts are members, so every profile body has an identity, a device function and an
    // application process.
    TDeviceIdentity DeviceIdentity;
    TDeviceFunction DeviceFunction;
    TApplicationProcess ApplicationProcess;
    bool Read_ProfileBody(GsdNode n);
};

}  // namespace zv
