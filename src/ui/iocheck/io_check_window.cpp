/*
 * Runs a live IO check of one project device. The constructor compiles the device's plan from the
 * saved project. From that plan it adds an input-table row for each submodule with inputs and a
 * hex field for each submodule with outputs. Start checks every output field, builds the options
 * and runs an iocheck::IoCheck on its own std::thread. That thread posts each step line back to
 * the window with queued calls. A 100 ms QTimer reads live_inputs into the table and stops once
 * finished_ is set. Closing or destroying the window stops the check and joins the thread.
 */
#include "ui/iocheck/io_check_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "dcp/dcp_wire.h"
#include "iocheck/pnio_text.h"
#include "text/error.h"
#include "text/text_util.h"
#include "ui/shell/qt_util.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {

namespace {

// The check runs until the window closes.
constexpr int kWindowSeconds = 24 * 3600;

// Formats as slot.subslot; for example {1, 2} gives "1.2".
std::string place(std::pair<std::uint16_t, std::uint16_t> k) {
    return std::to_string(k.first) + "." + std::to_string(k.second);
}

// Writes each byte most significant bit first, with bytes separated by a space. For example {0xA5,
// 0x01} gives "10100101 00000001". Empty input gives "".
std::string bits(const iocheck::Bytes& b) {
    std::string s;
    for (std::uint8_t v : b) {
        if (!s.empty()) s += ' ';
        for (int i = 7; i >= 0; --i) s += (v >> i) & 1 ? '1' : '0';
    }
    return s;
}

}  // namespace

TFIO_Check::TFIO_Check(GuiApp& app, QWidget* parent, const std::string& device, const std::string& interface)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      app_(app),
      device_(device) {
    setObjectName("TFIO_Check");
    // Closing deletes the window, so the destructor's stop_and_wait also runs then.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 620);
    auto* root = new QVBoxLayout(this);
    L_Warning = make_label(this, "L_Warning", true);
    L_Warning->setWordWrap(true);
    root->addWidget(L_Warning);

    auto* top = new QHBoxLayout;
    L_Interface = make_label(this, "L_Interface");
    CB_Interface = new QComboBox(this);
    CB_Interface->setObjectName("CB_Interface");
    CB_Interface->setMinimumWidth(220);
    Btn_Start = make_button(this, "Btn_Start", 120, 30);
    top->addWidget(L_Interface);
    top->addWidget(CB_Interface);
    top->addWidget(Btn_Start);
    top->addStretch();
    root->addLayout(top);

    LB_Steps = new QListWidget(this);
    LB_Steps->setObjectName("LB_Steps");
    LB_Steps->setWordWrap(true);
    root->addWidget(LB_Steps, 2);

    L_Inputs = make_label(this, "L_Inputs", true);
    root->addWidget(L_Inputs);
    // The four columns hold the place, the hex value, the bits and the status.
    ACG_Inputs = new QTableWidget(0, 4, this);
    ACG_Inputs->setObjectName("ACG_Inputs");
    ACG_Inputs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_Inputs->verticalHeader()->hide();
    // Headers and values are never cut, in any language or data length.
    for (int c = 0; c < 3; ++c) ACG_Inputs->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    ACG_Inputs->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(ACG_Inputs, 1);

    L_Outputs = make_label(this, "L_Outputs", true);
    root->addWidget(L_Outputs);
    auto* outputs = new QGridLayout;
    root->addLayout(outputs);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Btn_Close = make_button(this, "Btn_Close", 120, 30);
    bottom->addWidget(Btn_Close);
    root->addLayout(bottom);

    // The plan comes from the saved project, compiled in memory; the fields
    // follow its submodules.
    try {
        // If the plan cannot be built, its error shows in the step list and Start stays disabled.
        // plan_ also stays empty, so Start would return early anyway.
        plan_ = iocheck::plan_project_device(app_.ctx.state, device_);
    } catch (const std::exception& e) {
        LB_Steps->addItem(QString::fromUtf8(e.what()));
        Btn_Start->setEnabled(false);
    }
    if (plan_) {
        int row = 0;
        for (const auto& s : plan_->plan.submodules) {
            // show_inputs fills these rows by position, in the order of the plan's submodules.
            if (s.in_offset && s.in_length > 0) {
                const int r = ACG_Inputs->rowCount();
                ACG_Inputs->insertRow(r);
                ACG_Inputs->setItem(r, 0, new QTableWidgetItem(qs(place({s.slot, s.subslot}))));
                for (int c = 1; c < 4; ++c) ACG_Inputs->setItem(r, c, new QTableWidgetItem);
            }
            if (s.out_offset && s.out_length > 0) {
                const std::pair<std::uint16_t, std::uint16_t> key{s.slot, s.subslot};
                auto* label = new QLabel(qs(place(key)), this);
                // Each output field starts with out_length zero bytes.
                auto* edit = new QLineEdit(qs(iocheck::hex_bytes(iocheck::Bytes(s.out_length, 0))), this);
                // The name carries the slot and subslot, for example "E_Output_1_2".
                edit->setObjectName(qs("E_Output_" + std::to_string(s.slot) + "_" + std::to_string(s.subslot)));
                outputs->addWidget(label, row, 0);
                outputs->addWidget(edit, row, 1);
                ++row;
                E_Outputs[key] = edit;
                connect(edit, &QLineEdit::editingFinished, this, [this, key] { output_edited(key); });
            }
        }
    }
    // The interfaces that are up; first one with an address in the device's subnet.
    for (const auto& i : dcp::list_interfaces()) CB_Interface->addItem(qs(i.name));
    if (!interface.empty() && CB_Interface->findText(qs(interface)) >= 0)
        CB_Interface->setCurrentIndex(CB_Interface->findText(qs(interface)));
    else if (plan_)
        for (const auto& i : dcp::list_interfaces())
            if (iocheck::address_for(i, plan_->plan.ip)) CB_Interface->setCurrentIndex(CB_Interface->findText(qs(i.name)));

    // The table is refreshed every 100 ms once Start has run.
    live_ = new QTimer(this);
    live_->setInterval(100);
    connect(live_, &QTimer::timeout, this, &TFIO_Check::show_inputs);
    connect(Btn_Start, &QPushButton::clicked, this, &TFIO_Check::Start);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::close);
    Set_Lang();
}

