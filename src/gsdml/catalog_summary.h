#pragma once
// What the catalog keeps of one description file: only what its tree, its
// search and its details pane show. The whole model is decoded again from the
// file when a device is added or opened.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gsdml/gsdml.h"

namespace zv {

struct TCat_AccessPoint {
    std::string FID;
    uint32_t FModuleIdentNumber = 0;
    std::string FPhysicalSlots;
    uint16_t FMinDeviceInterval = 0;
    // ModuleInfo: TextIds (looked up in the summary's texts) and plain values.
    std::string FName, FInfoText, FCategoryRef, FSubCategory1Ref;
    std::string FVendorName, FOrderNumber;
    // The TextIds of the CategoryItems the two references name: only they
    // have the category's texts in other languages.
    std::string FCategoryTextId, FSubCategory1TextId;
    uint32_t UseableModules = 0;  // module references offered
    AccessPointTiming Timing;
    bool operator==(const TCat_AccessPoint&) const = default;
};

// A text of the file in each language it has. `others` pairs an index into
// TGSDML_Summary::Languages with the text.
struct TCat_Text {
    std::string FTextId;
    std::string primary;  // what GetString_ExternalTextList gives
    std::vector<std::pair<uint32_t, std::string>> others;
    bool operator==(const TCat_Text&) const = default;
};

struct TGSDML_Summary {
    std::string FGSDML_FileName;  // as the model has them
    std::string FGSDML_Path;
    std::string FVendorName;
    uint16_t FVendorID = 0, FDeviceID = 1;
    std::string FMainFamily, FProductFamily;
    std::vector<std::string> Languages;  // xml:lang of the languages besides the primary one, in file order
    std::vector<TCat_AccessPoint> AccessPoints;
    std::vector<TCat_Text> Texts;  // the TextIds the access points name, sorted by id

    // The text of a TextId in language `lang` (an xml:lang code) when the file
    // has it there, else in the primary language, else the TextId itself. An
    // empty TextId has no text.
    std::string text(std::string_view id, std::string_view lang = {}) const;
    // A category's text: in `lang` for the reference itself or its
    // CategoryItem's TextId, else what the primary language gives the reference.
    std::string category(std::string_view ref, std::string_view item_text_id, std::string_view lang = {}) const;
    // The file as Decode_GSDML reads it.
    std::string file_path() const { return FGSDML_Path + FGSDML_FileName; }

    bool operator==(const TGSDML_Summary&) const = default;
};

TGSDML_Summary summarize(const TGSDML& g);

// The summary read straight from a file, without the whole model: for every
// file that decodes, the same as summarize() of its model. Null, with the
// reason in `failure`, for a file that Decode_GSDML refuses on the way to what
// a summary holds; faults elsewhere in the file (in its modules, say) are not
// looked for. Throws zv::Error when the file cannot be read or is not
// well-formed XML. The bytes variant takes the file's bytes read already; a
// reader of many files hands in a `buffer` for the file's bytes, to use again.
std::unique_ptr<TGSDML_Summary> read_gsdml_summary(const std::filesystem::path& file, std::string& failure,
                                                   std::string* buffer = nullptr);
std::unique_ptr<TGSDML_Summary> read_gsdml_summary_bytes(std::string bytes, const std::filesystem::path& file,
                                                         std::string& failure);

}  // namespace zv
