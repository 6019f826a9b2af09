#pragma once
// Bank 2: the PROFINET controller tables for ten IO devices, built for the
// device address 0x80000.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_state.h"
#include "text/error.h"
#include "text/number_text.h"

namespace pugi {
class xml_node;
}

namespace zv {

class TGSDML;

inline constexpr uint32_t kBank2Base = 0x80000;
inline constexpr size_t kBank2Buffer = 262144;
inline constexpr size_t kProfinetDevices = 10;

struct TPosition_Rule {
    int32_t Start = 0;
    int32_t Quantity = 0;
    int32_t Offset = 0;
    int32_t Options = 0;  // bit 0: status byte, bit 1: word position
};

struct TPROFINET_Master_Rule {
    std::array<uint8_t, 4> IP_Address{};
    uint32_t Pos_Add_In = 0;
    std::vector<TPosition_Rule> Pos_In_Arr;
    uint32_t Pos_Add_Out = 0;
    std::vector<TPosition_Rule> Pos_Out_Arr;
    std::array<uint8_t, 32> PROFINET_Device_Name{};
    uint16_t PROFINET_Len_In = 0;
    uint16_t PROFINET_Len_Out = 0;
    uint32_t Time_Poll = 0;
    uint32_t Options = 0;
    uint16_t LocalIndex = 1;
    uint16_t spare = 0;
};

struct TData_Prm_Description {
    uint32_t Len = 0;
    uint32_t API = 0;
    uint16_t Slot = 0;
    uint16_t Subslot = 0;
    uint16_t Index = 0;
    std::string Data;  // Len bytes
    uint32_t Address = 0;
};
struct TDevice_wr_Data {
    std::vector<TData_Prm_Description> Device_Data;
    uint32_t Address = 0;
};

struct TESMB_API_Description {
    uint16_t Len = 0;
    uint16_t NumerofApi = 0;
    std::string Data;  // big-endian API blocks
    uint32_t Address = 0;
};
struct TDevice_ESMB {
    std::vector<TESMB_API_Description> Device_ESMB;
    uint32_t Address = 0;
};

struct TIOCR_API_Description {
    uint16_t Len = 0;
    uint16_t IOCR = 0;
    uint16_t FrameID = 0;
    uint16_t SendClockFactor = 0;
    uint16_t ReductionRate = 0;
    uint16_t WatchDogRatio = 0;
    uint16_t DataHoldFactor = 0;
    uint16_t IOCRTagHeader = 0;
    uint16_t Num_Api = 0;
    std::string Data;  // big-endian API lists
    uint32_t Address = 0;
};
struct TDevice_IOCR {
    std::vector<TIOCR_API_Description> Device_IOCR;
    uint32_t Address = 0;
};

struct ProfinetTables {
    std::array<TPROFINET_Master_Rule, kProfinetDevices> Rules;
    std::array<TDevice_wr_Data, kProfinetDevices> Records;
    std::array<TDevice_ESMB, kProfinetDevices> ESMB;
    std::array<TDevice_IOCR, kProfinetDevices> IOCR;
    // Device rule table, record section, expected-submodule section, IOCR section.
    std::array<uint32_t, 4> Header{};
    // The devices of the network file that the build left out, each with why.
    std::vector<std::string> Left_Out;
};

void Reset_PROFINET(ProfinetTables& t);

// Where in the network file the compiler refused it, as far as it knows: the
// device by its number (from 0), slot and subslot by the numbers the dialogs
// show, the parameter (its Name, else "group.parameter" counted from 1) and the
// attribute. The message names the place for people as well.
struct NetworkPlace {
    std::optional<int> device, slot, subslot;
    std::string parameter, element;
};
class NetworkRefusal : public Error {
public:
    NetworkRefusal(const std::string& what, NetworkPlace place) : Error(what), where(std::move(place)) {}
    NetworkPlace where;
};

// Bank 2's tables built one device at a time from network entries and the
// decoded descriptions the caller holds, the way Build_PROFINET_Tables builds
// them: the project check judges with the descriptions it decoded anyway, and
// goes on with the next device after a refusal.
class ProfinetBuild {
public:
    ProfinetBuild(ProfinetTables& t, std::string file_name);
    ~ProfinetBuild();
    ProfinetBuild(const ProfinetBuild&) = delete;
    ProfinetBuild& operator=(const ProfinetBuild&) = delete;
    // Adds network entry `dev`, device number `index`, compiled with `gsdml`.
    // Throws NetworkRefusal when the entry cannot be compiled.
    void add(const pugi::xml_node& dev, int index, const TGSDML& gsdml);
    // Gives every list its address for the load address `base`; returns the
    // number of devices added.
    int finish(uint32_t base);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Fills the tables from PROFINET_Master_Network.xml and the project's GSDML
// copies for the load address `base`, assigns every address and returns the
// number of IO devices taken. Throws zv::Error, naming the device, slot,
// subslot and attribute, when the file cannot be compiled. (bank2_build.cpp)
int Build_PROFINET_Tables(ProfinetTables& t, uint32_t base, const ShellState& s);

// The same from the network file's bytes (`file_name` only names it in messages)
// and the folder that holds the GSDML copies.
int Build_PROFINET_Tables(ProfinetTables& t, uint32_t base, std::string_view network_xml,
                          const std::filesystem::path& gsdml_folder, const std::string& file_name);

// How the compiler reads a slot and a subslot of the network file: a slot is
// plugged when its trimmed Module_ID is not empty; a subslot is active when it
// has a non-blank Submodule_ID and ParameterizationDisallowed is not "true";
// its data lengths are 0 when not integers.
bool slot_plugged(const pugi::xml_node& slot);
bool subslot_active(const pugi::xml_node& subslot);
struct SubslotLengths {
    int64_t in = 0, out = 0;
    bool both_zero() const { return in == 0 && out == 0; }
};
SubslotLengths subslot_lengths(const pugi::xml_node& subslot);

// Encodes one parameter (a Param element) into its record's bytes. Nothing is
// ever written outside `Data`. `where` names the parameter in error messages.
void Encode_Param_Value(const pugi::xml_node& param, std::string& Data, const std::string& where);

// Gives every list and entry the device address it will have in the image, in
// the order Serialize_Bank2 writes them.
void Assign_PROFINET_Addresses(ProfinetTables& t, uint32_t base);

// Writes the image from `position` on and returns the position after its last
// byte. Throws zv::Error when it would pass `highest_index`.
size_t Serialize_Bank2(const ProfinetTables& t, std::string& buffer, size_t position, size_t highest_index);

}  // namespace zv
