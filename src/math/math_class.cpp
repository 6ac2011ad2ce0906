// The floating-point class and the NaN test of REAL*4, REAL*8 and the
// 16-byte real, from the bits of the value. The 16-byte real is the IEEE
// quadruple format, little-endian: sign bit 127, 15 exponent bits, 112
// fraction bits of which bit 111 marks a quiet NaN.
#include <cstdint>
#include <cstring>

#include "math/math_real.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

enum FpClass : int32_t {
    kSignallingNan = 0, kQuietNan = 1, kPositiveInfinity = 2, kNegativeInfinity = 3, kPositiveNormal = 4,
    kNegativeNormal = 5, kPositiveDenormal = 6, kNegativeDenormal = 7, kPositiveZero = 8, kNegativeZero = 9,
};

// The class from the fields: all-ones exponent, zero exponent, quiet bit.
int32_t classify_fields(bool negative, bool exponent_all_ones, bool exponent_zero, bool fraction_zero,
                        bool quiet_bit) {
    const int32_t sign = negative ? 1 : 0;
    if (exponent_all_ones) {
        if (fraction_zero) return kPositiveInfinity + sign;
        return quiet_bit ? kQuietNan : kSignallingNan;
    }
    if (exponent_zero) return (fraction_zero ? kPositiveZero : kPositiveDenormal) + sign;
    return kPositiveNormal + sign;
}

template <typename T>
int32_t class_of(T x) {
    using Tr = RealTraits<T>;
    auto b = bits_of(x);
    auto exponent = b & Tr::kExponentMask;
    auto fraction = b & Tr::kFractionMask;
    auto quiet = (Tr::kFractionMask >> 1) + 1;
    return classify_fields((b & Tr::kSignBit) != 0, exponent == Tr::kExponentMask, exponent == 0, fraction == 0,
                           (fraction & quiet) != 0);
}

struct QuadFields {
    uint64_t low, high;
};

QuadFields quad_of(const void *x) {
    QuadFields q;
    std::memcpy(&q.low, x, 8);
    std::memcpy(&q.high, static_cast<const unsigned char *>(x) + 8, 8);
    return q;
}

constexpr uint64_t kQuadExponent = 0x7FFF000000000000ull;
constexpr uint64_t kQuadFractionHigh = 0x0000FFFFFFFFFFFFull;
constexpr uint64_t kQuadQuiet = 0x0000800000000000ull;

int32_t quad_class(const void *x) {
    QuadFields q = quad_of(x);
    uint64_t exponent = q.high & kQuadExponent;
    bool fraction_zero = (q.high & kQuadFractionHigh) == 0 && q.low == 0;
    return classify_fields((q.high >> 63) != 0, exponent == kQuadExponent, exponent == 0, fraction_zero,
                           (q.high & kQuadQuiet) != 0);
}

inline int32_t nan_flag(int32_t fp_class) { return fp_class <= kQuietNan ? -1 : 0; }

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_s_(const float *x) { return m::class_of(*x); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_t_(const double *x) { return m::class_of(*x); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_x_(const void *x) { return m::quad_class(x); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_s_(const float *x) { return m::nan_flag(m::class_of(*x)); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_t_(const double *x) { return m::nan_flag(m::class_of(*x)); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_x_(const void *x) { return m::nan_flag(m::quad_class(x)); }
