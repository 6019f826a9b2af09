#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QClipboard>
#include <QDialog>

#include <pugixml.hpp>

#include "ui/check/check_report.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui/update/boot_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"

namespace fs = std::filesystem;
using zv::WizardButton;

namespace {

// The demo project as the open project of a fresh workspace, with three
// seeded mistakes: device 1 without an address, a module in slot 3 of device 0
// that is not allowed there, and a hand-edited Position of a Master To Slave variable.
struct DemoGui : zvtest::GuiFixture {
    fs::path project = dir / "PROJECTS" / "Demo";
    // `language`: the language file the settings name, copied from the demo.
    explicit DemoGui(const std::string& language = "") {
        fs::create_directories(project);
        fs::copy(fs::path(ZV_SOURCE_DIR) / "demo" / "PROJECTS" / "Demo", project, fs::copy_options::recursive);
        write_settings("Demo", language);
        create();
    }
    void seed_mistakes() {
        edit(project / "PROFINET_Master_Network.xml", "/PROFINET_Master_Network/Network/Device[2]", "IPAddress", "");
        edit(project / "PROFINET_Master_Network.xml", "/PROFINET_Master_Network/Network/Device[1]/Slots/Slot[4]",
             "Module_ID", "MOD_TEL1");
        edit(project / "EtherCAT_Slave.xml", "//EtherCAT_Master_To_Slave/row[3]", "Position", "9");
    }
    static void edit(const fs::path& file, const char* xpath, const char* attr, const char* value) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_comments));
        doc.select_node(xpath).node().attribute(attr).set_value(value);
        ASSERT_TRUE(doc.save_file(file.c_str(), "", pugi::format_raw | pugi::format_no_declaration));
    }
};

// The row of the table whose place column holds `place`; -1 when none.
int row_with(const zv::ui::TFCheckReport& w, const std::string& place) {
    for (int r = 0; r < w.Table->rowCount(); ++r)
        if (w.Table->item(r, 1)->text().toStdString() == place) return r;
    return -1;
}

// Esc in a dialog, as the user leaves it.
void reject(QWidget* w) {
    zvtest::escape(w);
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " stayed open";
}

}  // namespace

TEST(CheckReport, CheckProjectNeedsAProject) {
    zvtest::GuiFixture f;
    f.create();
    EXPECT_EQ(f.main().button(WizardButton::CheckProject)->text().toStdString(), "Check Project");
    zvtest::click(f.main().button(WizardButton::CheckProject));
    ASSERT_EQ(f.prompter.shown.size(), 1u);
    EXPECT_EQ(f.prompter.shown[0], (zvtest::ScriptedPrompter::Shown{"error", f.ctx.String_Table[18]}));
}

