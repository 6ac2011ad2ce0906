// Agreement with gfortran: a small Fortran program computes MOD, MODULO,
// SIGN, DIM, AINT, ANINT, NINT, EXPONENT, FRACTION, SCALE, SPACING,
// RRSPACING and NEAREST over a table of values (bit patterns, so nothing is
// lost in decimal), and each result must equal the entry's bit for bit,
// except for the cases where this library's rules differ on purpose: those
// must differ, so the list stays true. Skipped when gfortran is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "math_support.hpp"
#include "support/gfortran.hpp"

namespace {

using tvkrmd::test::bits;
using tvkrmd::test::f32;
using tvkrmd::test::run_program;
using tvkrmd::test::TempDir;

enum class Kind { R4, R8, I4 };

// One case: the Fortran expression over x, y (or i), the library's bits.
struct Case {
    std::string label;
    std::string fortran;  // statements that set the volatile x, y, i and print one integer
    int64_t ours;
    bool differs;  // this library's rule differs from gfortran's here
};

std::string lit4(float v) { return std::to_string(int32_t(bits(v))) + "_4"; }
std::string lit8(double v) {
    int64_t b = int64_t(bits(v));
    // The most negative value cannot be written as a literal.
    if (b == std::numeric_limits<int64_t>::min()) return "(-9223372036854775807_8-1_8)";
    return std::to_string(b) + "_8";
}

struct Builder {
    std::vector<Case> cases;

