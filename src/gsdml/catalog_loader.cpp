#include "gsdml/catalog_loader.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <optional>
#include <chrono>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "gsdml/catalog_cache.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {
namespace fs = std::filesystem;

namespace {

// `up`: the name in upper case.
bool matches_pattern(const std::string& up) {
    return up.size() >= 9 && starts_with(up, "GSDML") && up.compare(up.size() - 4, 4, ".XML") == 0;
}

// `buffer`: one per thread, for the bytes of one file after the other.
std::unique_ptr<TGSDML_Summary> summary_or_null(const fs::path& file, std::string& buffer) {
    try {
        std::string failure;
        return read_gsdml_summary(file, failure, &buffer);
    } catch (...) {
        // Not well-formed, unreadable, out of memory: the file is skipped.
    }
    return nullptr;
}

}  // namespace

std::vector<CatalogFile> list_catalog_entries(const fs::path& folder) {
    struct Entry {
        std::string key;  // the name in upper case: the order's key
        CatalogFile file;
    };
    std::vector<Entry> found;
    // One lstat per matching name gives all the loader and the cache need: a
    // folder of thousands of small files costs little more than its listing.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        std::string key = to_upper_ascii(e->d_name);
        if (!matches_pattern(key)) continue;
        struct stat st {};
        // Plain files that we may also write: read-only ones are left out, as are links.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
            continue;
        namespace chr = std::chrono;
        const auto mtime = chr::file_clock::from_sys(chr::system_clock::time_point(
            chr::duration_cast<chr::system_clock::duration>(chr::seconds(st.st_mtim.tv_sec) +
                                                            chr::nanoseconds(st.st_mtim.tv_nsec))));
        found.push_back({std::move(key),
                         {e->d_name, static_cast<uint64_t>(st.st_size),
                          chr::duration_cast<chr::nanoseconds>(mtime.time_since_epoch()).count()}});
    }
    ::closedir(dir);
    // The listing order of the platform the catalog comes from is by name
    // regardless of case; readdir has no order of its own.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.file.name < b.file.name;
    });
    std::vector<CatalogFile> files;
    files.reserve(found.size());
    for (Entry& e : found) files.push_back(std::move(e.file));
    return files;
}

std::vector<fs::path> list_catalog_files(const fs::path& folder) {
    std::vector<fs::path> paths;
    for (const CatalogFile& f : list_catalog_entries(folder)) paths.push_back(folder / f.name);
    return paths;
}

CatalogLoadResult Load_Catalog(const fs::path& folder, TPROFINET_Catalog& catalog, unsigned threads,
                               const fs::path& cache_file) {
    CatalogLoadResult result;
    const std::vector<CatalogFile> files = list_catalog_entries(folder);
    result.files = static_cast<int>(files.size());

    struct Slot {
        std::unique_ptr<TGSDML_Summary> summary;
        std::atomic<bool> done{false};  // summary set (null: the file is skipped)
    };
    std::vector<Slot> slots(files.size());
    std::vector<size_t> to_read;
    bool cache_stale = true;
    if (!cache_file.empty()) {
        std::optional<std::vector<SummaryCacheEntry>> cached;
        try {
            if (std::optional<std::string> bytes = read_file_if_present(cache_file))
                cached = read_summary_cache(*bytes, catalog_cache_key(folder));
        } catch (...) {
            // An unreadable cache is no cache.
        }
        std::unordered_map<std::string_view, SummaryCacheEntry*> by_name;
        if (cached)
            for (SummaryCacheEntry& e : *cached) by_name.emplace(e.name, &e);
        size_t used = 0;
        const std::string folder_text = files.empty() ? std::string() : gsdml_folder_of(folder / files[0].name);
        for (size_t i = 0; i < files.size(); ++i) {
            Slot& s = slots[i];
            const CatalogFile& f = files[i];
            auto it = by_name.find(f.name);
            if (it == by_name.end() || it->second->size != f.size || it->second->mtime != f.mtime) continue;
            s.summary = std::move(it->second->summary);
            if (s.summary) {
                s.summary->FGSDML_FileName = f.name;
                s.summary->FGSDML_Path = folder_text;
            }
            s.done = true;
            by_name.erase(it);
            ++used;
        }
        // Files gone from the folder, or entries of names met twice, make it stale too.
        cache_stale = !cached || used != files.size() || used != cached->size();
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (!slots[i].done) to_read.push_back(i);
    result.read = static_cast<int>(to_read.size());

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(to_read.size()));

    std::optional<SummaryCacheWriter> writer;
    if (!cache_file.empty() && cache_stale) writer.emplace(catalog_cache_key(folder));
    auto file_one = [&](size_t i, std::unique_ptr<TGSDML_Summary> g) {
        if (writer) {
            // The stamp from before the read: a file changed meanwhile is read again next time.
            writer->add(files[i].name, files[i].size, files[i].mtime, g.get());
        }
        if (!g) return;
        ++result.decoded;
        try {
            catalog.Insert_in_Catalog(g);
        } catch (const std::bad_alloc&) {
            // Out of memory while filing: this file is left out, the workers go on.
        }
    };

    // Every thread reads whichever file is next; this one also files them,
    // strictly in listing order, so the catalog is the same as with one thread.
    // It reads files itself rather than wait, and waits only for a file another
    // thread is still reading: a wake-up per file costs more than a small file.
    std::atomic<size_t> next{0};
    auto read_next = [&](std::string& buffer) {
        const size_t k = next.fetch_add(1);
        if (k >= to_read.size()) return false;
        Slot& slot = slots[to_read[k]];
        slot.summary = summary_or_null(folder / files[to_read[k]].name, buffer);
        slot.done.store(true, std::memory_order_release);
        slot.done.notify_one();
        return true;
    };
    std::vector<std::thread> workers;
    try {
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back([&] {
                std::string buffer;
                while (read_next(buffer)) {
                }
            });
    } catch (const std::system_error&) {
        // No more threads to be had: those there are read the rest.
    }
    std::string buffer;
    for (size_t i = 0; i < files.size(); ++i) {
        while (!slots[i].done.load(std::memory_order_acquire))
            if (!read_next(buffer)) slots[i].done.wait(false, std::memory_order_acquire);
        file_one(i, std::move(slots[i].summary));
    }
    for (std::thread& w : workers) w.join();

    if (writer) {
        try {
            fs::create_directories(cache_file.parent_path());
            write_file_atomic(cache_file, writer->finish());
        } catch (...) {
            // No cache this time: the catalog itself is complete.
        }
    }
    return result;
}

void TPROFINETCatLoad::start(fs::path Catalog_Path, std::shared_ptr<TPROFINET_Catalog> catalog, Hooks hooks,
                             unsigned threads, fs::path cache_file) {
    // Shown before the thread exists: nothing on the caller's side may ever see
    // "not loading" while the catalog is being filled.
    if (hooks.show_indicator) hooks.show_indicator();
    auto work = [folder = std::move(Catalog_Path), catalog = std::move(catalog), hooks = std::move(hooks), threads,
                 cache = std::move(cache_file)] {
        try {
            Load_Catalog(folder, *catalog, threads, cache);
        } catch (...) {
            // Whatever went wrong, the indicator must go away.
        }
        if (hooks.hide_indicator) hooks.hide_indicator();
    };
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();  // no thread to be had: load here, the window waits
    }
}

}  // namespace zv