// A std::thread that is still joinable when destroyed calls std::terminate, so the thread is
// joined here.
TFIO_Check::~TFIO_Check() { stop_and_wait(); }

void TFIO_Check::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(format_args(t[3362], {device_})));
    L_Warning->setText(qs(t[3346]));
    L_Interface->setText(qs(t[3347]));
    Btn_Start->setText(qs(t[3348]));
    L_Inputs->setText(qs(t[3349]));
    L_Outputs->setText(qs(t[3351]));
    Btn_Close->setText(qs(t[3352]));
    ACG_Inputs->setHorizontalHeaderLabels({qs(t[3353]), qs(t[3354]), qs(t[3355]), qs(t[3356])});
}

// The length comes from the matching submodule's out_length, and is 0 when no submodule matches.
// Text that does not parse, or that gives more bytes than the length, is rejected; with tell, an
// error box names the slot, subslot, length and text. Shorter input is padded with zero bytes at
// the end; for example, two parsed bytes with a length of 4 gain two zeros.
std::optional<iocheck::Bytes> TFIO_Check::output_value(std::pair<std::uint16_t, std::uint16_t> key, bool tell) {
    const std::string text = ss(E_Outputs[key]->text());
    std::uint16_t length = 0;
    for (const auto& s : plan_->plan.submodules)
        if (s.slot == key.first && s.subslot == key.second) length = s.out_length;
    auto v = iocheck::parse_hex(text);
    if (!v || v->size() > length) {
        if (tell)
            AppPrompter(app_, this).error(format_args(app_.ctx.String_Table[3359],
                                                      {std::to_string(key.first), std::to_string(key.second),
                                                       std::to_string(length), text}));
        return std::nullopt;
    }
    v->resize(length, 0);
    return v;
}

void TFIO_Check::output_edited(std::pair<std::uint16_t, std::uint16_t> key) {
    auto v = output_value(key, true);
    // Before Start there is no check_, so the edit is only validated.
    if (v && check_) check_->set_output(key.first, key.second, *v);
}

void TFIO_Check::Start() {
    // worker_ stays joinable until it is joined, so after the first start this returns even once
    // the check has finished.
    if (!plan_ || worker_.joinable()) return;
    iocheck::IoCheckOptions o;
    o.interface = ss(CB_Interface->currentText());
    o.seconds = kWindowSeconds;
    o.allowed_reductions = plan_->allowed_reductions;
    o.mask = plan_->mask;
    o.gateway = plan_->gateway;
    for (const auto& [key, edit] : E_Outputs) {
        auto v = output_value(key, true);
        // One invalid field stops Start before any control is disabled.
        if (!v) return;
        o.outputs[key] = *v;
    }
    Btn_Start->setEnabled(false);
    CB_Interface->setEnabled(false);
    LB_Steps->clear();
    check_ = std::make_unique<iocheck::IoCheck>(plan_->plan, o, app_.ctx.String_Table);
    finished_ = false;
    // The thread gets a raw pointer. check_ stays owned by the window, and the window joins the
    // thread before it is destroyed.
    worker_ = std::thread([this, check = check_.get()] {
        auto post = [this](const std::string& s) {
            // The step text is copied into a queued call, so the list is changed only on the
            // user-interface thread and the worker never waits on it.
            QMetaObject::invokeMethod(this, [this, s] { LB_Steps->addItem(QString::fromUtf8(s.c_str())); },
                                      Qt::QueuedConnection);
        };
        try {
            const iocheck::IoCheckReport r = check->run(post);
            post(app_.ctx.String_Table[r.accepted() ? 3339 : 3340]);
        } catch (const std::exception& e) {
            post(e.what());
        }
        // finished_ is atomic because show_inputs and running() read it on the user-interface
        // thread.
        finished_ = true;
    });
    live_->start();
}

void TFIO_Check::show_inputs() {
    if (!check_) return;
    const StringTable& t = app_.ctx.String_Table;
    int row = 0;
    for (const auto& in : check_->live_inputs()) {
        // Inputs beyond the table's rows are ignored.
        if (row >= ACG_Inputs->rowCount()) break;
        ACG_Inputs->item(row, 1)->setText(qs(iocheck::hex_bytes(in.last)));
        ACG_Inputs->item(row, 2)->setText(qs(bits(in.last)));
        // The status stays blank until any IOPS value has been seen.
        ACG_Inputs->item(row, 3)->setText(in.iops_seen.empty() ? QString()
                                                                : qs(t[in.iops == iocheck::kIoxsGood ? 3357 : 3358]));
        ++row;
    }
    // The table gets one last refresh in the same tick that stops the timer.
    if (finished_) live_->stop();
}

void TFIO_Check::stop_and_wait() {
    // The stop is requested before the join, so that run can return. Both steps do nothing if no
    // check was started.
    if (check_) check_->stop();
    if (worker_.joinable()) worker_.join();
}

void TFIO_Check::closeEvent(QCloseEvent* e) {
    // The release goes out before the window is gone.
    stop_and_wait();
    live_->stop();
    QDialog::closeEvent(e);
}

}  // namespace zv::ui
