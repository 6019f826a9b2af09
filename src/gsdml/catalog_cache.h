#pragma once
// The catalog's summaries kept between runs, so that a start with an unchanged
// catalog folder reads no description file. One cache file per catalog folder;
// an entry holds for a file of that name only while its size and modification
// time are those it was made from. A cache file that is damaged, cut short, of
// another format or of another folder is not used at all.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gsdml/catalog_summary.h"

namespace zv {

// Raised whenever what a summary holds or how it is written changes.
inline constexpr uint32_t kSummaryCacheVersion = 2;

// $XDG_CACHE_HOME (when absolute), else $HOME/.cache, then
// zevirovave/catalog-<hash of the folder's absolute path>.cache. Empty when
// neither variable gives a folder.
std::filesystem::path catalog_cache_file(const std::filesystem::path& catalog_folder);
// The folder as the cache names it: absolute, without "." or ".." or a final separator.
std::string catalog_cache_key(const std::filesystem::path& catalog_folder);

struct SummaryCacheEntry {
    std::string name;  // file name within the folder
    uint64_t size = 0;
    int64_t mtime = 0;  // nanoseconds of the file clock
    // Null: the file did not decode, and is passed over until it changes.
    std::unique_ptr<TGSDML_Summary> summary;
};

// The entries of a cache file's bytes made for `folder` (its
// catalog_cache_key); nothing when the bytes are not such a file. The
// summaries' FGSDML_Path and FGSDML_FileName are not stored: the caller sets them.
std::optional<std::vector<SummaryCacheEntry>> read_summary_cache(std::string_view bytes, const std::string& folder);

// Builds a cache file entry by entry.
class SummaryCacheWriter {
public:
    explicit SummaryCacheWriter(const std::string& folder);
    void add(const std::string& name, uint64_t size, int64_t mtime, const TGSDML_Summary* summary);
    std::string finish() const;  // the whole file

private:
    std::string folder_, entries_;
    uint32_t count_ = 0;
};

}  // namespace zv
