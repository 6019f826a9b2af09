// The catalog keeps summaries only; what it shows must not differ from what the
// whole decoded models gave. The reference below is the tree, search and
// details built straight from the models, as the catalog did before.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/test_support.h"
#include "gsdml/catalog_form.h"
#include "gsdml/catalog_loader.h"
#include "profinet/catalog_details.h"
#include "profinet/profinet_device.h"
#include "text/encoding.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// One node of the reference tree. Its index in the vector is its id, and parent is the index of
// its parent, or -1 for a root. picture is 1 for device nodes and 0 for groups. model and ap are
// set on device nodes; model is later also filled in for groups whose whole subtree is one file.
struct RefNode {
    std::string text;
    int picture = 0, parent = -1;
    const TGSDML* model = nullptr;  // device nodes
    const TDeviceAccessPointItem* ap = nullptr;
    std::vector<std::string> search;  // the fields a search looks in
    std::string category;             // the primary-language category a choice hands over
};

// Builds the expected detail rows as (string-table entry, value) pairs. They are compared index by
// index, so the order matters. An access point gets name, vendor (the module's, else the
// identity's), order number, info text, ID, ident number and the file rows. It also gets the
// usable-module count (0 without a list), physical slots, minimum interval and update times. A
// file group gets vendor, vendor and device ID, the file rows and languages.
std::vector<CatalogDetail> ref_details(const TGSDML& g, const TDeviceAccessPointItem* ap, const StringTable& t) {
    // Gives "0x" followed by upper-case hex digits padded with zeros to the width. For example,
    // hex(0x31, 8) gives "0x00000031".
    auto hex = [](uint32_t v, int digits) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
        return std::string(buf);
    };
    const TDeviceIdentity& id = g.ProfileBody.DeviceIdentity;
    const GsdmlNameInfo info = gsdml_name_info(g.FGSDML_FileName);
    std::vector<CatalogDetail> out;
    auto file_rows = [&] {
        out.push_back({3058, info.version});
        out.push_back({3059, info.date});
        out.push_back({3060, g.FGSDML_FileName});
    };
    if (ap) {
        const TModuleInfo& m = ap->ModuleInfo;
        out.push_back({3052, g.GetString_ExternalTextList(m.FName)});
        out.push_back({3053, m.FVendorName.empty() ? id.FVendorName : m.FVendorName});
        out.push_back({3054, m.FOrderNumber});
        out.push_back({3055, g.GetString_ExternalTextList(m.FInfoText)});
        out.push_back({3056, ap->FID});
        out.push_back({3057, hex(ap->FModuleIdentNumber, 8)});
        file_rows();
        out.push_back({3061, std::to_string(ap->UseableModules ? ap->UseableModules->ModuleItemRefList.size() : 0)});
        out.push_back({3062, ap->FPhysicalSlots});
        // The interval is also shown in milliseconds at 0.03125 ms per unit, so 32 becomes 1.0
        // before format_ms.
        out.push_back({3063, std::to_string(ap->FMinDeviceInterval) + " (" +
                                 format_ms(ap->FMinDeviceInterval * 0.03125) + " ms)"});
        // Parsing the texts back into a set of doubles removes duplicates and sorts the times
        // numerically before they are joined with ", ".
        std::set<double> ms;
        for (const std::string& s : update_time_texts(access_point_timing(*ap))) ms.insert(std::stod(s));
        std::string times;
        for (double v : ms) times += (times.empty() ? "" : ", ") + format_ms(v);
        out.push_back({3064, times});
        return out;
    }
    out.push_back({3053, id.FVendorName});
    out.push_back({3067, hex(id.FVendorID, 4)});
    out.push_back({3065, hex(id.FDeviceID, 4)});
    file_rows();
    // The language row starts with entry 3068 and appends each language code of the external text
    // list. Without a text list, only the entry remains.
    std::string languages = t[3068];
    if (const TExternalTextList* texts = g.ProfileBody.ApplicationProcess.ExternalTextList.get())
        for (const TLanguage& l : texts->LanguageList) languages += ", " + l.FLang;
    out.push_back({3066, languages});
    return out;
}

