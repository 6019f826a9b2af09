#include "gsdml/catalog_loader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <optional>
#include <chrono>

#include "gsdml/catalog_cache.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {
namespace fs = std::filesystem;

namespace {

bool matches_pattern(const std::string& name) {
    std::string up = to_upper_ascii(name);
    return up.size() >= 9 && starts_with(up, "GSDML") && up.compare(up.size() - 4, 4, ".XML") == 0;
}

// Plain file that we may also write: read-only ones are left out, as are links.
bool is_plain_writable_file(const fs::directory_entry& e) {
    std::error_code ec;
    fs::file_status link = e.symlink_status(ec);
    if (ec || fs::is_symlink(link) || !fs::is_regular_file(link)) return false;
    return (link.permissions() & fs::perms::owner_write) != fs::perms::none;
}

std::unique_ptr<TGSDML_Summary> summary_or_null(const fs::path& file) {
    try {
        std::string failure;
        return read_gsdml_summary(file, failure);
    } catch (...) {
        // Not well-formed, unreadable, out of memory: the file is skipped.
    }
    return nullptr;
}

}  // namespace

std::vector<fs::path> list_catalog_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!matches_pattern(it->path().filename().string())) continue;
        if (is_plain_writable_file(*it)) files.push_back(it->path());
    }
    // The listing order of the platform the catalog comes from is by name
    // regardless of case; readdir has no order of its own.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return less_ignoring_case(a.filename().string(), b.filename().string());
    });
    return files;
}

namespace {

struct FileStamp {
    uint64_t size = 0;
    int64_t mtime = 0;
    bool known = false;
};

FileStamp stamp_of(const fs::path& file) {
    FileStamp s;
    std::error_code ec1, ec2;
    s.size = fs::file_size(file, ec1);
    const auto t = fs::last_write_time(file, ec2);
    s.known = !ec1 && !ec2;
    if (s.known) s.mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return s;
}

}  // namespace

CatalogLoadResult Load_Catalog(const fs::path& folder, TPROFINET_Catalog& catalog, unsigned threads,
                               const fs::path& cache_file) {
    CatalogLoadResult result;
    const std::vector<fs::path> files = list_catalog_files(folder);
    result.files = static_cast<int>(files.size());

    struct Slot {
        std::unique_ptr<TGSDML_Summary> summary;
        FileStamp stamp;
        bool done = false;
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
        for (size_t i = 0; i < files.size(); ++i) {
            Slot& s = slots[i];
            s.stamp = stamp_of(files[i]);
            const std::string name = files[i].filename().string();
            auto it = by_name.find(name);
            if (!s.stamp.known || it == by_name.end() || it->second->size != s.stamp.size ||
                it->second->mtime != s.stamp.mtime)
                continue;
            s.summary = std::move(it->second->summary);
            if (s.summary) {
                s.summary->FGSDML_FileName = name;
                s.summary->FGSDML_Path = gsdml_folder_of(files[i]);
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
            writer->add(files[i].filename().string(), slots[i].stamp.size, slots[i].stamp.mtime, g.get());
        }
        if (!g) return;
        ++result.decoded;
        try {
            catalog.Insert_in_Catalog(g);
        } catch (const std::bad_alloc&) {
            // Out of memory while filing: this file is left out, the workers go on.
        }
    };

    // Workers decode whichever file is next; this thread files them strictly in
    // listing order, so the catalog is the same as with one thread.
    std::mutex m;
    std::condition_variable cv;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    if (threads > 1)
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (size_t k; (k = next.fetch_add(1)) < to_read.size();) {
                    const size_t i = to_read[k];
                    std::unique_ptr<TGSDML_Summary> g = summary_or_null(files[i]);
                    std::lock_guard<std::mutex> lock(m);
                    slots[i].summary = std::move(g);
                    slots[i].done = true;
                    cv.notify_all();
                }
            });
        }
    for (size_t i = 0; i < files.size(); ++i) {
        std::unique_ptr<TGSDML_Summary> g;
        if (threads <= 1 && !slots[i].done) {
            g = summary_or_null(files[i]);
        } else {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return slots[i].done; });
            g = std::move(slots[i].summary);
        }
        file_one(i, std::move(g));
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
