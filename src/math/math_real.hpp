// Bit-level helpers of the real kinds shared by the mathematics entries:
// the layout of REAL*4 and REAL*8, exact truncation and rounding without a
// library call, and the conversion to INTEGER*4 that gives the indefinite
// integer (0x80000000) for a NaN or an out-of-range value, as the hardware
// conversion does, instead of undefined behaviour.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tvkrmd::math {

template <typename T>
struct RealTraits;

template <>
struct RealTraits<float> {
    using Bits = uint32_t;
    using Signed = int32_t;
    static constexpr int kDigits = 24;        // significand bits
    static constexpr int kExponentBits = 8;
    static constexpr int kMinExponent = -125;  // EXPONENT of the smallest normal number
    static constexpr Bits kSignBit = 0x80000000u;
    static constexpr Bits kExponentMask = 0x7F800000u;
    static constexpr Bits kFractionMask = 0x007FFFFFu;
    static constexpr float kIntegralLimit = 0x1p23f;  // every |x| >= this is an integer
};

template <>
struct RealTraits<double> {
    using Bits = uint64_t;
    using Signed = int64_t;
    static constexpr int kDigits = 53;
    static constexpr int kExponentBits = 11;
    static constexpr int kMinExponent = -1021;
    static constexpr Bits kSignBit = 0x8000000000000000ull;
    static constexpr Bits kExponentMask = 0x7FF0000000000000ull;
    static constexpr Bits kFractionMask = 0x000FFFFFFFFFFFFFull;
    static constexpr double kIntegralLimit = 0x1p52;
};

template <typename T>
inline typename RealTraits<T>::Bits bits_of(T x) {
    typename RealTraits<T>::Bits b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

template <typename T>
inline T from_bits(typename RealTraits<T>::Bits b) {
    T x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

template <typename T>
inline bool is_nan(T x) {
    return x != x;
}

template <typename T>
inline T magnitude(T x) {
    return from_bits<T>(bits_of(x) & ~RealTraits<T>::kSignBit);
}

template <typename T>
inline T copy_sign(T magnitude_of, T sign_of) {
    using Tr = RealTraits<T>;
    return from_bits<T>((bits_of(magnitude_of) & ~Tr::kSignBit) | (bits_of(sign_of) & Tr::kSignBit));
}

// Truncation toward zero; a NaN, an infinity and an integer stay as they
// are, and the sign of a zero result is the argument's.
template <typename T>
inline T truncate(T x) {
    using Tr = RealTraits<T>;
    if (!(magnitude(x) < Tr::kIntegralLimit)) return x;
    return copy_sign(T(typename Tr::Signed(x)), x);
}

// Rounding to the nearest integer, halves away from zero, exactly: the
// fraction x - trunc(x) is exact, so it is compared with one half without a
// rounding of its own.
template <typename T>
inline T round_half_away(T x) {
    using Tr = RealTraits<T>;
    if (!(magnitude(x) < Tr::kIntegralLimit)) return x;
    T t = truncate(x);
    if (magnitude(x - t) >= T(0.5)) t += x < 0 ? T(-1) : T(1);
    return copy_sign(t, x);
}

template <typename T>
inline T round_down(T x) {
    T t = truncate(x);
    return t > x ? t - T(1) : t;
}

inline constexpr int32_t kIndefiniteInteger = std::numeric_limits<int32_t>::min();

// INTEGER*4 of a value truncated toward zero; the indefinite integer when
// the truncated value does not fit or x is a NaN.
inline int32_t to_int32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return int32_t(x);
    return kIndefiniteInteger;
}

}  // namespace tvkrmd::math
