// The values of the mathematics entries: the rules for zero bases, zero
// divisors and special values, exact rounding, the conversions to integer,
// and the variable-count families.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "math_support.hpp"

namespace {

using tvkrmd::test::bits;
using tvkrmd::test::c8;
using tvkrmd::test::f32;
using tvkrmd::test::f64;

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// The value expected from a conversion to INTEGER*4 when the operand is a NaN or does not fit; x86
// conversion instructions return the same pattern. It is also a legitimate result for operands
// that round to -2147483648.
constexpr int32_t kIndefinite = INT32_MIN;

TEST(MathPowers, IntegerPowers) {
    struct Case {
        int32_t base, exponent, result;
    };
    // A negative exponent truncates the reciprocal, so 2**-1 is 0 while bases 1 and -1 stay exact.
    // 3**21 is 10460353203; taking away 2 * 2^32 leaves 1870418611.
    const Case cases[] = {
        {2, 10, 1024}, {2, -1, 0},       {-1, -3, -1},       {-1, -4, 1},   {1, INT_MIN, 1},
        {-1, INT_MIN, 1}, {0, 0, 1},      {3, 0, 1},          {0, 5, 0},     {-3, 3, -27},
        {2, 31, INT_MIN}, {2, 32, 0},     {3, 21, 1870418611},  // wraps modulo 2^32 as the hardware does
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + "**" + std::to_string(c.exponent));
        EXPECT_EQ(ipowi(c.base, c.exponent), c.result);
        // ipowi_e treats 0**0 as an error that ends the process, so zero bases stay out of this
        // comparison.
        if (c.base != 0) {
            EXPECT_EQ(ipowi_e(c.base, c.exponent), c.result);
        }
    }
}

TEST(MathPowers, RealPowersOfAnIntegerExponent) {
    // An exponent of zero gives 1 even for a zero base here; fpowi_e ends the program for the same
    // operands.
    EXPECT_EQ(fpowi(0.0f, 0), 1.0f);
    EXPECT_EQ(fpowi(2.0f, -2), 0.25f);
    EXPECT_EQ(fpowi(0.0f, 3), 0.0f);
    EXPECT_EQ(dpowi(2.0, 1023), 0x1p1023);
    // Overflow in repeated multiplication simply yields infinity.
    EXPECT_EQ(dpowi(2.0, 1024), kInf);
    // The base is replaced by its reciprocal first: 0.1 * 0.1, not 1/100.
    EXPECT_EQ(dpowi(10.0, -2), 0.1 * 0.1);
    // The most negative exponent ends (its magnitude taken unsigned).
    EXPECT_EQ(dpowi(2.0, INT_MIN), 0.0);
    EXPECT_EQ(fpowi(1.0f, INT_MIN), 1.0f);
    EXPECT_EQ(dpowi(-1.0, INT_MIN), 1.0);
    // A REAL*4 power is computed in double and rounded once.
    EXPECT_EQ(fpowi(1.1f, 7), float(std::pow(double(1.1f), 7)));
    EXPECT_EQ(dpowi_e(3.0, 0), 1.0);
    EXPECT_EQ(fpowi_e(2.0f, 3), 8.0f);
}

TEST(MathPowers, ComplexPowers) {
    tvkrmd_complex8 r = c8(cpowc({0, 0}, {0, 0}));
    EXPECT_EQ(r.re, 1.0f);
    EXPECT_EQ(r.im, 0.0f);
    // A zero base with a negative complex exponent gives zero, unlike cpowi, where the integer
    // exponent -1 ends the program.
    r = c8(cpowc({0, 0}, {-1, 0}));
    EXPECT_EQ(r.re, 0.0f);
    EXPECT_EQ(r.im, 0.0f);
    r = c8(cpowi({0, 0}, 0));
    EXPECT_EQ(r.re, 1.0f);
    r = c8(cpowi({0, 1}, 2));  // i*i
    EXPECT_EQ(r.re, -1.0f);
    EXPECT_EQ(r.im, 0.0f);
    r = c8(cpowi({0, 2}, -1));  // 1/(2i) = -i/2
    EXPECT_EQ(r.re, 0.0f);
    EXPECT_EQ(r.im, -0.5f);
    tvkrmd_complex16 d;
    dcpowd(&d, {-1.0, 0.0}, 0.5);  // e^(0.5 i pi)
    // The result comes by way of an angle, and the cosine of the double nearest pi / 2 is about
    // 6e-17, so the real part is not asked to be exactly 0.
    EXPECT_NEAR(d.re, 0.0, 1e-16);
    EXPECT_NEAR(d.im, 1.0, 1e-16);
    dpowc1(&d, 2.0, {2.0f, 0.0f});
    EXPECT_NEAR(d.re, 4.0, 4e-15);
    // A magnitude whose square overflows still gives the root.
    dcpowd(&d, {1e200, 0.0}, 0.5);
    EXPECT_NEAR(d.re, 1e100, 1e87);  // e^u with u near 230: 1e-13 relative
    EXPECT_EQ(rpowr(2.0f, 0.5f), float(std::sqrt(2.0)));
    EXPECT_EQ(dpowd(2.0, 10.0), 1024.0);
    EXPECT_EQ(ipowr(4, 0.5f), 2.0f);
}

