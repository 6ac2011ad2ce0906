// NEAREST, SPACING, RRSPACING, SCALE, SETEXP, EXPONENT and FRACTION of
// REAL*4 and REAL*8, from the bit patterns: X = f * 2^e with 0.5 <= |f| < 1.
// Denormal arguments are decomposed exactly. An infinity or a NaN has no
// decomposition: EXPONENT gives the largest INTEGER*4, FRACTION, SPACING,
// RRSPACING and SETEXP a NaN.
#include <cstdint>
#include <limits>

#include "math/math_real.hpp"
#include "math/math_record.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

template <typename T>
struct Decomposed {
    T fraction;
    int32_t exponent;
};

template <typename T>
constexpr int kFractionBits = RealTraits<T>::kDigits - 1;
template <typename T>
constexpr int kBias = (1 << (RealTraits<T>::kExponentBits - 1)) - 1;

template <typename T>
bool is_finite(T x) {
    return (bits_of(x) & RealTraits<T>::kExponentMask) != RealTraits<T>::kExponentMask;
}

// X = f * 2^e for a finite nonzero X.
template <typename T>
Decomposed<T> decompose(T x) {
    using Tr = RealTraits<T>;
    using B = typename Tr::Bits;
    B b = bits_of(x);
    int biased = int((b & Tr::kExponentMask) >> kFractionBits<T>);
    B fraction = b & Tr::kFractionMask;
    int32_t e;
    if (biased == 0) {
        // Denormal: shift the leading one up to the implicit position.
        int shift = 0;
        while ((fraction & (B(1) << kFractionBits<T>)) == 0) {
            fraction <<= 1;
            ++shift;
        }
        fraction &= Tr::kFractionMask;
        e = 1 - kBias<T> - shift + 1;
    } else {
        e = biased - kBias<T> + 1;
    }
    // The fraction takes the biased exponent of 0.5 (bias - 1).
    B f = (b & Tr::kSignBit) | (B(kBias<T> - 1) << kFractionBits<T>) | fraction;
    return {from_bits<T>(f), e};
}

// X * 2^n for any n, rounded once (the steps stay exact until the last).
inline double scale_double(double x, int32_t n) {
    if (n > 1023) {
        x *= 0x1p1023;
        n -= 1023;
        if (n > 1023) {
            x *= 0x1p1023;
            n -= 1023;
            if (n > 1023) n = 1023;
        }
    } else if (n < -1022) {
        // 2^-969: scaled down but kept normal, so the last step rounds alone.
        x *= 0x1p-1022 * 0x1p53;
        n += 1022 - 53;
        if (n < -1022) {
            x *= 0x1p-1022 * 0x1p53;
            n += 1022 - 53;
            if (n < -1022) n = -1022;
        }
    }
    return x * from_bits<double>(uint64_t(int64_t(0x3FF) + n) << 52);
}

inline float scale_single(float x, int32_t n) {
    // Every REAL*4 times 2^n with |n| <= 400 is exact in double.
    if (n > 400) n = 400;
    if (n < -400) n = -400;
    return float(double(x) * from_bits<double>(uint64_t(int64_t(0x3FF) + n) << 52));
}

inline float scale_of(float x, int32_t n) { return scale_single(x, n); }
inline double scale_of(double x, int32_t n) { return scale_double(x, n); }

template <typename T>
T power_of_two(int32_t n) {
    return scale_of(T(1), n);
}

template <typename T>
int32_t exponent_of(T x) {
    if (x == T(0)) return 0;
    if (!is_finite(x)) return std::numeric_limits<int32_t>::max();
    return decompose(x).exponent;
}

template <typename T>
T fraction_of(T x) {
    if (x == T(0)) return x;
    if (!is_finite(x)) return std::numeric_limits<T>::quiet_NaN();
    return decompose(x).fraction;
}

template <typename T>
T spacing_of(T x) {
    using Tr = RealTraits<T>;
    if (!is_finite(x)) return std::numeric_limits<T>::quiet_NaN();
    int32_t e = x == T(0) ? Tr::kMinExponent : exponent_of(x) - (Tr::kDigits - 1);
    if (e < Tr::kMinExponent) e = Tr::kMinExponent;
    return power_of_two<T>(e - 1);
}

template <typename T>
T rrspacing_of(T x) {
    if (x == T(0)) return T(0);
    if (!is_finite(x)) return std::numeric_limits<T>::quiet_NaN();
    return scale_of(magnitude(decompose(x).fraction), RealTraits<T>::kDigits);
}

template <typename T>
T setexp_of(T x, int32_t n) {
    if (x == T(0)) return x;
    if (!is_finite(x)) return std::numeric_limits<T>::quiet_NaN();
    return scale_of(decompose(x).fraction, n);
}

template <typename T>
T nearest_of(T x, T s) {
    using Tr = RealTraits<T>;
    using B = typename Tr::Bits;
    if (s == T(0)) raise_math_status(kStatusNearestZero);
    const bool up = s > T(0);  // a zero S counts as negative
    if (is_nan(x)) return x;
    if (x == T(0)) return up ? std::numeric_limits<T>::min() : -std::numeric_limits<T>::min();
    const T huge = std::numeric_limits<T>::max();
    if ((up && x == huge) || (!up && x == -huge)) return x + x;
    // An infinity toward itself stays (its bit pattern plus one is a NaN).
    if (!is_finite(x) && (x > T(0)) == up) return x;
    if constexpr (sizeof(T) == sizeof(double)) {
        if (!up && x == std::numeric_limits<T>::min()) return T(0);
    }
    B b = bits_of(x);
    const bool away_from_zero = (x > T(0)) == up;
    return from_bits<T>(away_from_zero ? b + 1 : b - 1);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

#define TVKRMD_DEFINE_INQUIRY(k, T)                                                              \
    TVKRMD_API T nearest_##k(const T *x, const T *s) { return m::nearest_of(*x, *s); }           \
    TVKRMD_API T spacing_##k(const T *x) { return m::spacing_of(*x); }                           \
    TVKRMD_API T rrspacing_##k(const T *x) { return m::rrspacing_of(*x); }                       \
    TVKRMD_API T scale_##k(const T *x, const int32_t *i) { return m::scale_of(*x, *i); }         \
    TVKRMD_API T setexp_##k(const T *x, const int32_t *i) { return m::setexp_of(*x, *i); }       \
    TVKRMD_API int32_t exponent_##k(const T *x) { return m::exponent_of(*x); }                   \
    TVKRMD_API T fraction_##k(const T *x) { return m::fraction_of(*x); }
TVKRMD_DEFINE_INQUIRY(r, float)
TVKRMD_DEFINE_INQUIRY(d, double)
