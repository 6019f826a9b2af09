// Untrusted bank images through the decoder: it must never read outside the
// image, and every offset it shows must lie inside it.
// Input: one character '1', '2' or '3' for the bank (any byte works: its value modulo 3,
// 0 for bank 3), then the image.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compiler/bank_dump.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void check_offsets(const nlohmann::ordered_json& j, size_t size) {
    if (j.is_object()) {
        // A field is an object with an offset and a value.
        const nlohmann::ordered_json* offset = nullptr;
        bool value = false;
        for (const auto& [key, e] : j.get_ref<const nlohmann::ordered_json::object_t&>()) {
            // Sizes first: most keys differ in length, and the comparisons are traced.
            if (key.size() == 6 && key == "offset") offset = &e;
            value = value || (key.size() == 5 && key == "value");
            check_offsets(e, size);
        }
        if (offset && value) check(offset->get<size_t>() <= size);
    } else if (j.is_array()) {
        for (const auto& e : j) check_offsets(e, size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int bank = data[0] % 3 == 0 ? 3 : data[0] % 3;
    const std::string_view image(reinterpret_cast<const char*>(data) + 1, size - 1);
    const nlohmann::ordered_json j = zv::dump_bank(bank, image);
    check_offsets(j, image.size());
    check(j.at("problems").is_array());
    // Not serialised here: the command prints with invalid UTF-8 replaced, which
    // cannot fail whatever the names hold, and it took a third of the time.
    return 0;
}
