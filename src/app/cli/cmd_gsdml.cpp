// Device descriptions and the device catalog without windows.
#include <chrono>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "gsdml/catalog_cache.h"
#include "gsdml/catalog_form.h"
#include "gsdml/catalog_loader.h"
#include "text/error.h"

namespace zv::cli {
namespace {

// The absent submodule and port lists count as 0. Both the name's text ID and the text it resolves
// to through the external text list are printed.
nlohmann::ordered_json access_point_json(const TGSDML& g, const TDeviceAccessPointItem& ap) {
    const TModuleInfo& m = ap.ModuleInfo;
    size_t virtual_submodules = ap.VirtualSubmoduleList ? ap.VirtualSubmoduleList->VirtualSubmoduleItelList.size() : 0;
    size_t ports = ap.SystemDefinedSubmoduleList ? ap.SystemDefinedSubmoduleList->PortSubmoduleItemList.size() : 0;
    return {
        {"id", ap.FID},
        {"name_text_id", m.FName},
        {"name", g.GetString_ExternalTextList(m.FName)},
        {"category", g.GetString_ExternalTextList(m.FCategoryRef)},
        {"module_ident_number", ap.FModuleIdentNumber},
        {"fixed_in_slots", ap.FFixedInSlots},
        {"physical_slots", ap.FPhysicalSlots},
        {"min_device_interval", ap.FMinDeviceInterval},
        {"virtual_submodules", virtual_submodules},
        {"ports", ports},
    };
}

// A file that does not decode throws Error carrying the decoder's own reason, which leads to exit
// 1 as the help states.
int gsdml(const Args& a) {
    const std::filesystem::path file = a.positional[0];
    TGSDML g;
    if (!decode_gsdml_file(g, file)) throw Error(file.string() + " cannot be decoded: " + g.Decode_Failure);

    const TApplicationProcess& ap = g.ProfileBody.ApplicationProcess;
    nlohmann::ordered_json dap = nlohmann::ordered_json::array();
    for (const TDeviceAccessPointItem& d : ap.DeviceAccessPointList->DevAccPointItemList)
        dap.push_back(access_point_json(g, d));
    nlohmann::ordered_json languages = nlohmann::ordered_json::array();
    // One entry per language in the external text list, as its language code.
    for (const TLanguage& l : ap.ExternalTextList->LanguageList) languages.push_back(l.FLang);

    // ordered_json keeps the keys in the order written here. Module, submodule and value lists
    // missing from the file count as 0 rather than failing.
    nlohmann::ordered_json j = {
        {"file", g.FGSDML_FileName},
        {"vendor_id", g.ProfileBody.DeviceIdentity.FVendorID},
        {"device_id", g.ProfileBody.DeviceIdentity.FDeviceID},
        {"vendor_name", g.ProfileBody.DeviceIdentity.FVendorName},
        {"main_family", g.ProfileBody.DeviceFunction.Family.FMainFamily},
        {"product_family", g.ProfileBody.DeviceFunction.Family.FProductFamily},
        {"device_access_points", dap},
        {"modules", ap.ModuleList ? ap.ModuleList->ModuleItemList.size() : 0},
        {"submodules", ap.SubmoduleList ? ap.SubmoduleList->SubmoduleList.size() : 0},
        {"value_items", ap.ValueList ? ap.ValueList->ValueItemList.size() : 0},
        {"languages", languages},
    };
    std::cout << json_text(j) << "\n";
    return 0;
}

int catalog(const Args& a) {
    const std::filesystem::path folder = a.positional[0];
    // 0 is passed to the loader unchanged, and the help gives it as one thread per processor.
    // Values outside 0 to 64 stop as a usage error before anything is read.
    const long long threads = a.number("--threads", 0);
    if (threads < 0 || threads > 64) throw UsageError("--threads takes 0 to 64");
    // An empty catalog from a mistyped folder would pass for a real answer.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) throw Error("Catalog folder not found: " + folder.string());
    TPROFINET_Catalog cat;
    // The time covers only Load_Catalog, not building the tree or printing it.
    auto t0 = std::chrono::steady_clock::now();
    // An empty path turns the cache off for both reading and writing. Otherwise the cache file is
    // derived from the folder.
    const std::filesystem::path cache = a.flags.count("--no-cache") ? std::filesystem::path() : catalog_cache_file(folder);
    CatalogLoadResult r = Load_Catalog(folder, cat, static_cast<unsigned>(threads), cache);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // The catalog dialog's form builds the tree, so the printed tree and the --find matches are
    // those the dialog would show. FormShow is called before the tree or Filter is read.
    ProfinetCatalogForm form(cat, folder);
    form.FormShow();
    if (const std::optional<std::string> words = a.value("--find")) {
        // Each match is a tree node, printed as its path, one per line.
        for (int node : form.Filter(*words).matches) std::cout << form.tree.path_of(node) << "\n";
    } else {
        std::cout << form.tree.to_text();
    }
    // Always the last line, with --find too. files and decoded differ by the files that were
    // skipped.
    std::cout << "files: " << r.files << ", decoded: " << r.decoded << ", ms: " << ms << "\n";
    return 0;
}

// Both commands register during static initialization. catalog takes its options in any position
// around DIR.
const bool registered =
    add_command({"gsdml", "FILE", "Decode one GSDML file and print what the configurator reads from it as JSON.",
                 "Exit 1 when the file does not decode: not well-formed (with the parser's position)\n"
                 "or a required element missing (named on stderr).",
                 {}, {}, 1, 1, gsdml}) &&
    add_command({"catalog", "[--threads N] [--find WORDS] [--no-cache] DIR",
                 "Load DIR as the device catalog and print the catalog tree, one node per line.",
                 "Takes the GSDML*.xml files of DIR as the catalog loader does (read-only files, links\n"
                 "and folders are passed over, files that do not decode are skipped). Children are\n"
                 "indented by two blanks. The last line reads \"files: N, decoded: M, ms: T\".\n"
                 "Exit 1 when DIR is not a folder.\n"
                 "--threads N decodes N files at once (0, the default: one per processor).\n"
                 "--find WORDS prints only the devices that the catalog dialog's search finds, one per\n"
                 "line as \"vendor / product family / [category / [sub-category /]] device\": every word\n"
                 "(without regard to case or accents) in one of the device's name, file name, vendor,\n"
                 "families, category texts, access point ID, order number and info text.\n"
                 "What the catalog shows of each file is kept in $XDG_CACHE_HOME/zevirovave (else\n"
                 "~/.cache/zevirovave): files whose size and modification time are unchanged are not\n"
                 "read again. --no-cache neither reads nor writes it.",
                 {"--threads", "--find"}, {"--no-cache"}, 1, 1, catalog});

}  // namespace
}  // namespace zv::cli
