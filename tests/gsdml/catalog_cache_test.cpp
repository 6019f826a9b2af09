// The summary cache: what a start with an unchanged, changed or damaged cache
// reads, and that the catalog it gives is the one the files give.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gsdml/catalog_cache.h"
#include "gsdml/catalog_form.h"
#include "gsdml/catalog_loader.h"
#include "gsdml/gsdml_test_support.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// The real description files of the tests and the demo, one not well-formed.
struct CachedCatalog {
    zvtest::TempDir dir, cache_dir;
    // Each instance gets its own pair of temporary folders: one for the copied description files,
    // and one for the cache file. Two instances in one test therefore never share a cache.
    fs::path cache = cache_dir / "catalog.cache";
    CachedCatalog() {
        // The three source folders are copied flat into one folder. Because copy_file is called
        // with default options, a file name found in two of them would make the copy throw instead
        // of overwriting.
        for (const char* from : {"tests/fixtures/gsdml", "tests/fixtures/profinet", "demo/PROFINET_Catalog"})
            for (const auto& e : fs::directory_iterator(fs::path(ZV_SOURCE_DIR) / from))
                fs::copy_file(e.path(), dir / e.path().filename().string());
        // The renamed file now has the GSDML- prefix, so the loader lists it. It is the one listed
        // file that does not decode, which is why a fresh load expects decoded to be files minus
        // one.
        fs::rename(dir / "not-well-formed.xml", dir / "GSDML-not-well-formed.xml");
    }
    // Holds everything compared between two loads: the loader's counts, the tree text the dialog
    // would show, and by-value copies of every filed summary, so the catalog itself can go out of
    // scope.
    struct Loaded {
        CatalogLoadResult r;
        std::string tree;
        std::vector<TGSDML_Summary> files;
    };
    // Loads the folder with the given cache path and thread count, shows the form over the same
    // folder, and collects the tree text and summaries. fresh() passes an empty path, and that
    // load is the reference for all cached loads.
    Loaded load(const fs::path& with_cache, unsigned threads = 1) const {
        Loaded l;
        TPROFINET_Catalog cat;
        l.r = Load_Catalog(dir.path, cat, threads, with_cache);
        ProfinetCatalogForm form(cat, dir.path);
        form.FormShow();
        l.tree = form.tree.to_text();
        // Dereferencing copies each summary into the vector in filing order, so expect_same
        // compares by value and by position.
        cat.for_each_file([&](const TCat_GSDML& f) { l.files.push_back(*f.GSDML); });
        return l;
    }
    Loaded fresh() const { return load({}); }
};

// Compares file and decoded counts, tree text and summaries. It deliberately leaves out r.read,
// the one count that is meant to differ between a cached and an uncached load.
void expect_same(const CachedCatalog::Loaded& got, const CachedCatalog::Loaded& want) {
    EXPECT_EQ(got.r.files, want.r.files);
    EXPECT_EQ(got.r.decoded, want.r.decoded);
    EXPECT_EQ(got.tree, want.tree);
    EXPECT_TRUE(got.files == want.files) << "the summaries differ";
}

}  // namespace

TEST(SummaryCache, AnUnchangedCatalogReadsNoFileAndShowsTheSame) {
    CachedCatalog c;
    const auto want = c.fresh();
    // At least ten files are needed for the counts below to show anything; the folders copied in
    // the fixture supply them.
    ASSERT_GE(want.r.files, 10);
    EXPECT_EQ(want.r.decoded, want.r.files - 1);
    for (unsigned threads : {1u, 2u}) {
        // Removing the cache before each thread count makes every round start cold. The first load
        // then reads every listed file, including the one that does not decode.
        fs::remove(c.cache);
        const auto first = c.load(c.cache, threads);
        EXPECT_EQ(first.r.read, want.r.files);
        expect_same(first, want);
        ASSERT_TRUE(fs::exists(c.cache));
        // With the cache just written, nothing is read. The file that fails to decode is
        // remembered too, as an entry without a summary, so it is not retried on every start.
        const auto again = c.load(c.cache, threads);
        EXPECT_EQ(again.r.read, 0) << "not even the file that does not decode";
        expect_same(again, want);
    }
    // The other languages' texts and the file's place come back too.
    const auto again = c.load(c.cache);
    bool other_language = false;
    for (const TGSDML_Summary& s : again.files) {
        // A summary taken from the cache must carry the same folder that decoding the file in dir
        // would give.
        EXPECT_EQ(s.FGSDML_Path, gsdml_folder_of(c.dir / s.FGSDML_FileName));
        // At least one text must keep translations beyond the primary language, so the cache must
        // store more than one language.
        for (const TCat_Text& t : s.Texts) other_language |= !t.others.empty();
    }
    EXPECT_TRUE(other_language);
}