TEST(MathModulo, IntegerAndRealRemainders) {
    struct IntCase {
        int32_t a, p, mod, modulo;
    };
    // MOD truncates the quotient and takes the sign of A; MODULO adds P when the signs differ and
    // the remainder is not zero. So -7 and 3 give -1, then -1 + 3 = 2. INT_MIN by -1 needs care
    // because the quotient 2^31 does not fit and the hardware division traps.
    const IntCase ints[] = {
        {-7, 3, -1, 2},       {7, -3, 1, -2},  {7, 3, 1, 1},   {-7, -3, -1, -1},
        {6, 3, 0, 0},         {-6, 3, 0, 0},   {INT_MIN, -1, 0, 0}, {INT_MIN, 3, -2, 1},
        {INT_MAX, INT_MIN, INT_MAX, -1},
    };
    for (const auto &c : ints) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.p));
        EXPECT_EQ(mod_i(&c.a, &c.p), c.mod);
        EXPECT_EQ(modulo_i(&c.a, &c.p), c.modulo);
    }
    const int8_t a1 = -128, p1 = -1, q1 = 3;
    EXPECT_EQ(modulo_i1(&a1, &p1), 0);
    // -128 leaves -2 after division by 3, and adding 3 gives 1.
    EXPECT_EQ(modulo_i1(&a1, &q1), 1);
    const int16_t a2 = -7, p2 = 3;
    EXPECT_EQ(modulo_i2(&a2, &p2), 2);

    struct RealCase {
        double a, p, mod, modulo;
    };
    // For 7.5 and -2.0 the remainder is 1.5, and adding P gives -0.5. With an infinite P,
    // computing A - INT(A/P) * P would multiply 0 by infinity and give a NaN; the remainder has to
    // stay 5.
    const RealCase reals[] = {
        {7.5, -2.0, 1.5, -0.5},
        {-7.5, 2.0, -1.5, 0.5},
        // The quotient 999.99999999999998 rounds to 1000 in double; the exact
        // remainder is just below P.
        {1.0, 1e-3, 9.99999999999979e-4, 9.99999999999979e-4},
        {1e300, 3.0, std::fmod(1e300, 3.0), std::fmod(1e300, 3.0)},
        {-1e-20, 1.0, -1e-20, 1.0},  // MODULO rounds -1e-20 + 1 to 1
        {5.0, kInf, 5.0, 5.0},
    };
    for (const auto &c : reals) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.p));
        EXPECT_NEAR(mod_d(&c.a, &c.p), c.mod, std::fabs(c.mod) * 1e-14);
        EXPECT_NEAR(modulo_d(&c.a, &c.p), c.modulo, std::fabs(c.modulo) * 1e-14);
        // fmod is exact, so beyond the tolerance above MOD must equal it precisely.
        EXPECT_EQ(mod_d(&c.a, &c.p), std::fmod(c.a, c.p));
    }
    const double one = 1.0, milli = 1e-3;
    // Using the rounded quotient 1000 would leave zero or less.
    EXPECT_GT(mod_d(&one, &milli), 0.0);
    // Zero remainders: MOD takes the sign of A, MODULO the sign of P.
    const double m4 = -4.0, p2d = 2.0, p4 = 4.0, m2 = -2.0;
    // Bits are compared because -0.0 and 0.0 are equal as numbers.
    EXPECT_EQ(bits(mod_d(&m4, &p2d)), bits(-0.0));
    EXPECT_EQ(bits(modulo_d(&m4, &p2d)), bits(0.0));
    EXPECT_EQ(bits(modulo_d(&p4, &m2)), bits(-0.0));
    const float fa = 7.5f, fp = -2.0f;
    EXPECT_EQ(mod_r(&fa, &fp), 1.5f);
    EXPECT_EQ(modulo_r(&fa, &fp), -0.5f);
}

