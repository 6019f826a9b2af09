/*
 * Tests the dialog that updates a device over Ethernet: its texts, how it fills and reads its four
 * address boxes, and what Btn_UpdateClick does on each result. A fake clock and a scripted echo
 * client let the device check run without a network. Each test then looks at four things: the
 * stored settings, the job file, the messages shown and the updater starts that the form passed
 * on. The last three tests use the real ICMP echo client and are skipped where no echo socket or
 * private network namespace can be had.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

#include "common/netns.h"
#include "common/test_support.h"
#include "compiler/bank_set.h"
#include "compiler/compiler.h"
#include "text/error.h"
#include "shell/start_program.h"
#include "shell/workspace.h"
#include "update/boot_form.h"
#include "update/job_file.h"

namespace fs = std::filesystem;
using Result = zv::BootForm::UpdateResult;
using Shown = zvtest::ScriptedPrompter::Shown;

namespace {

// Fake clock: time moves only when sleep_ms or the scripted device advances t, so a timeout such
// as "no answer in 5 s" is reached at once and the same way on every run.
struct StepClock : zv::Clock {
    std::int64_t t = 0;
    std::int64_t now_ms() override { return t; }
    void sleep_ms(int ms) override { t += ms; }
};

// 'y' answers, 'n' stays silent, 'x' cannot be sent, 'u' finds no network;
// silent past the script.
struct Device : zv::EchoClient {
    // Shared with the fixture's form, so each echo the device answers or waits out moves the same
    // time that the form reads.
    StepClock& clock;
    std::string script;
    // Count of send calls made; a test reading zero proves the device was never asked.
    size_t n = 0;
    // Last address the form set, checked against the address typed into the boxes.
    std::string host;
    Device(StepClock& c, std::string s) : clock(c), script(std::move(s)) {}
    void set_host(const std::string& h) override { host = h; }
    zv::EchoReply send(const std::string&, int wait) override {
        // Past the end of the script every echo is silent. For "yx" the first send answers and the
        // second throws, so a failure after an answer can be tested.
        char c = n < script.size() ? script[n] : 'n';
        ++n;
        if (c == 'x') throw std::runtime_error("no route");
        if (c == 'u') throw zv::EchoError(ENETUNREACH, "Echo request not sent: Network is unreachable");
        // An answer costs 1 ms, while silence uses the whole wait, as a real timeout would.
        clock.t += c == 'y' ? 1 : wait;
        // Nonzero reply for an answer and zero for silence.
        return {c == 'y' ? 1044u : 0u};
    }
};

// One call to the start callback, kept so tests can check what the form would have launched.
struct Started {
    fs::path file;
    std::string parameters;
    bool hidden;
};

// Members are built in the order they are declared, so the clock, device and started list exist
// before form takes references to them.
struct Fixture {
    zvtest::TempDir dir;
    zv::ShellState state;
    zv::StringTable table;
    zvtest::ScriptedPrompter prompter;
    StepClock clock;
    Device device{clock, ""};
    std::vector<Started> started;
    // The start callback only records the call, so no program is run in these tests.
    zv::BootForm form{table, prompter, state, device,
                      [this](const fs::path& f, const std::string& p, bool h) { started.push_back({f, p, h}); }, clock};
    // Gives each test a fresh workspace with loaded settings and an empty project whose bin folder
    // exists.
    Fixture() {
        table.Build_Table();
        zv::Create_Workspace(state, dir.path);
        zv::Load_Setting(state);
        state.Project_Path = state.Projects_Path / "Plant";
        fs::create_directories(state.Project_Path / "bin");
    }
    // Path where the form writes the job for the updater.
    fs::path job() const { return dir / "Ethernet_Update.xml"; }
};

}  // namespace

TEST(BootForm, TextsForTheUpdateOverEthernet) {
    Fixture f;
    zv::BootForm::Texts x = f.form.Set_Lang();
    EXPECT_EQ(x.caption, "Update Device by Ethernet (UDP)");
    EXPECT_EQ(x.sw_desc, "Update Device Using the Ethernet Port");
    EXPECT_EQ(x.options, (std::array<std::string, 3>{"Firmware + Configuration", "Firmware", "Configuration"}));
    EXPECT_EQ(x.ip_hints[3], "Insert fourth byte of IP Address");
    EXPECT_EQ(x.update, "Execute Update Firmware");
    EXPECT_EQ(x.cancel_hint, "Exit without to do the Update");
}

TEST(BootForm, ShowHandlerTakesOnlyAValidRememberedAddress) {
    Fixture f;
    // A new form starts with all four boxes at "0".
    EXPECT_EQ(f.form.E_IP, (std::array<std::string, 4>{"0", "0", "0", "0"}));
    // Spaces around each part are trimmed before the address is split into the boxes.
    f.state.Device_IP = " 10. 1 .2.3 ";
    f.state.Update_Option = 2;
    f.state.Read_Back = false;
    f.form.FormShow();
    EXPECT_EQ(f.form.E_IP, (std::array<std::string, 4>{"10", "1", "2", "3"}));
    EXPECT_EQ(f.form.update_option, 2);
    EXPECT_FALSE(f.form.read_back);

    // Each bad address is skipped, so the boxes keep the last good one: an empty address, too few
    // or too many parts, a part above 255, or parts that are not numbers.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "a.b.c.d"}) {
        f.state.Device_IP = bad;
        f.form.FormShow();
        EXPECT_EQ(f.form.E_IP, (std::array<std::string, 4>{"10", "1", "2", "3"})) << bad;
    }
}

TEST(BootForm, DotMovesToTheNextBoxAndIsNeverInserted) {
    // Typing a whole dotted address into the first box fills the four boxes.
    std::array<std::string, 4> boxes{"", "", "", ""};
    int focus = 0;
    // The fourth dot comes while the last box has focus; it is neither inserted nor moves focus,
    // so the "7" after it joins "205".
    for (char c : std::string("192.168.2.205.7")) {
        auto r = zv::BootForm::key_press(focus, c);
        if (r.insert) boxes[focus] += c;
        if (r.focus >= 0) focus = r.focus;
    }
    EXPECT_EQ(boxes, (std::array<std::string, 4>{"192", "168", "2", "2057"}));
    EXPECT_EQ(focus, 3);
    // A focus of -1 means the focus stays where it is.
    auto letter = zv::BootForm::key_press(1, 'x');  // no digit filter
    EXPECT_TRUE(letter.insert);
    EXPECT_EQ(letter.focus, -1);
}

TEST(BootForm, AnswerStoresTheValuesWritesTheJobAndStartsTheUpdater) {
    Fixture f;
    // Two answers are scripted because the check asks the device more than once, and with "y"
    // alone the check counts as no answer.
    f.device.script = "yy";
    f.form.E_IP = {"127", "0", "0", "9"};
    f.form.update_option = 1;
    f.form.read_back = false;
    EXPECT_EQ(f.form.Btn_UpdateClick(), Result::Answered);
    // The job names a firmware file that is not there: the user is told, the update goes on.
    EXPECT_EQ(f.prompter.shown,
              (std::vector<Shown>{{"warning", "The firmware file does not exist: " +
                                                  (f.state.Master_Path / "Vir48I15.sim").string()}}));
    EXPECT_EQ(f.device.host, "127.0.0.9");
    EXPECT_EQ(f.form.ping_res, 1);
    EXPECT_EQ(f.state.Device_IP, "127.0.0.9");
    EXPECT_EQ(f.state.Update_Option, 1);
    EXPECT_FALSE(f.state.Read_Back);

    // The job must match what job_file_xml renders for the values just stored.
    zv::JobValues v{"127.0.0.9", 1, false, f.state.Master_Path, f.state.Project_Path};
    EXPECT_EQ(zvtest::slurp(f.job()), zv::job_file_xml(v));
    ASSERT_EQ(f.started.size(), 1u);
    // The updater is started from the workspace folder, with no parameters and not hidden.
    EXPECT_EQ(f.started[0].file, f.dir / "Ethernet_Update.exe");
    EXPECT_EQ(f.started[0].parameters, "");
    EXPECT_FALSE(f.started[0].hidden);

    // Reopened: the same address, option and Read Back.
    f.form.E_IP = {"1", "1", "1", "1"};
    f.form.update_option = 0;
    f.form.read_back = true;
    f.form.FormShow();
    EXPECT_EQ(f.form.address(), "127.0.0.9");
    EXPECT_EQ(f.form.update_option, 1);
    EXPECT_FALSE(f.form.read_back);
}

TEST(BootForm, NoAnswerKeepsTheRememberedValuesAndWritesNothing) {
    // Every case fails the check, so the values typed in the form must not replace the remembered
    // ones.
    struct Case {
        const char* script;
        Shown message;
        Result result;
    };
    const Case cases[] = {
        {"", {"warning", "Device Not Found!\nCause: no answer in 5 s"}, Result::NotFound},
        // answered only the first time
        {"y", {"warning", "Device Not Found!\nCause: no answer in 5 s"}, Result::NotFound},
        {"x", {"error", "Error!!! Check the Ip Address\nCause: no route"}, Result::CheckFailed},
        // failure after an answer
        {"yx", {"error", "Error!!! Check the Ip Address\nCause: no route"}, Result::CheckFailed},
        {"u", {"error", "Error!!! Check the Ip Address\nCause: Network is unreachable"}, Result::CheckFailed},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.state.Device_IP = "127.0.0.5";
        f.state.Update_Option = 2;
        f.state.Read_Back = true;
        f.form.FormShow();
        f.device.script = c.script;
        f.form.E_IP = {"127", "0", "0", "6"};
        f.form.update_option = 1;
        f.form.read_back = false;
        EXPECT_EQ(f.form.Btn_UpdateClick(), c.result) << c.script;
        EXPECT_EQ(f.prompter.shown, std::vector<Shown>{c.message}) << c.script;
        EXPECT_EQ(f.state.Device_IP, "127.0.0.5") << c.script;
        EXPECT_EQ(f.state.Update_Option, 2) << c.script;
        EXPECT_TRUE(f.state.Read_Back) << c.script;
        EXPECT_FALSE(fs::exists(f.job())) << c.script;
        EXPECT_TRUE(f.started.empty()) << c.script;
        // Reopening shows the remembered address and option again, not those typed before the
        // failed check.
        f.form.FormShow();
        EXPECT_EQ(f.form.address(), "127.0.0.5") << c.script;
        EXPECT_EQ(f.form.update_option, 2) << c.script;
    }
}

// Bank files that one compilation did not write together never reach the
// device: the update stops before the device is asked, and says to compile again.
TEST(BootForm, BanksThatAreNotOneSetAreNotSent) {
    struct Case {
        int option;
        bool mixed;
        bool sent;
    } cases[] = {{0, false, true}, {0, true, false}, {2, true, false}, {1, true, true}};  // 1 sends no bank
    for (const Case& c : cases) {
        Fixture f;
        zv::compile_project(f.state);
        // Overwriting one bank after compiling leaves a set that does not match its record.
        if (c.mixed) zvtest::spit(f.state.Project_Path / "bin" / "bank2.bin", "from another compilation");
        f.device.script = "yy";
        f.form.E_IP = {"127", "0", "0", "9"};
        f.form.update_option = c.option;
        if (c.sent) {
            EXPECT_EQ(f.form.Btn_UpdateClick(), Result::Answered) << c.option;
        } else {
            try {
                f.form.Btn_UpdateClick();
                ADD_FAILURE() << c.option;
            } catch (const zv::Error& e) {
                const std::string m = e.what();
                // The message must begin with string 3350 of the table and name the bank that does
                // not belong.
                EXPECT_EQ(m.rfind(f.table[3350], 0), 0u) << m;
                EXPECT_NE(m.find("bank2.bin is not the file"), std::string::npos) << m;
            }
            EXPECT_EQ(f.device.n, 0u);
            // The remembered address is still the one loaded from the settings.
            EXPECT_EQ(f.state.Device_IP, "192.168.2.205");
        }
        EXPECT_EQ(fs::exists(f.job()), c.sent) << c.option;
        EXPECT_EQ(f.started.size(), c.sent ? 1u : 0u) << c.option;
    }
    // What a first compilation killed between its renames leaves: bank files without the record.
    for (int kept : {1, 2, 3}) {
        Fixture f;
        zv::compile_project(f.state);
        const fs::path bin = f.state.Project_Path / "bin";
        // With the record removed, keeping one, two or three bank files is refused all the same.
        fs::remove(bin / zv::kBankSetFileName);
        for (int n = kept + 1; n <= 3; ++n) fs::remove(bin / ("bank" + std::to_string(n) + ".bin"));
        f.device.script = "yy";
        f.form.E_IP = {"127", "0", "0", "9"};
        try {
            f.form.Btn_UpdateClick();
            ADD_FAILURE() << kept;
        } catch (const zv::Error& e) {
            EXPECT_NE(std::string(e.what()).find("there is no record"), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.device.n, 0u);
        EXPECT_FALSE(fs::exists(f.job())) << kept;
        EXPECT_TRUE(f.started.empty()) << kept;
    }
}

// The real echo client and a real updater on loopback.
TEST(BootForm, EmptyBoxIsAnUnusableAddress) {
    zvtest::TempDir dir;
    zv::ShellState s;
    zv::Create_Workspace(s, dir.path);
    zv::StringTable t;
    t.Build_Table();
    zvtest::ScriptedPrompter p;
    zv::IcmpEchoClient echo;
    int starts = 0;
    s.Project_Path = s.Projects_Path / "P";
    zv::compile_project(s);
    // No clock is passed here, so the form uses its own.
    zv::BootForm form(t, p, s, echo, [&](const fs::path&, const std::string&, bool) { ++starts; });
    // The empty second box makes "127..0.1", which fails before any echo is sent, so ping_res
    // stays 0.
    form.E_IP = {"127", "", "0", "1"};
    EXPECT_EQ(form.Btn_UpdateClick(), Result::CheckFailed);
    EXPECT_EQ(form.ping_res, 0);
    EXPECT_EQ(p.shown, (std::vector<Shown>{{"error", t[1037] + "\nCause: \"127..0.1\" is not an IPv4 address"}}));
    EXPECT_FALSE(fs::exists(dir / "Ethernet_Update.xml"));
    EXPECT_EQ(starts, 0);
}

TEST(BootForm, UpdaterFindsItsJobOnLoopback) {
    zvtest::TempDir dir;
    zv::ShellState s;
    zv::Create_Workspace(s, dir.path);
    s.Project_Path = s.Projects_Path / "P";
    zv::compile_project(s);
    zv::StringTable t;
    t.Build_Table();
    zvtest::ScriptedPrompter p;
    zv::IcmpEchoClient echo;
    {
        // A single echo to loopback finds out if this host lets the test open an ICMP socket; if
        // not, the test is skipped.
        zv::IcmpEchoClient probe;
        probe.set_host("127.0.0.1");
        try {
            probe.send("127.0.0.1", 400);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no ICMP socket here: " << e.what();
        }
    }
    fs::path updater = dir / "Ethernet_Update.exe";
    // The updater is a shell script that copies the job beside it to seen.xml, so the test can see
    // the file the updater read.
    zvtest::spit(updater, "#!/bin/sh\ncp \"$(dirname \"$0\")/Ethernet_Update.xml\" \"$(dirname \"$0\")/seen.xml\"\n");
    chmod(updater.c_str(), 0755);
    // With the firmware file in place, no warning is shown.
    zvtest::spit(s.Master_Path / "Vir48I15.sim", "firmware");
    zv::BootForm form(t, p, s, echo, [](const fs::path& f, const std::string& a, bool h) {
        zv::Start_Program(f, a, h, 5000);
    });
    form.E_IP = {"127", "0", "0", "1"};
    EXPECT_EQ(form.Btn_UpdateClick(), Result::Answered);
    EXPECT_TRUE(p.shown.empty());
    // seen.xml matching the job shows the job was written before the updater started.
    EXPECT_EQ(zvtest::slurp(dir / "seen.xml"), zvtest::slurp(dir / "Ethernet_Update.xml"));
    EXPECT_EQ(s.Device_IP, "127.0.0.1");
}

// The real client in a namespace of the test's own, with its loopback only: a
// device on no network the host knows fails at once, and the message says why,
// in the language of the table.
TEST(BootForm, TheCauseOfAFailedCheckIsNamed) {
    std::string why;
    // The lambda runs in a fresh network namespace; its string comes back in out, or out is empty
    // and why says why the namespace could not be made.
    auto out = zvtest::in_new_namespace({}, [] {
        zvtest::TempDir dir;
        zv::ShellState s;
        zv::Create_Workspace(s, dir.path);
        zv::StringTable t;
        t.Build_Table();
        // Both lines replace table entries, so the cause prefix and the text for an unreachable
        // network appear in the table's words while the first line stays as built.
        t.apply_line("STR3456 = Ursache: %1");
        t.apply_line("STR3458 = Netzwerk ist nicht erreichbar");
        zvtest::ScriptedPrompter p;
        zv::IcmpEchoClient echo;
        zv::BootForm form(t, p, s, echo, nullptr);
        // Firmware only is selected; no project is compiled in this namespace.
        form.update_option = zv::kFirmwareOnly;
        form.E_IP = {"10", "1", "2", "3"};
        // check is called alone, so the result and the message are tested without writing a job or
        // starting the updater.
        const Result r = form.check();
        return std::string(r == Result::CheckFailed ? "failed|" : "other|") + (p.shown.empty() ? "" : p.shown[0].text);
    }, why);
    if (!out) GTEST_SKIP() << why;
    EXPECT_EQ(*out, "failed|Error!!! Check the Ip Address\nUrsache: Netzwerk ist nicht erreichbar");
}
