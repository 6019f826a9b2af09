#pragma once
// What a user does with the mouse and the keyboard, for the window tests: every
// step is a real input event on the widget under the pointer or with the focus.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <vector>

namespace zvtest {

// Input goes only to what the user sees: a click on a hidden widget (its
// dialog not up, its page not chosen) would reach it in a test, never in use.
inline void expect_shown(QWidget* w) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString() << " is not shown";
}

// The centre of a cell (model row and column) in the view's viewport.
inline QPoint cell_point(QAbstractItemView* v, int row, int col) {
    const QModelIndex i = v->model()->index(row, col);
    v->scrollTo(i);
    return v->visualRect(i).center();
}

inline void click_cell(QAbstractItemView* v, int row, int col) {
    expect_shown(v);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell_point(v, row, col));
}

// Double click on a cell; returns the editor it opened (null when none).
inline QWidget* open_editor(QAbstractItemView* v, int row, int col) {
    expect_shown(v);
    const QPoint p = cell_point(v, row, col);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QWidget* w = v->indexWidget(v->model()->index(row, col));
    if (w) w->setFocus();
    return w;
}

// Opens a drop-down with a click and clicks the item with that text in its list.
inline void choose_in_combo(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    expect_shown(box);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << "no item " << text.toStdString();
    const QPoint opened_at = box->mapToGlobal(box->rect().center());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible()) << "the list did not open";
    const QModelIndex item = list->model()->index(i, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(item);
    const QPoint p = list->visualRect(item).center();
    // The list takes no click at the very spot that opened it until a double
    // click's time has passed (no hand is quicker): wait then.
    if ((list->viewport()->mapToGlobal(p) - opened_at).manhattanLength() <= 9)
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    // The pointer comes from elsewhere onto the item (a move to where the
    // pointer already is, from an earlier test, would be no move at all).
    QTest::mouseMove(list->viewport(), QPoint(1, 1));
    QTest::mouseMove(list->viewport(), p);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
}

// Opens a drop-down and closes its list again with Esc, choosing nothing.
inline void open_and_leave_combo(QComboBox* box) {
    ASSERT_NE(box, nullptr);
    expect_shown(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
}

// Double click on the cell, choose the item in the drop-down editor.
inline void choose_in_cell(QAbstractItemView* v, int row, int col, const QString& text) {
    auto* box = qobject_cast<QComboBox*>(open_editor(v, row, col));
    ASSERT_NE(box, nullptr) << "no drop-down in cell " << row << "," << col;
    choose_in_combo(box, text);
}

// Types into the focused widget (or into w), as key clicks.
inline void type(QWidget* w, const QString& text) {
    expect_shown(w);
    QTest::keyClicks(w, text);
}
inline void press(QWidget* w, Qt::Key key) {
    expect_shown(w);
    QTest::keyClick(w, key);
}

// Ctrl+A with the control character the platforms give with it (a field that
// lets only digits through must still let the shortcut through).
inline void select_all(QWidget* w) {
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
}

// Double click on the cell, select what its editor holds, type, end with `end`
// (Enter, Tab, or none: Qt::Key_unknown leaves the editor open).
inline QWidget* type_in_cell(QAbstractItemView* v, int row, int col, const QString& text,
                             Qt::Key end = Qt::Key_Return) {
    QWidget* ed = open_editor(v, row, col);
    EXPECT_NE(ed, nullptr) << "no editor in cell " << row << "," << col;
    if (!ed) return nullptr;
    select_all(ed);
    QTest::keyClicks(ed, text);
    if (end != Qt::Key_unknown) QTest::keyClick(ed, end);
    return ed;
}

// Replaces a line edit's text the way a user does: focus, select all, type.
inline void retype(QLineEdit* e, const QString& text) {
    expect_shown(e);
    e->setFocus();
    select_all(e);
    QTest::keyClicks(e, text);
}

inline void click(QWidget* w) {
    expect_shown(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A click on a check box's own box (its widget may be wider than its text).
inline void click_box(QCheckBox* c) {
    expect_shown(c);
    QStyleOptionButton opt;
    opt.initFrom(c);
    const QRect box = c->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, c);
    QTest::mouseClick(c, Qt::LeftButton, {}, box.center());
}

inline void click_tab(QTabWidget* tabs, int i) {
    expect_shown(tabs);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
}

// Gives a window the activation a window manager gives the window in front
// (offscreen, closing a dialog activates nothing); focus changes follow it.
inline void activate(QWidget* w) {
    w->activateWindow();
    QApplication::processEvents();
}

// Lets queued calls and deferred deletes run.
inline void settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// A double click in the middle of a header section.
inline void double_click_header(QHeaderView* h, int section) {
    const int along = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
    const QPoint p = h->orientation() == Qt::Horizontal ? QPoint(along, h->height() / 2) : QPoint(h->width() / 2, along);
    QTest::mouseDClick(h->viewport(), Qt::LeftButton, {}, p);
}

// A click on the text of a label whose text is a single link (or plain text):
// in the middle of the first line, where the label draws it.
inline void click_link(QLabel* label) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::PlainText)
        doc.setPlainText(label->text());
    else
        doc.setHtml(label->text());
    const QRect r = label->contentsRect();
    if (label->wordWrap()) doc.setTextWidth(r.width());
    const QSize size(static_cast<int>(doc.idealWidth()), static_cast<int>(doc.size().height()));
    const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, r);
    const int line = QFontMetrics(label->font()).height();
    const QPoint at(text.left() + std::min(text.width(), r.width()) / 2, text.top() + line / 2);
    QTest::mouseMove(label, at);
    QTest::mouseClick(label, Qt::LeftButton, {}, at);
}

