#include "text/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "text/error.h"
#include "text/string_table.h"
#include "text/text_util.h"

namespace zv {
namespace fs = std::filesystem;

namespace {

std::string why(int err) { return std::generic_category().message(err); }

[[noreturn]] void refuse(const fs::path& file, const std::string& reason) {
    throw Error("Cannot read the file " + file.string() + ": " + reason);
}

// "is a folder, not a file" and the like, for what is not a regular file.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a named pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    return "is not a regular file";
}

// Closes the descriptor on every way out.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// false when nothing is at the path and `absent_ok`; throws for everything else that is not readable.
bool read_regular(const fs::path& file, std::uintmax_t max_bytes, bool absent_ok, std::string& bytes) {
    if (file.empty()) {
        if (absent_ok) return false;  // no path names nothing
        refuse(file, "no file name");
    }
    // O_NONBLOCK: opening a named pipe without a writer must not wait; the type is
    // checked on the open descriptor, so a swap after the check cannot slip a pipe in.
    Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        const int err = errno;
        if (err == ENOENT && absent_ok) return false;
        if (err == ENOENT) refuse(file, "there is no such file");
        refuse(file, why(err));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) refuse(file, why(errno));
    if (!S_ISREG(st.st_mode)) refuse(file, "it " + kind_of(st.st_mode));
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes)
        refuse(file, "it has " + std::to_string(st.st_size) + " bytes, more than the " +
                         std::to_string(max_bytes) + " that are read");
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);

    // One read of the whole size: catalogs hold files of several MB. A file that
    // grows meanwhile is read on, up to the bound. The byte beyond the size lets
    // the read that meets the end do so without growing (and copying) the buffer.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() >= max_bytes + 1) break;
            bytes.resize(std::min<std::uintmax_t>(max_bytes + 1, bytes.size() + 65536));
        }
        const ssize_t n = ::read(f.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(file, why(errno));
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > max_bytes)
        refuse(file, "it has more than the " + std::to_string(max_bytes) + " bytes that are read");
    bytes.resize(have);
    return true;
}

}  // namespace

std::string read_file(const fs::path& file, std::uintmax_t max_bytes) {
    std::string bytes;
    read_regular(file, max_bytes, false, bytes);
    return bytes;
}

void read_file_into(const fs::path& file, std::string& bytes, std::uintmax_t max_bytes) {
    read_regular(file, max_bytes, false, bytes);
}

std::optional<std::string> read_file_if_present(const fs::path& file, std::uintmax_t max_bytes) {
    std::string bytes;
    if (!read_regular(file, max_bytes, true, bytes)) return std::nullopt;
    return bytes;
}

std::string not_a_regular_file(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "is missing";
    return S_ISREG(st.st_mode) ? std::string() : kind_of(st.st_mode);
}

namespace {

fs::path temp_name(const fs::path& file) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return file.parent_path() / ("." + file.filename().string() + ".tmp" + std::to_string(rng() % 1000000000));
}

[[noreturn]] void refuse_write(const fs::path& file, int err) {
    throw Error("Cannot write the file " + file.string() + ": " + why(err));
}

fs::path write_temp(const fs::path& file, std::string_view bytes) {
    fs::path tmp = temp_name(file);
    // O_EXCL | O_NOFOLLOW: never through something already standing at the name.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) refuse_write(file, errno);
    int err = 0;
    for (size_t done = 0; done < bytes.size() && !err;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    if (err) {
        std::error_code ec;
        fs::remove(tmp, ec);
        refuse_write(file, err);
    }
    return tmp;
}

void rename_into_place(const fs::path& tmp, const fs::path& file) {
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        std::error_code ec;
        fs::remove(tmp, ec);
        refuse_write(file, err);
    }
}

}  // namespace

void remove_leftover_temporaries(const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.rfind(prefix, 0) == 0 && it->is_regular_file(kind)) fs::remove(it->path(), kind);
    }
}

void refuse_link_out_of(const fs::path& root, const fs::path& target) {
    const fs::path rel = target.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return;
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(root, ec);
    if (ec) return;  // nothing there yet: nothing to lead out of it
    auto is_link = [](const fs::path& p) {
        std::error_code none;  // nothing there is no link
        return fs::is_symlink(fs::symlink_status(p, none));
    };
    fs::path at = root;
    for (const fs::path& part : rel) {
        if (part == ".") continue;
        at /= part;
        if (!is_link(at)) continue;
        // Followed by hand: a link to nothing is not resolved by weakly_canonical.
        fs::path to = at;
        for (int hops = 0; hops < 40 && !ec && is_link(to); ++hops) {
            const fs::path next = fs::read_symlink(to, ec);
            if (!ec) to = fs::weakly_canonical(next.is_absolute() ? next : to.parent_path() / next, ec);
        }
        const fs::path from_root = ec ? fs::path("..") : to.lexically_relative(inside);
        if (from_root.empty() || *from_root.begin() == "..")
            throw Error(format_args(builtin_texts()[3530], {at.string(), to.string()}));
    }
}

void write_file_atomic(const fs::path& file, std::string_view bytes) {
    remove_leftover_temporaries(file);
    rename_into_place(write_temp(file, bytes), file);
}

void write_project_file(const fs::path& file, std::string_view bytes) {
    refuse_link_out_of(file.parent_path(), file);
    write_file_atomic(file, bytes);
}

void write_files_atomic(const std::vector<std::pair<fs::path, std::string>>& files) {
    // A folder in a target's place would refuse its rename after others were done.
    for (const auto& f : files) {
        std::error_code ec;
        if (fs::is_directory(f.first, ec)) throw Error("Cannot write the file " + f.first.string() + ": it is a folder");
    }
    std::vector<fs::path> temps;
    try {
        for (const auto& [file, bytes] : files) temps.push_back(write_temp(file, bytes));
    } catch (...) {
        std::error_code ec;
        for (const auto& t : temps) fs::remove(t, ec);
        throw;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            rename_into_place(temps[i], files[i].first);
        } catch (...) {
            // No stray temporary files beside the targets that were not replaced.
            std::error_code ec;
            for (size_t k = i + 1; k < temps.size(); ++k) fs::remove(temps[k], ec);
            throw;
        }
    }
}

}  // namespace zv
