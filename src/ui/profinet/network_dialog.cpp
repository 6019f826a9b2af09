/*
 * Builds and drives the network dialog: a device list above a scrollable properties panel, with
 * buttons that add, delete, plug modules into, scan for and I/O-check devices. The widgets only
 * show values and pass user input on. ProfinetNetworkForm holds the device list, its grid of texts
 * and the selected row. Each action asks the form first and then redraws with fill_grid and
 * show_panel. The form counts grid rows from 1, with row 0 as the header, while the table counts
 * from 0, so every crossing between them adds or subtracts one. Typed names and addresses reach
 * the selected device through take_fields, which the buttons and list clicks or keys run before
 * they act.
 */
#include "ui/profinet/network_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <utility>

#include "shell/product.h"
#include "text/error.h"
#include "dcp/dcp_compare.h"
#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/iocheck/io_check_window.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_util.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {
namespace {

// The panel's minimum height. The splitter's lower pane starts at this height plus 4, so the whole
// panel fits at first without scrolling.
constexpr int kPanelHeight = 217;
constexpr int kLabelX = 8;
constexpr int kFieldX = 180;
constexpr int kFieldMargin = 191;  // the edits and the update combo get the panel's width minus this

// Every toolbar and bottom button is made at the same size, 170 by 36.
QPushButton* button(QWidget* parent, const char* name) { return make_button(parent, name, 170, 36); }


}  // namespace

