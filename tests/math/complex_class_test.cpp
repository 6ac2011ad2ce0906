// Complex division, reciprocal, magnitude and elementary functions, the
// parts of a COMPLEX*8, and the floating-point class tests.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "math_support.hpp"

namespace {

using tvkrmd::test::bits;
using tvkrmd::test::c8;
using tvkrmd::test::f32;
using tvkrmd::test::f64;

// Smith's division as the formula states it, in double.
tvkrmd_complex16 smith(double a, double b, double c, double d) {
    // The larger of c and d in magnitude becomes the divisor, so the ratio r is at most 1 and c*c
    // + d*d is never formed, which could overflow or underflow early. For (1,2)/(3,4) the second
    // branch runs: r = 0.75, t = 1/6.25 = 0.16, giving (0.75 + 2) * 0.16 = 0.44 and (1.5 - 1) *
    // 0.16 = 0.08. Results are compared bit for bit, so regrouping these products would change
    // what the tests demand.
    if (std::fabs(c) >= std::fabs(d)) {
        double r = d / c, t = 1.0 / (c + r * d);
        return {(a + r * b) * t, (b - r * a) * t};
    }
    double r = c / d, t = 1.0 / (r * c + d);
    return {(r * a + b) * t, (r * b - a) * t};
}

// Each entry is held to the bits of smith(), so it must round at the same steps, including the
// multiplication by the reciprocal t instead of a division by the denominator.
TEST(MathComplexDivision, FollowsSmithsMethodInEveryForm) {
    struct Case {
        double a, b, c, d;
    };
    // The first two rows take opposite branches of smith(). The fourth overflows in double: t is
    // about 4e299 and multiplies 1.5e300, so infinities are expected. The last has a zero divisor,
    // where r = 0/0 makes both parts NaN.
    const Case cases[] = {{1, 2, 3, 4}, {1, 2, 4, 3}, {-5, 0.5, 1e-3, -7}, {1e300, 1e300, 1e-300, 2e-300}, {1, 0, 0, 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.a) + " " + std::to_string(k.c));
        tvkrmd_complex16 want = smith(k.a, k.b, k.c, k.d), got;
        dcdivdc(&got, {k.a, k.b}, {k.c, k.d});
        // Comparing bits lets a NaN match an equal NaN, which a comparison of doubles would
        // reject, and it tells -0.0 from 0.0.
        EXPECT_EQ(bits(got.re), bits(want.re));
        EXPECT_EQ(bits(got.im), bits(want.im));
        dcdivdc1(&got, {k.a, k.b}, {k.c, k.d});
        EXPECT_EQ(bits(got.im), bits(want.im));
        // A real dividend must behave as a complex one whose imaginary part is zero.
        dpdivdc(&got, k.a, {k.c, k.d});
        tvkrmd_complex16 real_want = smith(k.a, 0, k.c, k.d);
        EXPECT_EQ(bits(got.re), bits(real_want.re));
        // Single operands are computed in double and rounded at the end.
        tvkrmd_complex8 a8{float(k.a), float(k.b)}, b8{float(k.c), float(k.d)};
        // The reference starts from the operands already rounded to float, so 1e-3 enters as the
        // nearest REAL*4 value, just as the entry receives it.
        tvkrmd_complex16 w8 = smith(a8.re, a8.im, b8.re, b8.im);
        tvkrmd_complex8 r8 = c8(cdivc(a8, b8));
        EXPECT_EQ(bits(r8.re), bits(float(w8.re)));
        EXPECT_EQ(bits(r8.im), bits(float(w8.im)));
        tvkrmd_complex8 r81;
        cdivc1(&r81, a8, b8);
        EXPECT_EQ(bits(r81.re), bits(r8.re));
    }
    // (1, 0) / (0, 0): what the hardware's division gives (0/0 is a NaN).
    tvkrmd_complex8 z = c8(cdivc({1, 0}, {0, 0}));
    EXPECT_TRUE(std::isnan(z.re));
    tvkrmd_complex8 rec = c8(creciprocal({0, 2}));
    // With a = 1, b = 0, c = 0, d = 2 the second branch has r = 0 and t = 0.5, so the result is
    // (0, -0.5).
    EXPECT_EQ(rec.re, 0.0f);
    EXPECT_EQ(rec.im, -0.5f);
    tvkrmd_complex8 rd = c8(rdivc(1.0f, {0.0f, 2.0f}));
    EXPECT_EQ(rd.im, -0.5f);
}

