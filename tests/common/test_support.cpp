/*
 * Helpers shared by the tests: a prompter that replays scripted answers, a temporary folder,
 * whole-file reads and writes, and running programs with their output captured. run_program and
 * run_programs_at_once both go through start and finish. start forks with stdout and stderr sent
 * to two temporary files; finish waits for the child, then reads and removes those files.
 */
#include "common/test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace zvtest {
namespace fs = std::filesystem;

bool ScriptedPrompter::confirm(const std::string& t) {
    shown.push_back({"confirm", t});
    // Once the script runs out, every question is answered No.
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

TempDir::TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("zvtest-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Adding owner permissions first lets remove_all enter folders a test made read-only; errors
    // are swallowed so the destructor never throws.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path& file, const std::string& bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

// A started program whose output goes to two temporary files.
struct Started {
    pid_t pid = -1;
    // mkstemp replaces the X's in place, so these buffers end up holding the real file names that
    // finish reads and unlinks.
    char out_tmpl[20] = "/tmp/zvout-XXXXXX";
    char err_tmpl[20] = "/tmp/zverr-XXXXXX";
    int out_fd = -1, err_fd = -1;
};

void start(Started& s, const std::vector<std::string>& argv) {
    s.out_fd = mkstemp(s.out_tmpl);
    s.err_fd = mkstemp(s.err_tmpl);
    const int out_fd = s.out_fd, err_fd = s.err_fd;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Exit code 127 reports a program that could not be started.
        _exit(127);
    }
    s.pid = pid;
}

RunResult finish(Started& s) {
    RunResult r;
    int status = 0;
    waitpid(s.pid, &status, 0);
    close(s.out_fd);
    close(s.err_fd);
    // A program ended by a signal reports -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(s.out_tmpl);
    r.err = slurp(s.err_tmpl);
    unlink(s.out_tmpl);
    unlink(s.err_tmpl);
    return r;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv) {
    Started s;
    start(s, argv);
    return finish(s);
}

std::vector<RunResult> run_programs_at_once(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<Started> started(argvs.size());
    // Every child is started before any is waited for; the results come back in the order of
    // argvs.
    for (size_t i = 0; i < argvs.size(); ++i) start(started[i], argvs[i]);
    std::vector<RunResult> results;
    for (Started& s : started) results.push_back(finish(s));
    return results;
}

}  // namespace zvtest