// forward_ is built before form_ because the form is given a reference to it. The header declares
// app_, forward_ and form_ in that order, and that declaration order is what guarantees this
// initialisation order.
TFPROFINET_Network_Access::TFPROFINET_Network_Access(GuiApp& app)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      app_(app),
      forward_(std::make_unique<AppPrompter>(app, this)),
      form_(std::make_unique<ProfinetNetworkForm>(app.ctx.String_Table, *forward_)) {
    setObjectName("TFPROFINET_Network_Access");
    setModal(true);
    resize(1150, 583);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);
    L_SW_Code = make_sw_code_label(this);
    root->addWidget(L_SW_Code);
    L_SW_Desc = make_label(this, "L_SW_Desc", true);
    root->addWidget(L_SW_Desc);

    auto* tools = new QHBoxLayout;
    Btn_Add_Catalog = button(this, "Btn_Add_Catalog");
    Btn_Delete_Device = button(this, "Btn_Delete_Device");
    Btn_Modules = button(this, "Btn_Modules");
    tools->addWidget(Btn_Add_Catalog);
    tools->addWidget(Btn_Delete_Device);
    tools->addWidget(Btn_Modules);
    Btn_Accessible_Devices = button(this, "Btn_Accessible_Devices");
    tools->addWidget(Btn_Accessible_Devices);
    Btn_IO_Check = button(this, "Btn_IO_Check");
    tools->addWidget(Btn_IO_Check);
    tools->addStretch();
    root->addLayout(tools);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setChildrenCollapsible(false);
    ACG_ListDevice = new QTableWidget(Splitter);
    ACG_ListDevice->setObjectName("ACG_ListDevice");
    ACG_ListDevice->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_ListDevice->setSelectionMode(QAbstractItemView::SingleSelection);
    ACG_ListDevice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_ListDevice->verticalHeader()->hide();
    ACG_ListDevice->verticalHeader()->setDefaultSectionSize(24);
    ACG_ListDevice->setWordWrap(false);
    keep_rows_visible(ACG_ListDevice);
    fit_column_on_header_double_click(ACG_ListDevice, app_.ctx.state);
    // Key presses go to the table and mouse presses to its viewport, so both are watched. This
    // lets eventFilter take the typed fields before the row can move.
    ACG_ListDevice->installEventFilter(this);
    ACG_ListDevice->viewport()->installEventFilter(this);

    ScrollBox1 = new QScrollArea(Splitter);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    P_Device_Properties = new QWidget;
    P_Device_Properties->setObjectName("P_Device_Properties");
    // With a minimum height, a short splitter pane scrolls the panel instead of squeezing the
    // hand-placed widgets together.
    P_Device_Properties->setMinimumHeight(kPanelHeight);
    ScrollBox1->setWidget(P_Device_Properties);
    Splitter->addWidget(ACG_ListDevice);
    Splitter->addWidget(ScrollBox1);
    // Only the list takes extra height when the dialog grows; the panel pane has stretch 0.
    Splitter->setStretchFactor(0, 1);
    Splitter->setSizes({240, kPanelHeight + 4});
    root->addWidget(Splitter, 1);

    QWidget* p = P_Device_Properties;
    L_Dev_DevProp = make_label(p, "L_Dev_DevProp", true);
    L_Dev_DevProp_NameStation = make_label(p, "L_Dev_DevProp_NameStation");
    E_Dev_DevProp_NameStation = new QLineEdit(p);
    E_Dev_DevProp_NameStation->setObjectName("E_Dev_DevProp_NameStation");
    E_Dev_DevProp_NameStation->setMaxLength(31);
    L_Dev_DevProp_IPAddress = make_label(p, "L_Dev_DevProp_IPAddress");
    E_Dev_DevProp_IPAddress = new QLineEdit(p);
    E_Dev_DevProp_IPAddress->setObjectName("E_Dev_DevProp_IPAddress");
    CB_Dev_DevProp_New_Session_SPI = new QCheckBox(p);
    CB_Dev_DevProp_New_Session_SPI->setObjectName("CB_Dev_DevProp_New_Session_SPI");
    CB_Dev_DevProp_Reset_Data = new QCheckBox(p);
    CB_Dev_DevProp_Reset_Data->setObjectName("CB_Dev_DevProp_Reset_Data");
    L_Dev_CycTime = make_label(p, "L_Dev_CycTime", true);
    L_Dev_CycTime_Update = make_label(p, "L_Dev_CycTime_Update");
    CB_Dev_CycTime_Update = new QComboBox(p);
    CB_Dev_CycTime_Update->setObjectName("CB_Dev_CycTime_Update");
    L_Dev_CycTime_Answer = make_label(p, "L_Dev_CycTime_Answer");
    CB_Dev_CycTime_Answer = new QComboBox(p);
    CB_Dev_CycTime_Answer->setObjectName("CB_Dev_CycTime_Answer");
    // The answer-time items are loaded once here. show_panel reloads only the update-time items,
    // for each device.
    for (const std::string& s : form_->answer_items) CB_Dev_CycTime_Answer->addItem(qs(s));
    L_Dev_CycTime_Answer_Real = make_label(p, "L_Dev_CycTime_Answer_Real");
    // The panel, the scroll viewport and every panel child that exists at this point are watched,
    // for resizes, focus-out checks and wheel events. This must come after all panel widgets are
    // made, because a child added later would not be filtered.
    P_Device_Properties->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    for (QWidget* w : P_Device_Properties->findChildren<QWidget*>()) w->installEventFilter(this);
    // Places the fields once now. After this, eventFilter re-places them on every resize of the
    // panel.
    layout_panel();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Btn_Cancel = button(this, "Btn_Cancel");
    Btn_OK = button(this, "Btn_OK");
    bottom->addWidget(Btn_Cancel);
    bottom->addWidget(Btn_OK);
    root->addLayout(bottom);

    connect(Btn_Add_Catalog, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Add_Device);
    connect(Btn_Delete_Device, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Delete_Device);
    connect(Btn_Modules, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Modules_Definition);
    connect(Btn_Accessible_Devices, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Accessible_Devices);
    connect(Btn_IO_Check, &QPushButton::clicked, this, &TFPROFINET_Network_Access::IO_Check);
    connect(Btn_OK, &QPushButton::clicked, this, &TFPROFINET_Network_Access::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A row reached by the mouse or by the keys shows its device (the typed
    // values went to theirs first: see eventFilter).
    connect(ACG_ListDevice, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) {
        // Skips the work when the form already has this row selected. select_row and fill_grid
        // also block this signal while they move the table themselves.
        if (r >= 0 && r + 1 != form_->selected_row()) select_row(r + 1);
    });
    // Only a double click on a cell reaches this signal. On empty space, eventFilter eats the
    // double click and adds a device instead.
    connect(ACG_ListDevice, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        select_row(r + 1);
        Modules_Definition();
    });
    // The list's name of station and address follow the panel as it is typed into.
    connect(E_Dev_DevProp_NameStation, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the user's typing, not for setText. So show_panel filling the
        // field does not report back to the form.
        form_->name_of_station_typed(ss(text));
        show_list_cell(ProfinetNetworkForm::kColNameOfStation);
    });
    connect(E_Dev_DevProp_IPAddress, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_->ip_address_typed(ss(text));
        show_list_cell(ProfinetNetworkForm::kColIPAddress);
    });
    // clicked, unlike toggled, is not emitted by setChecked, so show_panel's updates stay local.
    connect(CB_Dev_DevProp_New_Session_SPI, &QCheckBox::clicked, this,
            [this](bool on) { form_->new_session_spi_clicked(on); });
    connect(CB_Dev_DevProp_Reset_Data, &QCheckBox::clicked, this, [this](bool on) { form_->reset_data_clicked(on); });
    // activated fires only on a user choice. The form recomputes the answer label and may name a
    // field that should take the focus.
    connect(CB_Dev_CycTime_Update, &QComboBox::activated, this, [this](int i) {
        Focus f = form_->update_time_changed(i);
        L_Dev_CycTime_Answer_Real->setText(qs(form_->panel.answer_label));
        apply_focus(f);
    });
    connect(CB_Dev_CycTime_Answer, &QComboBox::activated, this, [this](int i) {
        Focus f = form_->answer_time_changed(i);
        L_Dev_CycTime_Answer_Real->setText(qs(form_->panel.answer_label));
        apply_focus(f);
    });
    // Set_Lang already fills the grid once; show_panel then shows the first panel state.
    Set_Lang();
    fill_grid();
    show_panel();
}

