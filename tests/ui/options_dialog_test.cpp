/*
 * Tests the about box, the options dialog and the main window's update check over OptionsGui, a
 * workspace with two language files, a CannedHttp client that returns a preset body and counts
 * calls, and an open_url hook that records URLs instead of opening them. Choices in the options
 * dialog reach the state, Zevirovave.xml and Timer_Update only on OK; Cancel discards them,
 * although a clicked language relabels the windows at once. Timer_Update is restarted with
 * interval 0 to force a check, and the tests poll until the check sets a new interval. The last
 * test uses a server that blocks, to show that closing does not wait for a pending query.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QApplication>
#include <QMouseEvent>

#include "shell/product.h"
#include "shell/workspace.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/options_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

namespace {

struct CannedHttp : zv::HttpClient {
    std::optional<std::string> body;
    int calls = 0;
    // Returns whatever body the test set, nullopt standing for no answer; calls counts every get
    // so tests can check how many queries ran.
    std::optional<std::string> get(const std::string&) override {
        ++calls;
        return body;
    }
};

// The options and about windows over a workspace with two languages.
struct OptionsGui : zvtest::GuiFixture {
    // Kept without ownership so tests can change body after the client has moved into
    // ctx.Http_Client.
    CannedHttp* http = nullptr;
    std::vector<std::string> opened;

    OptionsGui() {
        // Written before create(), so the dialog lists English and Italiano from its first Show.
        zvtest::spit(dir / "LANGUAGE/English.lng", "STR0 = Begin\n");
        zvtest::spit(dir / "LANGUAGE/Italiano.lng", "STR15 = Nuova Configurazione\nSTR302 = Lingua\n");
        auto canned = std::make_unique<CannedHttp>();
        http = canned.get();
        ctx.Http_Client = std::move(canned);
        // Records each URL so link clicks are checked without a browser.
        app.open_url = [this](const std::string& url) { opened.push_back(url); };
        create();
    }
    zv::ui::TFSoftOptions& options() { return *app.soft_options; }
};

using zvtest::left_click;

}  // namespace

// The picture and the web label both open the home page, so two identical URLs are recorded; OK
// then closes the box.
TEST(AboutBox, FixedTextsAndHomePageLinks) {
    OptionsGui f;
    auto& about = *f.app.about;
    EXPECT_EQ(about.size(), QSize(425, 148));
    EXPECT_EQ(about.windowTitle().toStdString(), "About...");
    EXPECT_EQ(about.Image1->size(), QSize(81, 81));
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &about);
        left_click(about.Image1);
        left_click(about.L_Web);
        zvtest::click(about.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Info));
    EXPECT_EQ(f.opened, (std::vector<std::string>{zv::home_page_url(), zv::home_page_url()}));
    EXPECT_FALSE(about.isVisible());
}

TEST(OptionsDialog, LanguageChosenThenCancelNeitherSavesNorArmsTimer) {
    OptionsGui f;
    auto& dlg = f.options();
    EXPECT_EQ(dlg.size(), QSize(509, 373));
    EXPECT_EQ(dlg.PC_Options->count(), 3);
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(dlg.PC_Options, 2);
        zvtest::click(dlg.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    // The tab picked before Cancel stays current until the next Show turns back to the language
    // tab.
    EXPECT_EQ(dlg.PC_Options->currentIndex(), 2);
    // Removed so the check after Cancel proves nothing was written.
    fs::remove(f.dir / "Zevirovave.xml");

    // Yes to the language-change question asked by the click on Italiano.
    f.prompter.answers = {true};
    zvtest::when_modal([&](QWidget* w) {
        EXPECT_EQ(w, &dlg);
        EXPECT_EQ(dlg.PC_Options->currentWidget(), dlg.TS_Language);  // every Show
        EXPECT_EQ(dlg.L_L[0]->text().toStdString(), "English");
        EXPECT_EQ(dlg.L_L[1]->text().toStdString(), "Italiano");
        EXPECT_TRUE(dlg.L_L[1]->isVisible());
        // Only two language files exist, so the third label stays hidden.
        EXPECT_FALSE(dlg.L_L[2]->isVisible());
        EXPECT_FALSE(dlg.I_L[1]->isVisible());  // no flag pictures in this workspace
        EXPECT_EQ(dlg.L_Page_Lang->text().toStdString(), "Page 1 / 1");
        left_click(dlg.L_L[1]);
        // Every window speaks the new language at once.
        EXPECT_EQ(f.main().button(WizardButton::New)->text().toStdString(), "Nuova Configurazione");
        EXPECT_EQ(dlg.PC_Options->tabText(0).toStdString(), "Lingua");
        EXPECT_EQ(dlg.L_Sel_Lang->text().toStdString(), "Selected Language : Italiano");
        zvtest::click_tab(dlg.PC_Options, 1);
        zvtest::click_box(dlg.CB_En_Con);
        zvtest::click_box(dlg.CB_Update);
        EXPECT_TRUE(dlg.CB_En_Con->isChecked() && dlg.CB_Update->isChecked());
        zvtest::click(dlg.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].text, "Do you want to change the Language from English to Italiano?");
    EXPECT_FALSE(fs::exists(f.dir / "Zevirovave.xml"));
    // After Cancel the state keeps English, internet off and the timer idle, yet the texts below
    // stay Italian, because relabelling happened on the click.
    EXPECT_EQ(f.ctx.state.Language_Name, "English");
    EXPECT_FALSE(f.ctx.state.Enable_Internet);
    EXPECT_FALSE(f.main().Timer_Update.isActive());
    EXPECT_EQ(f.main().button(WizardButton::New)->text().toStdString(), "Nuova Configurazione");
}

// CB_Update is enabled only while CB_En_Con is checked, and Btn_Check_Update only while both are;
// a newer version shows the download link with table string 314, while no answer shows plain text
// with nothing to follow.
TEST(OptionsDialog, CheckBoxesManualCheckAndOk) {
    OptionsGui f;
    auto& dlg = f.options();
    // A reply of 1.007 counts as newer here, and 1.005 later counts as not newer.
    f.http->body = "VER. 1.007";
    zvtest::when_modal([&](QWidget*) {
        EXPECT_FALSE(dlg.CB_Update->isEnabled());
        EXPECT_FALSE(dlg.Btn_Check_Update->isEnabled());
        EXPECT_TRUE(dlg.LL_Check_Update->isHidden());
        zvtest::click_tab(dlg.PC_Options, 1);
        zvtest::click_box(dlg.CB_Update);  // disabled: the click does nothing
        EXPECT_FALSE(dlg.CB_Update->isChecked());
        zvtest::click_box(dlg.CB_En_Con);
        EXPECT_TRUE(dlg.CB_Update->isEnabled());
        EXPECT_FALSE(dlg.Btn_Check_Update->isEnabled());  // still needs the update option
        zvtest::click_box(dlg.CB_Update);
        EXPECT_TRUE(dlg.Btn_Check_Update->isEnabled());

        zvtest::click(dlg.Btn_Check_Update);
        EXPECT_FALSE(dlg.LL_Check_Update->isHidden());
        EXPECT_EQ(dlg.LL_Check_Update->text(),
                  zv::ui::link_html(zv::download_page_url(), f.ctx.String_Table[314]));
        zvtest::click_link(dlg.LL_Check_Update);
        f.http->body.reset();  // the server is gone
        zvtest::click(dlg.Btn_Check_Update);
        EXPECT_EQ(dlg.LL_Check_Update->text().toStdString(), "No Update Available");
        EXPECT_EQ(dlg.LL_Check_Update->textFormat(), Qt::PlainText);
        zvtest::click_link(dlg.LL_Check_Update);  // plain text now: nothing to follow

        zvtest::click_tab(dlg.PC_Options, 2);
        zvtest::click_box(dlg.CB_DoubleClick_Auto_Size);
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    // Two manual checks reached the server; only the first link click opened a URL, since the
    // second label was plain text.
    EXPECT_EQ(f.http->calls, 2);
    EXPECT_EQ(f.opened, (std::vector<std::string>{zv::download_page_url()}));
    EXPECT_TRUE(f.ctx.state.Enable_Internet && f.ctx.state.Enable_Update && f.ctx.state.Double_Click_Auto_Size);
    EXPECT_FALSE(f.ctx.state.Enable_Jump_Field_Tables);
    EXPECT_EQ(zvtest::slurp(f.dir / "Zevirovave.xml"), zv::settings_xml(f.ctx.state));
    // With internet and update both on, OK arms Timer_Update at 60000 ms.
    EXPECT_TRUE(f.main().Timer_Update.isActive());
    EXPECT_EQ(f.main().Timer_Update.interval(), 60000);

    // The next Show hides the old result and shows the saved boxes.
    zvtest::when_modal([&](QWidget*) {
        EXPECT_TRUE(dlg.LL_Check_Update->isHidden());
        EXPECT_TRUE(dlg.CB_En_Con->isChecked());
        EXPECT_TRUE(dlg.Btn_Check_Update->isEnabled());
        zvtest::click_tab(dlg.PC_Options, 1);
        zvtest::click_box(dlg.CB_En_Con);
        EXPECT_FALSE(dlg.CB_Update->isEnabled());
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    // Internet turned off and confirmed with OK stops the timer.
    EXPECT_FALSE(f.main().Timer_Update.isActive());
}

TEST(OptionsDialog, CatalogCacheBoxIsTheSettingTheNextStartReads) {
    OptionsGui f;
    auto& dlg = f.options();
    // Reads the file back into a copy of the state, so the result reflects what was saved and not
    // the live flag.
    auto settings_read_again = [&] {
        zv::ShellState s = f.ctx.state;
        s.Catalog_Cache = !f.ctx.state.Catalog_Cache;  // what Load_Setting must overwrite
        zv::Load_Setting(s);
        return s.Catalog_Cache;
    };
    // On by default; a click and Cancel change nothing.
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(dlg.PC_Options, 2);
        EXPECT_TRUE(dlg.CB_Catalog_Cache->isChecked());
        zvtest::click_box(dlg.CB_Catalog_Cache);
        EXPECT_FALSE(dlg.CB_Catalog_Cache->isChecked());
        zvtest::click(dlg.Btn_Cancel);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    EXPECT_TRUE(f.ctx.state.Catalog_Cache);

    // Off with OK: saved, and read so at the next start.
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(dlg.PC_Options, 2);
        EXPECT_TRUE(dlg.CB_Catalog_Cache->isChecked()) << "Cancel kept nothing";
        zvtest::click_box(dlg.CB_Catalog_Cache);
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    EXPECT_FALSE(f.ctx.state.Catalog_Cache);
    // The cache flag is saved as 0 inside lastcatalog.
    EXPECT_NE(zvtest::slurp(f.dir / "Zevirovave.xml").find("<lastcatalog><cache>0</cache></lastcatalog>"),
              std::string::npos);
    EXPECT_FALSE(settings_read_again());

    // The box shows the saved setting; on again with OK.
    zvtest::when_modal([&](QWidget*) {
        zvtest::click_tab(dlg.PC_Options, 2);
        EXPECT_FALSE(dlg.CB_Catalog_Cache->isChecked());
        zvtest::click_box(dlg.CB_Catalog_Cache);
        zvtest::click(dlg.Btn_OK);
    });
    zvtest::click(f.main().button(WizardButton::Opz));
    EXPECT_TRUE(f.ctx.state.Catalog_Cache);
    EXPECT_TRUE(settings_read_again());
}

// A newer version shows the link with table string 19 and sets the next interval to 7200000 ms; an
// older version or no reply hides the link and keeps the timer running.
TEST(MainWindowUpdate, PeriodicCheckShowsOrHidesTheLink) {
    OptionsGui f;
    auto& w = f.main();
    EXPECT_TRUE(w.LL_Update->isHidden());
    // The timer runs out at once instead of after its interval; the check then
    // sets the next interval.
    auto timer_runs_out = [&] {
        w.Timer_Update.start(0);
        // Waits up to 2000 ms for the interval to leave 0, the sign that the check has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Timer_Update.interval() != 0; }, 2000));
    };

    f.http->body = "VER. 1.007";
    timer_runs_out();
    EXPECT_FALSE(w.LL_Update->isHidden());
    EXPECT_EQ(w.LL_Update->text(), zv::ui::link_html(zv::download_page_url(), f.ctx.String_Table[19]));
    EXPECT_TRUE(w.Timer_Update.isActive());
    EXPECT_EQ(w.Timer_Update.interval(), 7200000);
    zvtest::click_link(w.LL_Update);
    EXPECT_EQ(f.opened, (std::vector<std::string>{zv::download_page_url()}));

    for (std::optional<std::string> body : {std::optional<std::string>("VER. 1.005"), std::optional<std::string>()}) {
        f.http->body = body;
        timer_runs_out();
        EXPECT_TRUE(w.LL_Update->isHidden());
        EXPECT_TRUE(w.Timer_Update.isActive());
    }
    // One query for each of the three forced checks.
    EXPECT_EQ(f.http->calls, 3);
}

// A server that has not answered yet holds neither the window nor its closing:
// the close button closes the main window while the query still waits.
TEST(MainWindowUpdate, ClosingDoesNotWaitForTheQuery) {
    struct SlowServer : zv::HttpClient {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<bool> waiting{false}, done{false};
        // Blocks until release() or 3 seconds, setting waiting while blocked and done after, so
        // the test can see the query still pending when the window closes.
        std::optional<std::string> get(const std::string&) override {
            std::unique_lock lock(m);
            waiting = true;
            // Never for ever: a check that waited in the window's place ends the test.
            cv.wait_for(lock, std::chrono::seconds(3), [&] { return released; });
            waiting = false;
            done = true;
            return std::nullopt;
        }
        void release() {
            std::lock_guard lock(m);
            released = true;
            cv.notify_all();
        }
    };
    OptionsGui f;
    auto slow = std::make_shared<SlowServer>();
    // The test keeps its own reference so it can release the server after the window has closed.
    f.ctx.Http_Client = slow;
    auto& w = f.main();
    w.Timer_Update.start(0);
    // Either flag shows that the query has begun.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow->waiting || slow->done; }, 2000));
    zvtest::click(w.button(WizardButton::Close));
    EXPECT_FALSE(w.isVisible());
    // waiting still true proves Close returned while get was blocked.
    EXPECT_TRUE(slow->waiting) << "the window closed only once the query had ended";
    // Releasing and then waiting for done lets the query end before the fixture is torn down.
    slow->release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return slow->done.load(); }, 2000));
}
