/*
 * Builds the accessible-devices dialog and runs every network request on one worker thread. Each
 * button asks the AccessibleDevicesForm for a Request. run() hands that request and the chosen
 * interface to a thread, which opens a wire, runs the request and, when asked, scans again; the
 * result comes back to the user-interface thread through a queued call to finished(). busy_ and
 * set_busy keep a second request from starting while one is out. show_rows redraws the table, the
 * missing list, the status and the edit fields from the form after each change; prepare must run
 * before showing, since it loads the project and the interface list.
 */
#include "ui/dcp/accessible_devices_dialog.h"
#include "ui/iocheck/io_check_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "text/error.h"
#include "profinet/name_of_station.h"
#include "ui/shell/busy_indicator.h"
#include "ui/shell/qt_util.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {
namespace {

// Every action button in this dialog is made through make_button at 150 wide and 32 high.
QPushButton* button(QWidget* parent, const char* name) { return make_button(parent, name, 150, 32); }


QLineEdit* edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Maps a row's state to its background. NotInProject breaks out of the switch and gets the colour
// after it, as would any value the switch does not list.
QColor state_colour(dcp::RowState s) {
    switch (s) {
        case dcp::RowState::Matches: return QColor(198, 239, 206);
        case dcp::RowState::WrongAddress: return QColor(255, 235, 156);
        case dcp::RowState::NotInProject: break;
    }
    return QColor(255, 199, 206);
}

}  // namespace

// Members initialise in declaration order: list_interfaces and open_wire start as the platform
// functions and stay replaceable afterwards, and forward_ is built before form_, which keeps a
// reference to *forward_.
TFAccessible_Devices::TFAccessible_Devices(GuiApp& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      list_interfaces(dcp::list_interfaces),
      open_wire(dcp::open_packet_wire),
      app_(app),
      forward_(std::make_unique<AppPrompter>(app, this)),
      form_(app.ctx.String_Table, *forward_) {
    setObjectName("TFAccessible_Devices");
    setModal(true);
    resize(1100, 600);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);
    L_SW_Code = make_sw_code_label(this);
    root->addWidget(L_SW_Code);
    L_SW_Desc = make_label(this, "L_SW_Desc", true);
    root->addWidget(L_SW_Desc);

    auto* top = new QHBoxLayout;
    L_Interface = make_label(this, "L_Interface");
    CB_Interface = new QComboBox(this);
    CB_Interface->setObjectName("CB_Interface");
    CB_Interface->setMinimumWidth(360);
    Btn_Scan = button(this, "Btn_Scan");
    Busy = new BusyIndicator(this);
    Busy->setObjectName("Busy");
    Busy->hide();
    L_Status = make_label(this, "L_Status");
    // Findings (names held twice, no link) can be long: they wrap instead of widening the window.
    L_Status->setWordWrap(true);
    top->addWidget(L_Interface);
    top->addWidget(CB_Interface);
    top->addWidget(Btn_Scan);
    top->addWidget(Busy);
    top->addWidget(L_Status, 1);
    root->addLayout(top);

    // Rows are selected whole, one at a time, and cells cannot be edited, so selected_row() names
    // at most one device row and all changes go through the fields and buttons below.
    ACG_Devices = new QTableWidget(0, dcp::AccessibleDevicesForm::kColumns, this);
    ACG_Devices->setObjectName("ACG_Devices");
    ACG_Devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    ACG_Devices->setSelectionMode(QAbstractItemView::SingleSelection);
    ACG_Devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_Devices->verticalHeader()->hide();
    ACG_Devices->verticalHeader()->setDefaultSectionSize(24);
    ACG_Devices->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {140, 180, 110, 80, 80, 160, 170};
    for (int c = 0; c < 7; ++c) ACG_Devices->setColumnWidth(c, widths[c]);
    keep_rows_visible(ACG_Devices);
    root->addWidget(ACG_Devices, 1);

    auto* lower = new QHBoxLayout;
    auto* missing = new QVBoxLayout;
    L_Missing = make_label(this, "L_Missing", true);
    LB_Missing = new QListWidget(this);
    LB_Missing->setObjectName("LB_Missing");
    LB_Missing->setMaximumHeight(120);
    missing->addWidget(L_Missing);
    missing->addWidget(LB_Missing);
    lower->addLayout(missing, 1);

    auto* fields = new QGridLayout;
    L_Name = make_label(this, "L_Name");
    E_Name = edit(this, "E_Name");
    E_Name->setMaxLength(static_cast<int>(kNameOfStationMax));
    L_Address = make_label(this, "L_Address");
    E_Address = edit(this, "E_Address");
    L_Mask = make_label(this, "L_Mask");
    E_Mask = edit(this, "E_Mask");
    L_Gateway = make_label(this, "L_Gateway");
    E_Gateway = edit(this, "E_Gateway");
    Btn_Assign_Name = button(this, "Btn_Assign_Name");
    Btn_Set_Address = button(this, "Btn_Set_Address");
    fields->addWidget(L_Name, 0, 0);
    fields->addWidget(E_Name, 0, 1, 1, 3);
    fields->addWidget(Btn_Assign_Name, 0, 4);
    fields->addWidget(L_Address, 1, 0);
    fields->addWidget(E_Address, 1, 1);
    fields->addWidget(L_Mask, 1, 2);
    fields->addWidget(E_Mask, 1, 3);
    fields->addWidget(Btn_Set_Address, 1, 4);
    fields->addWidget(L_Gateway, 2, 2);
    fields->addWidget(E_Gateway, 2, 3);
    lower->addLayout(fields, 2);
    root->addLayout(lower);

    auto* bottom = new QHBoxLayout;
    Btn_Flash = button(this, "Btn_Flash");
    Btn_Assign_Project = button(this, "Btn_Assign_Project");
    Btn_IO_Check = button(this, "Btn_IO_Check");
    Btn_Close = button(this, "Btn_Close");
    bottom->addWidget(Btn_Flash);
    bottom->addWidget(Btn_Assign_Project);
    bottom->addWidget(Btn_IO_Check);
    bottom->addStretch();
    bottom->addWidget(Btn_Close);
    root->addLayout(bottom);

    connect(Btn_Scan, &QPushButton::clicked, this, &TFAccessible_Devices::Scan);
    connect(Btn_Flash, &QPushButton::clicked, this, &TFAccessible_Devices::Flash);
    connect(Btn_Assign_Name, &QPushButton::clicked, this, &TFAccessible_Devices::Assign_Name);
    connect(Btn_Set_Address, &QPushButton::clicked, this, &TFAccessible_Devices::Set_Address);
    connect(Btn_Assign_Project, &QPushButton::clicked, this, &TFAccessible_Devices::Assign_From_Project);
    connect(Btn_IO_Check, &QPushButton::clicked, this, &TFAccessible_Devices::IO_Check);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ACG_Devices, &QTableWidget::itemSelectionChanged, this, &TFAccessible_Devices::show_edits);
    // Only a choice the user makes (activated, not currentIndexChanged) is written to the state,
    // so filling the combo in prepare does not overwrite the remembered interface.
    connect(CB_Interface, &QComboBox::activated, this, [this](int) {
        app_.ctx.state.DCP_Interface = interface_chosen();
    });
    // Fills the captions and headers and draws the form's rows once before the first prepare.
    Set_Lang();
}

