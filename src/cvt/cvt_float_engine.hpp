// The machinery shared by every foreign-format conversion: each routine
// checks its options, unpacks the input into a sign, a binary exponent and a
// left-aligned 128-bit fraction, answers zero, infinity and invalid input at
// once, and otherwise rounds the fraction to the target's precision and packs
// it. The formats are template parameters so that every routine compiles to
// straight-line code for its pair. Only 64-bit integer arithmetic is used, so
// that the same code builds for 32-bit targets.
#pragma once
#include <cstdint>
#include <cstring>

#include "cvt/cvt_float.hpp"

namespace tvkrmd::cvt::foreign {

enum class Format : uint8_t { IeeeSingle, IeeeDouble, ZepF, ZepD, ZepG, ZepH, IbmShort, IbmLong, Cray };

enum class Kind : uint8_t { Zero, Infinity, Invalid, Finite };

// value = 0.(hi lo) x 2^exp, with the leading 1 in bit 63 of hi when finite.
struct Unpacked {
    uint64_t hi;
    uint64_t lo;
    int32_t exp;
    uint32_t negative;
    Kind kind;
};

// Layout facts of each format: total size, fraction bits kept (counting the
// leading bit), and the range of exp for a normal value. For IEEE formats
// min_exp is that of the smallest normal; denormals go below it.
struct FormatTraits {
    int size;
    int precision;
    int32_t min_exp;
    int32_t max_exp;
};

constexpr FormatTraits traits(Format f) {
    switch (f) {
    case Format::IeeeSingle: return {4, 24, -125, 128};
    case Format::IeeeDouble: return {8, 53, -1021, 1024};
    case Format::ZepF: return {4, 24, -127, 127};
    case Format::ZepD: return {8, 56, -127, 127};
    case Format::ZepG: return {8, 53, -1023, 1023};
    case Format::ZepH: return {16, 113, -16383, 16383};
    // IBM: 0.f x 16^(e-64) with e in 0..127; the binary exponent is four
    // times the hexadecimal one less the leading zero bits of the fraction.
    case Format::IbmShort: return {4, 24, -259, 252};
    case Format::IbmLong: return {8, 56, -259, 252};
    case Format::Cray: return {8, 48, 0x2000 - 16384, 0x5FFF - 16384};
    }
    return {0, 0, 0, 0};
}

constexpr bool is_ieee(Format f) { return f == Format::IeeeSingle || f == Format::IeeeDouble; }
constexpr bool is_zep(Format f) {
    return f == Format::ZepF || f == Format::ZepD || f == Format::ZepG || f == Format::ZepH;
}
constexpr bool is_ibm(Format f) { return f == Format::IbmShort || f == Format::IbmLong; }

// ---------------------------------------------------------------------------
// Byte order

inline constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline uint32_t load32(const void *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t load64(const void *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void store32(void *p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store64(void *p, uint64_t v) { std::memcpy(p, &v, 8); }

inline uint32_t le32(uint32_t v) { return kHostLittleEndian ? v : __builtin_bswap32(v); }
inline uint64_t le64(uint64_t v) { return kHostLittleEndian ? v : __builtin_bswap64(v); }
inline uint32_t be32(uint32_t v) { return kHostLittleEndian ? __builtin_bswap32(v) : v; }
inline uint64_t be64(uint64_t v) { return kHostLittleEndian ? __builtin_bswap64(v) : v; }

// ZEP values are 16-bit little-endian words, most significant first: the
// little-endian load of the bytes holds the words in reverse order.
inline uint32_t swap_words32(uint32_t v) { return (v >> 16) | (v << 16); }
inline uint64_t swap_words64(uint64_t v) {
    v = (v >> 32) | (v << 32);
    return ((v & 0xFFFF0000FFFF0000ull) >> 16) | ((v & 0x0000FFFF0000FFFFull) << 16);
}

// The format's bits as one integer, most significant bit the sign (ZEP H and
// the hi/lo pair: hi holds the first eight bytes' worth).
template <Format F>
inline uint64_t load_bits(const void *p, bool ieee_big_endian) {
    if constexpr (F == Format::IeeeSingle) return ieee_big_endian ? be32(load32(p)) : le32(load32(p));
    if constexpr (F == Format::IeeeDouble) return ieee_big_endian ? be64(load64(p)) : le64(load64(p));
    if constexpr (F == Format::ZepF) return swap_words32(le32(load32(p)));
    if constexpr (F == Format::ZepD || F == Format::ZepG) return swap_words64(le64(load64(p)));
    if constexpr (F == Format::IbmShort) return be32(load32(p));
    if constexpr (F == Format::IbmLong || F == Format::Cray) return be64(load64(p));
    return 0;
}

template <Format F>
inline void store_bits(void *p, uint64_t bits, bool ieee_big_endian) {
    const auto v32 = static_cast<uint32_t>(bits);
    if constexpr (F == Format::IeeeSingle) store32(p, ieee_big_endian ? be32(v32) : le32(v32));
    if constexpr (F == Format::IeeeDouble) store64(p, ieee_big_endian ? be64(bits) : le64(bits));
    if constexpr (F == Format::ZepF) store32(p, le32(swap_words32(v32)));
    if constexpr (F == Format::ZepD || F == Format::ZepG) store64(p, le64(swap_words64(bits)));
    if constexpr (F == Format::IbmShort) store32(p, be32(v32));
    if constexpr (F == Format::IbmLong || F == Format::Cray) store64(p, be64(bits));
}

inline void store_zep_h(void *p, uint64_t hi, uint64_t lo) {
    store64(p, le64(swap_words64(hi)));
    store64(static_cast<unsigned char *>(p) + 8, le64(swap_words64(lo)));
}

// ---------------------------------------------------------------------------
// Unpacking

inline Unpacked finite(uint64_t hi, uint64_t lo, int32_t exp, uint32_t negative) {
    return {hi, lo, exp, negative, Kind::Finite};
}
inline Unpacked special(Kind kind, uint32_t negative) { return {0, 0, 0, negative, kind}; }

// A fraction field `f` (nonzero, below 2^63) worth f x 2^unit_exp.
inline Unpacked from_integer(uint64_t f, int32_t unit_exp, uint32_t negative) {
    const int length = 64 - __builtin_clzll(f);
    return finite(f << (64 - length), 0, length + unit_exp, negative);
}

template <Format F>
Unpacked unpack(const void *in, bool ieee_big_endian);

template <>
inline Unpacked unpack<Format::IeeeSingle>(const void *in, bool ieee_big_endian) {
    const uint64_t bits = load_bits<Format::IeeeSingle>(in, ieee_big_endian);
    const auto negative = static_cast<uint32_t>(bits >> 31);
    const auto e = static_cast<int32_t>((bits >> 23) & 0xFF);
    const uint64_t f = bits & 0x7FFFFF;
    if (e == 0xFF) return special(f ? Kind::Invalid : Kind::Infinity, negative);
    if (e == 0) return f ? from_integer(f, -149, negative) : special(Kind::Zero, negative);
    return finite((f | 0x800000) << 40, 0, e - 126, negative);
}

template <>
inline Unpacked unpack<Format::IeeeDouble>(const void *in, bool ieee_big_endian) {
    const uint64_t bits = load_bits<Format::IeeeDouble>(in, ieee_big_endian);
    const auto negative = static_cast<uint32_t>(bits >> 63);
    const auto e = static_cast<int32_t>((bits >> 52) & 0x7FF);
    const uint64_t f = bits & 0xFFFFFFFFFFFFFull;
    if (e == 0x7FF) return special(f ? Kind::Invalid : Kind::Infinity, negative);
    if (e == 0) return f ? from_integer(f, -1074, negative) : special(Kind::Zero, negative);
    return finite((f << 11) | (1ull << 63), 0, e - 1022, negative);
}

// ZEP: an exponent field of 0 is zero with sign 0 (whatever the fraction
// holds) and the reserved operand with sign 1.
template <>
inline Unpacked unpack<Format::ZepF>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::ZepF>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 31);
    const auto e = static_cast<int32_t>((bits >> 23) & 0xFF);
    if (e == 0) return special(negative ? Kind::Invalid : Kind::Zero, 0);
    return finite(((bits & 0x7FFFFF) | 0x800000) << 40, 0, e - 128, negative);
}

template <>
inline Unpacked unpack<Format::ZepD>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::ZepD>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 63);
    const auto e = static_cast<int32_t>((bits >> 55) & 0xFF);
    if (e == 0) return special(negative ? Kind::Invalid : Kind::Zero, 0);
    return finite((bits << 8) | (1ull << 63), 0, e - 128, negative);
}

