// Compiling a project folder into its three bank files, and reading them back.
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/cli/cli.h"
#include "compiler/bank_dump.h"
#include "compiler/bank_set.h"
#include "compiler/compiler.h"
#include "shell/project_lock.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv::cli {
namespace {

int compile(const Args& a) {
    ShellState s;
    open_project(s, a.positional[0]);
    const std::filesystem::path& dir = s.Project_Path;
    const ProjectLock lock(dir);

    BankCompiler c;
    c.Compile_Banks(s);
    c.Write_Banks(s);
    // Compiled as always, but never without a word about what bank 2 lacks or
    // about values the check refuses and the compiler converts.
    for (const std::string& line : c.PROFINET.Left_Out) std::cerr << line << "\n";
    if (const int errors = print_check_errors(s, "warning"))
        std::cerr << "warning: " << format_args(builtin_texts()[3534], {std::to_string(errors)}) << "\n";
    nlohmann::json j = nlohmann::json::array();
    for (int n = 0; n < 3; ++n)
        j.push_back({{"file", (dir / "bin" / ("bank" + std::to_string(n + 1) + ".bin")).string()},
                     {"size", c.images()[n].size()}});
    std::cout << json_text(j) << "\n";
    return 0;
}

int dump(const Args& a) {
    const std::filesystem::path file = a.positional[0];
    int bank = 0;
    if (auto b = a.value("--bank")) {
        if (*b != "1" && *b != "2" && *b != "3") throw UsageError("--bank takes 1, 2 or 3");
        bank = (*b)[0] - '0';
    } else if (auto guessed = bank_of_file_name(file)) {
        bank = *guessed;
    } else {
        throw UsageError("the bank cannot be told from the file name " + file.filename().string() +
                         " (bank1.bin, bank2.bin or bank3.bin); give --bank 1, 2 or 3");
    }
    // No bank image comes near the bound, so a larger file is not a bank and is not read.
    nlohmann::ordered_json j = dump_bank(bank, read_file(file, kBankDumpMaxFile));
    // A bank file is checked against its set's record, so a mix is seen here too.
    // Without the record it cannot be verified: a first compilation killed between
    // its renames leaves exactly that.
    if (bank_of_file_name(file)) {
        const std::filesystem::path record = file.parent_path() / kBankSetFileName;
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(record, ec)))
            j["problems"].push_back("this bank file cannot be verified: there is no record " + record.string() +
                                    " of the bank files beside it; compile the project again");
        else if (const std::string why = bank_set_mismatch(file.parent_path()); !why.empty())
            j["problems"].push_back("the bank files of this folder do not come from one compilation (" + why +
                                    "); compile the project again");
    }
    std::cout << json_text(j) << "\n";
    for (const auto& p : j["problems"]) std::cerr << file.string() << ": " << p.get<std::string>() << "\n";
    return j["problems"].empty() ? 0 : 1;
}

const bool registered =
    add_command({"compile", "PROJECT_DIR",
                 "Compile a project folder into bin/bank1.bin, bank2.bin and bank3.bin, as Update Device UDP does.",
                 "Prints the three files with their sizes as JSON. On any error nothing is written and\n"
                 "every bank file stays as it was. A PROFINET device that bank 2 leaves out (its GSDML\n"
                 "copy is missing or cannot be decoded) is named on stderr. Last, bin/bank_set.txt records\n"
                 "the size and hash of each file, so that update and dump can tell a set that one\n"
                 "compilation wrote. The errors that check finds go to stderr as warnings, with their\n"
                 "count; they do not stop the compilation. While another program changes the project, compile waits about\n"
                 "2 s for it, then exits 1 saying so.",
                 {}, {}, 1, 1, compile}) &&
    add_command({"dump", "BANK_FILE [--bank 1|2|3]",
                 "Decode a bank image as the device reads it and print every field as JSON.",
                 "The bank is told by the file name (bank1.bin, bank2.bin, bank3.bin, in any case)\n"
                 "unless --bank gives it. Each field shows as {\"offset\": N, \"value\": V}; every address\n"
                 "is followed. \"problems\" lists an address outside the image, a bank 1 checksum that\n"
                 "does not match, a truncated image, bytes no structure reaches, bank files that do not\n"
                 "match the record bank_set.txt that a compilation writes beside them, and a bank file\n"
                 "named bank1.bin, bank2.bin or bank3.bin with no such record (it cannot be verified); each is also\n"
                 "written to stderr and the exit code is then 1, after printing what could be decoded.",
                 {"--bank"}, {}, 1, 1, dump});

}  // namespace
}  // namespace zv::cli