TFPROFINET_Network_Access::~TFPROFINET_Network_Access() = default;

// Sets every text and tooltip from the string table by number. It then rebuilds the grid, because
// the header texts come from the form.
void TFPROFINET_Network_Access::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[1100]));
    L_SW_Desc->setText(qs(t[1101]));
    auto set = [&](QPushButton* b, int text, int hint) {
        b->setText(qs(t[text]));
        b->setToolTip(qs(t[hint]));
    };
    set(Btn_Add_Catalog, 1108, 1109);
    set(Btn_Delete_Device, 1110, 1111);
    set(Btn_Modules, 1112, 1113);
    set(Btn_Accessible_Devices, 3100, 3101);
    set(Btn_IO_Check, 3344, 3345);
    // Only after accessible_devices has created that window; before that there is nothing to
    // translate.
    if (accessible_) accessible_->Set_Lang();
    set(Btn_OK, 1124, 1125);
    set(Btn_Cancel, 1126, 1127);
    L_Dev_DevProp->setText(qs(t[1114]));
    L_Dev_DevProp_NameStation->setText(qs(t[1115]));
    E_Dev_DevProp_NameStation->setToolTip(qs(t[1116]));
    L_Dev_DevProp_IPAddress->setText(qs(t[1117]));
    E_Dev_DevProp_IPAddress->setToolTip(qs(t[1118]));
    CB_Dev_DevProp_New_Session_SPI->setText(qs(t[1136]));
    CB_Dev_DevProp_New_Session_SPI->setToolTip(qs(t[1137]));
    CB_Dev_DevProp_Reset_Data->setText(qs(t[1138]));
    CB_Dev_DevProp_Reset_Data->setToolTip(qs(t[1139]));
    L_Dev_CycTime->setText(qs(t[1119]));
    L_Dev_CycTime_Update->setText(qs(t[1120]));
    CB_Dev_CycTime_Update->setToolTip(qs(t[1121]));
    L_Dev_CycTime_Answer->setText(qs(t[1122]));
    CB_Dev_CycTime_Answer->setToolTip(qs(t[1123]));
    form_->Fill_Grid();  // the grid's header row
    fill_grid();
}

