// The _FX and _FXI procedures, generated from the tables of
// tvkrmd/intrinsic_families.h. Every row defines both twins through
// TVKRMD_FX_PAIR, whose body is written once and sees kChecked: true in the
// _FX entry (the checked _FI kernel), false in the _FXI entry (the
// unchecked _FII kernel). Rows without a kernel compute the same thing in
// both. Integer forms work in the width of the form (16 or 32 bits) with
// every shift count decided before it is applied.
#include <type_traits>

#include "math/intrinsic_kernels.hpp"
#include "math/math_bits.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/intrinsic_families.h"

namespace tvkrmd::math::kernels {
namespace {

inline Complex widen(const tvkrmd_complex8 &z) { return {double(z.re), double(z.im)}; }
inline Complex widen(const tvkrmd_complex16 &z) { return {z.re, z.im}; }

// A complex result stored in its type; the checked COMPLEX*8 form reports a
// part that overflows only in the rounding to single.
template <bool Checked>
inline tvkrmd_complex8 *deliver(tvkrmd_complex8 *out, const Complex &z) {
    if constexpr (Checked) store_checked(out, z);
    else store(out, z);
    return out;
}
template <bool>
inline tvkrmd_complex16 *deliver(tvkrmd_complex16 *out, const Complex &z) {
    store(out, z);
    return out;
}

// ---------------------------------------------------- plain real and complex

template <typename T> inline T real_abs(T x) { return magnitude(x); }
inline float complex_abs(const tvkrmd_complex8 &z) { return float(k_cabs(widen(z))); }
inline double complex_abs(const tvkrmd_complex16 &z) { return k_cabs(widen(z)); }
inline float imaginary_part(const tvkrmd_complex8 &z) { return z.im; }
inline double imaginary_part(const tvkrmd_complex16 &z) { return z.im; }
inline float real_part(const tvkrmd_complex8 &z) { return z.re; }
inline double real_part(const tvkrmd_complex16 &z) { return z.re; }
template <bool> inline Complex k_conjugate(const Complex &z) { return {z.re, -z.im}; }

// ------------------------------------------------------------- conversions

template <typename R, typename A> inline R to_real(A a) { return R(a); }
template <typename R> inline R chop(double x) { return to_integer<R>(truncate(x)); }
template <typename R> inline R round_nearest(double x) { return to_integer<R>(round_half_away(x)); }

// ------------------------------------------------------ integer intrinsics

template <typename T> using Bits = std::make_unsigned_t<T>;
template <typename T> inline constexpr int32_t kWidth = int32_t(sizeof(T) * 8);
// A count's magnitude without overflow for the most negative value.
inline uint32_t count_magnitude(int32_t c) { return c < 0 ? 0u - uint32_t(c) : uint32_t(c); }

template <typename T> inline T integer_abs(T a) { return T(a < 0 ? Bits<T>(0u - Bits<T>(a)) : Bits<T>(a)); }
template <typename T> inline T bit_not(T a) { return T(~Bits<T>(a)); }
// |a| with the sign of b, b = 0 counting as positive: a when the sign bits
// agree, else -a (wrapping, as the hardware negates).
template <typename T> inline T integer_sign(T a, T b) { return (a < 0) == (b < 0) ? a : T(0u - Bits<T>(a)); }
// max(a - b, 0) of the wrapped difference.
template <typename T> inline T integer_dim(T a, T b) {
    T d = T(Bits<T>(a) - Bits<T>(b));
    return d > 0 ? d : T(0);
}
// The signed remainder (the sign of the dividend). A zero divisor raises the
// processor's integer divide exception; the most negative value by -1 has
// remainder 0, which the hardware division would trap on.
template <typename T> inline T integer_mod(T a, T b) {
    if (b == 0) {
        platform::raise_exception(platform::kExceptionIntDivideByZero, 0, 0, nullptr);
        return 0;
    }
    if (b == -1) return 0;
    return T(a % b);
}
template <typename T> inline T bit_and(T a, T b) { return T(a & b); }
template <typename T> inline T bit_or(T a, T b) { return T(a | b); }
template <typename T> inline T bit_eor(T a, T b) { return T(a ^ b); }

inline bool inside(int32_t pos, int32_t width) { return uint32_t(pos) < uint32_t(width); }
template <typename T> inline T bit_test(T a, T pos) {
    return inside(pos, kWidth<T>) && ((Bits<T>(a) >> pos) & 1u) != 0 ? T(-1) : T(0);
}
template <typename T> inline T bit_set(T a, T pos) {
    return inside(pos, kWidth<T>) ? T(Bits<T>(a) | Bits<T>(1u << pos)) : a;
}
template <typename T> inline T bit_clear(T a, T pos) {
    return inside(pos, kWidth<T>) ? T(Bits<T>(a) & Bits<T>(~(1u << pos))) : a;
}
template <typename T> inline T bit_change(T a, T pos) {
    return inside(pos, kWidth<T>) ? T(Bits<T>(a) ^ Bits<T>(1u << pos)) : a;
}
// ISHFT, ISHL: logical shift left for a positive count, right for a negative
// one; a count of the width or more in magnitude gives 0.
template <typename T> inline T shift_logical(T a, T shift) {
    const uint32_t n = count_magnitude(shift);
    if (n >= uint32_t(kWidth<T>)) return 0;
    const uint32_t w = Bits<T>(a);
    return T(Bits<T>(shift > 0 ? w << n : w >> n));
}
// ISHA: arithmetic to the right; a count of the width or more leaves 0 to
// the left and the sign (0 or -1) to the right.
template <typename T> inline T shift_arithmetic(T a, T shift) {
    const uint32_t n = count_magnitude(shift);
    if (shift > 0) return n >= uint32_t(kWidth<T>) ? T(0) : T(Bits<T>(uint32_t(Bits<T>(a)) << n));
    if (n >= uint32_t(kWidth<T>)) return a < 0 ? T(-1) : T(0);
    return T(int32_t(a) >> n);
}
// ISHC: the ISHFTC routine over the whole word.
template <typename T> inline T shift_circular(T a, T shift) {
    return T(general_ishftc(int32_t(a), int32_t(shift), kWidth<T>, kWidth<T>));
}
// IBITS: the word shifted right logically (0 from position 32 up), then
// len low bits (all from 32 up, none for len <= 0).
template <typename T> inline T bit_field(T a, T pos, T len) {
    const uint32_t w = Bits<T>(a);
    const uint32_t shifted = uint32_t(pos) < 32u ? w >> pos : 0u;
    const uint32_t mask = len <= 0 ? 0u : kLowMask[len < 32 ? len : 32];
    return T(Bits<T>(shifted & mask));
}

}  // namespace
}  // namespace tvkrmd::math::kernels

