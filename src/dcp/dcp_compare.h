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

// Names and addresses each suggested device, permanently, one MAC at a time.
// Stops at the first failure (zv::Error naming the device); returns how many
// devices were set.
int assign_suggestions(DcpClient& client, const CompareResult& r, const AddressPlan& plan);

}  // namespace zv::dcp
