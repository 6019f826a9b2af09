/*
 * Lets the user pick a device from the catalog that the form holds. fill_tree turns
 * form_->tree.nodes into tree items and keeps them in items_, in node order. Each item also stores
 * its own node index, so an index can be turned into an item and an item into an index. Typing in
 * the search field runs form_->Filter, which hides items and marks matches; Up and Down move
 * through the matches. The current item decides the details pane and, on OK, the device chosen
 * through form_->TW_CatalogClick. start_catalog_loader is separate from the dialog: it starts the
 * background catalog load and shows or hides the main window's loading indicator on the
 * user-interface thread.
 */
#include "ui/gsdml/catalog_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QThread>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "gsdml/catalog_cache.h"
#include "gsdml/catalog_loader.h"
#include "profinet/catalog_details.h"
#include "text/error.h"
#include "ui/shell/main_window.h"
#include "ui/shell/qt_util.h"

namespace zv::ui {
namespace {

// CustomizeWindowHint makes only the hints listed here apply: title, system menu, maximize and
// close, with no minimize button.
constexpr Qt::WindowFlags kCatalogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                          Qt::CustomizeWindowHint;

QPushButton* button(QWidget* parent, const char* name) { return make_button(parent, name, 110, 32); }

}  // namespace

TFPROFINETCatalog::TFPROFINETCatalog(GuiApp& app)
    : QDialog(nullptr, kCatalogFlags),
      app_(app),
      form_(std::make_unique<ProfinetCatalogForm>(*app.ctx.Catalog, app.ctx.state.Catalog_Path)) {
    setObjectName("TFPROFINETCatalog");
    setModal(true);

    P_Title = new QWidget(this);
    P_Title->setObjectName("P_Title");
    P_Title->setFixedHeight(72);
    L_SW_Code = make_sw_code_label(P_Title);
    L_SW_Code->setGeometry(10, 8, 200, 36);
    L_SW_Desc = make_sw_desc_label(P_Title, 500);

    E_Search = new QLineEdit(this);
    E_Search->setObjectName("E_Search");
    E_Search->setClearButtonEnabled(true);
    // The dialog watches the search field's key presses in eventFilter.
    E_Search->installEventFilter(this);

    Splitter_Catalog = new QSplitter(Qt::Horizontal, this);
    Splitter_Catalog->setObjectName("Splitter_Catalog");
    // Neither pane can be dragged down to zero width.
    Splitter_Catalog->setChildrenCollapsible(false);
    TW_Catalog = new QTreeWidget(Splitter_Catalog);
    TW_Catalog->setObjectName("TW_Catalog");
    TW_Catalog->setHeaderHidden(true);
    TW_Catalog->setRootIsDecorated(false);
    TW_Catalog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TW_Catalog->setColumnCount(1);
    TW_Catalog->setUniformRowHeights(true);
    TW_Catalog->setIndentation(18);
    // Long device names show whole; the tree scrolls sideways instead of cutting them.
    TW_Catalog->header()->setStretchLastSection(false);
    TW_Catalog->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // A text view of its own: long texts wrap and the pane scrolls when they do.
    TB_Details = new QTextBrowser(Splitter_Catalog);
    TB_Details->setObjectName("TB_Details");
    // Clicked links do not replace the details text.
    TB_Details->setOpenLinks(false);
    TB_Details->setFocusPolicy(Qt::NoFocus);
    // When the dialog grows, the extra width is split 3:2 between tree and details. The first
    // widths are 460 and 320.
    Splitter_Catalog->setStretchFactor(0, 3);
    Splitter_Catalog->setStretchFactor(1, 2);
    Splitter_Catalog->setSizes({460, 320});

    Btn_AddDevice = button(this, "Btn_AddDevice");
    Btn_OK = button(this, "Btn_OK");
    Btn_Cancel = button(this, "Btn_Cancel");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Btn_AddDevice);
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(P_Title);
    layout->addWidget(E_Search);
    layout->addWidget(Splitter_Catalog, 1);
    layout->addLayout(buttons);
    resize(800, 500);

    connect(TW_Catalog, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { show_details(item); });
    connect(E_Search, &QLineEdit::textChanged, this, &TFPROFINETCatalog::apply_filter);
    connect(Btn_OK, &QPushButton::clicked, this, &TFPROFINETCatalog::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_AddDevice, &QPushButton::clicked, this, &TFPROFINETCatalog::Btn_AddDeviceClick);
    // The default picker opens in the catalog folder. If the user cancels, it returns an empty
    // string, which Btn_AddDeviceClick treats as "do nothing".
    OD_GSDML = [this] {
        return QFileDialog::getOpenFileName(this, QString(), qpath(app_.ctx.state.Catalog_Path),
                                            "GSDML File (*.xml);;All File (*)");
    };
    Set_Lang();
}

