#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "iocheck/io_check_project.h"
#include "ui/shell/gui_app.h"

namespace zv::ui {

// The IO check of one project device: the configurator is its IO controller
// while this window runs. Each step shows as it happens, the inputs live (hex
// and bits), and what the output fields hold is sent. The check runs off the
// user-interface thread; closing the window releases the connection.
class TFIO_Check : public QDialog, public LangWindow {
    Q_OBJECT
public:
    // `device` is the device's name of station in the saved project;
    // `interface`, when not empty, is the one chosen first.
    TFIO_Check(GuiApp& app, QWidget* parent, const std::string& device, const std::string& interface = {});
    ~TFIO_Check() override;

    void Set_Lang() override;
    bool running() const { return worker_.joinable() && !finished_; }

    QLabel* L_Warning;
    QLabel* L_Interface;
    QComboBox* CB_Interface;
    QPushButton* Btn_Start;
    QListWidget* LB_Steps;
    QLabel* L_Inputs;
    QTableWidget* ACG_Inputs;
    QLabel* L_Outputs;
    std::map<std::pair<std::uint16_t, std::uint16_t>, QLineEdit*> E_Outputs;
    QPushButton* Btn_Close;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Start();
    void stop_and_wait();
    void show_inputs();
    void output_edited(std::pair<std::uint16_t, std::uint16_t> key);
    std::optional<iocheck::Bytes> output_value(std::pair<std::uint16_t, std::uint16_t> key, bool tell);

    GuiApp& app_;
    std::string device_;
    std::optional<iocheck::ProjectDevicePlan> plan_;
    std::unique_ptr<iocheck::IoCheck> check_;
    std::thread worker_;
    std::atomic<bool> finished_{false};
    QTimer* live_;
};

}  // namespace zv::ui