namespace k = tvkrmd::math::kernels;

// Both twins of a row, with the body written once.
#define TVKRMD_FX_PAIR(NAME, R, PARAMS, ...)                      \
    TVKRMD_API R TVKRMD_CALLEE_POPS _FX##NAME PARAMS {            \
        [[maybe_unused]] constexpr bool kChecked = true;          \
        return __VA_ARGS__;                                       \
    }                                                             \
    TVKRMD_API R TVKRMD_CALLEE_POPS _FXI##NAME PARAMS {           \
        [[maybe_unused]] constexpr bool kChecked = false;         \
        return __VA_ARGS__;                                       \
    }

#define TVKRMD_DEFINE_FX_REAL_UNARY(s, d, kernel)                                       \
    TVKRMD_FX_PAIR(s, float, (const float *x), k::k_##kernel<kChecked, float>(*x))       \
    TVKRMD_FX_PAIR(d, double, (const double *x), k::k_##kernel<kChecked, double>(*x))
// The library-backed kernels of the same rows, reached by their operation.
#define TVKRMD_DEFINE_FI_LIBRARY_KERNEL(name, code)                         \
    namespace tvkrmd::math::kernels {                                      \
    template <bool Checked, typename R>                                    \
    inline R k_##name(double x) {                                          \
        return library_unary<Checked, R, code>(x);                         \
    }                                                                      \
    }
TVKRMD_FI_LIBRARY_UNARY(TVKRMD_DEFINE_FI_LIBRARY_KERNEL)
#undef TVKRMD_DEFINE_FI_LIBRARY_KERNEL
TVKRMD_FX_REAL_UNARY(TVKRMD_DEFINE_FX_REAL_UNARY)
#undef TVKRMD_DEFINE_FX_REAL_UNARY

#define TVKRMD_DEFINE_FX_REAL_BINARY(s, d, kernel)                                                         \
    TVKRMD_FX_PAIR(s, float, (const float *x, const float *y), k::k_##kernel<kChecked, float>(*x, *y))     \
    TVKRMD_FX_PAIR(d, double, (const double *x, const double *y), k::k_##kernel<kChecked, double>(*x, *y))
TVKRMD_FX_REAL_BINARY(TVKRMD_DEFINE_FX_REAL_BINARY)
#undef TVKRMD_DEFINE_FX_REAL_BINARY

#define TVKRMD_DEFINE_FX_DEGREE_UNARY(s, d, single, dbl)                          \
    TVKRMD_FX_PAIR(s, float, (const float *x), k::k_##single<float>(*x))          \
    TVKRMD_FX_PAIR(d, double, (const double *x), k::k_##single<double>(*x))
TVKRMD_FX_DEGREE_UNARY(TVKRMD_DEFINE_FX_DEGREE_UNARY)
#undef TVKRMD_DEFINE_FX_DEGREE_UNARY
#define TVKRMD_DEFINE_FX_DEGREE_BINARY(s, d, single, dbl)                                          \
    TVKRMD_FX_PAIR(s, float, (const float *y, const float *x), k::k_##single<float>(*y, *x))       \
    TVKRMD_FX_PAIR(d, double, (const double *y, const double *x), k::k_##single<double>(*y, *x))
TVKRMD_FX_DEGREE_BINARY(TVKRMD_DEFINE_FX_DEGREE_BINARY)
#undef TVKRMD_DEFINE_FX_DEGREE_BINARY

#define TVKRMD_DEFINE_FX_COMPLEX_UNARY(c, cd, kernel)                                                    \
    TVKRMD_FX_PAIR(c, tvkrmd_complex8 *, (tvkrmd_complex8 * result, const tvkrmd_complex8 *z),         \
                   k::deliver<kChecked>(result, k::k_##kernel<kChecked>(k::widen(*z))))                 \
    TVKRMD_FX_PAIR(cd, tvkrmd_complex16 *, (tvkrmd_complex16 * result, const tvkrmd_complex16 *z),     \
                   k::deliver<kChecked>(result, k::k_##kernel<kChecked>(k::widen(*z))))
TVKRMD_FX_COMPLEX_UNARY(TVKRMD_DEFINE_FX_COMPLEX_UNARY)
TVKRMD_DEFINE_FX_COMPLEX_UNARY(CONJG, DCONJG, conjugate)
#undef TVKRMD_DEFINE_FX_COMPLEX_UNARY

#define TVKRMD_DEFINE_FX_INTEGER_UNARY(name, fn)                                  \
    TVKRMD_FX_PAIR(name##2, int16_t, (const int16_t *a), k::fn<int16_t>(*a))      \
    TVKRMD_FX_PAIR(name##4, int32_t, (const int32_t *a), k::fn<int32_t>(*a))
TVKRMD_FX_INTEGER_UNARY(TVKRMD_DEFINE_FX_INTEGER_UNARY)
#undef TVKRMD_DEFINE_FX_INTEGER_UNARY
#define TVKRMD_DEFINE_FX_INTEGER_BINARY(name, fn)                                                     \
    TVKRMD_FX_PAIR(name##2, int16_t, (const int16_t *a, const int16_t *b), k::fn<int16_t>(*a, *b))    \
    TVKRMD_FX_PAIR(name##4, int32_t, (const int32_t *a, const int32_t *b), k::fn<int32_t>(*a, *b))
TVKRMD_FX_INTEGER_BINARY(TVKRMD_DEFINE_FX_INTEGER_BINARY)
#undef TVKRMD_DEFINE_FX_INTEGER_BINARY
#define TVKRMD_DEFINE_FX_INTEGER_TERNARY(name, fn)                                                  \
    TVKRMD_FX_PAIR(name##2, int16_t, (const int16_t *a, const int16_t *b, const int16_t *c),        \
                   k::fn<int16_t>(*a, *b, *c))                                                      \
    TVKRMD_FX_PAIR(name##4, int32_t, (const int32_t *a, const int32_t *b, const int32_t *c),        \
                   k::fn<int32_t>(*a, *b, *c))
TVKRMD_FX_INTEGER_TERNARY(TVKRMD_DEFINE_FX_INTEGER_TERNARY)
#undef TVKRMD_DEFINE_FX_INTEGER_TERNARY

#define TVKRMD_DEFINE_FX_CONVERSION(name, R, A, fn) TVKRMD_FX_PAIR(name, R, (const A *x), k::fn<R>(*x))
#define TVKRMD_DEFINE_FX_PLAIN(name, R, A, fn) TVKRMD_FX_PAIR(name, R, (const A *x), k::fn(*x))
TVKRMD_FX_CONVERSIONS(TVKRMD_DEFINE_FX_CONVERSION)
TVKRMD_FX_PLAIN_UNARY(TVKRMD_DEFINE_FX_PLAIN)
#undef TVKRMD_DEFINE_FX_CONVERSION
#undef TVKRMD_DEFINE_FX_PLAIN

TVKRMD_FX_PAIR(DPROD, double, (const float *x, const float *y), double(*x) * double(*y))
