// The kernels behind the intrinsic entry families, apart from the shape of
// any entry: _FI/_FII entries, _FX/_FXI procedures (and, on the 32-bit
// target, the register stubs) wrap the same functions. `Checked` selects the
// _FI behaviour (domain errors and classified C library results reported
// under the operation) or the _FII one (only the operation set for the
// call); `R` is the precision the result is delivered in, so that a REAL*4
// procedure classifies the value it returns.
#pragma once
#include <cstdint>

#include "math/math_complex.hpp"
#include "math/math_library.hpp"
#include "math/math_real.hpp"

namespace tvkrmd::math::kernels {

// The C function of an operation code of the library table.
constexpr MathFunction function_of(int32_t operation) {
    for (const auto &f : kLibraryFunctions)
        if (f.operation == operation) return f.function;
    return MathFunction::Sqrt;
}

template <bool Checked, typename R, MathFunction F>
inline R library(double x, double y = 0.0) {
    if constexpr (Checked) return checked_call<F, R>(x, y);
    return R(platform::math_call(F, x, y));
}

// A DOMAIN error of a checked kernel found before any computation.
[[gnu::cold]] void domain_error(int32_t nargs, double x, double y, int32_t kind);

template <typename R>
constexpr int32_t kind_of() {
    return sizeof(R) == sizeof(float) ? kKindSingle : kKindDouble;
}

template <bool Checked, typename R, int32_t Operation>
inline R library_unary(double x) {
    OperationScope scope(Operation);
    return library<Checked, R, function_of(Operation)>(x);
}

template <bool Checked, typename R>
inline R k_cotan(double x) {
    OperationScope scope(kOpCotan);
    if (Checked && x == 0.0) domain_error(1, x, 0.0, kind_of<R>());
    return R(1.0 / library<Checked, double, MathFunction::Tan>(x));
}

template <bool, typename R>
inline R k_aint(double x) {
    return R(truncate(x));
}

// Halves away from zero, exactly: adding 0.5 in double would round some
// arguments up to the next integer (0.49999999999999994 to 1).
template <bool Checked, typename R>
inline R k_anint(double x) {
    OperationScope scope(kOpNint);
    if (Checked && is_nan(x)) domain_error(1, x, 0.0, kind_of<R>());
    return R(round_half_away(x));
}

template <bool Checked, typename R>
inline R k_atan2(double y, double x) {
    OperationScope scope(kOpAtan2);
    return library<Checked, R, MathFunction::Atan2>(y, x);
}

template <bool Checked, typename R>
inline R k_amod(double x, double y) {
    OperationScope scope(kOpAmod);
    return library<Checked, R, MathFunction::Fmod>(x, y);
}

// |x| with the sign of y (a negative zero y counts as positive); a NaN
// operand is a DOMAIN error of the checked kernel.
template <bool Checked, typename R>
inline R k_sign(double x, double y) {
    OperationScope scope(kOpSign);
    if (Checked && (is_nan(x) || is_nan(y))) domain_error(2, x, y, kind_of<R>());
    R m = magnitude(R(x));
    return y < 0 ? -m : m;
}

template <bool Checked, typename R>
inline R k_dim(double x, double y) {
    OperationScope scope(kOpDim);
    if (Checked && (is_nan(x) || is_nan(y))) domain_error(2, x, y, kind_of<R>());
    return x > y ? R(x - y) : R(0);
}

// The real power x**y: fexp calls the library unchecked in both families;
// the checked fexp_ first rejects a negative x and a zero x with y <= 0.
template <bool, typename R>
inline R k_fexp(double x, double y) {
    OperationScope scope(kOpPower);
    return R(platform::math_call(MathFunction::Pow, x, y));
}
template <bool Checked, typename R>
inline R k_fexp_(double x, double y) {
    OperationScope scope(kOpPower);
    if (Checked && (x < 0.0 || (x == 0.0 && y <= 0.0))) domain_error(2, x, y, kind_of<R>());
    return library<Checked, R, MathFunction::Pow>(x, y);
}

// sqrt(re^2 + im^2) in extended precision, without scaling.
inline double k_cabs(const Complex &z) {
    OperationScope scope(kOpCabs);
    long double re = z.re, im = z.im;
    return double(__builtin_sqrtl(re * re + im * im));
}

template <bool Checked, int32_t Operation>
inline Complex complex_unary(const Complex &z) {
    OperationScope scope(Operation);
    return evaluate<Operation, Checked>(z);
}
template <bool Checked> inline Complex k_ccos(const Complex &z) { return complex_unary<Checked, kOpCcos>(z); }
template <bool Checked> inline Complex k_csin(const Complex &z) { return complex_unary<Checked, kOpCsin>(z); }
template <bool Checked> inline Complex k_cexp(const Complex &z) { return complex_unary<Checked, kOpCexp>(z); }
template <bool Checked> inline Complex k_clog(const Complex &z) { return complex_unary<Checked, kOpClog>(z); }
template <bool Checked> inline Complex k_csqrt(const Complex &z) { return complex_unary<Checked, kOpCsqrt>(z); }

template <bool>
inline Complex k_cdiv(const Complex &a, const Complex &b) {
    OperationScope scope(kOpCdiv);
    return divide(a, b);
}
template <bool Checked>
inline Complex k_cpow(const Complex &a, const Complex &b) {
    OperationScope scope(kOpCpow);
    return complex_power<Checked>(a, b);
}

// ------------------------------------------------------ degree functions
// One entry serves both families: the reduction keeps the argument of SIND
// and COSD small, and the inverse functions return what the library gives.

inline constexpr double kRadiansPerDegree = 0.017453292519943295;  // pi / 180

// An exact sum hi + lo of a and b (Knuth's two-sum).
inline void two_sum(double a, double b, double &hi, double &lo) {
    hi = a + b;
    const double b_part = hi - a;
    lo = (a - (hi - b_part)) + (b - b_part);
}

// The sine (Cosine false) or cosine of the radian angle x = r * pi/180 when
// r lies within about 4e-7 degrees of a non-zero multiple n of 90 (a
// reduced angle of -180 or -270, say): there the result is ±1 or ±(x - n *
// pi/2), and a radian function that reduces with a short pi (the x87-based
// ones of some C libraries) keeps few correct bits of that remainder. The
// remainder is formed with pi/2 in four parts, the first three short enough
// that their multiples by n are exact, and the result is rounded once, so
// that it is the correctly rounded value on every target. False when r is
// not that near a multiple of 90.
template <bool Cosine>
inline bool near_quadrant(double r, double x, double &result) {
    constexpr double kHalfPi1 = 1.57079632673412561417e+00;  // 33 bits
    constexpr double kHalfPi2 = 6.07710050630396597660e-11;  // 33 bits
    constexpr double kHalfPi3 = 2.02226624871116645580e-21;  // 33 bits
    constexpr double kHalfPi4 = 8.47842766036889956997e-32;
    if (!(r > -360.0 && r < 360.0)) return false;
    const double quarters = r / 90.0;
    const int n = quarters >= 0.0 ? static_cast<int>(quarters + 0.5) : -static_cast<int>(0.5 - quarters);
    if (n == 0) return false;
    const double a = x - n * kHalfPi1;  // exact: x is near n * kHalfPi1
    double hi, lo1, lo2;
    two_sum(a, -n * kHalfPi2, hi, lo1);
    two_sum(hi, -n * kHalfPi3, hi, lo2);
    const double lo = lo1 + lo2 - n * kHalfPi4;
    // Below 2^-27 the sine of the remainder y is y - y^3/6 and its cosine
    // rounds to 1.
    if (!(hi > -0x1p-27 && hi < 0x1p-27)) return false;
    const double sine = hi + (lo - hi * hi * hi / 6.0);
    switch ((n + 4 + (Cosine ? 1 : 0)) % 4) {
        case 0: result = sine; break;
        case 1: result = 1.0; break;
        case 2: result = -sine; break;
        default: result = -1.0; break;
    }
    return true;
}

// SIND and COSD reduce with fmod(x, 360); a reduced angle of exactly 0, 90,
// 180 or 270 gives the exact value, others go through the radian function
// (by way of near_quadrant next to the other multiples of 90).
template <typename R>
inline R k_sind(double x) {
    OperationScope scope(kOpSin);
    double r = platform::math_call(MathFunction::Fmod, x, 360.0);
    if (r == 0.0 || r == 180.0) return R(0);
    if (r == 90.0) return R(1);
    if (r == 270.0) return R(-1);
    double near = 0.0;
    if (near_quadrant<false>(r, r * kRadiansPerDegree, near)) return R(near);
    return R(platform::math_call(MathFunction::Sin, r * kRadiansPerDegree, 0.0));
}
template <typename R>
inline R k_cosd(double x) {
    OperationScope scope(kOpCos);
    double r = platform::math_call(MathFunction::Fmod, x, 360.0);
    if (r == 0.0) return R(1);
    if (r == 90.0 || r == 270.0) return R(0);
    if (r == 180.0) return R(-1);
    double near = 0.0;
    if (near_quadrant<true>(r, r * kRadiansPerDegree, near)) return R(near);
    return R(platform::math_call(MathFunction::Cos, r * kRadiansPerDegree, 0.0));
}
template <typename R>
inline R k_tand(double x) {
    OperationScope scope(kOpTan);
    return R(platform::math_call(MathFunction::Tan, x * kRadiansPerDegree, 0.0));
}
template <typename R, int32_t Operation>
inline R inverse_degrees(double x, double y = 0.0) {
    OperationScope scope(Operation);
    return R(platform::math_call(function_of(Operation), x, y) / kRadiansPerDegree);
}
template <typename R> inline R k_asind(double x) { return inverse_degrees<R, kOpAsin>(x); }
template <typename R> inline R k_acosd(double x) { return inverse_degrees<R, kOpAcos>(x); }
template <typename R> inline R k_atand(double x) { return inverse_degrees<R, kOpAtan>(x); }
template <typename R> inline R k_atan2d(double y, double x) { return inverse_degrees<R, kOpAtan2>(y, x); }

// ------------------------------------------------------------- conversions

inline constexpr int16_t kIndefiniteShort = INT16_MIN;

// The integer of a value truncated toward zero, or the indefinite integer
// of the kind (the most negative value) when it does not fit or is a NaN.
template <typename I>
inline I to_integer(double t) {
    if constexpr (sizeof(I) == 2) return t > -32769.0 && t < 32768.0 ? I(t) : kIndefiniteShort;
    return to_int32(t);
}

}  // namespace tvkrmd::math::kernels
