/*
 * Shows a zv::Grid in a QTableView. GridModel maps each view cell to the grid cell one row and one
 * column further on, since grid row 0 and column 0 are the headers, and passes edits to the grid
 * or to the form's callbacks. ChoiceDelegate gives list columns a drop-down that commits only on a
 * pick, CheckDelegate draws and toggles a centred check box, and SelectedClickEdit replaces the
 * view's selected-click trigger so that keys typed during its wait are not lost. GridView wires
 * these together, keeps the grid's row and col in step with the current cell, handles the Enter
 * jump and the header double click, and paints column 0's caption in the corner button.
 */
#include "ui/text/grid_view.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTimer>

#include "ui/shell/qt_util.h"

namespace zv::ui {
namespace {

// Two marker values map to palette colours; any other value is unpacked as 0xRRGGBB, e.g.
// 0x00FF8000 gives red 255, green 128, blue 0, and bits above 23 are ignored.
QColor colour_of(uint32_t c, const QPalette& pal) {
    if (c == kWindowColour) return pal.color(QPalette::Base);
    if (c == kFixedColour) return pal.color(QPalette::Button);
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// An editor open in the view (the tables have no widgets of their own in cells).
bool editing(const QAbstractItemView* v) {
    const QModelIndex i = v->currentIndex();
    // Only the current cell is looked at, so an editor open in another cell is not seen.
    return i.isValid() && v->indexWidget(i);
}

// The view waits a double click's time after a click on a selected cell before
// it opens the editor, and in that time it drops every key typed (it has no
// editor to give it to yet and will not open one). Here the wait is ours, so a
// key ends it and the view opens the editor with the key as for any key.
class SelectedClickEdit : public QObject {
public:
    // Parented to the view, so it is deleted with it; the filter sits on the viewport for the
    // mouse and on the view itself for keys.
    explicit SelectedClickEdit(QAbstractItemView* v) : QObject(v), view_(v) {
        // Removing the built-in trigger stops the view from running its own delayed edit alongside
        // this one.
        v->setEditTriggers(v->editTriggers() & ~QAbstractItemView::SelectedClicked);
        v->viewport()->installEventFilter(this);
        v->installEventFilter(this);
        wait_.setSingleShot(true);
        connect(&wait_, &QTimer::timeout, this, [this] {
            // Only if nothing happened meanwhile: same cell, no editor open.
            if (view_->currentIndex() == pressed_ && !editing(view_) && (pressed_.flags() & Qt::ItemIsEditable))
                view_->edit(pressed_);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                if (watched == view_->viewport()) {
                    // Any new press cancels an edit still pending from the previous click.
                    wait_.stop();
                    const auto* m = static_cast<QMouseEvent*>(e);
                    const QModelIndex at = view_->indexAt(m->position().toPoint());
                    // Selected before this press, and no editor closed by it.
                    on_selected_ = m->button() == Qt::LeftButton && at.isValid() &&
                                   view_->selectionModel()->isSelected(at) && !editing(view_);
                    // Stored even when the press was not on a selected cell, so the timer always
                    // compares against the latest press.
                    pressed_ = at;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (watched == view_->viewport()) {
                    const auto* m = static_cast<QMouseEvent*>(e);
                    // The release must land on the same cell as the press; a drag onto another
                    // cell starts no wait.
                    if (on_selected_ && view_->indexAt(m->position().toPoint()) == pressed_ && !editing(view_))
                        wait_.start(QApplication::doubleClickInterval());
                    // Reset so that a later release without a matching press cannot start the
                    // timer.
                    on_selected_ = false;
                }
                break;
            case QEvent::MouseButtonDblClick:
                // The double click opens the editor itself.
                wait_.stop();
                on_selected_ = false;
                break;
            case QEvent::KeyPress:
                switch (static_cast<QKeyEvent*>(e)->key()) {
                    // Modifier keys on their own leave the wait running, so holding Shift or
                    // Control does not cancel a pending edit.
                    case Qt::Key_Shift:
                    case Qt::Key_Control:
                    case Qt::Key_Alt:
                    case Qt::Key_Meta: break;
                    default: wait_.stop();  // the view handles the key, as with no click before it
                }
                break;
            default: break;
        }
        // Always false: every event still reaches the view, which opens the editor with the typed
        // key through its AnyKeyPressed handling.
        return false;
    }

private:
    QAbstractItemView* view_;
    QTimer wait_;
    // A persistent index, so if rows or columns change during the wait it follows its cell or
    // becomes invalid instead of pointing at another cell.
    QPersistentModelIndex pressed_;
    bool on_selected_ = false;
};

}  // namespace

// The view becomes the owner through the QObject parent, so the new object needs no delete.
void edit_on_selected_click(QAbstractItemView* v) { new SelectedClickEdit(v); }

void commit_open_editor(QAbstractItemView* v) {
    const QModelIndex i = v->currentIndex();
    QWidget* ed = i.isValid() ? v->indexWidget(i) : nullptr;
    if (!ed) return;  // the tables have no widgets of their own in cells: this is an editor
    QAbstractItemDelegate* d = v->itemDelegateForIndex(i);
    // commitData makes the delegate write the editor's value through setModelData; closeEditor
    // with NoHint then closes it without moving the current cell.
    emit d->commitData(ed);
    emit d->closeEditor(ed, QAbstractItemDelegate::NoHint);
}

GridModel::GridModel(Grid& g, QObject* parent) : QAbstractTableModel(parent), grid(g) {}

// One less than the grid in each direction, because the header row and column are not cells; a
// grid with 1 row gives 0 model rows. A valid parent gives 0 because the table is flat.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid.RowCount() - 1; }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid.col_count() - 1; }

QVariant GridModel::data(const QModelIndex& i, int role) const {
    if (!i.isValid()) return {};
    // Model cell (0, 0) is grid cell (1, 1).
    const int r = i.row() + 1, c = i.column() + 1;
    const GridCell& cell = grid.at(r, c);
    const GridColumn& col = grid.columns[static_cast<size_t>(c)];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A check cell returns no text in the display or edit role, so only its indicator
            // shows.
            if (cell.has_check) return {};
            return qs(cell.text);
        case Qt::CheckStateRole:
            if (!cell.has_check) return {};
            return cell.checked ? Qt::Checked : Qt::Unchecked;
        case Qt::BackgroundRole:
            // A non-empty warning overrides the column colour. Columns in the window colour return
            // nothing, leaving the view's own base colour. QPalette() is the application's default
            // palette, not the view's.
            if (cell_warning && !cell_warning(r, c).empty()) return colour_of(kWarningColour, QPalette());
            if (col.colour == kWindowColour) return {};
            return colour_of(col.colour, QPalette());
        case Qt::ToolTipRole:
            // With the callback set, every cell gets its warning as a tooltip, which is empty when
            // there is no warning.
            if (cell_warning) return qs(cell_warning(r, c));
            return {};
        case Qt::TextAlignmentRole:
            if (col.centred) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& i, const QVariant& v, int role) {
    if (!i.isValid()) return false;
    const int r = i.row() + 1, c = i.column() + 1;
    GridCell& cell = grid.at(r, c);
    if (role == Qt::CheckStateRole && cell.has_check) {
        const bool checked = v.toInt() == Qt::Checked;
        // With checks_via_callback set, the grid is left untouched and on_checked alone decides;
        // otherwise the cell is changed first and on_checked only reports the change.
        if (!checks_via_callback) cell.checked = checked;
        if (on_checked) on_checked(r, c, checked);
        // The whole model is refreshed, since a callback may have changed other cells as well.
        refresh();
        return true;
    }
    // Any other role, and any cell the grid marks as not editable, is refused with false.
    if (role != Qt::EditRole || !grid.editable(r, c)) return false;
    const std::string text = ss(v.toString());
    // In a list column with on_choice set, the text is not stored here and the callback decides
    // what changes; without the callback, a picked item is stored like typed text.
    if (!grid.columns[static_cast<size_t>(c)].choices.empty() && on_choice) {
        on_choice(r, c, text);
    } else {
        cell.text = text;
        if (on_text_edited) on_text_edited(r, c);
    }
    refresh();
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    const int r = i.row() + 1, c = i.column() + 1;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Check cells are never text-editable, so a key or a double click does not open a text editor
    // on them.
    if (grid.at(r, c).has_check) return f | Qt::ItemIsUserCheckable;
    if (grid.editable(r, c)) f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal) {
        const int c = section + 1;
        // A section at or past the grid's last column gives no header data.
        if (c >= grid.col_count()) return {};
        if (role == Qt::DisplayRole) return qs(grid.text(0, c));
        if (role == Qt::ToolTipRole && !grid.columns[static_cast<size_t>(c)].hint.empty())
            return qs(grid.columns[static_cast<size_t>(c)].hint);
        return {};
    }
    const int r = section + 1;
    if (r >= grid.RowCount()) return {};
    if (role == Qt::DisplayRole) return qs(grid.text(r, 0));
    return {};
}

void GridModel::refresh() {
    // Every cell and both headers are reported as changed, so the view re-reads all of them
    // whatever the form touched.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const {
    // The cast relies on the delegate being used only on views over a GridModel, as GridView sets
    // it up.
    auto* m = static_cast<const GridModel*>(i.model());
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    // The view column is shifted by one to get the grid column, as in the model.
    for (const auto& c : m->grid.columns[static_cast<size_t>(i.column() + 1)].choices) box->addItem(qs(c));
    // A choice takes effect as soon as it is made, also when it repeats the
    // current one (it sets the type's Length again); leaving the list without
    // a choice changes nothing.
    auto* self = const_cast<ChoiceDelegate*>(this);
    connect(box, &QComboBox::activated, self, [self, box] {
        // The property marks a real pick, so setModelData can tell it apart from a commit that
        // arrives without one.
        box->setProperty("chosen", true);
        emit self->commitData(box);
        emit self->closeEditor(box);
    });
    return box;
}

void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& i) const {
    auto* box = static_cast<QComboBox*>(editor);
    // findText gives -1 when the cell's text is not in the list, which leaves the box with no
    // current item.
    box->setCurrentIndex(box->findText(i.data(Qt::EditRole).toString()));
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const {
    auto* box = static_cast<QComboBox*>(editor);
    // With no item or no pick since the last commit, the model is left alone; the flag is cleared
    // so that a later commit from the same editor does not apply the pick again.
    if (box->currentIndex() < 0 || !box->property("chosen").toBool()) return;
    box->setProperty("chosen", false);
    m->setData(i, box->currentText(), Qt::EditRole);
}

void CheckDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const {
    const QVariant state = i.data(Qt::CheckStateRole);
    // Cells without a check state are drawn the ordinary way.
    if (!state.isValid()) return QStyledItemDelegate::paint(p, option, i);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, i);
    // The item is drawn without its own indicator and the box is drawn separately, so only one
    // check box appears, centred rather than at the left.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    QStyleOptionViewItem box = option;
    box.rect = check_rect(option, i);
    // The focus state is dropped so that no focus frame is drawn around the indicator.
    box.state = box.state & ~QStyle::State_HasFocus;
    box.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, w);
}

QRect CheckDelegate::check_rect(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, w);
    // A square of the style's indicator width, centred in the cell; editorEvent hit-tests against
    // the same rectangle, so drawing and clicking agree.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(size, size), option.rect);
}

