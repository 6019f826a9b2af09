/*
 * Shows an EtherCATSlaveForm as a modal dialog with two grid pages, one per transfer direction,
 * and a row of buttons that act on the page in front. prepare reads the slave and group files
 * through the form and copies both grids into their views. Each row button first copies the active
 * view back into its grid, runs the matching form operation, and then redraws that view. The grid
 * models send checks, type choices and edits to the form through callbacks set in bind. OK hands
 * the slave file to the form and closes the dialog only when the form returns true.
 */
#include "ui/ethercat/slave_dialog.h"

#include "ui/shell/qt_util.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 337;

}  // namespace

// forward_ is built in the initializer list because form_ is made in the body from *forward_.
// form_ must exist before the grid pages, which take its two grids.
TFEtherCATSlave::TFEtherCATSlave(GuiApp& app)
    : QDialog(nullptr, kTableDialogFlags), app_(app), forward_(std::make_unique<AppPrompter>(app, this)) {
    form_ = std::make_unique<EtherCATSlaveForm>(app.ctx.String_Table, *forward_, app.ctx.Row_Copy);
    setObjectName("TFEtherCATSlave");
    setModal(true);
    resize(kWidth, kHeight);
    setMinimumSize(600, 240);

    add_title(this, kWidth, L_SW_Code, L_SW_Desc);

    PC_Slave = new QTabWidget(this);
    PC_Slave->setObjectName("PC_Slave");
    // The first size is 1180 by 239 (1200 - 20, 337 - 46 - 52), leaving room for the title above
    // and the buttons below; place() redoes it on every resize.
    PC_Slave->setGeometry(10, 46, kWidth - 20, kHeight - 46 - 52);
    ASG_SlaveMaster = add_grid_page(PC_Slave, "TS_SlaveToMaster", "ASG_SlaveMaster", form_->ASG_SlaveMaster, app_.ctx.state);
    // Each tab page is taken as the parent widget of the view that add_grid_page put on it.
    TS_SlaveToMaster = ASG_SlaveMaster->parentWidget();
    ASG_MasterSlave = add_grid_page(PC_Slave, "TS_MasterToSlave", "ASG_MasterSlave", form_->ASG_MasterSlave, app_.ctx.state);
    TS_MasterToSlave = ASG_MasterSlave->parentWidget();
    bind(ASG_SlaveMaster);
    bind(ASG_MasterSlave);
    PC_Slave->setCurrentIndex(0);  // only at creation
    // The form learns of every tab switch here. prepare and row_button set the page again before
    // they use it.
    connect(PC_Slave, &QTabWidget::currentChanged, this, [this](int i) { form_->page = i; });

    Btn_DelRow = bottom_button(this, "Btn_DelRow", 10, 110, kHeight);
    Btn_InsRow = bottom_button(this, "Btn_InsRow", 126, 110, kHeight);
    Btn_CopyRow = bottom_button(this, "Btn_CopyRow", 242, 110, kHeight);
    Btn_PasteRow = bottom_button(this, "Btn_PasteRow", 358, 110, kHeight);
    Btn_MoveUp = bottom_button(this, "Btn_MoveUp", 490, 110, kHeight);
    Btn_MoveDown = bottom_button(this, "Btn_MoveDown", 606, 110, kHeight);
    // Cancel starts at 924 (1200 - 10 - 260 - 6) and ends at 1054, which leaves a 6 px gap before
    // OK at 1060.
    Btn_Cancel = bottom_button(this, "Btn_Cancel", kWidth - 10 - 2 * 130 - 6, 130, kHeight);
    Btn_OK = bottom_button(this, "Btn_OK", kWidth - 10 - 130, 130, kHeight);
    // Each row button passes a form member to row_button, so the same sync steps wrap every row
    // operation.
    connect(Btn_DelRow, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_DelRow); });
    connect(Btn_InsRow, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_InsRow); });
    connect(Btn_CopyRow, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_CopyRow); });
    connect(Btn_PasteRow, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_PasteRow); });
    connect(Btn_MoveUp, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_MoveUp); });
    connect(Btn_MoveDown, &QPushButton::clicked, this, [this] { row_button(&EtherCATSlaveForm::Btn_MoveDown); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_OK, &QPushButton::clicked, this, &TFEtherCATSlave::Btn_OKClick);
    // Set_Lang ends with place(), so it runs only after every widget it lays out exists.
    Set_Lang();
}

