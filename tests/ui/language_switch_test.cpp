#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <cctype>
#include <set>

#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui/shell/options_dialog.h"
#include "ui/shell/qt_util.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

// The shipped languages, chosen with the mouse in the options dialog: every
// window takes the German texts at once, and the English ones again after
// switching back.
TEST(LanguageSwitch, EveryWindowFollowsDeutschAndBack) {
    zvtest::GuiFixture f;
    fs::copy(ZV_SOURCE_DIR "/demo/LANGUAGE", f.dir / "LANGUAGE");
    f.create();
    auto& w = f.main();
    auto& dlg = *f.app.soft_options;
    zv::StringTable en, de;
    en.Build_Table();
    de.Build_Table();
    de.Lng_Parse(ZV_SOURCE_DIR "/demo/LANGUAGE/Deutsch.lng");

    // Every dialog whose title comes from the table, with its English title.
    std::vector<std::pair<QWidget*, std::string>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(top) && dynamic_cast<zv::ui::LangWindow*>(top))
            windows.emplace_back(top, top->windowTitle().toStdString());
    ASSERT_GE(windows.size(), 10u);
    auto german_of = [&](const std::string& english, const std::string& shown) {
        for (int n = 0; n < zv::StringTable::kSize; ++n)
            if (en[n] == english && de[n] == shown) return true;
        return false;
    };

    auto choose = [&](size_t slot) {
        zvtest::when_modal([&, slot](QWidget* modal) {
            ASSERT_EQ(modal, &dlg);
            zvtest::left_click(dlg.L_L[slot]);
            zvtest::click(dlg.Btn_OK);
        });
        zvtest::click(w.button(WizardButton::Opz));
    };
    f.prompter.answers = {true, true};
    choose(0);  // Deutsch, English, Italiano: sorted
    EXPECT_EQ(f.prompter.last(), "Do you want to change the Language from English to Deutsch?");
    EXPECT_FALSE(dlg.I_L[0]->isHidden());  // its own flag
    EXPECT_EQ(f.ctx.state.Language_Name, "Deutsch");
    EXPECT_EQ(w.button(WizardButton::New)->text().toStdString(), de[15]);
    EXPECT_EQ(w.L_Name_Conf->text().toStdString(), de[9]);
    EXPECT_EQ(dlg.PC_Options->tabText(0).toStdString(), de[302]);
    EXPECT_EQ(w.LLoadCat->text().toStdString(), de[3402]);
    EXPECT_EQ(f.app.ethercat_slave->Btn_MoveUp->text().toStdString(), de[3400]);
    for (auto& [win, english] : windows) {
        const std::string shown = win->windowTitle().toStdString();
        EXPECT_NE(shown, english) << english;
        EXPECT_TRUE(german_of(english, shown)) << english << " -> " << shown;
    }

    choose(1);
    EXPECT_EQ(f.prompter.last(), de[316] + "Deutsch" + de[317] + "English" + de[318]);
    EXPECT_EQ(f.ctx.state.Language_Name, "English");
    EXPECT_EQ(w.button(WizardButton::New)->text().toStdString(), en[15]);
    for (auto& [win, english] : windows) EXPECT_EQ(win->windowTitle().toStdString(), english);
    EXPECT_NE(zvtest::slurp(f.dir / "Zevirovave.xml").find("<language>English</language>"), std::string::npos);
}