// Families, vendors and product families in first-seen order, a file name
// once per product family; then each file's access points.
std::vector<RefNode> ref_tree(const std::vector<std::unique_ptr<TGSDML>>& models) {
    // add returns the new node's index, which children use as their parent.
    std::vector<RefNode> nodes;
    auto add = [&](int parent, std::string text, int picture) {
        nodes.push_back({std::move(text), picture, parent, nullptr, nullptr, {}, {}});
        return static_cast<int>(nodes.size()) - 1;
    };
    using Product = std::vector<const TGSDML*>;
    using Vendor = std::vector<std::pair<std::string, Product>>;
    // Three levels of vectors of pairs, rather than maps, so that main families, vendors and
    // product families keep the order in which the models first show them.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Vendor>>>> mains;
    // Finds key by a linear search or appends an empty value, then returns a reference to it. Each
    // reference is used before that same list grows again.
    auto slot = [](auto& list, const std::string& key) -> auto& {
        for (auto& e : list)
            if (e.first == key) return e.second;
        list.emplace_back(key, typename std::decay_t<decltype(list)>::value_type::second_type{});
        return list.back().second;
    };
    for (const auto& m : models) {
        const TFamily& f = m->ProfileBody.DeviceFunction.Family;
        Product& p = slot(slot(slot(mains, f.FMainFamily), m->ProfileBody.DeviceIdentity.FVendorName), f.FProductFamily);
        // A file name already listed under this product family is skipped, so only the first model
        // with that name gets nodes.
        bool dup = false;
        for (const TGSDML* g : p) dup |= g->FGSDML_FileName == m->FGSDML_FileName;
        if (!dup) p.push_back(m.get());
    }
    // Nodes are added depth-first, so every parent has a lower index than its children. The
    // group-model pass in the test relies on this.
    for (const auto& [main, vendors] : mains) {
        const int mn = add(-1, main, 0);
        for (const auto& [vendor, products] : vendors) {
            const int vn = add(mn, vendor, 0);
            for (const auto& [product, files] : products) {
                const int pn = add(vn, product, 0);
                for (const TGSDML* g : files) {
                    const auto& aps = g->ProfileBody.ApplicationProcess.DeviceAccessPointList->DevAccPointItemList;
                    std::map<std::string, int> count;
                    for (const auto& ap : aps) ++count[g->GetString_ExternalTextList(ap.ModuleInfo.FName)];
                    // Category and subcategory nodes are kept per file, so the same category text
                    // in two files yields two nodes.
                    std::vector<std::pair<std::string, int>> cats;  // text -> node, this file's
                    std::map<std::pair<int, std::string>, int> subs;
                    for (const auto& ap : aps) {
                        const TModuleInfo& m = ap.ModuleInfo;
                        const std::string name = g->GetString_ExternalTextList(m.FName);
                        std::string text = name + (count[name] > 1 ? " [" + ap.FID + "]" : "") + " (" +
                                           g->FGSDML_FileName + ")";
                        int parent = pn;
                        std::string cat, sub;
                        // Without a category, the device hangs under the product family. With one,
                        // it hangs under that category's node, created the first time. A
                        // subcategory counts only under a category and is keyed by the category
                        // node and the text.
                        if (!m.FCategoryRef.empty()) {
                            cat = g->GetString_ExternalTextList(m.FCategoryRef);
                            int cn = -1;
                            for (auto& [t, n] : cats)
                                if (t == cat) cn = n;
                            if (cn < 0) cats.emplace_back(cat, cn = add(pn, cat, 0));
                            parent = cn;
                            if (!m.FSubCategory1Ref.empty()) {
                                sub = g->GetString_ExternalTextList(m.FSubCategory1Ref);
                                auto it = subs.find({cn, sub});
                                parent = it != subs.end() ? it->second : subs[{cn, sub}] = add(cn, sub, 0);
                            }
                        }
                        const int dn = add(parent, text, 1);
                        nodes[dn].model = g;
                        nodes[dn].ap = &ap;
                        // category takes its text from FCategoryRef separately from cat, and the
                        // choice of a device must hand it over.
                        nodes[dn].category = g->GetString_ExternalTextList(m.FCategoryRef);
                        // The form's search text must list these same fields, in this order. cat
                        // and sub stay empty when the access point has none.
                        nodes[dn].search = {name, g->FGSDML_FileName, g->ProfileBody.DeviceIdentity.FVendorName,
                                            g->ProfileBody.DeviceFunction.Family.FMainFamily,
                                            g->ProfileBody.DeviceFunction.Family.FProductFamily, cat, sub, ap.FID,
                                            m.FOrderNumber, g->GetString_ExternalTextList(m.FInfoText)};
                    }
                }
            }
        }
    }
    return nodes;
}