void TFEtherCATSlave::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    place();
}

TFEtherCATSlave::~TFEtherCATSlave() = default;

void TFEtherCATSlave::place() {
    layout_table_dialog(this, L_SW_Desc, PC_Slave, {Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow, Btn_MoveUp, Btn_MoveDown}, Btn_Cancel, Btn_OK);
}

// Sends each user action in a grid to the form, together with the Grid the action happened in, so
// one form serves both pages. The column argument is ignored for checks and choices.
// checks_via_callback makes the model report check toggles through on_checked.
void TFEtherCATSlave::bind(GridView* view) {
    GridModel* m = view->model_();
    Grid& g = m->grid;
    m->checks_via_callback = true;
    m->on_checked = [this, &g](int r, int, bool checked) { form_->enable_changed(g, r, checked); };
    m->on_choice = [this, &g](int r, int, const std::string& type) { form_->type_chosen(g, r, type); };
    m->on_text_edited = [this, &g](int r, int c) { form_->cell_edited(g, r, c); };
    // A warning is given only in the InitValue column. Every other cell gets an empty string.
    m->cell_warning = [this, &g](int r, int c) {
        return c == form_->columns_of(g).InitValue ? form_->init_value_mark(g, r) : std::string();
    };
}

void TFEtherCATSlave::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[2700]));
    L_SW_Desc->setText(qs(t[2701]));
    Btn_OK->setText(qs(t[2702]));
    Btn_Cancel->setText(qs(t[2703]));
    Btn_DelRow->setText(qs(t[2704]));
    Btn_InsRow->setText(qs(t[2705]));
    Btn_CopyRow->setText(qs(t[2706]));
    Btn_PasteRow->setText(qs(t[2707]));
    Btn_CopyRow->setToolTip(qs(t[2712]));
    Btn_PasteRow->setToolTip(qs(t[2713]));
    // The row moves show their caption as their hint too.
    Btn_MoveUp->setText(qs(t[3400]));
    Btn_MoveDown->setText(qs(t[3401]));
    Btn_MoveUp->setToolTip(qs(t[3400]));
    Btn_MoveDown->setToolTip(qs(t[3401]));
    PC_Slave->setTabText(0, qs(t[2734]));
    PC_Slave->setTabText(1, qs(t[2735]));
    form_->Set_Lang();
    // The models are refreshed after form_->Set_Lang so the grids redraw their cells in the new
    // language.
    ASG_SlaveMaster->model_()->refresh();
    ASG_MasterSlave->model_()->refresh();
    place();
}

// Index 0 means slave to master. Any other index means master to slave.
GridView* TFEtherCATSlave::active_view() const { return PC_Slave->currentIndex() == 0 ? ASG_SlaveMaster : ASG_MasterSlave; }

// If FormShow throws, the error box is shown and false is returned before either view is filled.
bool TFEtherCATSlave::prepare() {
    Set_Lang();
    try {
        form_->FormShow(app_.ctx.state.File_EtherCAT_Slave, app_.ctx.state.File_EtherCAT_Group);
    } catch (const std::exception& e) {
        app_.prompter(this).error(e.what());
        return false;
    }
    form_->page = PC_Slave->currentIndex();
    ASG_SlaveMaster->from_grid();
    ASG_MasterSlave->from_grid();
    return true;
}

// to_grid runs first so that edits still in the view reach the grid before the operation changes
// it. Only the active view is synced in either direction.
void TFEtherCATSlave::row_button(void (EtherCATSlaveForm::*op)()) {
    GridView* v = active_view();
    v->to_grid();
    form_->page = PC_Slave->currentIndex();
    ((*form_).*op)();
    v->from_grid();
}

// When Btn_OK returns false, or throws and the error box is shown, the dialog stays open.
void TFEtherCATSlave::Btn_OKClick() {
    try {
        if (form_->Btn_OK(app_.ctx.state.File_EtherCAT_Slave)) accept();
    } catch (const std::exception& e) {
        app_.prompter(this).error(e.what());
    }
}

}  // namespace zv::ui