TEST(MathComplexMagnitude, ScaledFormula) {
    const tvkrmd_complex8 a{3, 4}, zero_re{0, -2}, zero_im{-7, 0}, big{3e38f, 3e38f};
    EXPECT_EQ(abs_c(&a), 5.0f);
    EXPECT_EQ(abs_c(&zero_re), 2.0f);
    EXPECT_EQ(abs_c(&zero_im), 7.0f);
    // The magnitude, about 4.24e38, lies beyond the largest REAL*4 number, so the expected value
    // converts to infinity.
    EXPECT_EQ(abs_c(&big), float(3e38 * std::sqrt(2.0)));
    const tvkrmd_complex16 huge{1e308, 1e308}, tiny{3e-320, 4e-320};
    // Squaring 1e308 overflows a double although the magnitude itself fits, so the entry has to
    // scale first. The tolerance is about five units in the last place.
    EXPECT_NEAR(abs_dc(&huge), 1.4142135623730951e308, 1e293);
    // These operands are denormal and their squares vanish to zero, so an unscaled formula would
    // return 0. The allowance is two steps of the smallest denormal.
    EXPECT_NEAR(abs_dc(&tiny), 5e-320, 1e-323);
}

TEST(MathComplexElementary, AgreeWithTheStandardLibrary) {
    const tvkrmd_complex16 points[] = {{0.5, -1.25}, {-2.0, 0.75}, {3.0, 4.0}, {-1e-3, 2.0}, {10.0, -0.1}};
    for (const auto &z : points) {
        SCOPED_TRACE(std::to_string(z.re) + " " + std::to_string(z.im));
        const std::complex<double> s(z.re, z.im);
        struct Fn {
            // The five entries share this shape, a result address and an operand address, which
            // lets one loop drive them all.
            tvkrmd_complex16 *(*entry)(tvkrmd_complex16 *, const tvkrmd_complex16 *);
            std::complex<double> want;
        };
        const Fn fns[] = {{sqrt_dc, std::sqrt(s)}, {sin_dc, std::sin(s)}, {cos_dc, std::cos(s)},
                          {exp_dc, std::exp(s)},   {log_dc, std::log(s)}};
        for (const auto &f : fns) {
            tvkrmd_complex16 r;
            // The entry hands back the result address it was given.
            EXPECT_EQ(f.entry(&r, &z), &r);
            // The allowance follows the magnitude of the whole result and not that of each part,
            // since a part much smaller than the other cannot be held to its own relative
            // accuracy. For exp of (3,4) the magnitude is about 20.1, so both parts may be off by
            // 2e-14.
            double scale = std::abs(f.want);
            EXPECT_NEAR(r.re, f.want.real(), scale * 1e-15);
            EXPECT_NEAR(r.im, f.want.imag(), scale * 1e-15);
        }
    }
    // The square root of a negative real is exactly imaginary.
    const tvkrmd_complex8 m4{-4.0f, 0.0f};
    tvkrmd_complex8 r = c8(sqrt_c(&m4)), r1, r77;
    EXPECT_EQ(r.re, 0.0f);
    EXPECT_EQ(r.im, 2.0f);
    EXPECT_EQ(sqrt_c1(&r1, &m4), &r1);
    EXPECT_EQ(sqrt_c77(&r77, &m4), &r77);
    EXPECT_EQ(bits(r1.im), bits(r.im));
    EXPECT_EQ(bits(r77.im), bits(r.im));
    const tvkrmd_complex8 mi{0.0f, -0.0f};
    r = c8(sqrt_c(&mi));
    // The sign of a zero imaginary part survives the root; only the bits show it, because -0.0
    // equals 0.0.
    EXPECT_EQ(bits(r.im), bits(-0.0f));
    // The magnitude, 1.41e308, still fits, but adding |re| to it gives 2.41e308 and overflows, so
    // the half-angle formula needs scaling here.
    const tvkrmd_complex16 big{-1e308, 1e308};
    tvkrmd_complex16 rb;
    sqrt_dc(&rb, &big);
    EXPECT_TRUE(std::isfinite(rb.re) && std::isfinite(rb.im));
    // The operand's angle is 3 pi / 4 and the root halves it, so the ratio of the parts is tan(3
    // pi / 8), about 2.414, whatever the magnitude.
    EXPECT_NEAR(rb.im / rb.re, std::tan(3 * M_PI / 8), 1e-15);
}

