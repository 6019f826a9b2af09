#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include "ui/ethercat/slave_dialog.h"
#include "ui/shell/options_dialog.h"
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
