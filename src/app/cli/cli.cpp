/*
 * A command-line front end that runs one registered command and turns its outcome into an exit
 * code. Commands join a static list through add_command. run sorts that list by name and matches
 * the first two words, then the first word, against command names. parse turns the remaining words
 * into Args, and the command's run gets them. A group word with nothing after it, or followed by
 * --help, lists that group's commands. Usage faults exit with 2 and print the usage text; any
 * other std::exception exits with 1. The other helpers set up the workspace and the project folder
 * for commands.
 */
#include "app/cli/cli.h"

#include <algorithm>
#include <iostream>

#include "check/project_check.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "text/text_util.h"

namespace zv::cli {
namespace {

// A function-local static, so it is built on first use, whichever file registers first.
std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

void print_usage(std::ostream& out, const Command& c) {
    out << "usage: zevirovave-cli " << c.name << (c.usage.empty() ? "" : " ") << c.usage << "\n"
        << c.summary << "\n";
    // A closing newline is added only when the help text lacks one.
    if (!c.help.empty()) out << "\n" << c.help << (c.help.back() == '\n' ? "" : "\n");
}

// Every command, or only those of one group ("dcp" lists "dcp scan", ...).
void print_list(std::ostream& out, const std::string& group = {}) {
    out << "usage: zevirovave-cli " << (group.empty() ? "COMMAND" : group + " COMMAND")
        << " [ARGS] (COMMAND --help for its arguments)\n\ncommands:\n";
    for (const auto& c : registry())
        if (group.empty() || c.name.rfind(group + " ", 0) == 0)
            out << "  " << c.name << (c.usage.empty() ? "" : " ") << c.usage << "\n      " << c.summary << "\n";
    out << "\nexit codes: 0 ok, 1 refused or failed (message on stderr), 2 bad usage\n";
}

// Value options take "--opt=v" or "--opt v"; flags refuse "=". "--" and single-dash words are
// positional. A repeated value option keeps its last value in values and every value in
// all_values.
Args parse(const Command& c, const std::vector<std::string>& words) {
    Args a;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.size() > 2 && w.rfind("--", 0) == 0) {
            std::string opt = w, val;
            bool inline_value = false;
            if (auto eq = w.find('='); eq != std::string::npos) {
                opt = w.substr(0, eq);
                val = w.substr(eq + 1);
                inline_value = true;
            }
            bool takes_value = std::find(c.value_options.begin(), c.value_options.end(), opt) != c.value_options.end();
            bool is_flag = std::find(c.flag_options.begin(), c.flag_options.end(), opt) != c.flag_options.end();
            if (takes_value) {
                if (!inline_value) {
                    if (i + 1 >= words.size()) throw UsageError(opt + " needs a value");
                    val = words[++i];
                }
                a.values[opt] = val;
                a.all_values[opt].push_back(val);
            } else if (is_flag && !inline_value) {
                a.flags.insert(opt);
            } else {
                throw UsageError("unknown option " + opt);
            }
        } else {
            a.positional.push_back(w);
        }
    }
    // The counts are checked after all words are read, so options may stand anywhere.
    if (a.positional.size() < c.min_positional) throw UsageError("missing arguments");
    if (a.positional.size() > c.max_positional) throw UsageError("too many arguments");
    return a;
}

}  // namespace

void StderrPrompter::error(const std::string& t) { std::cerr << t << "\n"; }
void StderrPrompter::warning(const std::string& t) { std::cerr << t << "\n"; }
void StderrPrompter::information(const std::string& t) { std::cerr << t << "\n"; }
bool StderrPrompter::confirm(const std::string& t) {
    // Always No, noted on stderr, so no command goes on past a question.
    std::cerr << t << " (answered No)\n";
    return false;
}