bool CheckDelegate::editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& option,
                                const QModelIndex& i) {
    // Cells that are not checkable get the default behaviour.
    if (!(i.flags() & Qt::ItemIsUserCheckable) || !i.data(Qt::CheckStateRole).isValid())
        return QStyledItemDelegate::editorEvent(e, m, option, i);
    const bool on = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !check_rect(option, i).contains(me->position().toPoint())) return false;
            // A press or double click inside the box is consumed so the view does not also act on
            // it, for instance by starting an edit; only the release toggles, once per click.
            if (e->type() != QEvent::MouseButtonRelease) return true;  // the release toggles
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() != Qt::Key_Space && k->key() != Qt::Key_Select) return false;
            break;
        }
        default:
            return false;
    }
    // The new state is the opposite of the one read before the event; the model's setData then
    // runs the check callbacks.
    return m->setData(i, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

GridView::GridView(Grid& g, const ShellState& settings, QWidget* parent)
    : QTableView(parent), model_ptr_(new GridModel(g, this)), settings_(settings) {
    setModel(model_ptr_);
    auto* choices = new ChoiceDelegate(this);
    auto* checks = new CheckDelegate(this);
    // Grid column c is view column c - 1; grid column 0 becomes the vertical header, whose width
    // is set below.
    for (int c = 1; c < g.col_count(); ++c) {
        const GridColumn& col = g.columns[static_cast<size_t>(c)];
        setColumnWidth(c - 1, col.width);
        setColumnHidden(c - 1, col.hidden);
        if (!col.choices.empty()) setItemDelegateForColumn(c - 1, choices);
        // Set after the choices delegate, so a centred check-box column that also has choices ends
        // up with the check delegate.
        if (col.editor == ColumnEditor::CheckBox && col.centred) setItemDelegateForColumn(c - 1, checks);
    }
    verticalHeader()->setFixedWidth(g.columns[0].width);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionsClickable(true);  // a click on the row number selects the row
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    edit_on_selected_click(this);
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        // Table_DblClickCell is asked about row 0, the header row; when it returns false the width
        // stays as it is.
        if (!Table_DblClickCell(0, settings_.Double_Click_Auto_Size)) return;
        // Widest content, header included, with no margin of our own.
        const Grid& gr = model_ptr_->grid;
        QFontMetrics fm(font());
        // Measured from the grid's own texts, using the header font for the caption and the table
        // font for the cells; e.g. a 40 px caption and cells of 25 and 70 px give 70.
        int w = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(qs(gr.text(0, section + 1)));
        for (int r = 1; r < gr.RowCount(); ++r) w = std::max(w, fm.horizontalAdvance(qs(gr.text(r, section + 1))));
        setColumnWidth(section, w);
    });
    // Every move of the current cell is copied into grid.row and grid.col in grid coordinates, one
    // more than the view's.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid()) {
            model_ptr_->grid.row = cur.row() + 1;
            model_ptr_->grid.col = cur.column() + 1;
        }
    });
    // Starting on the first cell also fills grid.row and grid.col, through the handler connected
    // above.
    setCurrentIndex(model_ptr_->index(0, 0));

    // Column 0 (the row numbers) is the vertical header: its caption goes into
    // the corner above it.
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // With no corner button found, no caption is shown and the corner is not repainted.
    if (corner_) {
        corner_->installEventFilter(this);
        auto caption = [this] { corner_->setText(qs(model_ptr_->grid.text(0, 0))); };
        // The caption is re-read whenever header data changes, so refresh() updates it too.
        connect(model_ptr_, &QAbstractItemModel::headerDataChanged, this, caption);
        caption();
    }
}

