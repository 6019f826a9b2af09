/*
 * Sets up a veth link between two network namespaces, with the p-net sample device running on one
 * side, as a peer for PROFINET tests. The constructor gives both namespaces names unique to the
 * process and the instance and creates them, and the link, through the ip tool; the first failure
 * goes into problem_. start_device and start_capture run child processes in their own process
 * groups. The destructor stops the capture, then the device, then deletes both namespaces.
 * start_device refuses to run once problem_ is set, so a test can check problem() and skip.
 */
#include "common/pnet_peer.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace zvtest {

namespace {

const char* kIp = "/usr/sbin/ip";

// The child makes itself a process group leader so end can signal the whole group, including
// whatever ip netns exec starts. execv does no path search, so argv[0] must be a full path.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        // If the log cannot be opened, the child keeps the test's stdout and stderr.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Sends sig to the group and to the leader, then checks 100 times, 20 ms apart (about 2 s in all),
// and after that kills with SIGKILL and waits. pid ends as -1, so a second call returns at once.
void end(pid_t& pid, int sig = SIGTERM) {
    if (pid <= 0) return;
    kill(-pid, sig);
    kill(pid, sig);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

fs::path pnet_build_script() { return fs::path(ZV_SOURCE_DIR).parent_path() / "shared/peers/pnet/build.sh"; }

}  // namespace

bool PnetLink::sh(const std::vector<std::string>& argv) {
    RunResult r = run_program(argv);
    // Only the first failure is kept; later failures still return false but leave the message
    // alone.
    if (r.code != 0 && problem_.empty()) {
        problem_ = "\"";
        for (const auto& a : argv) problem_ += a + " ";
        problem_ += "\" failed: " + r.err;
    }
    return r.code == 0;
}

PnetLink::PnetLink(const std::string& controller_cidr) {
    static std::atomic<int> counter{0};
    // The process id plus a counter shared by every instance keeps names apart, both across test
    // processes running in parallel and between links in one process. Example: the second link in
    // process 4242 is "zt-ioc-4242-1", with "-c" and "-d" appended.
    const std::string base = "zt-ioc-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    ctl_ = base + "-c";
    dev_ = base + "-d";
    if (getuid() != 0 || access(kIp, X_OK) != 0) {
        problem_ = "making network namespaces needs root and " + std::string(kIp);
        return;
    }
    // The && chain stops at the first failing command, which sh has already recorded.
    bool ok = sh({kIp, "netns", "add", ctl_}) && sh({kIp, "netns", "add", dev_}) &&
              sh({kIp, "netns", "exec", ctl_, kIp, "link", "add", "c0", "type", "veth", "peer", "name", "pn0",
                  "netns", dev_}) &&
              sh({kIp, "netns", "exec", ctl_, kIp, "link", "set", "c0", "up"}) &&
              sh({kIp, "netns", "exec", dev_, kIp, "link", "set", "pn0", "address", "02:00:00:78:00:21"}) &&
              sh({kIp, "netns", "exec", dev_, kIp, "link", "set", "pn0", "up"}) &&
              sh({kIp, "netns", "exec", dev_, kIp, "link", "set", "lo", "up"});
    if (ok && !controller_cidr.empty())
        sh({kIp, "netns", "exec", ctl_, kIp, "addr", "add", controller_cidr, "dev", "c0"});
}

PnetLink::~PnetLink() {
    stop_capture();
    stop_device();
    // Deletion goes through run_program, not sh, so a namespace that was never made leaves
    // problem_ untouched.
    run_program({kIp, "netns", "del", ctl_});
    run_program({kIp, "netns", "del", dev_});
}

bool PnetLink::build() {
    // built_ also serves as the cache: once it is set, later calls skip the script.
    if (!built_.empty()) return true;
    // Built once into its cache folder; the script prints where pn_dev is.
    RunResult b = run_program({"/bin/bash", pnet_build_script().string()});
    if (b.code != 0) {
        problem_ = "the p-net device could not be built: " + b.err;
        return false;
    }
    while (!b.out.empty() && (b.out.back() == '\n' || b.out.back() == ' ')) b.out.pop_back();
    built_ = fs::path(b.out).parent_path();
    return true;
}

bool PnetLink::start_device(const std::string& name) {
    if (!problem_.empty() || !build()) return false;
    const fs::path built = built_;
    device_dir_ = dir_ / "device";
    fs::create_directories(device_dir_ / "storage");
    // Copies are overwritten on every start, so a rebuilt device replaces the older one.
    for (const char* f : {"pn_dev", "set_network_parameters", "set_profinet_leds"})
        fs::copy_file(built / f, device_dir_ / f, fs::copy_options::overwrite_existing);
    device_pid_ = spawn({kIp, "netns", "exec", dev_, (device_dir_ / "pn_dev").string(), "-i", "pn0", "-s", name, "-p",
                         (device_dir_ / "storage").string()},
                        device_dir_, device_dir_ / "pn_dev.log");
    // Its log is buffered, so what tells it is up is that it still runs a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // A child that has already exited is reaped here; the start counts as failed and its log
    // becomes the message.
    if (waitpid(device_pid_, nullptr, WNOHANG) == device_pid_) {
        device_pid_ = -1;
        problem_ = "pn_dev ended at once: " + slurp(device_dir_ / "pn_dev.log");
        return false;
    }
    return true;
}

void PnetLink::stop_device() { end(device_pid_); }

fs::path PnetLink::device_gsdml() const {
    // Call build first: an empty built_ makes directory_iterator throw. Returns the first .xml in
    // directory order, or an empty path if there is none.
    for (const auto& e : fs::directory_iterator(built_))
        if (e.path().extension() == ".xml") return e.path();
    return {};
}

bool PnetLink::start_capture(const fs::path& pcap) {
    capture_pid_ = spawn({kIp, "netns", "exec", ctl_, "/usr/bin/dumpcap", "-q", "-i", "c0", "-w", pcap.string()}, {},
                         dir_ / "dumpcap.log");
    // Waits up to 100 × 50 ms (about 5 s) for dumpcap to create the file; on false the process is
    // left running until stop_capture.
    for (int i = 0; i < 100; ++i) {
        if (fs::exists(pcap)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void PnetLink::stop_capture() {
    if (capture_pid_ <= 0) return;
    // dumpcap writes what it has on SIGINT; the last frames may still be on their way to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    end(capture_pid_, SIGINT);
}

PnetLink::InController::InController(const std::string& ns) {
    // Saves the calling thread's namespace rather than the process's, because setns moves only the
    // calling thread.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    ok_ = home_ >= 0 && fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
}

PnetLink::InController::~InController() {
    if (home_ < 0) return;
    // Moves back only if the switch succeeded; the saved descriptor is closed either way.
    if (ok_) setns(home_, CLONE_NEWNET);
    close(home_);
}

RunResult PnetLink::run_controller(const std::vector<std::string>& argv) {
    std::vector<std::string> all = {kIp, "netns", "exec", ctl_};
    all.insert(all.end(), argv.begin(), argv.end());
    return run_program(all);
}

}  // namespace zvtest