template <>
inline Unpacked unpack<Format::ZepG>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::ZepG>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 63);
    const auto e = static_cast<int32_t>((bits >> 52) & 0x7FF);
    if (e == 0) return special(negative ? Kind::Invalid : Kind::Zero, 0);
    return finite((bits << 11) | (1ull << 63), 0, e - 1024, negative);
}

template <>
inline Unpacked unpack<Format::ZepH>(const void *in, bool) {
    const uint64_t hi = swap_words64(le64(load64(in)));
    const uint64_t lo = swap_words64(le64(load64(static_cast<const unsigned char *>(in) + 8)));
    const auto negative = static_cast<uint32_t>(hi >> 63);
    const auto e = static_cast<int32_t>((hi >> 48) & 0x7FFF);
    if (e == 0) return special(negative ? Kind::Invalid : Kind::Zero, 0);
    return finite((1ull << 63) | (hi & 0xFFFFFFFFFFFFull) << 15 | lo >> 49, lo << 15, e - 16384, negative);
}

// IBM: every bit but the sign 0 is zero; a leading hexadecimal digit of 0 is
// invalid. Normalisation takes at most three single-bit shifts.
template <>
inline Unpacked unpack<Format::IbmShort>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::IbmShort>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 31);
    const uint64_t f = bits & 0xFFFFFF;
    if ((bits & 0x7FFFFFFF) == 0) return special(Kind::Zero, negative);
    if ((f >> 20) == 0) return special(Kind::Invalid, negative);
    const auto e = static_cast<int32_t>((bits >> 24) & 0x7F);
    const int shifts = __builtin_clzll(f) - 40;
    return finite(f << (40 + shifts), 0, 4 * (e - 64) - shifts, negative);
}

