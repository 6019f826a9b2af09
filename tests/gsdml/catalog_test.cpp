// Filing decoded files, the loader's choice of files, the tree the dialog shows,
// the selection by click and Add Device.
#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "gsdml/catalog_form.h"
#include "gsdml/catalog_loader.h"
#include "gsdml/gsdml_test_support.h"
#include "text/error.h"

using namespace zv;
namespace fs = std::filesystem;
using gsdtest::replaced;

namespace {

// Every test file here is built from this fixture text by string replacement, so replaced()
// depends on its exact attribute and element texts.
const std::string kMinimal = gsdtest::fixture_text("GSDML-minimal.xml");

// A file of the given families whose access points are given as
// (name, CategoryRef, SubCategory1Ref) triples.
std::string device_file(const std::string& main, const std::string& vendor, const std::string& product,
                        const std::vector<std::array<std::string, 3>>& aps) {
    // Changes the Family attributes; the main family and product family are the top and third
    // levels of the catalog tree.
    std::string t = replaced(kMinimal, "MainFamily=\"I/O\" ProductFamily=\"Small\"",
                             "MainFamily=\"" + main + "\" ProductFamily=\"" + product + "\"");
    t = replaced(t, "<VendorName Value=\"Vendor A\"/>", "<VendorName Value=\"" + vendor + "\"/>");
    std::string list, texts;
    // Access points get the IDs T_AP0, T_AP1, … in the order given, so the second triple is always
    // T_AP1.
    int n = 0;
    for (const auto& [name, cat, sub] : aps) {
        std::string id = "T_AP" + std::to_string(n++);
        list += "<DeviceAccessPointItem ID=\"" + id + "\"><ModuleInfo";
        // An empty category or sub-category leaves the attribute out entirely, which files the
        // device directly under its product family.
        if (!cat.empty()) list += " CategoryRef=\"" + cat + "\"";
        if (!sub.empty()) list += " SubCategory1Ref=\"" + sub + "\"";
        // The name and the info text both use the access point's own text ID, so the info text is
        // the same as the device name.
        list += "><Name TextId=\"" + id + "\"/><InfoText TextId=\"" + id + "\"/></ModuleInfo><IOConfigData/>"
                "</DeviceAccessPointItem>";
        texts += "<Text TextId=\"" + id + "\" Value=\"" + name + "\"/>";
    }
    // Everything from the first access point up to the list's closing tag is replaced, so only the
    // generated access points remain. Both searches must succeed in the fixture.
    size_t b = t.find("<DeviceAccessPointItem "), e = t.find("</DeviceAccessPointList>");
    t.replace(b, e - b, list);
    // Only CAT_T gets a text, "Texted category". References without a text, such as CAT_RAW and
    // SUB_RAW, show up in the tree as the raw ID.
    t = replaced(t, "</PrimaryLanguage>", texts + "<Text TextId=\"CAT_T\" Value=\"Texted category\"/></PrimaryLanguage>");
    return t;
}

// Writes the bytes under the given name, so a second call with the same name overwrites the first.
// It decodes the file and returns its summary on the heap; a failed decode is reported but a
// summary is still returned.
std::unique_ptr<TGSDML_Summary> decoded(const zvtest::TempDir& dir, const std::string& name, const std::string& bytes) {
    zvtest::spit(dir / name, bytes);
    TGSDML g;
    EXPECT_TRUE(decode_gsdml_file(g, dir / name)) << name << ": " << g.Decode_Failure;
    return std::make_unique<TGSDML_Summary>(summarize(g));
}

// Builds a form only to get the tree text; the folder defaults to empty when only the text
// matters.
std::string tree_of(TPROFINET_Catalog& cat, const fs::path& folder = {}) {
    ProfinetCatalogForm form(cat, folder);
    form.FormShow();
    return form.tree.to_text();
}

}  // namespace

