/*
 * Catches whatever an event handler throws inside QApplication::notify, passes its message to
 * report_error or else to stderr, and returns false for that event instead of ending the program.
 */
#include "ui/shell/application.h"

#include <iostream>

namespace zv::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application* Application::instance() { return qobject_cast<Application*>(QCoreApplication::instance()); }

bool Application::notify(QObject* receiver, QEvent* e) {
    std::string message;
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        message = ex.what();
    } catch (...) {
        message = "Unexpected error";
    }
    if (report_error)
        report_error(message);
    else
        std::cerr << message << "\n";
    return false;
}

}  // namespace zv::ui
