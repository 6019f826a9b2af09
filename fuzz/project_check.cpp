// Arbitrary network and EtherCAT files, with a fixed GSDML copy, through the
// project check: it may find anything, but it never crashes or throws, and a
// project without errors compiles: a refusal of the compiler after a clean
// check is a finding.
// Input: the network file, a line "----", the variables file, a line "----",
// the groups file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "check/project_check.h"
#include "compiler/compiler.h"
#include "fuzz_folder.h"
#include "fuzz_gsdml.h"
#include "params/par_gen.h"
#include "profinet/network_file.h"
#include "shell/workspace.h"
#include "text/error.h"
#include "text/file_io.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void put(const std::filesystem::path& file, const std::string& in, size_t from, size_t to) {
    if (from == std::string::npos) {
        std::filesystem::remove(file);
        return;
    }
    zv::write_file_atomic(file, in.substr(from, to == std::string::npos ? std::string::npos : to - from));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zv::ShellState s = [] {
        zv::ShellState st;
        st.Project_Path = fuzz_folder("check");
        std::filesystem::create_directories(st.Project_Path / "GSDML");
        zv::Set_Files(st);
        zv::write_file_atomic(st.Project_Path / "GSDML" / "G.xml", kFuzzGsdml);
        zv::ParGenValues pg;
        pg.ip[3] = "200";  // beside the addresses of the corpus
        zv::write_par_gen(st.File_ParGen, pg);
        return st;
    }();
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string sep = "\n----\n";
    const size_t a = in.find(sep);
    const size_t b = a == std::string::npos ? a : in.find(sep, a + sep.size());
    put(s.File_PROFINET_Network, in, 0, a);
    put(s.File_EtherCAT_Slave, in, a == std::string::npos ? a : a + sep.size(), b);
    put(s.File_EtherCAT_Group, in, b == std::string::npos ? b : b + sep.size(), std::string::npos);

    const zv::CheckReport r = zv::check_project(s, zv::builtin_texts());
    check(r.errors() + r.warnings() == static_cast<int>(r.findings.size()));
    for (const auto& f : r.findings) check(!f.rule.empty() && !f.message.empty());
    const auto j = nlohmann::json::parse(zv::report_json(r, s.Project_Path));
    check(j["findings"].size() == r.findings.size());

    if (r.errors() == 0) {
        zv::BankCompiler c;
        try {
            c.Compile_Banks(s);
        } catch (const zv::Error& e) {
            std::fprintf(stderr, "the check found no error, the compiler refuses: %s\n%s", e.what(),
                         zv::report_text(r).c_str());
            std::abort();
        }
    }
    return 0;
}
