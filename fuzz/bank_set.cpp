// Untrusted records of a bank set against three fixed images: the comparison
// must give one of its results for any text and accept only the exact record.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/bank_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<std::string, 3> images{std::string(2048, '\1'), "bank two", std::string()};
    static const std::string exact = zv::bank_set_record(images);
    const std::string_view record(reinterpret_cast<const char*>(data), size);
    const int r = zv::bank_set_compare(record, images);
    if (r < zv::kBankSetDamaged || r > 2) std::abort();
    if ((r == zv::kBankSetMatches) != (record == exact)) std::abort();
    return 0;
}
