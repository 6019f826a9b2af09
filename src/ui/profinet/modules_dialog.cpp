/*
 * Shows the ProfinetModulesForm in two tables split one above the other: the slot/module grid on
 * top and the parameters of the selected slot below. fill_table copies each form grid into its
 * QTableWidget; grid row 0 is the header, so grid row r is table row r-1. Cell edits go through
 * the Editors delegate into slot_cell_edited or param_cell_edited, which change the form. Module
 * and submodule choices trigger a rebuild of both tables after the editor closes, while other
 * changes update only their cell. filling_ stays set while the code writes cells, so itemChanged
 * ignores writes that do not come from the user. Each show done by the program calls prepare,
 * which reloads the form.
 */
#include "ui/profinet/modules_dialog.h"

#include <QComboBox>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/product.h"
#include "ui/shell/qt_util.h"
#include "ui/text/grid_view.h"
#include "ui/text/table_dialog.h"

namespace zv::ui {
namespace {

// Unpacks 0xRRGGBB into a QColor, e.g. 0x102030 → (16, 32, 48).
QColor colour(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// The cell editors of both tables: a drop-down list where the form offers
// one, a line edit elsewhere. Every edit reaches the form at once, so an OK
// clicked while an editor is open still sees it; only the rebuild of the table
// waits until the editor has closed.
class TFPROFINET_Modules_Def::Editors : public QStyledItemDelegate {
public:
    // Parented to the dialog, which therefore deletes both delegates. slot_table_ selects which
    // form lookups and which edit handler are used.
    Editors(TFPROFINET_Modules_Def& dlg, bool slot_table) : QStyledItemDelegate(&dlg), dlg_(dlg), slot_table_(slot_table) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The form returns no list for a cell without fixed choices; that cell gets the default
        // line editor.
        if (auto items = choices(index)) {
            auto* cb = new QComboBox(parent);
            for (const std::string& s : *items) cb->addItem(qs(s));
            // A choice takes effect when it is made, not when the cell is left.
            auto* self = const_cast<Editors*>(this);
            connect(cb, &QComboBox::activated, self, [self, cb] {
                // Marks that a real choice was made, so setModelData can tell it apart from the
                // list merely closing.
                cb->setProperty("chosen", true);
                emit self->commitData(cb);
                emit self->closeEditor(cb);
            });
            return cb;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // What is not among the entries (a module fixed in its slot) shows
            // without being selected, so leaving the list keeps it.
            const QString current = index.data().toString();
            cb->setPlaceholderText(current);
            cb->setCurrentIndex(cb->findText(current));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text;
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // Only a choice counts; the form leaves a module chosen again as it is.
            if (cb->currentIndex() < 0 || !cb->property("chosen").toBool()) return;
            cb->setProperty("chosen", false);
            text = cb->currentText();
        } else {
            // The default editor's text property; text equal to the cell's current text is not
            // passed to the form.
            text = editor->property("text").toString();
            if (text == index.data().toString()) return;  // nothing changed
        }
        // Table rows are 0-based but the form's grids count the header as row 0, hence +1.
        const int row = index.row() + 1, col = index.column();
        if (slot_table_)
            dlg_.slot_cell_edited(row, col, ss(text));
        else
            dlg_.param_cell_edited(row, col, ss(text));
        (void)model;
    }

private:
    std::optional<std::vector<std::string>> choices(const QModelIndex& index) const {
        ProfinetModulesForm& f = dlg_.form();
        // Row is converted to the form's grid row, as in setModelData.
        return slot_table_ ? f.slot_choices(index.row() + 1, index.column())
                      : f.param_choices(index.row() + 1, index.column());
    }
    TFPROFINET_Modules_Def& dlg_;
    bool slot_table_;
};

TFPROFINET_Modules_Def::TFPROFINET_Modules_Def(GuiApp& app)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint),
      app_(app),
      form_(std::make_unique<ProfinetModulesForm>(app.ctx.String_Table)) {
    setObjectName("TFPROFINET_Modules_Def");
    setModal(true);
    resize(1150, 589);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 10);
    L_SW_Code = make_sw_code_label(this);
    root->addWidget(L_SW_Code);
    L_SW_Desc = make_label(this, "L_SW_Desc", true);
    root->addWidget(L_SW_Desc);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName("Splitter");
    Splitter->setChildrenCollapsible(false);
    // Editing starts on double-click, the edit key, or any typed key.
    const auto triggers =
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    ASG_SlotModule = new QTableWidget(Splitter);
    ASG_SlotModule->setObjectName("ASG_SlotModule");
    ASG_SlotModule->verticalHeader()->hide();
    ASG_SlotModule->verticalHeader()->setDefaultSectionSize(24);
    ASG_SlotModule->setWordWrap(false);
    ASG_SlotModule->setEditTriggers(triggers);
    ASG_SlotModule->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_SlotModule->setItemDelegate(new Editors(*this, true));
    ASG_ModProp = new QTableWidget(Splitter);
    ASG_ModProp->setObjectName("ASG_ModProp");
    ASG_ModProp->verticalHeader()->hide();
    ASG_ModProp->verticalHeader()->setDefaultSectionSize(24);
    ASG_ModProp->setWordWrap(false);
    ASG_ModProp->setEditTriggers(triggers);
    ASG_ModProp->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_ModProp->setItemDelegate(new Editors(*this, false));
    for (QTableWidget* t : {ASG_SlotModule, ASG_ModProp}) {
        keep_rows_visible(t);
        fit_column_on_header_double_click(t, app_.ctx.state);
        edit_on_selected_click(t);
    }
    Splitter->addWidget(ASG_SlotModule);
    Splitter->addWidget(ASG_ModProp);
    Splitter->setSizes({260, 200});
    root->addWidget(Splitter, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    Btn_Cancel->setAutoDefault(false);
    Btn_Cancel->setMinimumSize(170, 36);
    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName("Btn_OK");
    Btn_OK->setAutoDefault(false);
    Btn_OK->setMinimumSize(170, 36);
    bottom->addWidget(Btn_Cancel);
    bottom->addWidget(Btn_OK);
    root->addLayout(bottom);

    connect(Btn_OK, &QPushButton::clicked, this, &TFPROFINET_Modules_Def::Btn_OKClick);
    // Cancel rejects directly, with no question, and leaves the form untouched.
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ASG_SlotModule, &QTableWidget::cellClicked, this, [this](int r, int) { slot_cell_clicked(r + 1); });
    connect(ASG_SlotModule, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        // Reacts only to user-checkable cells and only outside a fill; setCheckState during
        // fill_table also fires itemChanged.
        if (filling_ || !(it->flags() & Qt::ItemIsUserCheckable)) return;
        const bool on = it->checkState() == Qt::Checked;
        if (it->column() == kColStatus) form_->set_status(it->row() + 1, on);
        if (it->column() == kColWordPos) form_->set_word_pos(it->row() + 1, on);
    });
    // The tables are filled once here and filled again by prepare on each show.
    Set_Lang();
    fill_slot_table();
    fill_param_table();
}

