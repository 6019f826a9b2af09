/*
 * Serializes the catalog summaries into one byte string and reads them back. Every integer is
 * written little-endian one byte at a time; a string is written as its 32-bit length and then its
 * bytes; a list is written as its 32-bit count and then its elements. A file is a fixed header
 * (the marker bytes, the format version, the payload length and the payload hash) followed by the
 * payload: the folder key, the entry count, then each entry as SummaryCacheWriter::add wrote it.
 * read_summary_cache checks the header before it parses anything and rejects the whole file on any
 * inconsistency, so the caller gets every entry or none.
 */
#include "gsdml/catalog_cache.h"

#include <cstdlib>
#include <cstring>

namespace zv {
namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'C', 'A', 'T', 'S', 'U', 'M'};
// Header size: 8 marker bytes + 4 + 8 + 8 = 28 bytes.
constexpr size_t kHeader = sizeof kMagic + 4 + 8 + 8;  // magic, version, payload length, payload hash

// The 64-bit FNV-1a hash, one byte per step; here it is used only to name the cache file after the
// folder key.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The payload's check, eight bytes a step: the cache is read at every start,
// and a byte-wise hash of a large catalog's cache costs more than the rest of the read.
uint64_t payload_hash(std::string_view s) {
    // The length is mixed into the seed, and the words are read with memcpy, which allows any
    // alignment. For example, a 20-byte payload takes two 8-byte steps (bytes 0 to 15) and then
    // four byte-wise steps.
    uint64_t h = 1469598103934665603ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h;
}

