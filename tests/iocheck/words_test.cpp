// What a device's answers mean, in words: status codes and module differences
// as the standard lays them out.
#include <gtest/gtest.h>

#include "iocheck/io_check.h"
#include "iocheck/pnio_text.h"

using namespace zv::iocheck;

// Each case pairs a four-byte status with its expected text. That text starts with the four bytes
// in hex and ends with a bracketed context. In between it names either the faulty block and field
// or the cause. A field code with no name, such as 0x63, and a user-specific code, such as 0xE3,
// appear as their hex value. Bytes 81 and 82 in the second place lead to different forms, as the
// manufacturer-specific case shows.
TEST(IoCheckWords, StatusCodesNameTheBlockFieldOrCause) {
    struct Case {
        std::array<std::uint8_t, 4> status;
        const char* words;
    } cases[] = {
        {{0xDB, 0x81, 0x02, 0x09}, "DB 81 02 09: faulty IOCRBlockReq, field FrameID (connect)"},
        {{0xDB, 0x81, 0x03, 0x06}, "DB 81 03 06: faulty ExpectedSubmoduleBlockReq, field SlotNumber (connect)"},
        {{0xDB, 0x81, 0x01, 0x0D}, "DB 81 01 0D: faulty ARBlockReq, field CMInitiatorStationName (connect)"},
        {{0xDB, 0x81, 0x04, 0x09}, "DB 81 04 09: faulty AlarmCRBlockReq, field LocalAlarmReference (connect)"},
        {{0xDB, 0x81, 0x02, 0x63}, "DB 81 02 63: faulty IOCRBlockReq, field 0x63 (connect)"},
        {{0xDF, 0x80, 0xA1, 0x00}, "DF 80 A1 00: application: write error (write)"},
        {{0xDF, 0x80, 0xB0, 0x00}, "DF 80 B0 00: access: invalid index (write)"},
        {{0xDF, 0x80, 0xB1, 0x07}, "DF 80 B1 07: access: write length error, code 0x07 (write)"},
        {{0xDF, 0x80, 0xE3, 0x00}, "DF 80 E3 00: user specific 0xE3 (write)"},
        {{0xDD, 0x81, 0x40, 0x05}, "DD 81 40 05: CMRPC: AR UUID unknown (control)"},
        {{0xCF, 0x81, 0xFD, 0x06}, "CF 81 FD 06: aborted: CM initiator time-out (RTA error)"},
        {{0xCF, 0x81, 0xFD, 0x05}, "CF 81 FD 05: aborted: consumer data hold timer expired (RTA error)"},
        {{0xDB, 0x82, 0x01, 0x02}, "DB 82 01 02: manufacturer specific 0x01 0x02 (connect)"},
    };
    // The whole string is compared, so spacing, case and punctuation in the texts all matter.
    for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.words);
}

namespace {

// A ModuleDiffBlock as a device sends it, for API 0.
struct DiffBuilder {
    // w is declared before at, so the writer exists before begin runs in at's initialiser. at
    // keeps what begin returned, so that done can hand it to finish.
    BlockWriter w;
    std::size_t at = w.begin(kBlockModuleDiff);
    std::size_t count_at = 0;
    // Writes an API count of one, then a 32-bit zero for API 0, then the module count as given.
    // Nothing checks that the count matches the modules added later, which lets the cut-short test
    // announce more modules than it writes.
    explicit DiffBuilder(std::uint16_t modules) {
        w.u16(1);  // one API
        w.u32(0);
        w.u16(modules);
    }
    // Each module is written as slot, ident number, state and submodule count. Each submodule then
    // follows as subslot, ident number and state, which are the three values of each array in
    // subs.
    void module(std::uint16_t slot, std::uint32_t ident, std::uint16_t state,
                std::initializer_list<std::array<std::uint32_t, 3>> subs) {
        w.u16(slot);
        w.u32(ident);
        w.u16(state);
        w.u16(static_cast<std::uint32_t>(subs.size()));
        for (const auto& s : subs) {
            w.u16(s[0]);
            w.u32(s[1]);
            w.u16(s[2]);
        }
    }
    // Closes the block through finish with the position begin gave, then returns the writer's
    // bytes.
    Bytes done() {
        w.finish(at);
        return w.b;
    }
};

// Expected-submodule data of one slot with one input submodule, as bank 2 lays it out.
zv::TESMB_API_Description expected(std::uint16_t slot, std::uint32_t module, std::uint16_t subslot,
                                   std::uint32_t submodule) {
    // Writes a 32-bit zero, the slot, the module ident, a 16-bit zero, a submodule count of one,
    // the subslot and the submodule ident. Fixed values of one follow.
    BlockWriter w;
    w.u32(0);
    w.u16(slot);
    w.u32(module);
    w.u16(0);
    w.u16(1);
    w.u16(subslot);
    w.u32(submodule);
    w.u16(1);
    w.u16(1), w.u16(1), w.u8(1), w.u8(1);
    // Len is the byte count of Data, narrowed to 16 bits.
    zv::TESMB_API_Description e;
    e.NumerofApi = 1;
    e.Data.assign(w.b.begin(), w.b.end());
    e.Len = static_cast<std::uint16_t>(e.Data.size());
    return e;
}

}  // namespace

