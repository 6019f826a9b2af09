/*
 * Builds the caption and value rows of the catalog details pane and takes a version and date out
 * of a GSDML file name. Catalog_Details gives access-point rows when the node has an access point,
 * description rows when it has only a description, and no rows when it has neither. Both sets use
 * file_rows, which draws version and date from gsdml_name_info. Captions are string table entry
 * numbers.
 */
#include "profinet/catalog_details.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "profinet/profinet_device.h"

namespace zv {
namespace {

std::string hex(uint32_t v, int digits) {
    char buf[16];
    // The width comes from `digits`: hex(0x2A, 4) gives "0x002A"; the 16-byte buffer holds "0x",
    // eight digits and the terminator.
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

bool all_digits(std::string_view s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

void file_rows(std::vector<CatalogDetail>& out, const TGSDML_Summary& g) {
    const GsdmlNameInfo info = gsdml_name_info(g.FGSDML_FileName);
    out.push_back({3058, info.version});
    out.push_back({3059, info.date});
    out.push_back({3060, g.FGSDML_FileName});
}

}  // namespace

GsdmlNameInfo gsdml_name_info(std::string_view name) {
    GsdmlNameInfo info;
    // Only the last extension is dropped: "a.b.xml" becomes "a.b".
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::vector<std::string_view> parts;
    // Running to b == size keeps an empty last part, so "A-" splits into "A" and "", and an empty
    // name gives one empty part.
    for (size_t b = 0; b <= name.size();) {
        size_t e = name.find('-', b);
        if (e == std::string_view::npos) e = name.size();
        parts.push_back(name.substr(b, e - b));
        b = e + 1;
    }
    // The second part counts as the version only when it starts with V or v and then a digit:
    // "V2.35" qualifies, "Vendor" does not.
    if (parts.size() > 1 && parts[1].size() > 1 && (parts[1][0] == 'V' || parts[1][0] == 'v') &&
        std::isdigit(static_cast<unsigned char>(parts[1][1])))
        info.version = parts[1];
    // The date is the last part of eight digits, a time of six may follow it.
    for (size_t i = parts.size(); i-- > 2;) {
        // Parts 0 and 1 are never taken as the date. The search runs backward and stops at the
        // first eight-digit part, so for "...-20250301-143000" it skips "143000" and the result is
        // "2025-03-01 14:30:00".
        if (!all_digits(parts[i], 8)) continue;
        const std::string_view d = parts[i];
        info.date = std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" + std::string(d.substr(6, 2));
        if (i + 1 < parts.size() && all_digits(parts[i + 1], 6)) {
            const std::string_view t = parts[i + 1];
            info.date += " " + std::string(t.substr(0, 2)) + ":" + std::string(t.substr(2, 2)) + ":" +
                         std::string(t.substr(4, 2));
        }
        break;
    }
    return info;
}

std::vector<CatalogDetail> Catalog_Details(const CatalogTreeNode& node, const StringTable& t, const std::string& lang) {
    std::vector<CatalogDetail> out;
    if (!node.gsdml) return out;
    const TGSDML_Summary& g = *node.gsdml;
    if (node.ap) {
        const TCat_AccessPoint& ap = *node.ap;
        out.push_back({3052, g.text(ap.FName, lang)});
        out.push_back({3053, ap.FVendorName.empty() ? g.FVendorName : ap.FVendorName});
        out.push_back({3054, ap.FOrderNumber});
        out.push_back({3055, g.text(ap.FInfoText, lang)});
        out.push_back({3056, ap.FID});
        out.push_back({3057, hex(ap.FModuleIdentNumber, 8)});
        file_rows(out, g);
        out.push_back({3061, std::to_string(ap.UseableModules)});
        out.push_back({3062, ap.FPhysicalSlots});
        // MinDeviceInterval counts units of 0.03125 ms, so a value of 32 is shown together with 1
        // ms.
        out.push_back({3063, std::to_string(ap.FMinDeviceInterval) + " (" + format_ms(ap.FMinDeviceInterval * 0.03125) +
                                 " ms)"});
        // Each time once, shortest first; the dialog's list keeps every pair.
        std::set<double> ms;
        // Every send clock is paired with every reduction; when either list is empty the row's
        // value stays empty.
        for (int32_t s : ap.Timing.send_clocks)
            for (int32_t r : ap.Timing.reductions) ms.insert(update_time_ms(s, r));
        std::string times;
        // Only the first time has no ", " before it.
        for (double v : ms) times += (times.empty() ? "" : ", ") + format_ms(v);
        out.push_back({3064, times});
        return out;
    }
    // Rows for a node that has a description but no access point.
    out.push_back({3053, g.FVendorName});
    out.push_back({3067, hex(g.FVendorID, 4)});
    out.push_back({3065, hex(g.FDeviceID, 4)});
    file_rows(out, g);
    // The primary language has no code of its own in the file.
    std::string languages = t[3068];
    for (const std::string& l : g.Languages) languages += ", " + l;
    out.push_back({3066, languages});
    return out;
}

}  // namespace zv
