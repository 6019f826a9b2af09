#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/ethercat/group_dialog.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

using zv::WizardButton;

namespace {

// Slots of the demo's language files in the options dialog, sorted by name.
constexpr size_t kDeutsch = 0, kEnglish = 1, kItaliano = 2;

// Columns of the window's tables that cut their header, or cut a cell text
// of up to 400 pixels (wider ones may stay cut until the user widens them).
std::vector<std::string> cut_columns(QWidget* window) {
    std::vector<std::string> cut;
    for (QTableView* v : window->findChildren<QTableView*>()) {
        if (!v->isVisibleTo(window) || !v->model()) continue;
        QHeaderView* h = v->horizontalHeader();
        for (int c = 0; c < h->count(); ++c) {
            if (v->isColumnHidden(c)) continue;
            const int shown = v->columnWidth(c);
            v->resizeColumnToContents(c);  // measures header and cells
            const int need = std::max(h->sectionSizeHint(c), std::min(v->columnWidth(c), 400));
            v->setColumnWidth(c, shown);
            if (shown < need)
                cut.push_back(v->objectName().toStdString() + " " +
                              v->model()->headerData(c, Qt::Horizontal).toString().toStdString() + ": " +
                              std::to_string(shown) + " < " + std::to_string(need));
        }
    }
    return cut;
}

// The network dialog of the demo project with its first device chosen; `act`
// runs while it is up.
void in_network(zvtest::DemoFixture& f, const std::function<void(zv::ui::TFPROFINET_Network_Access&)>& act) {
    auto& net = *f.app.profinet_network;
    bool ran = false;
    zvtest::when_modal([&](QWidget* w) {
        ASSERT_EQ(w, &net);
        ran = true;
        zvtest::activate(w);
        zvtest::click_cell(net.ACG_ListDevice, 0, 1);
        act(net);
    });
    zvtest::click(f.main().button(WizardButton::PROFINET_Master_Access));
    EXPECT_TRUE(ran);
}

// `act` while the dialog that `button` opens is up.
void in_dialog(QWidget* button, QWidget* expected, const std::function<void()>& act) {
    bool ran = false;
    zvtest::when_modal([&](QWidget* w) {
        ASSERT_EQ(w, expected);
        ran = true;
        zvtest::activate(w);
        act();
    });
    zvtest::click(button);
    EXPECT_TRUE(ran);
}

}  // namespace

// In each language the network list, both module tables and Accessible
// Devices show every header and every short cell whole.
TEST(WindowLayout, TablesCutNoHeaderAndNoShortCell) {
    zvtest::DemoFixture f;
    f.app.profinet_network->accessible_devices()->list_interfaces = [] {
        return std::vector<zv::dcp::NetInterface>{{"sim0", {2, 0, 0, 0, 0, 0xAA}, {"10.0.0.1/24"}}};
    };
    for (size_t lang : {kEnglish, kDeutsch, kItaliano}) {
        zvtest::choose_language(f, lang);
        in_network(f, [&](auto& net) {
            EXPECT_EQ(cut_columns(&net), std::vector<std::string>{}) << f.ctx.state.Language_Name;
            in_dialog(net.Btn_Modules, f.app.profinet_modules, [&] {
                EXPECT_EQ(cut_columns(f.app.profinet_modules), std::vector<std::string>{}) << f.ctx.state.Language_Name;
            });
            in_dialog(net.Btn_Accessible_Devices, net.accessible_devices(), [&] {
                EXPECT_EQ(cut_columns(net.accessible_devices()), std::vector<std::string>{}) << f.ctx.state.Language_Name;
            });
        });
    }
}

// A double click on a header of the network list or the module tables fits
// the column to its widest text when the user's settings ask for it, and
// leaves it otherwise.
TEST(WindowLayout, HeaderDoubleClickFitsAColumn) {
    zvtest::DemoFixture f;
    auto& mods = *f.app.profinet_modules;
    auto narrow_and_double_click = [](QTableView* v, bool on) {
        QHeaderView* h = v->horizontalHeader();
        h->resizeSection(0, h->minimumSectionSize());  // as a user narrows it by dragging
        const int narrow = v->columnWidth(0);
        zvtest::double_click_header(h, 0);
        const int after = v->columnWidth(0);
        v->resizeColumnToContents(0);
        EXPECT_EQ(after, on ? v->columnWidth(0) : narrow) << v->objectName().toStdString();
        EXPECT_GT(v->columnWidth(0), narrow);
    };
    for (bool on : {false, true}) {
        f.ctx.state.Double_Click_Auto_Size = on;
        in_network(f, [&](auto& net) {
            narrow_and_double_click(net.ACG_ListDevice, on);
            in_dialog(net.Btn_Modules, &mods, [&] {
                narrow_and_double_click(mods.ASG_SlotModule, on);
                zvtest::click_cell(mods.ASG_SlotModule, 1, 2);  // a module with parameters
                narrow_and_double_click(mods.ASG_ModProp, on);
            });
        });
    }
}