// Widgets are placed by hand at fixed heights, and only the widths follow the panel, which never
// counts as narrower than 400. For a panel 600 wide, the edits and the update combo get 600 − 191
// = 409 px starting at x 180, which leaves 11 px at the right.
void TFPROFINET_Network_Access::layout_panel() {
    const int w = std::max(P_Device_Properties->width(), 400);
    const int field = w - kFieldMargin;
    L_Dev_DevProp->setGeometry(kLabelX, 4, w - 16, 20);
    L_Dev_DevProp_NameStation->setGeometry(kLabelX, 30, kFieldX - 12, 22);
    E_Dev_DevProp_NameStation->setGeometry(kFieldX, 28, field, 24);
    L_Dev_DevProp_IPAddress->setGeometry(kLabelX, 58, kFieldX - 12, 22);
    E_Dev_DevProp_IPAddress->setGeometry(kFieldX, 56, field, 24);
    CB_Dev_DevProp_New_Session_SPI->setGeometry(kFieldX, 84, field, 22);
    CB_Dev_DevProp_Reset_Data->setGeometry(kFieldX, 106, field, 22);
    L_Dev_CycTime->setGeometry(kLabelX, 134, w - 16, 20);
    L_Dev_CycTime_Update->setGeometry(kLabelX, 160, kFieldX - 12, 22);
    CB_Dev_CycTime_Update->setGeometry(kFieldX, 158, field, 24);
    L_Dev_CycTime_Answer->setGeometry(kLabelX, 188, kFieldX - 12, 22);
    CB_Dev_CycTime_Answer->setGeometry(kFieldX, 186, 120, 24);
    L_Dev_CycTime_Answer_Real->setGeometry(kFieldX + 130, 188, 200, 22);
}

void TFPROFINET_Network_Access::fill_grid() {
    const Grid& g = form_->ACG_ListDevice;
    const QSignalBlocker quiet(ACG_ListDevice);  // the form says which row is selected
    ACG_ListDevice->clearContents();
    ACG_ListDevice->setColumnCount(g.col_count());
    ACG_ListDevice->setRowCount(g.RowCount() - 1);
    QStringList headers;
    for (int c = 0; c < g.col_count(); ++c) {
        ACG_ListDevice->setColumnWidth(c, g.columns[c].width);
        headers << qs(g.text(0, c));
    }
    ACG_ListDevice->setHorizontalHeaderLabels(headers);
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < g.col_count(); ++c) ACG_ListDevice->setItem(r - 1, c, new QTableWidgetItem(qs(g.text(r, c))));
    fit_columns(ACG_ListDevice);
    const int row = form_->selected_row() - 1;
    // A form row of 0, or one beyond the table, selects nothing here.
    if (row >= 0 && row < ACG_ListDevice->rowCount()) ACG_ListDevice->selectRow(row);
}

void TFPROFINET_Network_Access::show_panel() {
    const DevicePanel& p = form_->panel;
    // setText does not emit textEdited, so filling the fields does not feed back into the form.
    E_Dev_DevProp_NameStation->setText(qs(p.name_of_station));
    E_Dev_DevProp_IPAddress->setText(qs(p.ip_address));
    CB_Dev_DevProp_New_Session_SPI->setChecked(p.new_session_spi);
    CB_Dev_DevProp_Reset_Data->setChecked(p.reset_data);
    // Blocked so that clearing and refilling the combos emits no index-change signals for these
    // changes made in code.
    QSignalBlocker b1(CB_Dev_CycTime_Update), b2(CB_Dev_CycTime_Answer);
    CB_Dev_CycTime_Update->clear();
    for (const std::string& s : p.update_items) CB_Dev_CycTime_Update->addItem(qs(s));
    // An index the combo does not have is shown as no selection, -1.
    CB_Dev_CycTime_Update->setCurrentIndex(p.update_index < CB_Dev_CycTime_Update->count() ? p.update_index : -1);
    CB_Dev_CycTime_Answer->setCurrentIndex(p.answer_index < CB_Dev_CycTime_Answer->count() ? p.answer_index : -1);
    L_Dev_CycTime_Answer_Real->setText(qs(p.answer_label));
}