    void real4(const std::string &op, float x, float y, int64_t ours, bool differs = false, bool int_result = false) {
        std::ostringstream f;
        f << "  x4 = transfer(" << lit4(x) << ", x4); y4 = transfer(" << lit4(y) << ", y4)\n";
        if (int_result)
            f << "  print '(I0)', " << op << "\n";
        else
            f << "  print '(I0)', transfer(" << op << ", 0_4)\n";
        cases.push_back({op + " r4 " + std::to_string(x) + " " + std::to_string(y), f.str(), ours, differs});
    }
    void real8(const std::string &op, double x, double y, int64_t ours, bool differs = false, bool int_result = false) {
        std::ostringstream f;
        f << "  x8 = transfer(" << lit8(x) << ", x8); y8 = transfer(" << lit8(y) << ", y8)\n";
        if (int_result)
            f << "  print '(I0)', " << op << "\n";
        else
            f << "  print '(I0)', transfer(" << op << ", 0_8)\n";
        cases.push_back({op + " r8 " + std::to_string(x) + " " + std::to_string(y), f.str(), ours, differs});
    }
    void int4(const std::string &op, int32_t a, int32_t b, int64_t ours) {
        std::ostringstream f;
        f << "  ia = " << a << "; ib = " << b << "\n  print '(I0)', " << op << "\n";
        cases.push_back({op + " i4 " + std::to_string(a) + " " + std::to_string(b), f.str(), ours, false});
    }
};

int64_t s4(float v) { return int32_t(bits(v)); }
int64_t s8(double v) { return int64_t(bits(v)); }

void build_real4(Builder &b) {
    const float values[] = {1.0f, -1.0f, 2.5f, -2.5f, 0.5f, 7.5f, -7.5f, 1e-3f, 3.0f, -3.0f, 1e30f, 5.3f,
                            -5.3f, 123456.7f, 0.49999997f, 1e-40f, std::numeric_limits<float>::max(), 0.0f};
    const float divisors[] = {2.0f, -2.0f, 1e-3f, 0.7f, -3.0f, 1e30f};
    const int32_t scales[] = {0, 5, -5, -140, 200};
    for (float x : values) {
        b.real4("aint(x4)", x, 0, s4(aint_r(&x)));
        b.real4("anint(x4)", x, 0, s4(anint_r(&x)));
        bool nint_range = std::fabs(x) < 2147483647.0f;
        b.real4("nint(x4)", x, 0, nint_r(&x), !nint_range, true);
        b.real4("exponent(x4)", x, 0, exponent_r(&x), false, true);
        b.real4("fraction(x4)", x, 0, s4(fraction_r(&x)));
        b.real4("spacing(x4)", x, 0, s4(spacing_r(&x)));
        b.real4("rrspacing(x4)", x, 0, s4(rrspacing_r(&x)));
        for (int32_t i : scales)
            b.real4("scale(x4, " + std::to_string(i) + ")", x, 0, s4(scale_r(&x, &i)));
        for (float p : divisors) {
            b.real4("mod(x4, y4)", x, p, s4(mod_r(&x, &p)));
            b.real4("modulo(x4, y4)", x, p, s4(modulo_r(&x, &p)));
            b.real4("sign(x4, y4)", x, p, s4(sign_r(&x, &p)));
            b.real4("dim(x4, y4)", x, p, s4(dim_r(&x, &p)));
            // NEAREST of zero is the smallest normal number here.
            b.real4("nearest(x4, y4)", x, p, s4(nearest_r(&x, &p)), x == 0.0f);
        }
        const float mzero = -0.0f;
        b.real4("sign(x4, y4)", x, mzero, s4(sign_r(&x, &mzero)), true);  // -0 counts as >= 0 here
    }
}

void build_real8(Builder &b) {
    const double values[] = {1.0, -1.0, 2.5, -2.5, 0.49999999999999994, 4503599627370497.0, 7.5, -7.5, 1e-3,
                             1e300, -1e-300, 5e-324, 0x1p-1022, 3.0, 123456789.123, 0.0};
    const double divisors[] = {2.0, -2.0, 1e-3, 0.7, -3.0, 1e300};
    const int32_t scales[] = {0, 7, -7, -1070, 2000};
    for (double x : values) {
        b.real8("aint(x8)", x, 0, s8(aint_d(&x)));
        b.real8("anint(x8)", x, 0, s8(anint_d(&x)));
        b.real8("nint(x8)", x, 0, nint_d(&x), !(std::fabs(x) < 2147483647.0), true);
        b.real8("exponent(x8)", x, 0, exponent_d(&x), false, true);
        b.real8("fraction(x8)", x, 0, s8(fraction_d(&x)));
        b.real8("spacing(x8)", x, 0, s8(spacing_d(&x)));
        b.real8("rrspacing(x8)", x, 0, s8(rrspacing_d(&x)));
        for (int32_t i : scales) b.real8("scale(x8, " + std::to_string(i) + ")", x, 0, s8(scale_d(&x, &i)));
        for (double p : divisors) {
            b.real8("mod(x8, y8)", x, p, s8(mod_d(&x, &p)));
            b.real8("modulo(x8, y8)", x, p, s8(modulo_d(&x, &p)));
            b.real8("sign(x8, y8)", x, p, s8(sign_d(&x, &p)));
            b.real8("dim(x8, y8)", x, p, s8(dim_d(&x, &p)));
            // NEAREST of zero, and of 2^-1022 downward (0 here), differ.
            bool differs = x == 0.0 || (x == 0x1p-1022 && p < 0);
            b.real8("nearest(x8, y8)", x, p, s8(nearest_d(&x, &p)), differs);
        }
    }
}

void build_integer(Builder &b) {
    const int32_t values[] = {-7, 7, 6, -6, 0, 1, 2147483647, -2147483647 - 1, 123456789};
    const int32_t divisors[] = {3, -3, 1, -1, 7, 2147483647};
    for (int32_t a : values)
        for (int32_t p : divisors) {
            // gfortran's division traps for the most negative value by -1
            // (this library gives 0, tested in its own table).
            if (p != -1 || a != -2147483647 - 1) {
                b.int4("mod(ia, ib)", a, p, mod_i(&a, &p));
                b.int4("modulo(ia, ib)", a, p, modulo_i(&a, &p));
            }
            b.int4("sign(ia, ib)", a, p, sign_i(&a, &p));
            // gfortran's DIM wraps x - y before comparing; keep to differences
            // that fit.
            if (a >= -1000000 && a <= 1000000 && p <= 1000000) b.int4("dim(ia, ib)", a, p, dim_i(&a, &p));
        }
}

std::string fortran_program(const std::vector<Case> &cases) {
    std::string s =
        "program agree\n  implicit none\n  real(4), volatile :: x4, y4\n  real(8), volatile :: x8, y8\n"
        "  integer(4), volatile :: ia, ib\n";
    for (const auto &c : cases) s += c.fortran;
    return s + "end program agree\n";
}

TEST(GfortranAgreement, InquiryRoundingAndRemainderFunctions) {
    if (const char *why = tvkrmd::test::gfortran_unavailable()) GTEST_SKIP() << why;
    Builder b;
    build_real4(b);
    build_real8(b);
    build_integer(b);
    TempDir dir;
    tvkrmd::test::write_file(dir.file("agree.f90"), fortran_program(b.cases));
    auto compile = run_program({"/bin/sh", "-c", "gfortran -O0 -fno-range-check -o " + dir.file("agree") + " " +
                                                     dir.file("agree.f90")});
    ASSERT_EQ(compile.exit_code, 0) << compile.err;
    auto run = run_program({dir.file("agree")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    size_t agreed = 0, differed = 0;
    for (const auto &c : b.cases) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << "no output for " << c.label;
        int64_t theirs = std::stoll(line);
        if (c.differs) {
            EXPECT_NE(c.ours, theirs) << c.label << " is listed as a difference but agrees";
            ++differed;
        } else {
            EXPECT_EQ(c.ours, theirs) << c.label;
            ++agreed;
        }
    }
    EXPECT_GT(agreed, 1000u);
    EXPECT_GT(differed, 0u);
}

}  // namespace
