// The complex elementary functions, ABS of a complex, complex division and
// the reciprocal. Generated from the tables of tvkrmd/math.h.
//   cos(a+ib) = cos a cosh b - i sin a sinh b
//   sin(a+ib) = sin a cosh b + i cos a sinh b
//   exp(a+ib) = e^a (cos b + i sin b)
//   log z = log|z| + i atan2(b, a)
//   sqrt z: t = sqrt((|a| + |z|)/2); a >= 0: (t, b/2t), else (|b|/2t, t with
//   the sign of b); this is the polar square root without the cancellation
//   that cos(arg/2) suffers near the negative axis.
// The C functions are called checked, under the operation of the entry.
#include "math/math_complex.hpp"

namespace tvkrmd::math {

void narrow_overflow(const Complex &z, const tvkrmd_complex8 &r) {
    const double args[2] = {z.re, z.im};
    save_arguments(kKindComplex, 2, args);
    report_math_error(kMathOverflow, nullptr, double(r.re) - double(r.re) != 0.0 ? z.re : z.im);
}

namespace {

// A C function call of a complex algorithm: checked under the running
// operation, or (for the unchecked intrinsic kernels) the bare call.
template <bool Checked, MathFunction F>
inline double c(double x, double y = 0.0) {
    if constexpr (Checked) return checked_call<F>(x, y, kKindComplex);
    return platform::math_call(F, x, y);
}

template <bool Checked>
Complex complex_sqrt(const Complex &z) {
    double a = z.re, b = z.im;
    if (a == 0.0 && b == 0.0) return {0.0, b};
    // Parts near the top of the range are halved twice, so |a| + |z| stays
    // finite, and the root doubled.
    double scale = 1.0;
    if (magnitude(a) >= 0x1p1020 || magnitude(b) >= 0x1p1020) {
        a *= 0.25;
        b *= 0.25;
        scale = 2.0;
    }
    double t = c<Checked, MathFunction::Sqrt>((magnitude(a) + complex_magnitude({a, b})) * 0.5);
    Complex r = a >= 0.0 ? Complex{t, b / (2.0 * t)} : Complex{magnitude(b) / (2.0 * t), copy_sign(t, b)};
    return {r.re * scale, r.im * scale};
}

template <bool Checked>
Complex complex_sin(const Complex &z) {
    return {c<Checked, MathFunction::Sin>(z.re) * c<Checked, MathFunction::Cosh>(z.im),
            c<Checked, MathFunction::Cos>(z.re) * c<Checked, MathFunction::Sinh>(z.im)};
}

template <bool Checked>
Complex complex_cos(const Complex &z) {
    return {c<Checked, MathFunction::Cos>(z.re) * c<Checked, MathFunction::Cosh>(z.im),
            -(c<Checked, MathFunction::Sin>(z.re) * c<Checked, MathFunction::Sinh>(z.im))};
}

template <bool Checked>
Complex complex_exp(const Complex &z) {
    double e = c<Checked, MathFunction::Exp>(z.re);
    return {e * c<Checked, MathFunction::Cos>(z.im), e * c<Checked, MathFunction::Sin>(z.im)};
}

// The exact square of a double as a sum hi + lo (Dekker's product).
inline void exact_square(double a, double *hi, double *lo) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    double p = a * a;
    double t = kSplit * a;
    double ah = t - (t - a), al = a - ah;
    *hi = p;
    *lo = ((ah * ah - p) + 2.0 * ah * al) + al * al;
}

// s + e = a + b exactly (Knuth's two-sum).
inline double two_sum(double a, double b, double *e) {
    double s = a + b;
    double v = s - a;
    *e = (a - (s - v)) + (b - v);
    return s;
}

// log|z|. Near the unit circle the log of the rounded |z| loses the digits
// of a small result, so for 1/4 <= |z|^2 <= 4 it is log1p(a^2 + b^2 - 1)/2
// with the squares and the sums formed exactly.
template <bool Checked>
double log_of_magnitude(const Complex &z) {
    double p = magnitude(z.re), q = magnitude(z.im);
    double larger = p > q ? p : q, smaller = p > q ? q : p;
    if (larger >= 0x1p-500 && larger <= 2.0 && smaller >= 0x1p-500) {
        double h1, l1, h2, l2, e1, e2;
        exact_square(larger, &h1, &l1);
        exact_square(smaller, &h2, &l2);
        double s = two_sum(h1, h2, &e1);
        if (s >= 0.25 && s <= 4.0) {
            double t = two_sum(s, -1.0, &e2);
            return 0.5 * c<Checked, MathFunction::Log1p>(t + (e2 + (e1 + (l1 + l2))));
        }
    } else if (smaller == 0.0 && larger >= 0.5 && larger <= 2.0) {
        return c<Checked, MathFunction::Log>(larger);
    }
    return c<Checked, MathFunction::Log>(complex_magnitude(z));
}

template <bool Checked>
Complex complex_log(const Complex &z) {
    return {log_of_magnitude<Checked>(z), c<Checked, MathFunction::Atan2>(z.im, z.re)};
}

}  // namespace