template <>
inline Unpacked unpack<Format::IbmLong>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::IbmLong>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 63);
    const uint64_t f = bits & 0xFFFFFFFFFFFFFFull;
    if ((bits << 1) == 0) return special(Kind::Zero, negative);
    if ((f >> 52) == 0) return special(Kind::Invalid, negative);
    const auto e = static_cast<int32_t>((bits >> 56) & 0x7F);
    const int shifts = __builtin_clzll(f) - 8;
    return finite(f << (8 + shifts), 0, 4 * (e - 64) - shifts, negative);
}

// Cray: valid only with an exponent field 0x2000..0x5FFF and bit 47 set.
template <>
inline Unpacked unpack<Format::Cray>(const void *in, bool) {
    const uint64_t bits = load_bits<Format::Cray>(in, false);
    const auto negative = static_cast<uint32_t>(bits >> 63);
    if ((bits << 1) == 0) return special(Kind::Zero, negative);
    const auto e = static_cast<int32_t>((bits >> 48) & 0x7FFF);
    const uint64_t f = bits & 0xFFFFFFFFFFFFull;
    if (e < 0x2000 || e > 0x5FFF || (f >> 47) == 0) return special(Kind::Invalid, negative);
    return finite(f << 16, 0, e - 16384, negative);
}

// ---------------------------------------------------------------------------
// Rounding

// Keeps the first `keep` fraction bits (0..127) and decides, by `mode`,
// whether to add one unit at the last kept bit. A carry out of the top leaves
// the leading 1 alone and raises the exponent by one.
inline void round_fraction(Unpacked &u, int keep, uint32_t mode) {
    uint64_t kept_hi, kept_lo, half_hi, half_lo, unit_hi, unit_lo;
    if (keep < 64) {
        kept_hi = keep == 0 ? 0 : ~0ull << (64 - keep);
        kept_lo = 0;
        half_hi = 1ull << (63 - keep);
        half_lo = 0;
        unit_hi = keep == 0 ? 0 : 1ull << (64 - keep);
        unit_lo = 0;
    } else {
        kept_hi = ~0ull;
        kept_lo = keep == 64 ? 0 : ~0ull << (128 - keep);
        half_hi = 0;
        half_lo = 1ull << (127 - keep);
        unit_hi = keep == 64 ? 1 : 0;
        unit_lo = keep == 64 ? 0 : 1ull << (128 - keep);
    }
    // Branch-free in the data: whether a value rounds up is as good as random.
    const uint64_t drop_hi = u.hi & ~kept_hi, drop_lo = u.lo & ~kept_lo;
    const bool inexact = (drop_hi | drop_lo) != 0;
    u.hi &= kept_hi;
    u.lo &= kept_lo;
    bool up;
    if (mode == kRoundUp) {
        up = inexact & !u.negative;
    } else if (mode == kRoundDown) {
        up = inexact & (u.negative != 0);
    } else if (mode == kTruncate) {
        up = false;
    } else {
        const bool first = ((drop_hi & half_hi) | (drop_lo & half_lo)) != 0;
        const bool rest = ((drop_hi & ~half_hi) | (drop_lo & ~half_lo)) != 0;
        const bool last = ((u.hi & unit_hi) | (u.lo & unit_lo)) != 0;
        up = first & ((mode == kRoundZep) | rest | last);
    }
    const uint64_t mask = 0 - static_cast<uint64_t>(up);
    const uint64_t old_hi = u.hi;
    u.lo += unit_lo & mask;
    u.hi += (unit_hi & mask) + (u.lo < (unit_lo & mask) ? 1 : 0);
    if (up && (keep == 0 || u.hi < old_hi)) {
        u.hi = 1ull << 63;
        u.lo = 0;
        ++u.exp;
    }
}

// The rounding mode the options ask for (one of the rounding bits), or 0 when
// the options are invalid: a bit above 0x40, or two rounding bits.
inline uint32_t rounding_mode(uint32_t options, uint32_t default_mode) {
    if (options & ~0x7Fu) return 0;
    const uint32_t r = options & 0x1Fu;
    if (r == 0) return default_mode;
    return (r & (r - 1)) ? 0 : r;
}

}  // namespace tvkrmd::cvt::foreign
