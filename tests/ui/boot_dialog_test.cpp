/*
 * Tests the Update Device by Ethernet dialog that the CreateBin wizard button opens after
 * compiling project P. The Device fake serves as both the echo client the dialog asks before
 * updating and the dialog's clock. Its time advances only by the waits requested, so a five-second
 * timeout costs no real time. BootGui writes settings naming P (and optionally a language) before
 * building the GUI. open() registers a modal handler before clicking the button, since the modal
 * dialog keeps the click from returning. Updater launches are either captured through
 * start_program or run as real scripts written into the workspace.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cerrno>
#include <functional>

#include "ui/check/check_report.h"
#include "ui/update/boot_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"
#include "update/job_file.h"

namespace fs = std::filesystem;
using Shown = zvtest::ScriptedPrompter::Shown;

namespace {

// Answers every request, or lets each reply wait run out on its own clock.
struct Device : zv::EchoClient, zv::Clock {
    // answers decides both the reply and the clock: an answered send advances time by 1 ms, an
    // unanswered one by the whole wait it was given.
    bool answers = true;
    std::string host;
    std::int64_t t = 0;
    void set_host(const std::string& h) override { host = h; }
    zv::EchoReply send(const std::string&, int wait) override {
        t += answers ? 1 : wait;
        return {answers ? 1044u : 0u};
    }
    std::int64_t now_ms() override { return t; }
    void sleep_ms(int ms) override { t += ms; }
};

// Joins the four address boxes, each followed by "|", e.g. "10|20|30|40|".
std::string boxes(const zv::ui::TFBoot& d) {
    std::string s;
    for (auto* e : d.E_IP) s += e->text().toStdString() + "|";
    return s;
}

// A workspace whose restored project P compiles: Update Device opens the dialog.
// `language`: the demo's language file of that name, chosen in the settings.
struct BootGui : zvtest::GuiFixture {
    // The project folder and settings exist before create(), so the workspace restores P at start.
    explicit BootGui(const std::string& language = "") {
        fs::create_directories(dir / "PROJECTS/P");
        write_settings("P", language);
        create();
    }
    zv::ui::TFBoot& boot() { return *app.boot; }
    // Update Device, `act` in the dialog; true when the dialog came up.
    bool open(const std::function<void()>& act) {
        // opened tells the boot dialog apart from other modal windows, such as the check report,
        // and act runs only inside it.
        bool opened = false;
        zvtest::when_modal([&](QWidget* w) {
            opened = w == app.boot;
            if (opened) act();
        });
        zvtest::click(main().button(zv::WizardButton::CreateBin));
        return opened;
    }
};

}  // namespace

TEST(BootDialog, ShowsTheRememberedValuesAndMovesOnAtEachDot) {
    BootGui f;
    zv::ui::TFBoot& d = f.boot();
    EXPECT_EQ(d.windowTitle().toStdString(), "Update Device by Ethernet (UDP)");
    EXPECT_EQ(d.width(), 449);
    EXPECT_EQ(d.CB_Update_Options->count(), 3);
    EXPECT_EQ(d.CB_Update_Options->itemText(2).toStdString(), "Configuration");
    EXPECT_TRUE(d.CB_Update_Option_Read_Back->isChecked());

    // An unparsable remembered address shows as four zeros.
    f.ctx.state.Device_IP = "not an address";
    ASSERT_TRUE(f.open([&] {
        EXPECT_EQ(boxes(d), "0|0|0|0|");
        zvtest::click(d.Btn_Cancel);
    }));
    f.ctx.state.Device_IP = "10.20.30.40";
    f.ctx.state.Update_Option = 1;
    f.ctx.state.Read_Back = false;
    ASSERT_TRUE(f.open([&] {
        EXPECT_EQ(boxes(d), "10|20|30|40|");
        EXPECT_EQ(d.CB_Update_Options->currentIndex(), 1);
        EXPECT_FALSE(d.CB_Update_Option_Read_Back->isChecked());

        // The boxes are erased and typing starts in the first one. Each "." moves to the next box,
        // and the dot after the last box changes nothing.
        for (auto* e : d.E_IP) zvtest::erase(e);
        zvtest::click(d.E_IP[0]);
        zvtest::type_into_focus(&d, "127.0.0.7.");
        EXPECT_EQ(boxes(d), "127|0|0|7|");
        zvtest::click(d.Btn_Cancel);
    }));
    EXPECT_FALSE(d.isVisible());
}

TEST(BootDialog, UpdateButtonStartsTheUpdaterOnlyAfterAnAnswer) {
    BootGui f;
    zv::ui::TFBoot& d = f.boot();
    Device dev;
    d.set_echo_client(&dev);
    d.set_clock(&dev);
    std::vector<fs::path> started;
    d.start_program = [&](const fs::path& p, const std::string&, bool) { started.push_back(p); };

    ASSERT_TRUE(f.open([&] {
        dev.answers = false;
        for (auto* e : d.E_IP) zvtest::retype(e, "127");
        zvtest::click(d.Btn_Update);
        EXPECT_EQ(f.prompter.shown, (std::vector<Shown>{{"warning", "Device Not Found!\nCause: no answer in 5 s"}}));
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(f.ctx.state.Device_IP, "192.168.2.205");

        dev.answers = true;
        // Once the device answers, Update stores the address and option, writes
        // Ethernet_Update.xml with the address, and starts Ethernet_Update.exe from the workspace
        // without showing another message.
        zvtest::choose_in_combo(d.CB_Update_Options, d.CB_Update_Options->itemText(2));
        zvtest::click(d.Btn_Update);
        zvtest::click(d.Btn_Cancel);
    }));
    EXPECT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(dev.host, "127.127.127.127");
    EXPECT_EQ(f.ctx.state.Device_IP, "127.127.127.127");
    EXPECT_EQ(f.ctx.state.Update_Option, 2);
    ASSERT_EQ(started, std::vector<fs::path>{f.dir / "Ethernet_Update.exe"});
    EXPECT_NE(zvtest::slurp(f.dir / "Ethernet_Update.xml").find("<IP_Address_Dev>127.127.127.127<"), std::string::npos);
}

TEST(BootDialog, UpdateDeviceCompilesBeforeTheDialogOpens) {
    BootGui f;
    // bank1 and bank3 are checked inside the modal handler, which proves compilation had finished
    // before the dialog appeared.
    const fs::path bank1 = f.dir / "PROJECTS/P/bin/bank1.bin";
    std::string shown;
    bool banks_there = false;
    zvtest::when_modal([&](QWidget* w) {
        shown = w ? w->objectName().toStdString() : "";
        banks_there = fs::exists(bank1) && fs::exists(f.dir / "PROJECTS/P/bin/bank3.bin");
        // The objectName "TFBoot" identifies the dialog; clicking Cancel ends its modal loop.
        if (w == f.app.boot) zvtest::click(f.app.boot->Btn_Cancel);
    });
    zvtest::click(f.main().button(zv::WizardButton::CreateBin));
    EXPECT_EQ(shown, "TFBoot");
    EXPECT_TRUE(banks_there);
    EXPECT_TRUE(f.prompter.shown.empty());

    // A project file that does not compile: the check's question first, then
    // after Yes the compiler's error, and no dialog.
    fs::remove(bank1);
    // bank1 is removed first, so its absence afterwards shows that the failed compilation wrote no
    // bank 1.
    zvtest::spit(f.dir / "PROJECTS/P/ParGen.xml", "<ParGen><unclosed>");
    shown.clear();
    zvtest::when_modal([&](QWidget* w) {
        shown += w ? w->objectName().toStdString() + "|" : "";
        if (w == f.app.check_report) zvtest::click(f.app.check_report->Btn_Yes);
    });
    zvtest::click(f.main().button(zv::WizardButton::CreateBin));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, "TFCheckReport|");
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    EXPECT_FALSE(fs::exists(bank1));
}

TEST(BootDialog, SaysHowTheUpdaterEndedAndWarnsOfAMissingFirmwareFile) {
    struct Case {
        const char* updater;  // script body; null: no updater at all
        int option;           // list index
        bool firmware;
        std::string result;   // the result line, "$U" standing for the updater's path
        bool warned;
    };
    // Only the first case, option 0 without a firmware file, is warned; option 1 with the file and
    // option 2 without it are not. A script killed by a signal has no exit code to report. Without
    // any updater, the path that failed is reported. start_program is not replaced here, so the
    // scripts really run.
    const Case cases[] = {
        {"exit 3", 0, false, "The updater ended with exit code 3", true},
        {"exit 0", 1, true, "The updater ended with exit code 0", false},
        {"kill -9 $$", 2, false, "The updater ended", false},
        {nullptr, 2, false, "The updater could not be started: $U", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        BootGui f;
        zv::ui::TFBoot& d = f.boot();
        Device dev;
        d.set_echo_client(&dev);
        d.set_clock(&dev);
        const fs::path updater = f.dir / "Ethernet_Update.exe";
        if (c.updater) {
            zvtest::spit(updater, std::string("#!/bin/sh\n") + c.updater + "\n");
            // owner_all gives the owner execute permission, so the script can be started.
            fs::permissions(updater, fs::perms::owner_all);
        }
        if (c.firmware) zvtest::spit(f.dir / "MASTER/Vir48I15.sim", "fw");
        f.ctx.state.Device_IP = "0.0.0.0";
        const bool opened = f.open([&] {
            for (auto* e : d.E_IP) zvtest::retype(e, "127");
            zvtest::retype(d.E_IP[3], "1");
            // Down is pressed once per step from the current index up to the wanted option.
            for (int i = d.CB_Update_Options->currentIndex(); i < c.option; ++i) zvtest::press(d.CB_Update_Options, Qt::Key_Down);
            zvtest::click(d.Btn_Update);
            // The dialog stays open after the updater ends and shows how it ended.
            EXPECT_TRUE(d.isVisible());
            std::string expected = c.result;
            if (auto at = expected.find("$U"); at != std::string::npos) expected.replace(at, 2, updater.string());
            EXPECT_EQ(d.L_Update_Result->text().toStdString(), expected);
            zvtest::click(d.Btn_Cancel);
        });
        ASSERT_TRUE(opened);
        const std::vector<Shown> warnings =
            c.warned ? std::vector<Shown>{{"warning", "The firmware file does not exist: " + (f.dir / "MASTER/Vir48I15.sim").string()}}
                     : std::vector<Shown>{};
        EXPECT_EQ(f.prompter.shown, warnings);
        EXPECT_EQ(dev.host, "127.127.127.1");
    }
}

// Update Device UDP compiles, and the update button then checks that the bank
// files are still the set that compilation wrote before it asks the device.
TEST(BootDialog, UpdateRefusesBankFilesThatAreNotOneSet) {
    BootGui f;
    zv::ui::TFBoot& d = f.boot();
    Device dev;
    d.set_echo_client(&dev);
    d.set_clock(&dev);
    std::vector<fs::path> started;
    d.start_program = [&](const fs::path& p, const std::string&, bool) { started.push_back(p); };
    ASSERT_TRUE(f.open([&] {
        // Another compilation's bank 2 in place of this one's.
        zvtest::spit(f.dir / "PROJECTS/P/bin/bank2.bin", "older");
        for (auto* e : d.E_IP) zvtest::retype(e, "127");
        zvtest::click(d.Btn_Update);
        zvtest::click(d.Btn_Cancel);
    }));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0].kind, "error");
    // rfind at position 0 returning 0 means the error text starts with table entry 3350.
    EXPECT_EQ(f.prompter.shown[0].text.rfind(f.ctx.String_Table[3350], 0), 0u) << f.prompter.shown[0].text;
    // No host was set, nothing was started and no XML was written, so the check runs before the
    // device is asked.
    EXPECT_EQ(dev.host, "");
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(f.dir / "Ethernet_Update.xml"));
}

// The message says why the device could not be asked, in the chosen language.
TEST(BootDialog, TheMessageNamesTheCauseInTheChosenLanguage) {
    // The demo's Deutsch language file is chosen in the settings.
    BootGui f("Deutsch");
    zv::ui::TFBoot& d = f.boot();
    // This client's send fails with ENETUNREACH. The German cause is what gets shown, even though
    // the exception's own text is English.
    struct NoNetwork : zv::EchoClient {
        void set_host(const std::string&) override {}
        zv::EchoReply send(const std::string&, int) override {
            throw zv::EchoError(ENETUNREACH, "Echo request not sent: Network is unreachable");
        }
    } no_network;
    Device silent;
    silent.answers = false;
    // The clock stays the silent device for both clicks, so the timeout passes in simulated time.
    d.set_clock(&silent);
    d.set_echo_client(&no_network);
    ASSERT_TRUE(f.open([&] {
        for (auto* e : d.E_IP) zvtest::retype(e, "10");
        zvtest::click(d.Btn_Update);
        d.set_echo_client(&silent);
        zvtest::click(d.Btn_Update);
        zvtest::click(d.Btn_Cancel);
    }));
    const zv::StringTable& t = f.ctx.String_Table;
    // Entries 1037 and 1036 are read from the loaded table, so the check follows the language
    // file; only the causes are spelled out.
    EXPECT_EQ(f.prompter.shown,
              (std::vector<Shown>{{"error", t[1037] + "\nUrsache: Netzwerk ist nicht erreichbar"},
                                  {"warning", t[1036] + "\nUrsache: keine Antwort in 5 s"}}));
}
