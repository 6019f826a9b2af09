// Whole-process catalog loads on real description files, to be timed from
// outside (for example with /usr/bin/time -v, several runs, medians) against
// the plain parse of the same files.
//
//   bench_catalog_files make DIR N [SOURCE_DIR...]
//       N files in DIR, copies of the GSDML*.xml of the source folders (by
//       default the tests' fixtures and the demo catalog) under new names
//   bench_catalog_files generate DIR N MODULES
//       N generated files of MODULES modules each (16 modules: about 150 KB,
//       the size of a real catalog's average file), every third in ISO-8859-1
//   bench_catalog_files parse DIR
//       every file read and parsed by pugixml (parse_default), one thread, nothing kept
//   bench_catalog_files load DIR [--threads N] [--cache FILE] [--fresh]
//       the catalog load as the program does it; --fresh removes the cache
//       file first, for a first load that writes it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "gsdml/catalog_loader.h"
#include "gsdml_gen.h"
#include "text/file_io.h"

namespace fs = std::filesystem;

namespace {

int make(const fs::path& dir, int n, std::vector<fs::path> sources) {
    if (sources.empty())
        for (const char* s : {"tests/fixtures/gsdml", "tests/fixtures/profinet", "demo/PROFINET_Catalog"})
            sources.push_back(fs::path(ZV_SOURCE_DIR) / s);
    if (sources.size() == 3) {
        // The device peer's own description, written by others, when its build left it here.
        if (const char* home = std::getenv("HOME"))
            if (fs::path peer = fs::path(home) / ".cache" / "pnet-peer"; fs::is_directory(peer)) sources.push_back(peer);
    }
    std::vector<fs::path> files;
    for (const fs::path& s : sources)
        for (const fs::path& f : zv::list_catalog_files(s)) files.push_back(f);
    if (files.empty()) {
        std::fprintf(stderr, "no GSDML files in the source folders\n");
        return 1;
    }
    fs::create_directories(dir);
    uintmax_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        const fs::path& from = files[static_cast<size_t>(i) % files.size()];
        std::string stem = from.stem().string();
        char name[512];
        std::snprintf(name, sizeof name, "%s-c%05d.xml", stem.c_str(), i);
        fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
        bytes += fs::file_size(from);
    }
    std::printf("%d files from %zu, %.1f MB\n", n, files.size(), static_cast<double>(bytes) / (1024.0 * 1024.0));
    return 0;
}

int generate(const fs::path& dir, int n, int modules) {
    fs::create_directories(dir);
    uintmax_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        const std::string text = benchgen::make_gsdml(i, modules, i % 3 == 2);
        char name[64];
        std::snprintf(name, sizeof name, "GSDML-V2.4-Gen-%05d-20260101.xml", i);
        zv::write_file_atomic(dir / name, text);
        bytes += text.size();
    }
    std::printf("%d files, %.1f MB\n", n, static_cast<double>(bytes) / (1024.0 * 1024.0));
    return 0;
}

int parse(const fs::path& dir) {
    size_t ok = 0;
    const std::vector<fs::path> files = zv::list_catalog_files(dir);
    for (const fs::path& f : files) {
        pugi::xml_document doc;
        ok += doc.load_file(f.c_str(), pugi::parse_default) ? 1 : 0;
    }
    std::printf("parsed %zu of %zu\n", ok, files.size());
    return 0;
}

int load(const fs::path& dir, unsigned threads, const fs::path& cache, bool fresh) {
    if (fresh && !cache.empty()) fs::remove(cache);
    zv::TPROFINET_Catalog cat;
    const zv::CatalogLoadResult r = zv::Load_Catalog(dir, cat, threads, cache);
    std::printf("files %d, decoded %d, read %d\n", r.files, r.decoded, r.read);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "make"))
        return make(argv[2], std::atoi(argv[3]), std::vector<fs::path>(argv + 4, argv + argc));
    if (argc == 5 && !std::strcmp(argv[1], "generate")) return generate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 3 && !std::strcmp(argv[1], "parse")) return parse(argv[2]);
    if (argc >= 3 && !std::strcmp(argv[1], "load")) {
        unsigned threads = 0;
        fs::path cache;
        bool fresh = false;
        for (int i = 3; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = static_cast<unsigned>(std::atoi(argv[++i]));
            else if (!std::strcmp(argv[i], "--cache") && i + 1 < argc) cache = argv[++i];
            else if (!std::strcmp(argv[i], "--fresh")) fresh = true;
        }
        return load(argv[2], threads, cache, fresh);
    }
    std::fprintf(stderr, "usage: bench_catalog_files make DIR N [SOURCE_DIR...] | generate DIR N MODULES | parse DIR | load DIR [--threads N] "
                         "[--cache FILE] [--fresh]\n");
    return 2;
}
