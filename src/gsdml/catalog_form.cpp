/*
 * Builds and drives the catalog browser: a flat tree of nodes made from the catalog, a word search
 * over that tree, selection of a device, and adding a description file to the catalog folder.
 * CatalogTree keeps its nodes in one vector whose index is the node id. A node is always added
 * after its parent, so ids grow downward and a backward pass sees children before their parents.
 * Show_Catalog rebuilds the tree from scratch and writes each node id back into the catalog
 * entries; TW_CatalogClick and Filter compare against those ids, so they must be read against the
 * tree of the latest Show_Catalog.
 */
#include "gsdml/catalog_form.h"

#include <functional>
#include <map>

#include "text/encoding.h"
#include "text/error.h"
#include "text/file_io.h"

namespace zv {
namespace fs = std::filesystem;

void CatalogTree::clear() {
    nodes.clear();
    roots.clear();
}

// Returns the new id, which equals the node count before the add; parent -1 makes a root. In this
// file, picture 1 marks a device node and 0 a group node.
int CatalogTree::add(int parent, std::string text, int picture) {
    int id = static_cast<int>(nodes.size());
    CatalogTreeNode& n = nodes.emplace_back();
    n.text = std::move(text);
    n.picture = picture;
    n.parent = parent;
    (parent < 0 ? roots : nodes[static_cast<size_t>(parent)].children).push_back(id);
    return id;
}

std::string CatalogTree::to_text() const {
    std::string out;
    // Depth-first, with two spaces of indent per level and children in insertion order.
    std::function<void(int, int)> walk = [&](int id, int depth) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += nodes[static_cast<size_t>(id)].text;
        out += '\n';
        for (int c : nodes[static_cast<size_t>(id)].children) walk(c, depth + 1);
    };
    for (int r : roots) walk(r, 0);
    return out;
}

// Joins ancestor texts with " / " but leaves out the root. For a device under main family M,
// vendor V and product family P, the result is "V / P / device". nodes.at throws std::out_of_range
// for a bad id.
std::string CatalogTree::path_of(int node) const {
    std::string out = nodes.at(static_cast<size_t>(node)).text;
    for (int p = nodes[static_cast<size_t>(node)].parent; p >= 0 && nodes[static_cast<size_t>(p)].parent >= 0;
         p = nodes[static_cast<size_t>(p)].parent)
        out = nodes[static_cast<size_t>(p)].text + " / " + out;
    return out;
}

std::vector<int> CatalogTree::display_order() const {
    std::vector<int> order;
    order.reserve(nodes.size());
    // Roots and children are pushed in reverse so that the first one is popped first; this gives
    // the same pre-order as to_text without recursion.
    std::vector<int> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        order.push_back(id);
        const auto& c = nodes[static_cast<size_t>(id)].children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return order;
}

// Splits the folded text at any byte up to and including space, which covers tabs and line breaks.
// For example, "  ab  cd " gives "ab" and "cd", and blank input gives no words.
std::vector<std::string> search_words(std::string_view typed) {
    std::vector<std::string> words;
    const std::string folded = search_fold(typed);
    size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && static_cast<unsigned char>(folded[i]) <= ' ') ++i;
        size_t end = i;
        while (end < folded.size() && static_cast<unsigned char>(folded[end]) > ' ') ++end;
        if (end > i) words.emplace_back(folded, i, end - i);
        i = end;
    }
    return words;
}

// Every word must occur somewhere, in any order and as any substring; an empty word list always
// matches.
bool search_matches(std::string_view fields, const std::vector<std::string>& words) {
    // A word holds no line break, so it can only be found within one field.
    for (const std::string& w : words)
        if (fields.find(w) == std::string_view::npos) return false;
    return true;
}

ProfinetCatalogForm::ProfinetCatalogForm(TPROFINET_Catalog& catalog, fs::path catalog_path)
    : catalog_(catalog), catalog_path_(std::move(catalog_path)) {}

void ProfinetCatalogForm::FormShow() {
    Selected_GSDML = nullptr;
    Selected_Device.clear();
    Show_Catalog();
}