std::optional<std::string> Args::value(const std::string& opt) const {
    auto it = values.find(opt);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// A missing option gives fallback; text that is not a whole number is a usage error, so exit 2.
long long Args::number(const std::string& opt, long long fallback) const {
    auto v = value(opt);
    if (!v) return fallback;
    auto n = parse_decimal(*v);
    if (!n) throw UsageError(opt + " takes a whole number");
    return *n;
}

bool add_command(Command c) {
    registry().push_back(std::move(c));
    return true;
}

std::filesystem::path workspace_of(const Args& a) {
    // A relative --workspace is resolved against the current directory.
    if (auto w = a.value("--workspace")) return std::filesystem::absolute(*w);
    return executable_folder();
}

void start(AppContext& app, const Args& a) {
    const std::filesystem::path workspace = workspace_of(a);
    Start_Up(app.state, app.String_Table, workspace);
    // Said plainly here, instead of as a refusal of whatever the command does next.
    std::error_code ec;
    if (!std::filesystem::is_directory(workspace, ec))
        throw Error("Cannot create the workspace folder " + workspace.string());
}

std::filesystem::path project_folder(const std::string& arg) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(arg, ec).lexically_normal();
    // "/a/b/" has an empty filename; parent_path gives "/a/b", so open_project names the project
    // "b".
    if (!p.has_filename()) p = p.parent_path();
    if (ec || !std::filesystem::is_directory(p, ec)) throw Error("Project folder not found: " + p.string());
    return p;
}

void open_project(ShellState& s, const std::string& arg) {
    s.Project_Path = project_folder(arg);
    s.Project_Name = s.Project_Path.filename().string();
    Set_Files(s);
}

// Only errors are printed, each prefixed with label; the count goes back to the caller.
int print_check_errors(const ShellState& s, const std::string& label) {
    const CheckReport r = check_project(s, builtin_texts());
    for (const Finding& f : r.findings)
        if (f.severity == Severity::Error)
            std::cerr << label << ": " << place_text(f.where) << ": " << f.message << "\n";
    return r.errors();
}

int run(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // Sorted on each run, so listings are alphabetical whatever the registration order.
    std::sort(registry().begin(), registry().end(),
              [](const Command& x, const Command& y) { return x.name < y.name; });
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        print_list(words.empty() ? std::cerr : std::cout);
        // No words at all is bad usage (stderr, 2); an explicit help request prints to stdout and
        // exits 0.
        return words.empty() ? 2 : 0;
    }
    const Command* cmd = nullptr;
    size_t used = 0;
    for (const auto& c : registry()) {
        // Two-word names are tried first, so "dcp scan" wins over a command named "dcp".
        if (words.size() >= 2 && c.name == words[0] + " " + words[1]) { cmd = &c; used = 2; break; }
    }
    if (!cmd)
        for (const auto& c : registry())
            if (c.name == words[0]) { cmd = &c; used = 1; break; }
    const bool group = !cmd && std::any_of(registry().begin(), registry().end(), [&](const Command& c) {
        return c.name.rfind(words[0] + " ", 0) == 0;
    });
    if (group && (words.size() == 1 || words[1] == "--help" || words[1] == "-h")) {
        print_list(std::cout, words[0]);
        return 0;
    }
    if (!cmd) {
        // words[1] exists here: a group with a single word has already returned.
        std::cerr << "zevirovave-cli: unknown command '" << words[0] << (group ? " " + words[1] : "") << "'\n";
        print_list(std::cerr, group ? words[0] : std::string());
        return 2;
    }
    std::vector<std::string> rest(words.begin() + static_cast<long>(used), words.end());
    // --help anywhere after the command name prints its usage before any parsing.
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        print_usage(std::cout, *cmd);
        return 0;
    }
    try {
        Args a = parse(*cmd, rest);
        return cmd->run(a);
    } catch (const UsageError& e) {
        std::cerr << "zevirovave-cli " << cmd->name << ": " << e.what() << "\n";
        print_usage(std::cerr, *cmd);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

}  // namespace zv::cli

int main(int argc, char** argv) { return zv::cli::run(argc, argv); }
