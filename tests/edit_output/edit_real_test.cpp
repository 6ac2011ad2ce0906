// F, E, D, EN, ES and G editing of REAL*4, REAL*8 and complex parts: the
// descriptor's operands, the sign mode, the scale factor and the unit and
// caller settings reach the conversion, and its result becomes the status.
#include <cmath>
#include <limits>

#include "edit_fixture.hpp"

namespace tvkrmd::test {
namespace {

using rtl::f2::kStandardMode;
using rtl::f3::kWideIntegers;
using rtl::fmt::kEditListDirected;
using rtl::fmt::kEditMinimal;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Rounding ties go away from zero: the "agrees" rows give the fields that
// gfortran writes under the RC rounding mode for the same descriptor.
TEST(FixedEditing, AgreesWithGfortran) {
    run_cases({
        {"F8.3", r8(3.14159), "   3.142"},          // agrees
        {"F3.0", r8(0.5), " 1."},                   // agrees
        {"F5.2", r8(0.125), " 0.13"},               // agrees
        {"F5.2", r8(-0.125), "-0.13"},              // agrees
        {"F10.2", r8(1e10), "**********", kOverflow},  // agrees
        {"F14.2", r8(1e10), "10000000000.00"},      // agrees
        {"SP,F6.2", r8(1.5), " +1.50"},             // agrees
        {"SP,F4.2", r8(1.5), "****", kOverflow},    // agrees
        {"2P,F8.3", r8(1.2345), " 123.450"},        // agrees
        {"-1P,F8.3", r8(12.5), "   1.250"},         // agrees
        {"F4.2", r8(0.5), "0.50"},                  // agrees
        {"F3.2", r8(0.5), ".50"},                   // agrees
        {"F4.1", r8(-0.5), "-0.5"},                 // agrees
        {"F5.0", r8(99.5), " 100."},                // agrees
        {"F6.2", r8(0.0), "  0.00"},                // agrees
        {"F12.9", r4(0.1f), " 0.100000001"},        // agrees: the single's exact value
        {"F12.9", r8(0.1), " 0.100000000"},         // agrees
        {"F6.1", r4(2.5f), "   2.5"},               // agrees
        {"F20.3", r8(1e15 / 3.0), " 333333333333333.313"},  // agrees
        // A scale factor that carries the value past the largest double
        // leaves no F form: asterisks, like gfortran's.
        {"10P,F20.2", r8(1e300), "********************", kOverflow},  // agrees
        {"F5.0", r8(-2.5), "  -3."},         // agrees
        {"-3P,F10.3", r8(1234.5), "     1.235"},  // agrees
        {"F2.0", r8(0.4), "0."},         // agrees
        {"F2.1", r8(0.04), ".0"},        // agrees
        {"F40.30", r8(0.1), "        0.100000000000000005551115123126"},  // agrees
        {"F8.3", c16part(-2.25), "  -2.250"},
        {"F8.3", c8part(0.0625f), "   0.063"},
    });
}

TEST(ExponentEditing, AgreesWithGfortran) {
    run_cases({
        {"E12.4", r8(1.0), "  0.1000E+01"},       // agrees
        {"1P,E12.4", r8(1.0), "  1.0000E+00"},    // agrees
        {"-1P,E12.4", r8(1.0), "  0.0100E+02"},   // agrees
        {"D12.4", r8(1.0), "  0.1000D+01"},       // agrees
        {"E10.3", r8(1e120), " 0.100+121"},       // agrees: no letter for 3 digits
        {"E10.3E2", r8(1e120), "**********", kOverflow},  // agrees
        {"E10.3", r8(0.0), " 0.000E+00"},         // agrees
        {"SP,E10.3", r8(1.5), "+0.150E+01"},      // agrees
        {"E9.3", r8(1.5), "0.150E+01"},           // agrees
        {"E8.3", r8(1.5), ".150E+01"},            // agrees
        {"E7.3", r8(1.5), "*******", kOverflow},  // agrees
        {"E12.3E4", r8(1.5), " 0.150E+0001"},     // agrees
        {"E12.3E1", r8(1.5e-5), "    0.150E-4"},  // agrees
        {"E12.3", r8(-1.5e-5), "  -0.150E-04"},   // agrees
        {"E12.3", r8(9.9995), "   0.100E+02"},    // agrees
        {"2P,E12.3", r8(1234.5), "   12.35E+02"}, // agrees
        {"E12.3", r8(1.5e-300), "   0.150-299"},  // agrees
        {"E12.4", r4(1.5f), "  0.1500E+01"},      // agrees
        {"D15.7", r4(0.1f), "  0.1000000D+00"},   // agrees
        {"EN12.3", r8(12345.0), "  12.345E+03"},  // agrees
        {"EN12.3", r8(0.0), "   0.000E+00"},      // agrees
        {"EN12.3", r8(0.001234), "   1.234E-03"}, // agrees
        {"EN12.3", r8(999.9996), "   1.000E+03"}, // agrees: the carry moves to the next power of 1000
        {"EN12.3", r8(-1234567.0), "  -1.235E+06"},  // agrees
        {"EN12.3E3", r8(1.5), "  1.500E+000"},    // agrees
        {"SP,EN12.3", r8(1.5), "  +1.500E+00"},   // agrees
        {"EN12.2", r4(0.5f), "  500.00E-03"},     // agrees
        {"ES12.3", r8(12345.0), "   1.235E+04"},  // agrees: the exact tie 1.2345 rounds up
        {"ES12.3", r8(0.0), "   0.000E+00"},      // agrees
        {"ES12.3E3", r8(-0.00012345), " -1.234E-004"},  // agrees
        {"ES10.3", r8(9.9995), " 9.999E+00"},     // agrees: 9.9995 is below the tie in binary
        {"ES12.3", r8(1e100), "   1.000+100"},    // agrees
        {"ES6.3", r8(1.0), "******", kOverflow},  // agrees
        {"1P,E10.0", r8(1.5), "    2.E+00"},  // agrees
        {"3P,D12.3", r8(1.5), "   150.0D-02"},  // agrees
        {"4P,E12.3", r8(1.5), "   1500.E-03"},  // agrees: k = d + 1
        {"5P,E12.3", r8(1.5), "************", kOverflow},  // k > d + 1 (gfortran stops)
        {"-2P,E12.3", r8(1.5), "   0.002E+03"},  // agrees
        {"-3P,E12.3", r8(1.5), "************", kOverflow},  // no digit left (gfortran stops)
        {"3P,ES12.3", r8(1.5), "   1.500E+00"},  // agrees: ES ignores the scale factor
        {"3P,EN12.3", r8(1.5), "   1.500E+00"},  // agrees: so does EN
        {"SP,EN9.3", r8(1.5), "*********", kOverflow},  // agrees
        {"E12.3E1", r8(1e-20), "************", kOverflow},  // agrees
        {"ES9.1E1", r8(2.5e5), "   2.5E+5"},  // agrees
        {"E60.50", r8(1.0 / 3.0), "    0.33333333333333331482961625624739099293947219848633E+00"},  // agrees
        {"E12.4", c8part(-2.0f), " -0.2000E+01"},
        {"ES10.2", c16part(1e-3), "  1.00E-03"},
    });
}

TEST(GeneralEditing, RealsAgreeWithGfortran) {
    run_cases({
        {"G10.3", r8(123.456), "  123.    "},     // agrees
        {"G10.3", r8(1234.5), " 0.123E+04"},     // agrees
        {"G10.3", r8(0.09996), " 0.100    "},    // agrees
        {"G10.2", r8(99.0), "   99.    "},       // agrees: the third digit is never produced
        {"G10.2", r8(99.5), "  0.10E+03"},       // agrees
        {"G10.2", r8(9.96), "   10.    "},       // agrees
        {"G11.4", r8(9999.5), " 0.1000E+05"},    // agrees
        {"G11.4", r8(0.1), " 0.1000    "},       // agrees
        {"G11.4", r8(0.01), " 0.1000E-01"},      // agrees
        {"G11.4", r8(0.09999), " 0.9999E-01"},   // agrees
        {"G11.4", r8(0.099996), " 0.1000    "},  // agrees
        {"G12.4E3", r8(1.5), "  1.500     "},    // agrees
        {"G12.4E3", r8(1.5e10), " 0.1500E+011"}, // agrees
        {"SP,G12.4", r8(1.5), "  +1.500    "},   // agrees
        {"G12.4", r8(-1.5), "  -1.500    "},     // agrees
        {"2P,G12.4", r8(1.5), "   1.500    "},   // agrees: no scale in the F form
        {"2P,G12.4", r8(1.5e10), "  15.000E+09"},   // agrees
        {"G25.16", r8(1.0 / 3.0), "   0.3333333333333333    "},  // agrees
        {"G15.7", r4(1.0f / 3.0f), "  0.3333333    "},  // agrees
        {"G15.7", r4(1e10f), "  0.1000000E+11"},   // agrees
        {"G15.7", r4(1e-10f), "  0.1000000E-09"},  // agrees
        {"3P,G12.3", r8(1234.5), "   123.5E+01"},  // agrees
        {"G12.3E1", r8(1e-20), "************", kOverflow},  // agrees
        {"G8.1", r8(0.95), "  1.    "},  // agrees
        {"G8.1", r8(9.5), " 0.1E+02"},   // agrees
        {"G6.3", r8(123.456), "******", kOverflow},  // agrees
        {"G12.5", r8(0.99999), " 0.99999    "},    // agrees
        {"G12.5", r8(0.999996), "  1.0000    "},   // agrees
        {"G10.2", r4(99.0f), "   99.    "},
        {"G10.3", c16part(-123.456), " -123.    "},
        // Without a width: 15.7.2 for singles, 25.16.2 for doubles.
        {"G", r4(0.5f), "  0.5000000    "},     // agrees with G15.7
        {"G", r8(0.5), "   0.5000000000000000    "},  // agrees with G25.16
        {"E", r8(0.5), "   0.5000000000000000E+00"},  // agrees with E25.16
        {"F", r4(-2.5f), "     -2.5000000"},     // agrees with F15.7
        {"ES", r8(-1.5), "  -1.5000000000000000E+00"},  // agrees with ES25.16
    });
}

// Zero in G: E form, except on a unit in standard-conforming mode outside
// list-directed and namelist editing, where it takes the F form as gfortran
// writes it.
TEST(GeneralEditing, ZeroDependsOnTheUnitAndTheCaller) {
    run_cases({{"G10.3", r8(0.0), " 0.000E+00"}, {"G12.4", r4(-0.0f), "  0.0000E+00"}});
    Settings standard;
    standard.flags2 = kStandardMode;
    run_cases({{"G10.3", r8(0.0), "  0.00    "},  // agrees
               {"G10.3E3", r8(0.0), " 0.00     "},  // agrees
               {"G10.1", r8(0.0), "    0.    "}},  // agrees
              standard);
    standard.fmt_flags = kEditListDirected;
    run_cases({{"G10.3", r8(0.0), " 0.000E+00"}}, standard);
}

// Wide mode (the unit's flags3 bit 11): F form for 1 <= |x| < 10^7 without
// trailing blanks, E form otherwise.
TEST(GeneralEditing, WideModeTakesTheRangeRule) {
    Settings wide;
    wide.flags3 = kWideIntegers;
    run_cases(
        {
            {"G12.3", r8(123.456), "     123.456"},
            {"G12.3", r8(0.5), "   0.500E+00"},
            {"G12.3", r8(1e7), "   0.100E+08"},
            {"G12.3", r8(-1.0), "      -1.000"},
        },
        wide);
    // List-directed callers carry the mode in the format state.
    Edited e = edit("G12.3", r8(123.456), Settings{0, 0, kEditListDirected, 1});
    EXPECT_EQ(e.field, "     123.456");
}

// Minimal form (list-directed and namelist callers): F and G are written
// left-justified at their exact length, NaN and Infinity without their
// leading blank.
TEST(GeneralEditing, MinimalFormForListDirectedCallers) {
    Settings minimal;
    minimal.fmt_flags = kEditMinimal | kEditListDirected;
    run_cases(
        {
            {"F10.2", r8(-1.5), "-1.50     "},
            {"G15.7", r4(0.25f), "0.2500000      "},
            {"G15.7", r4(1e10f), ".1000000E+11   "},  // the E form at its exact length
            {"F10.2", r8(kNaN), "NaN       "},
            {"G12.3", r8(-kInf), "-Infinity   "},
            {"E12.3", r8(-1.5), "  -0.150E+01"},  // E keeps its right-justified layout
        },
        minimal);
}

// Where this library's rules differ from gfortran's.
TEST(RealEditing, DifferencesFromGfortran) {
    run_cases({
        // A negative value that rounds to zero, and -0.0, print without '-'
        // (gfortran: "-0.00", "-0.000E+00", " -0.00").
        {"F5.2", r8(-0.001), " 0.00"},
        {"F7.3", r8(-1e-4), "  0.000"},
        {"E12.3", r8(-0.0), "   0.000E+00"},
        {"F6.2", r8(-0.0), "  0.00"},
        // NaN and Infinity are left-justified after one blank (gfortran:
        // right-justified, "       NaN", "  Infinity", " -Infinity").
        {"F10.2", r8(kNaN), " NaN      "},
        {"F10.2", r8(kInf), " Infinity "},
        {"F10.2", r8(-kInf), " -Infinity"},
        {"G12.3", r8(kInf), " Infinity   "},
        {"SP,F10.2", r8(kInf), " Infinity "},  // gfortran: " +Infinity"
        // A field too narrow for the blank, sign and word overflows (gfortran
        // shortens to "Inf": "    -Inf"; "NaN" fills F3.1).
        {"E8.1", r8(-kInf), "********", kOverflow},
        {"F3.1", r8(kNaN), "***", kOverflow},
        {"F4.1", r4(std::numeric_limits<float>::quiet_NaN()), " NaN"},
        // Denormals always take the E form, even under F.
        {"F10.3", r8(5e-324), " 0.494-323"},
    });
}

}  // namespace
}  // namespace tvkrmd::test
