#pragma once
#include <chrono>
#include <filesystem>

#include "text/string_table.h"

namespace zv {

// Hidden in the project folder; it stays there, only the lock on it comes and goes.
inline constexpr const char* kProjectLockFileName = ".zevirovave.lock";
// How long a second writer waits for the first before it refuses.
inline constexpr std::chrono::milliseconds kProjectLockWait{2000};

// Whatever changes a project holds this from its first read of the files to its
// last write, so two programs changing one project cannot lose each other's
// work. An advisory lock on a file in the project folder: the system drops it
// when the process ends, however it ends.
class ProjectLock {
public:
    // Waits up to `wait` for another holder; then throws zv::Error saying that
    // another program is changing the project (texts from `texts`).
    explicit ProjectLock(const std::filesystem::path& project, const StringTable& texts = builtin_texts(),
                         std::chrono::milliseconds wait = kProjectLockWait);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace zv
