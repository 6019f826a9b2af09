#pragma once
// TGSDML: one decoded device description file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gsdml/gsdml_model.h"

namespace zv {

class TGSDML {
public:
    std::string FGSDML_FileName;  // name without folder, as given to Decode_GSDML
    std::string FGSDML_Path;      // folder as given, ending with a separator
    TProfileHeader ProfileHeader;
    TProfileBody ProfileBody;
    std::vector<int32_t> ArrValueList;  // result of the last GetValuesFromValueList

    // Why the last Decode_GSDML returned false (which element is missing, ...).
    std::string Decode_Failure;

    // Reads GSDML_Path + GSDML_FileName, run together as given. False when there
    // is no such file or a required element is missing or fails; a file that is
    // not well-formed XML throws zv::Error with the parser's reason and position.
    // The parsed document lives only inside this call.
    bool Decode_GSDML(const std::string& GSDML_Path, const std::string& GSDML_FileName);
    // The same with the file's bytes read already (a reader that compares them
    // with another file first); the file must still be there for the position
    // of an XML error.
    bool Decode_GSDML_Bytes(std::string bytes, const std::string& GSDML_Path, const std::string& GSDML_FileName);

    // Text of the primary language for a TextId; the TextId itself when none.
    std::string GetString_ExternalTextList(const std::string& Str) const;

    // Blank-separated numbers into ArrValueList (negative or bad tokens skipped).
    bool GetValuesFromValueList(const std::string& ValueList);

private:
    // TextId -> text of the primary language, the first of each TextId. Built
    // after a few lookups, when a device is built from the model (hundreds of
    // them); a catalog load that looks up a few names keeps the plain search.
    // A model is read by one thread at a time, so the lazy build needs no lock.
    mutable std::unordered_map<std::string_view, std::string_view> text_index_;
    mutable int text_lookups_ = 0;
};

// What GetValuesFromValueList puts into ArrValueList, for a model that is only read.
std::vector<int32_t> values_from_value_list(std::string_view ValueList);

// The folder of a file as Decode_GSDML wants it: with its trailing separator.
std::string gsdml_folder_of(const std::filesystem::path& file);

// Decodes `file` into `gsdml` (folder and name split for Decode_GSDML).
bool decode_gsdml_file(TGSDML& gsdml, const std::filesystem::path& file);

// A file's bytes as UTF-8 for the parser: UTF-8 with or without byte-order mark
// stays; a file declared ISO-8859-1 / Windows-1252, or one whose bytes are not
// UTF-8, is converted from Windows-1252. UTF-16 is left to the parser (false).
bool gsdml_bytes_to_utf8(std::string& bytes);

// The front of every reader of description files, so that all take and refuse
// the same files. parse_gsdml_bytes makes `bytes` (the file's, as read) UTF-8
// and parses them in place into `doc`, which then points into them; a file that
// is not well-formed throws zv::Error naming `file` with the parser's reason and
// position. read_gsdml_profile finds the ProfileHeader and ProfileBody and hands
// them to `read`; false with the reason in `failure` when one is missing, when
// `read` fails, or when a value was refused on the way.
void parse_gsdml_bytes(pugi::xml_document& doc, std::string& bytes, const std::filesystem::path& file);
bool read_gsdml_profile(const pugi::xml_document& doc, const std::function<bool(pugi::xml_node, pugi::xml_node)>& read,
                        std::string& failure);

// The send clocks and reduction ratios an access point's interface allows;
// a list that yields no number keeps its default (32, and 2).
struct AccessPointTiming {
    std::vector<int32_t> send_clocks{32}, reductions{2};
    bool operator==(const AccessPointTiming&) const = default;
};
AccessPointTiming access_point_timing(const TDeviceAccessPointItem& ap);

}  // namespace zv
