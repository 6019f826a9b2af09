// The IO Check window against the real p-net device: opened from the network
// dialog with a click, outputs typed while it runs, inputs shown live, and
// closing it releases the connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "common/pnet_peer.h"
#include "shell/workspace.h"
#include "ui/iocheck/io_check_window.h"
#include "ui/profinet/network_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::ui::TFIO_Check;

namespace {

const std::string kCli = std::string(ZV_BIN_DIR) + "/zevirovave-cli";

// Pumps Qt events in slices of up to 20 ms until done() holds or ms milliseconds pass. The
// window's timers and signals only run while events are pumped, so a plain sleep would never see a
// step or an input change. The final call to done() lets a success that lands just at the deadline
// still count.
bool wait_for(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Matches by substring in any item of LB_Steps, so a step's text only needs to contain the words
// asked for.
bool has_step(TFIO_Check* w, const QString& text) {
    for (int i = 0; i < w->LB_Steps->count(); ++i)
        if (w->LB_Steps->item(i)->text().contains(text)) return true;
    return false;
}

// Column 0 holds the place as "slot.subslot", for example "3.1", and column 1 holds its input
// bytes as hex. An empty string means no row has that place.
QString input_hex(TFIO_Check* w, const QString& place) {
    for (int r = 0; r < w->ACG_Inputs->rowCount(); ++r)
        if (w->ACG_Inputs->item(r, 0)->text() == place) return w->ACG_Inputs->item(r, 1)->text();
    return {};
}

struct IoCheckGui : zvtest::GuiFixture {
    zvtest::PnetLink link;
    fs::path project;

    void make_project() {
        ASSERT_TRUE(link.build()) << link.problem();
        project = dir / "PROJECTS" / "P";
        for (std::vector<std::string> a :
             {std::vector<std::string>{"new-project", "--workspace", dir.path.string(), "P"},
              {"network", "add", project.string(), link.device_gsdml().string(), "--name-of-station", "rt-labs-dev",
               "--ip", "10.7.0.2"},
              {"network", "device", project.string(), "0", "--update-time", "32"},
              {"network", "plug", project.string(), "0", "1", "IDM_30"},
              {"network", "plug", project.string(), "0", "2", "IDM_31"},
              {"network", "plug", project.string(), "0", "3", "IDM_40"},
              {"network", "set", project.string(), "0", "3", "1", "Gain", "3"}}) {
            a.insert(a.begin(), kCli);
            zvtest::RunResult r = zvtest::run_program(a);
            ASSERT_EQ(r.code, 0) << r.err;
        }
        // The window is created only after the project exists, and state is pointed at it before
        // Set_Files runs.
        create();
        ctx.state.Project_Path = project;
        ctx.state.Project_Name = "P";
        zv::Set_Files(ctx.state);
    }
};

}  // namespace

TEST(IoCheckWindow, RunsFromTheNetworkDialogSendsTypedOutputsAndReleasesOnClose) {
    IoCheckGui f;
    if (!f.link.problem().empty()) GTEST_SKIP() << f.link.problem();
    ASSERT_TRUE(f.link.start_device("rt-labs-dev")) << f.link.problem();
    f.make_project();
    // A fatal ASSERT inside make_project returns only from that function, so the test must check
    // for it and stop here itself.
    if (HasFatalFailure()) return;
    auto inside = f.link.enter_controller();
    ASSERT_TRUE(inside->ok());

    auto& net = *f.app.profinet_network;
    bool ran = false;
    // The callback runs once the next modal dialog shows, which is the network dialog opened by
    // the wizard click below.
    zvtest::when_modal([&](QWidget* n) {
        ASSERT_EQ(n, &net);
        zvtest::activate(n);
        zvtest::click(net.Btn_IO_Check);  // the first device is selected
        TFIO_Check* w = net.findChild<TFIO_Check*>();
        ASSERT_NE(w, nullptr);
        zvtest::activate(w);
        ran = true;
        // The interface with an address in the device's subnet is the one offered.
        EXPECT_EQ(w->CB_Interface->currentText(), "c0");
        EXPECT_TRUE(w->L_Warning->text().contains("Outputs go to a real device"));
        // Both outputs are checked with count first, because E_Outputs is keyed by {slot, subslot}
        // and operator[] would insert a missing key.
        ASSERT_TRUE(w->E_Outputs.count({3, 1}));
        ASSERT_TRUE(w->E_Outputs.count({2, 1}));
        zvtest::retype(w->E_Outputs[{3, 1}], "00 00 00 00 00 00 00 05");
        // Return commits the typed bytes to the output.
        QTest::keyClick(w->E_Outputs[{3, 1}], Qt::Key_Return);
        zvtest::retype(w->E_Outputs[{2, 1}], "80");
        QTest::keyClick(w->E_Outputs[{2, 1}], Qt::Key_Return);
        zvtest::click(w->Btn_Start);

        // Steps show as they happen, while the window stays responsive.
        EXPECT_TRUE(wait_for([&] { return has_step(w, "The device says it is ready."); }, 20000));
        EXPECT_TRUE(has_step(w, "Record 125 of slot 3 subslot 1 (4 bytes): accepted."));
        // The echo of 5 times the gain of 3.
        EXPECT_TRUE(wait_for([&] { return input_hex(w, "3.1") == "00 00 00 00 00 00 00 0F"; }, 5000))
            << input_hex(w, "3.1").toStdString();
        // An output typed while it runs is sent from then on: 7 x 3 = 21.
        zvtest::retype(w->E_Outputs[{3, 1}], "00 00 00 00 00 00 00 07");
        QTest::keyClick(w->E_Outputs[{3, 1}], Qt::Key_Return);
        // 0x15 is 21.
        EXPECT_TRUE(wait_for([&] { return input_hex(w, "3.1") == "00 00 00 00 00 00 00 15"; }, 5000))
            << input_hex(w, "3.1").toStdString();
        EXPECT_NE(zvtest::slurp(f.link.device_dir() / "leds.log").find("led 1 1"), std::string::npos);

        // QPointer turns null once the window is deleted, so this shows that Close destroys the
        // window rather than only hiding it.
        QPointer<TFIO_Check> alive(w);
        zvtest::click(w->Btn_Close);
        zvtest::settle();
        EXPECT_TRUE(alive.isNull());
        // Cancelling the network dialog ends its modal loop, so the wizard click returns.
        zvtest::click(net.Btn_Cancel);
    });
    zvtest::click(f.main().button(zv::WizardButton::PROFINET_Master_Access));
    EXPECT_TRUE(ran);
    // The controller that was entered is released only now, after the window has closed.
    inside.reset();

    // Released: the device takes a new connection at once.
    zvtest::RunResult again = f.link.run_controller({kCli, "iocheck", f.project.string(), "--interface", "c0",
                                                     "--device", "0", "--seconds", "1"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
}