namespace {

// Each field on a line of its own; a field's own line breaks become blanks.
void add_search_field(std::string& out, std::string_view text) {
    // Each field is folded the same way as the typed words, so the substring test compares like
    // with like.
    const size_t from = out.size();
    out += search_fold(text);
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
    out += '\n';
}

// The node keeps pointers into the summary that the catalog owns. search_text gets ten fields: the
// name in the chosen language, the file name, vendor, main family, product family, category,
// subcategory, ID, order number and info text.
void index_device(CatalogTree& tree, int node, const TGSDML_Summary& g, const TCat_AccessPoint& ap,
                  const std::string& name, const std::string& category, const std::string& sub_category,
                  const std::string& lang) {
    CatalogTreeNode& n = tree.nodes[static_cast<size_t>(node)];
    n.gsdml = &g;
    n.ap = &ap;
    for (std::string_view field :
         {std::string_view(name), std::string_view(g.FGSDML_FileName), std::string_view(g.FVendorName),
          std::string_view(g.FMainFamily), std::string_view(g.FProductFamily), std::string_view(category),
          std::string_view(sub_category), std::string_view(ap.FID), std::string_view(ap.FOrderNumber)})
        add_search_field(n.search_text, field);
    add_search_field(n.search_text, g.text(ap.FInfoText, lang));
}

// The file's category lists are rebuilt from scratch on every show, because Node ids change with
// each rebuild.
void show_file(CatalogTree& tree, TCat_GSDML& file, int product_node, const std::string& lang) {
    file.CategoryRefList.clear();
    file.List_Node_Device.clear();
    const TGSDML_Summary& g = *file.GSDML;
    // Access points of one file that show the same name are told apart by their IDs.
    std::map<std::string, int> name_count;
    for (const TCat_AccessPoint& ap : g.AccessPoints) ++name_count[g.text(ap.FName, lang)];
    for (const TCat_AccessPoint& ap : g.AccessPoints) {
        TCat_Node device;
        device.FModuleNameID = ap.FName;
        // The stored name and category are looked up without the language argument, unlike the
        // text shown in the tree.
        device.FModuleName = g.text(ap.FName);
        device.FCategoryRef = g.text(ap.FCategoryRef);
        device.FModuleID = ap.FID;
        const std::string name = g.text(ap.FName, lang);
        // Example: two access points named IO with IDs A and B in x.xml show as "IO [A] (x.xml)"
        // and "IO [B] (x.xml)"; a name used once shows as "IO (x.xml)".
        std::string text = name;
        if (name_count[name] > 1) text += " [" + ap.FID + "]";
        text += " (" + g.FGSDML_FileName + ")";

        if (ap.FCategoryRef.empty()) {
            device.Node = tree.add(product_node, text, 1);
            index_device(tree, device.Node, g, ap, name, {}, {}, lang);
            file.List_Node_Device.push_back(std::move(device));
            continue;
        }
        // Categories belong to their file: equal texts of two files stay apart.
        const std::string category_text = g.category(ap.FCategoryRef, ap.FCategoryTextId, lang);
        // Categories are matched by their shown text, so two references that show the same text
        // share one group node.
        TCat_CategoryRef* category = nullptr;
        for (TCat_CategoryRef& c : file.CategoryRefList)
            if (c.FCategoryRef == category_text) category = &c;
        if (!category) {
            // The brace order follows TCat_CategoryRef: text, subcategories, devices, then Node.
            file.CategoryRefList.push_back({category_text, {}, {}, tree.add(product_node, category_text, 0)});
            category = &file.CategoryRefList.back();
        }
        if (ap.FSubCategory1Ref.empty()) {
            device.Node = tree.add(category->Node, text, 1);
            index_device(tree, device.Node, g, ap, name, category_text, {}, lang);
            category->List_Node_Device.push_back(std::move(device));
            continue;
        }
        const std::string sub_text = g.category(ap.FSubCategory1Ref, ap.FSubCategory1TextId, lang);
        TCat_SubCategory1Ref* sub = nullptr;
        for (TCat_SubCategory1Ref& s : category->SubCategory1RefList)
            if (s.FSubCategory1Ref == sub_text) sub = &s;
        if (!sub) {
            category->SubCategory1RefList.push_back({sub_text, tree.add(category->Node, sub_text, 0), {}});
            sub = &category->SubCategory1RefList.back();
        }
        device.Node = tree.add(sub->Node, text, 1);
        index_device(tree, device.Node, g, ap, name, category_text, sub_text, lang);
        sub->List_Node_Device.push_back(std::move(device));
    }
}

}  // namespace

void ProfinetCatalogForm::Show_Catalog() {
    tree.clear();
    for (auto& main : catalog_.MainFamily_list) {
        main->Node = tree.add(-1, main->FMainFamily, 0);
        for (auto& vendor : main->Vendor_List) {
            vendor->Node = tree.add(main->Node, vendor->FVendor, 0);
            for (auto& product : vendor->ProductFamily_List) {
                product->Node = tree.add(vendor->Node, product->FProductFamily, 0);
                for (auto& file : product->GSDML_List) show_file(tree, *file, product->Node, Language);
            }
        }
    }
    // A group node stands for one file when all its devices come from it;
    // children always come after their parent.
    for (size_t i = tree.nodes.size(); i-- > 0;) {
        CatalogTreeNode& n = tree.nodes[i];
        if (n.picture == 1) continue;
        const TGSDML_Summary* one = nullptr;
        // A group with no children gets no file, and a child with no summary or from a second file
        // makes the group count as several. For example, a product family holding two files ends
        // with gsdml null, while a category inside one file takes that file.
        bool several = n.children.empty();
        for (int c : n.children) {
            const TGSDML_Summary* g = tree.nodes[static_cast<size_t>(c)].gsdml;
            if (!g || (one && g != one)) several = true;
            one = g;
        }
        n.gsdml = several ? nullptr : one;
    }
}