void TFPROFINETCatalog::Set_Lang() {
    const StringTable& t = app_.ctx.String_Table;
    setWindowTitle(qs(t[1300]));
    L_SW_Desc->setText(qs(t[1301]));
    Btn_OK->setText(qs(t[1302]));
    Btn_OK->setToolTip(qs(t[1303]));
    Btn_Cancel->setText(qs(t[1304]));
    Btn_Cancel->setToolTip(qs(t[1305]));
    Btn_AddDevice->setText(qs(t[1306]));
    Btn_AddDevice->setToolTip(qs(t[1307]));
    E_Search->setPlaceholderText(qs(t[3050]));
    E_Search->setToolTip(qs(t[3051]));
    // The details are rebuilt because their captions come from the string table.
    show_details(TW_Catalog->currentItem());
}

// Language is set before the tree is filled because show_details, which fill_tree calls, passes it
// to Catalog_Details. fill_tree must follow FormShow because it reads form_->tree.
void TFPROFINETCatalog::prepare() {
    // Texts of the descriptions in the chosen language where a file has them.
    form_->Language = app_.ctx.String_Table[3550];
    form_->FormShow();
    fill_tree();
}

void TFPROFINETCatalog::Btn_OKClick() {
    // The device highlighted and described is the one added, however the
    // cursor got there (a click, keys in the tree, Up and Down in the search).
    choose(TW_Catalog->currentItem());
    // With nothing valid chosen, the warning is shown and the dialog stays open.
    if (!form_->Selected_GSDML) {
        app_.prompter(this).warning(app_.ctx.String_Table[3450]);
        return;
    }
    accept();
}

void TFPROFINETCatalog::showEvent(QShowEvent* e) {
    // The tree is filled before the base class shows the window.
    prepare();
    QDialog::showEvent(e);
    // Ready to type a search; the last one stays, marked so typing replaces it.
    E_Search->selectAll();
    E_Search->setFocus();
}

void TFPROFINETCatalog::fill_tree() {
    // items_ is cleared together with the tree because clearing the tree deletes the items it
    // points to.
    TW_Catalog->clear();
    items_.clear();
    const QIcon group = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon device = style()->standardIcon(QStyle::SP_DriveNetIcon);
    const CatalogTree& tree = form_->tree;
    items_.reserve(tree.nodes.size());
    // Parents always come before their children in the node list.
    for (const CatalogTreeNode& n : tree.nodes) {
        // items_.at throws if a parent index is not yet in items_.
        auto* item = n.parent < 0 ? new QTreeWidgetItem(TW_Catalog) : new QTreeWidgetItem(items_.at(static_cast<size_t>(n.parent)));
        item->setText(0, qs(n.text));
        item->setIcon(0, n.picture == 1 ? device : group);
        // The stored value equals the node index, because items are pushed in node order. For
        // example, the third node stores 2.
        item->setData(0, Qt::UserRole, static_cast<int>(items_.size()));
        items_.push_back(item);
    }
    TW_Catalog->expandAll();
    // The baseline is the filter for an empty search, with every item shown and none marked.
    // apply_filter then changes only the items that differ under the current search text.
    filter_ = form_->Filter({});
    apply_filter();
    show_details(TW_Catalog->currentItem());
}

void TFPROFINETCatalog::choose(QTreeWidgetItem* item) {
    // The search is linear over items_. A null item, or one not found, gives -1.
    auto it = item ? std::find(items_.begin(), items_.end(), item) : items_.end();
    form_->TW_CatalogClick(it == items_.end() ? -1 : static_cast<int>(it - items_.begin()));
}