TEST(MathRounding, HalvesGoAwayFromZeroExactly) {
    struct Case {
        double x;
        double anint;
        int32_t nint;
    };
    // The range test applies to the rounded value: 2147483647.4 rounds down and still fits,
    // 2147483647.5 rounds to 2^31 and does not. For -2147483648.4 the answer INT_MIN is the true
    // result, although it looks the same as kIndefinite.
    const Case cases[] = {
        {2.5, 3.0, 3},
        {-2.5, -3.0, -3},
        {0.49999999999999994, 0.0, 0},  // floor(x + 0.5) would give 1
        {-0.49999999999999994, -0.0, 0},
        {4503599627370497.0, 4503599627370497.0, kIndefinite},  // x + 0.5 would round up
        {-0.4, -0.0, 0},
        {0.5, 1.0, 1},
        {2147483647.4, 2147483647.0, INT_MAX},
        {2147483647.5, 2147483648.0, kIndefinite},
        {-2147483648.4, -2147483648.0, INT_MIN},
        {-2147483648.5, -2147483649.0, kIndefinite},
        {kInf, kInf, kIndefinite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        // Bits again, so that -0.4 must round to -0.0 and not to 0.0.
        EXPECT_EQ(bits(anint_d(&c.x)), bits(c.anint));
        EXPECT_EQ(nint_d(&c.x), c.nint);
        // This form takes its operand by value and must follow the same rules.
        EXPECT_EQ(nint_d_i(c.x), c.nint);
    }
    const double nan = kNan;
    EXPECT_EQ(nint_d(&nan), kIndefinite);
    EXPECT_TRUE(std::isnan(anint_d(&nan)));
    const float h = 2.5f, nh = -2.5f, big = 3e9f, fnan = std::numeric_limits<float>::quiet_NaN();
    // The largest float below one half. Adding 0.5f gives a tie that rounds to 1, so the entry
    // cannot round by adding a half in REAL*4.
    const float below_half = 0.49999997f;
    EXPECT_EQ(nint_r(&h), 3);
    EXPECT_EQ(nint_r_i(nh), -3);
    EXPECT_EQ(nint_r(&big), kIndefinite);
    EXPECT_EQ(nint_r(&fnan), kIndefinite);
    EXPECT_EQ(nint_r(&below_half), 0);
    EXPECT_EQ(anint_r(&nh), -3.0f);
    EXPECT_EQ(bits(anint_r(&below_half)), bits(0.0f));

    // AINT drops the fraction and FLOOR goes down, so -2.7 gives -2 and -3. Dropping the fraction
    // of -0.3 leaves a zero that keeps its sign.
    const double t = -2.7, u = 2.7, z = -0.3;
    EXPECT_EQ(aint_d(&t), -2.0);
    EXPECT_EQ(bits(aint_d(&z)), bits(-0.0));
    EXPECT_EQ(floor_d(&t), -3);
    EXPECT_EQ(floor_d(&u), 2);
    const float ft = -2.7f, fbig = -3e9f;
    EXPECT_EQ(aint_r(&ft), -2.0f);
    EXPECT_EQ(floor_r(&ft), -3);
    EXPECT_EQ(floor_r(&fbig), kIndefinite);
}

TEST(MathSignAndDim, Rules) {
    const float three = 3.0f, mzero = -0.0f, mthree = -3.0f, two = 2.0f, five = 5.0f;
    EXPECT_EQ(sign_r(&three, &mzero), 3.0f);  // a negative zero counts as >= 0
    EXPECT_EQ(sign_r(&three, &mthree), -3.0f);
    EXPECT_EQ(sign_r(&mthree, &two), 3.0f);
    // DIM is the difference when positive and zero otherwise: 2 - 5 gives 0, 5 - 2 gives 3.
    EXPECT_EQ(dim_r(&two, &five), 0.0f);
    EXPECT_EQ(dim_r(&five, &two), 3.0f);
    const int32_t m3 = -3, p2 = 2, imin = INT_MIN, one = 1;
    EXPECT_EQ(sign_i(&m3, &p2), 3);
    EXPECT_EQ(sign_i(&p2, &m3), -2);
    EXPECT_EQ(sign_i(&imin, &one), INT_MIN);  // |INT_MIN| wraps
    EXPECT_EQ(abs_i(&imin), INT_MIN);
    EXPECT_EQ(dim_i(&p2, &m3), 5);
    EXPECT_EQ(dim_i(&m3, &p2), 0);
    const int8_t b = -128, b1 = 1;
    // +128 does not exist in one byte, so the magnitude wraps back to -128 just as for INT_MIN.
    EXPECT_EQ(abs_i1(&b), -128);
    EXPECT_EQ(sign_i1(&b1, &b), -1);
    const int16_t s = -5;
    EXPECT_EQ(abs_i2(&s), 5);
    const double d = -1.5;
    EXPECT_EQ(abs_d(&d), 1.5);
    EXPECT_EQ(dprod(&three, &three), 9.0);
    const float third = 1.0f / 3.0f;
    // Two 24-bit significands multiply to at most 48 bits, which a double holds exactly, so the
    // product must not pass through REAL*4.
    EXPECT_EQ(dprod(&third, &third), double(third) * double(third));
}

// The first argument is the count, and that many operand addresses follow. The entries differ in
// the type they compare and the type they return: amax0_i turns an integer maximum into a real,
// max1_r and min1_r truncate a real one to an integer.
TEST(MathMinMax, VariableCounts) {
    const int32_t a = 3, b = -7, c = 12;
    EXPECT_EQ(max_i(3, &a, &b, &c), 12);
    EXPECT_EQ(min_i(3, &a, &b, &c), -7);
    EXPECT_EQ(amax0_i(2, &a, &b), 3.0f);
    EXPECT_EQ(min1_i(1, &b), -7);
    // With a count of zero there are no operands to read, and the result is 0.
    EXPECT_EQ(max_i(0), 0);
    const int8_t p = 5, q = -9;
    EXPECT_EQ(min_i1(2, &p, &q), -9);
    const int16_t r = 300, s = 301;
    EXPECT_EQ(max_i2(2, &r, &s), 301);
    const float x = 2.5f, y = -3.7f, nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(max_r(2, &x, &y), 2.5f);
    EXPECT_EQ(min1_r(2, &x, &y), -3);  // truncated toward zero
    EXPECT_EQ(max1_r(2, &x, &y), 2);
    EXPECT_EQ(max_r(2, &x, &nan), 2.5f);  // a later NaN never compares greater
    const double big = 1e10, small = 1.0;
    // The maximum, 1e10, does not fit in INTEGER*4.
    EXPECT_EQ(max1_d(2, &big, &small), kIndefinite);
    EXPECT_EQ(amin0_d(2, &big, &small), 1.0f);
}

TEST(MathNearest, Rules) {
    struct Case {
        float x, s;
        uint32_t result;
    };
    const float huge = std::numeric_limits<float>::max();
    // Results are bit patterns, where one step away from zero adds 1 and one step toward zero
    // subtracts 1. So 1.0 upward goes from 0x3F800000 to 0x3F800001, but -1.0 upward from
    // 0xBF800000 to 0xBF7FFFFF. Zeros have their own rule and move to the smallest normal number,
    // not to a denormal.
    const Case cases[] = {
        {1.0f, 1.0f, 0x3F800001u},
        {-1.0f, 1.0f, 0xBF7FFFFFu},
        {1.0f, -1.0f, 0x3F7FFFFFu},
        {0.0f, -1.0f, 0x80800000u},   // -2^-126
        {-0.0f, 1.0f, 0x00800000u},
        {huge, 1.0f, 0x7F800000u},    // X + X
        {-huge, -1.0f, 0xFF800000u},
        {kInfF, 1.0f, 0x7F800000u},   // an infinity stays, never a NaN
        {-kInfF, -1.0f, 0xFF800000u},
        {kInfF, -1.0f, 0x7F7FFFFFu},
        {-kInfF, 1.0f, 0xFF7FFFFFu},
        {f32(0x00800000u), -1.0f, 0x007FFFFFu},  // REAL*4 goes into the denormals
        {f32(1u), -1.0f, 0u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.s));
        EXPECT_EQ(bits(nearest_r(&c.x, &c.s)), c.result);
    }
    const float nan = f32(0x7FC01234u), one = 1.0f;
    // A NaN operand comes back with its payload intact.
    EXPECT_EQ(bits(nearest_r(&nan, &one)), 0x7FC01234u);
    const double tiny = 0x1p-1022, minus = -1.0, plus = 1.0, inf = kInf, dz = 0.0;
    // Going down from the smallest normal number skips the denormals and lands on zero, where the
    // REAL*4 form above gives 0x007FFFFF.
    EXPECT_EQ(nearest_d(&tiny, &minus), 0.0);  // REAL*8 only
    EXPECT_EQ(bits(nearest_d(&tiny, &plus)), 0x0010000000000001ull);
    EXPECT_EQ(nearest_d(&inf, &plus), kInf);
    EXPECT_EQ(nearest_d(&dz, &plus), 0x1p-1022);
}

