#pragma once
// The p-net sample device as a test peer: two network namespaces that the test
// makes, joined by a veth pair ("c0" on the controller side, "pn0" on the
// device side), pn_dev running in the device's namespace, and optionally a
// capture of everything on c0. Everything is removed again by the destructor,
// also when a test fails half-way.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "common/test_support.h"

namespace zvtest {

class PnetLink {
public:
    // `controller_cidr` is c0's address ("10.7.0.1/24"); empty leaves it without one.
    explicit PnetLink(const std::string& controller_cidr = "10.7.0.1/24");
    ~PnetLink();
    PnetLink(const PnetLink&) = delete;
    PnetLink& operator=(const PnetLink&) = delete;

    // Empty when the link is up; otherwise why not (then the test skips).
    const std::string& problem() const { return problem_; }

    // Builds pn_dev (once, into its cache folder); false and problem() when it cannot.
    bool build();
    // Starts pn_dev with `name` as its first name of station. Returns false
    // (and sets problem()) when it cannot be built or started.
    bool start_device(const std::string& name);
    void stop_device();
    // The folder pn_dev runs in: led_N.txt, leds.log, calls.log.
    const std::filesystem::path& device_dir() const { return device_dir_; }
    // The GSDML file that comes with pn_dev (after build).
    std::filesystem::path device_gsdml() const;

    // Captures every frame on c0 into `pcap` until stop_capture or the end.
    bool start_capture(const std::filesystem::path& pcap);
    void stop_capture();

    // Puts the calling thread (and the threads it starts from now on) into the
    // controller's namespace, for a window test; back where it was when the
    // returned guard ends. Fails the test when it cannot.
    class InController {
    public:
        explicit InController(const std::string& ns);
        ~InController();
        InController(const InController&) = delete;
        InController& operator=(const InController&) = delete;
        bool ok() const { return ok_; }

    private:
        int home_ = -1;
        bool ok_ = false;
    };
    std::unique_ptr<InController> enter_controller() { return std::make_unique<InController>(ctl_); }

    // Runs a program inside the controller's namespace.
    RunResult run_controller(const std::vector<std::string>& argv);

private:
    bool sh(const std::vector<std::string>& argv);
    std::string ctl_, dev_;
    std::string problem_;
    TempDir dir_;
    std::filesystem::path device_dir_, built_;
    pid_t device_pid_ = -1, capture_pid_ = -1;
};

}  // namespace zvtest