// The real description files the tests and the demo have, in one catalog folder.
struct RealCatalog {
    zvtest::TempDir dir;
    RealCatalog() {
        // All three folders go into one folder. Copying a name that already exists there makes
        // copy_file throw with its default options.
        for (const char* from : {"tests/fixtures/gsdml", "tests/fixtures/profinet", "demo/PROFINET_Catalog"})
            for (const auto& e : fs::directory_iterator(fs::path(ZV_SOURCE_DIR) / from))
                fs::copy_file(e.path(), dir / e.path().filename().string());
    }
};

}  // namespace

TEST(CatalogSummary, TreeSearchAndDetailsAreThoseOfTheWholeModels) {
    RealCatalog real;
    StringTable t;
    t.Build_Table();
    TPROFINET_Catalog cat;
    // The form is built from the loaded summaries, while the reference below is built from fully
    // decoded models of the same files.
    const CatalogLoadResult r = Load_Catalog(real.dir.path, cat, 2);
    std::vector<std::unique_ptr<TGSDML>> models;
    // Files that fail to decode or throw are left out, and the loader's decoded count must match
    // how many remain.
    for (const fs::path& f : list_catalog_files(real.dir.path)) {
        auto g = std::make_unique<TGSDML>();
        try {
            if (decode_gsdml_file(*g, f)) models.push_back(std::move(g));
        } catch (const std::exception&) {
        }
    }
    ASSERT_GE(models.size(), 8u);
    EXPECT_EQ(r.decoded, static_cast<int>(models.size()));
    std::vector<RefNode> ref = ref_tree(models);
    // A group node whose children all stand for one file stands for it too.
    for (size_t i = ref.size(); i-- > 0;) {
        if (ref[i].ap) continue;
        const TGSDML* one = nullptr;
        bool any = false, several = false;
        for (size_t c = i + 1; c < ref.size(); ++c) {
            if (ref[c].parent != static_cast<int>(i)) continue;
            any = true;
            // A child without a model stands for several files or none, which rules the parent
            // out.
            if (!ref[c].model || (one && one != ref[c].model)) several = true;
            one = ref[c].model;
        }
        ref[i].model = any && !several ? one : nullptr;
    }

    ProfinetCatalogForm form(cat, real.dir.path);
    form.FormShow();
    // The form must produce the same nodes in the same index order as the reference.
    ASSERT_EQ(form.tree.nodes.size(), ref.size());
    int devices = 0, file_groups = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        const CatalogTreeNode& n = form.tree.nodes[i];
        SCOPED_TRACE(ref[i].text);
        EXPECT_EQ(n.text, ref[i].text);
        EXPECT_EQ(n.picture, ref[i].picture);
        EXPECT_EQ(n.parent, ref[i].parent);
        const TGSDML* one = ref[i].model;
        ASSERT_EQ(n.gsdml != nullptr, one != nullptr);
        if (!one) continue;
        EXPECT_EQ(n.gsdml->file_path(), one->FGSDML_Path + one->FGSDML_FileName);
        // With ap null, this compares a file group's rows; otherwise it compares the access
        // point's rows.
        const std::vector<CatalogDetail> got = Catalog_Details(n, t), want = ref_details(*one, ref[i].ap, t);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].label, want[k].label);
            EXPECT_EQ(got[k].value, want[k].value) << t[want[k].label];
        }
        if (!ref[i].ap) {
            ++file_groups;
            continue;
        }
        ++devices;
        // Expected search text: each field folded by search_fold, with CR and LF turned into
        // blanks, followed by a newline.
        std::string fields;
        for (const std::string& f : ref[i].search) {
            std::string folded = search_fold(f);
            for (char& c : folded)
                if (c == '\n' || c == '\r') c = ' ';
            fields += folded + "\n";
        }
        EXPECT_EQ(n.search_text, fields);
        // Clicking a device node must select its file and hand over the access point's name ID,
        // primary name, category text and ID.
        form.TW_CatalogClick(static_cast<int>(i));
        ASSERT_TRUE(form.Selected_GSDML);
        EXPECT_EQ(form.Selected_GSDML, n.gsdml);
        EXPECT_EQ(form.Selected_Device_ID, ref[i].ap->ModuleInfo.FName);
        EXPECT_EQ(form.Selected_Device, one->GetString_ExternalTextList(ref[i].ap->ModuleInfo.FName));
        EXPECT_EQ(form.Selected_CategoryRef, ref[i].category);
        EXPECT_EQ(form.Selected_Device_AP_ID, ref[i].ap->FID);
    }
    // These counts make sure the checks above actually ran on enough devices and file groups.
    EXPECT_GT(devices, 10);
    EXPECT_GT(file_groups, 3);

    // Searches: the same devices, in the same order, as the models' fields give.
    for (const char* typed : {"head", "norvale head", "io", "zv", "dap", "0x", "servo antrieb", "v2.4", "xyz"}) {
        const std::vector<std::string> words = search_words(typed);
        std::vector<int> want;
        for (int id : form.tree.display_order()) {
            const RefNode& rn = ref[static_cast<size_t>(id)];
            if (!rn.ap) continue;
            bool all = true;
            for (const std::string& w : words) {
                bool in_one = false;
                for (const std::string& f : rn.search) in_one |= search_fold(f).find(w) != std::string::npos;
                all &= in_one;
            }
            if (all) want.push_back(id);
        }
        EXPECT_EQ(form.Filter(typed).matches, want) << typed;
    }
}