TEST(Catalog, InsertFilesInOrderAndRefusesTheSameNameAtTheSamePlace) {
    zvtest::TempDir dir;
    TPROFINET_Catalog cat;
    auto a = decoded(dir, "GSDML-a.xml", device_file("I/O", "V1", "P1", {{"A", "", ""}}));
    auto b = decoded(dir, "GSDML-b.xml", device_file("I/O", "V1", "P1", {{"B", "", ""}}));
    auto c = decoded(dir, "GSDML-c.xml", device_file("Drives", "V2", "P2", {{"C", "", ""}}));
    // Three different models all named GSDML-a.xml: the first, one with the same families, and one
    // with another product family.
    auto a_again = decoded(dir, "GSDML-a.xml", device_file("I/O", "V1", "P1", {{"A2", "", ""}}));
    auto a_elsewhere = decoded(dir, "GSDML-a.xml", device_file("I/O", "V1", "P3", {{"A3", "", ""}}));
    // A return of 1 means the model was filed and taken over, which leaves the caller's pointer
    // empty (see the check on a below).
    EXPECT_EQ(cat.Insert_in_Catalog(a), 1);
    EXPECT_EQ(cat.Insert_in_Catalog(b), 1);
    EXPECT_EQ(cat.Insert_in_Catalog(c), 1);
    // The same file name under the same main family, vendor and product family is refused with 0,
    // and the first model stays filed.
    EXPECT_EQ(cat.Insert_in_Catalog(a_again), 0);
    EXPECT_TRUE(a_again) << "a refused model is not taken over";
    // Only the place differs: P3 instead of P1. That is enough to be accepted.
    EXPECT_EQ(cat.Insert_in_Catalog(a_elsewhere), 1) << "same name, other product family";
    EXPECT_FALSE(a);

    // Main families are kept in insertion order, so I/O, inserted first, is at index 0.
    ASSERT_EQ(cat.MainFamily_list.size(), 2u);
    TCat_MainFamily* io = cat.SearchMainFamily("I/O");
    ASSERT_EQ(io, cat.MainFamily_list[0].get());
    // Main family names are matched case-sensitively.
    EXPECT_EQ(cat.SearchMainFamily("i/o"), nullptr);
    TCat_ProductFamily* p1 = io->SearchVendor("V1")->SearchProductFamily("P1");
    ASSERT_TRUE(p1);
    ASSERT_EQ(p1->GSDML_List.size(), 2u);
    EXPECT_EQ(p1->SearchGSDML("GSDML-b.xml"), p1->GSDML_List[1].get());
    // File names are also matched case-sensitively; GSDML-B.xml does not find GSDML-b.xml.
    EXPECT_EQ(p1->SearchGSDML("GSDML-B.xml"), nullptr);
    // P1 from the first files and P3 from a_elsewhere give V1 two product families.
    EXPECT_EQ(io->SearchVendor("V1")->ProductFamily_List.size(), 2u);
    EXPECT_EQ(p1->SearchGSDML("GSDML-a.xml")->GSDML->text("T_AP0"), "A") << "first one stays";
}

TEST(Catalog, TreeOfCategoriesSubCategoriesAndPlainDevices) {
    zvtest::TempDir dir;
    TPROFINET_Catalog cat;
    auto one = decoded(dir, "GSDML-one.xml",
                       device_file("I/O", "V", "P",
                                   {{"Plain", "", ""},
                                    {"InCat", "CAT_T", ""},
                                    {"InSub", "CAT_T", "SUB_RAW"},
                                    {"InSub2", "CAT_T", "SUB_RAW"},
                                    {"Other", "CAT_RAW", ""}}));
    auto two = decoded(dir, "GSDML-two.xml", device_file("I/O", "V", "P", {{"Second", "CAT_T", ""}}));
    cat.Insert_in_Catalog(one);
    cat.Insert_in_Catalog(two);
    // Each level indents by two spaces. Plain devices come first, followed by category nodes in
    // the order their first device appears, with sub-categories nested inside. The second file
    // gets its own "Texted category" node instead of joining the first file's.
    EXPECT_EQ(tree_of(cat),
              "I/O\n"
              "  V\n"
              "    P\n"
              "      Plain (GSDML-one.xml)\n"
              "      Texted category\n"
              "        InCat (GSDML-one.xml)\n"
              "        SUB_RAW\n"
              "          InSub (GSDML-one.xml)\n"
              "          InSub2 (GSDML-one.xml)\n"
              "      CAT_RAW\n"
              "        Other (GSDML-one.xml)\n"
              "      Texted category\n"
              "        Second (GSDML-two.xml)\n");
}

