// The floating-point mode word: what for_set_fpe_ loads into the SSE
// control register and the x87 control word, what for_enable_underflow and
// the getters do, and the divider check.
#include <gtest/gtest.h>

#include "exceptions_support.hpp"
#include "forrtl/exceptions.hpp"

namespace tvkrmd::test {
namespace {

uint32_t read_mxcsr() {
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}

// SSE masks (bit 7 invalid, 8 denormal, 9 zero-divide, 10 overflow, 11
// underflow, 12 inexact), flush-to-zero (15) and denormals-are-zero (6);
// the x87 masks are the same six bits at 0..5.
constexpr uint32_t kSseMasks = 0x1F80, kSseFtzDaz = 0x8040;

TEST(FpeMode, TheModeWordDecidesTheMasksAndTheFlush) {
    struct Case {
        uint32_t mode;
        uint32_t sse_masks;  // of kSseMasks
        bool flush;
        uint16_t x87_masks;
    } cases[] = {
        {0x0, 0x1F80, false, 0x3F},
        {0x1, 0x1780, false, 0x2F},    // underflow traps
        {0x2, 0x1B80, false, 0x37},    // overflow
        {0x4, 0x1D80, false, 0x3B},    // divide by zero
        {0x8, 0x1F00, false, 0x3E},    // invalid
        {0xF, 0x1100, false, 0x22},    // all four; inexact and denormal stay masked
        {0x10000, 0x1F80, true, 0x3F},  // absorbing adds only the flush
        {0x10200, 0x1F80, false, 0x3F},  // ... but not while underflows are counted
        {0x10F01, 0x1780, false, 0x2F},  // the reporting bits load nothing
    };
    auto r = run_in_child(
        [&] {
            for (const auto &c : cases) {
                for_set_fpe_(&c.mode);
                uint32_t csr = read_mxcsr();
                uint16_t x87 = platform::x87_control_word() & 0x3F;
                std::printf("%x: sse %x%s, x87 %x, mode %x\n", c.mode, csr & kSseMasks,
                            (csr & kSseFtzDaz) == kSseFtzDaz ? " flush" : (csr & kSseFtzDaz) ? " half" : "", x87,
                            for_get_fpe_());
            }
        },
        clean_env());
    std::string expected;
    for (const auto &c : cases) {
        char line[80];
        std::snprintf(line, sizeof line, "%x: sse %x%s, x87 %x, mode %x\n", c.mode, c.sse_masks,
                      c.flush ? " flush" : "", c.x87_masks, c.mode);
        expected += line;
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);
}

TEST(FpeMode, SetterReturnsThePreviousModeAndEnableUnderflowOnlyAddsBits) {
    auto r = run_in_child(
        [] {
            const uint32_t first = 0x104, second = 0x8;
            uint32_t initial = for_set_fpe_(&first);
            std::printf("%x %x ", initial, for_set_fpe_(&second));
            uint32_t before = read_mxcsr();
            for_enable_underflow();
            // The control word is not reloaded: underflow stays masked.
            std::printf("%x %s ", for_get_fpe_(), read_mxcsr() == before ? "same" : "changed");
            for_enable_underflow();
            std::printf("%x\n", for_get_fpe_());
            int32_t counts[6] = {7, 7, 7, 7, 7, 7};
            for_get_fpe_counts_(6, counts);  // at most four are stored
            for_get_fpe_counts_(2, nullptr);
            std::printf("%d %d %d %d %d %d\n", counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
        },
        clean_env());
    EXPECT_EQ(r.out, "0 104 10209 same 10209\n0 0 0 0 7 7\n");
}

// Reported counts: only the underflow counter ever moves, and only its
// reporting bit shows it; a program without counted traps reports nothing.
TEST(FpeMode, TheEndOfRunReportNeedsItsBitAndACount) {
    auto none = run_in_child(
        [] {
            const uint32_t all_reports = 0xF00;
            for_set_fpe_(&all_reports);
            rtl::report_trap_counts();
        },
        clean_env());
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.exit_code, 0);
}

TEST(DividerCheck, AFlawedRemainderIsReportedUnlessAllowed) {
    auto sound = run_in_child([] { for_check_flawed_pentium(); }, clean_env());
    EXPECT_EQ(sound.err, "");
    EXPECT_EQ(sound.exit_code, 0);

    auto flawed = run_in_child([] { rtl::check_divider_remainder(256.0); }, clean_env());
    EXPECT_EQ(flawed.err, "forrtl: severe (201): Intel Pentium fdiv flaw detected, please update the processor\r\n");
    EXPECT_EQ(flawed.exit_code, 201);

    auto allowed =
        run_in_child([] { rtl::check_divider_remainder(256.0); }, env_with("FOR_RUN_FLAWED_PENTIUM", "yes"));
    EXPECT_EQ(allowed.err, "");
    EXPECT_EQ(allowed.exit_code, 0);
}

}  // namespace
}  // namespace tvkrmd::test
