// ABS, AINT, ANINT, NINT, FLOOR, SIGN, DIM, DPROD and the parts of a
// COMPLEX*8. Rounding is exact (no x + 0.5 before a floor, which rounds in
// double); integer magnitudes and differences wrap as the hardware does
// (ABS of the most negative value is that value) instead of overflowing.
#include <cstdint>

#include "math/math_real.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

template <typename T>
inline T integer_abs(T x) {
    using U = std::make_unsigned_t<T>;
    U u = U(x);
    return T(x < 0 ? U(0) - u : u);
}

// |x| when y >= 0 (a negative zero y counts as >= 0, and so does a NaN),
// -|x| when y < 0.
template <typename T>
inline T real_sign(T x, T y) {
    T m = magnitude(x);
    return y < 0 ? -m : m;
}

template <typename T>
inline T integer_sign(T x, T y) {
    using U = std::make_unsigned_t<T>;
    U m = U(integer_abs(x));
    return T(y < 0 ? U(0) - m : m);
}

template <typename T>
inline T real_dim(T x, T y) {
    return x > y ? x - y : T(0);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

TVKRMD_API float abs_r(const float *x) { return m::magnitude(*x); }
TVKRMD_API double abs_d(const double *x) { return m::magnitude(*x); }
TVKRMD_API float aint_r(const float *x) { return m::truncate(*x); }
TVKRMD_API double aint_d(const double *x) { return m::truncate(*x); }
TVKRMD_API float anint_r(const float *x) { return m::round_half_away(*x); }
TVKRMD_API double anint_d(const double *x) { return m::round_half_away(*x); }
TVKRMD_API int32_t nint_r(const float *x) { return m::to_int32(m::round_half_away(*x)); }
TVKRMD_API int32_t nint_d(const double *x) { return m::to_int32(m::round_half_away(*x)); }
TVKRMD_API int32_t nint_r_i(float x) { return m::to_int32(m::round_half_away(x)); }
TVKRMD_API int32_t nint_d_i(double x) { return m::to_int32(m::round_half_away(x)); }
TVKRMD_API int32_t floor_r(const float *x) { return m::to_int32(m::round_down(*x)); }
TVKRMD_API int32_t floor_d(const double *x) { return m::to_int32(m::round_down(*x)); }
TVKRMD_API float sign_r(const float *x, const float *y) { return m::real_sign(*x, *y); }
TVKRMD_API double sign_d(const double *x, const double *y) { return m::real_sign(*x, *y); }
TVKRMD_API float dim_r(const float *x, const float *y) { return m::real_dim(*x, *y); }
TVKRMD_API double dim_d(const double *x, const double *y) { return m::real_dim(*x, *y); }
TVKRMD_API int32_t dim_i(const int32_t *x, const int32_t *y) {
    return *x > *y ? int32_t(uint32_t(*x) - uint32_t(*y)) : 0;
}
TVKRMD_API double dprod(const float *x, const float *y) { return double(*x) * double(*y); }

#define TVKRMD_DEFINE_INTEGER_KIND(k, T)                                               \
    TVKRMD_API T abs_##k(const T *x) { return m::integer_abs(*x); }                      \
    TVKRMD_API T sign_##k(const T *x, const T *y) { return m::integer_sign(*x, *y); }
TVKRMD_MATH_INTEGER_KINDS(TVKRMD_DEFINE_INTEGER_KIND)
#undef TVKRMD_DEFINE_INTEGER_KIND

TVKRMD_API float aimag_r(const tvkrmd_complex8 *z) { return z->im; }
TVKRMD_API uint64_t conjg_r(const tvkrmd_complex8 *z) { return tvkrmd_c8_bits({z->re, -z->im}); }
TVKRMD_API tvkrmd_complex8 *conjg_r1(tvkrmd_complex8 *result, const tvkrmd_complex8 *z) {
    *result = {z->re, -z->im};
    return result;
}