TFPROFINET_Modules_Def::~TFPROFINET_Modules_Def() = default;

void TFPROFINET_Modules_Def::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[1200]));
    L_SW_Desc->setText(qs(t[1201]));
    Btn_OK->setText(qs(t[1202]));
    Btn_OK->setToolTip(qs(t[1203]));
    Btn_Cancel->setText(qs(t[1204]));
    Btn_Cancel->setToolTip(qs(t[1205]));
    form_->Set_Lang();
    // Header captions come from row 0 of the form's grids after the form has switched language.
    // Only columns present in both the widget and the grid are set, and headers without an item
    // are skipped.
    for (auto [w, g] : {std::pair{ASG_SlotModule, &form_->ASG_SlotModule}, {ASG_ModProp, &form_->ASG_ModProp}})
        for (int c = 0; c < w->columnCount() && c < g->col_count(); ++c)
            if (QTableWidgetItem* h = w->horizontalHeaderItem(c)) h->setText(qs(g->text(0, c)));
}

void TFPROFINET_Modules_Def::prepare() {
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    // The form is reloaded before the tables are filled, so the tables show its current state.
    form_->FormShow();
    fill_slot_table();
    fill_param_table();
}

void TFPROFINET_Modules_Def::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system (e.g. restoring a minimised window) and
    // do not reload the form.
    if (!e->spontaneous()) prepare();
    QDialog::showEvent(e);
}

namespace {

// One form grid into a table widget: row 0 of the grid is the header.
void fill_table(QTableWidget* w, const Grid& g, const std::function<uint32_t(int, int)>& cell_colour) {
    // Spans from the previous fill are cleared before the items are replaced; fill_param_table
    // sets spans again for group rows.
    w->clearSpans();
    w->clear();
    w->setColumnCount(g.col_count());
    // One table row per grid row except the header; a grid with only a header yields an empty
    // table.
    w->setRowCount(g.RowCount() - 1);
    QStringList headers;
    for (int c = 0; c < g.col_count(); ++c) headers << qs(g.text(0, c));
    w->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < g.col_count(); ++c) {
        w->setColumnWidth(c, g.columns[c].width);
        w->setColumnHidden(c, g.columns[c].hidden);
    }
    for (int r = 1; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.col_count(); ++c) {
            auto* it = new QTableWidgetItem(qs(g.text(r, c)));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (g.has_check(r, c)) {
                // A check cell shows only its box. It is user-checkable only when the grid marks
                // it editable, so a read-only check shows its state but cannot be toggled.
                it->setText(QString());
                if (g.editable(r, c)) flags |= Qt::ItemIsUserCheckable;
                it->setCheckState(g.checked(r, c) ? Qt::Checked : Qt::Unchecked);
            } else if (g.editable(r, c)) {
                flags |= Qt::ItemIsEditable;
            }
            it->setFlags(flags);
            // The colour callback receives the grid row (1-based) and the column.
            it->setBackground(colour(cell_colour(r, c)));
            it->setForeground(QColor(Qt::black));
            w->setItem(r - 1, c, it);
        }
    }
    fit_columns(w);
}

}  // namespace