CatalogFilter ProfinetCatalogForm::Filter(std::string_view typed) const {
    const size_t n = tree.nodes.size();
    CatalogFilter f;
    const std::vector<std::string> words = search_words(typed);
    if (words.empty()) {
        // With no words, every node is shown and none is matched, so the tree appears unfiltered.
        f.shown.assign(n, 1);
        f.matched.assign(n, 0);
        return f;
    }
    f.shown.assign(n, 0);
    f.matched.assign(n, 0);
    // Children come after their parent: walking backwards, each node is
    // settled before its parent is looked at.
    for (size_t i = n; i-- > 0;) {
        const CatalogTreeNode& node = tree.nodes[i];
        // Only device nodes that have an access point can match. A group is shown only through a
        // matching descendant: the shown flag passes to the parent, and on the parent's own turn
        // it passes to the grandparent.
        if (node.picture == 1 && node.ap && search_matches(node.search_text, words)) f.matched[i] = f.shown[i] = 1;
        if (f.shown[i] && node.parent >= 0) f.shown[static_cast<size_t>(node.parent)] = 1;
    }
    // Matches are listed in display order, top to bottom as the tree shows them.
    for (int id : tree.display_order())
        if (f.matched[static_cast<size_t>(id)]) f.matches.push_back(id);
    return f;
}

void ProfinetCatalogForm::TW_CatalogClick(int node) {
    Selected_GSDML = nullptr;
    Selected_Device_ID.clear();
    Selected_Device.clear();
    Selected_CategoryRef.clear();
    Selected_Device_AP_ID.clear();
    // The selection is cleared first, so a click on a group node or on a bad id leaves nothing
    // selected.
    if (node < 0 || node >= static_cast<int>(tree.nodes.size()) || tree.nodes[static_cast<size_t>(node)].picture != 1)
        return;
    const TCat_Node* hit = nullptr;
    const TGSDML_Summary* owner = nullptr;
    // Only the first entry whose Node equals the clicked id is kept, together with the file that
    // owns it.
    auto look = [&](const std::vector<TCat_Node>& list, const TCat_GSDML& file) {
        for (const TCat_Node& d : list)
            if (!hit && d.Node == node) {
                hit = &d;
                owner = file.GSDML.get();
            }
    };
    catalog_.for_each_file([&](const TCat_GSDML& file) {
        look(file.List_Node_Device, file);
        for (const TCat_CategoryRef& c : file.CategoryRefList) {
            look(c.List_Node_Device, file);
            for (const TCat_SubCategory1Ref& s : c.SubCategory1RefList) look(s.List_Node_Device, file);
        }
    });
    if (!hit) return;
    Selected_GSDML = owner;
    Selected_Device_ID = hit->FModuleNameID;
    Selected_Device = hit->FModuleName;
    Selected_CategoryRef = hit->FCategoryRef;
    Selected_Device_AP_ID = hit->FModuleID;
}

bool ProfinetCatalogForm::Btn_AddDeviceClick(const fs::path& file, Prompter& prompter) {
    {
        // The test model lives in its own scope, so it is released before the copy. An exception
        // from decoding is not caught here and reaches the caller.
        TGSDML test;  // throws when the file is not well-formed
        if (!decode_gsdml_file(test, file)) return false;
    }
    const fs::path target = catalog_path_ / file.filename();
    std::error_code ec;
    // Declining the overwrite question stops before anything is copied.
    if (fs::exists(target, ec) && !prompter.confirm(kOverwriteQuestion)) return false;
    bool copied = true;
    try {
        // Called with an error code, equivalent returns false when the target does not exist yet,
        // so the copy runs; a file picked from the catalog folder itself is not copied onto
        // itself.
        if (!fs::equivalent(file, target, ec)) write_file_atomic(target, read_file(file));
    } catch (const Error&) {
        // A failed copy is not reported; what is at the target now decides.
        copied = false;
    }
    // The catalog is filled from the target, not from the picked file, so it reflects what is on
    // disk after the copy, whether the copy succeeded or not.
    try {
        TGSDML model;
        if (decode_gsdml_file(model, target)) {
            auto summary = std::make_unique<TGSDML_Summary>(summarize(model));
            catalog_.Insert_in_Catalog(summary);
        }
    } catch (const Error&) {
        // The old target is not well-formed: nothing is filed.
    }
    Show_Catalog();
    // The return value says only whether the copy went through or was not needed; whether anything
    // was filed is not reported.
    return copied;
}

}  // namespace zv