// A std::thread destroyed while still joinable calls std::terminate; joining also keeps the worker
// from outliving the dialog it captures.
TFAccessible_Devices::~TFAccessible_Devices() {
    if (worker_.joinable()) worker_.join();
}

void TFAccessible_Devices::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[3102]));
    L_SW_Desc->setText(qs(t[3103]));
    L_Interface->setText(qs(t[3104]));
    CB_Interface->setToolTip(qs(t[3105]));
    // A hint of 0 leaves the button's tool tip as it was; every call below passes one.
    auto set = [&](QPushButton* b, int text, int hint) {
        b->setText(qs(t[text]));
        if (hint) b->setToolTip(qs(t[hint]));
    };
    set(Btn_Scan, 3106, 3107);
    set(Btn_Flash, 3122, 3123);
    set(Btn_Assign_Name, 3124, 3125);
    set(Btn_Set_Address, 3126, 3127);
    set(Btn_Assign_Project, 3128, 3129);
    set(Btn_IO_Check, 3344, 3345);
    set(Btn_Close, 3130, 3131);
    L_Missing->setText(qs(t[3119]));
    L_Name->setText(qs(t[3109]));
    L_Address->setText(qs(t[3110]));
    L_Mask->setText(qs(t[3120]));
    L_Gateway->setText(qs(t[3121]));
    // The header texts come from the form, so a language change reaches the column titles too.
    const auto h = form_.headers();
    for (int c = 0; c < static_cast<int>(h.size()); ++c)
        ACG_Devices->setHorizontalHeaderItem(c, new QTableWidgetItem(qs(h[static_cast<std::size_t>(c)])));
    // Redraws the rows, which also rewrites the status line and the edit fields from the form.
    show_rows();
}

