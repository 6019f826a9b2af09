#include "ui/text/table_dialog.h"

#include <QFont>
#include <QVBoxLayout>

#include "shell/product.h"
#include "ui/shell/qt_util.h"

namespace zv::ui {

void add_title(QWidget* dialog, int width, QLabel*& L_SW_Code, QLabel*& L_SW_Desc) {
    L_SW_Code = make_sw_code_label(dialog);
    L_SW_Code->setGeometry(10, 6, 250, 36);
    L_SW_Code->setText(QString::fromLatin1(SW_Code));
    L_SW_Desc = make_label(dialog, "L_SW_Desc", true);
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
    tabs->addTab(w, QString());
    return view;
}

QPushButton* bottom_button(QWidget* dialog, const char* name, int x, int w, int h) {
    auto* b = new QPushButton(dialog);
    b->setObjectName(name);
    b->setGeometry(x, h - 44, w, 34);
    b->setAutoDefault(false);
    return b;
}

void layout_table_dialog(QWidget* dialog, QLabel* L_SW_Desc, QTabWidget* tabs,
                         std::initializer_list<QPushButton*> row_buttons, QPushButton* cancel, QPushButton* ok) {
    const int w = dialog->width(), h = dialog->height();
    L_SW_Desc->setGeometry(270, 14, std::max(0, w - 280), 22);
    tabs->setGeometry(10, 46, w - 20, h - 46 - 52);
    for (QPushButton* b : row_buttons) b->move(b->x(), h - 44);
    cancel->setGeometry(w - 10 - 2 * 130 - 6, h - 44, 130, 34);
    ok->setGeometry(w - 10 - 130, h - 44, 130, 34);
}

}  // namespace zv::ui