void GridView::to_grid() {
    const QModelIndex cur = currentIndex();
    // Without a current cell the grid's row and col are left unchanged.
    if (!cur.isValid()) return;
    model_ptr_->grid.row = cur.row() + 1;
    model_ptr_->grid.col = cur.column() + 1;
}

void GridView::from_grid() {
    model_ptr_->refresh();
    const Grid& g = model_ptr_->grid;
    // A row or col below 1 leaves the view's current cell where it is.
    if (g.row >= 1 && g.col >= 1) setCurrentIndex(model_ptr_->index(g.row - 1, g.col - 1));
}

bool GridView::jump_on_enter() {
    // Table_KeyPress takes the key by reference; when it clears the key to '\0' the Enter counts
    // as handled, and any other value leaves Enter to the table's own handling.
    char key = '\r';
    to_grid();
    Table_KeyPress(model_ptr_->grid, key, settings_.Enable_Jump_Field_Tables);
    if (key != '\0') return false;
    from_grid();
    return true;
}

void GridView::keyPressEvent(QKeyEvent* e) {
    // Enter on the table goes to the jump first; the view's default handling runs only when the
    // jump leaves the key alone.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && jump_on_enter()) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool editing = QTableView::edit(index, trigger, event);
    // Ahead of the delegate, so Enter can take the typed value before it moves on.
    if (editing)
        if (QWidget* ed = indexWidget(index)) ed->installEventFilter(this);
    return editing;
}

bool GridView::eventFilter(QObject* watched, QEvent* e) {
    // The corner button's own painting is replaced by a header section with the caption centred,
    // so it matches the column headers; returning true skips the default paint.
    if (watched == corner_ && e->type() == QEvent::Paint) {
        QStyleOptionHeader opt;
        opt.initFrom(corner_);
        opt.rect = corner_->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = corner_->text();
        opt.textAlignment = Qt::AlignCenter;
        QPainter painter(corner_);
        style()->drawControl(QStyle::CE_Header, &opt, &painter, corner_);
        return true;
    }
    if (e->type() == QEvent::KeyPress && watched != viewport()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter in an open editor with the jump setting on: the typed value is committed first so
        // the jump sees it, and the key is consumed whether or not the jump moved.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && settings_.Enable_Jump_Field_Tables) {
            commit_open_editor(this);
            jump_on_enter();
            return true;
        }
    }
    return QTableView::eventFilter(watched, e);
}

}  // namespace zv::ui
