/*
 * Builds the modal update dialog by hand: a title band, four address boxes, the option list with
 * Read Back, Cancel and Update, and a result line, with every text taken from BootForm. The dialog
 * is a thin shell over BootForm. On show and on each Update click it copies widget values into the
 * form's public fields, calls the form, and copies values back. The form reaches message boxes,
 * the echo client and the clock through one Forward object, so tests can swap the client and clock
 * after construction. When the form asks for the updater, the dialog runs the test's start_program
 * if one is set, else run_updater, which shows a busy window and writes how the run ended into
 * L_Update_Result.
 */
#include "ui/update/boot_dialog.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>

#include "shell/product.h"
#include "shell/start_program.h"
#include "ui/shell/busy_indicator.h"
#include "ui/shell/qt_util.h"

namespace zv::ui {
namespace {

// Bands from the top: title, address, options, buttons.
constexpr int kWidth = 449;
// The bands stack from the top, and the dialog height is their sum: 72 + 64 + 88 + 56 + 30 = 310
// pixels.
constexpr int kTitleBand = 72;
constexpr int kAddressBand = 64;
constexpr int kOptionsBand = 88;
constexpr int kButtonsBand = 56;
constexpr int kResultBand = 30;  // how the last update ended

// Repaints only: the configurator takes no input while it waits.
void repaint_only() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

// The form talks to whatever the dialog uses at the moment of the call: the
// app's message boxes, and the echo client and clock a test may have put in.
struct TFBoot::Forward : Prompter, EchoClient, Clock {
    // Forward is owned by the dialog through forward_, so this reference lives exactly as long as
    // the Forward object does.
    TFBoot& dlg;
    IcmpEchoClient icmp;
    // The form holds references to this Forward object and never to echo or clock. That is why
    // set_echo_client and set_clock still reach the form after it has been built. icmp is the
    // fallback that these pointers return to.
    EchoClient* echo = &icmp;
    Clock* clock = &steady_clock_ms();
    explicit Forward(TFBoot& d) : dlg(d) {}
    // app_ is read again on every call, so each message goes to whatever prompter the app hands
    // out at that moment, parented to the dialog.
    void error(const std::string& t) override { dlg.app_.prompter(&dlg).error(t); }
    void warning(const std::string& t) override { dlg.app_.prompter(&dlg).warning(t); }
    void information(const std::string& t) override { dlg.app_.prompter(&dlg).information(t); }
    bool confirm(const std::string& t) override { return dlg.app_.prompter(&dlg).confirm(t); }
    // Calls go straight to the current client, so an EchoError it throws reaches Send_Ping
    // unchanged.
    void set_host(const std::string& h) override { echo->set_host(h); }
    EchoReply send(const std::string& d, int w) override { return echo->send(d, w); }
    std::int64_t now_ms() override { return clock->now_ms(); }
    void sleep_ms(int ms) override { clock->sleep_ms(ms); }
};

// forward_ is created in the initializer list because the form, built in the body, takes it three
// times: as Prompter, as EchoClient and as Clock.
TFBoot::TFBoot(GuiApp& app) : QDialog(nullptr, kFixedDialogFlags), app_(app), forward_(std::make_unique<Forward>(*this)) {
    form_ = std::make_unique<BootForm>(app.ctx.String_Table, *forward_, app.ctx.state, *forward_,
                                       [this](const std::filesystem::path& f, const std::string& p, bool h) {
                                           // start_program is tested on each call and not at
                                           // construction, so a test may set it at any time before
                                           // Update is clicked. When it is empty, the real updater
                                           // runs.
                                           if (start_program)
                                               start_program(f, p, h);
                                           else
                                               run_updater(f, p, h);
                                       },
                                       *forward_);
    // The form's ping waits call this function, so the dialog keeps repainting during the check
    // without taking clicks or keys.
    form_->process_messages = repaint_only;

    setObjectName("TFBoot");
    setModal(true);
    setFixedSize(kWidth, kTitleBand + kAddressBand + kOptionsBand + kButtonsBand + kResultBand);

    L_SW_Code = make_sw_code_label(this);
    L_SW_Code->setGeometry(10, 8, 250, 36);
    L_SW_Desc = make_sw_desc_label(this, kWidth - 20);

    // y walks down the bands, and each widget sits at a fixed offset below it; the address boxes,
    // for example, start at 72 + 28 = 100.
    int y = kTitleBand;
    L_IP_Address = new QLabel(this);
    L_IP_Address->setObjectName("L_IP_Address");
    L_IP_Address->setGeometry(10, y + 4, kWidth - 20, 20);
    const char* names[] = {"E_IP1", "E_IP2", "E_IP3", "E_IP4"};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = new QLineEdit("0", this);
        e->setObjectName(names[i]);
        // The boxes are 48 pixels wide and 62 apart, so box i starts at 10 + 62i: 10, 72, 134 and
        // 196.
        e->setGeometry(10 + i * 62, y + 28, 48, 26);
        e->setAlignment(Qt::AlignCenter);
        // Every key typed into a box goes through eventFilter first, which is where '.' is turned
        // into a move to the next box.
        e->installEventFilter(this);
        E_IP[i] = e;
        if (i < 3) {
            auto* dot = new QLabel(".", this);
            // Each dot fills the 10-pixel gap after its box, so the first one spans 60 to 70,
            // between box 0 (ending at 58) and box 1 (starting at 72).
            dot->setGeometry(10 + i * 62 + 50, y + 28, 10, 26);
            dot->setAlignment(Qt::AlignCenter);
        }
    }

