#pragma once
#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "shell/shell_state.h"
#include "text/grid.h"

namespace zv::ui {

// Takes the edit of a cell editor still open in the view into the model and
// closes the editor (before OK, or before the current cell moves on).
void commit_open_editor(QAbstractItemView* v);

// A click on the cell already selected opens its editor once a double click's
// time has passed, as the view's own SelectedClicked trigger does; unlike it, a
// key typed in that time is not lost but opens the editor with that key. Takes
// the place of the view's SelectedClicked trigger.
void edit_on_selected_click(QAbstractItemView* v);

// A Qt model over one zv::Grid: grid row 0 and column 0 become the headers,
// everything else the cells. Edits go to the grid and are reported through the
// callbacks, so the dialog's form decides what follows.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(Grid& g, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int role) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // After the form changed the grid behind the model's back.
    void refresh();

    Grid& grid;
    std::function<void(int row, int col)> on_text_edited;            // grid coordinates
    std::function<void(int row, int col, bool checked)> on_checked;  // the cell is already updated when false
    std::function<void(int row, int col, const std::string& text)> on_choice;
    // When set, a check-box change is left entirely to it.
    bool checks_via_callback = false;
    // When set and not empty for a cell: the cell is shown in the warning colour
    // with this text as its tooltip.
    std::function<std::string(int row, int col)> cell_warning;
};

// Drop-down editor for the columns with a list of choices.
class ChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;
};

// A check box drawn, and clicked, in the middle of its cell.
class CheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override;
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& option, const QModelIndex& i) override;

private:
    QRect check_rect(const QStyleOptionViewItem& option, const QModelIndex& i) const;
};

// The table of a table dialog: sizes and colours from the grid's columns, the
// Enter jump and the header double click of the user's settings, and the current
// cell kept in step with the grid's.
class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(Grid& g, const ShellState& settings, QWidget* parent = nullptr);

    using QTableView::edit;
    GridModel* model_() const { return model_ptr_; }
    // The corner above the row numbers, showing column 0's caption.
    QAbstractButton* corner() const { return corner_; }
    // Copies the view's current cell into the grid (before a form operation).
    void to_grid();
    // Re-reads the grid and moves the current cell to the grid's (after one).
    void from_grid();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Enter with the jump setting on: the current cell moves on; false when
    // the key is left to the table.
    bool jump_on_enter();

    GridModel* model_ptr_;
    const ShellState& settings_;
    QAbstractButton* corner_ = nullptr;
};

}  // namespace zv::ui