// Texts follow Language where a file has that language and fall back to its primary language
// otherwise. The search looks in the shown texts, while the details and the choice can still give
// primary texts.
TEST(CatalogSummary, TextsInTheChosenLanguageForDisplayOnly) {
    StringTable t;
    t.Build_Table();
    TPROFINET_Catalog cat;
    Load_Catalog(fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog", cat, 1);
    ProfinetCatalogForm form(cat, {});
    form.Language = "de";
    form.FormShow();
    EXPECT_EQ(form.tree.to_text(),
              "I/O\n"
              "  Osprey Sensorik\n"
              "    OS IO-Link Master\n"
              "      IO-Link masters\n"  // the file has no German: its primary language
              "        OS8 IO-Link master (GSDML-V2.33-Osprey-OS8-20230410.xml)\n"
              "  Norvale Automation\n"
              "    NX200 Remote I/O\n"
              "      Kopfstationen\n"
              "        Kupfer\n"
              "          NX200 Kopf, 2 Ports RJ45 (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
              "        Lichtwellenleiter\n"
              "          NX200 Kopf, Lichtwellenleiter (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
              "        NX200 Kopf, klein (GSDML-V2.35-Norvale-NX200-20250301.xml)\n"
              "Drives\n"
              "  Kestrel Antriebstechnik\n"
              "    KD Servo\n"
              "      KD4 Servo 400 V (GSDML-V2.34-Kestrel-KD4-20240915.xml)\n");
    // The search looks in what is shown; the choice hands over the primary texts a project stores.
    const CatalogFilter f = form.Filter("kopf klein");
    ASSERT_EQ(f.matches.size(), 1u);
    const CatalogTreeNode& lite = form.tree.nodes[static_cast<size_t>(f.matches[0])];
    form.TW_CatalogClick(f.matches[0]);
    EXPECT_EQ(form.Selected_Device, "NX200 lite head");
    EXPECT_EQ(form.Selected_CategoryRef, "Head stations");
    // With the language passed, the first detail shows the German name; without it, the primary
    // one.
    const auto details = Catalog_Details(lite, t, form.Language);
    EXPECT_EQ(details.at(0).value, "NX200 Kopf, klein");
    EXPECT_EQ(Catalog_Details(lite, t).at(0).value, "NX200 lite head");

    // Calling FormShow again rebuilds the tree in Italian. The OS8 name has an Italian text, while
    // "Head stations" still appears in the primary language.
    form.Language = "it";
    form.FormShow();
    EXPECT_NE(form.tree.to_text().find("Master IO-Link OS8 (GSDML-V2.33"), std::string::npos);
    EXPECT_NE(form.tree.to_text().find("Head stations\n"), std::string::npos);
}