TEST(IoCheckWords, ModuleDifferenceSaysPerSlotAndSubslotWhatDiffers) {
    DevicePlan plan;
    // Slot n expects module 0x30+n with submodule 0x130+n in subslot 1. For example, slot 2
    // expects 0x32 and 0x132, which the expected texts for slot 2 quote.
    for (std::uint16_t slot = 1; slot <= 5; ++slot) plan.expected.push_back(expected(slot, 0x30 + slot, 1, 0x130 + slot));
    // fmt sets the top bit of each submodule state. The expected texts tie the shifted values to
    // meanings: 2<<11 means wrong, 1<<11 substitute, 3<<11 missing, and 3<<7 locked.
    const std::uint16_t fmt = 0x8000;
    DiffBuilder b(5);
    b.module(1, 0x99, 0, {});                                        // nothing plugged
    b.module(2, 0x40, 1, {{1, 0x140, fmt | (2 << 11)}});             // wrong module, its submodule wrong
    b.module(3, 0x33, 3, {{1, 0x777, fmt | (1 << 11)}});             // substitute
    b.module(4, 0x34, 2, {{1, 0x134, fmt | (3 << 11)}});             // proper module, submodule missing
    b.module(5, 0x35, 2, {{1, 0x135, fmt | (3 << 7)}, {2, 0x1, fmt}});  // locked; a proper one
    ConnectAnswer a = read_connect_answer(b.done());
    ASSERT_TRUE(a.diff);
    ASSERT_TRUE(a.problem.empty()) << a.problem;
    zv::StringTable t;
    t.Build_Table();
    std::vector<std::string> words;
    // Only the text of each difference is compared. Slot 5's second submodule, with a bare fmt
    // state, and the module lines of slots 4 and 5 produce no text. For slot 2 the module line
    // comes before its subslot line.
    for (const auto& d : describe_differences(*a.diff, plan, t)) words.push_back(d.text);
    EXPECT_EQ(words, (std::vector<std::string>{
                         "Slot 1: the project expects module 0x00000031, the device has no module there.",
                         "Slot 2: the project expects module 0x00000032, the device has 0x00000040 (wrong module).",
                         "Slot 2 subslot 1: the project expects submodule 0x00000132, the device has 0x00000140 "
                         "(wrong submodule).",
                         "Slot 3: the device takes module 0x00000033 as a substitute for 0x00000033.",
                         "Slot 3 subslot 1: the device takes submodule 0x00000777 as a substitute for 0x00000133.",
                         "Slot 4 subslot 1: the project expects submodule 0x00000134, the device has no submodule "
                         "there.",
                         "Slot 5 subslot 1: locked by another IO controller.",
                     }));
}

TEST(IoCheckWords, CutShortModuleDifferenceIsSaidNotGuessed) {
    // Announcing two modules but writing one leaves the block shorter than its count requires.
    // read_connect_answer must put that in problem rather than invent the second module.
    DiffBuilder b(2);
    b.module(1, 0x99, 0, {});  // the second module is missing
    Bytes block = b.done();
    ConnectAnswer a = read_connect_answer(block);
    EXPECT_EQ(a.problem, "block 0x8104 is cut short");
}

// The cases show that a project reduction is kept when reduction times factor is high enough: 32 x
// 3 = 96 and 16 x 6 = 96 are kept, while 16 x 3 = 48 is not. When it is not kept, the largest
// allowed value is chosen and slowed is set, for example 4 from {1, 2, 4}. An empty list keeps the
// project's value, and a kept value is never lowered to fit the list (64 with {1, 2}).
TEST(IoCheckCycle, ProjectCycleWhenHeldElseTheSlowestTheDeviceAllows) {
    const std::vector<int> allowed = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    struct Case {
        std::uint16_t send_clock, reduction, factor;
        std::vector<int> allowed;
        std::uint16_t runs;
        bool slowed;
    } cases[] = {
        {32, 32, 3, allowed, 32, false},   // 32 ms x 3 frames = 96 ms: held
        {32, 16, 3, allowed, 512, true},   // 16 ms x 3 is not
        {32, 1, 3, allowed, 512, true},    // 1 ms
        {32, 16, 6, allowed, 16, false},   // a larger factor holds 16 ms
        {32, 1, 3, {1, 2, 4}, 4, true},    // the slowest of what the device allows
        {32, 1, 3, {}, 1, false},          // it allows nothing known: the project's
        {32, 64, 3, {1, 2}, 64, false},    // held already: never made faster
    };
    for (const auto& c : cases) {
        const Cycle got = choose_cycle(c.send_clock, c.reduction, c.factor, c.allowed);
        // The failure message names the case by its reduction and factor.
        EXPECT_EQ(got.reduction, c.runs) << c.reduction << " x " << c.factor;
        EXPECT_EQ(got.slowed, c.slowed) << c.reduction << " x " << c.factor;
        // In every case send_clock comes back unchanged.
        EXPECT_EQ(got.send_clock, c.send_clock);
    }
}
