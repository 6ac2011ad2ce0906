// Exact arithmetic shared by the digit generator and the reader: the table of
// 128-bit powers of ten and a small fixed-size big integer of 32-bit words.
#pragma once
#include <cstdint>
#include <cstring>

namespace tvkrmd::cvt::exact {

// 10^q ~= (hi * 2^64 + lo) * 2^exp with the top bit of hi set; the fraction is
// rounded down, and exact for 0 <= q <= 55.
struct Pow10 {
    uint64_t hi;
    uint64_t lo;
    int32_t exp;
};
inline constexpr int kPow10Min = -350;
inline constexpr int kPow10Max = 350;
inline constexpr int kPow10ExactMax = 55;
extern const Pow10 kPow10Table[kPow10Max - kPow10Min + 1];
inline const Pow10 &pow10(int q) { return kPow10Table[q - kPow10Min]; }

// Exact doubles 10^0 .. 10^22.
extern const double kExactPow10[23];

#if defined(__SIZEOF_INT128__)
using u128 = unsigned __int128;
#else
// A 32-bit target has no 128-bit integer type: the operations the
// conversions use, on two 64-bit halves, with the same wrap-around.
struct u128 {
    uint64_t lo = 0, hi = 0;
    constexpr u128() = default;
    constexpr u128(uint64_t v) : lo(v) {}  // NOLINT: converts as the built-in type does
    constexpr u128(uint64_t h, uint64_t l) : lo(l), hi(h) {}
    constexpr explicit operator uint64_t() const { return lo; }
    constexpr explicit operator uint32_t() const { return static_cast<uint32_t>(lo); }
    constexpr explicit operator bool() const { return (lo | hi) != 0; }

    friend constexpr u128 operator+(u128 a, u128 b) {
        uint64_t lo = a.lo + b.lo;
        return u128(a.hi + b.hi + (lo < a.lo ? 1 : 0), lo);
    }
    friend constexpr u128 operator-(u128 a, u128 b) {
        return u128(a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo);
    }
    // The full product of two 64-bit values, from 32-bit pieces.
    static constexpr u128 mul64(uint64_t a, uint64_t b) {
        const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32, b0 = static_cast<uint32_t>(b), b1 = b >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
        return u128(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | static_cast<uint32_t>(p00));
    }
    friend constexpr u128 operator*(u128 a, u128 b) {
        u128 r = mul64(a.lo, b.lo);
        r.hi += a.lo * b.hi + a.hi * b.lo;
        return r;
    }
    friend constexpr u128 operator<<(u128 a, int n) {
        if (n == 0) return a;
        if (n >= 128) return u128();
        if (n >= 64) return u128(a.lo << (n - 64), 0);
        return u128((a.hi << n) | (a.lo >> (64 - n)), a.lo << n);
    }
    friend constexpr u128 operator>>(u128 a, int n) {
        if (n == 0) return a;
        if (n >= 128) return u128();
        if (n >= 64) return u128(0, a.hi >> (n - 64));
        return u128(a.hi >> n, (a.lo >> n) | (a.hi << (64 - n)));
    }
    friend constexpr u128 operator|(u128 a, u128 b) { return u128(a.hi | b.hi, a.lo | b.lo); }
    friend constexpr u128 operator&(u128 a, u128 b) { return u128(a.hi & b.hi, a.lo & b.lo); }
    constexpr u128 &operator+=(u128 b) { return *this = *this + b; }
    constexpr u128 &operator<<=(int n) { return *this = *this << n; }
    constexpr u128 &operator>>=(int n) { return *this = *this >> n; }
    friend constexpr bool operator==(u128 a, u128 b) { return a.lo == b.lo && a.hi == b.hi; }
    friend constexpr bool operator<(u128 a, u128 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
    friend constexpr bool operator>(u128 a, u128 b) { return b < a; }
    friend constexpr bool operator<=(u128 a, u128 b) { return !(b < a); }
    friend constexpr bool operator>=(u128 a, u128 b) { return !(a < b); }
};
#endif

inline int clz64(uint64_t v) { return __builtin_clzll(v); }
inline int clz128(u128 v) {
    uint64_t hi = static_cast<uint64_t>(v >> 64);
    return hi ? clz64(hi) : 64 + clz64(static_cast<uint64_t>(v));
}

// Unsigned integer of up to kWords 32-bit words, least significant first.
// Large enough for every product the conversions form (below 2^1400).
struct Big {
    static constexpr int kWords = 64;
    uint32_t w[kWords];
    int n;  // words in use; w[n-1] != 0 unless n == 0

    void set(u128 v) {
        n = 0;
        while (v) {
            w[n++] = static_cast<uint32_t>(v);
            v >>= 32;
        }
    }
    bool is_zero() const { return n == 0; }
    void trim() {
        while (n > 0 && w[n - 1] == 0) --n;
    }
    void mul_small(uint32_t m) {
        uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            uint64_t p = static_cast<uint64_t>(w[i]) * m + carry;
            w[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry) w[n++] = static_cast<uint32_t>(carry);
    }
    void mul_pow10(int k) {
        static constexpr uint32_t kSmall[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                1000000000};
        for (; k >= 9; k -= 9) mul_small(kSmall[9]);
        if (k > 0) mul_small(kSmall[k]);
    }
    void shl(int bits) {
        if (n == 0 || bits == 0) return;
        int words = bits / 32, s = bits % 32;
        if (s) {
            uint32_t carry = 0;
            for (int i = 0; i < n; ++i) {
                uint32_t v = w[i];
                w[i] = (v << s) | carry;
                carry = v >> (32 - s);
            }
            if (carry) w[n++] = carry;
        }
        if (words) {
            std::memmove(w + words, w, sizeof(uint32_t) * n);
            std::memset(w, 0, sizeof(uint32_t) * words);
            n += words;
        }
    }
    // Divides by d (nonzero), returns the remainder.
    uint32_t divmod_small(uint32_t d) {
        uint64_t rem = 0;
        for (int i = n - 1; i >= 0; --i) {
            uint64_t cur = (rem << 32) | w[i];
            w[i] = static_cast<uint32_t>(cur / d);
            rem = cur % d;
        }
        trim();
        return static_cast<uint32_t>(rem);
    }
    // Removes and returns the bits at and above bit `s` (the caller keeps
    // them below 2^32).
    uint32_t take_high(int s) {
        int word = s / 32, bit = s % 32;
        if (word >= n) return 0;
        uint64_t hi = 0;
        for (int i = n - 1; i >= word; --i) hi = (hi << 32) | w[i];
        uint32_t result = static_cast<uint32_t>(hi >> bit);
        w[word] &= bit ? ((1u << bit) - 1) : 0;
        n = word + 1;
        trim();
        return result;
    }
};

inline int compare(const Big &a, const Big &b) {
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

}  // namespace tvkrmd::cvt::exact
