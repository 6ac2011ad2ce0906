// Ordering of two strings with the shorter one extended by a pad character:
// the common prefix is compared, then the rest of the longer string against
// the pad, stopping at the first difference. The kernel compares bytes as
// unsigned values; the lexical intrinsics as signed 8-bit values, so that
// codes 128 to 255 order below the blank.
#pragma once
#include "kel/string_scan.hpp"

namespace tvkrmd::kel {

template <bool Signed>
inline int byte_difference(unsigned char a, unsigned char b) {
    if constexpr (Signed) return static_cast<signed char>(a) - static_cast<signed char>(b);
    return static_cast<int>(a) - static_cast<int>(b);
}

// Whether the rest of the longer string, after the common part, is all pad.
inline bool tail_is_pad(const unsigned char *a, uint32_t la, const unsigned char *b, uint32_t lb, unsigned char pad) {
    if (la > lb) return first_not(a + lb, la - lb, pad) == la - lb;
    return first_not(b + la, lb - la, pad) == lb - la;
}

// Equality after padding: the C library's vector compare of the common part
// (no position needed), then the tail.
inline bool padded_equal(const unsigned char *a, uint32_t la, const unsigned char *b, uint32_t lb, unsigned char pad) {
    uint32_t common = la < lb ? la : lb;
    if (common != 0 && std::memcmp(a, b, common) != 0) return false;
    return tail_is_pad(a, la, b, lb, pad);
}

// Negative, zero or positive as a is below, equal to or above b.
template <bool Signed>
inline int padded_order(const unsigned char *a, uint32_t la, const unsigned char *b, uint32_t lb, unsigned char pad) {
    uint32_t common = la < lb ? la : lb;
    uint32_t at = first_difference(a, b, common);
    if (at < common) return byte_difference<Signed>(a[at], b[at]);
    if (la > lb) {
        uint32_t rest = first_not(a + common, la - common, pad);
        return rest < la - common ? byte_difference<Signed>(a[common + rest], pad) : 0;
    }
    if (lb > la) {
        uint32_t rest = first_not(b + common, lb - common, pad);
        return rest < lb - common ? byte_difference<Signed>(pad, b[common + rest]) : 0;
    }
    return 0;
}

}  // namespace tvkrmd::kel
