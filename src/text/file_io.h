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

// The same into `bytes`, whose room is used again: a reader of many files keeps one buffer.
void read_file_into(const std::filesystem::path& file, std::string& bytes, std::uintmax_t max_bytes = kMaxReadBytes);

// The same, but nothing at the path (no entry, or a link to nothing) gives
// nothing, so the caller can use its defaults. Anything that is there and cannot
// be read is an error, never taken for a missing file.
std::optional<std::string> read_file_if_present(const std::filesystem::path& file,
                                                std::uintmax_t max_bytes = kMaxReadBytes);

// Empty for a regular file (links followed); else what stands there instead:
// "is missing", "is a folder, not a file", "is a named pipe, not a file" ...
std::string not_a_regular_file(const std::filesystem::path& file);

// Writes to a temporary file beside the target and renames it over the target,
// so an interrupted save never leaves a half-written file. Throws zv::Error.
void write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files that writes of `file` left behind when the
// process was killed before their rename.
void remove_leftover_temporaries(const std::filesystem::path& file);

// Throws zv::Error naming the link when `target`, or a folder on its way down
// from `root`, is a symbolic link that leads out of `root`: a folder handed over
// by someone else must not make us write elsewhere. Links that stay inside are
// fine, and so is a target that is not below `root` at all.
void refuse_link_out_of(const std::filesystem::path& root, const std::filesystem::path& target);

// write_file_atomic for a file at the top of a project folder, refused when the
// file is a link that leads out of that folder.
void write_project_file(const std::filesystem::path& file, std::string_view bytes);

// All files or none: every content goes to its temporary file first, and only
// when all are written are they renamed into place.
void write_files_atomic(const std::vector<std::pair<std::filesystem::path, std::string>>& files);

}  // namespace zv