// At every size the window allows, no bottom button of the EtherCAT tables
// covers another or leaves the window, in English and in German.
TEST(WindowLayout, TableDialogButtonsNeverCoverEachOther) {
    zvtest::DemoFixture f;
    for (size_t lang : {kEnglish, kDeutsch}) {
        zvtest::choose_language(f, lang);
        for (auto [dlg, opens] : {std::pair<QDialog*, WizardButton>{f.app.ethercat_slave, WizardButton::EtherCAT_Set_Access},
                                  {f.app.ethercat_group, WizardButton::EtherCAT_Set_Group}}) {
            in_dialog(f.main().button(opens), dlg, [&, dlg = dlg] {
                for (int width : {1200, 800, 700, 600}) {
                    // A window manager keeps a window at its minimum size.
                    zvtest::resize_window(dlg, QSize(width, 337).expandedTo(dlg->minimumSize()));
                    std::vector<QPushButton*> shown;
                    for (QPushButton* b : dlg->findChildren<QPushButton*>())
                        if (b->isVisibleTo(dlg)) shown.push_back(b);
                    ASSERT_GE(shown.size(), 6u);
                    for (size_t i = 0; i < shown.size(); ++i) {
                        EXPECT_TRUE(dlg->rect().contains(shown[i]->geometry()))
                            << shown[i]->objectName().toStdString() << " at " << dlg->width();
                        EXPECT_GE(shown[i]->width(), shown[i]->sizeHint().width()) << shown[i]->objectName().toStdString();
                        for (size_t j = i + 1; j < shown.size(); ++j)
                            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                                << shown[i]->objectName().toStdString() << " covers " << shown[j]->objectName().toStdString()
                                << " at " << dlg->width() << " (" << f.ctx.state.Language_Name << ")";
                    }
                }
            });
        }
    }
}

// At the smallest size the window allows, the network list, both module tables
// and Accessible Devices still show five rows.
TEST(WindowLayout, ListsShowFiveRowsAtTheSmallestWindow) {
    zvtest::DemoFixture f;
    auto five_rows = [](QWidget* window, std::initializer_list<QTableView*> tables) {
        zvtest::resize_window(window, window->minimumSize());
        for (QTableView* v : tables)
            EXPECT_GE(v->viewport()->height(), 5 * v->verticalHeader()->defaultSectionSize())
                << v->objectName().toStdString() << " at " << window->width() << "x" << window->height();
    };
    f.app.profinet_network->accessible_devices()->list_interfaces = [] {
        return std::vector<zv::dcp::NetInterface>{{"sim0", {2, 0, 0, 0, 0, 0xAA}, {"10.0.0.1/24"}}};
    };
    in_network(f, [&](auto& net) {
        auto& mods = *f.app.profinet_modules;
        in_dialog(net.Btn_Modules, &mods, [&] { five_rows(&mods, {mods.ASG_SlotModule, mods.ASG_ModProp}); });
        auto* acc = net.accessible_devices();
        in_dialog(net.Btn_Accessible_Devices, acc, [&] { five_rows(acc, {acc->ACG_Devices}); });
        five_rows(&net, {net.ACG_ListDevice});
    });
}

// The catalog shows long device names whole (the tree scrolls sideways),
// also those a search opens.
TEST(WindowLayout, CatalogTreeShowsLongNamesWhole) {
    zvtest::DemoFixture f;
    auto& cat = *f.app.catalog;
    in_network(f, [&](auto& net) {
        in_dialog(net.Btn_Add_Catalog, &cat, [&] {
            zvtest::click(cat.E_Search);
            QTest::keyClicks(cat.E_Search, "norvale head");
            zvtest::settle();
            QTreeWidget* tree = cat.TW_Catalog;
            const int shown = tree->columnWidth(0);
            tree->resizeColumnToContents(0);
            EXPECT_GE(shown, tree->columnWidth(0));
            EXPECT_GT(shown, tree->viewport()->width());  // the names are wider than the pane
        });
    });
}
