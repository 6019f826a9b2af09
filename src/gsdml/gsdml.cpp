/*
 * Turns a device description file into the TGSDML model. The bytes are read, brought to UTF-8
 * unless they are UTF-16 or UTF-32, parsed in place by pugixml, and the ProfileHeader and
 * ProfileBody are then handed to the model's Read_ functions. Decode_GSDML reads the file and
 * passes its bytes to Decode_GSDML_Bytes, which resets the per-file state before parsing. Reasons
 * for failure travel through the shared state of gsdml_read, which is cleared before and after
 * each read. Text lookups and value lists are answered from the finished model.
 */
#include "gsdml/gsdml.h"

#include <new>

#include "gsdml/gsdml_read.h"
#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {
namespace {

// The encoding named in the XML declaration, upper case; empty without one.
std::string declared_encoding(std::string_view bytes) {
    // Only a declaration at the very first byte counts; leading blanks or any other prefix give an
    // empty result.
    if (bytes.substr(0, 5) != "<?xml") return {};
    // Without a closing "?>", find gives npos and the search runs over the whole file.
    std::string_view decl = bytes.substr(0, bytes.find("?>"));
    size_t e = decl.find("encoding");
    if (e == std::string_view::npos) return {};
    // Either quote opens the value and the same character must close it: for encoding='iso-8859-1'
    // q is the single quote, end is the next one, and the result is ISO-8859-1.
    size_t q = decl.find_first_of("\"'", e);
    if (q == std::string_view::npos) return {};
    size_t end = decl.find(decl[q], q + 1);
    if (end == std::string_view::npos) return {};
    return to_upper_ascii(decl.substr(q + 1, end - q - 1));
}

// The names are upper case because declared_encoding upper-cases what it returns; the caller
// decodes every name listed here as Windows-1252.
bool is_single_byte_western(const std::string& enc) {
    return enc == "ISO-8859-1" || enc == "ISO8859-1" || enc == "ISO_8859-1" || enc == "LATIN1" ||
           enc == "LATIN-1" || enc == "L1" || enc == "WINDOWS-1252" || enc == "CP1252" || enc == "ISO-8859-15" ||
           enc == "US-ASCII" || enc == "ASCII";
}

bool has_high_byte(std::string_view s) { return ascii_end(s) != s.size(); }

std::string position_text(std::string_view text, ptrdiff_t offset) {
    size_t end = offset < 0 ? 0 : std::min(text.size(), static_cast<size_t>(offset));
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// True means the bytes are now UTF-8 and may be parsed as such; false leaves detection to the
// parser.
bool gsdml_bytes_to_utf8(std::string& bytes) {
    std::string_view b = bytes;
    if (b.substr(0, 3) == "\xEF\xBB\xBF") return true;
    // A zero byte in either of the first two places marks a wide text without a byte-order mark;
    // the size check keeps b[1] in range.
    if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF" || b[0] == '\0' || b[1] == '\0'))
        return false;  // UTF-16 or UTF-32: the parser converts it
    std::string enc = declared_encoding(b);
    // Files declared UTF-8 (or not at all) that still hold Latin-1 letters exist;
    // their bytes are taken as Windows-1252 like those that say so.
    if (is_single_byte_western(enc) ? has_high_byte(b) : !is_valid_utf8(b)) bytes = cp1252_to_utf8(b);
    return true;
}

// A bare file name has an empty parent, which becomes "." so that Decode_GSDML's concatenation
// reads from the current folder.
std::string gsdml_folder_of(const std::filesystem::path& file) {
    std::string folder = file.parent_path().string();
    if (folder.empty()) folder = ".";
    // A trailing '/' is accepted as well, so a folder that already ends in one does not get a
    // second separator.
    if (folder.back() != '/' && folder.back() != static_cast<char>(std::filesystem::path::preferred_separator))
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    return folder;
}

bool decode_gsdml_file(TGSDML& gsdml, const std::filesystem::path& file) {
    return gsdml.Decode_GSDML(gsdml_folder_of(file), file.filename().string());
}

bool TGSDML::Decode_GSDML(const std::string& GSDML_Path, const std::string& GSDML_FileName) {
    const std::filesystem::path full(GSDML_Path + GSDML_FileName);
    std::optional<std::string> read;
    try {
        // An empty name reads nothing and ends in the no-such-file failure. An Error thrown while
        // reading becomes a false return that carries its message.
        if (!GSDML_FileName.empty()) read = read_file_if_present(full);
    } catch (const Error& e) {
        Decode_Failure = e.what();
        return false;
    }
    if (!read) {
        Decode_Failure = "no such file: " + full.string();
        return false;
    }
    return Decode_GSDML_Bytes(std::move(*read), GSDML_Path, GSDML_FileName);
}

void parse_gsdml_bytes(pugi::xml_document& doc, std::string& bytes, const std::filesystem::path& file) {
    // encoding_utf8 keeps pugixml from guessing once the bytes are known to be UTF-8;
    // encoding_auto lets it detect UTF-16 or UTF-32.
    const bool utf8 = gsdml_bytes_to_utf8(bytes);
    pugi::xml_parse_result r = doc.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default,
                                                       utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (!r) {
        // Parsing in place changed the buffer; count lines in a fresh copy.
        std::string again = read_file(file);
        gsdml_bytes_to_utf8(again);
        throw Error(file.string() + " is not well-formed XML: " + r.description() + " at " +
                    position_text(again, r.offset));
    }
}

bool read_gsdml_profile(const pugi::xml_document& doc, const std::function<bool(pugi::xml_node, pugi::xml_node)>& read,
                        std::string& failure) {
    // The failure state of gsdml_read is shared between reads; clearing it first keeps a previous
    // file's reason from being reported for this one.
    failure.clear();
    gsdml_read::clear_failure();
    bool result = false;
    try {
        pugi::xml_node root = gsdml_read::find_child(doc, "ISO15745Profile");
        if (!root) {
            failure = "required element ISO15745Profile is missing";
            return false;
        }
        pugi::xml_node header = gsdml_read::find_child(root, "ProfileHeader");
        if (!header) {
            failure = "ISO15745Profile: required element ProfileHeader is missing";
            return false;
        }
        pugi::xml_node body = gsdml_read::find_child(root, "ProfileBody");
        if (!body) {
            failure = "ISO15745Profile: required element ProfileBody is missing";
            return false;
        }
        result = read(header, body);
    } catch (const std::bad_alloc&) {
        gsdml_read::note_failure({}, "out of memory");
        result = false;
    }
    // A refusal fails the file even when read returned true. This happens when the refusing
    // element sits under a parent whose result is ignored.
    if (result && !gsdml_read::refusal().empty()) {
        result = false;
        failure = gsdml_read::refusal();
    } else if (!result) {
        failure = gsdml_read::failure();
        // The generic reason covers a read that returned false without noting why.
        if (failure.empty()) failure = "the file does not describe a device";
    }
    gsdml_read::clear_failure();
    return result;
}

bool TGSDML::Decode_GSDML_Bytes(std::string bytes, const std::string& GSDML_Path, const std::string& GSDML_FileName) {
    FGSDML_FileName = GSDML_FileName;
    FGSDML_Path = GSDML_Path;
    Decode_Failure.clear();
    // text_index_ holds views into the texts of the model read before. Emptying it and the counter
    // makes later lookups rebuild it from this file's texts.
    text_index_.clear();
    text_lookups_ = 0;

    // Xml1 lives only here: everything the model keeps is copied out of it.
    pugi::xml_document Xml1;
    // A file that is not well-formed XML throws from here, after the name and folder have already
    // been stored.
    parse_gsdml_bytes(Xml1, bytes, std::filesystem::path(GSDML_Path + GSDML_FileName));
    return read_gsdml_profile(
        Xml1,
        [&](pugi::xml_node header, pugi::xml_node body) {
            return ProfileHeader.Read_ProfileHeader(header) && ProfileBody.Read_ProfileBody(body);
        },
        Decode_Failure);
}

std::string TGSDML::GetString_ExternalTextList(const std::string& Str) const {
    // No TextId means no text, even in files that define a text for the empty id.
    if (Str.empty()) return {};
    const TExternalTextList* t = ProfileBody.ApplicationProcess.ExternalTextList.get();
    // The index is built on the seventeenth lookup that finds it empty, counted from the last
    // decode; until then each lookup searches the list. emplace keeps the first of a repeated
    // TextId, which is the same one the plain search finds.
    if (t && text_index_.empty() && !t->PrimaryLanguage.TextList.empty() && ++text_lookups_ > 16) {
        text_index_.reserve(t->PrimaryLanguage.TextList.size());
        for (const TTextItem& item : t->PrimaryLanguage.TextList) text_index_.emplace(item.FTextId, item.FValue);
    }
    if (!text_index_.empty()) {
        auto it = text_index_.find(Str);
        // An unknown TextId comes back as itself, just as in the plain search below.
        return it == text_index_.end() ? Str : std::string(it->second);
    }
    // Without an ExternalTextList, every TextId comes back unchanged.
    if (t)
        for (const TTextItem& item : t->PrimaryLanguage.TextList)
            if (item.FTextId == Str) return std::string(item.FValue);
    return Str;
}

// Splits at single blanks, and trimming the rest skips runs of blanks. A token that does not give
// a number of 0 or more is dropped, because the fallback is -1. Example: "8 16  32 x -4" gives 8,
// 16, 32.
std::vector<int32_t> values_from_value_list(std::string_view rest) {
    std::vector<int32_t> values;
    while (!rest.empty()) {
        std::string_view token;
        size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) {
            token = rest;
            rest = {};
        } else {
            token = rest.substr(0, blank);
            rest = trim(rest.substr(blank + 1));
        }
        int32_t v = gsdml_int_or(trim(token), -1);
        if (v >= 0) values.push_back(v);
    }
    return values;
}

// Replaces ArrValueList on every call and always reports success.
bool TGSDML::GetValuesFromValueList(const std::string& ValueList) {
    ArrValueList = values_from_value_list(ValueList);
    return true;
}

AccessPointTiming access_point_timing(const TDeviceAccessPointItem& ap) {
    AccessPointTiming timing;
    const TSystemDefinedSubmoduleList* sys = ap.SystemDefinedSubmoduleList.get();
    // Any missing link from the access point down to TimingProperties leaves both defaults in
    // place.
    if (!sys || !sys->InterfaceSubmoduleItem.ApplicationRelationsIntSubItem ||
        !sys->InterfaceSubmoduleItem.ApplicationRelationsIntSubItem->TimingProperties)
        return timing;
    const TTimingProperties& t = *sys->InterfaceSubmoduleItem.ApplicationRelationsIntSubItem->TimingProperties;
    // A list that yields no number keeps the default, so the device always
    // offers an update time.
    if (std::vector<int32_t> v = values_from_value_list(t.FSendClock); !v.empty()) timing.send_clocks = std::move(v);
    if (std::vector<int32_t> v = values_from_value_list(t.FReductionRatio); !v.empty()) timing.reductions = std::move(v);
    return timing;
}

}  // namespace zv