// Reads the project's network file into the form and redraws. Each non-spontaneous show runs this,
// so opening the dialog starts from what was last saved.
void TFPROFINET_Network_Access::prepare() {
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    form_->FormShow(app_.ctx.state.File_PROFINET_Network, app_.ctx.state.Project_Path);
    fill_grid();
    show_panel();
}

void TFPROFINET_Network_Access::showEvent(QShowEvent* e) {
    // Spontaneous shows come from the window system, for example after a minimise, and they keep
    // the state in memory.
    if (!e->spontaneous()) prepare();
    QDialog::showEvent(e);
    // Runs after prepare has read the file, so a row the callback selects exists. std::exchange
    // clears on_shown before calling it, so it runs once.
    if (on_shown && !e->spontaneous()) std::exchange(on_shown, nullptr)();
}

// Copies one cell of the selected row from the form's grid into the table, after the form has
// taken an edit. Nothing happens when no row is selected, when either side lacks the row, or when
// the table has no item there.
void TFPROFINET_Network_Access::show_list_cell(int col) {
    const int r = form_->selected_row();
    if (r < 1 || r - 1 >= ACG_ListDevice->rowCount() || r >= form_->ACG_ListDevice.RowCount()) return;
    if (QTableWidgetItem* item = ACG_ListDevice->item(r - 1, col)) item->setText(qs(form_->ACG_ListDevice.text(r, col)));
}

// The form is told first. The table selection then moves with signals blocked, so
// currentCellChanged does not call back in. Finally the panel shows the new device.
void TFPROFINET_Network_Access::select_row(int grid_row) {
    form_->select_row(grid_row);
    if (grid_row >= 1 && grid_row - 1 < ACG_ListDevice->rowCount()) {
        const QSignalBlocker quiet(ACG_ListDevice);
        ACG_ListDevice->selectRow(grid_row - 1);
    }
    show_panel();
}

