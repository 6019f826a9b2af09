// Workspace, settings, string table and projects without windows.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "shell/projects.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv::cli {
namespace {

// Backslash is escaped along with tab, CR and LF, so each entry stays on one output line and a
// literal backslash cannot be mistaken for an escape. For example, a tab between a and b becomes
// the four characters a, backslash, t, b, and a trailing backslash becomes two. Every other byte,
// non-ASCII included, is copied unchanged.
std::string escape_entry(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

// Runs the same start as the configurator and then only reports the state it produced. Paths are
// written with string(), so they appear in the platform's native form.
int info(const Args& a) {
    AppContext app;
    start(app, a);
    const ShellState& s = app.state;
    nlohmann::json j = {
        {"program_path", s.Program_Path.string()},
        {"master_path", s.Master_Path.string()},
        {"projects_path", s.Projects_Path.string()},
        {"language_path", s.Language_Path.string()},
        {"catalog_path", s.Catalog_Path.string()},
        {"project_name", s.Project_Name},
        {"project_path", s.Project_Path.string()},
        {"device_ip", s.Device_IP},
        {"language_name", s.Language_Name},
        {"enable_internet", s.Enable_Internet},
        {"enable_update", s.Enable_Update},
        {"enable_jump_field_tables", s.Enable_Jump_Field_Tables},
        {"double_click_auto_size", s.Double_Click_Auto_Size},
        {"files",
         {{"ParGen", s.File_ParGen.string()},
          {"PROFINET_Network", s.File_PROFINET_Network.string()},
          {"EtherCAT_Slave", s.File_EtherCAT_Slave.string()},
          {"EtherCAT_Group", s.File_EtherCAT_Group.string()}}},
    };
    // A project folder's name need not be valid UTF-8.
    std::cout << json_text(j) << "\n";
    return 0;
}

int strings(const Args& a) {
    AppContext app;
    start(app, a);
    // Without --language, the language named in the settings is used, and the table loaded by
    // start is kept as it is. The loading step further down reloads only when --language was
    // given.
    std::string name = a.value("--language").value_or(app.state.Language_Name);
    // The name is validated before it is used to build the path of a language file.
    if (!is_language_name(name)) throw Error(format_args(builtin_texts()[3533], {name}));
    if (a.has("--untranslated")) {
        // Judged by the lines of the file, not by comparing texts: "OK" or
        // "PROFINET" may rightly stay as they are in English.
        auto file = app.state.Language_Path / (name + ".lng");
        // A missing file is an error here; otherwise every entry with a built-in text would be
        // listed as untranslated.
        const auto bytes = read_file_if_present(file);
        if (!bytes) throw Error("No language file " + file.string());
        // A freshly built table holds only the built-in texts. It decides which entries count, and
        // it supplies the text that is printed.
        StringTable builtin;
        builtin.Build_Table();
        std::vector<bool> has_line(StringTable::kSize, false);
        // A second fresh table takes the file's bytes only to learn which entry numbers the file
        // sets. Each number returned indexes has_line, so it has to lie in 0..kSize-1.
        StringTable scratch;
        scratch.Build_Table();
        for (int n : scratch.apply_language_bytes(*bytes)) has_line[static_cast<size_t>(n)] = true;
        for (int i = 0; i < StringTable::kSize; ++i)
            if (!builtin[i].empty() && !has_line[static_cast<size_t>(i)])
                std::cout << i << '\t' << escape_entry(builtin[i]) << '\n';
        return 0;
    }
    if (a.value("--language")) Lng_Load(app.String_Table, app.state.Language_Path, name);
    // All kSize entries are printed, empty ones included, so the output has exactly one line per
    // entry number.
    for (int i = 0; i < StringTable::kSize; ++i)
        std::cout << i << '\t' << escape_entry(app.String_Table[i]) << '\n';
    return 0;
}

int new_project(const Args& a) {
    AppContext app;
    start(app, a);
    StderrPrompter p;
    // On failure nothing is printed here and the exit code is 1; any message goes through the
    // prompter.
    if (!Create_Project(app.state, app.String_Table, p, a.positional[0])) return 1;
    if (!Save_Setting(app.state)) {
        // Not made after all: a second try must not find the folder in its way.
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing, so the exit code stays 1
        // either way.
        std::filesystem::remove_all(app.state.Project_Path, ec);
        return 1;
    }
    // The project path is printed only after both creation and saving succeed.
    std::cout << app.state.Project_Path.string() << "\n";
    return 0;
}

// Because of the && chain, the calls run in order and a call that returns false skips the
// registrations after it.
const bool registered = add_command({"info", "[--workspace DIR]",
                                     "Start as the configurator does and print the workspace and settings as JSON.",
                                     "", {"--workspace"}, {}, 0, 0, info}) &&
                        add_command({"strings", "[--workspace DIR] [--language NAME] [--untranslated]",
                                     "Print the 3600 texts of the string table, one per line: number, tab, text.",
                                     "--language NAME loads that language for this run only.\n"
                                     "--untranslated lists only the entries with a built-in text that the language\n"
                                     "file (NAME, else the language of the settings) has no line for, with their\n"
                                     "English texts: what is left to translate.\n"
                                     "Backslash, tab, CR and LF are written as \\\\, \\t, \\r and \\n.",
                                     {"--workspace", "--language"}, {"--untranslated"}, 0, 0, strings}) &&
                        add_command({"new-project", "[--workspace DIR] NAME",
                                     "Create a project as the new-project dialog does and make it the one restored next.",
                                     "", {"--workspace"}, {}, 1, 1, new_project});

}  // namespace
}  // namespace zv::cli
