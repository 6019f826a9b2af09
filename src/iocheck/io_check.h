#pragma once
// The IO check: for a moment the configurator is the IO controller of one
// device of the project. It finds the device by DCP, connects with exactly
// what bank 2 says (expected submodules, both IO relations, every record),
// exchanges cyclic data for a while and releases, and tells what the device
// said at each step.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "compiler/bank2.h"
#include "dcp/dcp_wire.h"
#include "iocheck/pnio_wire.h"
#include "text/string_table.h"

namespace zv::iocheck {

inline constexpr int kDefaultSeconds = 5;

// Where one submodule's data lies in the two cyclic frames.
struct SubmoduleData {
    std::uint32_t api = 0;
    std::uint16_t slot = 0, subslot = 0;
    std::uint16_t in_length = 0, out_length = 0;
    std::optional<std::uint16_t> in_offset, out_offset;  // its data object in each frame
};

// One device's part of bank 2, and what the check reads out of it.
struct DevicePlan {
    int index = 0;
    std::string name_of_station;
    std::array<std::uint8_t, 4> ip{};
    std::uint16_t local_index = 1;
    std::uint16_t send_clock = 0, reduction = 0;  // as bank 2 has them
    std::uint16_t len_in = 0, len_out = 0;
    TIOCR_API_Description input_cr, output_cr;
    std::vector<TESMB_API_Description> expected;
    std::vector<TData_Prm_Description> records;
    std::vector<SubmoduleData> submodules;  // in expected-submodule order
};

// Device `which` (its number from 0, or its name of station) of the compiled
// tables. Throws zv::Error when there is no such device or bank 2 holds
// nothing to connect with.
DevicePlan plan_device(const ProfinetTables& t, const std::string& which);

// The cycle the check runs: the project's when a process without real-time
// priority can hold it, else the slowest reduction ratio `allowed` offers.
// Held means that the frames a device may miss before it gives up (the data
// hold factor, or the watchdog factor when smaller) span at least
// kHeldSpanMs: a normal process is late by some tens of milliseconds now and
// then, never by that much.
struct Cycle {
    std::uint16_t send_clock = 0, reduction = 0;
    bool slowed = false;
    double ms() const { return send_clock * reduction * 0.03125; }
};
inline constexpr double kHeldSpanMs = 96.0;
Cycle choose_cycle(std::uint16_t send_clock, std::uint16_t reduction, std::uint16_t factor,
                   const std::vector<int>& allowed);

// What the device said, step by step.
struct DiffLine {
    std::uint32_t api = 0;
    std::uint16_t slot = 0;
    std::optional<std::uint16_t> subslot;  // absent: the module itself
    std::uint32_t expected = 0, actual = 0;
    std::string text;
};
// A module difference in words, each line naming slot and subslot with what
// the project expects against what the device has; proper ones are left out.
std::vector<DiffLine> describe_differences(const ModuleDiff& diff, const DevicePlan& plan, const StringTable& texts);

struct RecordResult {
    std::uint32_t api = 0;
    std::uint16_t slot = 0, subslot = 0, index = 0;
    std::uint32_t length = 0;
    bool accepted = false;
    std::array<std::uint8_t, 4> status{};
    std::string text;
};
struct InputSeen {
    std::uint16_t slot = 0, subslot = 0;
    Bytes first, last;
    int changes = 0;
    std::uint8_t iops = 0;        // the last provider status
    std::vector<std::uint8_t> iops_seen;  // each provider status, in the order first seen
};
struct OutputSent {
    std::uint16_t slot = 0, subslot = 0;
    Bytes data;
};

struct IoCheckReport {
    int device_index = 0;
    std::string name_of_station, ip, mac;
    std::vector<std::string> steps;  // each step as it happened, in words
    Cycle cycle;
    bool found = false, connected = false, parameter_end = false, application_ready = false, released = false;
    std::string refusal;  // the step that ended the check, in words
    std::vector<DiffLine> differences;
    std::vector<RecordResult> records;
    std::vector<std::string> alarms;
    std::vector<std::string> frame_problems;  // missed frames, watchdog, device stopped
    std::vector<std::string> exchange_failed;  // those of them that fail the check
    int frames_in = 0, frames_out = 0, frames_missed = 0;
    std::vector<InputSeen> inputs;
    std::vector<OutputSent> outputs;
    bool accepted() const;
};

struct IoCheckOptions {
    std::string interface;
    int seconds = kDefaultSeconds;
    std::map<std::pair<std::uint16_t, std::uint16_t>, Bytes> outputs;  // slot.subslot -> data
    std::vector<int> allowed_reductions;  // from the device's description
    std::string mask = "255.255.255.0", gateway = "0.0.0.0";  // for a temporary address
    int find_ms = 2500;  // how long DCP answers are awaited
    int answer_ms = 1000;  // how long each RPC answer is awaited, before asking again
};

// The interface's own address in the subnet of `device` (nothing routed), or nothing.
std::optional<std::uint32_t> address_for(const dcp::NetInterface& i, const std::array<std::uint8_t, 4>& device);

// Checks the outputs given against the plan: each must name an output
// submodule and fit its length (shorter data is padded with zeros). Throws
// zv::Error saying which does not.
void check_outputs(const DevicePlan& plan, std::map<std::pair<std::uint16_t, std::uint16_t>, Bytes>& outputs);

class IoCheck {
public:
    IoCheck(DevicePlan plan, IoCheckOptions options, const StringTable& texts);
    ~IoCheck();
    IoCheck(const IoCheck&) = delete;
    IoCheck& operator=(const IoCheck&) = delete;

    // Runs the whole check; `on_step` hears each step as it happens (from the
    // calling thread). Throws zv::Error only for what stops it before any
    // frame is sent (no such interface, no address in the device's subnet).
    IoCheckReport run(const std::function<void(const std::string&)>& on_step = {});

    // From any thread while run() works: ends the exchange early (and releases).
    void stop();
    // Replaces the data one output submodule sends from the next cycle on.
    void set_output(std::uint16_t slot, std::uint16_t subslot, const Bytes& data);
    // The inputs as last received, per submodule with input data.
    std::vector<InputSeen> live_inputs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zv::iocheck