TEST(CheckReport, DoubleClickOpensTheDialogWhereTheFindingIsMended) {
    DemoGui f;
    f.seed_mistakes();
    zv::ui::TFCheckReport& w = *f.app.check_report;
    std::vector<std::string> opened;
    int network_row = 0, modules_device = 0;
    int variables_page = -1;
    std::string summary, copied;
    bool close_shown = false;

    zvtest::when_modal([&](QWidget* report) {
        ASSERT_EQ(report, &w);
        summary = w.L_Summary->text().toStdString();
        close_shown = w.Btn_Close->isVisible() && !w.Btn_Yes->isVisible();

        // Device 1 without an address: the network dialog with that device selected.
        zvtest::when_modal([&](QWidget* d) {
            opened.push_back(d->objectName().toStdString());
            network_row = f.app.profinet_network->form().selected_row();
            reject(d);
        });
        zvtest::double_click_cell(w.Table, row_with(w, "PROFINET_Master_Network.xml, device 1 (kd4-axis1), IPAddress"), 2);

        // The module of slot 3: the modules dialog of device 0.
        zvtest::when_modal([&](QWidget* m) {
            opened.push_back(m->objectName().toStdString());
            modules_device = f.app.profinet_network->form().selected_row();
            reject(m);
        });
        zvtest::double_click_cell(w.Table, row_with(w, "PROFINET_Master_Network.xml, device 0 (nx200-line1), slot 3, Module_ID"), 0);

        // The Position: the variables dialog on its Master To Slave page.
        zvtest::when_modal([&](QWidget* d) {
            opened.push_back(d->objectName().toStdString());
            variables_page = f.app.ethercat_slave->PC_Slave->currentIndex();
            reject(d);
        });
        zvtest::double_click_cell(w.Table, row_with(w, "EtherCAT_Slave.xml, Master To Slave, row 3, Position"), 1);

        // A finding without a dialog does nothing.
        const int firmware = row_with(w, "Vir48I15.sim");
        ASSERT_GE(firmware, 0);
        zvtest::double_click_cell(w.Table, firmware, 2);

        zvtest::click(w.Btn_Copy);
        copied = QApplication::clipboard()->text().toStdString();
        zvtest::click(w.Btn_Close);
    });
    zvtest::click(f.main().button(WizardButton::CheckProject));

    EXPECT_EQ(summary, "3 errors, 3 warnings");
    EXPECT_TRUE(close_shown);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"TFPROFINET_Network_Access", "TFPROFINET_Modules_Def", "TFEtherCATSlave"}));
    EXPECT_EQ(network_row, 2);
    EXPECT_EQ(modules_device, 1);
    EXPECT_EQ(variables_page, 1);
    EXPECT_NE(copied.find("error: PROFINET_Master_Network.xml, device 1 (kd4-axis1), IPAddress: "), std::string::npos)
        << copied;
    EXPECT_NE(copied.find("3 errors, 3 warnings\n"), std::string::npos) << copied;
    // Each opening of the network dialog names the module choice it cannot take.
    ASSERT_FALSE(f.prompter.shown.empty());
    for (const auto& shown : f.prompter.shown) {
        EXPECT_EQ(shown.kind, "warning");
        EXPECT_NE(shown.text.find("slot 3: the module MOD_TEL1 is not offered there"), std::string::npos) << shown.text;
    }
}

TEST(CheckReport, UpdateAsksWhenTheCheckFindsErrors) {
    DemoGui f;
    f.seed_mistakes();
    const fs::path bin = f.project / "bin";
    auto any_bank = [&] {
        for (const char* b : {"bank1.bin", "bank2.bin", "bank3.bin"})
            if (fs::exists(bin / b)) return true;
        return false;
    };
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        fs::remove_all(bin);
        std::vector<std::string> shown;
        std::string question;
        bool banks_at_question = true;
        zvtest::when_modal([&](QWidget* report) {
            shown.push_back(report->objectName().toStdString());
            question = f.app.check_report->L_Question->text().toStdString();
            banks_at_question = any_bank();
            if (yes) {
                zvtest::when_modal([&](QWidget* boot) {
                    shown.push_back(boot->objectName().toStdString());
                    reject(boot);
                });
            }
            zvtest::click(yes ? f.app.check_report->Btn_Yes : f.app.check_report->Btn_No);
        });
        zvtest::click(f.main().button(WizardButton::CreateBin));
        QCoreApplication::processEvents();
        EXPECT_EQ(question, "The project has 3 errors. Update the device anyway?");
        const std::vector<std::string> expected =
            yes ? std::vector<std::string>{"TFCheckReport", "TFBoot"} : std::vector<std::string>{"TFCheckReport"};
        EXPECT_EQ(shown, expected);
        // Asked first: the banks are compiled only after Yes.
        EXPECT_FALSE(banks_at_question);
        EXPECT_EQ(any_bank(), yes);
    }

    // Warnings alone: straight to the update dialog.
    DemoGui clean;
    std::string first;
    zvtest::when_modal([&](QWidget* d) {
        first = d->objectName().toStdString();
        reject(d);
    });
    zvtest::click(clean.main().button(WizardButton::CreateBin));
    QCoreApplication::processEvents();
    EXPECT_EQ(first, "TFBoot");
}

