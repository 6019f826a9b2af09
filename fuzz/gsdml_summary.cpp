// The catalog reads its summaries straight from description files of any
// origin: whatever the bytes, the reader must not crash, and for every file the
// whole decoder takes it must give what the decoded model gives. It may take
// more files than the decoder (faults outside what a summary holds), never fewer.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_folder.h"
#include "gsdml/catalog_summary.h"
#include "text/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = fuzz_folder("gsdml_summary") / "GSDML-fuzz.xml";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        // The decoder reads the file again for the position of an XML error.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<zv::TGSDML_Summary> summary;
    bool summary_threw = false;
    std::string why;
    try {
        summary = zv::read_gsdml_summary_bytes(bytes, file, why);
    } catch (const zv::Error&) {
        summary_threw = true;
    }
    if (summary) {
        (void)summary->text(summary->AccessPoints.empty() ? "" : summary->AccessPoints[0].FName, "de");
    }
    zv::TGSDML g;
    bool decoded = false;
    try {
        decoded = g.Decode_GSDML_Bytes(bytes, file.parent_path().string() + "/", file.filename().string());
    } catch (const zv::Error&) {
        if (!summary_threw) __builtin_trap();  // both parse alike
        return 0;
    }
    if (summary_threw) __builtin_trap();
    if (decoded && (!summary || !(*summary == zv::summarize(g)))) __builtin_trap();
    return 0;
}
