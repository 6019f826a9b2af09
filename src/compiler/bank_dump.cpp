#include "compiler/bank_dump.h"

#include <algorithm>
#include <cctype>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "compiler/bank1.h"
#include "compiler/bank2.h"
#include "compiler/bank3.h"
#include "text/encoding.h"
#include "text/error.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

std::string hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

std::string hex_bytes(std::string_view b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(b.size() * 3);
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s.push_back(' ');
        const auto c = static_cast<uint8_t>(b[i]);
        s.push_back(kDigits[c >> 4]);
        s.push_back(kDigits[c & 15]);
    }
    return s;
}

// One byte per character (the low byte of a UTF-16 unit) back to UTF-8.
std::string code_unit_text(std::string_view b) {
    std::u16string u;
    for (char c : b) u.push_back(static_cast<uint8_t>(c));
    return utf16_to_utf8(u);
}

std::string n(size_t v) { return std::to_string(v); }

// Room for `extra` more members. An ordered object that grows copies its
// members, nested ones too, as their move may throw; reserving saves that.
void reserve(Json& j, size_t extra) {
    if (j.is_null()) j = Json::object();
    j.get_ref<Json::object_t&>().reserve(j.size() + extra);
}

// Built member by member: a braced list builds and copies a temporary array per
// member, and a damaged image has thousands of fields. Room for a third, which
// some fields get ("name", "computed").
Json field(size_t offset, Json value) {
    Json j(Json::value_t::object);
    reserve(j, 3);
    j.emplace("offset", offset);
    j.emplace("value", std::move(value));
    return j;
}

std::string text_of(const std::string& s) { return s; }
template <std::invocable F>
std::string text_of(const F& make) {
    return make();
}

// The image, with a record of which bytes some structure has taken: a sound image
// has every byte taken exactly once.
class Image {
public:
    Image(std::string_view bytes, uint32_t base) : b_(bytes), base_(base), taken_(bytes.size(), 0) {}

    size_t size() const { return b_.size(); }
    bool inside(size_t off, size_t count) const { return off <= size() && count <= size() - off; }
    uint8_t byte(size_t off) const { return off < size() ? static_cast<uint8_t>(b_[off]) : 0; }
    std::string_view bytes(size_t off, size_t count) const {
        return off <= size() ? b_.substr(off, count) : std::string_view();
    }
    uint64_t le(size_t off, size_t count) const {
        uint64_t v = 0;
        for (size_t i = count; i-- > 0;) v = v << 8 | byte(off + i);
        return v;
    }
    uint64_t be(size_t off, size_t count) const {
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i) v = v << 8 | byte(off + i);
        return v;
    }

    // A damaged image can hold a fault every few bytes. Past this many the rest
    // tells nothing new, and decoding it all makes a 16 KB image cost seconds.
    static constexpr size_t kMaxProblems = 20;

    void problem(std::string text) {
        if (stopped()) return;
        problems_.push_back(std::move(text));
        if (problems_.size() == kMaxProblems)
            problems_.push_back("decoding stops after " + n(kMaxProblems) +
                                " problems: the image is too damaged to read further");
    }
    // Once stopped nothing more is taken, so every structure still to come ends at once.
    bool stopped() const { return problems_.size() > kMaxProblems; }
    const Json& problems() const { return problems_; }

    // Takes `count` bytes at `off` for `what`; false, with a problem, when they
    // pass the end of the image or another structure has them already.
    // `what` names the structure: a text, or something that makes the text, for
    // structures met by the thousand whose name a message seldom needs.
    template <class What>
    bool take(size_t off, size_t count, const What& what) {
        if (stopped()) return false;
        if (!inside(off, count)) {
            problem(text_of(what) + " at offset " + n(off) + " needs " + n(count) +
                    " bytes, but the image ends at offset " + n(size()) + " (truncated)");
            return false;
        }
        if (count == 0) return true;
        // Byte-wise searches: tables of many kilobytes are taken whole.
        const char* first = taken_.data() + off;
        const auto* hit = static_cast<const char*>(std::memchr(first, 1, count));
        // Kept even when the structure fails further on: every byte is then
        // looked at once, however the addresses of a damaged image point.
        std::memset(taken_.data() + off, 1, hit ? static_cast<size_t>(hit - first) : count);
        if (hit) {
            problem(text_of(what) + " at offset " + n(off) + " overlaps bytes already decoded at offset " +
                    n(off + static_cast<size_t>(hit - first)));
            return false;
        }
        return true;
    }

    // The offset of the `count` bytes an address points at; nullopt, with a
    // problem, when they are not all inside the image.
    template <class What>
    std::optional<size_t> at(uint64_t address, size_t count, const What& what) {
        if (address >= base_ && inside(address - base_, count)) return address - base_;
        problem(text_of(what) + ": address " + hex(address) + " (" + n(count) + " bytes) lies outside the image" +
                (address >= base_ ? " (truncated, or a wrong address)" : "") + ", which holds " +
                (size() ? "addresses " + hex(base_) + " to " + hex(base_ + size() - 1) : std::string("nothing")));
        return std::nullopt;
    }

    void report_unreached() {
        if (stopped()) return;  // the bytes after the stop were never looked at
        constexpr size_t kShown = 20;
        size_t runs = 0;
        const char* begin = taken_.data();
        const char* end = begin + taken_.size();
        for (size_t i = 0; i < size();) {
            const auto* gap = static_cast<const char*>(std::memchr(begin + i, 0, size() - i));
            if (!gap) break;
            i = static_cast<size_t>(gap - begin);
            const auto* next = static_cast<const char*>(std::memchr(gap, 1, static_cast<size_t>(end - gap)));
            const size_t j = next ? static_cast<size_t>(next - begin) : size();
            if (++runs <= kShown)
                problem("bytes " + n(i) + " to " + n(j - 1) + " (" + n(j - i) + " bytes) are not reached by any structure");
            i = j;
        }
        if (runs > kShown) problem(n(runs - kShown) + " more stretches of bytes are not reached by any structure");
    }

