// Floating-point control: masks, rounding, precision, flushing and flags.
#include <gtest/gtest.h>
#include <signal.h>

#include <cfloat>
#include <cmath>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::run_in_child;

namespace {

constexpr uint32_t kAllMasks = p::kFpExceptionMask;

// Restores the initial control word when a test ends.
struct FpGuard {
    uint32_t saved = p::control_fp(0, 0);
    ~FpGuard() {
        p::control_fp(saved, 0xFFFFFFFFu);
        p::clear_fp();
    }
};

volatile double g_sink;

// The quotient is stored so that the division cannot be left out.
double divide(double a, double b) {
    volatile double x = a, y = b;
    g_sink = x / y;
    return g_sink;
}

TEST(FpControl, StartsMaskedRoundToNearestFullPrecision) {
    EXPECT_EQ(p::control_fp(0, 0), kAllMasks | p::kFpRoundNear | p::kFpPrecision64);
}

TEST(FpControl, RoundingModesApplyToSse) {
    FpGuard guard;
    auto third = [](uint32_t mode, double sign) {
        uint32_t word = p::control_fp(mode, p::kFpRoundingMask);
        EXPECT_EQ(word & p::kFpRoundingMask, mode);
        return divide(sign, 3.0);
    };
    double near = third(p::kFpRoundNear, 1), down = third(p::kFpRoundDown, 1), up = third(p::kFpRoundUp, 1),
           chop = third(p::kFpRoundChop, 1);
    EXPECT_LT(down, up);
    EXPECT_EQ(chop, down);
    EXPECT_TRUE(near == down || near == up);
    double minus_down = third(p::kFpRoundDown, -1), minus_up = third(p::kFpRoundUp, -1),
           minus_chop = third(p::kFpRoundChop, -1);
    EXPECT_LT(minus_down, minus_up);
    EXPECT_EQ(minus_chop, minus_up) << "chopping goes toward zero";
}

TEST(FpControl, PrecisionFlushAndTheDenormalMask) {
    FpGuard guard;
    for (uint32_t pc : {p::kFpPrecision24, p::kFpPrecision53, p::kFpPrecision64})
        EXPECT_EQ(p::control_fp(pc, p::kFpPrecisionMask) & p::kFpPrecisionMask, pc);

    EXPECT_NE(divide(DBL_MIN, 4.0), 0.0);
    EXPECT_TRUE(p::control_fp(p::kFpFlushDenormals, p::kFpDenormalControlMask) & p::kFpFlushDenormals);
    EXPECT_EQ(divide(DBL_MIN, 4.0), 0.0) << "a denormal result is flushed";
    p::control_fp(0, p::kFpDenormalControlMask);
    EXPECT_NE(divide(DBL_MIN, 4.0), 0.0);

    // The denormal-operand mask stays set whatever is asked.
    EXPECT_TRUE(p::control_fp(0, p::kFpDenormal) & p::kFpDenormal);
}

TEST(FpStatus, FlagsAreRaisedReadAndCleared) {
    FpGuard guard;
    p::clear_fp();
    EXPECT_EQ(p::status_fp(), 0u);
    divide(1.0, 0.0);
    EXPECT_TRUE(p::status_fp() & p::kFpZeroDivide);
    divide(1.0, 3.0);
    uint32_t flags = p::clear_fp();
    EXPECT_EQ(flags & (p::kFpZeroDivide | p::kFpInexact), p::kFpZeroDivide | p::kFpInexact);
    EXPECT_EQ(p::status_fp(), 0u);
    divide(DBL_MAX, 0.5);
    EXPECT_TRUE(p::clear_fp() & p::kFpOverflow);
    divide(0.0, 0.0);
    EXPECT_TRUE(p::clear_fp() & p::kFpInvalid);
}

TEST(FpControl, UnmaskedExceptionTraps) {
    struct Case {
        uint32_t unmask;
        double a, b;
    } cases[] = {{p::kFpZeroDivide, 1.0, 0.0}, {p::kFpInvalid, 0.0, 0.0}, {p::kFpOverflow, DBL_MAX, 0.5}};
    for (const auto &c : cases) {
        auto result = run_in_child([&] {
            signal(SIGFPE, SIG_DFL);  // a sanitizer's handler would report it instead
            p::clear_fp();
            uint32_t word = p::control_fp(0, c.unmask);
            if (word & c.unmask) _exit(3);
            divide(c.a, c.b);
        });
#ifdef _WIN32
        // The unhandled exception's code is the exit code: the trap's own
        // code, or "multiple traps" by which the kernel reports an SSE trap.
        const uint32_t code = static_cast<uint32_t>(result.exit_code);
        const bool float_trap = (code >= 0xC000008Du && code <= 0xC0000093u) || code == 0xC00002B4u ||
                                code == 0xC00002B5u;
        EXPECT_TRUE(float_trap) << c.unmask << std::hex << " exit code " << code;
#else
        EXPECT_EQ(result.signal, SIGFPE) << c.unmask;
#endif
    }
}

}  // namespace

namespace {

TEST(FpRawWords, X87ControlAndStatus) {
    uint16_t saved = p::x87_control_word();
    EXPECT_EQ(saved & 0x3F, 0x3F) << "all x87 exceptions masked at start";
    p::set_x87_control_word(static_cast<uint16_t>((saved & ~0x0300) | 0x0200));  // 53-bit precision
    EXPECT_EQ(p::control_fp(0, 0) & p::kFpPrecisionMask, p::kFpPrecision53);
    p::set_x87_control_word(saved);
    EXPECT_EQ(p::x87_control_word(), saved);
    p::clear_fp();
    EXPECT_EQ(p::x87_status_word() & 0x3F, 0);
    // The mode a process starts with is its own on Windows (inherited from
    // the program that started it); here it is 0.
    uint32_t before = p::set_error_mode(1);
#ifndef _WIN32
    EXPECT_EQ(before, 0u);
#endif
    EXPECT_EQ(p::set_error_mode(before), 1u);
    EXPECT_EQ(p::set_error_mode(before), before);
}

}  // namespace
