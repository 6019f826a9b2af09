#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <thread>

#include "dcp/accessible_devices_form.h"
#include "dcp/dcp_wire.h"
#include "ui/shell/gui_app.h"

namespace zv::ui {

class BusyIndicator;

// The devices that answer on the PROFINET network, held against the project:
// scan, flash, name and address them. Every request runs off the user-interface
// thread, one at a time, and only when the user asks for it.
class TFAccessible_Devices : public QDialog, public LangWindow {
    Q_OBJECT
public:
    TFAccessible_Devices(GuiApp& app, QWidget* parent);
    ~TFAccessible_Devices() override;

    void Set_Lang() override;
    // Before showing: the project's devices as the network dialog holds them
    // now, and the interfaces that are up. Sends nothing.
    void prepare(std::vector<dcp::ProjectDevice> devices);

    // The platform's parts; tests put in their own.
    std::function<std::vector<dcp::NetInterface>()> list_interfaces;
    std::function<std::unique_ptr<dcp::DcpWire>(const std::string& interface)> open_wire;
    int scan_ms = dcp::kDefaultScanMs;

    bool busy() const { return busy_; }
    // Shows a scan's outcome as if it had just come in (for the screenshots).
    void show_scan(const dcp::ScanResult& s);
    dcp::AccessibleDevicesForm& form() { return form_; }

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* L_Interface;
    QComboBox* CB_Interface;
    QPushButton* Btn_Scan;
    BusyIndicator* Busy;
    QLabel* L_Status;
    QTableWidget* ACG_Devices;
    QLabel* L_Missing;
    QListWidget* LB_Missing;
    QLabel* L_Name;
    QLineEdit* E_Name;
    QLabel* L_Address;
    QLineEdit* E_Address;
    QLabel* L_Mask;
    QLineEdit* E_Mask;
    QLabel* L_Gateway;
    QLineEdit* E_Gateway;
    QPushButton* Btn_Flash;
    QPushButton* Btn_Assign_Name;
    QPushButton* Btn_Set_Address;
    QPushButton* Btn_Assign_Project;
    QPushButton* Btn_IO_Check;
    QPushButton* Btn_Close;

private:
    void Scan();
    void Flash();
    void Assign_Name();
    void Set_Address();
    void Assign_From_Project();
    void IO_Check();
    // Runs `request` (if any) and then, when asked, a fresh scan, on the worker.
    void run(std::optional<dcp::AccessibleDevicesForm::Request> request, bool scan_after);
    void finished(std::optional<dcp::ScanResult> scan, std::string error);
    void set_busy(bool on);
    void show_rows();
    void show_edits();
    int selected_row() const;
    std::string interface_chosen() const;

    GuiApp& app_;
    std::unique_ptr<Prompter> forward_;
    dcp::AccessibleDevicesForm form_;
    std::thread worker_;
    bool busy_ = false;
};

}  // namespace zv::ui
