#pragma once
// Shared by the parts of the project check; not for other users.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "check/project_check.h"
#include "text/string_table.h"
#include "text/text_util.h"

namespace zv::check {

// Places without naming every field (designated initialisers would have to).
inline FindingPlace at_file(std::string file, std::string element = {}) {
    FindingPlace p;
    p.file = std::move(file);
    p.element = std::move(element);
    return p;
}
inline FindingPlace at_row(std::string file, std::string direction, std::optional<int> row, std::string element = {}) {
    FindingPlace p = at_file(std::move(file), std::move(element));
    p.direction = std::move(direction);
    p.row = row;
    return p;
}

// Adds findings with a common place.
class Sink {
public:
    Sink(CheckReport& r, const StringTable& t) : r_(r), t_(t) {}
    // Entry n of the table with "%1", "%2"... filled in.
    std::string text(int n, std::initializer_list<std::string_view> values = {}) const {
        return format_args(t_[n], values);
    }
    const StringTable& table() const { return t_; }
    void add(Severity s, std::string rule, FindingPlace where, std::string message) {
        r_.findings.push_back({s, std::move(rule), std::move(where), std::move(message)});
    }
    void error(std::string rule, FindingPlace where, std::string message) {
        add(Severity::Error, std::move(rule), std::move(where), std::move(message));
    }
    void warning(std::string rule, FindingPlace where, std::string message) {
        add(Severity::Warning, std::move(rule), std::move(where), std::move(message));
    }

    // An error already found at exactly that place, or anywhere in `file`: a
    // refusal of the compiler that repeats one is not reported again.
    bool has_error_at(const FindingPlace& where) const {
        return std::any_of(r_.findings.begin(), r_.findings.end(),
                           [&](const Finding& f) { return f.severity == Severity::Error && f.where == where; });
    }
    bool has_error_in(const std::string& file) const {
        return std::any_of(r_.findings.begin(), r_.findings.end(),
                           [&](const Finding& f) { return f.severity == Severity::Error && f.where.file == file; });
    }

private:
    CheckReport& r_;
    const StringTable& t_;
};

// The converter's own PROFINET interface as the compiler sends it.
struct Converter {
    std::array<uint8_t, 4> ip{192, 168, 2, 205};
    std::array<uint8_t, 4> mask{255, 255, 255, 0};
    std::array<uint8_t, 4> gateway{255, 255, 255, 255};
    bool gateway_on = false;
    bool dhcp = false;
    bool mask_usable = true;     // contiguous and not empty
    bool address_usable = true;  // set and not reserved: the devices' subnet can be judged
    std::string name_of_station;
};

// ParGen.xml: the parameter set's own rules; fills what the network rules need.
void check_par_gen(const ShellState& s, Sink& out, Converter& conv);
// PROFINET_Master_Network.xml with the GSDML copies.
void check_network(const ShellState& s, const Converter& conv, Sink& out);
// EtherCAT_Slave.xml and EtherCAT_Slave_Group.xml.
void check_ethercat(const ShellState& s, Sink& out);
// What the compiler refuses in banks 1 and 3 that no rule found.
void check_compile_banks_1_3(const ShellState& s, Sink& out);

// How many findings of one rule are listed before the rest is counted.
inline constexpr int kMaxRepeats = 5;
void cap_repeats(CheckReport& r, const StringTable& t);

std::string dotted(const std::array<uint8_t, 4>& a);
inline uint32_t as_u32(const std::array<uint8_t, 4>& a) {
    return static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 | static_cast<uint32_t>(a[2]) << 8 | a[3];
}

}  // namespace zv::check
