#pragma once
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <functional>

#include "common/test_support.h"
#include "ui/shell/gui_app.h"
#include "ui/shell/main_window.h"
#include "ui/shell/options_dialog.h"

namespace zvtest {

// All windows over a temporary workspace, message boxes scripted.
struct GuiFixture {
    TempDir dir;
    zv::AppContext ctx;
    zv::ui::GuiApp app{ctx};
    ScriptedPrompter prompter;

    GuiFixture() { app.set_prompter(&prompter); }
    // A test of the catalog loader sets this: the main window then waits for the
    // test's own first show, which starts the loader.
    bool catalog_loader = false;

    // The main window is shown, as the program shows it, but without the
    // catalog loader (the tests load catalogs themselves).
    void create() {
        app.create_windows(dir.path);
        if (catalog_loader) return;
        app.main_window->on_first_show = nullptr;
        app.main_window->show();
        QApplication::processEvents();
    }
    zv::ui::TFZevirovaveeFirmWare& main() { return *app.main_window; }

    // Settings that restore `project` and, unless empty, choose the demo's
    // language file of that name (copied into the workspace).
    void write_settings(const std::string& project, const std::string& language = "") {
        std::string lang;
        if (!language.empty()) {
            std::filesystem::create_directories(dir / "LANGUAGE");
            std::filesystem::copy_file(std::filesystem::path(ZV_SOURCE_DIR) / "demo" / "LANGUAGE" / (language + ".lng"),
                                       dir / "LANGUAGE" / (language + ".lng"));
            lang = "<lastlang><language>" + language + "</language></lastlang>";
        }
        spit(dir / "Zevirovave.xml", "<Conf_Settings><lastproj><projectname>" + project +
                                         "</projectname></lastproj>" + lang + "</Conf_Settings>");
    }
};

// The demo workspace (its project Demo restored), catalog loaded and idle.
struct DemoFixture : GuiFixture {
    DemoFixture();
    std::filesystem::path project() const { return dir / "PROJECTS/Demo"; }
};

// Runs `act` once the next modal dialog is up (tests never wait on a real box).
// A dialog that `act` leaves open (a failed assertion) is closed, so the test
// goes on instead of waiting for ever.
inline void when_modal(const std::function<void(QWidget*)>& act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w) {
            // The window in front, as a window manager makes it: focus moves and
            // an editor that loses it takes its edit, as in use.
            w->activateWindow();
            QApplication::processEvents();
        }
        act(w);
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && QApplication::activeModalWidget() == d)
            d->reject();
    });
}

// A left click near the top-left corner of a widget, as the mouse gives it.
inline void left_click(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Chooses the language in slot `slot` of the options dialog (the language
// files sorted by name) with the mouse, answers Yes and closes with OK.
void choose_language(GuiFixture& f, size_t slot);

}  // namespace zvtest
