#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QSplitter>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "gsdml/catalog_form.h"
#include "ui/shell/gui_app.h"

namespace zv::ui {

// The device catalog: a tree of families, vendors, product families, categories
// and devices; the device under the cursor is the one chosen, and the details
// pane beside the tree describes it. OK takes it (and says so when there is
// none); Add Device copies a file into the catalog folder. The caller reads the
// Selected_ fields of form() after OK. The search field above the tree filters
// it as one types (Up and Down move through the matches).
class TFPROFINETCatalog : public QDialog, public LangWindow {
    Q_OBJECT
public:
    explicit TFPROFINETCatalog(GuiApp& app);

    void Set_Lang() override;
    void prepare();  // the show handler: selection emptied, tree rebuilt
    void Btn_AddDeviceClick();
    void Btn_OKClick();
    ProfinetCatalogForm& form() { return *form_; }
    // The tree item of a node of form().tree.
    QTreeWidgetItem* item_of(int node) const { return items_.at(static_cast<size_t>(node)); }

    // The open-file dialog OD_GSDML; tests put in their own choice.
    std::function<QString()> OD_GSDML;

    QWidget* P_Title;
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLineEdit* E_Search;
    QSplitter* Splitter_Catalog;
    QTreeWidget* TW_Catalog;
    QTextBrowser* TB_Details;  // a table of captions and values
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_AddDevice;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fill_tree();
    void choose(QTreeWidgetItem* item);  // OK: the item under the cursor
    void apply_filter();
    void move_in_matches(int step);
    void show_details(QTreeWidgetItem* item);
    int node_of(const QTreeWidgetItem* item) const;

    GuiApp& app_;
    std::unique_ptr<ProfinetCatalogForm> form_;
    std::vector<QTreeWidgetItem*> items_;
    CatalogFilter filter_;  // what the tree shows now
    int match_pos_ = -1;    // the match Up and Down last went to
};

// Starts the catalog loader thread for the main window: the indicator is shown
// and hidden on the user-interface thread, the loader waits for each.
void start_catalog_loader(GuiApp& app);

}  // namespace zv::ui