TEST(CheckReport, FindingsFollowTheChosenLanguage) {
    DemoGui f("Deutsch");
    ASSERT_EQ(f.ctx.state.Language_Name, "Deutsch");
    f.seed_mistakes();
    zv::ui::TFCheckReport& w = *f.app.check_report;
    std::map<std::string, std::string> messages;  // place -> message
    std::string summary;
    zvtest::when_modal([&](QWidget*) {
        for (int r = 0; r < w.Table->rowCount(); ++r)
            messages[w.Table->item(r, 1)->text().toStdString()] = w.Table->item(r, 2)->text().toStdString();
        summary = w.L_Summary->text().toStdString();
        zvtest::click(w.Btn_Close);
    });
    zvtest::click(f.main().button(WizardButton::CheckProject));

    EXPECT_EQ(summary, "3 Fehler, 3 Warnungen");
    // A text alone, one with values, and the places' own words.
    EXPECT_EQ(messages["PROFINET_Master_Network.xml, Gerät 1 (kd4-axis1), IPAddress"],
              "Das Gerät hat keine IP-Adresse; es würde als 0.0.0.0 angesprochen.");
    EXPECT_EQ(messages["PROFINET_Master_Network.xml, Gerät 0 (nx200-line1), Slot 3, Module_ID"],
              "Das Modul MOD_TEL1 ist in Slot 3 nicht zulässig.");
    const std::string position = messages["EtherCAT_Slave.xml, Master an Slave, Zeile 3, Position"];
    EXPECT_TRUE(position.starts_with("Position ist \"9\"; der Variablendialog berechnet ")) << position;
}

// Check Project grows and shrinks with its window: at any size its buttons
// stay inside it, and no place or message is cut: places fit their column,
// messages wrap and their rows are as high as the wrapped text.
TEST(CheckReport, FollowsTheWindowAndCutsNoText) {
    DemoGui f;
    f.seed_mistakes();
    auto& w = *f.app.check_report;
    auto nothing_cut = [&] {
        const QFontMetrics fm(w.Table->font());
        for (int r = 0; r < w.Table->rowCount(); ++r) {
            const QString place = w.Table->item(r, 1)->text(), message = w.Table->item(r, 2)->text();
            const int place_w = w.Table->columnWidth(1) - 8, message_w = w.Table->columnWidth(2) - 8;
            const int need = std::max(fm.boundingRect(0, 0, place_w, 10000, Qt::TextWordWrap, place).height(),
                                      fm.boundingRect(0, 0, message_w, 10000, Qt::TextWordWrap, message).height());
            EXPECT_GE(w.Table->rowHeight(r), need) << message.toStdString();
            // A place is one line at the window's first size.
            if (w.width() >= 900) {
                EXPECT_LE(fm.horizontalAdvance(place), place_w) << place.toStdString();
            }
        }
    };
    auto buttons_inside = [&] {
        for (QPushButton* b : {w.Btn_Copy, w.Btn_Close})
            EXPECT_TRUE(w.rect().contains(b->geometry())) << b->objectName().toStdString() << " at " << w.width() << "x"
                                                          << w.height();
        EXPECT_GE(w.Table->viewport()->height(), 5 * w.Table->verticalHeader()->defaultSectionSize());
    };
    zvtest::when_modal([&](QWidget* m) {
        ASSERT_EQ(m, &w);
        ASSERT_GE(w.Table->rowCount(), 3);
        nothing_cut();
        buttons_inside();
        const QRect table = w.Table->geometry();
        zvtest::resize_window(&w, w.size() + QSize(300, 200));
        EXPECT_EQ(w.Table->width(), table.width() + 300);
        EXPECT_EQ(w.Table->height(), table.height() + 200);
        nothing_cut();
        buttons_inside();
        zvtest::resize_window(&w, w.minimumSize());
        nothing_cut();
        buttons_inside();
        zvtest::click(w.Btn_Close);
    });
    zvtest::click(f.main().button(WizardButton::CheckProject));
}