void TFPROFINET_Modules_Def::fill_slot_table() {
    filling_ = true;
    const Grid& g = form_->ASG_SlotModule;
    fill_table(ASG_SlotModule, g, [&g](int, int c) { return g.columns[c].colour; });
    // selected_slot_row is a grid row; 0 or any row beyond the table leaves no current cell.
    const int row = form_->selected_slot_row - 1;
    if (row >= 0 && row < ASG_SlotModule->rowCount()) ASG_SlotModule->setCurrentCell(row, 0);
    filling_ = false;
}

void TFPROFINET_Modules_Def::fill_param_table() {
    filling_ = true;
    const Grid& g = form_->ASG_ModProp;
    ProfinetModulesForm& f = *form_;
    // Group rows get kGroupColour across the row and every other row is white; mark_param_value
    // then recolours each value cell.
    fill_table(ASG_ModProp, g, [&f](int r, int) { return f.param_group_row(r) ? kGroupColour : kWhite; });
    for (int r = 1; r < g.RowCount(); ++r)
        if (f.param_group_row(r)) {
            // A group row's first cell spans all kParamCols columns and is shown in bold as a
            // heading.
            ASG_ModProp->setSpan(r - 1, 0, 1, kParamCols);
            QFont b = ASG_ModProp->font();
            b.setBold(true);
            ASG_ModProp->item(r - 1, 0)->setFont(b);
        } else {
            mark_param_value(r);
        }
    filling_ = false;
}

void TFPROFINET_Modules_Def::mark_param_value(int row) {
    QTableWidgetItem* it = ASG_ModProp->item(row - 1, kColParValue);
    if (!it) return;
    // An empty warning gives a white cell and an empty tooltip. Any text turns the cell
    // kWarningColour and becomes its tooltip.
    const std::string w = form_->param_warning(row);
    it->setBackground(colour(w.empty() ? kWhite : kWarningColour));
    it->setToolTip(qs(w));
}

void TFPROFINET_Modules_Def::slot_cell_clicked(int row) {
    form_->click_slot_cell(row);
    // Clicking a slot can change which parameters the form offers, so the parameter table is
    // rebuilt.
    fill_param_table();
}

// Row is a grid row (1-based). filling_ keeps the write from looking like a user edit to
// itemChanged.
void TFPROFINET_Modules_Def::set_item_text(QTableWidget* table, int row, int col, const std::string& text) {
    QTableWidgetItem* it = table->item(row - 1, col);
    if (!it) return;
    filling_ = true;
    it->setText(qs(text));
    filling_ = false;
}

void TFPROFINET_Modules_Def::refill_later() {
    // The editor that made the change is still being closed: rebuild after it.
    QTimer::singleShot(0, this, [this] {
        fill_slot_table();
        fill_param_table();
    });
}

void TFPROFINET_Modules_Def::slot_cell_edited(int row, int col, const std::string& text) {
    switch (col) {
        case kColModule: form_->choose_module(row, text); break;
        case kColSubmodule: form_->choose_submodule(row, text); break;
        case kColMnemonic:
            form_->set_mnemonic(row, text);
            // The cell shows the text the form stored, not the typed text, so any change the form
            // makes to it becomes visible.
            set_item_text(ASG_SlotModule, row, col, form_->ASG_SlotModule.text(row, col));
            return;
        // Other columns are not forwarded to the form.
        default: return;
    }
    // Only module and submodule choices reach this point; both tables are rebuilt from the changed
    // form.
    refill_later();
}

void TFPROFINET_Modules_Def::param_cell_edited(int row, int col, const std::string& text) {
    if (col == kColParValue) {
        form_->set_param_value(row, text);
        // Value cells are updated in place and their warning colour and tooltip recomputed, with
        // no rebuild, so the table keeps its selection and scroll position.
        set_item_text(ASG_ModProp, row, col, form_->ASG_ModProp.text(row, col));
        mark_param_value(row);
    }
    if (col == kColParMnemonic) {
        form_->set_param_mnemonic(row, text);
        set_item_text(ASG_ModProp, row, col, form_->ASG_ModProp.text(row, col));
    }
}

void TFPROFINET_Modules_Def::Btn_OKClick() {
    // An edit still open (OK reached by a click that took no focus) is taken first.
    commit_open_editor(ASG_SlotModule);
    commit_open_editor(ASG_ModProp);
    // Every committed edit has already reached the form, so the dialog can accept right after the
    // open editors are committed.
    accept();
}

}  // namespace zv::ui
