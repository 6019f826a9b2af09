#include "ui/shell/gui_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QPointer>
#include <QUrl>
#include <iostream>
#include <system_error>
#include <thread>

#include "compiler/compiler.h"
#include "gsdml/catalog_loader.h"
#include "shell/product.h"
#include "shell/projects.h"
#include "shell/version_check.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "ui/shell/about_dialog.h"
#include "ui/shell/application.h"
#include "ui/shell/main_window.h"
#include "ui/shell/options_dialog.h"
#include "ui/shell/project_dialogs.h"
#include "ui/shell/qt_util.h"
#include "ui/ethercat/ethercat_windows.h"
#include "ui/params/par_gen_dialog.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/profinet/profinet_windows.h"
#include "ui/update/boot_dialog.h"
#include "ui/check/check_report.h"

namespace zv::ui {

GuiApp::GuiApp(AppContext& c) : ctx(c) {
    open_url = [](const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); };
}

GuiApp::~GuiApp() {
    if (Application* a = Application::instance()) a->report_error = nullptr;
    delete_check_window(*this);
    delete_ethercat_windows(*this);
    delete_profinet_windows(*this);
    delete catalog;
    delete par_gen;
    delete boot;
    delete soft_options;
    delete about;
    delete open_conf;
    delete new_project;
    delete main_window;
}

Prompter& GuiApp::prompter(QWidget* parent) {
    if (prompter_override_) return *prompter_override_;
    qt_prompters_.push_back(std::make_unique<QtPrompter>(parent));
    if (qt_prompters_.size() > 64) qt_prompters_.erase(qt_prompters_.begin());
    return *qt_prompters_.back();
}

void GuiApp::create_windows(const std::filesystem::path& program_path) {
    // The main window first: its creation builds the string table and the state
    // every other window reads while it is created.
    main_window = new TFZevirovaveeFirmWare(*this, program_path);
    lang_order_.push_back(main_window);
    load_qt_texts();

    new_project = new TFNew_Project(*this);
    lang_order_.push_back(new_project);
    open_conf = new TFOpenConf(*this);
    lang_order_.push_back(open_conf);
    about = new TFAbout(*this);  // fixed texts: not in the language order
    soft_options = new TFSoftOptions(*this);
    lang_order_.push_back(soft_options);
    boot = new TFBoot(*this);
    lang_order_.push_back(boot);
    par_gen = new TFParGen(*this);
    lang_order_.push_back(par_gen);
    catalog = new TFPROFINETCatalog(*this);
    lang_order_.push_back(catalog);
    create_profinet_windows(*this);
    create_ethercat_windows(*this);  // TFAbout has fixed texts
    create_check_window(*this);

    main_window->on_first_show = [this] { start_catalog_loader(*this); };
    // The application's general error report: over the window in front.
    if (Application* a = Application::instance())
        a->report_error = [this](const std::string& message) {
            QWidget* front = QApplication::activeModalWidget();
            prompter(front ? front : main_window).error(message);
        };
    main_window->actions[WizardAction::CreateNewProject] = [this] {
        new_project->setParent(main_window, new_project->windowFlags());
        if (new_project->exec() == QDialog::Accepted) main_window->show_project_status();
    };
    main_window->actions[WizardAction::OpenProject] = [this] {
        open_conf->setParent(main_window, open_conf->windowFlags());
        if (open_conf->exec() == QDialog::Accepted) {
            Open_Project(ctx.state, open_conf->form.Name_Conf);
            main_window->show_project_status();
        }
    };
    main_window->actions[WizardAction::ShowParGen] = [this] {
        try {
            par_gen->load();
        } catch (const Error& e) {
            prompter(main_window).error(e.what());
            return;
        }
        par_gen->setParent(main_window, par_gen->windowFlags());
        par_gen->exec();
    };
    // Update_Device: the bank files are rewritten at every opening, even if the
    // dialog is then cancelled; but only once the user has decided to go on
    // despite errors the check found, so a No leaves the bank files as they were.
    main_window->actions[WizardAction::UpdateDevice] = [this] {
        if (!confirm_update_after_check(*this)) return;
        try {
            compile_project(ctx.state);
        } catch (const Error& e) {
            prompter(main_window).error(e.what());
            return;
        }
        boot->form().Form_Type = 1;
        boot->setParent(main_window, boot->windowFlags());
        boot->exec();
    };

    wire_options();

    shots.push_back({"main_window", [this] { return static_cast<QWidget*>(main_window); }});
    shots.push_back({"new_project", [this] {
                         new_project->prepare();
                         new_project->E_New_Proj->setText("Line 4 Packaging");
                         return static_cast<QWidget*>(new_project);
                     }});
    shots.push_back({"open_project", [this] {
                         open_conf->prepare();
                         return static_cast<QWidget*>(open_conf);
                     }});
    shots.push_back({"par_gen", [this] {
                         par_gen->load();
                         return static_cast<QWidget*>(par_gen);
                     }});
    shots.push_back({"profinet_catalog", [this] {
                         // The loader may not have run: screenshots do not show the main window.
                         if (ctx.Catalog->MainFamily_list.empty()) Load_Catalog(ctx.state.Catalog_Path, *ctx.Catalog, 1);
                         catalog->prepare();
                         return static_cast<QWidget*>(catalog);
                     }});
    shots.push_back({"profinet_catalog_search", [this] {
                         // A search under way: the matches marked, the first one described.
                         catalog->prepare();
                         catalog->E_Search->setText("norvale head");
                         return static_cast<QWidget*>(catalog);
                     }});
    shots.push_back({"update_device", [this] {
                         boot->form().Form_Type = 1;
                         boot->prepare();
                         return static_cast<QWidget*>(boot);
                     }});
    for (auto [name, page] : {std::pair{"options_language", 0}, {"options_connection", 1}, {"options_settings", 2}}) {
        shots.push_back({name, [this, page = page] {
                             soft_options->prepare();
                             soft_options->PC_Options->setCurrentIndex(page);
                             return static_cast<QWidget*>(soft_options);
                         }});
    }
    shots.push_back({"about", [this] { return static_cast<QWidget*>(about); }});
}

