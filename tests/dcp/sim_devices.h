#pragma once
// The devices of the DCP tests: three of the project's kind, one that refuses
// every Set, one that never answers.
#include "common/dcp_sim.h"

namespace zvtest {

inline SimDevice sim_device(std::uint8_t last, std::string name, Ip ip, std::uint16_t vendor, std::uint16_t device,
                            int delay_ms = 0) {
    SimDevice d;
    d.mac = {0x02, 0x00, 0x00, 0x00, 0x00, last};
    d.name = std::move(name);
    d.ip = ip;
    d.mask = {255, 255, 255, 0};
    d.vendor_id = vendor;
    d.device_id = device;
    d.identify_delay_ms = delay_ms;
    return d;
}

// Vendor 0x0F01 / device 0x0101 is the test GSDML's identity.
inline SimNetwork sim_plant() {
    SimNetwork n;
    n.devices.push_back(sim_device(0x01, "io-a", {10, 0, 0, 5}, 0x0F01, 0x0101, 30));
    n.devices.push_back(sim_device(0x02, "io-b", {10, 0, 0, 99}, 0x0F01, 0x0101, 10));
    n.devices.push_back(sim_device(0x03, "", {0, 0, 0, 0}, 0x0F01, 0x0101, 60));
    SimDevice refuses = sim_device(0x04, "stubborn", {10, 0, 0, 40}, 0x0077, 0x0001);
    refuses.set_error = 5;
    n.devices.push_back(refuses);
    SimDevice silent = sim_device(0x05, "ghost", {10, 0, 0, 50}, 0x0F01, 0x0101);
    silent.silent = true;
    n.devices.push_back(silent);
    return n;
}

}  // namespace zvtest
