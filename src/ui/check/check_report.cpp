/*
 * A modal dialog that lists a project check's findings in a sortable, read-only table, with a bold
 * summary of counts and buttons to copy the report or close it. show_report stores a report and an
 * optional question and fill rebuilds everything from them. A question turns the dialog into a
 * Yes/No prompt, which confirm_update_after_check uses to gate an update while errors remain. A
 * double click maps the clicked row back to its finding through an index kept on the severity
 * item, and create_check_window wires this to open_mending_dialog and then runs the check again.
 */
#include "ui/check/check_report.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "profinet/network_file.h"
#include "shell/product.h"
#include "text/text_util.h"
#include "ui/ethercat/group_dialog.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui/params/par_gen_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_util.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 480;
// The finding's index is kept on each column-0 item, because sorting moves rows away from report
// order.
constexpr int kIndexRole = Qt::UserRole + 1;

}  // namespace

// Every widget is made before Set_Lang sets their texts; show_report({}) then starts with an empty
// table and no question.
TFCheckReport::TFCheckReport(GuiApp& app) : QDialog(nullptr, kTableDialogFlags), app_(app) {
    setObjectName("TFCheckReport");
    setModal(true);
    resize(kWidth, kHeight);

    // Laid out, so the table and the buttons follow the window's size.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 6, 10, 10);
    auto* title = new QHBoxLayout;
    L_SW_Code = make_sw_code_label(this);
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    L_SW_Desc = make_label(this, "L_SW_Desc", true);
    title->addWidget(L_SW_Code);
    title->addSpacing(20);
    title->addWidget(L_SW_Desc, 1);
    root->addLayout(title);

    Table = new QTableWidget(0, 3, this);
    Table->setObjectName("Table");
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    // Long places and messages wrap inside the window's width; each row is as
    // high as its text.
    Table->setWordWrap(true);
    Table->setTextElideMode(Qt::ElideNone);
    Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table->setColumnWidth(0, 100);
    Table->setColumnWidth(1, 320);
    keep_rows_visible(Table);
    // Sorted only when the user clicks a header: at first in the check's order.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* it = Table->item(row, 0);
        if (!it || !open_finding) return;
        const int i = it->data(kIndexRole).toInt();
        if (i < 0 || i >= static_cast<int>(report_.findings.size())) return;
        // Copied out, because open_finding runs show_report, which replaces report_ while f is
        // still in use.
        const Finding f = report_.findings[static_cast<size_t>(i)];
        open_finding(f);
    });
    root->addWidget(Table, 1);

    L_Summary = new QLabel(this);
    L_Summary->setObjectName("L_Summary");
    QFont bold = L_Summary->font();
    bold.setBold(true);
    L_Summary->setFont(bold);
    root->addWidget(L_Summary);
    L_Question = new QLabel(this);
    L_Question->setObjectName("L_Question");
    L_Question->setWordWrap(true);
    root->addWidget(L_Question);

    auto* buttons = new QHBoxLayout;
    Btn_Copy = make_button(this, "Btn_Copy", 150, 34);
    Btn_No = make_button(this, "Btn_No", 130, 34);
    Btn_Yes = make_button(this, "Btn_Yes", 130, 34);
    Btn_Close = make_button(this, "Btn_Close", 130, 34);
    buttons->addWidget(Btn_Copy);
    buttons->addStretch(1);
    buttons->addWidget(Btn_No);
    buttons->addWidget(Btn_Yes);
    buttons->addWidget(Btn_Close);
    root->addLayout(buttons);
    // The copied text is the report's own text followed by the summary line.
    connect(Btn_Copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(
                qs(report_text(report_, app_.ctx.String_Table) + ss(L_Summary->text()) + "\n"));
            });
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    // No and Close both reject, so only Yes gives the Accepted that confirm_update_after_check
    // tests.
    connect(Btn_No, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Yes, &QPushButton::clicked, this, &QDialog::accept);
    Set_Lang();
    show_report({});
}