TEST(SummaryCache, ChangedAddedAndRemovedFilesAreReadOnTheirOwn) {
    CachedCatalog c;
    // The first load writes the cache that the edits below are measured against.
    c.load(c.cache);
    // Changed in place: a longer name; one more file; one file gone.
    const fs::path demo = c.dir / "GSDML-V2.34-Kestrel-KD4-20240915.xml";
    // The new text makes the file longer, so its size no longer matches the cached entry.
    zvtest::spit(demo, gsdtest::replaced(zvtest::slurp(demo), "KD4 Servo 400 V", "KD4 Servo 400 V, renamed"));
    fs::copy_file(c.dir / "GSDML-minimal.xml", c.dir / "GSDML-minimal-copy.xml");
    fs::remove(c.dir / "GSDML-rules.xml");
    const auto after = c.load(c.cache);
    // Only the changed file and the new copy are read. The removed file needs no read; it simply
    // disappears from the result.
    EXPECT_EQ(after.r.read, 2);
    // The fresh load sees the same edited folder, so it also lacks the removed file and shows the
    // renamed device.
    expect_same(after, c.fresh());
    EXPECT_NE(after.tree.find("KD4 Servo 400 V, renamed"), std::string::npos);
    // The second load rewrote the cache with the new entries, so a third load reads nothing.
    EXPECT_EQ(c.load(c.cache).r.read, 0);

    // The same size, another modification time.
    std::string bytes = zvtest::slurp(demo);
    // "renamed" and "RENAMED" have the same length, so the size is unchanged and only the
    // modification time can reveal the edit.
    zvtest::spit(demo, gsdtest::replaced(bytes, "renamed", "RENAMED"));
    // Moving the time five seconds forward makes it differ even if the rewrite fell within the
    // file system's timestamp granularity.
    fs::last_write_time(demo, fs::last_write_time(demo) + std::chrono::seconds(5));
    const auto touched = c.load(c.cache);
    // Exactly one read shows that a same-size file with a new modification time is still treated
    // as changed.
    EXPECT_EQ(touched.r.read, 1);
    EXPECT_NE(touched.tree.find("KD4 Servo 400 V, RENAMED"), std::string::npos);
}

TEST(SummaryCache, ADamagedShortOrForeignCacheIsRebuiltNotTrusted) {
    CachedCatalog c;
    // The reference is taken before any cache exists, so every case below must reproduce an
    // uncached load exactly.
    const auto want = c.fresh();
    c.load(c.cache);
    const std::string good = zvtest::slurp(c.cache);
    // Another folder's cache, equally valid in itself.
    CachedCatalog other;
    // Replacing one file in the other folder makes that folder's cache differ from this one's. It
    // is refused because it belongs to another folder, not because it is malformed.
    zvtest::spit(other.dir / "GSDML-V2.34-Kestrel-KD4-20240915.xml", "not a description");
    other.load(other.cache);
    const std::string foreign = zvtest::slurp(other.cache);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    std::string version = good;
    version[8] ^= 1;
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 12)},
        {"cut in an entry", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte more", good + "x"},
        {"a byte changed", flipped},
        {"another format version", version},
        {"another folder's", foreign},
        {"not a cache", "<?xml version=\"1.0\"?><x/>"},
    };
    // For each damaged cache: every file is read again, the result equals the fresh load, and the
    // rewritten cache is byte for byte the good one. The last check also shows the writer gives
    // identical bytes for an unchanged folder.
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        zvtest::spit(c.cache, bytes);
        const auto l = c.load(c.cache);
        EXPECT_EQ(l.r.read, want.r.files);
        expect_same(l, want);
        EXPECT_EQ(zvtest::slurp(c.cache), good) << "written anew";
    }
    // A folder in the cache's place: loaded all the same, no cache.
    fs::remove(c.cache);
    // A directory where the cache file should be can be neither read nor written, yet the load
    // must still give the full catalog.
    fs::create_directories(c.cache);
    expect_same(c.load(c.cache), want);
}

