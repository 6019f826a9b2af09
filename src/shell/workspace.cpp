/*
 * Lays out the workspace folders under the program folder and keeps ShellState in step with the
 * settings file. Start_Up fixes the order: Create_Workspace sets the paths, Load_Setting fills the
 * settings, Lng_Load needs Language_Path and Language_Name, and Restore_Last_Project needs
 * Projects_Path and Project_Name. Set_Files derives the four project file paths from Project_Path.
 * Settings are written as XML and read back group by group, and any key that is missing keeps its
 * default.
 */
#include "shell/workspace.h"

#include <iostream>
#include <system_error>

#include <pugixml.hpp>

#include "text/error.h"
#include "text/file_io.h"
#include "text/xml_util.h"

namespace zv {
namespace fs = std::filesystem;

void Create_Workspace(ShellState& s, const fs::path& program_path) {
    s.Program_Path = program_path;
    s.Master_Path = program_path / "MASTER";
    s.Projects_Path = program_path / "PROJECTS";
    s.Language_Path = program_path / "LANGUAGE";
    s.Catalog_Path = program_path / "PROFINET_Catalog";
    {
        // A workspace named on the command line may not exist yet.
        std::error_code ec;
        // Errors are gathered into ec and ignored, so a folder that cannot be made is only noticed
        // when it is used later.
        if (!fs::is_directory(program_path, ec)) fs::create_directories(program_path, ec);
    }
    for (const auto* dir : {&s.Master_Path, &s.Projects_Path, &s.Language_Path, &s.Catalog_Path}) {
        std::error_code ec;
        // create_directory rather than create_directories is enough, because the parent was made
        // just above.
        if (!fs::is_directory(*dir, ec)) fs::create_directory(*dir, ec);
    }
}

namespace {

// These values stand when there is no settings file, and for each key the file lacks.
void set_defaults(ShellState& s) {
    s.Project_Name.clear();
    s.Project_Path.clear();
    s.Device_IP = kDefaultDeviceIP;
    s.Language_Name = "English";
    s.DCP_Interface.clear();
    s.Catalog_Cache = true;
    s.Enable_Internet = s.Enable_Update = s.Enable_Jump_Field_Tables = s.Double_Click_Auto_Size = false;
}

// Gives nullopt when the group element is absent. Otherwise the result comes from child_text for
// the item.
std::optional<std::string> lookup(const pugi::xml_node& root, const char* group, const char* item) {
    pugi::xml_node g = root.child(group);
    if (!g) return std::nullopt;
    return child_text(g, item);
}

// Only the exact text "1" turns a flag on, so "true", "yes" or a missing item all give false.
bool flag(const pugi::xml_node& root, const char* item) {
    auto v = lookup(root, "lastinternet", item);
    return v && *v == "1";
}

}  // namespace

void Load_Setting(ShellState& s) {
    // These two are reset on every load and are never read from the file.
    s.Update_Option = 0;
    s.Read_Back = true;
    set_defaults(s);
    pugi::xml_document doc;
    try {
        // If the file is absent, the defaults stand. If it cannot be read, a message is printed
        // and the defaults stand too.
        if (!load_xml_file_if_present(doc, s.settings_file())) return;
    } catch (const Error& e) {
        std::cerr << "Settings ignored: " << e.what() << "\n";
        return;
    }
    pugi::xml_node root = first_node(doc);
    s.Project_Name = lookup(root, "lastproj", "projectname").value_or("");
    s.Device_IP = lookup(root, "lastipadd", "ipaddress").value_or(kDefaultDeviceIP);
    s.Language_Name = lookup(root, "lastlang", "language").value_or("English");
    s.Enable_Internet = flag(root, "enable_internet");
    s.Enable_Update = flag(root, "enable_update");
    s.Enable_Jump_Field_Tables = flag(root, "enable_jump_field_tables");
    s.Double_Click_Auto_Size = flag(root, "Double_Click_Auto_Size");
    s.DCP_Interface = lookup(root, "lastdcp", "interface").value_or("");
    // The cache stays on unless the item reads exactly "0". A missing group gives "1", which means
    // on.
    s.Catalog_Cache = lookup(root, "lastcatalog", "cache").value_or("1") != "0";
}

std::string settings_xml(const ShellState& s) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    auto add = [](pugi::xml_node parent, const char* name, const std::string& text) {
        parent.append_child(name).text().set(text.c_str());
    };
    auto bit = [](bool b) { return std::string(b ? "1" : "0"); };
    add(root.append_child("lastproj"), "projectname", s.Project_Name);
    add(root.append_child("lastipadd"), "ipaddress", s.Device_IP);
    add(root.append_child("lastlang"), "language", s.Language_Name);
    pugi::xml_node net = root.append_child("lastinternet");
    add(net, "enable_internet", bit(s.Enable_Internet));
    add(net, "enable_update", bit(s.Enable_Update));
    add(net, "enable_jump_field_tables", bit(s.Enable_Jump_Field_Tables));
    add(net, "Double_Click_Auto_Size", bit(s.Double_Click_Auto_Size));
    // Written only once an interface was chosen, so older readers see the file they know.
    if (!s.DCP_Interface.empty()) add(root.append_child("lastdcp"), "interface", s.DCP_Interface);
    // The cache item is written only when the cache is off, which matches the "on" default used
    // when loading.
    if (!s.Catalog_Cache) add(root.append_child("lastcatalog"), "cache", "0");
    return xml_to_string(doc);
}

bool Save_Setting(const ShellState& s) {
    try {
        // write_file_atomic writes a temporary file beside the target and renames it over the
        // target, so a failed save leaves the previous file in place.
        write_file_atomic(s.settings_file(), settings_xml(s));
        return true;
    } catch (const Error& e) {
        std::cerr << "Settings not saved: " << e.what() << "\n";
        return false;
    }
}

bool is_safe_folder_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 32) return false;
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return true;
}

void Restore_Last_Project(ShellState& s) {
    std::error_code ec;
    // A failed is_directory check counts as no folder, so Project_Path is cleared.
    if (is_safe_folder_name(s.Project_Name) && fs::is_directory(s.Projects_Path / s.Project_Name, ec))
        s.Project_Path = s.Projects_Path / s.Project_Name;
    else
        s.Project_Path.clear();
    // This runs even when Project_Path is empty, which leaves bare file names such as
    // "ParGen.xml".
    Set_Files(s);
}

void Set_Files(ShellState& s) {
    s.File_ParGen = s.Project_Path / "ParGen.xml";
    s.File_PROFINET_Network = s.Project_Path / "PROFINET_Master_Network.xml";
    s.File_EtherCAT_Slave = s.Project_Path / "EtherCAT_Slave.xml";
    s.File_EtherCAT_Group = s.Project_Path / "EtherCAT_Slave_Group.xml";
}

void Start_Up(ShellState& s, StringTable& table, const fs::path& program_path) {
    Create_Workspace(s, program_path);
    Load_Setting(s);
    Lng_Load(table, s.Language_Path, s.Language_Name);
    Restore_Last_Project(s);
}

std::pair<std::string, std::string> status_lines(const StringTable& t, const ShellState& s) {
    // With a project open, the lines are entry 11 and the project name. Otherwise they are entries
    // 9 and 10.
    if (s.project_open()) return {t[11], s.Project_Name};
    return {t[9], t[10]};
}

fs::path executable_folder() {
    std::error_code ec;
    // The link /proc/self/exe names the running executable. If it cannot be read, the current
    // folder is used in its place.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

}  // namespace zv
