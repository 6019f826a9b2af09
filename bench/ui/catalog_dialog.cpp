// The catalog dialog on a catalog of hundreds of files: how long it takes to
// open, and how long the tree takes to follow one more character typed into
// the search field.
//
// Generates N description files (the shared generator: four access points,
// several languages), loads them once as the loader does, then times:
//   open     showing the dialog and painting it (the tree is built from the
//            loaded catalog), then hiding it; median of --runs
//   key      one more character typed into the search field: the key event,
//            the filter, the tree's changes and its repaint; median over every
//            character of a few searches, typed --runs times
//   filter   the search rule alone for the same texts (no window)
//
//   bench_catalog_dialog [--files N] [--modules N] [--runs N] [--keep DIR]
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../gsdml_gen.h"
#include "gsdml/catalog_loader.h"
#include "text/file_io.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/shell/gui_app.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall and processor time of one call: on a shared machine the processor
// time leaves out the waits for a processor.
struct Took {
    double wall, cpu;
};

Took ms_of(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    const double c0 = cpu_ms();
    f();
    return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), cpu_ms() - c0};
}

struct Stats {
    double median = 0, p90 = 0, max = 0;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

void print(const char* what, const std::vector<Took>& t, const char* count) {
    std::vector<double> wall, cpu;
    for (const Took& x : t) {
        wall.push_back(x.wall);
        cpu.push_back(x.cpu);
    }
    const Stats w = stats(wall), c = stats(cpu);
    std::printf("%-7s wall median %.2f ms, p90 %.2f, max %.2f | cpu median %.2f ms, p90 %.2f, max %.2f (%zu %s)\n", what,
                w.median, w.p90, w.max, c.median, c.p90, c.max, t.size(), count);
}

// Searches a user might type: a vendor, a vendor and a device, an order
// number, a family with a word that matches nothing at the end.
const char* kSearches[] = {"vendor 17 dap2", "ord-3 drives", "family 4 t_dap1 zz"};

}  // namespace

int main(int argc, char** argv) {
    int files = 500, modules = 12, runs = 5;
    fs::path keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files")) files = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--modules")) modules = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--keep")) keep = argv[i + 1];
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);

    const fs::path root = keep.empty() ? fs::temp_directory_path() / ("zv-bench-catdlg-" + std::to_string(getpid())) : keep;
    const fs::path catalog = root / "PROFINET_Catalog";
    fs::create_directories(catalog);
    std::printf("generating %d files of %d modules ...\n", files, modules);
    for (int n = 0; n < files; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "GSDML-V2.35-Vendor%02d-Dev%04d-20250101.xml", n % 40, n);
        zv::write_file_atomic(catalog / name, benchgen::make_gsdml(n, modules, n % 3 == 0));
    }

    zv::AppContext ctx;
    zv::ui::GuiApp app(ctx);
    app.create_windows(root);
    const zv::CatalogLoadResult loaded = zv::Load_Catalog(ctx.state.Catalog_Path, *ctx.Catalog, 0);
    zv::ui::TFPROFINETCatalog& d = *app.catalog;

    std::vector<Took> open;
    for (int r = 0; r < runs; ++r) {
        open.push_back(ms_of([&] {
            d.show();
            d.repaint();
        }));
        d.hide();
    }
    d.show();
    const size_t nodes = d.form().tree.nodes.size();
    size_t devices = 0;
    for (const zv::CatalogTreeNode& n : d.form().tree.nodes) devices += n.picture == 1;

    std::vector<Took> keys, filter;
    Took worst{0, 0};
    std::string worst_at;
    for (int r = 0; r < runs; ++r)
        for (const char* search : kSearches) {
            d.E_Search->clear();
            QApplication::processEvents();
            const std::string s = search;
            for (size_t k = 0; k < s.size(); ++k) {
                keys.push_back(ms_of([&] {
                    QTest::keyClick(d.E_Search, s[k]);
                    d.TW_Catalog->viewport()->repaint();
                }));
                if (keys.back().cpu > worst.cpu) {
                    worst = keys.back();
                    worst_at = s.substr(0, k + 1);
                }
                filter.push_back(ms_of([&] { (void)d.form().Filter(s.substr(0, k + 1)); }));
            }
        }
    d.hide();

    std::printf("catalog: %d files decoded, %zu tree nodes, %zu devices\n", loaded.decoded, nodes, devices);
    print("open", open, "runs");
    print("key", keys, "keystrokes");
    print("filter", filter, "searches");
    std::printf("slowest keystroke (cpu): \"%s\", %.2f ms cpu, %.2f ms wall\n", worst_at.c_str(), worst.cpu, worst.wall);
    if (keep.empty()) fs::remove_all(root);
    return 0;
}