// Maps the form's Focus answer to a widget; None leaves the focus alone. The single shot uses w as
// its context, so the call is dropped if w is destroyed first.
void TFPROFINET_Network_Access::apply_focus(Focus f) {
    QWidget* w = nullptr;
    switch (f) {
        case Focus::NameOfStation: w = E_Dev_DevProp_NameStation; break;
        case Focus::IPAddress: w = E_Dev_DevProp_IPAddress; break;
        case Focus::UpdateTime: w = CB_Dev_CycTime_Update; break;
        case Focus::AnswerTime: w = CB_Dev_CycTime_Answer; break;
        case Focus::None: return;
    }
    // After the focus change that is under way has finished.
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

// Pending field edits are taken first, then the form is asked whether a device may be added, and
// only then is the catalog shown. A cancelled catalog, or one without a GSDML, changes nothing. A
// failure while adding is shown as an error, and the grid and panel are redrawn in both cases.
void TFPROFINET_Network_Access::Add_Device() {
    if (!take_fields() || !form_->can_add_device()) return;
    // With no catalog callback set, Add does nothing.
    if (!choose_from_catalog) return;
    std::optional<CatalogChoice> c = choose_from_catalog();
    if (!c || !c->gsdml) return;
    try {
        form_->add_device(std::filesystem::path(c->gsdml->file_path()), c->device_id, c->device_name, c->category, c->ap_id,
                          app_.ctx.state.Project_Path);
    } catch (const std::exception& e) {
        forward_->error(e.what());
    }
    fill_grid();
    show_panel();
}

// The fields are not taken first, and takes_fields_itself skips the focus-out check for this
// button. So a pending edit of the deleted device is simply dropped.
void TFPROFINET_Network_Access::Delete_Device() {
    form_->delete_device();
    fill_grid();
    show_panel();
}

// The shared modules dialog is given the device and builds its working copy with
// Prepare_Temp_Data. It is parented to this dialog only while exec runs and then handed back to
// the main window. Only OK applies the copied slot list to the device.
void TFPROFINET_Network_Access::Modules_Definition() {
    if (!take_fields()) return;  // the panel is shown again afterwards
    TPROFINET_Device* d = form_->modules_device();
    if (!d) return;
    TFPROFINET_Modules_Def& m = *app_.profinet_modules;
    m.form().Device = d;
    m.form().Prepare_Temp_Data();
    m.setParent(this, m.windowFlags());
    const bool ok = m.exec() == QDialog::Accepted;
    m.setParent(app_.main_window, m.windowFlags());  // the modules dialog is not ours to delete
    if (ok) form_->apply_modules(*d, m.form().SlotList);
    // Redrawn after OK and after Cancel alike.
    show_panel();
}

// True when no device is selected, or when both fields equal the stored name and address. This
// lets a double click skip a second check whose error would show twice.
bool TFPROFINET_Network_Access::fields_taken() {
    const TPROFINET_Device* d = form_->selected_device();
    return !d || (ss(E_Dev_DevProp_NameStation->text()) == d->FNameOfStation &&
                  ss(E_Dev_DevProp_IPAddress->text()) == d->FIPAddress);
}

bool TFPROFINET_Network_Access::take_fields() {
    // What the fields show is what is saved: an edit not yet taken is checked now.
    const TPROFINET_Device* d = form_->selected_device();
    if (!d) return true;
    const std::string name = ss(E_Dev_DevProp_NameStation->text());
    // Only a changed value is offered to the form. If it is refused, the list cell shows what the
    // form's grid holds and the field gets the focus back.
    if (name != d->FNameOfStation && !form_->name_of_station_left(name)) {
        show_list_cell(ProfinetNetworkForm::kColNameOfStation);
        apply_focus(Focus::NameOfStation);
        return false;
    }
    const std::string ip = ss(E_Dev_DevProp_IPAddress->text());
    if (ip != d->FIPAddress && !form_->ip_address_left(ip)) {
        show_list_cell(ProfinetNetworkForm::kColIPAddress);
        apply_focus(Focus::IPAddress);
        return false;
    }
    return true;
}

bool TFPROFINET_Network_Access::takes_fields_itself(const QWidget* w) const {
    // Delete removes the device the fields belong to: nothing there to take.
    return w && (w == Btn_OK || w == Btn_Modules || w == Btn_Add_Catalog || w == Btn_Accessible_Devices ||
                 w == Btn_Delete_Device || w == ACG_ListDevice);
}

// Saves through the form only after the fields are taken. A false from the form, or an exception
// from it, keeps the dialog open.
void TFPROFINET_Network_Access::Btn_OKClick() {
    if (!take_fields()) return;
    try {
        if (!form_->Btn_OK(app_.ctx.state.File_PROFINET_Network)) return;
    } catch (const std::exception& e) {
        forward_->error(e.what());  // e.g. a read-only project folder: the dialog stays open
        return;
    }
    // Emptied before accept, so nothing of this session stays in memory. The next showing rereads
    // the file through prepare.
    form_->List_PROFINET_Device.clear();
    accept();
}

// Besides relayout on resize, this filter does three things. It checks a field when the focus
// leaves it, it turns wheel events over the panel into scrolling, and it holds back list input
// until the typed fields are taken.
bool TFPROFINET_Network_Access::eventFilter(QObject* watched, QEvent* e) {
    if (watched == P_Device_Properties && e->type() == QEvent::Resize) layout_panel();

    if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A message box or a drop-down taking the focus is not leaving the field.
        // The list and the buttons check the fields themselves, once, before
        // they act, and stay put when a value is refused.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !takes_fields_itself(QApplication::focusWidget())) {
            // A refused name takes the focus back. Either way, the list cell is redrawn from the
            // form.
            if (watched == E_Dev_DevProp_NameStation) {
                if (!form_->name_of_station_left(ss(E_Dev_DevProp_NameStation->text())))
                    apply_focus(Focus::NameOfStation);
                show_list_cell(ProfinetNetworkForm::kColNameOfStation);
            }
            if (watched == E_Dev_DevProp_IPAddress) {
                if (!form_->ip_address_left(ss(E_Dev_DevProp_IPAddress->text()))) apply_focus(Focus::IPAddress);
                show_list_cell(ProfinetNetworkForm::kColIPAddress);
            }
        }
    }

    // Over the properties box the wheel scrolls the box, never a combo in it.
    if (e->type() == QEvent::Wheel && (watched == ScrollBox1->viewport() || watched == P_Device_Properties ||
                                       P_Device_Properties->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        auto* w = static_cast<QWheelEvent*>(e);
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        // Only the sign of the delta counts, so every wheel event moves the same distance. For
        // example, 3 lines with a single step of 20 scroll 60 px. Returning true keeps a combo
        // under the cursor from changing its item.
        const int lines = QApplication::wheelScrollLines() * bar->singleStep();
        bar->setValue(bar->value() + (w->angleDelta().y() < 0 ? lines : -lines));
        return true;
    }

    // Before the list moves to another row (or adds a device on a double
    // click), what was typed goes to the device it was typed for; refused,
    // the list does not move.
    const bool list_input = (watched == ACG_ListDevice->viewport() && e->type() == QEvent::MouseButtonPress) ||
                            (watched == ACG_ListDevice && e->type() == QEvent::KeyPress);
    // A refused value eats the press or key, so the table never sees it and the row stays.
    if (list_input && !take_fields()) return true;
    // The press before a double click has checked them already.
    if (watched == ACG_ListDevice->viewport() && e->type() == QEvent::MouseButtonDblClick && !fields_taken())
        return true;

    // A double click on empty table space adds a device. On a cell, cellDoubleClicked opens that
    // device's modules instead.
    if (watched == ACG_ListDevice->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!ACG_ListDevice->itemAt(m->position().toPoint())) {
            Add_Device();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

TFAccessible_Devices* TFPROFINET_Network_Access::accessible_devices() {
    // Made once as a child of this dialog and kept, so later opens and Set_Lang reach the same
    // window.
    if (!accessible_) accessible_ = new TFAccessible_Devices(app_, this);
    return accessible_;
}

// The devices on the wire against the devices of this dialog as they stand,
// saved or not.
void TFPROFINET_Network_Access::Accessible_Devices() {
    // The in-memory device list, unsaved edits included, is turned into the comparison's input.
    // exec blocks until the window is closed.
    if (!take_fields()) return;
    TFAccessible_Devices* w = accessible_devices();
    w->prepare(dcp::project_devices(form_->List_PROFINET_Device));
    w->exec();
}

// The selected device against its compiled configuration, as the project is saved.
void TFPROFINET_Network_Access::IO_Check() {
    if (!take_fields()) return;
    const TPROFINET_Device* d = form_->selected_device();
    // Without a selected device, an error text is shown and nothing opens.
    if (!d) {
        forward_->error(app_.ctx.String_Table[3361]);
        return;
    }
    // The window is a child of this dialog and is shown modally with show, not exec, so this
    // method returns at once.
    auto* w = new TFIO_Check(app_, this, d->FNameOfStation, app_.ctx.state.DCP_Interface);
    w->setModal(true);
    w->show();
}

}  // namespace zv::ui
