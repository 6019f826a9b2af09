// The project check against the compile of the same full project: ten devices
// from large device descriptions (each with every slot plugged), 256 EtherCAT
// variables each way in 16 groups.
//
//   bench_project_check make DIR [--modules N]   writes the project (and a catalog beside it)
//   bench_project_check check DIR                 one project check
//   bench_project_check compile DIR               one compile of the three images (nothing written)
//   bench_project_check both DIR [--runs N]       both in turns, best processor times
//
// Time each as a whole process (for example with /usr/bin/time) or with "both".
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "gsdml_gen.h"
#include "check/project_check.h"
#include "compiler/compiler.h"
#include "ethercat/ethercat_files.h"
#include "ethercat/slave_form.h"
#include "gsdml/gsdml.h"
#include "params/par_gen.h"
#include "profinet/network_file.h"
#include "shell/workspace.h"
#include "text/file_io.h"
#include "text/prompter.h"

namespace fs = std::filesystem;

namespace {

// Drops every message and answers no to each question, so the slave form at 576 runs without a
// user.
struct Quiet : zv::Prompter {
    void error(const std::string&) override {}
    void warning(const std::string&) override {}
    void information(const std::string&) override {}
    bool confirm(const std::string&) override { return false; }
};

// The project and catalog folders are made absolute under DIR; make, check and compile all open
// the project through this state.
zv::ShellState open(const fs::path& dir) {
    zv::ShellState s;
    s.Project_Path = fs::absolute(dir) / "Project";
    s.Catalog_Path = fs::absolute(dir) / "PROFINET_Catalog";
    zv::Set_Files(s);
    return s;
}

void make(const fs::path& dir, int modules) {
    const zv::ShellState s = open(dir);
    fs::create_directories(s.Project_Path / "bin");
    fs::create_directories(s.Catalog_Path);
    zv::ParGenValues pg;
    pg.ip = {"10", "0", "0", "1"};
    pg.subnet_mask = {"255", "255", "0", "0"};
    zv::write_par_gen(s.File_ParGen, pg);

    zv::DeviceList devices;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "GSDML-V2.35-Bench-D" + std::to_string(i) + "-20260101.xml";
        // Devices 2, 5 and 8 get ISO-8859-1 descriptions. Each description is written to the
        // catalog, copied into the project and decoded from that copy; a copy that fails to decode
        // ends the program before anything is saved at 546.
        zv::write_file_atomic(s.Catalog_Path / name, benchgen::make_gsdml(i, modules, i % 3 == 2));
        zv::copy_gsdml_into_project(s.Catalog_Path / name, s.Project_Path);
        auto copy = std::make_unique<zv::TGSDML>();
        if (!zv::decode_project_copy(*copy, s.Project_Path, name)) {
            std::fprintf(stderr, "the generated description %s does not decode\n", name.c_str());
            std::exit(1);
        }
        // Picks one of the generator's four access points by the Name text of DAP0 to DAP3; for
        // example, device 5 takes T_DAP1.
        const std::string dap = "T_DAP" + std::to_string(i % 4);
        const std::string text = copy->GetString_ExternalTextList(dap);
        auto d = zv::new_network_device(std::move(copy), dap, text, "");
        d->FNameOfStation = "bench-device-" + std::to_string(i);
        d->FIPAddress = "10.0.1." + std::to_string(10 + i);
        d->FUpdateTime = 1;  // 32 x 2
        d->FSendClock = 8;
        d->FReductionRadio = 2;
        // If the device refuses 12, the program exits before the network file is written; only
        // after the check passes is 12 stored.
        if (!d->CheckUpdateTime(12)) {  // send clock 32, ratio 8: 8 ms
            std::fprintf(stderr, "no update time of 8 ms\n");
            std::exit(1);
        }
        d->FUpdateTime = 12;
        // Every module slot plugged, each with another module, so every record is compiled.
        for (size_t k = 1; k < d->SlotList.size(); ++k) {
            zv::TPROFINET_Slot& slot = d->SlotList[k];
            if (!slot.ModulesList.empty()) slot.plug(slot.ModulesList[(k * 7 + i) % slot.ModulesList.size()]);
        }
        devices.push_back(std::move(d));
    }
    zv::Save_PROFINET_Netword_Project(devices, s.File_PROFINET_Network);

