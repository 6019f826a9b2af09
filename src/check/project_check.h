#pragma once
// The check of a whole project: every mistake that would stop the device or
// make it run something else than the user sees, found before the download.
// It only reads the project's files, with the same readers the compiler and
// the dialogs use.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_state.h"
#include "text/string_table.h"

namespace zv {

enum class Severity { Error, Warning };

// Where a finding applies; only what applies is set. Device numbers count from
// 0 in network order, slots and subslots are the numbers the dialogs show, rows
// count from 1.
struct FindingPlace {
    std::string file;
    std::optional<int> device;
    std::optional<std::string> name_of_station;
    std::optional<int> slot, subslot;
    std::string parameter;
    std::string direction;  // "slave_to_master" or "master_to_slave"
    std::optional<int> row;
    std::string element;

    bool operator==(const FindingPlace&) const = default;
};

struct Finding {
    Severity severity = Severity::Error;
    std::string rule;  // a short stable identifier, e.g. "name-of-station-syntax"
    FindingPlace where;
    std::string message;
};

struct CheckReport {
    std::vector<Finding> findings;
    int errors() const;
    int warnings() const;
};

inline constexpr const char* kSlaveToMaster = "slave_to_master";
inline constexpr const char* kMasterToSlave = "master_to_slave";

// Runs every rule over the open project of `s` (Project_Path and the File_*
// paths; Catalog_Path and Master_Path for the freshness warnings when set).
// Never throws for the project's content: a file that cannot be read becomes
// one error finding with the reader's message. The messages are in the
// language of `t`; builtin_texts() gives the English ones.
CheckReport check_project(const ShellState& s, const StringTable& t);

// The place as one short text for people: "device 2 (io-1), slot 1, subslot 1",
// in the language of `t`.
std::string place_text(const FindingPlace& w, const StringTable& t = builtin_texts());
// One line per finding: severity, place, message; the place in the language of `t`.
std::string report_text(const CheckReport& r, const StringTable& t = builtin_texts());
// {"project": ..., "errors": N, "warnings": N, "findings": [...]}, indented.
std::string report_json(const CheckReport& r, const std::filesystem::path& project);

}  // namespace zv
