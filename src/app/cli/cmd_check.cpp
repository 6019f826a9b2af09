// The check of a whole project before it is sent to the device.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "check/project_check.h"
#include "shell/workspace.h"
#include "text/error.h"

namespace zv::cli {
namespace {

namespace fs = std::filesystem;

// Something of a project: a folder made by New, or any project file.
bool is_project(const ShellState& s) {
    std::error_code ec;
    for (const fs::path& p : {s.File_ParGen, s.File_PROFINET_Network, s.File_EtherCAT_Slave, s.File_EtherCAT_Group})
        if (fs::exists(p, ec)) return true;
    return fs::is_directory(s.Project_Path / "bin", ec) || fs::is_directory(s.Project_Path / "GSDML", ec);
}

// The workspace the project belongs to: --workspace, or the folder that holds
// its PROJECTS folder; none when it lies elsewhere.
std::optional<fs::path> project_workspace(const Args& a, const ShellState& s) {
    if (auto w = a.value("--workspace")) {
        std::error_code ec;
        const fs::path ws = fs::absolute(*w);
        if (!fs::is_directory(ws, ec)) throw Error("Workspace folder not found: " + ws.string());
        return ws;
    }
    const fs::path parent = s.Project_Path.parent_path();
    if (parent.filename() == "PROJECTS") return parent.parent_path();
    return std::nullopt;
}

int check(const Args& a) {
    ShellState s;
    std::optional<fs::path> ws;
    // What keeps the check from running is not a finding: exit 2, and with
    // --json still an object that says why.
    try {
        open_project(s, a.positional[0]);
        if (!is_project(s))
            throw Error(s.Project_Path.string() +
                        " is not a project: it holds no bin or GSDML folder and none of the project files");
        ws = project_workspace(a, s);
    } catch (const Error& e) {
        if (a.has("--json")) {
            nlohmann::ordered_json j;
            j["project"] = a.positional[0];
            j["error"] = e.what();
            std::cout << json_text(j) << "\n";
        }
        std::cerr << e.what() << "\n";
        return 2;
    }
    // The workspace's folders only name the catalog and the firmware; the check
    // reads and never creates anything.
    if (ws) {
        s.Catalog_Path = *ws / "PROFINET_Catalog";
        s.Master_Path = *ws / "MASTER";
    }

    const CheckReport r = check_project(s, builtin_texts());
    if (a.has("--json"))
        std::cout << report_json(r, s.Project_Path) << "\n";
    else
        std::cout << report_text(r) << r.errors() << " errors, " << r.warnings() << " warnings\n";
    return r.errors() ? 1 : 0;
}

const bool registered = add_command(
    {"check", "PROJECT_DIR [--json] [--workspace DIR]",
     "Check a whole project for every mistake that would stop the device, before it is sent.",
     "Reads the project as the compiler does and prints one line per finding: severity, place,\n"
     "message. --json prints {\"project\", \"errors\", \"warnings\", \"findings\": [{\"severity\",\n"
     "\"rule\", \"where\", \"message\"}]}. Exit code 0 without errors (warnings alone still 0),\n"
     "1 with at least one error, 2 when the project cannot be checked (no such folder, not a\n"
     "project, no such workspace); --json then prints {\"project\", \"error\"}. The GSDML copies\n"
     "are compared with the workspace's catalog and the firmware file is looked for in its\n"
     "MASTER folder; the workspace is --workspace DIR, or else the folder that holds the\n"
     "project's PROJECTS folder.",
     {"--workspace"}, {"--json"}, 1, 1, check});

}  // namespace
}  // namespace zv::cli
