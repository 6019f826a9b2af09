#pragma once
#include <QApplication>
#include <functional>
#include <string>

namespace zv::ui {

// The configurator's application object. Whatever an action of a window throws
// (a file-system error, an allocation failure, any std::exception) stops at the
// event loop: it is shown as an error and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;

    // Shows the message of what was caught; the windows set it once they exist.
    // Without it the message goes to stderr.
    std::function<void(const std::string&)> report_error;

    // The running application when it is one of ours, else null.
    static Application* instance();
};

}  // namespace zv::ui
