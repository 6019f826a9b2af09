#pragma once
// What the catalog dialog does, without a window: the tree it shows, the device
// chosen by a click, and adding a file to the catalog folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gsdml/catalog.h"
#include "text/prompter.h"

namespace zv {

struct CatalogTreeNode {
    std::string text;
    int picture = 0;  // 0 group, 1 device
    int parent = -1;
    std::vector<int> children;
    // Device nodes: their file and access point, and what a search looks in
    // (folded once here, so filtering per keystroke only compares). A group
    // node whose devices all come from one file: that file.
    const TGSDML_Summary* gsdml = nullptr;
    const TCat_AccessPoint* ap = nullptr;
    std::string search_text;
};

// The tree as plain data; node ids are indices into nodes.
struct CatalogTree {
    std::vector<CatalogTreeNode> nodes;
    std::vector<int> roots;

    void clear();
    int add(int parent, std::string text, int picture);
    // One line per node, two blanks of indent per level, depth first.
    std::string to_text() const;
    // The texts of the node's ancestors below the top level and its own, joined by " / ".
    std::string path_of(int node) const;
    // Every node in the order the tree shows them, depth first.
    std::vector<int> display_order() const;
};

// The words of a search, folded as search_fold does; blanks separate them.
std::vector<std::string> search_words(std::string_view typed);
// True when every word is found within one field of `fields` (folded, one
// field per line). No words: true.
bool search_matches(std::string_view fields, const std::vector<std::string>& words);

// The tree filtered by a search.
struct CatalogFilter {
    std::vector<char> shown;    // per node: a match or on the way to one; all when the search is empty
    std::vector<char> matched;  // per node: a device that matches; none when the search is empty
    std::vector<int> matches;   // the matching devices in display order
};

class ProfinetCatalogForm {
public:
    static constexpr const char* kOverwriteQuestion = "File already present in Catalog. Do you wanto to overwrite?";

    ProfinetCatalogForm(TPROFINET_Catalog& catalog, std::filesystem::path catalog_path);

    // On every show: the selection is emptied and the tree rebuilt.
    void FormShow();
    void Show_Catalog();
    // A click on a tree node (its id); only device nodes select.
    void TW_CatalogClick(int node);
    // Which nodes a search keeps: a device node matches when every typed word,
    // without regard to case or accents, is found in one of its name, file
    // name, vendor, main and product family, category, sub-category, access
    // point ID, order number and info text.
    CatalogFilter Filter(std::string_view typed) const;
    // Add Device once the user has chosen `file`. Not decodable: nothing happens.
    // Not well-formed: zv::Error. Returns true when the file was copied.
    bool Btn_AddDeviceClick(const std::filesystem::path& file, Prompter& prompter);

    // The xml:lang of the texts the tree shows when a file has them; empty,
    // or missing in a file: the primary language. The Selected_ texts are
    // always the primary language's: they are what a project stores.
    std::string Language;

    CatalogTree tree;
    const TGSDML_Summary* Selected_GSDML = nullptr;
    std::string Selected_Device_ID;
    std::string Selected_Device;
    std::string Selected_CategoryRef;
    std::string Selected_Device_AP_ID;  // the chosen access point's ID

private:
    TPROFINET_Catalog& catalog_;
    std::filesystem::path catalog_path_;
};

}  // namespace zv