TEST(SummaryCache, EntriesOfDamagedSummariesAreRefused) {
    // A payload whose hash is right but whose contents are not ours: texts out
    // of order would break the lookup.
    TGSDML_Summary s;
    // The texts are stored B before A, out of order; the existing comment explains that the lookup
    // depends on sorted texts.
    s.Texts = {{"B", "b", {}}, {"A", "a", {}}};
    SummaryCacheWriter w("F");
    w.add("GSDML-x.xml", 1, 2, &s);
    // One bad summary makes read_summary_cache refuse the whole cache rather than skip the entry.
    EXPECT_FALSE(read_summary_cache(w.finish(), "F"));
    // With the texts swapped into order and an access point carrying a list of send clocks, the
    // nested vectors must survive the round trip unchanged.
    std::swap(s.Texts[0], s.Texts[1]);
    s.AccessPoints.push_back({});
    s.AccessPoints[0].Timing.send_clocks = {8, 16};
    SummaryCacheWriter ok("F");
    ok.add("GSDML-x.xml", 1, 2, &s);
    // An entry for a file that does not decode has no summary. Its negative modification time must
    // come back with its sign intact.
    ok.add("GSDML-y.xml", 3, -4, nullptr);
    const auto entries = read_summary_cache(ok.finish(), "F");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_TRUE(*(*entries)[0].summary == s);
    EXPECT_EQ((*entries)[1].mtime, -4);
    EXPECT_FALSE((*entries)[1].summary);
    // The same bytes read under another folder key are refused; this is how a foreign cache is
    // recognised.
    EXPECT_FALSE(read_summary_cache(ok.finish(), "G")) << "another folder";
}

TEST(SummaryCache, LivesInTheUsersCacheFolder) {
    const char* saved_xdg = std::getenv("XDG_CACHE_HOME");
    const char* saved_home = std::getenv("HOME");
    // The values are copied into strings because later setenv calls may overwrite the storage that
    // getenv returned.
    const std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
    // An absolute XDG_CACHE_HOME is used as the base, with the program's own subfolder under it.
    const fs::path a = catalog_cache_file("/data/catalog");
    EXPECT_EQ(a.parent_path(), "/var/cache/u/zevirovave");
    // A trailing separator names the same folder, so it must give the same cache file.
    EXPECT_EQ(catalog_cache_file("/data/catalog/"), a) << "the same folder";
    EXPECT_NE(catalog_cache_file("/data/other"), a);
    setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: not to be used
    // A relative XDG_CACHE_HOME is ignored, and .cache under HOME is used instead, exactly as when
    // the variable is unset.
    EXPECT_EQ(catalog_cache_file("/data/catalog").parent_path(), "/home/u/.cache/zevirovave");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(catalog_cache_file("/data/catalog").parent_path(), "/home/u/.cache/zevirovave");
    unsetenv("HOME");
    // With neither variable set there is no cache folder, and the empty path returned means no
    // cache.
    EXPECT_EQ(catalog_cache_file("/data/catalog"), fs::path());
    // Each variable is restored only if it was set before; one that was unset stays unset, since
    // both were unset above.
    if (saved_xdg) setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    if (saved_home) setenv("HOME", home.c_str(), 1);
}
