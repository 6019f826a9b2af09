#pragma once
// The three bank files go to the device as one set. They are renamed into place
// one after the other, so a compilation cut short between two renames would
// leave a mix; the record written last lists what one compilation produced, and
// whoever sends or shows the files checks them against it.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace zv {

inline constexpr const char* kBankSetFileName = "bank_set.txt";

// One line per bank: its file name, its size in bytes and a 64-bit FNV-1a hash
// of its bytes in hexadecimal, e.g. "bank1.bin 2048 a1b2c3d4e5f60718".
std::string bank_set_record(const std::array<std::string, 3>& images);

// The record's text against three images: kBankSetMatches, the index (0..2) of
// the first image it does not list so, or kBankSetDamaged when it is no record.
inline constexpr int kBankSetMatches = -1, kBankSetDamaged = -2;
int bank_set_compare(std::string_view record, const std::array<std::string, 3>& images);

// Empty when bank1.bin, bank2.bin and bank3.bin of `bin` are the files that the
// record beside them lists; otherwise why not, naming the file. A missing record
// is a reason too: a first compilation cut short leaves bank files and no record,
// and nothing else tells such files from a whole set.
std::string bank_set_mismatch(const std::filesystem::path& bin);

}  // namespace zv