// Loads the project's devices and the address plan into the form and clears it, then lists the
// interfaces. Each combo item shows name, MAC, addresses and, without carrier, a note in brackets,
// while its data holds only the name that interface_chosen returns and the state remembers.
void TFAccessible_Devices::prepare(std::vector<dcp::ProjectDevice> devices) {
    dcp::AddressPlan plan;
    try {
        plan = dcp::address_plan(app_.ctx.state.File_ParGen);
    } catch (const Error&) {
        // An unreadable ParGen.xml leaves the usual mask and no gateway.
    }
    form_.set_project(std::move(devices), plan);
    form_.clear();
    CB_Interface->clear();
    std::vector<dcp::NetInterface> ifs;
    // A failing interface list is reported in an error box and leaves the combo empty; the status
    // line set at the end then says so.
    try {
        ifs = list_interfaces();
    } catch (const Error& e) {
        forward_->error(e.what());
    }
    for (const auto& i : ifs) {
        std::string text = i.name + "   " + dcp::format_mac(i.mac);
        for (const auto& a : i.addresses) text += "   " + a;
        if (!i.carrier) text += "   (" + app_.ctx.String_Table[3269] + ")";
        CB_Interface->addItem(qs(text), qs(i.name));
    }
    // findData gives -1 when the remembered name is no longer listed; the combo then keeps the
    // first item, which Qt selects when it is added to the empty combo.
    const int remembered = CB_Interface->findData(qs(app_.ctx.state.DCP_Interface));
    if (remembered >= 0) CB_Interface->setCurrentIndex(remembered);
    show_rows();
    // Set after show_rows, which writes form_.status: with no interfaces this message replaces it,
    // otherwise the status is cleared.
    L_Status->setText(ifs.empty() ? qs(app_.ctx.String_Table[3136]) : QString());
}

std::string TFAccessible_Devices::interface_chosen() const {
    // An index of -1 (empty combo) yields an empty string, which run treats as no interface
    // chosen.
    return CB_Interface->currentIndex() < 0 ? std::string() : ss(CB_Interface->currentData().toString());
}

// A project device that answered under its name, against its compiled configuration.
void TFAccessible_Devices::IO_Check() {
    // A click while busy does nothing. Otherwise the row must exist in form_.rows, belong to the
    // project and carry a name_of_station from the device's answer, since the check window is
    // opened by that name; else an error box is shown.
    const int row = selected_row();
    if (busy_) return;
    if (row < 0 || row >= static_cast<int>(form_.rows.size()) || form_.rows[static_cast<size_t>(row)].state == dcp::RowState::NotInProject ||
        !form_.rows[static_cast<size_t>(row)].answer.name_of_station) {
        forward_->error(app_.ctx.String_Table[3360]);
        return;
    }
    // The window is parented to this dialog and not kept here; Qt deletes it with the dialog at
    // the latest. It uses the same interface as the scans.
    auto* w = new TFIO_Check(app_, this, *form_.rows[static_cast<size_t>(row)].answer.name_of_station, interface_chosen());
    w->setModal(true);
    w->show();
}

int TFAccessible_Devices::selected_row() const {
    const auto rows = ACG_Devices->selectionModel()->selectedRows();
    // With single selection at most one row is selected; -1 means none, and callers pass that
    // value on to the form.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFAccessible_Devices::show_rows() {
    // The selection is read before setRowCount and setItem can change it and restored afterwards
    // if the row still exists: row 3 stays selected after a rescan that returns 5 rows, but not
    // after one that returns 2.
    const int keep = selected_row();
    ACG_Devices->setRowCount(static_cast<int>(form_.rows.size()));
    for (int r = 0; r < static_cast<int>(form_.rows.size()); ++r) {
        const auto& row = form_.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < dcp::AccessibleDevicesForm::kColumns; ++c) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(row.cells[static_cast<std::size_t>(c)].c_str()));
            // A name or address held twice matters more than the state: orange.
            item->setBackground(row.held_twice ? QColor(255, 170, 110) : state_colour(row.state));
            item->setForeground(Qt::black);
            ACG_Devices->setItem(r, c, item);
        }
    }
    fit_columns(ACG_Devices);
    if (keep >= 0 && keep < ACG_Devices->rowCount()) ACG_Devices->selectRow(keep);
    LB_Missing->clear();
    for (const auto& m : form_.missing) LB_Missing->addItem(qs(m));
    L_Status->setText(qs(form_.status));
    // Last, so the fields follow the restored selection.
    show_edits();
}

