// Scanning helpers of the string kernel: the first position where two byte
// strings differ, the first byte that is not a given one, and a 256-bit set
// of byte values. They work sixteen bytes at a time where SSE2 exists (both
// targets have it) and eight otherwise, so that the comparisons and blank
// checks of CHARACTER data make no call per character.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "cvt/cvt_swar.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvkrmd::kel {

// A length as the kernel reads it: zero or less is empty.
inline uint32_t length_of(int32_t len) { return len > 0 ? static_cast<uint32_t>(len) : 0u; }

// Eight bytes as one word, the first in the lowest byte (the shared word
// helper, which also refuses a big-endian host).
inline uint64_t load64(const unsigned char *p) { return cvt::swar::load8(reinterpret_cast<const char *>(p)); }

// Index of the lowest nonzero byte of a nonzero word.
inline uint32_t lowest_byte(uint64_t nonzero) { return static_cast<uint32_t>(std::countr_zero(nonzero)) >> 3; }

#if defined(__SSE2__)
// Bit k set when a[k] == b[k], for k < 16.
inline uint32_t equal_mask16(const unsigned char *a, const unsigned char *b) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}
#endif

// First i < n with a[i] != b[i], or n.
inline uint32_t first_difference(const unsigned char *a, const unsigned char *b, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 32 <= n; i += 32) {
        uint32_t same = equal_mask16(a + i, b + i) | equal_mask16(a + i + 16, b + i + 16) << 16;
        if (same != 0xFFFFFFFFu) return i + static_cast<uint32_t>(std::countr_zero(~same));
    }
    for (; i + 16 <= n; i += 16) {
        uint32_t same = equal_mask16(a + i, b + i);
        if (same != 0xFFFFu) return i + static_cast<uint32_t>(std::countr_zero(~same));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t diff = load64(a + i) ^ load64(b + i);
        if (diff) return i + lowest_byte(diff);
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return i;
    return n;
}

// First i < n with p[i] != byte, or n.
inline uint32_t first_not(const unsigned char *p, uint32_t n, unsigned char byte) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(static_cast<char>(byte));
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, want)));
        if (same != 0xFFFFu) return i + static_cast<uint32_t>(std::countr_zero(~same));
    }
#endif
    const uint64_t spread = cvt::swar::kOnes * byte;
    for (; i + 8 <= n; i += 8) {
        uint64_t diff = load64(p + i) ^ spread;
        if (diff) return i + lowest_byte(diff);
    }
    for (; i < n; ++i)
        if (p[i] != byte) return i;
    return n;
}

// Length of p[0..n) without the trailing bytes equal to `byte`.
inline uint32_t trimmed_length(const unsigned char *p, uint32_t n, unsigned char byte) {
    const uint64_t spread = cvt::swar::kOnes * byte;
    while (n >= 8) {
        uint64_t diff = load64(p + n - 8) ^ spread;
        if (diff) return n - (static_cast<uint32_t>(std::countl_zero(diff)) >> 3);
        n -= 8;
    }
    while (n > 0 && p[n - 1] == byte) --n;
    return n;
}

// The set of byte values of a string, indexed by the unsigned code.
struct ByteSet {
    uint32_t bits[8];
    bool has(unsigned char c) const { return (bits[c >> 5] >> (c & 31)) & 1u; }
};
inline ByteSet make_set(const unsigned char *set, uint32_t n) {
    ByteSet s{};
    for (uint32_t i = 0; i < n; ++i) s.bits[set[i] >> 5] |= 1u << (set[i] & 31);
    return s;
}

inline const unsigned char *bytes(const void *p) { return static_cast<const unsigned char *>(p); }

}  // namespace tvkrmd::kel
