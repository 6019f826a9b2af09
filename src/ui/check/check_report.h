#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <string>

#include "check/project_check.h"
#include "ui/shell/gui_app.h"

namespace zv::ui {

// The findings of the project check: sortable table, a count line, a copy
// button. With a question it closes with Yes (Accepted) or No.
class TFCheckReport : public QDialog, public LangWindow {
    Q_OBJECT
public:
    explicit TFCheckReport(GuiApp& app);

    void Set_Lang() override;
    // Fills the window; an empty question shows Close instead of Yes and No.
    void show_report(const CheckReport& r, const std::string& question = {});
    const CheckReport& report() const { return report_; }
    bool asking() const { return !question_.empty(); }

    // A double click on a finding; set by whoever shows the window.
    std::function<void(const Finding&)> open_finding;

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QTableWidget* Table;
    QLabel* L_Summary;
    QLabel* L_Question;
    QPushButton* Btn_Copy;
    QPushButton* Btn_Close;
    QPushButton* Btn_Yes;
    QPushButton* Btn_No;

private:
    void fill();

    GuiApp& app_;
    CheckReport report_;
    std::string question_;
};

// Creates the window, wires the main window's Check Project action and the
// dialogs a finding opens.
void create_check_window(GuiApp& app);
void delete_check_window(GuiApp& app);
// Update Device UDP's question after compiling: true to go on with the update.
bool confirm_update_after_check(GuiApp& app);

}  // namespace zv::ui