TEST(MathComplexParts, AimagAndConjugate) {
    const tvkrmd_complex8 z{1.5f, -2.5f};
    EXPECT_EQ(aimag_r(&z), -2.5f);
    tvkrmd_complex8 c = c8(conjg_r(&z)), c1;
    EXPECT_EQ(c.re, 1.5f);
    EXPECT_EQ(c.im, 2.5f);
    EXPECT_EQ(conjg_r1(&c1, &z), &c1);
    EXPECT_EQ(c1.im, 2.5f);
}

TEST(MathClass, ClassFromTheBits) {
    struct Case {
        uint64_t bits;  // REAL*8 pattern
        int32_t fp_class;
    };
    // Classes pair up by sign from 2 onward: infinities 2 and 3, normal numbers 4 and 5, denormals
    // 6 and 7, zeros 8 and 9. The NaNs ignore the sign and split on the quiet bit: 0 when it is
    // clear, 1 when it is set.
    const Case cases[] = {
        {0x7FF0000000000001ull, 0}, {0x7FF8000000000000ull, 1}, {0xFFF8000000000000ull, 1},
        {0x7FF0000000000000ull, 2}, {0xFFF0000000000000ull, 3}, {0x3FF0000000000000ull, 4},
        {0xBFF0000000000000ull, 5}, {0x0000000000000001ull, 6}, {0x800FFFFFFFFFFFFFull, 7},
        {0x0000000000000000ull, 8}, {0x8000000000000000ull, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        double d = f64(c.bits);
        EXPECT_EQ(for_fp_class_t_(&d), c.fp_class);
        EXPECT_EQ(for_is_nan_t_(&d), c.fp_class <= 1 ? -1 : 0);
        // The same class in REAL*4: sign, exponent all ones / zero, quiet bit.
        uint32_t s = uint32_t(c.bits >> 63) << 31;
        uint64_t e = (c.bits >> 52) & 0x7FF;
        // The two special exponents map to their REAL*4 counterparts; every other one becomes
        // 0x7F, the bias, because the class depends only on the number being normal.
        uint32_t fe = e == 0x7FF ? 0xFFu : e == 0 ? 0u : 0x7Fu;
        // The top 23 of the 52 fraction bits are kept, and bit 0 is set if the fraction was
        // nonzero. Without that, a fraction of 1 would be shifted away, turning a NaN into an
        // infinity and a denormal into a zero.
        uint32_t ff = uint32_t((c.bits >> 29) & 0x7FFFFF) | ((c.bits & 0xFFFFFFFFFFFFFull) != 0 ? 1u : 0u);
        // The quiet bit, bit 51 in REAL*8, is bit 22 here; it has to stay clear for class 0, so
        // 0x7FF0000000000001 becomes 0x7F800001.
        if ((c.bits & 0x8000000000000ull) == 0 && e == 0x7FF && c.fp_class <= 1) ff &= ~0x400000u;
        float f = f32(s | (fe << 23) | ff);
        EXPECT_EQ(for_fp_class_s_(&f), c.fp_class);
        EXPECT_EQ(for_is_nan_s_(&f), c.fp_class <= 1 ? -1 : 0);
        // And in the 16-byte real.
        uint64_t hi = (uint64_t(c.bits >> 63) << 63) |
                      (uint64_t(e == 0x7FF ? 0x7FFF : e == 0 ? 0 : 0x3FFF) << 48) |
                      ((c.bits & 0xFFFFFFFFFFFFFull) >> 4);
        // The high word holds 48 fraction bits, so the last four of the 52 go to the top of the
        // low word. A fraction of 1 leaves the high fraction zero and shows only here.
        uint64_t lo = (c.bits & 0xF) << 60;
        unsigned char quad[16];
        // Little-endian order: the low half comes first, the sign and exponent last.
        std::memcpy(quad, &lo, 8);
        std::memcpy(quad + 8, &hi, 8);
        EXPECT_EQ(for_fp_class_x_(quad), c.fp_class);
        EXPECT_EQ(for_is_nan_x_(quad), c.fp_class <= 1 ? -1 : 0);
    }
}

#if defined(_WIN32) && defined(__i386__)
// The bytes of arguments an entry took off the stack: it is called with its
// one argument word pushed, and the stack pointer compared after the return.
const int cases_marker = 0;

uint32_t removed_argument_bytes(const void *entry, const void *argument) {
    uint32_t left;  // bytes still on the stack after the return
    // EBX keeps the stack pointer from before the push, and callees preserve it under the i386
    // conventions. Loading ESP from it at the end balances the stack whichever side removed the
    // argument. The clobber list keeps the operands out of EBX and out of the registers a call may
    // overwrite.
    __asm__ volatile(
        "movl %%esp, %%ebx\n\t"
        "pushl %2\n\t"
        "call *%1\n\t"
        "movl %%ebx, %0\n\t"
        "subl %%esp, %0\n\t"
        "movl %%ebx, %%esp"
        : "=r"(left)
        : "r"(entry), "g"(argument)
        : "eax", "ebx", "ecx", "edx", "memory", "cc");
    // If the callee popped its word, ESP is back at its old value, left is 0 and the result is 4;
    // if not, left is 4 and the result is 0.
    return 4 - left;
}

// The caller removes this one's argument: the measure reads 0 for it.
__attribute__((cdecl, noinline)) int32_t leaves_its_argument(const void *x) { return x != nullptr; }

TEST(MathClass, TheCalleeRemovesItsArgument) {
    // A control with the opposite convention shows that the measure can tell the two apart before
    // the entries are judged by it.
    EXPECT_EQ(removed_argument_bytes(reinterpret_cast<const void *>(&leaves_its_argument), &cases_marker), 0u);
    const double d = 1.0;
    const float f = 1.0f;
    const unsigned char quad[16] = {};
    struct Case {
        const char *name;
        const void *entry, *argument;
    } cases[] = {
        {"for_fp_class_s_", reinterpret_cast<const void *>(&for_fp_class_s_), &f},
        {"for_fp_class_t_", reinterpret_cast<const void *>(&for_fp_class_t_), &d},
        {"for_fp_class_x_", reinterpret_cast<const void *>(&for_fp_class_x_), quad},
        {"for_is_nan_s_", reinterpret_cast<const void *>(&for_is_nan_s_), &f},
        {"for_is_nan_t_", reinterpret_cast<const void *>(&for_is_nan_t_), &d},
        {"for_is_nan_x_", reinterpret_cast<const void *>(&for_is_nan_x_), quad},
    };
    for (const auto &c : cases) EXPECT_EQ(removed_argument_bytes(c.entry, c.argument), 4u) << c.name;
}
#endif

}  // namespace