TEST(MathInquiry, DecompositionAndSpacing) {
    struct Case {
        double x;
        int32_t exponent;
        double fraction, spacing, rrspacing;
    };
    // Each value is fraction * 2^exponent with the fraction's magnitude in [0.5, 1), so -3 is
    // -0.75 * 2^2. SPACING is 2^(exponent - 53), here 2^-51, and never below 2^-1022; RRSPACING is
    // |fraction| * 2^53 and is not affected by that floor. Denormals are normalized first, which
    // is why 2^-1074 has exponent -1073.
    const Case cases[] = {
        {1.0, 1, 0.5, 0x1p-52, 0x1p52},
        {-3.0, 2, -0.75, 0x1p-51, 0.75 * 0x1p53},
        {0.0, 0, 0.0, 0x1p-1022, 0.0},
        {0x1p-1074, -1073, 0.5, 0x1p-1022, 0x1p52},  // the smallest denormal
        {0x1p-1000, -999, 0.5, 0x1p-1022, 0x1p52},   // spacing clamped at 2^-1022
        {std::numeric_limits<double>::max(), 1024, 1.0 - 0x1p-53, 0x1p971, 0x1p53 - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(exponent_d(&c.x), c.exponent);
        EXPECT_EQ(fraction_d(&c.x), c.fraction);
        EXPECT_EQ(spacing_d(&c.x), c.spacing);
        EXPECT_EQ(rrspacing_d(&c.x), c.rrspacing);
    }
    const double inf = kInf;
    // An infinity has no exponent, so the largest integer stands in for it, while its fraction and
    // spacing are NaN.
    EXPECT_EQ(exponent_d(&inf), INT_MAX);
    EXPECT_TRUE(std::isnan(fraction_d(&inf)));
    EXPECT_TRUE(std::isnan(spacing_d(&inf)));
    const float f = 1.0f, fz = 0.0f, fd = f32(1u);
    // REAL*4 has 24 significant bits, so the spacing of 1.0 is 2^(1 - 24).
    EXPECT_EQ(spacing_r(&f), 0x1p-23f);
    EXPECT_EQ(spacing_r(&fz), 0x1p-126f);
    EXPECT_EQ(exponent_r(&fd), -148);
    EXPECT_EQ(rrspacing_r(&fd), 0x1p23f);

    struct ScaleCase {
        double x;
        int32_t i;
        double scaled;
    };
    // Halfway cases go to the even neighbour: 2^-1075 is half the smallest denormal and becomes 0,
    // while 1.5 * 2^-1074 becomes two units. Scaling 2^-1074 by 2000 gives a plain 2^926, although
    // 2^2000 is no double, so a single multiplication by the power cannot work. The extreme counts
    // must end in 0 or infinity without overflowing the exponent arithmetic.
    const ScaleCase scales[] = {
        {1.0, 10, 1024.0},   {3.0, -1, 1.5},       {1.0, -1074, 0x1p-1074}, {1.0, -1075, 0.0},
        {1.5, -1074, 0x1p-1073},  // rounded once, to even
        {0x1p-1074, 2000, 0x1p926}, {1.0, 1024, kInf}, {1.0, INT_MIN, 0.0}, {1.0, INT_MAX, kInf},
    };
    for (const auto &c : scales) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.i));
        EXPECT_EQ(scale_d(&c.x, &c.i), c.scaled);
    }
    const float fx = 1.5f;
    const int32_t im = -149, ib = 300;
    // 1.5 units of the smallest REAL*4 denormal, 2^-149, is a tie and rounds to the even two
    // units, 2^-148.
    EXPECT_EQ(scale_r(&fx, &im), 0x1p-148f);
    EXPECT_EQ(scale_r(&fx, &ib), kInfF);
    const double x = -12.0;
    const int32_t e3 = 3;
    // The old exponent is discarded: -12 is -0.75 * 2^4, and only the fraction is kept.
    EXPECT_EQ(setexp_d(&x, &e3), -6.0);  // -0.75 * 2^3
    const double zero = 0.0;
    // Zero has no fraction to rescale and stays zero.
    EXPECT_EQ(setexp_d(&zero, &e3), 0.0);
}

}  // namespace