    y += kAddressBand;
    L_Update_Option = new QLabel(this);
    L_Update_Option->setObjectName("L_Update_Option");
    L_Update_Option->setGeometry(10, y + 4, kWidth - 20, 20);
    CB_Update_Options = new QComboBox(this);
    CB_Update_Options->setObjectName("CB_Update_Options");
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setGeometry(10, y + 28, 240, 26);
    CB_Update_Option_Read_Back = new QCheckBox(this);
    CB_Update_Option_Read_Back->setObjectName("CB_Update_Option_Read_Back");
    CB_Update_Option_Read_Back->setChecked(true);
    CB_Update_Option_Read_Back->setGeometry(10, y + 60, 240, 22);

    y += kOptionsBand;
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    // Both buttons are 170 wide with a 10-pixel gap and a 10-pixel right margin. Update starts at
    // 449 - 180 = 269 and Cancel at 449 - 360 = 89.
    Btn_Cancel->setGeometry(kWidth - 10 - 2 * 170 - 10, y + 10, 170, 36);
    // With auto-default off, neither button becomes the dialog's default when it gets focus.
    Btn_Cancel->setAutoDefault(false);
    Btn_Update = new QPushButton(this);
    Btn_Update->setObjectName("Btn_Update");
    Btn_Update->setGeometry(kWidth - 10 - 170, y + 10, 170, 36);
    Btn_Update->setAutoDefault(false);
    y += kButtonsBand;
    L_Update_Result = new QLabel(this);
    L_Update_Result->setObjectName("L_Update_Result");
    L_Update_Result->setGeometry(10, y, kWidth - 20, 22);
    // The result text can be selected, so the user can copy it.
    L_Update_Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Cancel only rejects: nothing is remembered and no job is written.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);

    // The tab order follows the layout: the four boxes left to right, then the options, Read Back,
    // Cancel and Update.
    setTabOrder(E_IP[0], E_IP[1]);
    setTabOrder(E_IP[1], E_IP[2]);
    setTabOrder(E_IP[2], E_IP[3]);
    setTabOrder(E_IP[3], CB_Update_Options);
    setTabOrder(CB_Update_Options, CB_Update_Option_Read_Back);
    setTabOrder(CB_Update_Option_Read_Back, Btn_Cancel);
    setTabOrder(Btn_Cancel, Btn_Update);
    // All texts are filled once here; prepare calls Set_Lang again on every show.
    Set_Lang();
}

TFBoot::~TFBoot() = default;

// A null pointer restores the default, which is the built-in ICMP client here and the steady clock
// in set_clock.
void TFBoot::set_echo_client(EchoClient* c) { forward_->echo = c ? c : &forward_->icmp; }
void TFBoot::set_clock(Clock* c) { forward_->clock = c ? c : &steady_clock_ms(); }

void TFBoot::Set_Lang() {
    BootForm::Texts x = form_->Set_Lang();
    setWindowTitle(qs(x.caption));
    L_SW_Desc->setText(qs(x.sw_desc));
    L_IP_Address->setText(qs(x.ip_label));
    for (int i = 0; i < 4; ++i) E_IP[i]->setToolTip(qs(x.ip_hints[i]));
    L_Update_Option->setText(qs(x.option_label));
    {
        // The combo box's signals are blocked while it is cleared and refilled, so none of the
        // passing index changes is reported. The selection ends at entry 0, and prepare restores
        // the remembered option afterwards.
        QSignalBlocker block(CB_Update_Options);
        CB_Update_Options->clear();
        for (const auto& item : x.options) CB_Update_Options->addItem(qs(item));
        CB_Update_Options->setCurrentIndex(0);
    }
    CB_Update_Options->setToolTip(qs(x.options_hint));
    CB_Update_Option_Read_Back->setText(qs(x.read_back));
    CB_Update_Option_Read_Back->setToolTip(qs(x.read_back_hint));
    Btn_Cancel->setText(qs(x.cancel));
    Btn_Cancel->setToolTip(qs(x.cancel_hint));
    Btn_Update->setText(qs(x.update));
    Btn_Update->setToolTip(qs(x.update_hint));
}