namespace {

// Every text a user reads in one window: its title, the captions of labels,
// buttons, tabs and panels, the column headers of its tables and the hints.
// Child windows are read on their own.
std::vector<std::string> shown_texts(QWidget* top) {
    std::vector<std::string> out{top->windowTitle().toStdString()};
    auto add = [&](const QString& s) {
        if (!s.isEmpty()) out.push_back(s.toStdString());
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->window() != top || !w->isVisibleTo(top)) continue;
        add(w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
        if (auto* v = qobject_cast<QTableView*>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                if (!v->isColumnHidden(c)) add(v->model()->headerData(c, Qt::Horizontal).toString());
    }
    return out;
}

// Texts of another language that the current one translates: left over from
// before a switch. A numbered prefix ("2. ") is the window's own.
struct Leftovers {
    const zv::StringTable& now;
    std::vector<const zv::StringTable*> before;
    std::set<std::string> current;

    Leftovers(const zv::StringTable& n, std::vector<const zv::StringTable*> b) : now(n), before(std::move(b)) {
        for (int i = 0; i < zv::StringTable::kSize; ++i) current.insert(now[i]);
    }
    std::vector<std::string> in(QWidget* window) const {
        std::vector<std::string> stale;
        for (std::string s : shown_texts(window)) {
            if (s.size() > 3 && std::isdigit(static_cast<unsigned char>(s[0])) && s.compare(1, 2, ". ") == 0)
                s = s.substr(3);
            if (current.count(s)) continue;
            auto translated = [&] {
                for (const zv::StringTable* old : before)
                    for (int i = 0; i < zv::StringTable::kSize; ++i)
                        if ((*old)[i] == s && now[i] != s) return true;
                return false;
            };
            if (translated()) stale.push_back(window->objectName().toStdString() + ": " + s);
        }
        return stale;
    }
};

}  // namespace

// The walk of a user who switches the language and then opens every window
// from the wizard, and the windows inside the network dialog: each shows the
// new language only, first German after English, then Italian after both.
TEST(LanguageSwitch, EveryWindowOpenedAfterASwitchShowsOnlyTheNewLanguage) {
    zvtest::DemoFixture f;
    auto& w = f.main();
    auto& net = *f.app.profinet_network;
    net.accessible_devices()->list_interfaces = [] {
        return std::vector<zv::dcp::NetInterface>{{"sim0", {2, 0, 0, 0, 0, 0xAA}, {"10.0.0.1/24"}}};
    };
    zv::StringTable en, de, it;
    for (auto [t, file] : {std::pair{&en, ""}, {&de, "Deutsch"}, {&it, "Italiano"}}) {
        t->Build_Table();
        if (*file) t->Lng_Parse(fs::path(ZV_SOURCE_DIR "/demo/LANGUAGE") / (std::string(file) + ".lng"));
    }

    auto walk = [&](const Leftovers& check) {
        std::vector<std::string> stale = check.in(&w);
        std::set<std::string> seen;
        auto read = [&](QWidget* m) {
            ASSERT_NE(m, nullptr);
            seen.insert(m->objectName().toStdString());
            for (auto& s : check.in(m)) stale.push_back(s);
        };
        auto open = [&](QWidget* button, const std::function<void(QWidget*)>& inside = {}) {
            zvtest::when_modal([&](QWidget* m) {
                read(m);
                if (inside && m) inside(m);
            });
            zvtest::click(button);
        };
        for (auto b : {WizardButton::Opz, WizardButton::New, WizardButton::Open, WizardButton::Prm_Gen,
                       WizardButton::EtherCAT_Set_Access, WizardButton::EtherCAT_Set_Group, WizardButton::CheckProject})
            open(w.button(b));
        open(w.button(WizardButton::PROFINET_Master_Access), [&](QWidget*) {
            zvtest::click_cell(net.ACG_ListDevice, 0, 1);
            open(net.Btn_Modules);
            open(net.Btn_Accessible_Devices);
            open(net.Btn_Add_Catalog);
        });
        EXPECT_EQ(seen.size(), 11u);
        EXPECT_EQ(stale, std::vector<std::string>{});
    };

    zvtest::choose_language(f, 0);  // Deutsch, English, Italiano: sorted
    ASSERT_EQ(f.ctx.state.Language_Name, "Deutsch");
    walk(Leftovers(de, {&en}));
    zvtest::choose_language(f, 2);
    ASSERT_EQ(f.ctx.state.Language_Name, "Italiano");
    walk(Leftovers(it, {&en, &de}));
}

// Qt's own texts follow the chosen language: the buttons of a real question
// box and the edit menu of a text field.
TEST(LanguageSwitch, QtsOwnTextsFollowTheLanguage) {
    zvtest::GuiFixture f;
    fs::copy(ZV_SOURCE_DIR "/demo/LANGUAGE", f.dir / "LANGUAGE");
    f.create();
    auto& w = f.main();
    struct Case {
        size_t slot;
        const char *yes, *no, *undo;
    };
    const Case cases[] = {{0, "&Ja", "&Nein", "&Rückgängig"}, {2, "&Sì", "&No", "Ann&ulla"}, {1, "&Yes", "&No", "&Undo"}};
    for (const Case& c : cases) {
        zvtest::choose_language(f, c.slot);
        QStringList buttons;
        zvtest::when_modal([&](QWidget* box) {
            ASSERT_NE(box, nullptr);
            QPushButton* no = nullptr;
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                buttons << b->text();
                if (b->text() == QString::fromUtf8(c.no)) no = b;
            }
            ASSERT_NE(no, nullptr);
            zvtest::click(no);
        });
        zv::ui::QtPrompter real(&w);
        EXPECT_FALSE(real.confirm("?"));
        EXPECT_EQ(buttons.join("|").toStdString(), std::string(c.yes) + "|" + c.no) << c.slot;

        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        EXPECT_EQ(menu->actions().value(0)->text().section('\t', 0, 0).toStdString(), c.undo);
    }
}
