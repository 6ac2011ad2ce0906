// The errors of the mathematics entries as the user sees them: the bytes on
// standard error, the exit code of the process they end, and the program
// going on after the error types that do not end it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "math/math_record.hpp"
#include "math_support.hpp"

namespace {

using tvkrmd::test::ChildResult;
using tvkrmd::test::clean_report_env;
using tvkrmd::test::math_report;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;
using tvkrmd::test::severe_line;

// Storing a result in a volatile object is a side effect the compiler must keep. Complex results
// that arrive as a register pair are cut down to an int32_t for g_sink_i, since their value does
// not matter here.
volatile double g_sink_d;
volatile float g_sink_f;
volatile int32_t g_sink_i;

// The flush sends the text out at once, so it does not wait in the stdio buffer for an orderly
// exit.
void say_returned() {
    std::fputs("returned", stdout);
    std::fflush(stdout);
}

// One call expected to end its process, with the exact bytes it must leave on standard error and
// the message number that determines the exit code.
struct SevereCase {
    const char *name;
    // The lambdas capture the test's local operands by reference, so a case must run before that
    // test returns.
    std::function<void()> call;
    std::string err;
    int exit_code;
};

// Runs the case in a child, because a successful case ends the process it runs in; the parent
// survives to compare output and status and to go on with the next row.
void expect_ends(const SevereCase &c) {
    SCOPED_TRACE(c.name);
    ChildResult r = run_in_child(
        [&] {
            // If the call comes back, the next line prints, and the check for empty standard
            // output below fails.
            c.call();
            say_returned();
        },
        clean_report_env());
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // The process must exit by itself; death by a signal would be a crash and not a report.
    EXPECT_EQ(r.signal, 0);
    // The number passes through severe_exit_code because a process status need not hold it whole:
    // a POSIX exit status, for one, keeps only eight bits, too few for 733.
    EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
}

// MOD has a separate number for each operand type (733, 734, 732), while MODULO shares 735 between
// both real kinds and 736 between integer sizes. The _e power entries also reject 0**0, which
// plain ipowi and fpowi answer with 1.
TEST(MathReports, ZeroArgumentsAndZeroPowersAreSevereCatalogErrors) {
    const float zero_f = 0.0f, one_f = 1.0f;
    const double zero_d = 0.0, one_d = 1.0;
    const int32_t five = 5, zero_i = 0;
    const int8_t five1 = 5, zero1 = 0;
    const SevereCase cases[] = {
        {"mod_i", [&] { g_sink_i = mod_i(&five, &zero_i); }, severe_line(733, "P argument to MOD is integer zero"),
         733},
        {"mod_r", [&] { g_sink_f = mod_r(&one_f, &zero_f); }, severe_line(734, "P argument to MOD is real zero"),
         734},
        {"mod_d", [&] { g_sink_d = mod_d(&one_d, &zero_d); },
         severe_line(732, "P argument to MOD is double precision zero"), 732},
        {"modulo_r", [&] { g_sink_f = modulo_r(&one_f, &zero_f); },
         severe_line(735, "P argument to MODULO is real zero"), 735},
        {"modulo_d", [&] { g_sink_d = modulo_d(&one_d, &zero_d); },
         severe_line(735, "P argument to MODULO is real zero"), 735},
        {"modulo_i", [&] { g_sink_i = modulo_i(&five, &zero_i); }, severe_line(736, "P argument to modulo is zero"),
         736},
        {"modulo_i1", [&] { g_sink_i = modulo_i1(&five1, &zero1); }, severe_line(736, "P argument to modulo is zero"),
         736},
        {"nearest_r", [&] { g_sink_f = nearest_r(&one_f, &zero_f); }, severe_line(737, "Argument S to NEAREST is zero"),
         737},
        {"nearest_d", [&] { g_sink_d = nearest_d(&one_d, &zero_d); }, severe_line(737, "Argument S to NEAREST is zero"),
         737},
        {"ipowi 0**-1", [] { g_sink_i = ipowi(0, -1); }, severe_line(710, "Integer zero raised to a negative power"),
         710},
        {"ipowi_e 0**-3", [] { g_sink_i = ipowi_e(0, -3); },
         severe_line(710, "Integer zero raised to a negative power"), 710},
        {"ipowi_e 0**0", [] { g_sink_i = ipowi_e(0, 0); }, severe_line(711, "Integer zero raised to zeroth power"),
         711},
        {"fpowi 0**-2", [] { g_sink_f = fpowi(0.0f, -2); }, severe_line(696, "Real zero raised to negative power"),
         696},
        {"dpowi 0**INT_MIN", [] { g_sink_d = dpowi(0.0, INT_MIN); },
         severe_line(696, "Real zero raised to negative power"), 696},
        {"fpowi_e 0**0", [] { g_sink_f = fpowi_e(0.0f, 0); }, severe_line(695, "Real zero raised to zeroth power"),
         695},
        {"dpowi_e 0**0", [] { g_sink_d = dpowi_e(0.0, 0); }, severe_line(695, "Real zero raised to zeroth power"),
         695},
        {"cpowi (0,0)**-1", [] { g_sink_i = int32_t(cpowi({0.0f, 0.0f}, -1)); },
         severe_line(679, "Complex zero raised to negative power"), 679},
        {"dcpowi1 (0,0)**-2",
         [] {
             // This form delivers its result through an address, so the lambda needs a local to
             // receive it; the value is never read.
             tvkrmd_complex16 r;
             dcpowi1(&r, {0.0, 0.0}, -2);
         },
         severe_line(679, "Complex zero raised to negative power"), 679},
    };
    for (const auto &c : cases) expect_ends(c);
}

// The report names the function and the type of error: 6201 for DOMAIN, 6202 for SING, 6203 for
// OVERFLOW and 6205 for TLOSS. Powers are reported as "**", and the complex functions under names
// with a leading c, such as clog.
TEST(MathReports, LibraryErrorsThatEndTheProgramAreReportedByName) {
    // e**1000 overflows REAL*8, whose limit is near e**709.78. At 1e19 neighbouring doubles are
    // 2048 apart, many periods of the sine, so the argument no longer fixes an angle.
    const double minus_one = -1.0, zero = 0.0, big = 1000.0, huge_angle = 1e19, two = 2.0;
    // e**100 is about 2.7e43, which fits in double but not in REAL*4, so the error has to come
    // from the narrower result's range.
    const float hundred = 100.0f, minus_one_f = -1.0f;
    const tvkrmd_complex8 c_zero{0.0f, 0.0f}, c_big_re{100.0f, 0.0f};
    // cos(0 + 1000i) equals cosh(1000), so a purely imaginary operand overflows although its real
    // part is zero.
    const tvkrmd_complex16 dc_big_im{0.0, 1000.0}, dc_zero{0.0, 0.0};
    const SevereCase cases[] = {
        {"sqrt_d(-1)", [&] { g_sink_d = sqrt_d(&minus_one); }, math_report(6201, "sqrt: DOMAIN error"), 6201},
        {"sqrt_r(-1)", [&] { g_sink_f = sqrt_r(&minus_one_f); }, math_report(6201, "sqrt: DOMAIN error"),
         6201},
        {"asin_d(2)", [&] { g_sink_d = asin_d(&two); }, math_report(6201, "asin: DOMAIN error"), 6201},
        {"log_d(0)", [&] { g_sink_d = log_d(&zero); }, math_report(6202, "log: SING error"), 6202},
        {"log10_d(-1)", [&] { g_sink_d = log10_d(&minus_one); }, math_report(6201, "log10: DOMAIN error"),
         6201},
        {"exp_d(1000)", [&] { g_sink_d = exp_d(&big); }, math_report(6203, "exp: OVERFLOW error"), 6203},
        {"cosh_d(1000)", [&] { g_sink_d = cosh_d(&big); }, math_report(6203, "cosh: OVERFLOW error"), 6203},
        {"exp_r(100): beyond REAL*4", [&] { g_sink_f = exp_r(&hundred); }, math_report(6203, "exp: OVERFLOW error"),
         6203},
        {"sin_d(1e19)", [&] { g_sink_d = sin_d(&huge_angle); }, math_report(6205, "sin: TLOSS error"), 6205},
        {"dpowd(0, -1)", [] { g_sink_d = dpowd(0.0, -1.0); }, math_report(6202, "**: SING error"), 6202},
        {"rpowr(-8, 1/3)", [] { g_sink_f = rpowr(-8.0f, 1.0f / 3.0f); }, math_report(6201, "**: DOMAIN error"),
         6201},
        {"ipowd(10, 400)", [] { g_sink_d = ipowd(10, 400.0); }, math_report(6203, "**: OVERFLOW error"), 6203},
        {"log_c((0,0))", [&] { g_sink_i = int32_t(log_c(&c_zero)); }, math_report(6202, "clog: SING error"),
         6202},
        {"exp_c((100,0)): beyond REAL*4", [&] { g_sink_i = int32_t(exp_c(&c_big_re)); },
         math_report(6203, "cexp: OVERFLOW error"), 6203},
        {"cos_dc((0,1000))",
         [&] {
             tvkrmd_complex16 r;
             cos_dc(&r, &dc_big_im);
         },
         math_report(6203, "ccos: OVERFLOW error"), 6203},
        {"log_dc1((0,0))",
         [&] {
             tvkrmd_complex16 r;
             log_dc1(&r, &dc_zero);
         },
         math_report(6202, "clog: SING error"), 6202},
        {"dcpowdc((0,1e300) ** (1e10,0))",
         [] {
             // The magnitude would be 1e300 raised to 1e10, that is 10 to the power 3e12, far
             // beyond REAL*8.
             tvkrmd_complex16 r;
             dcpowdc(&r, {0.0, 1e300}, {1e10, 0.0});
         },
         math_report(6203, "cpow: OVERFLOW error"), 6203},
    };
    for (const auto &c : cases) expect_ends(c);
}

// UNDERFLOW and PLOSS leave the program running with the library's result;
// the record keeps the type.
TEST(MathReports, UnderflowAndPartialLossGoOnWithTheResult) {
    // All calls share one child on purpose: reaching the printf proves that none of them ended the
    // process.
    ChildResult r = run_in_child(
        [] {
            namespace m = tvkrmd::math;
            const double tiny = -1000.0, far = 1e17;
            // e**-100 is about 3.72e-44, a REAL*4 denormal. The nearest multiple of 2^-149 is the
            // 27th, 3.78351e-44, which is the value expected in the output.
            const float tiny_f = -100.0f;
            double e = exp_d(&tiny);
            // The type is copied right after each call, before the next one can store its own in
            // the same record.
            int32_t t1 = m::t_math_record.error_type;
            float ef = exp_r(&tiny_f);
            int32_t t2 = m::t_math_record.error_type;
            // At 1e17 doubles are 16 apart, so accuracy is partly lost, yet the result must still
            // equal the C library's sine exactly.
            double s = sin_d(&far);
            volatile double far_at_run_time = far;  // the C library's sin, not a folded constant
            int32_t t3 = m::t_math_record.error_type;
            // 2^-2000 lies far below the smallest denormal, 2^-1074, so the result is 0 with the
            // underflow type.
            double p = dpowd(0.5, 2000.0);
            int32_t t4 = m::t_math_record.error_type;
            std::printf("%g %d %g %d %d %d %g %d %d", e, t1, double(ef), t2, s == std::sin(far_at_run_time), t3, p, t4,
                        m::t_math_record.operation);
        },
        clean_report_env());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    // Read in order: exp gives 0 with type 4, the REAL*4 exp its denormal with type 4, the sine
    // matches (1) with type 6, the power gives 0 with type 4, and the record's operation field
    // ends as 0.
    EXPECT_EQ(r.out, "0 4 3.78351e-44 4 1 6 0 4 0");
}

}  // namespace
