/*
 * Starts an external program with posix_spawn and waits a bounded time for it to end. launch
 * builds argv from the path and the blank-split parameters and returns a PosixChild for the new
 * pid, or nullptr if the spawn failed. Start_Program then calls running() every 10 ms, and
 * running() reaps the child without blocking. If the limit passes first, abandon() hands the pid
 * to a detached thread that blocks until the child ends. pid_ is set to 0 once the child is reaped
 * or handed off, so no later call waits on that pid again.
 */
#include "shell/start_program.h"

#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The child inherits this process's environment through this array.
extern char** environ;

namespace zv {
namespace {

class PosixChild : public ChildProcess {
public:
    explicit PosixChild(pid_t pid) : pid_(pid) {}
    ~PosixChild() override {
        // A child that was never reaped or abandoned is handed to a reaping thread here, so
        // destroying the object still collects its exit status.
        if (pid_ > 0) abandon();
    }

    bool running() override {
        if (pid_ <= 0) return false;
        int status = 0;
        pid_t r;
        // A wait cut short by a signal is retried, so EINTR is never taken as the end of the
        // child.
        do r = waitpid(pid_, &status, WNOHANG);
        while (r < 0 && errno == EINTR);
        // With WNOHANG, a result of 0 means the child exists and has not yet changed state.
        if (r == 0) return true;
        pid_ = 0;  // ended (or not ours any more): reaped
        // A child ended by a signal leaves code_ empty, and so does a waitpid error.
        if (r > 0 && WIFEXITED(status)) code_ = WEXITSTATUS(status);
        return false;
    }

    void abandon() override {
        if (pid_ <= 0) return;
        // Someone has to collect its exit status, or it stays a zombie until we end.
        pid_t pid = pid_;
        pid_ = 0;
        // The thread captures only a copy of the pid, so it can outlive this object.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    std::optional<int> exit_code() const override { return code_; }

private:
    pid_t pid_;
    std::optional<int> code_;
};

// Splits on spaces and tabs only and drops empty words, so "  -a\t b " gives {"-a", "b"} and a
// blank string gives no words.
std::vector<std::string> split_blanks(const std::string& s) {
    std::vector<std::string> words;
    std::string cur;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            // After the move, the string is cleared so the next word starts empty.
            if (!cur.empty()) words.push_back(std::move(cur)), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

class PosixLauncher : public ProgramLauncher {
public:
    std::unique_ptr<ChildProcess> launch(const std::filesystem::path& file, const std::string& parameters,
                                         bool hidden) override {
        if (file.empty()) return nullptr;
        std::string path = file.string();
        std::vector<std::string> words = split_blanks(parameters);
        std::vector<char*> argv;
        // argv[0] is the program path. The pointers point into path and words, which stay alive
        // until posix_spawn returns.
        argv.push_back(path.data());
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 0 is reopened read-only on /dev/null, and 1 and 2 write-only.
        if (hidden)
            for (int fd : {0, 1, 2})
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        pid_t pid = 0;
        // glibc reports a failed exec (missing file, no permission, not a program) here.
        int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        // The actions are destroyed whether the spawn worked or not.
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return nullptr;
        return std::make_unique<PosixChild>(pid);
    }
};

}  // namespace

ProgramLauncher& system_launcher() {
    // A function-local static, built on the first call and shared by every caller.
    static PosixLauncher launcher;
    return launcher;
}

ProgramRun Start_Program(const std::filesystem::path& NomeSW, const std::string& Parameter, bool tipo, int limit_ms,
                         const std::function<void()>& poll, ProgramLauncher& launcher, std::optional<int>* exit_code) {
    std::unique_ptr<ChildProcess> child;
    // An exception from the launcher counts the same as a nullptr: NotStarted.
    try {
        child = launcher.launch(NomeSW, Parameter, tipo);
    } catch (...) {
        child.reset();
    }
    if (!child) return ProgramRun::NotStarted;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (child->running()) {
        // The end is checked before the limit, so a child that has already ended is reported as
        // Ended. With limit_ms zero or negative, a child still running at the first check is
        // abandoned at once.
        if (Clock::now() - start >= std::chrono::milliseconds(limit_ms)) {
            child->abandon();
            return ProgramRun::LeftRunning;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (poll) poll();
    }
    // The exit code is written only when the program ended within the limit.
    if (exit_code) *exit_code = child->exit_code();
    return ProgramRun::Ended;
}

}  // namespace zv
