/*
 * Builds and checks the record that ties the three bank images into one set: one line per bank
 * giving its name, size and hash. bank_set_record writes that text. bank_set_compare rebuilds it
 * from the images and, when it differs, walks the record line by line to find the first bank it
 * does not list. bank_set_mismatch reads the record and the bank files from a bin folder and turns
 * that result into a message.
 */
#include "compiler/bank_set.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>

#include "compiler/bank_dump.h"
#include "text/error.h"
#include "text/file_io.h"

namespace zv {
namespace fs = std::filesystem;
namespace {

// Upper bound passed when reading the record; three lines of name, size and hash stay far below
// it.
constexpr std::uintmax_t kMaxRecordBytes = 4096;

std::string fnv1a64(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // 16 hex digits plus the terminator; %016llx pads with zeros, so every hash is exactly 16
    // characters.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// n counts from 0, so n = 0 gives "bank1.bin".
std::string bank_name(int n) { return "bank" + std::to_string(n + 1) + ".bin"; }

std::string line_of(int n, const std::string& image) {
    return bank_name(n) + " " + std::to_string(image.size()) + " " + fnv1a64(image);
}

}  // namespace

std::string bank_set_record(const std::array<std::string, 3>& images) {
    std::string r;
    for (int n = 0; n < 3; ++n) r += line_of(n, images[n]) + "\n";
    return r;
}

int bank_set_compare(std::string_view record, const std::array<std::string, 3>& images) {
    // Only an exact match of the whole text counts, trailing newline included.
    if (record == bank_set_record(images)) return kBankSetMatches;
    // Which part differs, for the message.
    std::istringstream lines{std::string(record)};
    std::string line;
    for (int n = 0; n < 3; ++n) {
        // A missing line, or one not starting with this bank's name, means the record itself is
        // bad, not a bank.
        if (!std::getline(lines, line) || line.rfind(bank_name(n) + " ", 0) != 0) return kBankSetDamaged;
        if (line != line_of(n, images[n])) return n;
    }
    // This is also reached when the text lacks the final newline, since getline still returns the
    // third line whole.
    return kBankSetDamaged;  // the three lines match, but something else is there too
}

std::string bank_set_mismatch(const fs::path& bin) {
    const fs::path record_file = bin / kBankSetFileName;
    std::optional<std::string> record;
    std::array<std::string, 3> images;
    try {
        record = read_file_if_present(record_file, kMaxRecordBytes);
        if (!record) return "there is no record " + record_file.string() + " of the bank files";
        for (int n = 0; n < 3; ++n) images[n] = read_file(bin / bank_name(n), kBankDumpMaxFile);
    } catch (const Error& e) {
        // Read failures for the record or any bank file become the message itself.
        return e.what();
    }
    const int r = bank_set_compare(*record, images);
    if (r == kBankSetDamaged) return record_file.string() + " is damaged";
    if (r != kBankSetMatches) return (bin / bank_name(r)).string() + " is not the file that " + record_file.string() + " lists";
    return "";
}

}  // namespace zv
