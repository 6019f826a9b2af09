#pragma once
// The project's IO devices against the devices that answer on the wire: who is
// there under the right name and address, who is missing, and which unnamed
// device could become which missing project device.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dcp/dcp_client.h"
#include "profinet/network_file.h"

namespace zv::dcp {

// What the project says of one IO device.
struct ProjectDevice {
    int index = 0;  // position in the network
    std::string name_of_station, ip_address, device_name;
    std::uint16_t vendor_id = 0, device_id = 0;
};
std::vector<ProjectDevice> project_devices(const DeviceList& devices);

enum class Match { Found, WrongAddress, NotFound };
const char* match_word(Match m);  // "found", "wrong_address", "not_found"

struct CompareResult {
    struct Project {
        ProjectDevice device;
        Match match = Match::NotFound;
        std::optional<DeviceInfo> answer;  // the device found under the name
    };
    struct Other {
        DeviceInfo answer;
        std::optional<int> suggestion;  // index into `project` of the device it could become
    };
    std::vector<Project> project;
    std::vector<Other> others;  // answering devices that match no project device
    std::vector<Duplicate> duplicates;  // names and addresses held by more than one answering device
    // Every project device found with its address, and no name or address held twice.
    bool all_found() const;
};

// A device matches the project device whose name of station it carries (the
// first such answer, when names are doubled). Each project device not found is
// offered to the first other device with its vendor and device ID, devices
// without a name before named ones.
CompareResult compare(const std::vector<ProjectDevice>& project, const std::vector<DeviceInfo>& answers);

// The address a found or suggested device should have: the project's, with the
// mask and gateway of the converter's PROFINET interface.
struct AddressPlan {
    std::string mask = "255.255.255.0";
    std::string gateway = "0.0.0.0";
};
// From the project's ParGen.xml when it exists: its mask, and its gateway when
// enabled. Throws zv::Error when the file cannot be read.
AddressPlan address_plan(const std::filesystem::path& par_gen_file);

// The message when another answering device than `mac` already holds `name`
// (when given) or `address`; empty when nobody does.
std::string held_elsewhere(const std::vector<DeviceInfo>& answers, const Mac& mac, const std::string* name,
                           const std::string& address, const StringTable& t);

// What assign_from_project did, step by step, so a failure part-way can still tell it.
struct AssignReport {
    struct Step {
        Mac mac{};
        int project_index = 0;
        std::optional<std::string> name_of_station;  // set when the name was given
        std::string ip_address;
    };
    std::vector<Step> done;
    std::vector<std::pair<Mac, std::string>> skipped;  // with the reason
};

// Names and addresses each suggested device, and addresses each device found
// under its name with another address, permanently, one MAC at a time, with
// the plan's mask and gateway. A name or address another answering device
// holds is not given (the device is skipped, with the reason). Every value is
// checked before the first request; stops at the first failure (zv::Error
// naming the device), `report` holding what was done until then.
void assign_from_project(DcpClient& client, const CompareResult& r, const AddressPlan& plan, AssignReport& report,
                         const StringTable& t = builtin_texts());

}  // namespace zv::dcp