TEST(Catalog, MissingFamiliesAreFiledUnderEmptyText) {
    zvtest::TempDir dir;
    // Both families and the vendor name are removed; the three missing levels are filed under
    // empty text.
    std::string t = replaced(kMinimal, "<Family MainFamily=\"I/O\" ProductFamily=\"Small\"/>", "<Family/>");
    t = replaced(t, "<VendorName Value=\"Vendor A\"/>", "");
    TPROFINET_Catalog cat;
    auto g = decoded(dir, "GSDML-x.xml", t);
    ASSERT_EQ(cat.Insert_in_Catalog(g), 1);
    // The three empty names give lines that hold only their indentation; "Device one" is the name
    // the fixture itself gives.
    EXPECT_EQ(tree_of(cat), "\n  \n    \n      Device one (GSDML-x.xml)\n");
}

TEST(Catalog, ClickSelectsDevicesOnly) {
    zvtest::TempDir dir;
    TPROFINET_Catalog cat;
    auto g = decoded(dir, "GSDML-one.xml",
                     device_file("I/O", "V", "P", {{"Plain", "", ""}, {"InSub", "CAT_T", "SUB_RAW"}}));
    const TGSDML_Summary* model = g.get();
    cat.Insert_in_Catalog(g);
    ProfinetCatalogForm form(cat, dir.path);
    form.FormShow();
    // Returns the index of the first node with exactly this text, or -1 when there is none.
    auto node_named = [&](const std::string& text) {
        for (size_t i = 0; i < form.tree.nodes.size(); ++i)
            if (form.tree.nodes[i].text == text) return static_cast<int>(i);
        return -1;
    };
    // Clicking a device node selects its model, its access point ID, its name, and its category as
    // displayed text rather than the raw reference.
    form.TW_CatalogClick(node_named("InSub (GSDML-one.xml)"));
    EXPECT_EQ(form.Selected_GSDML, model);
    EXPECT_EQ(form.Selected_Device_ID, "T_AP1");
    EXPECT_EQ(form.Selected_Device, "InSub");
    EXPECT_EQ(form.Selected_CategoryRef, "Texted category");
    // A device filed without a category leaves the selected category empty.
    form.TW_CatalogClick(node_named("Plain (GSDML-one.xml)"));
    EXPECT_EQ(form.Selected_CategoryRef, "");
    EXPECT_EQ(form.Selected_Device, "Plain");
    // Clicking a category node selects no device.
    form.TW_CatalogClick(node_named("Texted category"));
    EXPECT_EQ(form.Selected_GSDML, nullptr);
    EXPECT_EQ(form.Selected_Device_ID, "");
    // An index beyond the nodes also leaves nothing selected.
    form.TW_CatalogClick(9999);
    EXPECT_EQ(form.Selected_GSDML, nullptr);
}