// Scrolls every scroll area around w so that w shows, as the user scrolls to it.
inline void scroll_to(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
}

// Clicks into a field (scrolled into view) and empties it: select all, Backspace.
inline void erase(QLineEdit* e) {
    scroll_to(e);
    click(e);
    select_all(e);
    QTest::keyClick(e, Qt::Key_Backspace);
}

// Types key by key into whatever has the focus in the window at each key, as
// the keyboard does when a key moves the focus on.
inline void type_into_focus(QWidget* window, const QString& text) {
    for (QChar c : text) {
        QWidget* w = window->focusWidget();
        QTest::keyClick(w ? w : window, c.toLatin1());
    }
}

// Gives a shown window a new size the way a window manager does: through its
// platform window, the widget learning of it from a resize event.
inline void resize_window(QWidget* w, const QSize& size) {
    ASSERT_NE(w->windowHandle(), nullptr) << "the window is not shown";
    w->windowHandle()->resize(size);
    settle();
}

}  // namespace zvtest

namespace zvtest {

// A key with modifiers, e.g. Shift+Tab (Qt::Key_Backtab, Qt::ShiftModifier).
inline void press_with(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(w, key, mods); }

// A click on a tree item's text (scrolled into view).
inline void click_item(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Esc to the widget with the focus in the window (a dialog closes, as with Cancel).
inline void escape(QWidget* window) {
    QWidget* w = window->focusWidget();
    QTest::keyClick(w ? w : window, Qt::Key_Escape);
}

// A click on a cell and a second one on it once it is selected; after `wait_ms`
// (0: at once) `text` is typed into whatever has the focus, and Enter ends it.
inline void click_again_and_type(QAbstractItemView* v, int row, int col, int wait_ms, const QString& text) {
    click_cell(v, row, col);
    click_cell(v, row, col);
    if (wait_ms > 0) QTest::qWait(wait_ms);
    type_into_focus(v->window(), text);
    QWidget* w = v->window()->focusWidget();
    QTest::keyClick(w ? w : v, Qt::Key_Return);
    settle();
}

// The waits between a click on the selected cell and the first key: at once,
// within a double click's time, and after it (the click has opened the editor).
inline std::vector<int> waits_after_click() { return {0, QApplication::doubleClickInterval() / 2, QApplication::doubleClickInterval() + 150}; }

// A double click on a cell, as the mouse gives it: a click, then the double click.
inline void double_click_cell(QAbstractItemView* v, int row, int col) {
    const QPoint p = cell_point(v, row, col);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
}

}  // namespace zvtest
