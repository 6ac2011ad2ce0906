// Complex arithmetic shared by the complex entries and the powers. Every
// complex operation computes in double precision; COMPLEX*8 results are
// rounded to single at the end.
#pragma once
#include "math/math_library.hpp"
#include "math/math_real.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {

struct Complex {
    double re;
    double im;
};

inline Complex widen(tvkrmd_complex8 z) { return {double(z.re), double(z.im)}; }
inline Complex widen(tvkrmd_complex16 z) { return {z.re, z.im}; }
inline Complex widen(float x) { return {double(x), 0.0}; }
inline Complex widen(double x) { return {x, 0.0}; }

inline bool is_finite(const Complex &z) {
    return z.re - z.re == 0.0 && z.im - z.im == 0.0;
}

// Stores a result in its type.
inline void store(tvkrmd_complex8 *out, const Complex &z) { *out = {float(z.re), float(z.im)}; }
inline void store(tvkrmd_complex16 *out, const Complex &z) { *out = {z.re, z.im}; }

// Stores the result of a library-based operation: a COMPLEX*8 part that
// becomes infinite only in the rounding to single is an overflow of the
// running operation.
void narrow_overflow(const Complex &z, const tvkrmd_complex8 &r);
inline void store_checked(tvkrmd_complex8 *out, const Complex &z) {
    store(out, z);
    if (is_finite(z) && !is_finite(widen(*out))) [[unlikely]] narrow_overflow(z, *out);
}
inline void store_checked(tvkrmd_complex16 *out, const Complex &z) { store(out, z); }

inline Complex multiply(const Complex &a, const Complex &b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Smith's division: the ratio of the smaller to the larger part of the
// divisor keeps the intermediate products in range.
inline Complex divide(const Complex &a, const Complex &b) {
    const double c = b.re, d = b.im;
    if (magnitude(c) >= magnitude(d)) {
        double r = d / c;
        double t = 1.0 / (c + r * d);
        return {(a.re + r * a.im) * t, (a.im - r * a.re) * t};
    }
    double r = c / d;
    double t = 1.0 / (r * c + d);
    return {(r * a.re + a.im) * t, (r * a.im - a.re) * t};
}

inline Complex reciprocal(const Complex &b) { return divide({1.0, 0.0}, b); }

// |a + ib| scaled by the larger part, so it neither overflows nor
// underflows where the result does not.
inline double complex_magnitude(const Complex &z) {
    double p = magnitude(z.re), q = magnitude(z.im);
    if (p == 0.0) return q;
    if (q == 0.0) return p;
    double larger = p > q ? p : q, smaller = p > q ? q : p;
    double ratio = smaller / larger;
    return larger * platform::math_call(MathFunction::Sqrt, 1.0 + ratio * ratio, 0.0);
}

// The complex elementary function of an operation code (kOpCsqrt, kOpCsin,
// kOpCcos, kOpCexp, kOpClog): its C calls checked under the running
// operation, or bare for the unchecked kernels.
template <int32_t Operation, bool Checked>
Complex evaluate(const Complex &z);

// The complex power z**w (a zero z gives (1, 0) for a zero w, else 0).
template <bool Checked>
Complex complex_power(const Complex &z, const Complex &w);

}  // namespace tvkrmd::math
