/*
 * Builds and places the common parts of the table dialogs: the header labels, tab pages that each
 * hold a GridView, the bottom row of buttons, and sizing rules for columns and table height.
 * layout_table_dialog works from the dialog's current width and height, so the positions it sets
 * hold only for that size.
 */
#include "ui/text/table_dialog.h"

#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

#include "shell/product.h"
#include "ui/shell/qt_util.h"

namespace zv::ui {

void add_title(QWidget* dialog, int width, QLabel*& L_SW_Code, QLabel*& L_SW_Desc) {
    L_SW_Code = make_sw_code_label(dialog);
    L_SW_Code->setGeometry(10, 6, 250, 36);
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    L_SW_Desc = make_label(dialog, "L_SW_Desc", true);
    // The description starts at x = 270 and leaves 10 px on the right; e.g. a 600 px dialog gives
    // it 320 px.
    L_SW_Desc->setGeometry(270, 14, width - 280, 22);
}

GridView* add_grid_page(QTabWidget* tabs, const char* page_name, const char* grid_name, Grid& g,
                        const ShellState& settings) {
    auto* w = new QWidget;
    w->setObjectName(page_name);
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* view = new GridView(g, settings, w);
    view->setObjectName(grid_name);
    lay->addWidget(view);
    // The page is added with an empty tab caption.
    tabs->addTab(w, QString());
    return view;
}

QPushButton* bottom_button(QWidget* dialog, const char* name, int x, int w, int h) {
    auto* b = new QPushButton(dialog);
    b->setObjectName(name);
    // 34 px tall and 44 px above the dialog's bottom edge, so it ends 10 px above that edge.
    b->setGeometry(x, h - 44, w, 34);
    b->setAutoDefault(false);
    return b;
}

void layout_table_dialog(QWidget* dialog, QLabel* L_SW_Desc, QTabWidget* tabs,
                         std::initializer_list<QPushButton*> row_buttons, QPushButton* cancel, QPushButton* ok) {
    int x = 10;
    for (QPushButton* b : row_buttons) {
        // Each row button is at least 110 px wide or as wide as its caption needs, with 6 px
        // between buttons; x ends just past the last gap.
        b->resize(std::max(110, b->sizeHint().width()), 34);
        b->move(x, b->y());
        x += b->width() + 6;
    }
    const int bw = std::max({130, cancel->sizeHint().width(), ok->sizeHint().width()});
    // A gap wider than the others between the row buttons and Cancel.
    dialog->setMinimumWidth(x + 10 + 2 * bw + 6 + 10);
    // Read after setMinimumWidth, which widens the dialog first if it is narrower than the new
    // minimum.
    const int w = dialog->width(), h = dialog->height();
    L_SW_Desc->setGeometry(270, 14, std::max(0, w - 280), 22);
    // The tabs fill the height between the 46 px header and the 52 px button strip.
    tabs->setGeometry(10, 46, w - 20, h - 46 - 52);
    for (QPushButton* b : row_buttons) b->move(b->x(), h - 44);
    ok->setGeometry(w - 10 - bw, h - 44, bw, 34);
    cancel->setGeometry(ok->x() - 6 - bw, h - 44, bw, 34);
}

void fit_columns(QTableView* v, int cap) {
    QHeaderView* h = v->horizontalHeader();
    for (int c = 0; c < h->count(); ++c) {
        if (v->isColumnHidden(c)) continue;
        const int was = v->columnWidth(c);
        v->resizeColumnToContents(c);  // header and cells
        // The header's hint is always met; cell contents count only up to cap, and a column never
        // ends narrower than it was before the call. E.g. width 80, contents 520, header 60, cap
        // 400 give 400.
        const int need = std::max(h->sectionSizeHint(c), std::min(v->columnWidth(c), cap));
        v->setColumnWidth(c, std::max(was, need));
    }
}

void fit_column_on_header_double_click(QTableView* v, const ShellState& settings) {
    QObject::connect(v->horizontalHeader(), &QHeaderView::sectionDoubleClicked, v, [v, &settings](int section) {
        if (Table_DblClickCell(0, settings.Double_Click_Auto_Size)) v->resizeColumnToContents(section);
    });
}

void keep_rows_visible(QTableView* v, int rows) {
    QHeaderView* h = v->horizontalHeader();
    // The header's height from the style: before its columns exist it has none.
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.text = "X";
    // A hidden header adds nothing; otherwise the larger of its size hint and the style's height
    // for a one-line section, which is non-zero even before any column exists.
    const int header =
        h->isHidden() ? 0
                      : std::max(h->sizeHint().height(),
                                 h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).height());
    // Adds the frame on both sides and a horizontal scroll bar's height, so the rows stay visible
    // even while that bar is shown.
    v->setMinimumHeight(header + rows * v->verticalHeader()->defaultSectionSize() + 2 * v->frameWidth() +
                        v->horizontalScrollBar()->sizeHint().height());
}

}  // namespace zv::ui
