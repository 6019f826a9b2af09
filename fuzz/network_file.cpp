// PROFINET_Master_Network.xml may be hand-edited or damaged: reading it over a
// fixed GSDML copy must never crash, and what it read must survive a save and
// a second read unchanged, with nothing left out or not taken.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_folder.h"
#include "profinet/network_file.h"
#include "text/error.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path project = [] {
        const auto& d = fuzz_folder("network");
        const fs::path src = fs::path(ZV_SOURCE_DIR) / "tests" / "fixtures" / "profinet" /
                             "GSDML-V2.4-Zv-Test-20260101.xml";
        zv::copy_gsdml_into_project(src, d);
        return d;
    }();
    zv::DeviceList devices;
    try {
        zv::load_network_bytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", project, devices);
    } catch (const zv::Error&) {
    }
    const std::string first = zv::network_to_string(devices);
    zv::DeviceList again;
    zv::NetworkLoadReport report;
    try {
        zv::load_network_bytes(first, "again", project, again, &report);
    } catch (const zv::Error&) {
        __builtin_trap();  // a file we wrote must read back
    }
    // ... completely: nothing left out, every choice taken.
    if (!report.empty() || zv::network_to_string(again) != first) __builtin_trap();
    return 0;
}