void TFAccessible_Devices::show_edits() {
    const dcp::DeviceEdits e = form_.edits_for(selected_row());
    E_Name->setText(QString::fromUtf8(e.name.c_str()));
    E_Address->setText(qs(e.address));
    E_Mask->setText(qs(e.mask));
    E_Gateway->setText(qs(e.gateway));
}

void TFAccessible_Devices::set_busy(bool on) {
    busy_ = on;
    Busy->setVisible(on);
    // Btn_Close and the table are not in this list and stay usable while a request runs.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Interface, Btn_Scan, Btn_Flash, Btn_Assign_Name,
                                                      Btn_Set_Address, Btn_Assign_Project, Btn_IO_Check})
        w->setEnabled(!on);
    // Turning busy off does not reset the text; finished writes the new status.
    if (on) L_Status->setText(qs(app_.ctx.String_Table[3143]));
}

void TFAccessible_Devices::run(std::optional<dcp::AccessibleDevicesForm::Request> request, bool scan_after) {
    // Order matters: refuse while busy or without an interface, remember the interface, join the
    // previous worker, mark busy, then start the thread. The lambda copies ifname, the request,
    // open_wire and scan_ms, so changes to the public fields during a run do not reach it.
    if (busy_) return;
    const std::string ifname = interface_chosen();
    if (ifname.empty()) {
        forward_->error(app_.ctx.String_Table[3142]);
        return;
    }
    app_.ctx.state.DCP_Interface = ifname;
    // busy_ is false here, so the previous worker has already posted finished; joining only waits
    // for its last steps and frees the thread.
    if (worker_.joinable()) worker_.join();
    set_busy(true);
    worker_ = std::thread([this, ifname, request = std::move(request), scan_after, opener = open_wire,
                           ms = scan_ms] {
        std::optional<dcp::ScanResult> scan;
        std::string error;
        try {
            // The wire lives only for this run and is destroyed when it goes out of scope, after
            // the client that works on it.
            auto wire = opener(ifname);
            dcp::DcpClient client(*wire);
            if (request) (*request)(client);
            // scan stays empty when no scan was asked for or anything threw; a request that throws
            // also skips the scan.
            if (scan_after) scan = client.identify_all(ms);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Queued to this object, so finished runs on the user-interface thread; an empty error
        // means success.
        QMetaObject::invokeMethod(
            this, [this, scan = std::move(scan), error] { finished(scan, error); }, Qt::QueuedConnection);
    });
}

void TFAccessible_Devices::show_scan(const dcp::ScanResult& s) {
    form_.show_scan(s, interface_chosen());
    show_rows();
}

// Without a scan (request only, or failure) the rows stay as they were and only the status is
// re-read from the form.
void TFAccessible_Devices::finished(std::optional<dcp::ScanResult> scan, std::string error) {
    set_busy(false);
    if (scan) {
        show_scan(*scan);
    } else {
        L_Status->setText(qs(form_.status));
    }
    // The error box comes after the redraw, with busy already off.
    if (!error.empty()) forward_->error(error);
}

void TFAccessible_Devices::Scan() { run(std::nullopt, true); }

void TFAccessible_Devices::Flash() {
    // Each action asks the form for a request on the selected row; an empty optional sends
    // nothing. Flash alone runs without a rescan afterwards.
    if (auto r = form_.flash(selected_row())) run(std::move(r), false);
}

void TFAccessible_Devices::Assign_Name() {
    if (auto r = form_.assign_name(selected_row(), ss(E_Name->text()))) run(std::move(r), true);
}

void TFAccessible_Devices::Set_Address() {
    // The name field goes to the form along with address, mask and gateway, exactly as typed.
    dcp::DeviceEdits e{ss(E_Name->text()), ss(E_Address->text()), ss(E_Mask->text()), ss(E_Gateway->text())};
    if (auto r = form_.set_address(selected_row(), e)) run(std::move(r), true);
}

void TFAccessible_Devices::Assign_From_Project() {
    if (auto r = form_.assign_from_project(selected_row())) run(std::move(r), true);
}

}  // namespace zv::ui
