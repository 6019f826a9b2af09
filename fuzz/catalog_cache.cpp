// The catalog's summary cache lives in the user's cache folder, where anything
// may be left: any bytes must be refused or read without harm, and what is read
// must write back to the same bytes.
#include <cstdint>
#include <string_view>

#include "gsdml/catalog_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto entries = zv::read_summary_cache(bytes, "/catalog");
    if (!entries) return 0;
    zv::SummaryCacheWriter w("/catalog");
    for (const auto& e : *entries) {
        if (e.summary) e.summary->text("T", "de");
        w.add(e.name, e.size, e.mtime, e.summary.get());
    }
    if (w.finish() != bytes) __builtin_trap();
    return 0;
}