TEST(Catalog, SearchFiltersDevicesByEveryWordInAnyField) {
    zvtest::TempDir dir;
    TPROFINET_Catalog cat;
    // The demo catalog provides the devices most of the search cases expect; the accented device
    // is added to it below.
    Load_Catalog(fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog", cat, 1);
    // Überwachung Größe by Société Générale
    auto accented = decoded(dir, "GSDML-acc.xml",
                            device_file("I/O", "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "Watch",
                                        {{"\xC3\x9C" "berwachung Gr\xC3\xB6\xC3\x9F" "e", "", ""}}));
    ASSERT_EQ(cat.Insert_in_Catalog(accented), 1);
    ProfinetCatalogForm form(cat, dir.path);
    form.FormShow();

    // The names of the matching devices, top to bottom.
    auto found = [&](const CatalogFilter& f) {
        std::string out;
        // Each matched node is reduced to its first 12 bytes, joined with "|". For the accented
        // name, the two-byte Ü plus "berwachung" is exactly those 12 bytes.
        for (int id : f.matches) out += form.tree.nodes[static_cast<size_t>(id)].text.substr(0, 12) + "|";
        return out;
    };
    // The cases show that case and extra blanks are ignored and that accents fold to plain letters
    // (Ü matches u, ß matches ss). Every typed word must be found in some field of the device, but
    // different words may be found in different fields.
    const std::pair<const char*, const char*> cases[] = {
        {"servo", "KD4 Servo 40|"},
        {"  SERVO   400 ", "KD4 Servo 40|"},
        {"norvale head", "NX200 head, |NX200 head, |NX200 lite h|"},
        {"NX200-HF2", "NX200 head, |"},                        // order number only
        {"speed control", "KD4 Servo 40|"},                    // info text
        {"Servoantrieb", ""},                                  // info text of another language
        {"dap_nx200_lite", "NX200 lite h|"},                   // access point ID
        {"copper head", "NX200 head, |"},                      // sub-category and name
        {"antriebstechnik drives 400", "KD4 Servo 40|"},       // vendor, main family, name
        {"GSDML-V2.33", "OS8 IO-Link |"},                      // file name
        {"io-link masters", "OS8 IO-Link |"},                  // category
        {"uberwachung GROSSE societe", "\xC3\x9C" "berwachung|"},
        {"\xC3\xBC" "berwachung", "\xC3\x9C" "berwachung|"},
        {"servo norvale", ""},  // each word must be found
        {"zzz", ""},
    };
    // A device counts as a match only if all words match; a word missing from every field empties
    // the result.
    for (const auto& [typed, devices] : cases) EXPECT_EQ(found(form.Filter(typed)), devices) << typed;

    // Every node on the way to a match stays, the rest goes.
    const CatalogFilter copper = form.Filter("copper");
    std::string shown;
    for (int id : form.tree.display_order())
        if (copper.shown[static_cast<size_t>(id)]) shown += form.tree.nodes[static_cast<size_t>(id)].text.substr(0, 12) + "|";
    EXPECT_EQ(shown, "I/O|Norvale Auto|NX200 Remote|Head station|Copper|NX200 head, |");
    // matched is indexed by node, and the first match's node is marked 1.
    EXPECT_EQ(copper.matched[static_cast<size_t>(copper.matches.at(0))], 1);

    // An empty search shows the whole tree and marks nothing.
    for (const char* empty : {"", "   "}) {
        const CatalogFilter all = form.Filter(empty);
        // An empty or blank search shows every node and marks none, instead of matching
        // everything.
        EXPECT_EQ(std::count(all.shown.begin(), all.shown.end(), 1), static_cast<long>(form.tree.nodes.size()));
        EXPECT_TRUE(all.matches.empty());
        EXPECT_EQ(std::count(all.matched.begin(), all.matched.end(), 1), 0);
    }
}

TEST(Loader, TakesPlainWritableGsdmlFilesInAnyCase) {
    zvtest::TempDir dir;
    const std::string good = device_file("I/O", "V", "P", {{"Dev", "", ""}});
    zvtest::spit(dir / "GSDML-b.xml", good);
    // The prefix and the extension are recognised in any letter case.
    zvtest::spit(dir / "gsdml-a.XML", good);
    zvtest::spit(dir / "GSDML-bad.xml", "<ISO15745Profile><oops></ISO15745Profile>");
    zvtest::spit(dir / "GSDML-nodevice.xml", "<ISO15745Profile/>");
    zvtest::spit(dir / "GSDML-ro.xml", good);
    // Removing every write permission makes the file read-only, which the listing leaves out.
    fs::permissions(dir / "GSDML-ro.xml", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A symbolic link to a good file, a folder with a GSDML name, the file inside that folder, a
    // name without the prefix, and a backup extension are all expected to be left out.
    fs::create_symlink(dir / "GSDML-b.xml", dir / "GSDML-link.xml");
    fs::create_directory(dir / "GSDML-folder.xml");
    zvtest::spit(dir / "GSDML-folder.xml" / "GSDML-inner.xml", good);
    zvtest::spit(dir / "device.xml", good);
    zvtest::spit(dir / "GSDML-b.xml.bak", good);

    std::vector<std::string> names;
    for (const fs::path& p : list_catalog_files(dir.path)) names.push_back(p.filename().string());
    // Only plain, writable GSDML files directly in the folder are listed. The order ignores case:
    // gsdml-a sorts before GSDML-b, while plain byte order would put 'G' before 'g'.
    EXPECT_EQ(names, (std::vector<std::string>{"gsdml-a.XML", "GSDML-b.xml", "GSDML-bad.xml", "GSDML-nodevice.xml"}));

    // The outcome must not depend on the thread count. Four files are listed; the not well-formed
    // file and the one without a device are counted but not decoded.
    for (unsigned threads : {1u, 2u, 4u}) {
        TPROFINET_Catalog cat;
        CatalogLoadResult r = Load_Catalog(dir.path, cat, threads);
        EXPECT_EQ(r.files, 4) << threads;
        EXPECT_EQ(r.decoded, 2) << threads;
        EXPECT_EQ(tree_of(cat), "I/O\n  V\n    P\n      Dev (gsdml-a.XML)\n      Dev (GSDML-b.xml)\n") << threads;
    }
}

TEST(Loader, ManyThreadsFileInListingOrder) {
    zvtest::TempDir dir;
    // Forty files spread over three main families and five vendors, half of them in a category,
    // give the threads plenty of places to file in.
    for (int i = 0; i < 40; ++i) {
        std::string n = std::to_string(100 + i);
        zvtest::spit(dir / ("GSDML-" + n + ".xml"), device_file("F" + std::to_string(i % 3), "V" + std::to_string(i % 5),
                                                                "P", {{"D" + n, i % 2 ? "CAT_T" : "", ""}}));
    }
    TPROFINET_Catalog one, many;
    Load_Catalog(dir.path, one, 1);
    Load_Catalog(dir.path, many, 3);
    // Identical trees from one thread and three show that filing follows the listing order, not
    // the order in which threads finish.
    EXPECT_EQ(tree_of(one), tree_of(many));
    // The last file, 139, must be present, so no file is lost when the work is split.
    EXPECT_NE(tree_of(one).find("D139 (GSDML-139.xml)"), std::string::npos);
}

TEST(Loader, MissingOrEmptyFolderGivesEmptyCatalogAndTheIndicatorStillGoes) {
    zvtest::TempDir dir;
    TPROFINET_Catalog cat;
    // A missing folder and an empty one both give zero files and an empty tree rather than an
    // error.
    EXPECT_EQ(Load_Catalog(dir / "absent", cat).files, 0);
    EXPECT_EQ(Load_Catalog(dir.path, cat).files, 0);
    EXPECT_EQ(tree_of(cat), "");

    for (fs::path folder : {dir / "absent", gsdtest::fixture("")}) {
        auto shared = std::make_shared<TPROFINET_Catalog>();
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::string> calls;
        std::thread::id shown_on;
        TPROFINETCatLoad::Hooks hooks;
        // Both hooks record under the same mutex, because hide may run on a loader thread while
        // the test thread reads calls.
        hooks.show_indicator = [&] {
            std::lock_guard<std::mutex> l(m);
            calls.push_back("show");
            shown_on = std::this_thread::get_id();
        };
        hooks.hide_indicator = [&] {
            std::lock_guard<std::mutex> l(m);
            calls.push_back("hide");
            cv.notify_all();
        };
        // The load runs with two threads, and start returns without waiting for it to finish.
        TPROFINETCatLoad::start(folder, shared, hooks, 2);
        std::unique_lock<std::mutex> l(m);
        // Shown by the caller before the loader runs: never "not loading" meanwhile.
        EXPECT_EQ(shown_on, std::this_thread::get_id());
        // Waits up to twenty seconds for show and hide. Hide also comes when the folder is
        // missing.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(20), [&] { return calls.size() == 2; }));
        EXPECT_EQ(calls, (std::vector<std::string>{"show", "hide"}));
        // The fixture folder holds two decodable files of one main family.
        if (folder != dir / "absent") {
            EXPECT_EQ(shared->MainFamily_list.size(), 1u);
        }
    }
}

TEST(AddDevice, DecodeTestOverwriteQuestionCopyAndFiling) {
    zvtest::TempDir dir;
    const fs::path catalog = dir / "PROFINET_Catalog", elsewhere = dir / "download";
    fs::create_directories(catalog);
    zvtest::spit(catalog / "GSDML-dev.xml", device_file("I/O", "V", "P", {{"Old", "", ""}}));
    TPROFINET_Catalog cat;
    Load_Catalog(catalog, cat, 1);
    ProfinetCatalogForm form(cat, catalog);
    form.FormShow();
    zvtest::ScriptedPrompter p;

    // Not decodable: nothing copied, nothing asked.
    zvtest::spit(elsewhere / "GSDML-empty.xml", "<ISO15745Profile/>");
    // A file that is well-formed but does not decode is refused before any copy or question.
    EXPECT_FALSE(form.Btn_AddDeviceClick(elsewhere / "GSDML-empty.xml", p));
    EXPECT_FALSE(fs::exists(catalog / "GSDML-empty.xml"));
    // Not well-formed: the error reaches the caller, nothing is copied.
    zvtest::spit(elsewhere / "GSDML-broken.xml", "<ISO15745Profile>");
    // An XML error propagates as an Error exception instead of a false return, and again nothing
    // is copied.
    EXPECT_THROW(form.Btn_AddDeviceClick(elsewhere / "GSDML-broken.xml", p), Error);
    EXPECT_FALSE(fs::exists(catalog / "GSDML-broken.xml"));
    EXPECT_TRUE(p.shown.empty());

    // Same name: asked; No keeps the old file.
    const std::string newer = device_file("I/O", "V", "P", {{"New", "", ""}});
    zvtest::spit(elsewhere / "GSDML-dev.xml", newer);
    // The scripted prompter answers the next question with No.
    p.answers = {false};
    EXPECT_FALSE(form.Btn_AddDeviceClick(elsewhere / "GSDML-dev.xml", p));
    ASSERT_EQ(p.shown.size(), 1u);
    // Exactly one confirmation is asked, with the form's overwrite question, and No leaves the
    // catalog's file as it was.
    EXPECT_EQ(p.shown[0], (zvtest::ScriptedPrompter::Shown{"confirm", ProfinetCatalogForm::kOverwriteQuestion}));
    EXPECT_NE(zvtest::slurp(catalog / "GSDML-dev.xml"), newer);
    // Yes copies it, but the tree keeps the file as first filed.
    p.answers = {true};
    // Yes overwrites the file on disk. The tree still shows "Old", because filing the new model
    // under the same name and place is refused, as in the filing test above.
    EXPECT_TRUE(form.Btn_AddDeviceClick(elsewhere / "GSDML-dev.xml", p));
    EXPECT_EQ(zvtest::slurp(catalog / "GSDML-dev.xml"), newer);
    EXPECT_EQ(form.tree.to_text(), "I/O\n  V\n    P\n      Old (GSDML-dev.xml)\n");

    // A new name is copied without a question and shows up at once, whatever its name.
    zvtest::spit(elsewhere / "other.xml", device_file("Drives", "W", "Q", {{"Fresh", "", ""}}));
    // A name without the GSDML- prefix and with no clash is copied and filed at once. No question
    // is asked, so shown stays at the two from before.
    EXPECT_TRUE(form.Btn_AddDeviceClick(elsewhere / "other.xml", p));
    EXPECT_EQ(p.shown.size(), 2u);
    EXPECT_TRUE(fs::exists(catalog / "other.xml"));
    EXPECT_NE(form.tree.to_text().find("      Fresh (other.xml)\n"), std::string::npos) << form.tree.to_text();
}
