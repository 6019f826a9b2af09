// A hand-edited network file reaches the bank 2 builder: it may refuse the file
// with an error, but it must never crash, and the image it gives must fit the
// bank and keep every address inside itself.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_folder.h"
#include "compiler/bank2.h"
#include "fuzz_gsdml.h"
#include "text/error.h"
#include "text/file_io.h"

namespace {


void check(bool ok) {
    if (!ok) std::abort();
}

uint32_t u32(const std::string& b, size_t off) {
    check(off + 4 <= b.size());
    return static_cast<uint8_t>(b[off]) | static_cast<uint8_t>(b[off + 1]) << 8 | static_cast<uint8_t>(b[off + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[off + 3])) << 24;
}

// Every list a header word leads to ends at a 0 word inside the image, and each
// entry address lies inside it too.
void check_section(const std::string& img, uint32_t section) {
    check(section >= zv::kBank2Base);
    size_t lists = section - zv::kBank2Base;
    for (size_t i = 0; i < zv::kProfinetDevices; ++i) {
        uint32_t list = u32(img, lists + 4 * i);
        check(list >= zv::kBank2Base);
        for (size_t p = list - zv::kBank2Base;; p += 4) {
            uint32_t a = u32(img, p);
            if (a == 0) break;
            check(a >= zv::kBank2Base && a - zv::kBank2Base < img.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = [] {
        const auto& f = fuzz_folder("bank2");
        zv::write_file_atomic(f / "G.xml", kFuzzGsdml);
        return f;
    }();
    zv::ProfinetTables t;
    zv::Reset_PROFINET(t);
    try {
        zv::Build_PROFINET_Tables(t, zv::kBank2Base, std::string_view(reinterpret_cast<const char*>(data), size), folder,
                                  "PROFINET_Master_Network.xml");
    } catch (const zv::Error&) {
        return 0;
    }
    std::string img;
    size_t end = 0;
    try {
        end = zv::Serialize_Bank2(t, img, 0, zv::kBank2Buffer - 1);
    } catch (const zv::Error&) {
        std::abort();  // the builder lets no image past the buffer through
    }
    check(end == img.size() && end <= zv::kBank2Buffer && end >= 1176);
    check(u32(img, 0) == zv::kBank2Base + 16);
    for (size_t k = 1; k < 4; ++k) check_section(img, u32(img, 4 * k));
    for (size_t i = 0; i < zv::kProfinetDevices; ++i) {
        const auto& r = t.Rules[i];
        check(r.Pos_Add_In - zv::kBank2Base + 16 * (r.Pos_In_Arr.size() + 1) <= img.size());
        check(r.Pos_Add_Out - zv::kBank2Base + 16 * (r.Pos_Out_Arr.size() + 1) <= img.size());
        for (const auto& rec : t.Records[i].Device_Data) check(rec.Data.size() == rec.Len);
    }
    return 0;
}
