// The accuracy sweep of the mathematics entries (not part of the test
// suite; bench/math/sweep.sh runs it). Every elementary function of every
// kind is compared with MPFR over random and edge arguments inside its
// domain, and the maximum error in ulps is printed per function: real
// results in ulps of the result, complex results in ulps of the larger part
// of the exact value (a normwise measure: a part much smaller than the other
// carries the other's absolute error). The entries defined by a formula
// (powers, complex division, abs_c, MOD, MODULO, NEAREST and the inquiry
// functions) are checked bit for bit against that formula or the exact
// value. The exit status is 1 when a bound is exceeded.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tvkrmd/math.h"

namespace {

// Draws pseudo-random arguments and judges the entries in two ways. The real and complex sweeps
// keep the largest error in ulps against 256-bit MPFR results, while the formula sweep counts
// results that differ from a value recomputed here. Both kinds of report line set one failure
// flag, which main turns into the exit status after all sweeps have run. The sweeps share one
// generator state, so adding or moving a draw changes the arguments of everything after it.
constexpr int kSamples = 100000;
constexpr double kRealBound = 1.0;
constexpr double kComplexBound = 4.0;  // see the note in math-errors.md

uint64_t g_state = 0x9E3779B97F4A7C15ull;
// SplitMix64: the state advances by a fixed odd step, and shifts and multiplications then mix a
// copy of it into the output. The unsigned arithmetic is meant to wrap.
uint64_t next_random() {
    uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// The top 53 bits times 2^-53 give an exact fraction from 0 up to 1 - 2^-53. A fraction of 0.75 in
// uniform(-10, 10) gives 5.
double uniform(double lo, double hi) { return lo + (hi - lo) * double(next_random() >> 11) * 0x1p-53; }
// Magnitudes spread over binary exponents lo..hi, random sign when asked.
double spread(int lo, int hi, bool sign) {
    // The significand lies in [1, 2), and the + 1 makes hi inclusive: for -1..1 the remainder
    // modulo 3 is 0, 1 or 2. Exponents below -1022 produce subnormals. The sign costs a further
    // draw, made only when sign is true.
    double m = std::ldexp(1.0 + double(next_random() >> 12) * 0x1p-52, lo + int(next_random() % uint64_t(hi - lo + 1)));
    return sign && (next_random() & 1) ? -m : m;
}

// Owns one 256-bit MPFR number. Pass it by reference or through v: a copy would share the same
// storage, and both destructors would release it.
struct Mp {
    mpfr_t v;
    Mp() { mpfr_init2(v, 256); }
    ~Mp() { mpfr_clear(v); }
};

// |ours - exact| in ulps of a value of magnitude `scale` (digits p, least
// exponent emin of an ulp).
double ulps(double ours, const mpfr_t exact, const mpfr_t scale, int p, int emin) {
    // A zero has no usable exponent, so it is settled here: a zero result has no error, and
    // anything else gets 1e9, far above either bound.
    if (mpfr_zero_p(scale)) return ours == 0.0 ? 0.0 : 1e9;
    Mp d;
    // Subtracting in 256 bits keeps the tiny difference that double arithmetic would round away.
    mpfr_sub_d(d.v, exact, ours, MPFR_RNDN);
    mpfr_abs(d.v, d.v, MPFR_RNDN);
    // MPFR significands lie in [0.5, 1), so 1.0 has exponent 1 and with p = 53 its ulp is 2^-52.
    // The floor at emin covers subnormals, whose spacing stops shrinking. Scaling by 2^-e then
    // turns the difference into ulps.
    long e = mpfr_get_exp(scale) - p;
    if (e < emin) e = emin;
    mpfr_mul_2si(d.v, d.v, -e, MPFR_RNDN);
    return mpfr_get_d(d.v, MPFR_RNDN);
}

using MpUnary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
// Ties the single and double entries to their MPFR counterpart and an argument generator. The
// generator returns a double for both kinds; its flag only selects the range, and the caller does
// the rounding to float.
struct RealFunction {
    const char *name;
    float (*r)(const float *);
    double (*d)(const double *);
    MpUnary exact;
    double (*argument)(bool single);
};

// The ranges keep results finite: sinh and cosh stop at 88 for float and 709 for double, just
// below overflow. The lower ends for exp, -87 and -707, keep its results normal. Several
// generators mix a uniform range with widely spread magnitudes; log, for instance, gets half its
// arguments near 1, where its result passes through zero.
const RealFunction kReal[] = {
    {"sqrt", sqrt_r, sqrt_d, mpfr_sqrt, [](bool s) { return spread(s ? -140 : -1070, s ? 120 : 1000, false); }},
    {"sin", sin_r, sin_d, mpfr_sin, [](bool s) { return next_random() & 1 ? uniform(-10, 10) : spread(s ? -120 : -1000, 50, true); }},
    {"cos", cos_r, cos_d, mpfr_cos, [](bool) { return next_random() & 1 ? uniform(-10, 10) : spread(-30, 50, true); }},
    {"tan", tan_r, tan_d, mpfr_tan, [](bool s) { return next_random() & 1 ? uniform(-10, 10) : spread(s ? -120 : -1000, 50, true); }},
    {"asin", asin_r, asin_d, mpfr_asin, [](bool s) { return next_random() & 1 ? uniform(-1, 1) : spread(s ? -120 : -1000, -1, true); }},
    {"acos", acos_r, acos_d, mpfr_acos, [](bool) { return next_random() & 1 ? uniform(-1, 1) : spread(-60, -1, true); }},
    {"atan", atan_r, atan_d, mpfr_atan, [](bool s) { return spread(s ? -120 : -1000, s ? 120 : 1000, true); }},
    {"sinh", sinh_r, sinh_d, mpfr_sinh, [](bool s) { return next_random() & 1 ? uniform(s ? -88 : -709, s ? 88 : 709) : spread(s ? -120 : -1000, 3, true); }},
    {"cosh", cosh_r, cosh_d, mpfr_cosh, [](bool s) { return uniform(s ? -88 : -709, s ? 88 : 709); }},
    {"tanh", tanh_r, tanh_d, mpfr_tanh, [](bool s) { return next_random() & 1 ? uniform(-20, 20) : spread(s ? -120 : -1000, 4, true); }},
    {"exp", exp_r, exp_d, mpfr_exp, [](bool s) { return uniform(s ? -87 : -707, s ? 88 : 709); }},
    {"log", log_r, log_d, mpfr_log, [](bool s) { return next_random() & 1 ? uniform(0.5, 2) : spread(s ? -140 : -1070, s ? 120 : 1000, false); }},
    {"log10", log10_r, log10_d, mpfr_log10, [](bool s) { return next_random() & 1 ? uniform(0.5, 2) : spread(s ? -140 : -1070, s ? 120 : 1000, false); }},
};

bool g_failed = false;

void row(const char *name, const char *kind, long samples, double worst, double bound) {
    bool ok = worst <= bound;
    if (!ok) g_failed = true;
    std::printf("%-10s %-4s %8ld %10.3f %s\n", name, kind, samples, worst, ok ? "" : "  EXCEEDS THE BOUND");
}

void sweep_real() {
    Mp x, y;
    for (const auto &f : kReal) {
        for (int single = 0; single < 2; ++single) {
            double worst = 0;
            for (int i = 0; i < kSamples; ++i) {
                double a = f.argument(single);
                // Rounding comes before the MPFR call so that both sides see the same argument.
                // Otherwise the rounding of the argument would count as an error of the function.
                if (single) a = double(float(a));
                mpfr_set_d(x.v, a, MPFR_RNDN);
                f.exact(y.v, x.v, MPFR_RNDN);
                double ours;
                if (single) {
                    float fa = float(a);
                    ours = double(f.r(&fa));
                } else {
                    ours = f.d(&a);
                }
                // The exact result is its own scale here. The pairs 24, -149 and 53, -1074 are the
                // significand digits and the exponent of the smallest subnormal of float and
                // double.
                double e = ulps(ours, y.v, y.v, single ? 24 : 53, single ? -149 : -1074);
                if (e > worst) worst = e;
            }
            row(f.name, single ? "r" : "d", kSamples, worst, kRealBound);
        }
    }
    // atan2 over pairs.
    for (int single = 0; single < 2; ++single) {
        double worst = 0;
        Mp b;
        for (int i = 0; i < kSamples; ++i) {
            // Both coordinates take either sign, so all four quadrants are covered.
            double p = uniform(-10, 10), q = uniform(-10, 10);
            if (single) p = double(float(p)), q = double(float(q));
            mpfr_set_d(x.v, p, MPFR_RNDN);
            mpfr_set_d(b.v, q, MPFR_RNDN);
            mpfr_atan2(y.v, x.v, b.v, MPFR_RNDN);
            float fp = float(p), fq = float(q);
            double ours = single ? double(atan2_r(&fp, &fq)) : atan2_d(&p, &q);
            double e = ulps(ours, y.v, y.v, single ? 24 : 53, single ? -149 : -1074);
            if (e > worst) worst = e;
        }
        row("atan2", single ? "r" : "d", kSamples, worst, kRealBound);
    }
}

// The exact complex results, from the definitions in 256-bit arithmetic.
void exact_complex(int which, double a, double b, mpfr_t re, mpfr_t im) {
    Mp ma, mb, t1, t2;
    mpfr_set_d(ma.v, a, MPFR_RNDN);
    mpfr_set_d(mb.v, b, MPFR_RNDN);
    // The case numbers are positions in the fns table of sweep_complex, so the two must be changed
    // together.
    switch (which) {
        // The angle lies between -pi and pi, so its half has a non-negative cosine and the
        // principal root results. For -4 + 0i, r is 4 and t is pi, which gives 2i up to rounding.
        case 0: {  // sqrt: sqrt(r) (cos t/2, sin t/2)
            mpfr_hypot(t1.v, ma.v, mb.v, MPFR_RNDN);
            mpfr_sqrt(t1.v, t1.v, MPFR_RNDN);
            mpfr_atan2(t2.v, mb.v, ma.v, MPFR_RNDN);
            mpfr_div_2ui(t2.v, t2.v, 1, MPFR_RNDN);
            mpfr_cos(re, t2.v, MPFR_RNDN);
            mpfr_sin(im, t2.v, MPFR_RNDN);
            mpfr_mul(re, re, t1.v, MPFR_RNDN);
            mpfr_mul(im, im, t1.v, MPFR_RNDN);
            break;
        }
        case 1:  // sin
            // sin(a + bi) is sin a cosh b + i cos a sinh b. t1 holds cosh first and is then reused
            // for sinh, so each product must be formed before the next call.
            mpfr_sin(re, ma.v, MPFR_RNDN);
            mpfr_cosh(t1.v, mb.v, MPFR_RNDN);
            mpfr_mul(re, re, t1.v, MPFR_RNDN);
            mpfr_cos(im, ma.v, MPFR_RNDN);
            mpfr_sinh(t1.v, mb.v, MPFR_RNDN);
            mpfr_mul(im, im, t1.v, MPFR_RNDN);
            break;
        case 2:  // cos
            mpfr_cos(re, ma.v, MPFR_RNDN);
            mpfr_cosh(t1.v, mb.v, MPFR_RNDN);
            mpfr_mul(re, re, t1.v, MPFR_RNDN);
            mpfr_sin(im, ma.v, MPFR_RNDN);
            mpfr_sinh(t1.v, mb.v, MPFR_RNDN);
            mpfr_mul(im, im, t1.v, MPFR_RNDN);
            // The imaginary part of cos(a + bi) is -sin a sinh b, hence the negation that the sine
            // case lacks.
            mpfr_neg(im, im, MPFR_RNDN);
            break;
        case 3:  // exp
            mpfr_exp(t1.v, ma.v, MPFR_RNDN);
            mpfr_cos(re, mb.v, MPFR_RNDN);
            mpfr_sin(im, mb.v, MPFR_RNDN);
            mpfr_mul(re, re, t1.v, MPFR_RNDN);
            mpfr_mul(im, im, t1.v, MPFR_RNDN);
            break;
        case 4:  // log
            mpfr_hypot(t1.v, ma.v, mb.v, MPFR_RNDN);
            mpfr_log(re, t1.v, MPFR_RNDN);
            mpfr_atan2(im, mb.v, ma.v, MPFR_RNDN);
            break;
    }
}

void sweep_complex() {
    using E8 = tvkrmd_complex8 *(*)(tvkrmd_complex8 *, const tvkrmd_complex8 *);
    using E16 = tvkrmd_complex16 *(*)(tvkrmd_complex16 *, const tvkrmd_complex16 *);
    struct Fn {
        const char *name;
        E8 c;
        E16 dc;
    };
    const Fn fns[] = {{"sqrt", sqrt_c1, sqrt_dc}, {"sin", sin_c1, sin_dc}, {"cos", cos_c1, cos_dc},
                      {"exp", exp_c1, exp_dc},    {"log", log_c1, log_dc}};
    Mp re, im, scale;
    for (int which = 0; which < 5; ++which) {
        for (int single = 0; single < 2; ++single) {
            double worst = 0;
            for (int i = 0; i < kSamples; ++i) {
                double a = next_random() & 1 ? uniform(-10, 10) : spread(-20, 20, true);
                double b = next_random() & 1 ? uniform(-10, 10) : spread(-20, 20, true);
                if (which == 1 || which == 2 || which == 3) {  // keep cosh, sinh and exp in range
                    // Growth comes from the real part for exp but from the imaginary part for sin
                    // and cos. The limits 80 and 700 stay below the overflow points of e^x, about
                    // 88.7 for float and 709.8 for double.
                    if (std::fabs(which == 3 ? a : b) > (single ? 80 : 700)) continue;
                }
                double ore, oim;
                if (single) {
                    a = double(float(a)), b = double(float(b));
                    tvkrmd_complex8 z{float(a), float(b)}, r;
                    fns[which].c(&r, &z);
                    ore = r.re, oim = r.im;
                } else {
                    tvkrmd_complex16 z{a, b}, r;
                    fns[which].dc(&r, &z);
                    ore = r.re, oim = r.im;
                }
                exact_complex(which, a, b, re.v, im.v);
                // Both parts are measured in ulps of the larger one. With a real part of 1, a
                // double error of 2^-53 in a tiny imaginary part counts as half an ulp.
                if (mpfr_cmpabs(re.v, im.v) >= 0)
                    mpfr_set(scale.v, re.v, MPFR_RNDN);
                else
                    mpfr_set(scale.v, im.v, MPFR_RNDN);
                int p = single ? 24 : 53, emin = single ? -149 : -1074;
                double e = std::fmax(ulps(ore, re.v, scale.v, p, emin), ulps(oim, im.v, scale.v, p, emin));
                if (e > worst) worst = e;
            }
            row(fns[which].name, single ? "c" : "dc", kSamples, worst, kComplexBound);
        }
    }
}

// ---- bit-exact checks against the formulas ----

void exact_row(const char *name, long samples, long mismatches) {
    if (mismatches != 0) g_failed = true;
    std::printf("%-14s %8ld %s\n", name, samples, mismatches == 0 ? "bit-exact" : "MISMATCHES");
}

// Comparing bytes tells +0 from -0, which == would not. Two NaNs count as equal whatever their
// payloads.
bool same(double a, double b) { return std::memcmp(&a, &b, 8) == 0 || (a != a && b != b); }
bool same(float a, float b) { return std::memcmp(&a, &b, 4) == 0 || (a != a && b != b); }

double formula_power(double base, int32_t e) {
    if (e == 0) return 1.0;
    // Negating in unsigned arithmetic also works for the most negative exponent, whose magnitude
    // does not fit in int32_t.
    uint32_t m = e < 0 ? 0u - uint32_t(e) : uint32_t(e);
    // A negative exponent inverts the base first and then multiplies. Inverting the finished power
    // would round differently and fail the bitwise comparison.
    double b = e < 0 ? 1.0 / base : base, r = 1.0;
    // Walks the exponent's bits from the lowest: for 5, binary 101, r takes b and then b^4. The
    // inner test skips a last squaring that nothing would use.
    while (m != 0) {
        if (m & 1u) r *= b;
        m >>= 1;
        if (m != 0) b *= b;
    }
    return r;
}

struct Cx {
    double re, im;
};
// Smith's division scales by the ratio of the divisor's smaller part to its larger, avoiding the
// squares of its parts. For (1+2i)/(3+4i), the second branch has r = 0.75 and t = 0.16, giving
// 0.44 + 0.08i. The order of operations matters, because results are compared bit for bit.
Cx smith(Cx a, Cx b) {
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        double r = b.im / b.re, t = 1.0 / (b.re + r * b.im);
        return {(a.re + r * a.im) * t, (a.im - r * a.re) * t};
    }
    double r = b.re / b.im, t = 1.0 / (r * b.re + b.im);
    return {(r * a.re + a.im) * t, (r * a.im - a.re) * t};
}
double formula_abs(Cx z) {
    double p = std::fabs(z.re), q = std::fabs(z.im);
    // The early returns also prevent 0/0 when both parts are zero. For 3 and 4 the ratio is 0.75,
    // the root 1.25 and the result 5.
    if (p == 0) return q;
    if (q == 0) return p;
    double l = std::fmax(p, q), s = std::fmin(p, q);
    return l * std::sqrt(1 + (s / l) * (s / l));
}
Cx formula_cpow(Cx z, Cx w) {
    // A zero base has no logarithm, so it is handled first: exponent zero gives 1, any other gives
    // 0. Otherwise the result is exp(w log z), with u and v the real and imaginary parts of w log
    // z.
    if (z.re == 0 && z.im == 0) return (w.re == 0 && w.im == 0) ? Cx{1, 0} : Cx{0, 0};
    double l = std::log(std::sqrt(z.re * z.re + z.im * z.im)), t = std::atan2(z.im, z.re);
    double u = w.re * l - w.im * t, v = w.im * l + w.re * t, e = std::exp(u);
    return {e * std::cos(v), e * std::sin(v)};
}

void sweep_formulas() {
    long bad = 0;
    for (int i = 0; i < kSamples; ++i) {
        double x = spread(-30, 30, true);
        int32_t e = int32_t(next_random() % 81) - 40;
        if (!same(dpowi(x, e), formula_power(x, e))) ++bad;
        float fx = float(x);
        // The expected single result is computed in double and rounded once at the end, not after
        // each multiplication.
        if (!same(fpowi(fx, e), float(formula_power(double(fx), e)))) ++bad;
    }
    exact_row("dpowi fpowi", 2L * kSamples, bad);

    bad = 0;
    for (int i = 0; i < kSamples; ++i) {
        int32_t b = int32_t(next_random() % 21) - 10, e = int32_t(next_random() % 40);
        uint32_t want = 1;
        // The expected product wraps modulo 2^32: 10 to the power 10 becomes 1410065408. Exponent
        // zero leaves 1 for every base, including 0.
        for (int32_t k = 0; k < e; ++k) want *= uint32_t(b);
        if (ipowi(b, e) != int32_t(want)) ++bad;
    }
    exact_row("ipowi", kSamples, bad);

    bad = 0;
    for (int i = 0; i < kSamples; ++i) {
        Cx a{spread(-40, 40, true), spread(-40, 40, true)}, b{spread(-40, 40, true), spread(-40, 40, true)};
        tvkrmd_complex16 r;
        dcdivdc(&r, {a.re, a.im}, {b.re, b.im});
        Cx w = smith(a, b);
        if (!same(r.re, w.re) || !same(r.im, w.im)) ++bad;
        tvkrmd_complex8 a8{float(a.re), float(a.im)}, b8{float(b.re), float(b.im)};
        tvkrmd_complex8 r8 = tvkrmd_c8_from_bits(cdivc(a8, b8));
        // The operands are already rounded to float, but the quotient is formed in double and
        // rounded only in the comparison.
        Cx w8 = smith({a8.re, a8.im}, {b8.re, b8.im});
        if (!same(r8.re, float(w8.re)) || !same(r8.im, float(w8.im))) ++bad;
        tvkrmd_complex16 z{a.re, a.im};
        if (!same(abs_dc(&z), formula_abs(a))) ++bad;
        if (!same(abs_c(&a8), float(formula_abs({a8.re, a8.im})))) ++bad;
        // Powers in the range where the squares of the base are finite.
        Cx base{uniform(-3, 3), uniform(-3, 3)}, ex{uniform(-3, 3), uniform(-3, 3)};
        dcpowdc(&r, {base.re, base.im}, {ex.re, ex.im});
        Cx wp = formula_cpow(base, ex);
        if (!same(r.re, wp.re) || !same(r.im, wp.im)) ++bad;
    }
    exact_row("div abs cpow", 5L * kSamples, bad);

    bad = 0;
    Mp ma, mp, mr;
    mpfr_t wide;
    // Operands lie below 2^61 and have no bit under 2^-112, so every remainder fits in 173 bits
    // and is held exactly.
    mpfr_init2(wide, 2200);
    for (int i = 0; i < kSamples; ++i) {
        double a = spread(-60, 60, true), p = spread(-60, 60, true);
        mpfr_set_d(ma.v, a, MPFR_RNDN);
        mpfr_set_d(mp.v, p, MPFR_RNDN);
        mpfr_fmod(wide, ma.v, mp.v, MPFR_RNDN);  // exact
        double want = mpfr_get_d(wide, MPFR_RNDN);
        if (!same(mod_d(&a, &p), want)) ++bad;
        // MODULO: the exact remainder moved into P's sign, rounded once.
        if (mpfr_zero_p(wide))
            want = std::copysign(0.0, p);
        else {
            // The remainder has the sign of A, so P is added when the signs differ: for A = -7 and
            // P = 3, -1 becomes 2.
            if ((mpfr_sgn(wide) < 0) != (p < 0)) mpfr_add_d(wide, wide, p, MPFR_RNDN);
            want = mpfr_get_d(wide, MPFR_RNDN);
        }
        if (!same(modulo_d(&a, &p), want)) ++bad;
    }
    mpfr_clear(wide);
    exact_row("mod modulo", 2L * kSamples, bad);

    bad = 0;
    for (int i = 0; i < kSamples; ++i) {
        // Every tenth argument comes from the subnormal exponents, the others from the normal
        // range.
        double x = i % 10 == 0 ? spread(-1074, -1023, true) : spread(-1022, 1023, true);
        double s = next_random() & 1 ? 1.0 : -1.0;
        double want = std::nextafter(x, s * INFINITY);
        // Stepping down from the smallest normal number is expected to give zero, where nextafter
        // gives the largest subnormal.
        if (x == 0x1p-1022 && s < 0) want = 0.0;
        if (!same(nearest_d(&x, &s), want)) ++bad;
        int f_exp;
        double f = std::frexp(x, &f_exp);
        if (exponent_d(&x) != f_exp || !same(fraction_d(&x), f)) ++bad;
        // Exponents from -2200 to 2199 exceed the whole span of double, so scaling reaches both
        // overflow and underflow.
        int32_t n = int32_t(next_random() % 4400) - 2200;
        if (!same(scale_d(&x, &n), std::ldexp(x, n))) ++bad;
        if (!same(setexp_d(&x, &n), std::ldexp(f, n))) ++bad;
        // frexp gives 1.0 the exponent 1, hence a spacing of 2^-52. For small x the result is held
        // at 2^-1022, the smallest normal number.
        if (!same(spacing_d(&x), std::ldexp(1.0, std::max(f_exp - 53, -1022)))) ++bad;
        if (!same(rrspacing_d(&x), std::ldexp(std::fabs(f), 53))) ++bad;
        float fx = float(x), fs = float(s);
        // Many doubles drawn here become zero or infinity as float, and the single entries are not
        // checked on those.
        if (fx != 0 && std::isfinite(fx)) {
            if (!same(nearest_r(&fx, &fs), std::nextafter(fx, fs * INFINITY))) ++bad;
            if (!same(scale_r(&fx, &n), std::ldexp(fx, n))) ++bad;
        }
    }
    exact_row("nearest inquiry", 8L * kSamples, bad);
}

}  // namespace

int main() {
    std::printf("%-10s %-4s %8s %10s\n", "function", "kind", "samples", "max ulps");
    sweep_real();
    sweep_complex();
    std::printf("\n%-14s %8s\n", "formula", "samples");
    sweep_formulas();
    return g_failed ? 1 : 0;
}