private:
    std::string_view b_;
    uint64_t base_;
    std::vector<char> taken_;  // 1 where a structure has the byte
    Json problems_ = Json::array();
};

enum class Kind { Unsigned, Signed, Octets, Text, Hex };

// One field of a structure: its offset inside the structure and its size.
struct FieldLayout {
    const char* name;
    size_t offset;
    size_t size;
    Kind kind = Kind::Unsigned;
};

constexpr size_t size_of(std::span<const FieldLayout> layout) {
    size_t s = 0;
    for (const FieldLayout& f : layout) s = std::max(s, f.offset + f.size);
    return s;
}

// A zero-filled text field: everything before the zero fill. A zero byte inside
// is no damage: a character whose low byte is 0 is stored so.
Json text_value(Image& img, size_t at, size_t size) {
    const std::string_view b = img.bytes(at, size);
    const size_t last = b.find_last_not_of('\0');
    return code_unit_text(b.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

Json value_of(Image& img, size_t at, const FieldLayout& s, bool big_endian) {
    switch (s.kind) {
        case Kind::Unsigned: return big_endian ? img.be(at, s.size) : img.le(at, s.size);
        case Kind::Signed: {
            const uint64_t v = img.le(at, s.size);
            const uint64_t sign = uint64_t{1} << (8 * s.size - 1);
            return static_cast<int64_t>(v ^ sign) - static_cast<int64_t>(sign);
        }
        case Kind::Octets: {
            std::string t;
            for (size_t i = 0; i < s.size; ++i) {
                if (i) t += '.';
                t += std::to_string(img.byte(at + i));
            }
            return t;
        }
        case Kind::Text: return text_value(img, at, s.size);
        case Kind::Hex: return hex_bytes(img.bytes(at, s.size));
    }
    return nullptr;
}

// The fields of a structure at `off` (its bytes already taken) into `into`.
void put_fields(Image& img, size_t off, std::span<const FieldLayout> layout, Json& into, bool big_endian = false) {
    reserve(into, layout.size() + 4);  // and the few members callers add after the fields
    // Appended without a search for the name: a layout names each field once, and
    // `into` holds no field of it yet.
    auto& members = into.get_ref<Json::object_t&>();
    for (const FieldLayout& s : layout)
        members.emplace_back(s.name, field(off + s.offset, value_of(img, off + s.offset, s, big_endian)));
}

// An entry that an address points at: the address first, and room for `room` more members.
Json entry(size_t offset, uint64_t address, size_t room) {
    Json e = Json::object();
    reserve(e, 1 + room);
    e.get_ref<Json::object_t&>().emplace_back("Address", field(offset, address));
    return e;
}

// Takes a structure and decodes its fields; false when it cannot be taken.
bool structure(Image& img, size_t off, std::span<const FieldLayout> layout, Json& into, const std::string& what) {
    if (!img.take(off, size_of(layout), what)) return false;
    put_fields(img, off, layout, into);
    return true;
}

uint64_t value(const Json& j, const char* name) { return j.at(name).at("value").get<uint64_t>(); }

// A field of a layout by its name, found while compiling, so that a structure met
// by the thousand reads its values from the image rather than searching its object.
consteval FieldLayout layout_field(std::span<const FieldLayout> layout, std::string_view name) {
    for (const FieldLayout& f : layout)
        if (name == f.name) return f;
    throw "no field of that name";
}
uint64_t le(const Image& img, size_t structure, const FieldLayout& f) { return img.le(structure + f.offset, f.size); }

// ---------------------------------------------------------------- bank 1

constexpr FieldLayout kGeneral[] = {
    {"Fixed_0", 0, 4},
    {"Fixed_4", 4, 4},
    {"Fixed_12", 12, 4},
    {"IP_Address", general::kIpAddress, 4, Kind::Octets},
    {"Subnet_Mask", general::kSubnetMask, 4, Kind::Octets},
    {"Gateway", general::kGateway, 4, Kind::Octets},
    {"Fixed_52", 52, 2},
    {"Fixed_54", 54, 2},
    {"Fixed_56", 56, 2},
    {"Name_Of_Station", general::kNameOfStation, 16, Kind::Text},
    {"Network_Flags", general::kNetworkFlags, 2},
    {"Device_Name", general::kDeviceName, 32, Kind::Text},
    {"Secondary_DNS", general::kSecondaryDns, 4, Kind::Octets},
    {"EtherCAT_Slave_Name", general::kSlaveName, 16, Kind::Text},
    {"Primary_DNS", general::kPrimaryDns, 4, Kind::Octets},
    {"Device_Count", general::kDeviceCount, 4},
    {"Bank2_Address", general::kBank2Address, 4},
    {"Version", general::kVersion, 8, Kind::Text},
    {"Bank3_Address", general::kBank3Address, 4},
    {"Checksum", general::kChecksum, 4},
};

void dump_bank1(Image& img, Json& j) {
    const size_t have = std::min(img.size(), general::kSize);
    if (have < general::kSize)
        img.problem("the image has " + n(img.size()) + " bytes; the general record has " + n(general::kSize) +
                    " (truncated)");
    img.take(0, have, "general record");
    Json g = Json::object();
    reserve(g, std::size(kGeneral) + 1);  // and Reserved_Not_Zero
    std::vector<bool> named(general::kSize, false);
    for (const FieldLayout& s : kGeneral) {
        std::fill_n(named.begin() + static_cast<long>(s.offset), s.size, true);
        if (s.offset + s.size <= have)
            g.get_ref<Json::object_t&>().emplace_back(s.name, field(s.offset, value_of(img, s.offset, s, false)));
    }
    if (have == general::kSize) {
        uint32_t sum = 0;
        for (size_t i = 0; i < general::kChecksum; ++i) sum += img.byte(i);
        g["Checksum"]["computed"] = sum;
        if (sum != value(g, "Checksum"))
            img.problem("the checksum " + hex(value(g, "Checksum")) + " at offset " + n(general::kChecksum) +
                        " does not match the sum " + hex(sum) + " of bytes 0 to " + n(general::kChecksum - 1));
    }
    // Reserved bytes hold zero in every record this program writes; others show.
    Json reserved = Json::array();
    for (size_t i = 0; i < have;) {
        if (named[i] || img.byte(i) == 0) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < have && !named[e] && img.byte(e) != 0) ++e;
        reserved.push_back(field(i, hex_bytes(img.bytes(i, e - i))));
        i = e;
    }
    g["Reserved_Not_Zero"] = std::move(reserved);
    j["general"] = std::move(g);
}

// ---------------------------------------------------------------- bank 2

constexpr FieldLayout kBank2Header[] = {
    {"Device_Rules", 0, 4}, {"Records", 4, 4}, {"Expected_Submodules", 8, 4}, {"IOCRs", 12, 4}};

constexpr FieldLayout kRule[] = {
    {"IP_Address", 0, 4, Kind::Octets},
    {"Pos_Add_In", 4, 4},
    {"Pos_Add_Out", 8, 4},
    {"PROFINET_Device_Name", 12, 32, Kind::Text},
    {"PROFINET_Len_In", 44, 2},
    {"PROFINET_Len_Out", 46, 2},
    {"Time_Poll", 48, 4},
    {"Options", 52, 4},
    {"LocalIndex", 56, 2},
    {"spare", 58, 2},
};

constexpr FieldLayout kPositionRule[] = {
    {"Start", 0, 4, Kind::Signed}, {"Quantity", 4, 4, Kind::Signed}, {"Offset", 8, 4, Kind::Signed}, {"Options", 12, 4, Kind::Signed}};

constexpr FieldLayout kRecord[] = {{"Len", 0, 4}, {"API", 4, 4}, {"Slot", 8, 2}, {"Subslot", 10, 2}, {"Index", 12, 2}};

constexpr FieldLayout kEsmb[] = {{"Len", 0, 2}, {"NumerofApi", 2, 2}};

constexpr FieldLayout kIocr[] = {{"Len", 0, 2},           {"IOCR", 2, 2},           {"FrameID", 4, 2},
                          {"SendClockFactor", 6, 2}, {"ReductionRate", 8, 2},  {"WatchDogRatio", 10, 2},
                          {"DataHoldFactor", 12, 2}, {"IOCRTagHeader", 14, 2}, {"Num_Api", 16, 2}};

// The big-endian PROFINET content of the entries.
constexpr FieldLayout kEsmbApiHead[] = {{"API", 0, 4},
                                 {"Slot_Number", 4, 2},
                                 {"Module_Ident_Number", 6, 4},
                                 {"Module_Properties", 10, 2},
                                 {"Number_Of_Submodules", 12, 2}};
constexpr FieldLayout kEsmbSubmodule[] = {{"Subslot_Number", 0, 2}, {"Submodule_Ident_Number", 2, 4}, {"Submodule_Properties", 6, 2}};
constexpr FieldLayout kDataDescription[] = {
    {"Type", 0, 2}, {"Length", 2, 2}, {"Consumer_Status_Length", 4, 1}, {"Provider_Status_Length", 5, 1}};
constexpr FieldLayout kApi[] = {{"API", 0, 4}};
constexpr FieldLayout kDataObjectCount[] = {{"Number_Of_Data_Objects", 0, 2}};
constexpr FieldLayout kIocsCount[] = {{"Number_Of_IOCS", 0, 2}};
constexpr FieldLayout kSubmoduleDef[] = {{"Slot", 0, 2}, {"Subslot", 2, 2}, {"Frame_Offset", 4, 2}};

// Big-endian fields one after the other inside the Len bytes of an entry.
class Content {
public:
    Content(Image& img, size_t start, size_t len, std::string where)
        : img_(img), pos_(start), end_(start + len), len_(len), where_(std::move(where)) {}

    bool next(std::span<const FieldLayout> layout, Json& into, const std::string& what) {
        const size_t size = size_of(layout);
        if (end_ - pos_ < size) {
            img_.problem(where_ + ", " + what + " at offset " + n(pos_) + " runs past the " + n(len_) +
                         " bytes of the entry's Len");
            return fail();
        }
        if (!img_.take(pos_, size, [&] { return where_ + ", " + what; })) return fail();
        put_fields(img_, pos_, layout, into, true);
        pos_ += size;
        return true;
    }
    // Bytes of the Len that the content does not use.
    void finish() {
        // After a failure what follows cannot be told apart; it shows as not reached.
        if (pos_ >= end_ || failed_) return;
        if (!img_.inside(pos_, end_ - pos_)) {
            img_.problem(where_ + ": its Len of " + n(len_) + " bytes runs past the end of the image (truncated)");
            img_.take(pos_, img_.size() - pos_, where_);
            return;
        }
        img_.problem(where_ + ": " + n(end_ - pos_) + " bytes of its Len at offset " + n(pos_) + " are not used");
        img_.take(pos_, end_ - pos_, where_ + " (unused bytes)");
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    Image& img_;
    size_t pos_, end_, len_;
    std::string where_;
    bool failed_ = false;
};

// Rules up to their closing block of sixteen 0xFF bytes.
Json position_rules(Image& img, uint64_t address, const std::string& what) {
    Json rules = Json::array();
    auto p = img.at(address, 16, what);
    if (!p) return rules;
    for (size_t off = *p;; off += 16) {
        if (!img.take(off, 16, [&] { return what + " " + n(rules.size()); })) break;
        if (img.bytes(off, 16).find_first_not_of('\xFF') == std::string_view::npos) break;
        Json r = Json::object();
        put_fields(img, off, kPositionRule, r);
        rules.push_back(std::move(r));
    }
    return rules;
}

void record_entry(Image& img, size_t at, Json& e, const std::string& what) {
    if (!structure(img, at, kRecord, e, what)) return;
    const uint64_t len = value(e, "Len");
    if (img.take(at + 14, len, what + " Data")) e["Data"] = field(at + 14, hex_bytes(img.bytes(at + 14, len)));
}

void esmb_entry(Image& img, size_t at, Json& e, const std::string& what) {
    if (!structure(img, at, kEsmb, e, what)) return;
    Content c(img, at + 4, value(e, "Len"), what);
    Json apis = Json::array();
    for (uint64_t k = 0; k < value(e, "NumerofApi"); ++k) {
        const std::string block = "API block " + n(k);
        Json a = Json::object();
        if (!c.next(kEsmbApiHead, a, block)) break;
        Json subs = Json::array();
        bool whole = true;
        for (uint64_t s = 0; whole && s < value(a, "Number_Of_Submodules"); ++s) {
            const std::string sub = block + " submodule " + n(s);
            Json m = Json::object();
            if (!(whole = c.next(kEsmbSubmodule, m, sub))) break;
            // Input data for input submodules and for those without data; output data for outputs.
            const uint64_t props = value(m, "Submodule_Properties") & 3;
            std::vector<uint64_t> types;
            if (props & 1 || props == 0) types.push_back(1);
            if (props & 2) types.push_back(2);
            Json descs = Json::array();
            for (uint64_t type : types) {
                Json d = Json::object();
                if (!(whole = c.next(kDataDescription, d, sub + " data description"))) break;
                if (value(d, "Type") != type)
                    img.problem(what + ", " + sub + ": data description of type " + n(value(d, "Type")) + " at offset " +
                                n(d["Type"]["offset"].get<size_t>()) + " where its properties call for type " + n(type));
                descs.push_back(std::move(d));
            }
            m["data_descriptions"] = std::move(descs);
            subs.push_back(std::move(m));
        }
        a["submodules"] = std::move(subs);
        apis.push_back(std::move(a));
        if (!whole) break;
    }
    e["apis"] = std::move(apis);
    c.finish();
}

// A count and as many slot, subslot and frame offset triples.
bool submodule_defs(Content& c, std::span<const FieldLayout> count_layout, const char* list_name, Json& api, const std::string& what) {
    if (!c.next(count_layout, api, what)) return false;
    Json defs = Json::array();
    bool whole = true;
    for (uint64_t k = 0; k < value(api, count_layout[0].name); ++k) {
        Json d = Json::object();
        if (!(whole = c.next(kSubmoduleDef, d, what + " " + list_name + " " + n(k)))) break;
        defs.push_back(std::move(d));
    }
    api[list_name] = std::move(defs);
    return whole;
}

void iocr_entry(Image& img, size_t at, Json& e, const std::string& what) {
    if (!structure(img, at, kIocr, e, what)) return;
    Content c(img, at + 18, value(e, "Len"), what);
    Json apis = Json::array();
    for (uint64_t k = 0; k < value(e, "Num_Api"); ++k) {
        const std::string list = "API list " + n(k);
        Json a = Json::object();
        if (!c.next(kApi, a, list)) break;
        const bool whole = submodule_defs(c, kDataObjectCount, "data_objects", a, list) &&
                           submodule_defs(c, kIocsCount, "iocs", a, list);
        apis.push_back(std::move(a));
        if (!whole) break;
    }
    e["apis"] = std::move(apis);
    c.finish();
}

using EntryDecoder = void (*)(Image&, size_t, Json&, const std::string&);

// A section: ten list addresses, each device's list of entry addresses closed by
// 0, and the entries.
void section(Image& img, uint64_t address, const char* name, const char* list_key, const char* entries_key,
             size_t head_size, EntryDecoder decode, Json& devices) {
    auto s = img.at(address, 4 * kProfinetDevices, std::string("header ") + name);
    if (!s || !img.take(*s, 4 * kProfinetDevices, std::string(name) + " section")) return;
    for (size_t i = 0; i < kProfinetDevices; ++i) {
        Json& dev = devices[i];
        const uint64_t list = img.le(*s + 4 * i, 4);
        dev[list_key] = field(*s + 4 * i, list);
        const std::string where = "device " + n(i) + " " + entries_key;
        auto p = img.at(list, 4, where + " list");
        if (!p) continue;
        for (size_t off = *p;; off += 4) {
            if (!img.take(off, 4, [&] { return where + " list"; })) break;
            const uint64_t a = img.le(off, 4);
            if (a == 0) break;
            const std::string what = where + " " + n(dev[entries_key].size());
            // Room for the largest entry's fields and for what put_fields makes room for.
            Json e = entry(off, a, std::size(kIocr) + 4);
            if (auto at = img.at(a, head_size, what)) decode(img, *at, e, what);
            dev[entries_key].push_back(std::move(e));
        }
    }
}

void dump_bank2(Image& img, Json& j) {
    Json header = Json::object();
    if (!structure(img, 0, kBank2Header, header, "header")) return;
    j["header"] = std::move(header);  // its fields are read from the image from here on
    // Every device has every member, filled in as far as the image allows. Built
    // member by member: a braced list builds each member as a temporary pair array.
    static constexpr std::pair<const char*, Json::value_t> kDeviceMembers[] = {
        {"rule", Json::value_t::object},
        {"input_rules", Json::value_t::array},
        {"output_rules", Json::value_t::array},
        {"Record_List", Json::value_t::null},
        {"records", Json::value_t::array},
        {"Expected_Submodule_List", Json::value_t::null},
        {"expected_submodules", Json::value_t::array},
        {"IOCR_List", Json::value_t::null},
        {"iocrs", Json::value_t::array}};
    Json devices = Json::array();
    devices.get_ref<Json::array_t&>().reserve(kProfinetDevices);
    for (size_t i = 0; i < kProfinetDevices; ++i) {
        Json& d = devices.emplace_back(Json::value_t::object);
        reserve(d, 1 + std::size(kDeviceMembers));
        auto& members = d.get_ref<Json::object_t&>();
        members.emplace_back("index", i);
        for (const auto& [key, type] : kDeviceMembers) members.emplace_back(key, type);
    }

    constexpr size_t kRuleSize = size_of(kRule);
    const auto address = [&](const FieldLayout& f) { return le(img, 0, f); };
    const auto rules = img.at(address(layout_field(kBank2Header, "Device_Rules")), kRuleSize * kProfinetDevices,
                              "header Device_Rules");
    if (rules)
        for (size_t i = 0; i < kProfinetDevices; ++i)
            structure(img, *rules + kRuleSize * i, kRule, devices[i]["rule"], "device " + n(i) + " rule");
    section(img, address(layout_field(kBank2Header, "Records")), "Records", "Record_List", "records",
            size_of(kRecord), record_entry, devices);
    section(img, address(layout_field(kBank2Header, "Expected_Submodules")), "Expected_Submodules",
            "Expected_Submodule_List", "expected_submodules", size_of(kEsmb), esmb_entry, devices);
    section(img, address(layout_field(kBank2Header, "IOCRs")), "IOCRs", "IOCR_List", "iocrs", size_of(kIocr),
            iocr_entry, devices);
    // Position rules last: a list that lost its closing block then stops at the
    // structure after it, rather than taking the sections' bytes as rules.
    if (rules)
        for (size_t i = 0; i < kProfinetDevices; ++i) {
            Json& d = devices[i];
            if (d["rule"].empty()) continue;
            d["input_rules"] = position_rules(img, value(d["rule"], "Pos_Add_In"), "device " + n(i) + " input rule");
            d["output_rules"] = position_rules(img, value(d["rule"], "Pos_Add_Out"), "device " + n(i) + " output rule");
        }
    j["devices"] = std::move(devices);
}

// ---------------------------------------------------------------- bank 3

constexpr FieldLayout kBank3Header[] = {
    {"Eeprom_Config", 0, 14, Kind::Hex},
    {"Node_Address", 14, 2},
    {"Clear_Data", 16, 1},
    {"Reserved", 17, 3, Kind::Hex},
    {"Group_Table_Address", 20, 4},
    {"Revision_Number", 24, 4},
    {"Num_Slave_To_Master", 28, 2},
    {"Num_Master_To_Slave", 30, 2},
    {"Slave_To_Master_Address", 32, 4},
    {"Master_To_Slave_Address", 36, 4},
};

constexpr FieldLayout kVariable[] = {
    {"Type_Code", 0, 1},     {"Length", 1, 1},       {"Direction", 2, 1},          {"Start_Bit", 3, 1},
    {"Position", 4, 4},      {"Index", 8, 4},        {"Reserved", 12, 4},          {"Group_Index", 16, 4, Kind::Signed},
    {"Init_Address", 20, 4}, {"Name_Length", 24, 4}, {"Name_Address", 28, 4},
};

constexpr const char* kTypeNames[] = {"",       "Bool",   "Int8",    "Int16",  "Int32", "UInt8",
                                      "UInt16", "UInt32", "Float32", "String", "Array"};

constexpr size_t kGroupTableSize = 8 * kEtherCATGroups + 4;

struct Direction {
    const char* name;     // in messages
    const char* key;      // in the JSON
    FieldLayout count;    // header field with the number of entries
    FieldLayout address;  // header field with the table's address
    const char* groups;   // name of its group count
    size_t group_count;   // offset of the group count in the group table
};
constexpr Direction kDirections[] = {
    {"Slave To Master", "slave_to_master", layout_field(kBank3Header, "Num_Slave_To_Master"),
     layout_field(kBank3Header, "Slave_To_Master_Address"), "Num_Slave_To_Master_Groups",
     8 * kEtherCATGroups},
    {"Master To Slave", "master_to_slave", layout_field(kBank3Header, "Num_Master_To_Slave"),
     layout_field(kBank3Header, "Master_To_Slave_Address"), "Num_Master_To_Slave_Groups",
     8 * kEtherCATGroups + 1}};

// A zero-terminated UTF-8 text at an address.
std::optional<Json> zero_terminated(Image& img, uint64_t address, const std::string& what) {
    auto p = img.at(address, 1, what);
    if (!p) return std::nullopt;
    size_t end = *p;
    while (true) {
        if (!img.take(end, 1, what)) return std::nullopt;
        if (img.byte(end) == 0) break;
        ++end;
    }
    return field(*p, std::string(img.bytes(*p, end - *p)));
}

// The names of one direction's groups, as the group index of an entry finds them.
Json group_names(Image& img, size_t table, size_t count, size_t first, const Direction& d) {
    Json groups = Json::array();
    for (size_t g = 0; g < kEtherCATGroups; ++g) {
        const size_t at = table + 4 * (first + g);
        const uint64_t a = img.le(at, 4);
        const std::string what = std::string(d.name) + " group " + n(g);
        if (g >= count) {
            if (a != 0) img.problem(what + ": address " + hex(a) + " at offset " + n(at) + " past the group count " + n(count));
            continue;
        }
        Json e = entry(at, a, 1);
        if (auto name = zero_terminated(img, a, what + " name")) e["Name"] = *name;
        groups.push_back(std::move(e));
    }
    return groups;
}

Json init_value(Image& img, size_t at, uint64_t type, size_t length) {
    const std::string_view b = img.bytes(at, length);
    static constexpr struct {
        uint8_t size;
        bool is_signed;
    } kNumbers[] = {{0, false}, {1, false}, {1, true}, {2, true}, {4, true}, {1, false}, {2, false}, {4, false}};
    Json v;
    if (type >= 1 && type < std::size(kNumbers) && length == kNumbers[type].size) {
        const uint64_t u = img.le(at, length);
        const uint64_t sign = uint64_t{1} << (8 * length - 1);
        v = kNumbers[type].is_signed ? Json(static_cast<int64_t>(u ^ sign) - static_cast<int64_t>(sign)) : Json(u);
    } else if (type == 8 && length == 4) {
        const auto u = static_cast<uint32_t>(img.le(at, 4));
        float f;
        std::memcpy(&f, &u, 4);
        v = static_cast<double>(f);  // NaN and infinity become null
    } else if (type == 9) {
        v = code_unit_text(b.substr(0, b.find('\0')));
    } else {
        v = hex_bytes(b);
    }
    Json j = field(at, v);
    j["bytes"] = hex_bytes(b);
    return j;
}

Json variable(Image& img, size_t at, size_t k, const Direction& d, const Json& groups) {
    // Made only for a message: most entries have none.
    const auto what = [&](const char* part) { return std::string(d.name) + " entry " + n(k) + part; };
    const auto name_what = [&] { return what(" name"); };
    const auto init_what = [&] { return what(" initial value"); };
    Json e = Json::object();
    put_fields(img, at, kVariable, e);
    const uint64_t type = le(img, at, layout_field(kVariable, "Type_Code"));
    if (type < std::size(kTypeNames)) e["Type_Code"]["name"] = kTypeNames[type];

    const uint64_t name_length = le(img, at, layout_field(kVariable, "Name_Length"));
    const uint64_t name_address = le(img, at, layout_field(kVariable, "Name_Address"));
    if (name_length == 0 && name_address != 0) {
        // Every empty name points at the one zero byte before the text area.
        if (auto p = img.at(name_address, 1, name_what)) {
            if (img.byte(*p) != 0) img.problem(what(": the empty name at offset ") + n(*p) + " is not a zero byte");
            e["Name"] = field(*p, "");
        }
    } else if (name_length != 0) {
        if (auto p = img.at(name_address, name_length + 1, name_what); p && img.take(*p, name_length + 1, name_what)) {
            if (img.byte(*p + name_length) != 0)
                img.problem(what(": the name at offset ") + n(*p) + " does not end with a zero byte");
            e["Name"] = field(*p, std::string(img.bytes(*p, name_length)));
        }
    }

    constexpr FieldLayout kGroup = layout_field(kVariable, "Group_Index");
    const int64_t group = static_cast<int32_t>(le(img, at, kGroup));
    if (group >= 0 && static_cast<size_t>(group) < groups.size()) {
        if (groups[group].contains("Name")) e["Group"] = groups[group]["Name"];
    } else if (group != -1) {
        img.problem(what(": group index ") + std::to_string(group) + " at offset " + n(at + kGroup.offset) +
                    ", but there are " + n(groups.size()) + " groups");
    }

    if (const uint64_t init = le(img, at, layout_field(kVariable, "Init_Address")); init != 0) {
        const size_t length = le(img, at, layout_field(kVariable, "Length"));
        if (auto p = img.at(init, length, init_what); p && img.take(*p, length, init_what))
            e["Init_Value"] = init_value(img, *p, type, length);
    }
    return e;
}

// All zero but a group index of -1.
bool empty_entry(const Image& img, size_t at) {
    static constexpr char kEmpty[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\xFF', '\xFF', '\xFF', '\xFF'};
    return img.bytes(at, 32) == std::string_view(kEmpty, sizeof kEmpty);
}

void dump_bank3(Image& img, Json& j) {
    Json header = Json::object();
    if (!structure(img, 0, kBank3Header, header, "header")) return;
    j["header"] = std::move(header);  // its fields are read from the image from here on

    Json groups = Json::object();
    reserve(groups, 5);
    Json names[2] = {Json::array(), Json::array()};
    constexpr FieldLayout kGroupTable = layout_field(kBank3Header, "Group_Table_Address");
    if (auto t = img.at(le(img, 0, kGroupTable), kGroupTableSize, std::string("header ") + kGroupTable.name);
        t && img.take(*t, kGroupTableSize, "group tables")) {
        for (size_t d = 0; d < 2; ++d) {
            const Direction& dir = kDirections[d];
            size_t count = img.byte(*t + dir.group_count);
            groups[dir.groups] = field(*t + dir.group_count, count);
            if (count > kEtherCATGroups) {
                img.problem(std::string(dir.name) + " group count " + n(count) + " at offset " + n(*t + dir.group_count) +
                            " is more than " + n(kEtherCATGroups));
                count = kEtherCATGroups;
            }
            names[d] = group_names(img, *t, count, d * kEtherCATGroups, dir);
        }
        groups["Reserved"] = field(*t + kGroupTableSize - 2, hex_bytes(img.bytes(*t + kGroupTableSize - 2, 2)));
        groups["slave_to_master"] = names[0];
        groups["master_to_slave"] = names[1];
    }
    j["groups"] = std::move(groups);
    if (img.inside(kBank3EmptyText, 1) && img.take(kBank3EmptyText, 1, "empty text"))
        j["Empty_Text"] = field(kBank3EmptyText, img.byte(kBank3EmptyText));

    constexpr size_t kEntrySize = size_of(kVariable);
    for (size_t d = 0; d < 2; ++d) {
        const Direction& dir = kDirections[d];
        Json entries = Json::array();
        const size_t table_size = kEntrySize * kEtherCATVariables;
        if (auto t = img.at(le(img, 0, dir.address), table_size, std::string("header ") + dir.address.name);
            t && img.take(*t, table_size, std::string(dir.name) + " table")) {
            size_t count = le(img, 0, dir.count);
            if (count > kEtherCATVariables) {
                img.problem(std::string(dir.name) + " count " + n(count) + " is more than " + n(kEtherCATVariables));
                count = kEtherCATVariables;
            }
            // Entries past the count are empty; one that is not is shown too.
            for (size_t k = 0; k < kEtherCATVariables && !img.stopped(); ++k) {
                const size_t at = *t + kEntrySize * k;
                if (k >= count && empty_entry(img, at)) continue;
                if (k >= count)
                    img.problem(std::string(dir.name) + " entry " + n(k) + " at offset " + n(at) + " past the count " +
                                n(count) + " is not empty");
                entries.push_back(variable(img, at, k, dir, names[d]));
            }
        }
        j[dir.key] = std::move(entries);
    }
}

}  // namespace

std::optional<int> bank_of_file_name(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int b = 1; b <= 3; ++b)
        if (name == "bank" + std::to_string(b) + ".bin") return b;
    return std::nullopt;
}

nlohmann::ordered_json dump_bank(int bank, std::string_view image) {
    static constexpr uint32_t kBase[] = {0, 0, kBank2Base, kBank3Base};
    static constexpr size_t kBuffer[] = {0, general::kSize, kBank2Buffer, kBank3Buffer};
    if (bank < 1 || bank > 3) throw Error("There is no bank " + std::to_string(bank) + "; the banks are 1, 2 and 3.");
    Json j = Json::object();
    reserve(j, 9);  // bank 3 has the most members
    j.emplace("bank", bank);
    j.emplace("size", image.size());
    if (bank > 1) j["base"] = kBase[bank];
    Image img(image, kBase[bank]);
    if (bank > 1 && image.size() > kBuffer[bank])
        img.problem("the image has " + n(image.size()) + " bytes; the device's bank " + std::to_string(bank) +
                    " holds " + n(kBuffer[bank]));
    if (bank == 1) dump_bank1(img, j);
    if (bank == 2) dump_bank2(img, j);
    if (bank == 3) dump_bank3(img, j);
    img.report_unreached();
    j["problems"] = img.problems();
    return j;
}

}  // namespace zv
