// The whole wizard as a user goes through it, by mouse and keyboard only, and
// what it saves compared byte for byte with what the command line makes of the
// same steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include "gsdml/catalog_loader.h"
#include "params/par_gen.h"
#include "ui/ethercat/group_dialog.h"
#include "ui/ethercat/slave_dialog.h"
#include "ui/gsdml/catalog_dialog.h"
#include "ui/params/par_gen_dialog.h"
#include "ui/profinet/modules_dialog.h"
#include "ui/profinet/network_dialog.h"
#include "ui/shell/project_dialogs.h"
#include "ui/update/boot_dialog.h"
#include "ui_fixture.h"
#include "ui_input.h"
#include "update/echo_client.h"

namespace fs = std::filesystem;
using zv::WizardButton;
using zv::ui::GridView;

namespace {

const std::string kCli = ZV_BIN_DIR "/zevirovave-cli";
const std::string kDevice = "GSDML-V2.35-Norvale-NX200-20250301.xml";

bool loopback_answers_echo() {
    try {
        zv::IcmpEchoClient probe;
        probe.set_host("127.0.0.1");
        probe.send("probe", 400);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Prepends the CLI path and reports the whole command line with stderr on failure. The fatal
// ASSERT returns only from cli, so the calling test continues after a failed command.
void cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    const zvtest::RunResult r = zvtest::run_program(args);
    std::string line;
    for (const auto& a : args) line += a + " ";
    ASSERT_EQ(r.code, 0) << line << "\n" << r.err;
}

// Every file under a folder, by relative name.
std::vector<std::string> files_under(const fs::path& dir) {
    std::vector<std::string> names;
    // Sorting makes the list independent of directory iteration order. Folders appear in the list
    // as well as files.
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Table cells as the forms count them: row 1 is the first data row.
void type_in(GridView* v, int row, int col, const QString& text) { zvtest::type_in_cell(v, row - 1, col - 1, text); }
void choose(GridView* v, int row, int col, const QString& text) { zvtest::choose_in_cell(v, row - 1, col - 1, text); }
void click_at(GridView* v, int row, int col) { zvtest::click_cell(v, row - 1, col - 1); }

}  // namespace

TEST(Journey, TheWholeWizardByInputSavesWhatTheCommandLineSaves) {
    if (!loopback_answers_echo()) GTEST_SKIP() << "no ICMP echo socket for 127.0.0.1 here";
    zvtest::GuiFixture f;
    fs::create_directories(f.dir / "PROFINET_Catalog");
    fs::copy_file(fs::path(ZV_SOURCE_DIR) / "demo/PROFINET_Catalog" / kDevice, f.dir / "PROFINET_Catalog" / kDevice);
    f.create();
    // Loads the catalog directly, and set_catalog_loading(false) tells the main window it is
    // ready, so the wizard steps need no wait.
    zv::Load_Catalog(f.ctx.state.Catalog_Path, *f.ctx.Catalog, 1);
    f.main().set_catalog_loading(false);
    f.ctx.state.Enable_Jump_Field_Tables = true;
    zvtest::settle();
    // Each when_modal below is registered before its step, because the step's click blocks in the
    // modal dialog until the callback closes it.
    auto step = [&](WizardButton b) { zvtest::click(f.main().button(b)); };

    // Step 1: New Configuration.
    zvtest::when_modal([&](QWidget*) {
        zvtest::retype(f.app.new_project->E_New_Proj, "Journey");
        zvtest::click(f.app.new_project->Btn_OK);
    });
    step(WizardButton::New);
    const fs::path project = f.dir / "PROJECTS/Journey";
    ASSERT_EQ(f.ctx.state.Project_Path, project);

    // Step 2: Set Communication, another address and name of station.
    zvtest::when_modal([&](QWidget*) {
        auto& d = *f.app.par_gen;
        zvtest::retype(d.E_PROFINET_Master_IP[3], "50");
        zvtest::retype(d.E_PROFINET_Master_NameStation, "plc-journey");
        zvtest::click(d.Btn_OK);
    });
    step(WizardButton::Prm_Gen);

    // Step 3: PROFINET Access: a device from the catalog, its name, address,
    // update time and a flag; a module, a mnemonic and a parameter value.
    std::string dap, update_time, module_id, param_name, param_value;
    zvtest::when_modal([&](QWidget*) {
        auto& net = *f.app.profinet_network;
        // A nested handler for the catalog dialog that Btn_Add_Catalog opens inside the network
        // dialog.
        zvtest::when_modal([&](QWidget*) {
            auto& cat = *f.app.catalog;
            // The first device of the tree, clicked; OK adds it.
            for (size_t n = 0; n < cat.form().tree.nodes.size(); ++n) {
                // Only nodes whose picture is 1 are taken. The first one is scrolled into view so
                // its visual rectangle is on screen before the click at its centre.
                if (cat.form().tree.nodes[n].picture != 1) continue;
                QTreeWidgetItem* item = cat.item_of(static_cast<int>(n));
                cat.TW_Catalog->scrollToItem(item);
                QTest::mouseClick(cat.TW_Catalog->viewport(), Qt::LeftButton, {},
                                  cat.TW_Catalog->visualItemRect(item).center());
                break;
            }
            zvtest::click(cat.Btn_OK);
            dap = cat.form().Selected_Device_ID;
        });
        zvtest::click(net.Btn_Add_Catalog);
        // Focus goes back to the network dialog after the catalog dialog closes, before typing
        // into it.
        zvtest::activate(&net);
        ASSERT_FALSE(dap.empty());
        zvtest::retype(net.E_Dev_DevProp_NameStation, "io-1");
        zvtest::retype(net.E_Dev_DevProp_IPAddress, "192.168.0.7");  // in the converter's subnet
        zvtest::click_box(net.CB_Dev_DevProp_Reset_Data);
        // The combo's text at index 3 is kept and handed to --update-time later.
        update_time = net.CB_Dev_CycTime_Update->itemText(3).toStdString();  // "2" ms, the first one
        zvtest::choose_in_combo(net.CB_Dev_CycTime_Update, net.CB_Dev_CycTime_Update->itemText(3));

        zvtest::when_modal([&](QWidget*) {
            auto& m = *f.app.profinet_modules;
            auto* table = m.ASG_SlotModule;
            // slot_row counts rows from 1, so subtracting 1 gives the table index. A negative
            // result means slot 3 was not found.
            const int slot3 = m.form().slot_row(3) - 1;
            ASSERT_GE(slot3, 0);
            const zv::TPROFINET_Slot* s = m.form().row_slot(slot3 + 1);
            ASSERT_FALSE(s->Selected_Module);
            // The first module of the list whose subslot has a value-list parameter.
            for (const auto& mod : s->ModulesList) {
                // at(0) throws if a module has no subslot. The module chosen must have a selected
                // first subslot whose first parameter has a discrete list, so a value can be
                // picked by its text.
                const auto& sub = mod->SubslotsList.at(0);
                if (sub.Selected_SubModule && !sub.ParametersList.empty() &&
                    !sub.ParametersList[0].Parameters_List.empty() &&
                    !sub.ParametersList[0].Parameters_List[0].DiscreteList.empty()) {
                    module_id = mod->FID;
                    zvtest::choose_in_cell(table, slot3, zv::kColModule, QString::fromStdString(mod->name_text()));
                    break;
                }
            }
            ASSERT_FALSE(module_id.empty());
            zvtest::settle();
            zvtest::type_in_cell(table, slot3, zv::kColMnemonic, "PB2");
            // Clicking the slot column ends the mnemonic edit and shows that subslot's parameters
            // in ASG_ModProp.
            zvtest::click_cell(table, slot3, zv::kColSlot);
            const zv::TParam& p = m.form().row_subslot(slot3 + 1)->ParametersList[0].Parameters_List[0];
            param_name = p.FName;
            // Row 1 of ASG_ModProp shows the first parameter's current text. A different discrete
            // entry is picked so the change shows in the saved file, and its numeric FValue is
            // what the command line is given.
            const std::string shown = m.ASG_ModProp->item(1, zv::kColParValue)->text().toStdString();
            const auto other = std::find_if(p.DiscreteList.begin(), p.DiscreteList.end(),
                                            [&](const zv::TDiscreteItem& d) { return d.FText != shown; });
            ASSERT_NE(other, p.DiscreteList.end());
            param_value = std::to_string(other->FValue);
            zvtest::choose_in_cell(m.ASG_ModProp, 1, zv::kColParValue, QString::fromStdString(other->FText));
            zvtest::click(m.Btn_OK);
        });
        zvtest::click(net.Btn_Modules);
        zvtest::click(net.Btn_OK);
    });
    step(WizardButton::PROFINET_Master_Access);

    // Step 4: groups and variables, with Insert Row, typing, Copy and Paste Row.
    zvtest::when_modal([&](QWidget*) {
        auto& g = *f.app.ethercat_group;
        GridView* v = g.ACG_Group_StoM;
        // Row 1 becomes Inputs/2/first and is copied into row 2, then renamed Status. Inserting
        // above row 1 and typing Head/1 shifts the others down, giving the saved order Head,
        // Inputs, Status with Status keeping Mnemonic first.
        type_in(v, 1, 1, "Inputs");
        type_in(v, 1, 2, "2");
        type_in(v, 1, 3, "first");
        click_at(v, 1, 1);
        zvtest::click(g.Btn_CopyRow);
        click_at(v, 2, 1);
        zvtest::click(g.Btn_PasteRow);
        type_in(v, 2, 1, "Status");
        click_at(v, 1, 1);
        zvtest::click(g.Btn_InsRow);
        type_in(v, 1, 1, "Head");
        type_in(v, 1, 2, "1");
        zvtest::click_tab(g.PC_Group, 1);
        type_in(g.ACG_Group_MtoS, 1, 1, "Outputs");
        type_in(g.ACG_Group_MtoS, 1, 2, "1");
        zvtest::click(g.Btn_OK);
    });
    step(WizardButton::EtherCAT_Set_Group);
    zvtest::when_modal([&](QWidget*) {
        auto& s = *f.app.ethercat_slave;
        GridView* v = s.ASG_SlaveMaster;
        // Rows run, speed and a pasted copy renamed speed2 are entered, then label is inserted
        // above them. With Head taking 1 variable and Inputs 2, the saved file puts label in Head,
        // run and speed in Inputs, and speed2 in Status.
        choose(v, 1, 2, "Bool");
        type_in(v, 1, 4, "run");
        choose(v, 2, 2, "Int16");
        type_in(v, 2, 4, "speed");
        click_at(v, 2, 4);
        zvtest::click(s.Btn_CopyRow);
        click_at(v, 3, 4);
        // The paste raises a question that is answered yes. The shown list is then cleared so the
        // check after the update step sees only later prompts.
        f.prompter.answers = {true};  // the groups reach past the list: the row counts as used
        zvtest::click(s.Btn_PasteRow);
        f.prompter.shown.clear();
        type_in(v, 3, 4, "speed2");
        click_at(v, 1, 4);
        zvtest::click(s.Btn_InsRow);
        choose(v, 1, 2, "String");
        type_in(v, 1, 3, "5");
        type_in(v, 1, 4, "label");
        type_in(v, 1, 5, "abc");
        zvtest::click_tab(s.PC_Slave, 1);
        choose(s.ASG_MasterSlave, 1, 2, "UInt8");
        type_in(s.ASG_MasterSlave, 1, 4, "cmd");
        zvtest::click(s.Btn_OK);
    });
    step(WizardButton::EtherCAT_Set_Access);

    // Step 5: the ESI file (the system's save dialog answers with a name).
    f.app.ask_save_file = [&](QWidget*, const fs::path&, const std::string&) { return project / "device_esi.xml"; };
    step(WizardButton::EtherCAT_ESI_File);

    // Step 6: Update Device UDP against this machine, a script as the updater.
    zvtest::spit(f.dir / "Ethernet_Update.exe", "#!/bin/sh\ncp \"$(dirname \"$0\")/Ethernet_Update.xml\" \"$(dirname \"$0\")/job_seen.xml\"\n");
    fs::permissions(f.dir / "Ethernet_Update.exe", fs::perms::owner_all);
    zvtest::spit(f.dir / "MASTER/Vir48I15.sim", "firmware");
    std::string result;
    zvtest::when_modal([&](QWidget* w) {
        auto& b = *f.app.boot;
        // Any other dialog here means the project check reported errors, and its object name is
        // shown.
        ASSERT_EQ(w, &b) << "the project check found errors: " << (w ? w->objectName().toStdString() : "");
        const char* parts[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i) zvtest::retype(b.E_IP[i], parts[i]);
        zvtest::click(b.Btn_Update);
        // The result label is read right after the click, so the update has finished by the time
        // the click returns.
        result = b.L_Update_Result->text().toStdString();
        zvtest::click(b.Btn_Cancel);
    });
    step(WizardButton::CreateBin);
    EXPECT_EQ(result, "The updater ended with exit code 0");
    // Every prompt shown since the paste counts as a failure.
    for (const auto& shown : f.prompter.shown) ADD_FAILURE() << shown.kind << ": " << shown.text;

    // What the user typed, in the files.
    zv::ParGenValues par;
    par.ip[3] = "50";
    par.name_of_station = "plc-journey";
    EXPECT_EQ(zvtest::slurp(project / "ParGen.xml"), zv::par_gen_xml(par));
    // The expected XML follows the row order traced above, including the version comment at the
    // end.
    EXPECT_EQ(zvtest::slurp(project / "EtherCAT_Slave_Group.xml"),
              "<PROFINET_Master_to_Modbus_TCP_Master><Slave_to_Master>"
              "<row Group_Name=\"Head\" Num_Variables=\"1\" Mnemonic=\"\"/>"
              "<row Group_Name=\"Inputs\" Num_Variables=\"2\" Mnemonic=\"first\"/>"
              "<row Group_Name=\"Status\" Num_Variables=\"2\" Mnemonic=\"first\"/></Slave_to_Master>"
              "<Master_to_Slave><row Group_Name=\"Outputs\" Num_Variables=\"1\" Mnemonic=\"\"/></Master_to_Slave>"
              "</PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.006-->");
    EXPECT_EQ(zvtest::slurp(project / "EtherCAT_Slave.xml"),
              "<EtherCAT_Slave><EtherCAT_Slave_Variables><EtherCAT_Slave_To_Master>"
              "<row Enable=\"Y\" Type=\"String\" Length=\"5\" Name=\"label\" InitValue=\"abc\" Position=\"0\" BitStart=\"0\" Group=\"Head\" Mnemonic=\"\"/>"
              "<row Enable=\"Y\" Type=\"Bool\" Length=\"1\" Name=\"run\" InitValue=\"\" Position=\"6\" BitStart=\"0\" Group=\"Inputs\" Mnemonic=\"\"/>"
              "<row Enable=\"Y\" Type=\"Int16\" Length=\"2\" Name=\"speed\" InitValue=\"\" Position=\"7\" BitStart=\"0\" Group=\"Inputs\" Mnemonic=\"\"/>"
              "<row Enable=\"Y\" Type=\"Int16\" Length=\"2\" Name=\"speed2\" InitValue=\"\" Position=\"9\" BitStart=\"0\" Group=\"Status\" Mnemonic=\"\"/>"
              "</EtherCAT_Slave_To_Master><EtherCAT_Master_To_Slave>"
              "<row Enable=\"Y\" Type=\"UInt8\" Length=\"1\" Name=\"cmd\" Position=\"0\" BitStart=\"0\" Group=\"Outputs\" Mnemonic=\"\"/>"
              "</EtherCAT_Master_To_Slave></EtherCAT_Slave_Variables></EtherCAT_Slave><!--SW_VERSION = 1.006-->");

    // The same steps on the command line, in a workspace of its own.
    zvtest::TempDir other;
    const fs::path cli_project = other / "PROJECTS/Journey";
    cli({"new-project", "--workspace", other.path.string(), "Journey"});
    // These three files are copied from the GUI project, because no command writes them.
    for (const char* name : {"ParGen.xml", "EtherCAT_Slave_Group.xml", "EtherCAT_Slave.xml"})
        fs::copy_file(project / name, cli_project / name);  // checked above; no command writes them
    const std::string p = cli_project.string();
    cli({"network", "add", p, (f.dir / "PROFINET_Catalog" / kDevice).string(), "--dap", dap, "--name-of-station", "io-1",
         "--ip", "192.168.0.7"});
    cli({"network", "device", p, "0", "--reset-data", "1", "--update-time", update_time});
    cli({"network", "plug", p, "0", "3", module_id});
    cli({"network", "set", p, "0", "3", "1", param_name, param_value});
    // The subslot's mnemonic has no command: it is put into the file by hand.
    std::string network = zvtest::slurp(cli_project / "PROFINET_Master_Network.xml");
    // The first empty mnemonic after slot 3's SlotNumber is replaced. The 11 characters are the
    // length of Mnemonic="".
    const size_t slot3 = network.find("SlotNumber=\"3\"");
    ASSERT_NE(slot3, std::string::npos);
    const size_t mnemonic = network.find("Mnemonic=\"\"", slot3);
    ASSERT_NE(mnemonic, std::string::npos);
    network.replace(mnemonic, 11, "Mnemonic=\"PB2\"");
    zvtest::spit(cli_project / "PROFINET_Master_Network.xml", network);
    cli({"esi", p, (cli_project / "device_esi.xml").string()});
    cli({"compile", p});
    // The GUI's network file must match the command line's file with the mnemonic added by hand.
    EXPECT_EQ(zvtest::slurp(project / "PROFINET_Master_Network.xml"), network);

    // Both projects must hold the same set of files and folders, and the listed outputs must match
    // byte for byte.
    EXPECT_EQ(files_under(project), files_under(cli_project));
    for (const char* name : {"device_esi.xml", "bin/bank2.bin", "bin/bank3.bin", "bin/bank1.bin",
                             "GSDML/GSDML-V2.35-Norvale-NX200-20250301.xml"})
        EXPECT_EQ(zvtest::slurp(project / name), zvtest::slurp(cli_project / name)) << name;

    // The job the updater found is the one the command line writes for this project.
    const std::string job = zvtest::slurp(f.dir / "job_seen.xml");
    // The job command writes Ethernet_Update.xml into the GUI workspace, which must equal the copy
    // the updater script saved.
    cli({"job", "--workspace", f.dir.path.string(), "--project", project.string(), "--ip", "127.0.0.1"});
    EXPECT_EQ(job, zvtest::slurp(f.dir / "Ethernet_Update.xml"));
}
