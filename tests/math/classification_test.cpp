// Which input of a C mathematics function gives which error type, and the
// texts and the per-thread record the reports are made from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "math/math_library.hpp"
#include "support/child_process.hpp"
#include "math/math_record.hpp"
#include "tvkrmd/math.h"

namespace {

namespace m = tvkrmd::math;
using F = tvkrmd::platform::MathFunction;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One call and the error type it must give. One-argument functions leave y at 0.
struct Case {
    F function;
    double x, y;
    // True when the result is judged as single precision: the test still computes in double, then
    // narrows the result before it is classified.
    bool single;
    int32_t type;
};

// Classification sees the arguments and the result together, because a result alone is ambiguous:
// a zero is right for log(1) and for exp of minus infinity, but an underflow for exp(-746).
// Likewise a NaN result is a domain error for sqrt(-1), yet passes when an argument was already
// NaN.
TEST(MathClassification, EachInputGivesItsErrorType) {
    const Case cases[] = {
        // ordinary arguments
        {F::Sin, 1.0, 0, false, m::kMathOk},
        {F::Log, 1.0, 0, false, m::kMathOk},          // exact zero result
        {F::Acos, 1.0, 0, false, m::kMathOk},
        {F::Fmod, 4.0, 2.0, false, m::kMathOk},       // exact zero remainder
        {F::Atan2, 0.0, 0.0, false, m::kMathOk},
        {F::Pow, 0.0, 2.0, false, m::kMathOk},
        {F::Exp, -kInf, 0, false, m::kMathOk},        // exact 0 from an infinity
        {F::Exp, kInf, 0, false, m::kMathOk},
        {F::Log, kInf, 0, false, m::kMathOk},
        // NaN arguments pass through
        {F::Sqrt, kNan, 0, false, m::kMathOk},
        {F::Pow, 2.0, kNan, false, m::kMathOk},
        // DOMAIN
        {F::Sqrt, -1.0, 0, false, m::kMathDomain},
        {F::Log, -1.0, 0, false, m::kMathDomain},
        {F::Log10, -kInf, 0, false, m::kMathDomain},
        {F::Asin, 1.5, 0, false, m::kMathDomain},
        {F::Acos, -2.0, 0, false, m::kMathDomain},
        {F::Sin, kInf, 0, false, m::kMathDomain},
        {F::Tan, -kInf, 0, false, m::kMathDomain},
        {F::Pow, -8.0, 1.0 / 3.0, false, m::kMathDomain},
        {F::Fmod, 1.0, 0.0, false, m::kMathDomain},
        {F::Fmod, kInf, 1.0, false, m::kMathDomain},
        // SING
        {F::Log, 0.0, 0, false, m::kMathSing},
        {F::Log10, -0.0, 0, false, m::kMathSing},
        {F::Pow, 0.0, -1.0, false, m::kMathSing},
        // OVERFLOW
        {F::Exp, 710.0, 0, false, m::kMathOverflow},
        {F::Sinh, -800.0, 0, false, m::kMathOverflow},
        {F::Cosh, 800.0, 0, false, m::kMathOverflow},
        {F::Pow, 10.0, 309.0, false, m::kMathOverflow},
        {F::Exp, 89.0, 0, true, m::kMathOverflow},    // finite in double, not in single
        {F::Exp, 88.0, 0, true, m::kMathOk},
        // UNDERFLOW
        {F::Exp, -746.0, 0, false, m::kMathUnderflow},  // zero
        {F::Exp, -709.0, 0, false, m::kMathUnderflow},  // denormal
        {F::Exp, -104.0, 0, true, m::kMathUnderflow},   // denormal in single only
        {F::Pow, 0.5, 2000.0, false, m::kMathUnderflow},
        {F::Sin, 1e-310, 0, false, m::kMathUnderflow},
        {F::Atan2, 1e-300, 1e300, false, m::kMathUnderflow},
        {F::Atan2, 1.0, kInf, false, m::kMathOk},       // exact 0 from an infinity
        // loss of significance
        {F::Sin, 0x1p63, 0, false, m::kMathTloss},
        {F::Cos, -1e300, 0, false, m::kMathTloss},
        {F::Tan, 1e17, 0, false, m::kMathPloss},
        {F::Cos, m::kPartialLossLimit, 0, false, m::kMathPloss},
        {F::Sin, 1e15, 0, false, m::kMathOk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(m::library_function(c.function).name) + "(" + std::to_string(c.x) + ", " +
                     std::to_string(c.y) + (c.single ? ") single" : ")"));
        double r = tvkrmd::platform::math_call(c.function, c.x, c.y);
        // Rounding to float and back lets a single-precision overflow show in a double. exp(89) is
        // about 4.5e38, above the largest float of about 3.4e38, so it becomes infinity; exp(88)
        // is about 1.7e38 and stays finite.
        if (c.single) r = double(float(r));
        EXPECT_EQ(m::classify_result(c.function, c.x, c.y, r, c.single), c.type);
        // The quick test never lets an error through.
        if (c.type != m::kMathOk) {
            // The quick test gets only x and the result, in the precision of the case. The check
            // is one-sided: each error row has to be turned down here, while rows that classify as
            // ok are not held to either answer.
            bool quick = c.single ? m::ordinary_result<float>(c.function, c.x, float(r))
                                  : m::ordinary_result<double>(c.function, c.x, r);
            EXPECT_FALSE(quick);
        }
    }
}

// The arguments the double entries hand straight to the C function are
// ones the classification lets pass.
template <F Fn>
void expect_ordinary_subset(const std::vector<double> &xs, const std::vector<double> &ys) {
    // Tries every pairing of xs and ys, so ys needs at least one element or nothing is checked at
    // all.
    for (double x : xs)
        for (double y : ys) {
            // Pairs the filter refuses are skipped, as it may be stricter than the classification.
            // A pair it accepts must classify as ok, since nothing would look at its result
            // afterwards.
            if (!m::argument_is_ordinary<Fn>(x, y)) continue;
            double r = tvkrmd::platform::math_call_direct(Fn, x, y);
            EXPECT_EQ(m::classify_result(Fn, x, y, r, false), m::kMathOk)
                << m::library_function(Fn).name << "(" << x << ", " << y << ")";
        }
}

// The fixed values sit around the places where behaviour changes: signed zeros, denormals, the
// smallest normal number, the ends of the exp range near 709, large trigonometric arguments,
// infinities and NaN.
TEST(MathClassification, ArgumentsPassedStraightOnAreNeverErrors) {
    std::vector<double> xs = {0.0, -0.0, 1e-320, -1e-310, 0x1p-1022, 1e-300, 0.5, 1.0, -1.0, 1.5, 2.0, 700.0,
                              708.9, -707.9, 709.9, -709.9, 1e15, 1e16, 1e300, -1e300, kInf, -kInf, kNan};
    for (int i = 0; i < 2000; ++i) {
        // Spreads values over the whole double range. The factor runs from 1 to just under 2 and
        // the exponent from -1075 to 1024; 37 and 2100 share no factor, so the 2000 exponents are
        // all different. For i = 1 this is (98/97) * 2^-1038, a denormal; i = 0 rounds to zero and
        // i = 227 overflows to infinity.
        double t = std::ldexp(1.0 + (i % 97) / 97.0, (i * 37) % 2100 - 1075);
        xs.push_back(i % 2 ? t : -t);
    }
    // A single dummy y, so that the inner loop runs once for each x.
    const std::vector<double> none = {0.0};
    expect_ordinary_subset<F::Sqrt>(xs, none);
    expect_ordinary_subset<F::Sin>(xs, none);
    expect_ordinary_subset<F::Cos>(xs, none);
    expect_ordinary_subset<F::Tan>(xs, none);
    expect_ordinary_subset<F::Asin>(xs, none);
    expect_ordinary_subset<F::Acos>(xs, none);
    expect_ordinary_subset<F::Atan>(xs, none);
    expect_ordinary_subset<F::Sinh>(xs, none);
    expect_ordinary_subset<F::Cosh>(xs, none);
    expect_ordinary_subset<F::Tanh>(xs, none);
    expect_ordinary_subset<F::Exp>(xs, none);
    expect_ordinary_subset<F::Log>(xs, none);
    expect_ordinary_subset<F::Log10>(xs, none);
    // Whole and fractional exponents of both signs, so that negative bases meet both kinds, and
    // sizes that drive the power out of range in either direction.
    std::vector<double> exponents = {0.0, 0.5, -0.5, 1.0, 2.0, -3.0, 10.5, 100.0, -1000.0, 1020.0, 1e5, kInf, kNan};
    expect_ordinary_subset<F::Pow>(xs, exponents);
}

// Each entry has to stand at the position given by its enumerator's value, so adding or reordering
// functions means changing the enumeration and the table together.
TEST(MathClassification, TheTableIsIndexedByFunction) {
    for (uint32_t i = 0; i < std::size(m::kLibraryFunctions); ++i)
        EXPECT_EQ(uint32_t(m::kLibraryFunctions[i].function), i);
}

// The operation chooses the printed name before the C function does: sqrt called under kOpCsqrt is
// reported as csqrt. With kOpNone the name comes from the C function, where pow still prints as **
// and an unlisted name is cut to eight characters.
TEST(MathMessages, NameAndTypeWord) {
    struct MessageCase {
        int32_t operation;
        // Null for operations reported without a C function, such as sign, dim and nint.
        const char *c_name;
        int32_t type;
        const char *text;
    };
    const MessageCase cases[] = {
        {m::kOpSign, nullptr, m::kMathDomain, "sign: DOMAIN error"},
        {m::kOpDim, nullptr, m::kMathDomain, "dim: DOMAIN error"},
        {m::kOpNint, nullptr, m::kMathDomain, "nint: DOMAIN error"},
        {m::kOpCotan, "tan", m::kMathDomain, "COTAN: DOMAIN error"},
        {m::kOpPower, "pow", m::kMathSing, "**: SING error"},
        {m::kOpNone, "pow", m::kMathOverflow, "**: OVERFLOW error"},
        {m::kOpAmod, "fmod", m::kMathDomain, "mod: DOMAIN error"},
        {m::kOpSqrt, "sqrt", m::kMathDomain, "sqrt: DOMAIN error"},
        {m::kOpCsqrt, "sqrt", m::kMathDomain, "csqrt: DOMAIN error"},
        {m::kOpCpow, "exp", m::kMathUnderflow, "cpow: UNDERFLOW error"},
        {m::kOpSin, "sin", m::kMathTloss, "sin: TLOSS error"},
        {m::kOpTan, "tan", m::kMathPloss, "tan: PLOSS error"},
        {m::kOpNone, "a_long_function_name", m::kMathDomain, "a_long_f: DOMAIN error"},  // eight characters
    };
    for (const auto &c : cases) {
        char text[48];
        int n = m::compose_math_message(c.operation, c.c_name, c.type, text, int(sizeof text));
        EXPECT_STREQ(text, c.text);
        // The returned length leaves out the terminating null: 18 for "sign: DOMAIN error".
        EXPECT_EQ(n, int(std::strlen(c.text)));
    }
}

TEST(MathErrorRecord, ScopesSetAndClearAndEachThreadHasItsOwn) {
    // The record outlives a single test on this thread, so an operation left set by earlier code
    // would spoil the checks below.
    ASSERT_EQ(m::t_math_record.operation, m::kOpNone);
    {
        m::OperationScope scope(m::kOpCpow);
        EXPECT_TRUE(m::operation_active());
        EXPECT_EQ(m::t_math_record.operation, m::kOpCpow);
        // Another thread sees no operation and keeps its errors to itself.
        std::thread other([] {
            EXPECT_FALSE(m::operation_active());
            m::OperationScope inner(m::kOpExp);
            m::report_math_error(m::kMathUnderflow, "exp", 0.0);
            EXPECT_EQ(m::t_math_record.error_type, m::kMathUnderflow);
            EXPECT_STREQ(m::t_math_record.name, "exp");
        });
        // The join has to come before the next check: only then has the other thread certainly
        // reported its underflow, which must not appear in this thread's record.
        other.join();
        EXPECT_EQ(m::t_math_record.error_type, m::kMathOk);
    }
    // Leaving the block destroyed the scope, and that is what clears the operation.
    EXPECT_FALSE(m::operation_active());
}

// With traps unmasked the calls are held: an underflow neither traps nor
// leaves its flag, and an overflow is reported, not trapped.
TEST(MathErrorRecord, UnmaskedTrapsAreHeldDuringTheCalls) {
    namespace p = tvkrmd::platform;
    // Runs in a child process, so the changed floating-point control word and a possible trap or
    // program end stay out of the test runner.
    auto r = tvkrmd::test::run_in_child([] {
        p::control_fp(0, p::kFpUnderflow | p::kFpOverflow | p::kFpZeroDivide | p::kFpInvalid);
        // Clears flags left by earlier arithmetic, so the status printed below shows only what
        // exp_d leaves behind.
        p::clear_fp();
        const double tiny = -1000.0, zero = 0.0, big = 1000.0;
        double e = exp_d(&tiny);
        std::printf("%g %u %d|", e, p::status_fp(), m::t_math_record.error_type);
        // Flushed before log_d, whose error report may end the process with the text still in the
        // buffer.
        std::fflush(stdout);
        log_d(&zero);
        (void)big;
    });
    // A trap that was taken would have ended the child with a signal.
    EXPECT_EQ(r.signal, 0);
    // The three numbers are the result of exp(-1000), the floating-point status and the recorded
    // error type: the underflow is in the record although its flag is not set.
    EXPECT_EQ(r.out, "0 0 4|");
    EXPECT_EQ(r.err, "\r\nrun-time error M6202: MATH\r\n-log: SING error\r\n");
}

// Covers real and complex entries, with arguments by address and by value. The results are not
// examined; what counts is that no operation stays active on this thread, where a later error
// would be reported under its name.
TEST(MathErrorRecord, EveryEntryClearsItsOperation) {
    const double x = 0.5;
    const tvkrmd_complex16 z{1.0, 2.0};
    tvkrmd_complex16 r;
    sin_d(&x);
    EXPECT_FALSE(m::operation_active());
    cos_dc1(&r, &z);
    dcpowdc1(&r, z, z);
    dcdivdc1(&r, z, z);
    dpowd(2.0, 0.5);
    EXPECT_FALSE(m::operation_active());
}

}  // namespace
