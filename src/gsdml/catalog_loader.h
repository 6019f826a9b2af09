#pragma once
// The catalog loader: decodes every GSDML*.xml of the catalog folder into the
// catalog, off the user-interface thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "gsdml/catalog.h"

namespace zv {

// The files the loader takes, in listing order: plain files of `folder` (not its
// sub-folders) named GSDML*.xml in any case; read-only files, links and folders
// are passed over. A missing folder gives none.
std::vector<std::filesystem::path> list_catalog_files(const std::filesystem::path& folder);

// The names of the same files with the size and modification time the one
// look at each entry gave (mtime in nanoseconds of the file clock, as the cache
// keeps it).
struct CatalogFile {
    std::string name;
    uint64_t size = 0;
    int64_t mtime = 0;
};
std::vector<CatalogFile> list_catalog_entries(const std::filesystem::path& folder);

struct CatalogLoadResult {
    int files = 0;    // files taken
    int decoded = 0;  // of those, decoded successfully (now or when cached)
    int read = 0;     // of those, read from the file rather than the cache
};

// Files the summaries of the files of list_catalog_files with Insert_in_Catalog
// in listing order; files that do not decode or are not well-formed are skipped.
// With threads > 1 that many files are decoded at once; the result is the same
// as with one. threads == 0 picks the number of processors.
// With a cache_file (see catalog_cache.h), files whose size and modification
// time are those of their cache entry are not read; the cache is written anew
// (to a new file renamed over it) when anything in the folder differed.
CatalogLoadResult Load_Catalog(const std::filesystem::path& folder, TPROFINET_Catalog& catalog, unsigned threads = 0,
                               const std::filesystem::path& cache_file = {});

// The loader thread. show_indicator runs on the caller's thread before the
// thread is started; hide_indicator runs on the loader's thread after the last
// file is filed (on the caller's if no thread could be started), and the
// window's side makes it run (synchronously) on its user-interface thread.
// The catalog must not be read between the two. Nothing waits for the thread:
// it holds the catalog by shared_ptr, so ending the program while it runs is safe.
class TPROFINETCatLoad {
public:
    struct Hooks {
        std::function<void()> show_indicator;
        std::function<void()> hide_indicator;
    };
    static void start(std::filesystem::path Catalog_Path, std::shared_ptr<TPROFINET_Catalog> catalog, Hooks hooks,
                      unsigned threads = 0, std::filesystem::path cache_file = {});
};

}  // namespace zv
