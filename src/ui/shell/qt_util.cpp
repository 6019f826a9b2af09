/*
 * Builds the small widgets and helpers every window shares: the header labels with the product
 * code, named buttons and labels, escaped link HTML, a label that signals left clicks, and a
 * Prompter that shows its text in Qt message boxes titled with the product code. The helpers
 * create and style widgets and leave placing them to the caller, except make_sw_desc_label, which
 * also sets its geometry.
 */
#include "ui/shell/qt_util.h"

#include <QMessageBox>
#include <QMouseEvent>

#include "shell/product.h"

namespace zv::ui {

QLabel* make_sw_code_label(QWidget* parent) {
    auto* l = new QLabel(QString::fromLatin1(SW_Code), parent);
    l->setObjectName("L_SW_Code");
    QFont f = l->font();
    f.setPointSize(22);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet("color: #808080;");
    return l;
}

QLabel* make_sw_desc_label(QWidget* parent, int width) {
    QLabel* l = make_label(parent, "L_SW_Desc", true);
    l->setGeometry(10, 46, width, 20);
    return l;
}

QString link_html(const std::string& url, const std::string& text) {
    // Both the URL and the text are HTML-escaped, so a & or < in either is shown as written
    // instead of breaking the markup.
    return QString("<a href=\"%1\">%2</a>").arg(qs(url).toHtmlEscaped(), qs(text).toHtmlEscaped());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // The signal fires on release, and only while the pointer is still inside the label, so
    // pressing and then dragging off the label cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void QtPrompter::error(const std::string& text) { QMessageBox::critical(parent_, SW_Code, qs(text)); }
void QtPrompter::warning(const std::string& text) { QMessageBox::warning(parent_, SW_Code, qs(text)); }
void QtPrompter::information(const std::string& text) { QMessageBox::information(parent_, SW_Code, qs(text)); }
bool QtPrompter::confirm(const std::string& text) {
    return QMessageBox::question(parent_, SW_Code, qs(text), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QPushButton* make_button(QWidget* parent, const char* name, int min_w, int min_h) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // With autoDefault off, the button does not become the dialog's default when focused, so Enter
    // in the dialog does not press it.
    b->setAutoDefault(false);
    b->setMinimumSize(min_w, min_h);
    return b;
}

QLabel* make_label(QWidget* parent, const char* name, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

}  // namespace zv::ui
