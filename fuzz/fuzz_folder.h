#pragma once
// The one folder of a fuzz run under $TMPDIR, made on first use and removed when
// the run ends, so that runs do not pile folders up there.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// `what` names the target; a target asks for its folder once.
inline const std::filesystem::path& fuzz_folder(const char* what) {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder f{[what] {
        auto d = std::filesystem::temp_directory_path() /
                 ("zv-fuzz-" + std::string(what) + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }()};
    return f.path;
}
