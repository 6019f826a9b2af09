// The check of a whole project before it is sent to the device.
#include <iostream>

#include "app/cli/cli.h"
#include "check/project_check.h"
#include "shell/workspace.h"
#include "text/error.h"

namespace zv::cli {
namespace {

int check(const Args& a) {
    ShellState s;
    open_project(s, a.positional[0]);
    // The workspace's folders only name the catalog and the firmware; the check
    // reads and never creates anything.
    const std::filesystem::path ws = workspace_of(a);
    s.Catalog_Path = ws / "PROFINET_Catalog";
    s.Master_Path = ws / "MASTER";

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
     "1 with at least one error. The GSDML copies are compared with the workspace's catalog\n"
     "and the firmware file is looked for in its MASTER folder.",
     {"--workspace"}, {"--json"}, 1, 1, check});

}  // namespace
}  // namespace zv::cli
