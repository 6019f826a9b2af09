#pragma once
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>
#include <initializer_list>

#include "text/grid.h"
#include "text/prompter.h"
#include "ui/shell/gui_app.h"
#include "ui/text/grid_view.h"

namespace zv::ui {

// What the table dialogs share: modal windows the user can resize, with tab
// pages of grids that grow with them and a row of buttons along the bottom.
inline constexpr Qt::WindowFlags kTableDialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                     Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint;

// A form's prompter: the app's message boxes at the moment of each call, so a
// test can put in its own after the window exists.
struct AppPrompter : Prompter {
    GuiApp& app;
    QWidget* parent;
    AppPrompter(GuiApp& a, QWidget* p) : app(a), parent(p) {}
    void error(const std::string& t) override { app.prompter(parent).error(t); }
    void warning(const std::string& t) override { app.prompter(parent).warning(t); }
    void information(const std::string& t) override { app.prompter(parent).information(t); }
    bool confirm(const std::string& t) override { return app.prompter(parent).confirm(t); }
};

// The header of the window: the product code and, beside it, the description.
void add_title(QWidget* dialog, int width, QLabel*& L_SW_Code, QLabel*& L_SW_Desc);

// A tab page holding one grid view.
GridView* add_grid_page(QTabWidget* tabs, const char* page_name, const char* grid_name, Grid& g,
                        const ShellState& settings);

// A button of the bottom row, at x with width w in a dialog of height h.
QPushButton* bottom_button(QWidget* dialog, const char* name, int x, int w, int h);

// Places the parts of a table dialog for its current size: the tabs fill the
// middle, the row buttons sit side by side at the bottom left, Cancel and OK at
// the bottom right, each button wide enough for its caption. The dialog keeps
// at least the width that shows them all without one covering another.
void layout_table_dialog(QWidget* dialog, QLabel* L_SW_Desc, QTabWidget* tabs,
                         std::initializer_list<QPushButton*> row_buttons, QPushButton* cancel, QPushButton* ok);

// Widens the columns whose header or cells do not fit: a header always fits,
// cells up to `cap` pixels (wider texts stay cut until the user widens the
// column, by dragging or by a double click on its header).
void fit_columns(QTableView* v, int cap = 400);

// A double click on a column's header fits the column to its contents, when
// the user's settings ask for it.
void fit_column_on_header_double_click(QTableView* v, const ShellState& settings);

// The table never gets smaller than its header and `rows` rows.
void keep_rows_visible(QTableView* v, int rows = 5);

}  // namespace zv::ui
