#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

// Largest file any reader takes whole: far above the largest device description,
// far below what would exhaust memory when a wrong file is named.
inline constexpr std::uintmax_t kMaxReadBytes = std::uintmax_t{256} << 20;

// Whole file as bytes. Only a regular file of at most `max_bytes` is read: a
// folder, a named pipe, a device, an unreadable or oversized file throws
// zv::Error naming the file and why. Never blocks on a pipe.
std::string read_file(const std::filesystem::path& file, std::uintmax_t max_bytes = kMaxReadBytes);

// The same, but nothing at the path (no entry, or a link to nothing) gives
// nothing, so the caller can use its defaults. Anything that is there and cannot
// be read is an error, never taken for a missing file.
std::optional<std::string> read_file_if_present(const std::filesystem::path& file,
                                                std::uintmax_t max_bytes = kMaxReadBytes);

// Writes to a temporary file beside the target and renames it over the target,
// so an interrupted save never leaves a half-written file. Throws zv::Error.
void write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files that writes of `file` left behind when the
// process was killed before their rename.
void remove_leftover_temporaries(const std::filesystem::path& file);

// All files or none: every content goes to its temporary file first, and only
// when all are written are they renamed into place.
void write_files_atomic(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

}  // namespace zv
