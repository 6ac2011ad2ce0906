// Packing into each target format and the one conversion template that
// every exported routine instantiates.
#pragma once
#include "cvt/cvt_float_engine.hpp"
#include "cvt/cvt_float_fast.hpp"

namespace tvkrmd::cvt::foreign {

// Bits of the values the routines write for the special outcomes: the
// largest magnitude (sign excluded) and the substitutes for infinity and
// invalid input.
template <Format F>
struct SpecialBits;

template <>
struct SpecialBits<Format::IeeeSingle> {
    static constexpr uint64_t largest = 0x7F7FFFFF, infinity = 0x7F800000, invalid = 0x7FBFFFFF, sign = 1ull << 31;
};
template <>
struct SpecialBits<Format::IeeeDouble> {
    static constexpr uint64_t largest = 0x7FEFFFFFFFFFFFFFull, infinity = 0x7FF0000000000000ull,
                              invalid = 0x7FF7FFFFFFFFFFFFull, sign = 1ull << 63;
};
// ZEP: every bit but the sign set is the largest; the reserved operand stands
// for infinity and invalid input.
template <>
struct SpecialBits<Format::ZepF> {
    static constexpr uint64_t largest = 0x7FFFFFFF, infinity = 0x80000000, invalid = 0x80000000, sign = 1ull << 31;
};
template <>
struct SpecialBits<Format::ZepD> {
    static constexpr uint64_t largest = 0x7FFFFFFFFFFFFFFFull, infinity = 1ull << 63, invalid = 1ull << 63,
                              sign = 1ull << 63;
};
template <>
struct SpecialBits<Format::ZepG> : SpecialBits<Format::ZepD> {};
template <>
struct SpecialBits<Format::IbmShort> {
    static constexpr uint64_t largest = 0x7FFFFFFF, infinity = largest, invalid = 0xFF000000, sign = 1ull << 31;
};
template <>
struct SpecialBits<Format::IbmLong> {
    static constexpr uint64_t largest = 0x7FFFFFFFFFFFFFFFull, infinity = largest, invalid = 0xFF00000000000000ull,
                              sign = 1ull << 63;
};
// Cray: exponent 0x6000 with a zero fraction is its infinity.
template <>
struct SpecialBits<Format::Cray> {
    static constexpr uint64_t largest = 0x5FFFFFFFFFFFFFFFull, infinity = 0x6000000000000000ull,
                              invalid = 0x6000000000000000ull, sign = 1ull << 63;
};

template <Format F>
inline uint64_t sign_bit(uint32_t negative) {
    if constexpr (F == Format::ZepH) return static_cast<uint64_t>(negative) << 63;
    else return negative ? SpecialBits<F>::sign : 0;
}

template <Format F>
inline uint64_t largest_bits() {
    if constexpr (F == Format::ZepH) return 0x7FFFFFFFFFFFFFFFull;
    else return SpecialBits<F>::largest;
}

// Zero: ZEP has no negative zero; the others keep the sign.
template <Format F>
inline void store_zero(void *out, uint32_t negative, bool ieee_big_endian) {
    const uint64_t bits = is_zep(F) ? 0 : sign_bit<F>(negative);
    if constexpr (F == Format::ZepH) store_zep_h(out, 0, 0);
    else store_bits<F>(out, bits, ieee_big_endian);
}

template <Format F>
inline void store_invalid(void *out, bool ieee_big_endian) {
    if constexpr (F == Format::ZepH) store_zep_h(out, 1ull << 63, 0);
    else store_bits<F>(out, SpecialBits<F>::invalid, ieee_big_endian);
}

// IEEE infinity as input (the targets are ZEP, IBM and Cray).
template <Format F>
inline uint32_t store_infinity(void *out, uint32_t negative, bool ieee_big_endian) {
    if constexpr (is_ibm(F)) {
        store_bits<F>(out, sign_bit<F>(negative) | largest_bits<F>(), false);
        return kFloatNormal;
    } else if constexpr (is_zep(F)) {
        store_invalid<F>(out, false);
    } else if constexpr (is_ieee(F)) {
        store_bits<F>(out, sign_bit<F>(negative) | SpecialBits<F>::infinity, ieee_big_endian);
        return kFloatNormal;
    } else {
        store_bits<F>(out, sign_bit<F>(negative) | SpecialBits<F>::infinity, false);
    }
    return negative ? kFloatNegInfinity : kFloatPosInfinity;
}

// The overflow table. Nearest and ZEP rounding give the format's infinity or
// its substitute; truncation the largest value; a directed rounding the
// infinity on its own side and the largest value on the other. IBM has no
// infinity and always gives the largest magnitude.
template <Format F>
inline void store_overflow(void *out, uint32_t negative, uint32_t mode, bool ieee_big_endian) {
    const bool to_infinity = mode == kRoundNearest || mode == kRoundZep || (mode == kRoundUp && !negative) ||
                             (mode == kRoundDown && negative);
    if (is_ibm(F) || !to_infinity) {
        if constexpr (F == Format::ZepH) {
            store_zep_h(out, sign_bit<F>(negative) | 0x7FFFFFFFFFFFFFFFull, ~0ull);
        } else {
            store_bits<F>(out, sign_bit<F>(negative) | largest_bits<F>(), ieee_big_endian);
        }
    } else if constexpr (is_zep(F)) {
        store_invalid<F>(out, false);
    } else if constexpr (!is_ibm(F)) {
        store_bits<F>(out, sign_bit<F>(negative) | SpecialBits<F>::infinity, ieee_big_endian);
    }
}

// Packs a rounded finite value whose exponent is in the target's range.
template <Format F>
inline void pack(const Unpacked &u, void *out, bool ieee_big_endian) {
    const uint64_t sign = sign_bit<F>(u.negative);
    if constexpr (F == Format::IeeeSingle) {
        uint64_t bits;
        if (u.exp >= -125) bits = static_cast<uint64_t>(u.exp + 126) << 23 | ((u.hi >> 40) & 0x7FFFFF);
        else bits = u.hi >> (-85 - u.exp);  // a denormal: units of 2^-149
        store_bits<F>(out, sign | bits, ieee_big_endian);
    } else if constexpr (F == Format::IeeeDouble) {
        uint64_t bits;
        if (u.exp >= -1021) bits = static_cast<uint64_t>(u.exp + 1022) << 52 | ((u.hi >> 11) & 0xFFFFFFFFFFFFFull);
        else bits = u.hi >> (-1010 - u.exp);  // a denormal: units of 2^-1074
        store_bits<F>(out, sign | bits, ieee_big_endian);
    } else if constexpr (F == Format::ZepF) {
        store_bits<F>(out, sign | static_cast<uint64_t>(u.exp + 128) << 23 | ((u.hi >> 40) & 0x7FFFFF), false);
    } else if constexpr (F == Format::ZepD) {
        store_bits<F>(out, sign | static_cast<uint64_t>(u.exp + 128) << 55 | ((u.hi >> 8) & 0x7FFFFFFFFFFFFFull),
                      false);
    } else if constexpr (F == Format::ZepG) {
        store_bits<F>(out, sign | static_cast<uint64_t>(u.exp + 1024) << 52 | ((u.hi >> 11) & 0xFFFFFFFFFFFFFull),
                      false);
    } else if constexpr (F == Format::ZepH) {
        const uint64_t hi = sign | static_cast<uint64_t>(u.exp + 16384) << 48 | ((u.hi >> 15) & 0xFFFFFFFFFFFFull);
        store_zep_h(out, hi, u.hi << 49 | u.lo >> 15);
    } else if constexpr (is_ibm(F)) {
        const int zeros = (-u.exp) & 3;
        const auto hex_exp = static_cast<uint64_t>((u.exp + zeros) / 4 + 64);
        if constexpr (F == Format::IbmShort) store_bits<F>(out, sign | hex_exp << 24 | u.hi >> (40 + zeros), false);
        else store_bits<F>(out, sign | hex_exp << 56 | u.hi >> (8 + zeros), false);
    } else {
        store_bits<F>(out, sign | static_cast<uint64_t>(u.exp + 16384) << 48 | u.hi >> 16, false);
    }
}

// The number of fraction bits the target keeps for a value of exponent exp:
// IEEE denormals keep fewer (never below 0), IBM loses the leading zero bits
// of its top hexadecimal digit.
template <Format F>
inline int kept_bits(int32_t exp) {
    constexpr FormatTraits t = traits(F);
    if constexpr (is_ieee(F)) {
        if (exp >= t.min_exp) return t.precision;
        const int32_t keep = t.precision - (t.min_exp - exp);
        return keep < 0 ? 0 : static_cast<int>(keep);
    } else if constexpr (is_ibm(F)) {
        return t.precision - ((-exp) & 3);
    } else {
        return t.precision;
    }
}

// The smallest exponent a rounded value may have: for IEEE the smallest
// denormal's, else the smallest normal's.
template <Format F>
constexpr int32_t lowest_exp() {
    constexpr FormatTraits t = traits(F);
    return is_ieee(F) ? t.min_exp - t.precision + 1 : t.min_exp;
}

template <Format F>
inline uint32_t round_and_pack(Unpacked &u, uint32_t mode, uint32_t options, void *out) {
    const bool big = (options & kIeeeBigEndian) != 0;
    round_fraction(u, kept_bits<F>(u.exp), mode);
    if (u.exp > traits(F).max_exp) {
        store_overflow<F>(out, u.negative, mode, big);
        return kFloatOverflow;
    }
    if (u.exp < lowest_exp<F>()) {
        store_zero<F>(out, u.negative, big);
        return (options & kReportUnderflow) ? kFloatUnderflow : kFloatNormal;
    }
    pack<F>(u, out, big);
    return kFloatNormal;
}

template <Format From, Format To>
inline uint32_t convert(const void *in, uint32_t options, void *out) {
    constexpr uint32_t default_mode = is_ieee(From) && is_zep(To) ? kRoundZep : kRoundNearest;
    const uint32_t mode = rounding_mode(options, default_mode);
    if (mode == 0) return kFloatInvalidOption;
    const bool big = (options & kIeeeBigEndian) != 0;
    if (convert_fast<From, To>(in, mode, big, out)) return kFloatNormal;
    Unpacked u = unpack<From>(in, big);
    switch (u.kind) {
    case Kind::Zero: store_zero<To>(out, u.negative, big); return kFloatNormal;
    case Kind::Infinity: return store_infinity<To>(out, u.negative, big);
    case Kind::Invalid: store_invalid<To>(out, big); return kFloatInvalidValue;
    case Kind::Finite: break;
    }
    return round_and_pack<To>(u, mode, options, out);
}

}  // namespace tvkrmd::cvt::foreign
