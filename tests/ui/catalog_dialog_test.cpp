/*
 * Tests the PROFINET catalog dialog over the demo catalog in the source tree. It covers texts and
 * tree contents, adding a GSDML file, the background loader and its indicator, search filtering,
 * which device OK adds, and the details pane. ShownCatalog copies the demo files into a fresh
 * workspace, loads them synchronously and shows the dialog. Its helpers type into the search field
 * key by key and read back the tree and details as short strings, so each test compares plain
 * text. Selections are read from the dialog's form after OK.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "gsdml/catalog_loader.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

namespace {
const fs::path kDemo = fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog";

// copy_file with default options fails if the target exists, so this expects a workspace without
// those files.
void copy_demo_catalog(const fs::path& workspace) {
    fs::create_directories(workspace / "PROFINET_Catalog");
    for (const auto& e : fs::directory_iterator(kDemo))
        fs::copy_file(e.path(), workspace / "PROFINET_Catalog" / e.path().filename());
}
}  // namespace

namespace {

// The catalog dialog shown over the demo catalog, as the network dialog opens it.
struct ShownCatalog {
    zvtest::GuiFixture f;
    zv::ui::TFPROFINETCatalog* d = nullptr;
    // With the flag false the catalog stays empty, for tests that add files themselves. The dialog
    // is shown and activated so that keys and focus behave as they would for a user.
    explicit ShownCatalog(bool with_demo_catalog = true) {
        f.create();
        if (with_demo_catalog) {
            copy_demo_catalog(f.dir.path);
            zv::Load_Catalog(f.ctx.state.Catalog_Path, *f.ctx.Catalog, 1);
        }
        d = f.app.catalog;
        d->show();
        zvtest::activate(d);
    }
    // Runs before the fixture member is destroyed, since a destructor body runs before members are
    // destroyed.
    ~ShownCatalog() { d->hide(); }

    // Clears the field with select-all and Delete, then sends one key per character so the dialog
    // filters after each, as while typing.
    void retype(const char* text) {
        zvtest::click(d->E_Search);
        zvtest::select_all(d->E_Search);
        QTest::keyClick(d->E_Search, Qt::Key_Delete);
        // Letters beyond ASCII come as a key that carries its text, as a keyboard layout sends them.
        for (QChar ch : QString::fromUtf8(text)) {
            if (ch.unicode() < 128)
                QTest::keyClick(d->E_Search, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, d->E_Search, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    // The device nodes the tree shows (every ancestor shown too), "*" after the highlighted ones.
    std::string shown_devices() const {
        // Walks nodes in display order and keeps those with picture 1 whose item and every
        // ancestor item are shown. It writes the first 12 characters of each, e.g. "NX200 head, "
        // for both NX200 heads.
        std::string out;
        const auto& nodes = d->form().tree.nodes;
        for (int id : d->form().tree.display_order()) {
            if (nodes[static_cast<size_t>(id)].picture != 1) continue;
            bool visible = true;
            for (QTreeWidgetItem* i = d->item_of(id); i; i = i->parent()) visible = visible && !i->isHidden();
            if (!visible) continue;
            out += nodes[static_cast<size_t>(id)].text.substr(0, 12);
            out += d->item_of(id)->font(0).bold() ? "*|" : "|";
        }
        return out;
    }
    // Tab from the search field into the tree.
    void into_tree() {
        // The assert stops the test if Tab leaves focus anywhere but the tree.
        zvtest::press(d->E_Search, Qt::Key_Tab);
        ASSERT_EQ(d->focusWidget(), d->TW_Catalog);
    }
    // Returns the tree item of the first node with exactly this text; a missing node is recorded
    // as a failure and nullptr is returned.
    QTreeWidgetItem* item(const std::string& text) const {
        const auto& nodes = d->form().tree.nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].text == text) return d->item_of(static_cast<int>(i));
        ADD_FAILURE() << "no node " << text;
        return nullptr;
    }
    // Gives the current item's first 12 characters, or "" when no item is current.
    std::string current() const {
        QTreeWidgetItem* i = d->TW_Catalog->currentItem();
        return i ? i->text(0).toStdString().substr(0, 12) : "";
    }
    // The details pane as "caption=value" lines.
    std::string details() const {
        // Walks blocks until the first one inside a table, reads every row of it as caption and
        // value from columns 0 and 1, and stops. A pane without a table gives "".
        std::string out;
        QTextDocument* doc = d->TB_Details->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextTable* table = QTextCursor(b).currentTable();
            if (!table) continue;
            for (int r = 0; r < table->rows(); ++r)
                out += table->cellAt(r, 0).firstCursorPosition().block().text().toStdString() + "=" +
                       table->cellAt(r, 1).firstCursorPosition().block().text().toStdString() + "\n";
            break;
        }
        return out;
    }
};

}  // namespace

TEST(CatalogDialog, TextsTreeAndSelectionByClick) {
    ShownCatalog c;
    auto& d = *c.d;
    EXPECT_EQ(d.windowTitle().toStdString(), c.f.ctx.String_Table[1300]);
    EXPECT_EQ(d.Btn_AddDevice->text().toStdString(), "Add Device");
    EXPECT_EQ(d.Btn_OK->toolTip().toStdString(), c.f.ctx.String_Table[1303]);
    EXPECT_EQ(d.size(), QSize(800, 500));
    // There are two top-level groups, the first being "I/O" with two children.
    ASSERT_EQ(d.TW_Catalog->topLevelItemCount(), 2);
    EXPECT_EQ(d.TW_Catalog->topLevelItem(0)->text(0).toStdString(), "I/O");
    ASSERT_EQ(static_cast<size_t>(d.TW_Catalog->topLevelItem(0)->childCount()), 2u);

    // A group under the cursor: OK says that no device is highlighted, and stays.
    zvtest::click_item(d.TW_Catalog, c.item("NX200 head, fiber optic (GSDML-V2.35-Norvale-NX200-20250301.xml)"));
    // Up from the device lands on its group, Fiber optic. OK then warns with entry 3450, stays
    // open and selects nothing.
    zvtest::press(d.TW_Catalog, Qt::Key_Up);
    EXPECT_EQ(c.current(), "Fiber optic");
    zvtest::click(d.Btn_OK);
    EXPECT_EQ(c.f.prompter.shown, (std::vector<zvtest::ScriptedPrompter::Shown>{{"warning", c.f.ctx.String_Table[3450]}}));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.form().Selected_GSDML, nullptr);
    // A device clicked: OK adds it.
    zvtest::click_item(d.TW_Catalog, c.item("NX200 head, fiber optic (GSDML-V2.35-Norvale-NX200-20250301.xml)"));
    // With the device itself current, OK accepts and fills the form's GSDML, access point ID and
    // category.
    zvtest::click(d.Btn_OK);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.form().Selected_GSDML);
    EXPECT_EQ(d.form().Selected_Device_ID, "T_DAP_FO");
    EXPECT_EQ(d.form().Selected_CategoryRef, "Head stations");
}

TEST(CatalogDialog, AddDeviceReportsFilesThatAreNotWellFormed) {
    ShownCatalog c(false);
    auto& f = c.f;
    auto& d = *c.d;
    // The file chooser of the platform is not driven: it answers with the file.
    zvtest::spit(f.dir / "GSDML-broken.xml", "<ISO15745Profile>");
    // The broken file is refused with an error mentioning "not well-formed", and it is not copied
    // into Catalog_Path.
    d.OD_GSDML = [&] { return QString::fromStdString((f.dir / "GSDML-broken.xml").string()); };
    zvtest::click(d.Btn_AddDevice);
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_NE(f.prompter.shown[0].text.find("not well-formed"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.ctx.state.Catalog_Path / "GSDML-broken.xml"));

    // A valid file is copied in without a new message, and its family becomes the only top-level
    // item, since the catalog started empty.
    d.OD_GSDML = [&] { return QString::fromStdString((kDemo / "GSDML-V2.34-Kestrel-KD4-20240915.xml").string()); };
    zvtest::click(d.Btn_AddDevice);
    EXPECT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_TRUE(fs::exists(f.ctx.state.Catalog_Path / "GSDML-V2.34-Kestrel-KD4-20240915.xml"));
    EXPECT_EQ(d.TW_Catalog->topLevelItemCount(), 1);
}

TEST(CatalogDialog, LoaderDrivesTheIndicatorAndAccessOpensTheCatalog) {
    zvtest::GuiFixture f;
    fs::create_directories(f.dir / "PROJECTS/P");
    // The settings naming P are written and catalog_loader is set before create().
    zvtest::spit(f.dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>P</projectname></lastproj></Conf_Settings>");
    copy_demo_catalog(f.dir.path);
    f.catalog_loader = true;
    f.create();
    auto& w = f.main();
    w.show();  // the first show starts the loader
    QElapsedTimer t;
    t.start();
    // Polls for up to 20 s in 20 ms slices until the families are loaded and the indicator is off.
    while (t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!f.ctx.Catalog->MainFamily_list.empty() && !w.catalog_loading()) break;
    }
    EXPECT_FALSE(w.catalog_loading());
    ASSERT_EQ(f.ctx.Catalog->MainFamily_list.size(), 2u);

    bool opened = false;
    zvtest::when_modal([&](QWidget* m) {
        // The access button opens the network dialog as a modal window; cancelling it lets the
        // click return.
        opened = m == static_cast<QWidget*>(f.app.profinet_network);  // the catalog opens from there
        if (opened) zvtest::click(f.app.profinet_network->Btn_Cancel);
    });
    zvtest::click(w.button(WizardButton::PROFINET_Master_Access));
    EXPECT_TRUE(opened);
    w.hide();
}


TEST(CatalogDialog, SearchFieldFiltersAsOneTypes) {
    ShownCatalog c;
    // Focus starts in the search field, so typing filters at once.
    EXPECT_EQ(c.d->focusWidget(), c.d->E_Search);
    // Unfiltered, the tree shows all five devices in display order, none bold.
    const std::string all = "OS8 IO-Link |NX200 head, |NX200 head, |NX200 lite h|KD4 Servo 40|";
    EXPECT_EQ(c.shown_devices(), all);
    // In these cases, matching ignores case and accents and requires every word. It reaches a
    // device's order number but not module texts, and bold marks the matches.
    const std::pair<const char*, const char*> cases[] = {
        {"servo", "KD4 Servo 40*|"},
        {"norvale head", "NX200 head, *|NX200 head, *|NX200 lite h*|"},
        {"NORVALE Fiber", "NX200 head, *|"},
        {"s\xC3\xA9rvo KESTREL", "KD4 Servo 40*|"},  // accent typed, none in the file
        {"nx200-hl1", "NX200 lite h*|"},                // only in the order number
        {"io-link 2 byte", ""},                         // a module's text, not a device's
        {"zzz", ""},
        {"", all.c_str()},                              // cleared: the whole tree, nothing marked
    };
    for (const auto& [typed, devices] : cases) {
        c.retype(typed);
        EXPECT_EQ(c.shown_devices(), devices) << '"' << typed << '"';
    }
    // Groups with no match on the way are hidden with their devices.
    c.retype("fiber");
    // With "fiber", Fiber optic and its ancestors stay shown, while groups holding no match are
    // hidden.
    const auto& nodes = c.d->form().tree.nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string& t = nodes[i].text;
        if (t == "Copper" || t == "Drives" || t == "Osprey Sensorik") {
            EXPECT_TRUE(c.d->item_of(static_cast<int>(i))->isHidden()) << t;
        }
        if (t == "Fiber optic" || t == "Head stations" || t == "I/O") {
            EXPECT_FALSE(c.d->item_of(static_cast<int>(i))->isHidden()) << t;
        }
    }
}

// OK adds the device highlighted and described, however the cursor got there.
TEST(CatalogDialog, OkAddsTheHighlightedDevice) {
    ShownCatalog c;
    // Clicks OK and checks that the dialog closed as accepted.
    auto ok = [&] {
        zvtest::click(c.d->Btn_OK);
        EXPECT_FALSE(c.d->isVisible());
        EXPECT_EQ(c.d->result(), QDialog::Accepted);
    };
    auto reopen = [&] {
        c.d->show();
        zvtest::activate(c.d);
    };
    // Typing makes the first match current.
    c.retype("norvale head");
    EXPECT_EQ(c.d->TW_Catalog->currentItem()->text(0).toStdString().substr(0, 19), "NX200 head, 2 ports");
    // Down in the search field moves the current item through the matches while focus stays in the
    // field.
    QTest::keyClick(c.d->E_Search, Qt::Key_Down);
    QTest::keyClick(c.d->E_Search, Qt::Key_Down);
    EXPECT_EQ(c.current(), "NX200 lite h");
    QTest::keyClick(c.d->E_Search, Qt::Key_Down);  // stays on the last match
    EXPECT_EQ(c.current(), "NX200 lite h");
    QTest::keyClick(c.d->E_Search, Qt::Key_Return);
    EXPECT_TRUE(c.d->isVisible()) << "Enter does not close";
    // Up goes back to the second match; the details describe it and the search text is untouched.
    QTest::keyClick(c.d->E_Search, Qt::Key_Up);
    EXPECT_EQ(c.d->TW_Catalog->currentItem()->text(0).toStdString().substr(0, 25), "NX200 head, fiber optic (");
    EXPECT_NE(c.details().find("Name=NX200 head, fiber optic\n"), std::string::npos) << c.details();
    EXPECT_EQ(c.d->E_Search->text().toStdString(), "norvale head");
    ok();
    ASSERT_TRUE(c.d->form().Selected_GSDML);
    EXPECT_EQ(c.d->form().Selected_Device_ID, "T_DAP_FO");
    EXPECT_EQ(c.d->form().Selected_Device, "NX200 head, fiber optic");

    // Opened again: the search is kept and its first match highlighted; OK adds it.
    reopen();
    // On show, the search text is kept, the form's selection is cleared, and the first match
    // becomes current again.
    EXPECT_EQ(c.d->E_Search->text().toStdString(), "norvale head");
    EXPECT_EQ(c.d->form().Selected_GSDML, nullptr) << "emptied at every show";
    EXPECT_EQ(c.d->TW_Catalog->currentItem()->text(0).toStdString().substr(0, 19), "NX200 head, 2 ports");
    ok();
    ASSERT_TRUE(c.d->form().Selected_GSDML);
    EXPECT_EQ(c.d->form().Selected_Device, "NX200 head, 2 ports RJ45");

    // No match: nothing under the cursor, Down goes nowhere, OK says so and stays.
    reopen();
    // With no match, no item is current, so Down changes nothing and OK warns. The prompter holds
    // only this warning because nothing earlier in this test showed one.
    c.retype("zzz");
    QTest::keyClick(c.d->E_Search, Qt::Key_Down);
    EXPECT_EQ(c.current(), "");
    zvtest::click(c.d->Btn_OK);
    EXPECT_TRUE(c.d->isVisible());
    EXPECT_EQ(c.d->form().Selected_GSDML, nullptr);
    EXPECT_EQ(c.f.prompter.shown, (std::vector<zvtest::ScriptedPrompter::Shown>{{"warning", c.f.ctx.String_Table[3450]}}));
}

TEST(CatalogDialog, DetailsOfTheNodeUnderTheCursorInThePrimaryLanguage) {
    ShownCatalog c;
    // "kd4" leaves a single match current, so the pane describes that device with the
    // primary-language texts of its file.
    c.retype("kd4");
    EXPECT_EQ(c.details(),
              "Name=KD4 Servo 400 V\n"
              "Vendor=Kestrel Antriebstechnik\n"
              "Order Number=KD4-400-PN\n"
              "Info Text=Servo drive with one port; speed control, 0...100 % torque \xC2\xB1 5 %\n"
              "Access Point ID=DAP_KD4\n"
              "Module Ident Number=0x80000011\n"
              "GSDML Version=V2.34\n"
              "File Date=2024-09-15\n"
              "File Name=GSDML-V2.34-Kestrel-KD4-20240915.xml\n"
              "Modules=2\n"
              "Physical Slots=0..1\n"
              "MinDeviceInterval=16 (0.5 ms)\n"
              "Update Times [ms]=0.25, 0.5, 1, 2, 4, 8, 16\n");
    // Up in the tree: the product family, all of one file, describes the file.
    c.into_tree();
    // The family's details list the vendor and device IDs in hex and the languages the file
    // offers, instead of device fields.
    QTest::keyClick(c.d->TW_Catalog, Qt::Key_Up);
    EXPECT_EQ(c.current(), "KD Servo");
    EXPECT_EQ(c.details(),
              "Vendor=Kestrel Antriebstechnik\n"
              "Vendor ID=0x0B42\n"
              "Device ID=0x0011\n"
              "GSDML Version=V2.34\n"
              "File Date=2024-09-15\n"
              "File Name=GSDML-V2.34-Kestrel-KD4-20240915.xml\n"
              "Languages=primary, de, fr\n");
    // A group of devices of several files describes nothing.
    c.retype("");
    c.into_tree();
    // Home jumps to the first top-level item; details() then finds no table and returns an empty
    // string.
    QTest::keyClick(c.d->TW_Catalog, Qt::Key_Home);
    EXPECT_EQ(c.current(), "I/O");
    EXPECT_EQ(c.details(), "");
}