    // 256 variables each way, in 16 groups of 16, positions as the dialog computes them.
    static const char* kTypes[] = {"Bool", "Int16", "UInt8", "Float32", "String", "Bool", "UInt32", "Array"};
    zv::VariableLists vars;
    zv::GroupLists groups;
    // Pass 0 fills slave-to-master as "In_" variables with start values; pass 1 fills
    // master-to-slave as "Out_" variables without them.
    for (int dir_no = 0; dir_no < 2; ++dir_no) {
        auto& rows = dir_no == 0 ? vars.Slave_To_Master : vars.Master_To_Slave;
        auto& grows = dir_no == 0 ? groups.Slave_to_Master : groups.Master_to_Slave;
        for (int v = 0; v < 256; ++v) {
            const std::string type = kTypes[v % 8];
            zv::VariableRow r;
            r.Enable = "Y";
            r.Type = type;
            r.Length = type == "String" || type == "Array" ? "4" : zv::type_length(type).length;
            r.Name = (dir_no == 0 ? "In_" : "Out_") + std::to_string(v);
            if (dir_no == 0) r.InitValue = type == "String" ? "ab" : type == "Array" ? "0A0B" : "1";
            r.Position = "0";
            r.BitStart = "0";
            r.Group = "";
            r.Mnemonic = "";
            rows.push_back(r);
        }
        // Sixteen groups of sixteen, matching the 256 variables in each direction.
        for (int g = 0; g < 16; ++g) grows.push_back({"G" + std::to_string(g), "16", ""});
    }
    zv::write_group_file(s.File_EtherCAT_Group, groups);
    zv::write_variables_file(s.File_EtherCAT_Slave, vars);
    zv::StringTable t;
    Quiet q;
    zv::CopyRowBuffer buf;
    zv::EtherCATSlaveForm form(t, q, buf);
    // Both files must already be on disk, because the form reads them here; saving through the
    // form then replaces the zero positions written at 563.
    form.FormShow(s.File_EtherCAT_Slave, s.File_EtherCAT_Group);
    form.save(s.File_EtherCAT_Slave);

    // The check runs with the built-in texts; the full report is printed only when there are
    // errors.
    const zv::CheckReport r = zv::check_project(s, zv::builtin_texts());
    std::printf("%s: %d errors, %d warnings\n", s.Project_Path.c_str(), r.errors(), r.warnings());
    if (r.errors()) std::printf("%s", zv::report_text(r).c_str());
}

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Processor time of the whole process in milliseconds; for example, 2 s and 500,000,000 ns
    // give 2500.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Returns the number of errors, which main turns into exit status 1.
int check(const zv::ShellState& s) { return zv::check_project(s, zv::builtin_texts()).errors(); }

// The size of image 1 serves as the result; main treats an empty image as a failed compile.
size_t compile(const zv::ShellState& s) {
    zv::BankCompiler c;
    c.Compile_Banks(s);
    return c.images()[1].size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make|check|compile|both DIR [--modules N] [--runs N]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path dir = argv[2];
    int modules = 300, runs = 5;
    // Options are read in pairs, and unknown names are ignored.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--modules")) modules = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    if (mode == "make") {
        make(dir, modules);
        return 0;
    }
    // The other modes only read a project that make has already written under DIR.
    const zv::ShellState s = open(dir);
    if (mode == "check") return check(s) ? 1 : 0;
    if (mode == "compile") return compile(s) ? 0 : 1;
    if (mode == "both") {
        double best_check = 1e300, best_compile = 1e300;
        // Check and compile alternate within each run, so a busy moment of the machine affects
        // both; the best processor time of each is kept.
        for (int r = 0; r < runs; ++r) {
            double t0 = cpu_ms();
            check(s);
            best_check = std::min(best_check, cpu_ms() - t0);
            t0 = cpu_ms();
            compile(s);
            best_compile = std::min(best_compile, cpu_ms() - t0);
        }
        std::printf("check %.1f ms, compile %.1f ms (processor time, best of %d), check/compile %.2f\n", best_check,
                    best_compile, runs, best_check / best_compile);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
