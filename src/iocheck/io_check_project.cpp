/*
 * Gathers what an IO check needs from one project device and parses typed output values.
 * plan_project_device compiles the banks in memory, takes the device's plan from the compiled
 * PROFINET data, looks the device up in the network file by its name of station to copy its
 * reduction ratios, and adds mask and gateway from the parameter file. parse_output splits
 * "SLOT.SUBSLOT=HEX" and hands the hex part to parse_hex.
 */
#include "iocheck/io_check_project.h"

#include <cctype>

#include "compiler/compiler.h"
#include "dcp/dcp_compare.h"
#include "profinet/network_file.h"
#include "text/error.h"
#include "text/text_util.h"

namespace zv::iocheck {

ProjectDevicePlan plan_project_device(const ShellState& s, const std::string& which) {
    BankCompiler c;
    c.Compile_Banks(s);  // in memory only
    ProjectDevicePlan out;
    out.plan = plan_device(c.PROFINET, which);
    DeviceList devices;
    Load_PROFINET_Network_Project(s.Project_Path / kNetworkFileName, s.Project_Path, devices);
    // The first device whose name of station equals the plan's wins; with no match,
    // allowed_reductions stays empty and nothing is thrown here.
    for (const auto& d : devices)
        if (d && d->FNameOfStation == out.plan.name_of_station) {
            out.allowed_reductions.assign(d->Values_ReductionRadio.begin(), d->Values_ReductionRadio.end());
            break;
        }
    const dcp::AddressPlan a = dcp::address_plan(s.Project_Path / "ParGen.xml");
    out.mask = a.mask;
    out.gateway = a.gateway;
    return out;
}

std::optional<Bytes> parse_hex(const std::string& text) {
    Bytes b;
    std::string digits;
    for (char ch : text) {
        // A blank is skipped only when a whole number of digits has been read: "0A 1B" gives
        // {0x0A, 0x1B}, while "0 A" fails because the blank follows one digit.
        if (ch == ' ' && digits.size() % 2 == 0) continue;
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
        digits += ch;
    }
    if (digits.size() % 2) return std::nullopt;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return b;
}

std::pair<std::pair<std::uint16_t, std::uint16_t>, Bytes> parse_output(const std::string& text) {
    const auto eq = text.find('=');
    const auto dot = text.find('.');
    auto bad = [&]() { return Error("\"" + text + "\" is not SLOT.SUBSLOT=HEX"); };
    // The dot must come before the equals sign: "1.2=FF" splits into slot "1", subslot "2" and
    // data "FF", while "1=2.3" is rejected.
    if (eq == std::string::npos || dot == std::string::npos || dot > eq) throw bad();
    const auto slot = parse_decimal(text.substr(0, dot));
    const auto subslot = parse_decimal(text.substr(dot + 1, eq - dot - 1));
    const auto data = parse_hex(text.substr(eq + 1));
    if (!slot || !subslot || !data || *slot < 0 || *slot > 0xFFFF || *subslot < 0 || *subslot > 0xFFFF) throw bad();
    return {{static_cast<std::uint16_t>(*slot), static_cast<std::uint16_t>(*subslot)}, *data};
}

}  // namespace zv::iocheck