// The about box, the options dialog and the periodic version check.
void GuiApp::wire_options() {
    TFZevirovaveeFirmWare& w = *main_window;
    w.actions[WizardAction::ShowAbout] = [this] {
        about->setParent(main_window, about->windowFlags());
        about->exec();
    };
    w.actions[WizardAction::ShowOptions] = [this] {
        soft_options->setParent(main_window, soft_options->windowFlags());
        if (soft_options->exec() != QDialog::Accepted) return;
        Save_Setting(ctx.state);  // a failure goes to stderr; the new settings stay in use
        main_window->arm_update_timer();
    };
    w.update_check = [this] {
        main_window->Timer_Update.stop();
        // The query runs beside the window, so a slow server holds neither the
        // window nor its closing; the answer comes back on the window's thread.
        // The window alive means this object is too: it deletes the window.
        QPointer<TFZevirovaveeFirmWare> window = main_window;
        auto answered = [this, window](bool newer) {
            if (!window) return;
            if (newer) {
                window->LL_Update->setText(link_html(download_page_url(), ctx.String_Table[19]));
                window->LL_Update->show();
            } else {
                window->LL_Update->hide();
            }
            window->Timer_Update.setInterval(7200000);  // then every two hours
            window->Timer_Update.start();
        };
        try {
            std::thread([http = ctx.Http_Client, answered] {
                const bool newer = Check_Version(*http);
                if (QCoreApplication* qapp = QCoreApplication::instance())
                    QMetaObject::invokeMethod(qapp, [answered, newer] { answered(newer); }, Qt::QueuedConnection);
            }).detach();
        } catch (const std::system_error&) {
            answered(Check_Version(*ctx.Http_Client));  // no thread to be had: ask here
        }
    };
    w.LL_Update->setOpenExternalLinks(false);
    QObject::connect(w.LL_Update, &QLabel::linkActivated, &w, [this](const QString& url) { open_url(ss(url)); });
}

void GuiApp::Change_Language() {
    load_qt_texts();
    for (LangWindow* w : lang_order_) w->Set_Lang();
}

// Qt's translations of its own texts, named by the language file's code
// (entry 3476); without a translation Qt's English texts stay.
void GuiApp::load_qt_texts() {
    QCoreApplication::removeTranslator(&qt_texts_);
    const QString code = qs(ctx.String_Table[3476]);
    if (code.isEmpty() || code == "en") return;
    if (qt_texts_.load("qt_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_texts_);
    else
        std::cerr << "no Qt translations for " << code.toStdString() << " in "
                  << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString() << "\n";
}

}  // namespace zv::ui