template <int32_t Operation, bool Checked>
Complex evaluate(const Complex &z) {
    if constexpr (Operation == kOpCsqrt) return complex_sqrt<Checked>(z);
    if constexpr (Operation == kOpCsin) return complex_sin<Checked>(z);
    if constexpr (Operation == kOpCcos) return complex_cos<Checked>(z);
    if constexpr (Operation == kOpCexp) return complex_exp<Checked>(z);
    if constexpr (Operation == kOpClog) return complex_log<Checked>(z);
}

#define TVKRMD_INSTANTIATE_EVALUATE(name, code)                  \
    template Complex evaluate<code, true>(const Complex &z);  \
    template Complex evaluate<code, false>(const Complex &z);
TVKRMD_MATH_COMPLEX_UNARY(TVKRMD_INSTANTIATE_EVALUATE)
#undef TVKRMD_INSTANTIATE_EVALUATE

}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

#define TVKRMD_DEFINE_COMPLEX_UNARY(name, code)                                                         \
    TVKRMD_API uint64_t name##_c(const tvkrmd_complex8 *z) {                                             \
        tvkrmd_complex8 r;                                                                               \
        name##_c1(&r, z);                                                                                \
        return tvkrmd_c8_bits(r);                                                                        \
    }                                                                                                    \
    TVKRMD_API tvkrmd_complex8 *name##_c1(tvkrmd_complex8 *result, const tvkrmd_complex8 *z) {           \
        m::OperationScope scope(code);                                                                   \
        m::store_checked(result, m::evaluate<code, true>(m::widen(*z)));                                       \
        return result;                                                                                   \
    }                                                                                                    \
    TVKRMD_API tvkrmd_complex8 *name##_c77(tvkrmd_complex8 *result, const tvkrmd_complex8 *z) {          \
        return name##_c1(result, z);                                                                     \
    }                                                                                                    \
    TVKRMD_API tvkrmd_complex16 *name##_dc(tvkrmd_complex16 *result, const tvkrmd_complex16 *z) {        \
        m::OperationScope scope(code);                                                                   \
        m::store(result, m::evaluate<code, true>(m::widen(*z)));                                               \
        return result;                                                                                   \
    }                                                                                                    \
    TVKRMD_API tvkrmd_complex16 *name##_dc1(tvkrmd_complex16 *result, const tvkrmd_complex16 *z) {       \
        return name##_dc(result, z);                                                                     \
    }
TVKRMD_MATH_COMPLEX_UNARY(TVKRMD_DEFINE_COMPLEX_UNARY)
#undef TVKRMD_DEFINE_COMPLEX_UNARY

TVKRMD_API float abs_c(const tvkrmd_complex8 *z) { return float(m::complex_magnitude(m::widen(*z))); }
TVKRMD_API double abs_dc(const tvkrmd_complex16 *z) { return m::complex_magnitude(m::widen(*z)); }

TVKRMD_API uint64_t cdivc(tvkrmd_complex8 a, tvkrmd_complex8 b) {
    tvkrmd_complex8 r;
    m::store(&r, m::divide(m::widen(a), m::widen(b)));
    return tvkrmd_c8_bits(r);
}
TVKRMD_API uint64_t rdivc(float a, tvkrmd_complex8 b) {
    tvkrmd_complex8 r;
    m::store(&r, m::divide(m::widen(a), m::widen(b)));
    return tvkrmd_c8_bits(r);
}

// The 1 forms record the complex division for as long as they run.
#define TVKRMD_DEFINE_DIVISION(name, R, A, B)                                                     \
    TVKRMD_API tvkrmd_t_##R *name##1(tvkrmd_t_##R *result, tvkrmd_t_##A a, tvkrmd_t_##B b) {     \
        m::OperationScope scope(m::kOpCdiv);                                                     \
        m::store(result, m::divide(m::widen(a), m::widen(b)));                                   \
        return result;                                                                           \
    }
TVKRMD_MATH_DIVISIONS(TVKRMD_DEFINE_DIVISION)
#undef TVKRMD_DEFINE_DIVISION

#define TVKRMD_DEFINE_WIDE_DIVISION(name, A, B)                                               \
    TVKRMD_API tvkrmd_complex16 *name(tvkrmd_complex16 *result, A a, B b) {                   \
        m::store(result, m::divide(m::widen(a), m::widen(b)));                               \
        return result;                                                                       \
    }
TVKRMD_DEFINE_WIDE_DIVISION(dpdivc, double, tvkrmd_complex8)
TVKRMD_DEFINE_WIDE_DIVISION(cdivdc, tvkrmd_complex8, tvkrmd_complex16)
TVKRMD_DEFINE_WIDE_DIVISION(dcdivc, tvkrmd_complex16, tvkrmd_complex8)
TVKRMD_DEFINE_WIDE_DIVISION(dcdivdc, tvkrmd_complex16, tvkrmd_complex16)
TVKRMD_DEFINE_WIDE_DIVISION(dpdivdc, double, tvkrmd_complex16)
#undef TVKRMD_DEFINE_WIDE_DIVISION

TVKRMD_API uint64_t creciprocal(tvkrmd_complex8 z) {
    tvkrmd_complex8 r;
    m::store(&r, m::reciprocal(m::widen(z)));
    return tvkrmd_c8_bits(r);
}
TVKRMD_API tvkrmd_complex16 *dcreciprocal(tvkrmd_complex16 *result, tvkrmd_complex16 z) {
    m::store(result, m::reciprocal(m::widen(z)));
    return result;
}
