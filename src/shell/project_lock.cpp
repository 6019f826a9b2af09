/*
 * Takes an exclusive flock on a lock file in the project folder, retrying every 10 ms until the
 * wait runs out, and holds it until the object is destroyed. With a wait of 0 a busy lock throws
 * after one try.
 */
#include "shell/project_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "text/error.h"
#include "text/file_io.h"
#include "text/text_util.h"

namespace zv {

ProjectLock::ProjectLock(const std::filesystem::path& project, const StringTable& texts,
                         std::chrono::milliseconds wait) {
    const std::filesystem::path file = project / kProjectLockFileName;
    refuse_link_out_of(project, file);
    auto fail = [&](int err) {
        throw Error(format_args(texts[3532], {project.string(), std::generic_category().message(err)}));
    };
    // O_NOFOLLOW makes open fail when the lock path is a symbolic link.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(errno);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        // The constructor throws, so no destructor runs: the descriptor is closed here before each
        // throw.
        if (err != EWOULDBLOCK) {
            ::close(fd_);
            fail(err);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            throw Error(format_args(texts[3531], {project.string()}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ProjectLock::~ProjectLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace zv
