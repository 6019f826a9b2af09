#pragma once
// What the catalog dialog's details pane shows of the node under the cursor.
#include <string>
#include <string_view>
#include <vector>

#include "gsdml/catalog_form.h"
#include "text/string_table.h"

namespace zv {

struct CatalogDetail {
    int label;  // string table entry of the caption
    std::string value;
};

// The version and date a description's file name carries
// ("GSDML-V2.35-Vendor-Device-20250301[-143000].xml"); empty when it has none.
struct GsdmlNameInfo {
    std::string version;  // "V2.35"
    std::string date;     // "2025-03-01", with " 14:30:00" when the name has a time
};
GsdmlNameInfo gsdml_name_info(std::string_view file_name);

// A device node: its name, vendor, order number, info text, access point ID,
// module ident number, GSDML version, file date, file name, modules offered,
// physical slots, MinDeviceInterval and update times. A group node whose
// devices are all of one file: that file's name, vendor, vendor and device ID,
// version, date and languages. Any other node: nothing. Texts in language
// `lang` (an xml:lang) where the file has them, else in its primary language.
std::vector<CatalogDetail> Catalog_Details(const CatalogTreeNode& node, const StringTable& t,
                                           const std::string& lang = {});

}  // namespace zv