template <class T>
void put_int(std::string& out, T v) {
    // Least significant byte first, so a uint16_t of 0x1234 writes 0x34 and then 0x12. A negative
    // value goes through the uint64_t cast and is written as its two's-complement bytes.
    for (size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

void put_str(std::string& out, std::string_view s) {
    put_int<uint32_t>(out, static_cast<uint32_t>(s.size()));
    out += s;
}

void put_ints(std::string& out, const std::vector<int32_t>& v) {
    put_int<uint32_t>(out, static_cast<uint32_t>(v.size()));
    for (int32_t x : v) put_int(out, x);
}

// Reads what put_ wrote; every read is checked against the end, and a count
// can never ask for more elements than bytes are left.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool ok() const { return ok_; }
    bool at_end() const { return pos_ == b_.size(); }

    template <class T>
    T get_int() {
        // The test compares against the bytes left instead of computing pos_ + sizeof(T), so it
        // cannot overflow. After one failure every later read fails too and returns zero or empty,
        // so a caller may read a whole record and test ok() once.
        if (!ok_ || b_.size() - pos_ < sizeof(T)) return fail<T>();
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(v);
    }
    std::string get_str() {
        const uint32_t n = get_int<uint32_t>();
        if (!ok_ || b_.size() - pos_ < n) return fail<std::string>();
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    uint32_t get_count(size_t min_bytes_each) {
        const uint32_t n = get_int<uint32_t>();
        // Dividing the bytes left by the smallest size one element can take bounds the count
        // before any vector is sized. For example, 40 bytes left at 4 bytes each allows at most
        // 10, so a damaged count of four billion fails instead of allocating.
        if (!ok_ || (b_.size() - pos_) / min_bytes_each < n) return fail<uint32_t>();
        return n;
    }
    std::vector<int32_t> get_ints() {
        // On failure get_count returns 0, so the vector is empty and the loop reads nothing.
        std::vector<int32_t> v(get_count(4));
        for (int32_t& x : v) x = get_int<int32_t>();
        return v;
    }

private:
    template <class T>
    T fail() {
        ok_ = false;
        return T{};
    }
    std::string_view b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Must match get_summary field for field, including the integer widths that get_summary reads
// back.
void put_summary(std::string& out, const TGSDML_Summary& s) {
    put_str(out, s.FVendorName);
    put_int(out, s.FVendorID);
    put_int(out, s.FDeviceID);
    put_str(out, s.FMainFamily);
    put_str(out, s.FProductFamily);
    put_int<uint32_t>(out, static_cast<uint32_t>(s.Languages.size()));
    for (const std::string& l : s.Languages) put_str(out, l);
    put_int<uint32_t>(out, static_cast<uint32_t>(s.AccessPoints.size()));
    for (const TCat_AccessPoint& a : s.AccessPoints) {
        for (const std::string* f : {&a.FID, &a.FPhysicalSlots, &a.FName, &a.FInfoText, &a.FCategoryRef,
                                     &a.FSubCategory1Ref, &a.FVendorName, &a.FOrderNumber, &a.FCategoryTextId,
                                     &a.FSubCategory1TextId})
            put_str(out, *f);
        put_int(out, a.FModuleIdentNumber);
        put_int(out, a.FMinDeviceInterval);
        put_int(out, a.UseableModules);
        put_ints(out, a.Timing.send_clocks);
        put_ints(out, a.Timing.reductions);
    }
    put_int<uint32_t>(out, static_cast<uint32_t>(s.Texts.size()));
    for (const TCat_Text& t : s.Texts) {
        put_str(out, t.FTextId);
        put_str(out, t.primary);
        put_int<uint32_t>(out, static_cast<uint32_t>(t.others.size()));
        for (const auto& [lang, text] : t.others) {
            put_int(out, lang);
            put_str(out, text);
        }
    }
}

// Reads in put_summary's order. Each count is checked against the smallest encoded element: 4
// bytes for a language (its length), 12 for a text (two lengths and a count) and 8 for an
// extra-language text (id and length).
bool get_summary(Reader& r, TGSDML_Summary& s) {
    s.FVendorName = r.get_str();
    s.FVendorID = r.get_int<uint16_t>();
    s.FDeviceID = r.get_int<uint16_t>();
    s.FMainFamily = r.get_str();
    s.FProductFamily = r.get_str();
    s.Languages.resize(r.get_count(4));
    for (std::string& l : s.Languages) l = r.get_str();
    s.AccessPoints.resize(r.get_count(10 * 4 + 14));
    for (TCat_AccessPoint& a : s.AccessPoints) {
        for (std::string* f : {&a.FID, &a.FPhysicalSlots, &a.FName, &a.FInfoText, &a.FCategoryRef,
                               &a.FSubCategory1Ref, &a.FVendorName, &a.FOrderNumber, &a.FCategoryTextId,
                                     &a.FSubCategory1TextId})
            *f = r.get_str();
        a.FModuleIdentNumber = r.get_int<uint32_t>();
        a.FMinDeviceInterval = r.get_int<uint16_t>();
        a.UseableModules = r.get_int<uint32_t>();
        a.Timing.send_clocks = r.get_ints();
        a.Timing.reductions = r.get_ints();
    }
    s.Texts.resize(r.get_count(12));
    for (TCat_Text& t : s.Texts) {
        t.FTextId = r.get_str();
        t.primary = r.get_str();
        t.others.resize(r.get_count(8));
        for (auto& [lang, text] : t.others) {
            lang = r.get_int<uint32_t>();
            text = r.get_str();
        }
    }
    // Texts are looked up by binary search: out of order, they were not written by us.
    for (size_t i = 1; r.ok() && i < s.Texts.size(); ++i)
        if (!(s.Texts[i - 1].FTextId < s.Texts[i].FTextId)) return false;
    return r.ok();
}

}  // namespace

// Example: "cat/../lib/" from /work gives "/work/lib". absolute() gives "/work/cat/../lib/",
// normalizing turns that into "/work/lib/", and taking the parent path drops the empty final name.
// A root such as "/" is kept as it is. When absolute() fails, the path is used unchanged.
std::string catalog_cache_key(const fs::path& catalog_folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(catalog_folder, ec);
    if (ec) absolute = catalog_folder;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute.string();
}

fs::path catalog_cache_file(const fs::path& catalog_folder) {
    fs::path base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (home && *home)
        base = fs::path(home) / ".cache";
    else
        return {};
    // The 40-byte buffer holds the 8-character prefix, 16 hex digits, the 6-character suffix and
    // the terminator, 31 bytes in all.
    char name[40];
    std::snprintf(name, sizeof name, "catalog-%016llx.cache",
                  static_cast<unsigned long long>(fnv1a(catalog_cache_key(catalog_folder))));
    return base / "zevirovave" / name;
}

std::optional<std::vector<SummaryCacheEntry>> read_summary_cache(std::string_view bytes, const std::string& folder) {
    // The header is checked first, so a foreign or cut-short file is rejected before any payload
    // is parsed. The payload length must match exactly, so extra or missing bytes also fail.
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    Reader head(bytes.substr(sizeof kMagic, kHeader - sizeof kMagic));
    const uint32_t version = head.get_int<uint32_t>();
    const uint64_t length = head.get_int<uint64_t>();
    const uint64_t hash = head.get_int<uint64_t>();
    const std::string_view payload = bytes.substr(kHeader);
    if (version != kSummaryCacheVersion || length != payload.size() || hash != payload_hash(payload)) return std::nullopt;

    Reader r(payload);
    // Two folders whose keys hash to the same file name would share one cache file; this check
    // keeps one folder from using the other's entries.
    if (r.get_str() != folder || !r.ok()) return std::nullopt;
    // Smallest entry: name length 4 + size 8 + mtime 8 + flag 1 = 21 bytes.
    std::vector<SummaryCacheEntry> entries(r.get_count(4 + 8 + 8 + 1));
    for (SummaryCacheEntry& e : entries) {
        e.name = r.get_str();
        e.size = r.get_int<uint64_t>();
        e.mtime = r.get_int<int64_t>();
        const uint8_t decoded = r.get_int<uint8_t>();
        // The flag byte may only be 0 or 1; any other value means add did not write these bytes.
        if (decoded > 1) return std::nullopt;
        if (decoded) {
            e.summary = std::make_unique<TGSDML_Summary>();
            if (!get_summary(r, *e.summary)) return std::nullopt;
        }
        if (!r.ok()) return std::nullopt;
    }
    // Leftover bytes after the last entry also reject the file.
    if (!r.ok() || !r.at_end()) return std::nullopt;
    return entries;
}

SummaryCacheWriter::SummaryCacheWriter(const std::string& folder) : folder_(folder) {}

// Entries are appended to one buffer in call order and finish writes them in that order; count_
// records how many entries the reader must expect.
void SummaryCacheWriter::add(const std::string& name, uint64_t size, int64_t mtime, const TGSDML_Summary* summary) {
    put_str(entries_, name);
    put_int(entries_, size);
    put_int(entries_, mtime);
    put_int<uint8_t>(entries_, summary ? 1 : 0);
    if (summary) put_summary(entries_, *summary);
    ++count_;
}

// The payload is built first because the header carries its length and its hash.
std::string SummaryCacheWriter::finish() const {
    std::string payload;
    put_str(payload, folder_);
    put_int(payload, count_);
    payload += entries_;
    std::string out(kMagic, sizeof kMagic);
    put_int(out, kSummaryCacheVersion);
    put_int<uint64_t>(out, payload.size());
    put_int(out, payload_hash(payload));
    return out + payload;
}

}  // namespace zv