int TFPROFINETCatalog::node_of(const QTreeWidgetItem* item) const {
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TFPROFINETCatalog::apply_filter() {
    CatalogFilter f = form_->Filter(ss(E_Search->text()));
    const size_t n = items_.size();
    // If the filter does not cover every item, the tree is left as it is.
    if (f.shown.size() != n) return;
    // When the old filter is sized differently, every item is set rather than diffed.
    const bool same_size = filter_.shown.size() == n;
    QFont plain = TW_Catalog->font(), bold = plain;
    bold.setBold(true);
    const QBrush mark(QColor(255, 236, 140));
    // Only the items whose state changes are touched: a keystroke in a large
    // catalog changes few of them.
    for (size_t i = 0; i < n; ++i) {
        QTreeWidgetItem* item = items_[i];
        if (!same_size || f.shown[i] != filter_.shown[i]) item->setHidden(!f.shown[i]);
        if (!same_size || f.matched[i] != filter_.matched[i]) {
            item->setFont(0, f.matched[i] ? bold : plain);
            item->setBackground(0, f.matched[i] ? mark : QBrush());
        }
    }
    filter_ = std::move(f);
    // The position resets to -1 so that move_in_matches(1) lands on the first match, index 0.
    match_pos_ = -1;
    if (!filter_.matches.empty()) {
        move_in_matches(1);
    } else if (QTreeWidgetItem* current = TW_Catalog->currentItem(); current && current->isHidden()) {
        TW_Catalog->setCurrentItem(nullptr);
    }
}

void TFPROFINETCatalog::move_in_matches(int step) {
    if (filter_.matches.empty()) return;
    const int last = static_cast<int>(filter_.matches.size()) - 1;
    // Movement stops at the ends and does not wrap. With three matches, +1 from position 2 stays
    // at 2, and -1 from -1 gives -2, which is clamped to 0.
    match_pos_ = std::clamp(match_pos_ + step, 0, last);
    QTreeWidgetItem* item = items_.at(static_cast<size_t>(filter_.matches[static_cast<size_t>(match_pos_)]));
    // Highlighted and described: what OK adds.
    TW_Catalog->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    TW_Catalog->scrollToItem(item);
}

bool TFPROFINETCatalog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == E_Search && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
            // The arrow keys are consumed, so the cursor in the search text does not move.
            case Qt::Key_Down: move_in_matches(1); return true;
            case Qt::Key_Up: move_in_matches(-1); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Kept from the dialog's default button: OK is a decision of its own.
                return true;
            default: break;
        }
    }
    // Every other key, and every other watched object, goes to the normal handling.
    return QDialog::eventFilter(watched, e);
}

void TFPROFINETCatalog::show_details(QTreeWidgetItem* item) {
    const int node = node_of(item);
    // An index outside the node list, including -1 for no item, empties the pane.
    if (node < 0 || node >= static_cast<int>(form_->tree.nodes.size())) {
        TB_Details->clear();
        return;
    }
    const StringTable& t = app_.ctx.String_Table;
    QString html = "<table cellspacing=\"0\" cellpadding=\"3\">";
    // Both captions and values are HTML-escaped, so any markup in the catalog texts shows as plain
    // text.
    for (const CatalogDetail& d : Catalog_Details(form_->tree.nodes[static_cast<size_t>(node)], t, form_->Language))
        html += "<tr><td valign=\"top\"><b>" + qs(t[d.label]).toHtmlEscaped() + "</b></td><td>" +
                qs(d.value).toHtmlEscaped() + "</td></tr>";
    TB_Details->setHtml(html + "</table>");
}

void TFPROFINETCatalog::Btn_AddDeviceClick() {
    // If no picker is set, or the user cancels, the result is empty and the method returns.
    const QString chosen = OD_GSDML ? OD_GSDML() : QString();
    if (chosen.isEmpty()) return;
    try {
        form_->Btn_AddDeviceClick(std::filesystem::path(ss(chosen)), app_.prompter(this));
    } catch (const Error& e) {
        app_.prompter(this).error(e.what());
    }
    fill_tree();
}

void start_catalog_loader(GuiApp& app) {
    // The QPointer becomes null once the window is destroyed, which lets apply skip a closed
    // window.
    QPointer<TFZevirovaveeFirmWare> window = app.main_window;
    // Both calls wait until the user-interface thread has done them, so the
    // catalog is never read while the indicator says it is loading. They go
    // through the application object, which outlives every window; a window
    // already closed is left alone.
    auto set_indicator = [window](bool visible) {
        QCoreApplication* qapp = QCoreApplication::instance();
        if (!qapp) return;
        auto apply = [window, visible] {
            if (!window) return;
            window->ILoadCat->setVisible(visible);
            window->LLoadCat->setVisible(visible);
        };
        // On the user-interface thread the change is made directly. A blocking queued call from
        // that same thread would wait on itself forever.
        if (QThread::currentThread() == qapp->thread())
            apply();
        else
            QMetaObject::invokeMethod(qapp, apply, Qt::BlockingQueuedConnection);
    };
    TPROFINETCatLoad::Hooks hooks;
    hooks.show_indicator = [set_indicator] { set_indicator(true); };
    hooks.hide_indicator = [set_indicator] { set_indicator(false); };
    const ShellState& st = app.ctx.state;
    // Without Catalog_Cache an empty path is passed.
    TPROFINETCatLoad::start(st.Catalog_Path, app.ctx.Catalog, std::move(hooks), 0,
                            st.Catalog_Cache ? catalog_cache_file(st.Catalog_Path) : std::filesystem::path());
}

}  // namespace zv::ui