void TFCheckReport::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[3202]));
    L_SW_Desc->setText(qs(t[3203]));
    Table->setHorizontalHeaderLabels({qs(t[3204]), qs(t[3205]), qs(t[3206])});
    Table->setToolTip(qs(t[3217]));
    Btn_Copy->setText(qs(t[3211]));
    Btn_Copy->setToolTip(qs(t[3212]));
    Btn_Close->setText(qs(t[3213]));
    Btn_Yes->setText(qs(t[3215]));
    Btn_No->setText(qs(t[3216]));
    // Refilling brings the severity texts and the summary into the new language.
    fill();
}

void TFCheckReport::show_report(const CheckReport& r, const std::string& question) {
    report_ = r;
    question_ = question;
    // An empty question shows Close alone; a question shows it with Yes and No.
    fill();
}

void TFCheckReport::fill() {
    const StringTable& t = app_.ctx.String_Table;
    // With sorting on, setItem can move a row while it is still being filled, so sorting stays off
    // until every row is complete.
    Table->setSortingEnabled(false);
    Table->clearContents();
    Table->setRowCount(static_cast<int>(report_.findings.size()));
    for (size_t i = 0; i < report_.findings.size(); ++i) {
        const Finding& f = report_.findings[i];
        const bool error = f.severity == Severity::Error;
        auto* sev = new QTableWidgetItem(
            style()->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning),
            qs(t[error ? 3207 : 3208]));
        sev->setData(kIndexRole, static_cast<int>(i));
        const int row = static_cast<int>(i);
        Table->setItem(row, 0, sev);
        Table->setItem(row, 1, new QTableWidgetItem(qs(place_text(f.where, t))));
        auto* msg = new QTableWidgetItem(qs(f.message));
        msg->setToolTip(qs(f.message));
        Table->setItem(row, 2, msg);
    }
    Table->setSortingEnabled(true);
    // Severity and place as wide as their texts (a place wraps beyond 460
    // pixels); the message takes the rest of the width and wraps.
    Table->resizeColumnToContents(0);
    const QFontMetrics fm(Table->font());
    // Starts at the header's width; each place text gets 16 pixels of padding, and the width is
    // capped at 460 so longer places wrap.
    int place = Table->horizontalHeader()->sectionSizeHint(1);
    for (int r = 0; r < Table->rowCount(); ++r)
        place = std::max(place, fm.horizontalAdvance(Table->item(r, 1)->text()) + 16);
    Table->setColumnWidth(1, std::min(place, 460));
    // Texts 3209 and 3210 carry a "%d" that receives the counts.
    L_Summary->setText(qs(format_d(t[3209], report_.errors()) + ", " + format_d(t[3210], report_.warnings())));
    L_Question->setText(qs(question_));
    const bool asking = !question_.empty();
    L_Question->setVisible(asking);
    Btn_Yes->setVisible(asking);
    Btn_No->setVisible(asking);
    Btn_Close->setVisible(!asking);
}

