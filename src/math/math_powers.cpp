// Powers. An integer exponent is applied by binary exponentiation: the
// result takes the base in whenever the low bit of the remaining exponent is
// set, and the base is squared. A negative exponent first replaces the base
// by its reciprocal and the exponent by its magnitude, taken unsigned so
// that the most negative exponent ends too. A real exponent goes to the C
// library's pow (checked, reported as "**"); a complex power with base z and
// exponent c + id is e^u (cos v, sin v) with L = ln|z|, t = atan2(b, a),
// u = cL - dt, v = dL + ct.
#include <cstdint>

#include "math/math_complex.hpp"

namespace tvkrmd::math {
namespace {

inline uint32_t exponent_magnitude(int32_t e) { return e < 0 ? 0u - uint32_t(e) : uint32_t(e); }

int32_t integer_power(int32_t base, int32_t e, bool zero_to_zero_is_error) {
    if (e < 0) {
        if (base == 1) return 1;
        if (base == -1) return (e & 1) != 0 ? -1 : 1;
        if (base == 0) raise_math_status(kStatusIntZeroNegPower);
        return 0;
    }
    if (e == 0) {
        if (zero_to_zero_is_error && base == 0) {
            raise_math_status(kStatusIntZeroZeroPower);
            return base;
        }
        return 1;
    }
    // Products wrap modulo 2^32 as the hardware's do.
    uint32_t result = 1, b = uint32_t(base);
    for (uint32_t m = uint32_t(e);;) {
        if (m & 1u) result *= b;
        m >>= 1;
        if (m == 0) break;
        b *= b;
    }
    return int32_t(result);
}

double binary_power(double base, uint32_t m) {
    double result = 1.0;
    for (;;) {
        if (m & 1u) result *= base;
        m >>= 1;
        if (m == 0) return result;
        base *= base;
    }
}

// REAL*4 and REAL*8 to an integer power, computed in double.
template <typename T>
T real_power(T base, int32_t e, bool zero_to_zero_is_error) {
    if (base == T(0)) {
        if (e < 0) {
            raise_math_status(kStatusRealZeroNegPower);
            return base;
        }
        if (e == 0 && zero_to_zero_is_error) {
            raise_math_status(kStatusRealZeroZeroPower);
            return base;
        }
    }
    if (e == 0) return T(1);
    double b = e < 0 ? 1.0 / double(base) : double(base);
    return T(binary_power(b, exponent_magnitude(e)));
}

// A C call of the complex power: checked, or bare for the unchecked kernels.
template <bool Checked, MathFunction F>
inline double library(double x, double y = 0.0) {
    if constexpr (Checked) return checked_call<F>(x, y, kKindComplex);
    return platform::math_call(F, x, y);
}

Complex complex_integer_power(Complex base, int32_t e) {
    if (e == 0) return {1.0, 0.0};
    if (e < 0) {
        if (base.re == 0.0 && base.im == 0.0) raise_math_status(kStatusComplexZeroNegPower);
        base = reciprocal(base);
    }
    Complex result{1.0, 0.0};
    for (uint32_t m = exponent_magnitude(e);;) {
        if (m & 1u) result = multiply(result, base);
        m >>= 1;
        if (m == 0) return result;
        base = multiply(base, base);
    }
}

// ln|z|: sqrt(a^2 + b^2) where the squares cannot overflow or underflow,
// else the scaled magnitude, which is the same value without the overflow.
template <bool Checked>
double log_magnitude(const Complex &z) {
    double p = magnitude(z.re), q = magnitude(z.im);
    double larger = p > q ? p : q;
    double m = larger < 0x1p500 && larger > 0x1p-500
                   ? platform::math_call(MathFunction::Sqrt, z.re * z.re + z.im * z.im, 0.0)
                   : complex_magnitude(z);
    return library<Checked, MathFunction::Log>(m);
}

}  // namespace

template <bool Checked>
Complex complex_power(const Complex &z, const Complex &w) {
    if (z.re == 0.0 && z.im == 0.0) {
        if (w.re == 0.0 && w.im == 0.0) return {1.0, 0.0};
        return {0.0, 0.0};
    }
    double l = log_magnitude<Checked>(z);
    double theta = library<Checked, MathFunction::Atan2>(z.im, z.re);
    double u = w.re * l - w.im * theta;
    double v = w.im * l + w.re * theta;
    double e = library<Checked, MathFunction::Exp>(u);
    return {e * library<Checked, MathFunction::Cos>(v), e * library<Checked, MathFunction::Sin>(v)};
}
template Complex complex_power<true>(const Complex &z, const Complex &w);
template Complex complex_power<false>(const Complex &z, const Complex &w);

namespace {

template <typename R>
R library_power(double base, double exponent) {
    OperationScope scope(kOpPower);
    return checked_call<MathFunction::Pow, R>(base, exponent);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

TVKRMD_API int32_t ipowi(int32_t base, int32_t e) { return m::integer_power(base, e, false); }
TVKRMD_API int32_t ipowi_e(int32_t base, int32_t e) { return m::integer_power(base, e, true); }
TVKRMD_API float fpowi(float base, int32_t e) { return m::real_power(base, e, false); }
TVKRMD_API float fpowi_e(float base, int32_t e) { return m::real_power(base, e, true); }
TVKRMD_API double dpowi(double base, int32_t e) { return m::real_power(base, e, false); }
TVKRMD_API double dpowi_e(double base, int32_t e) { return m::real_power(base, e, true); }

TVKRMD_API tvkrmd_complex8 *cpowi1(tvkrmd_complex8 *result, tvkrmd_complex8 base, int32_t e) {
    m::OperationScope scope(m::kOpCpow);
    m::store(result, m::complex_integer_power(m::widen(base), e));
    return result;
}
TVKRMD_API uint64_t cpowi(tvkrmd_complex8 base, int32_t e) {
    tvkrmd_complex8 r;
    cpowi1(&r, base, e);
    return tvkrmd_c8_bits(r);
}
TVKRMD_API tvkrmd_complex16 *dcpowi1(tvkrmd_complex16 *result, tvkrmd_complex16 base, int32_t e) {
    m::OperationScope scope(m::kOpCpow);
    m::store(result, m::complex_integer_power(m::widen(base), e));
    return result;
}
TVKRMD_API tvkrmd_complex16 *dcpowi(tvkrmd_complex16 *result, tvkrmd_complex16 base, int32_t e) {
    return dcpowi1(result, base, e);
}

TVKRMD_API float ipowr(int32_t base, float e) { return m::library_power<float>(double(base), double(e)); }
TVKRMD_API double ipowd(int32_t base, double e) { return m::checked_double<m::MathFunction::Pow>(m::kOpPower, double(base), e); }
TVKRMD_API float rpowr(float base, float e) { return m::library_power<float>(double(base), double(e)); }
TVKRMD_API double dpowd(double base, double e) { return m::checked_double<m::MathFunction::Pow>(m::kOpPower, base, e); }

#define TVKRMD_DEFINE_COMPLEX_POWER(name, R, B, E)                                                   \
    TVKRMD_API tvkrmd_t_##R *name(tvkrmd_t_##R *result, tvkrmd_t_##B base, tvkrmd_t_##E exponent) { \
        m::OperationScope scope(m::kOpCpow);                                                        \
        m::store_checked(result, m::complex_power<true>(m::widen(base), m::widen(exponent)));             \
        return result;                                                                              \
    }
TVKRMD_MATH_COMPLEX_POWERS(TVKRMD_DEFINE_COMPLEX_POWER)
#undef TVKRMD_DEFINE_COMPLEX_POWER

TVKRMD_API uint64_t cpowc(tvkrmd_complex8 base, tvkrmd_complex8 e) {
    tvkrmd_complex8 r;
    cpowc1(&r, base, e);
    return tvkrmd_c8_bits(r);
}
