// Zevirovave.xml may be hand-edited or damaged: reading it must never fail.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_folder.h"
#include "shell/workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once per process.
    static const std::filesystem::path dir = [] {
        return fuzz_folder("settings");
    }();
    {
        std::ofstream out(dir / "Zevirovave.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zv::ShellState s;
    // Load_Setting looks in Program_Path, so it reads the file just written; settings_xml then
    // writes back whatever was loaded.
    s.Program_Path = dir;
    zv::Load_Setting(s);
    (void)zv::settings_xml(s);
    return 0;
}