void TFBoot::prepare() {
    // The texts are redone before the option is set, because Set_Lang resets the list to its first
    // entry.
    Set_Lang();
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    // The order matters here. The current box texts go into the form first, so FormShow keeps them
    // when no valid address is remembered. Only then are the form's values copied back into the
    // widgets.
    for (int i = 0; i < 4; ++i) form_->E_IP[i] = ss(E_IP[i]->text());
    form_->FormShow();
    for (int i = 0; i < 4; ++i) E_IP[i]->setText(qs(form_->E_IP[i]));
    CB_Update_Options->setCurrentIndex(form_->update_option);
    CB_Update_Option_Read_Back->setChecked(form_->read_back);
    // A result from an earlier run does not carry over into a new showing.
    L_Update_Result->clear();
    E_IP[0]->setFocus();
}

void TFBoot::showEvent(QShowEvent* e) {
    // prepare runs before the base handler, so the widgets already hold the remembered values when
    // Qt's own show handling runs.
    prepare();
    QDialog::showEvent(e);
}

bool TFBoot::eventFilter(QObject* watched, QEvent* e) {
    // Only key presses in one of the four address boxes are judged here; every other event goes to
    // the base filter.
    if (e->type() == QEvent::KeyPress) {
        for (int i = 0; i < 4; ++i) {
            if (watched != E_IP[i]) continue;
            auto* k = static_cast<QKeyEvent*>(e);
            // Keys that do not carry exactly one character, such as arrows or Shift, leave the
            // loop and pass on unchanged.
            if (k->text().size() != 1) break;
            // toLatin1 gives 0 for a character outside Latin-1. That is not '.', so such a key is
            // inserted as typed.
            BootForm::KeyResult r = BootForm::key_press(i, k->text().at(0).toLatin1());
            if (r.focus >= 0) {
                E_IP[r.focus]->setFocus();
                E_IP[r.focus]->selectAll();
            }
            // Returning true swallows the key, so a '.' never reaches the box. For example, '.' in
            // box 1 focuses box 2 and selects its text, so the next digits replace it.
            return !r.insert;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFBoot::Btn_UpdateClick() {
    // The form judges what the widgets show now, so edits made since prepare count.
    for (int i = 0; i < 4; ++i) form_->E_IP[i] = ss(E_IP[i]->text());
    form_->update_option = CB_Update_Options->currentIndex();
    form_->read_back = CB_Update_Option_Read_Back->isChecked();
    // The line is cleared first, so a result left from an earlier run is not read as this run's.
    L_Update_Result->clear();
    try {
        // The UpdateResult is not read: for a failed check the form has already shown its own
        // warning or error.
        form_->Btn_UpdateClick();
    } catch (const std::exception& e) {
        app_.prompter(this).error(e.what());  // e.g. the job file could not be written
    }
}

void TFBoot::run_updater(const std::filesystem::path& file, const std::string& parameters, bool hidden) {
    // A window that paints nothing for minutes looks crashed: show that we wait.
    QDialog busy(this, Qt::Dialog | Qt::FramelessWindowHint);
    busy.setObjectName("TFBoot_Busy");
    // The busy window is application-modal and frameless. Because it is a local object, it closes
    // together with its spinner and label when run_updater returns.
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setFixedSize(300, 72);
    auto* spin = new BusyIndicator(&busy);
    spin->setGeometry(12, 12, 48, 48);
    auto* label = new QLabel(qs(file.filename().string()), &busy);
    label->setGeometry(72, 12, 216, 48);
    busy.show();
    // One repaint before Start_Program blocks makes the busy window visible from the start.
    repaint_only();
    std::optional<int> code;
    // Start_Program waits at most kStartProgramLimitMs and repaints through the same callback. It
    // sets code only when it has one, and the Ended case below picks its text by whether it did.
    const ProgramRun run = Start_Program(file, parameters, hidden, kStartProgramLimitMs, repaint_only, system_launcher(), &code);
    const StringTable& t = app_.ctx.String_Table;
    switch (run) {
        // An exit code of 3, for example, shows table text 3002 followed by "3".
        case ProgramRun::Ended: L_Update_Result->setText(qs(code ? t[3002] + std::to_string(*code) : t[3003])); break;
        // The full path is appended, so the user sees which file did not start.
        case ProgramRun::NotStarted: L_Update_Result->setText(qs(t[3004] + file.string())); break;
        case ProgramRun::LeftRunning: L_Update_Result->setText(qs(t[3005])); break;
    }
}

}  // namespace zv::ui