namespace {

// Opens the dialog where a finding can be mended; false when there is none.
bool open_mending_dialog(GuiApp& app, QWidget* parent, const Finding& f) {
    const FindingPlace& w = f.where;
    // The dialog is reparented to the report window for the run so that it opens above it, then
    // returned to the main window.
    auto with_parent = [&](QDialog* d, const std::function<void()>& run) {
        d->setParent(parent, d->windowFlags());
        run();
        d->setParent(app.main_window, d->windowFlags());  // the windows belong to the main window
    };
    if (w.file == kNetworkFileName && w.device) {
        TFPROFINET_Network_Access& net = *app.profinet_network;
        // The device's row in the network dialog is one past its index: device 0 is row 1.
        const int row = *w.device + 1;
        if (w.slot) {
            // The modules dialog of that device; its OK saves the network as the
            // network dialog's OK would.
            with_parent(&net, [&] {
                net.prepare();
                net.select_row(row);
                // Resetting the result first means an Accepted left over from an earlier run
                // cannot trigger the save.
                app.profinet_modules->setResult(QDialog::Rejected);
                net.Modules_Definition();
                if (app.profinet_modules->result() == QDialog::Accepted) net.Btn_OKClick();
            });
            return true;
        }
        // The row can only be selected once the dialog is on screen, so the selection waits for
        // on_shown.
        net.on_shown = [&net, row] { net.select_row(row); };
        with_parent(&net, [&] { net.exec(); });
        return true;
    }
    if (w.file == "EtherCAT_Slave.xml") {
        TFEtherCATSlave& d = *app.ethercat_slave;
        with_parent(&d, [&] {
            // When prepare fails nothing is shown, yet true is still returned and the report is
            // refreshed.
            if (!d.prepare()) return;
            const bool mtos = w.direction == kMasterToSlave;
            d.PC_Slave->setCurrentIndex(mtos ? 1 : 0);
            GridView* v = mtos ? d.ASG_MasterSlave : d.ASG_SlaveMaster;
            // The finding's row counts from 1, the model's from 0: row 1 is model row 0.
            if (w.row && v->model()) v->setCurrentIndex(v->model()->index(*w.row - 1, 0));
            d.exec();
        });
        return true;
    }
    if (w.file == "EtherCAT_Slave_Group.xml") {
        TFEtherCATSlave_Group& d = *app.ethercat_group;
        with_parent(&d, [&] {
            if (d.prepare()) d.exec();
        });
        return true;
    }
    if (w.file == "ParGen.xml") {
        TFParGen& d = *app.par_gen;
        with_parent(&d, [&] {
            try {
                d.load();
            } catch (const std::exception& e) {
                // A load failure is shown as an error above the report, and the dialog is not
                // opened.
                app.prompter(parent).error(e.what());
                return;
            }
            d.exec();
        });
        return true;
    }
    // For any other file there is no dialog, and the report stays as it was.
    return false;
}

}  // namespace

void create_check_window(GuiApp& app) {
    app.check_report = new TFCheckReport(app);
    app.add_lang_window(app.check_report);
    TFCheckReport& w = *app.check_report;
    // Keeps asking when the dialog already was, with the question showing the new error count.
    w.open_finding = [&app, &w](const Finding& f) {
        // After mending, the report shows the project as it is now.
        if (!open_mending_dialog(app, &w, f)) return;
        const CheckReport r = check_project(app.ctx.state, app.ctx.String_Table);
        w.show_report(r, w.asking() ? format_d(app.ctx.String_Table[3214], r.errors()) : "");
    };
    // Run from the menu, the dialog asks no question and shows only Close.
    app.main_window->actions[WizardAction::CheckProject] = [&app, &w] {
        w.show_report(check_project(app.ctx.state, app.ctx.String_Table));
        w.setParent(app.main_window, w.windowFlags());
        w.exec();
    };
    // Fills the dialog for a screenshot and hands it back without running it.
    app.shots.push_back({"check_report", [&app, &w] {
                             w.show_report(check_project(app.ctx.state, app.ctx.String_Table));
                             return static_cast<QWidget*>(&w);
                         }});
}

void delete_check_window(GuiApp& app) {
    delete app.check_report;
    app.check_report = nullptr;
}

// With no errors it returns true without showing anything, so warnings alone never ask. Otherwise
// only Yes lets the update go on.
bool confirm_update_after_check(GuiApp& app) {
    const CheckReport r = check_project(app.ctx.state, app.ctx.String_Table);
    if (r.errors() == 0) return true;
    TFCheckReport& w = *app.check_report;
    w.show_report(r, format_d(app.ctx.String_Table[3214], r.errors()));
    w.setParent(app.main_window, w.windowFlags());
    return w.exec() == QDialog::Accepted;
}

}  // namespace zv::ui
