// An independent model of the foreign floating formats, for checking the
// conversion routines: every finite value is decoded from the layout's
// defining formula into an exact dyadic rational n x 2^k (n a multi-word
// integer), and encoded by rounding that rational onto the target's grid of
// representable values, M x B^(E-D). Nothing here shares code or method with
// the library's bit-level unpack/round/pack; only the rules are the same.
//
// Header-only so that the sweep command can use it without the test support
// library.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tvkrmd::test::float_model {

// ---------------------------------------------------------------------------
// Natural numbers of any size, as little-endian 32-bit words.

struct Nat {
    // No zero words at the top, and zero is the empty vector. compare, bit_length and zero rely on
    // this, so operations that can leave high zeros call trim.
    std::vector<uint32_t> w;

    static Nat of(uint64_t v) {
        Nat n;
        while (v) {
            n.w.push_back(static_cast<uint32_t>(v));
            v >>= 32;
        }
        return n;
    }
    static Nat power_of_two(int e) {
        Nat n;
        // For e = 35 this makes two words with the upper one 1 << 3. e must not be negative.
        n.w.assign(static_cast<size_t>(e / 32 + 1), 0);
        n.w.back() = 1u << (e % 32);
        return n;
    }
    void trim() {
        while (!w.empty() && w.back() == 0) w.pop_back();
    }
    bool zero() const { return w.empty(); }
    int bit_length() const {
        if (w.empty()) return 0;
        // The top word must be non-zero here, as __builtin_clz is undefined for 0.
        return static_cast<int>(32 * (w.size() - 1)) + 32 - __builtin_clz(w.back());
    }
    bool bit(int i) const {
        // Bits above the stored words read as 0, so callers may ask past the end.
        const size_t word = static_cast<size_t>(i) / 32;
        return word < w.size() && ((w[word] >> (i % 32)) & 1);
    }
    void set_bit(int i) {
        const size_t word = static_cast<size_t>(i) / 32;
        if (w.size() <= word) w.resize(word + 1, 0);
        w[word] |= 1u << (i % 32);
    }
    // Bits [from, from+count) as a number.
    Nat bits(int from, int count) const {
        Nat r;
        // The range may reach beyond the top; encode uses that to take everything above a cut.
        for (int i = 0; i < count; ++i)
            if (bit(from + i)) r.set_bit(i);
        r.trim();
        return r;
    }
    uint64_t low64() const {
        uint64_t v = 0;
        for (size_t i = 0; i < w.size() && i < 2; ++i) v |= static_cast<uint64_t>(w[i]) << (32 * i);
        return v;
    }
};

inline int compare(const Nat &a, const Nat &b) {
    // With both numbers trimmed, the one with more words is the larger.
    if (a.w.size() != b.w.size()) return a.w.size() < b.w.size() ? -1 : 1;
    for (size_t i = a.w.size(); i-- > 0;)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

inline Nat add(const Nat &a, const Nat &b) {
    Nat r;
    uint64_t carry = 0;
    for (size_t i = 0; i < std::max(a.w.size(), b.w.size()); ++i) {
        carry += (i < a.w.size() ? a.w[i] : 0u);
        carry += (i < b.w.size() ? b.w[i] : 0u);
        r.w.push_back(static_cast<uint32_t>(carry));
        carry >>= 32;
    }
    if (carry) r.w.push_back(static_cast<uint32_t>(carry));
    r.trim();
    return r;
}

inline Nat subtract(const Nat &a, const Nat &b) {  // a >= b
    Nat r;
    int64_t borrow = 0;
    for (size_t i = 0; i < a.w.size(); ++i) {
        // A negative difference borrows 2^32 from the next word: 0 - 1 gives d = -1, which is
        // stored as 0xFFFFFFFF with borrow 1.
        int64_t d = static_cast<int64_t>(a.w[i]) - (i < b.w.size() ? b.w[i] : 0u) - borrow;
        borrow = d < 0;
        r.w.push_back(static_cast<uint32_t>(d + (borrow << 32)));
    }
    r.trim();
    return r;
}

inline Nat shift_left(const Nat &a, int s) {
    Nat r;
    // Copies one set bit at a time; s must not be negative.
    for (int i = 0; i < a.bit_length(); ++i)
        if (a.bit(i)) r.set_bit(i + s);
    return r;
}

// ---------------------------------------------------------------------------
// The formats, from their defining formulas.

enum class Fmt { IeeeS, IeeeD, ZepF, ZepD, ZepG, ZepH, IbmS, IbmL, Cray };

// One row describes a format for both decode and encode. The digits stand behind the radix point,
// so 1.0 in IeeeS is 0.1 (binary) x 2^1: E = 1 and the stored field is 1 + 126 = 127.
struct Layout {
    int bytes;
    int exp_bits;
    int frac_bits;
    int radix_bits;  // 1: binary, 4: hexadecimal
    int digits;      // significant digits of radix 2^radix_bits
    int e_min, e_max;  // range of E in value = 0.d1d2... x B^E
    int bias;          // stored exponent field = E + bias
    bool hidden;       // the leading binary digit is not stored
    bool ieee;
    bool zep;
};

inline Layout layout(Fmt f) {
    switch (f) {
    // The E range leaves out the reserved fields: with bias 126, -125 to 128 is stored as 1 to
    // 254, while 0 and 255 have their own meaning.
    case Fmt::IeeeS: return {4, 8, 23, 1, 24, -125, 128, 126, true, true, false};
    case Fmt::IeeeD: return {8, 11, 52, 1, 53, -1021, 1024, 1022, true, true, false};
    case Fmt::ZepF: return {4, 8, 23, 1, 24, -127, 127, 128, true, false, true};
    case Fmt::ZepD: return {8, 8, 55, 1, 56, -127, 127, 128, true, false, true};
    case Fmt::ZepG: return {8, 11, 52, 1, 53, -1023, 1023, 1024, true, false, true};
    case Fmt::ZepH: return {16, 15, 112, 1, 113, -16383, 16383, 16384, true, false, true};
    case Fmt::IbmS: return {4, 7, 24, 4, 6, -64, 63, 64, false, false, false};
    case Fmt::IbmL: return {8, 7, 56, 4, 14, -64, 63, 64, false, false, false};
    case Fmt::Cray: return {8, 15, 48, 1, 48, 0x2000 - 16384, 0x5FFF - 16384, 16384, false, false, false};
    }
    return {};
}

// The stored bytes in order of significance (sign byte first).
inline void to_logical(Fmt f, const uint8_t *stored, bool ieee_big_endian, uint8_t *logical) {
    const Layout l = layout(f);
    for (int i = 0; i < l.bytes; ++i) {
        // i ^ 1 swaps the two bytes of each pair, so the sign byte comes from stored[1].
        if (l.zep) logical[i] = stored[i ^ 1];                    // 16-bit little-endian words
        else if (l.ieee && !ieee_big_endian) logical[i] = stored[l.bytes - 1 - i];
        else logical[i] = stored[i];
    }
}
// The inverse of to_logical; each index mapping undoes itself, so the same three cases serve in
// both directions.
inline void from_logical(Fmt f, const uint8_t *logical, bool ieee_big_endian, uint8_t *stored) {
    const Layout l = layout(f);
    for (int i = 0; i < l.bytes; ++i) {
        if (l.zep) stored[i ^ 1] = logical[i];
        else if (l.ieee && !ieee_big_endian) stored[l.bytes - 1 - i] = logical[i];
        else stored[i] = logical[i];
    }
}

inline Nat nat_of_bytes(const uint8_t *logical, int size) {
    Nat n;
    for (int i = 0; i < size; ++i)
        for (int b = 0; b < 8; ++b)
            if ((logical[i] >> b) & 1) n.set_bit(8 * (size - 1 - i) + b);
    return n;
}

// n and k have a meaning only for Finite, but the sign is set for every kind, since zeros and
// infinities can carry it into the target.
struct Value {
    enum Kind { Zero, Infinity, Invalid, Finite } kind = Zero;
    bool negative = false;
    Nat n;      // magnitude = n x 2^k
    int k = 0;
};

inline Value decode(Fmt f, const uint8_t *stored, bool ieee_big_endian) {
    const Layout l = layout(f);
    uint8_t logical[16];
    to_logical(f, stored, ieee_big_endian, logical);
    const Nat all = nat_of_bytes(logical, l.bytes);
    Value v;
    v.negative = all.bit(8 * l.bytes - 1);
    // The exponent field sits directly above the fraction field in all the layouts, with the sign
    // as the top bit.
    const int e = static_cast<int>(all.bits(l.frac_bits, l.exp_bits).low64());
    Nat frac = all.bits(0, l.frac_bits);
    const int top_e = (1 << l.exp_bits) - 1;
    if (l.ieee) {
        if (e == top_e) v.kind = frac.zero() ? Value::Infinity : Value::Invalid;
        else if (e == 0 && frac.zero()) v.kind = Value::Zero;
        else {
            v.kind = Value::Finite;
            // (2^p-1 + f) x 2^(E - p) for normals, f x 2^(Emin - p) for denormals
            v.n = e ? add(frac, Nat::power_of_two(l.frac_bits)) : frac;
            // For 1.0 in IeeeS, e = 127 and n = 2^23, so k = 127 - 126 - 24 = -23. Denormals take
            // the exponent of field 1 but get no hidden bit, which puts their unit at 2^-149.
            v.k = (e ? e : 1) - l.bias - l.digits;
        }
    } else if (l.zep) {
        if (e == 0) {
            // With field 0 the fraction is ignored: a clear sign means zero, a set sign the
            // reserved operand.
            v.kind = v.negative ? Value::Invalid : Value::Zero;
        } else {
            v.kind = Value::Finite;
            v.n = add(frac, Nat::power_of_two(l.frac_bits));
            v.k = e - l.bias - l.digits;
        }
    } else {
        const Nat magnitude = all.bits(0, 8 * l.bytes - 1);
        // A non-zero value whose leading digit is 0 counts as Invalid and is not normalized: in
        // IbmS the top 4 of the 24 fraction bits must not all be clear, in Cray the top bit must
        // be set.
        const int leading_bits = l.radix_bits;  // the top digit of the fraction
        if (magnitude.zero()) v.kind = Value::Zero;
        else if (f == Fmt::Cray && (e < 0x2000 || e > 0x5FFF)) v.kind = Value::Invalid;
        else if (frac.bits(l.frac_bits - leading_bits, leading_bits).zero()) v.kind = Value::Invalid;
        else {
            v.kind = Value::Finite;
            v.n = frac;
            // IbmS bytes 41 10 00 00 have e = 65 and n = 2^20, so k = 4 x 1 - 24 = -20 and the
            // value is 1.
            v.k = l.radix_bits * (e - l.bias) - l.frac_bits;
        }
    }
    return v;
}

// ---------------------------------------------------------------------------
// Encoding

struct Outcome {
    uint8_t bytes[16];
    // 1 is a stored value, including an underflow to zero that was not asked to be reported; 3 is
    // refused options, 6 an invalid input, 7 and 10 a negative and a positive infinity, 9
    // overflow, and 11 underflow when option 0x40 is set.
    uint32_t result;
};

// Stores sign, exponent field and fraction field in the layout.
inline void put_fields(Fmt f, bool negative, const Nat &e_field, const Nat &frac, bool ieee_big_endian, uint8_t *out) {
    const Layout l = layout(f);
    // frac must be below 2^frac_bits, or the addition would carry into the exponent field.
    Nat all = add(shift_left(e_field, l.frac_bits), frac);
    if (negative) all.set_bit(8 * l.bytes - 1);
    uint8_t logical[16] = {};
    for (int i = 0; i < l.bytes; ++i)
        for (int b = 0; b < 8; ++b)
            if (all.bit(8 * (l.bytes - 1 - i) + b)) logical[i] |= static_cast<uint8_t>(1u << b);
    from_logical(f, logical, ieee_big_endian, out);
}

inline Nat ones(int count) { return subtract(Nat::power_of_two(count), Nat::of(1)); }

inline void put_largest(Fmt f, bool negative, bool big, uint8_t *out) {
    const Layout l = layout(f);
    // The largest finite value is not all ones everywhere: Cray stops at field 0x5FFF, and IEEE
    // keeps the all-ones field for infinities and NaNs.
    if (f == Fmt::Cray) put_fields(f, negative, Nat::of(0x5FFF), ones(l.frac_bits), big, out);
    else if (l.ieee) put_fields(f, negative, subtract(ones(l.exp_bits), Nat::of(1)), ones(l.frac_bits), big, out);
    else put_fields(f, negative, ones(l.exp_bits), ones(l.frac_bits), big, out);
}
inline void put_infinity(Fmt f, bool negative, bool big, uint8_t *out) {  // IEEE and Cray
    if (f == Fmt::Cray) put_fields(f, negative, Nat::of(0x6000), Nat{}, big, out);
    else put_fields(f, negative, ones(layout(f).exp_bits), Nat{}, big, out);
}
inline void put_reserved(Fmt f, uint8_t *out) { put_fields(f, true, Nat{}, Nat{}, false, out); }
inline void put_zero(Fmt f, bool negative, bool big, uint8_t *out) {
    // The sign is dropped for the zep layouts, where a set sign with field 0 would be the reserved
    // operand and not a zero.
    put_fields(f, negative && !layout(f).zep, Nat{}, Nat{}, big, out);
}

inline void put_invalid(Fmt f, bool big, uint8_t *out) {
    const Layout l = layout(f);
    // The fraction is all ones except its top bit, a signalling NaN: 7F BF FF FF for IeeeS.
    if (l.ieee) put_fields(f, false, ones(l.exp_bits), subtract(ones(l.frac_bits), Nat::power_of_two(l.frac_bits - 1)), big, out);
    else if (l.zep) put_reserved(f, out);
    else if (f == Fmt::Cray) put_fields(f, false, Nat::of(0x6000), Nat{}, big, out);
    else put_fields(f, true, ones(7), Nat{}, big, out);  // IBM: FF 00 00 ...
}

// Rounds down where C++ division truncates: -5 / 4 is -1, but this gives -2. b must be positive.
inline int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Writes the value as M x B^(E - digits) with an integer M, rounds M, then checks the range. v
// must be Finite with a non-zero n, because E is derived from its highest bit.
inline Outcome encode(Fmt to, const Value &v, uint32_t mode, uint32_t options) {
    const Layout l = layout(to);
    const bool big = (options & 0x20) != 0;
    Outcome o{};
    const bool neg = v.negative;
    auto overflow = [&] {
        // Rounding to nearest overflows to infinity, a directed mode only on the side it rounds
        // towards. Other cases, and the IBM formats, which have no infinity, get the largest
        // value; the result is 9 either way.
        const bool inf = mode == 0x1 || mode == 0x10 || (mode == 0x4 && !neg) || (mode == 0x8 && neg);
        if (!inf || (!l.ieee && !l.zep && to != Fmt::Cray)) put_largest(to, neg, big, o.bytes);
        else if (l.zep) put_reserved(to, o.bytes);
        else put_infinity(to, neg, big, o.bytes);
        o.result = 9;
        return o;
    };
    auto underflow = [&] {
        put_zero(to, neg, big, o.bytes);
        o.result = (options & 0x40) ? 11 : 1;
        return o;
    };
    // The value lies in [2^(top-1), 2^top), so in [B^(E-1), B^E).
    const int top = v.n.bit_length() + v.k;
    // This is top / radix_bits rounded up. For 1.0, top = 1, so E = 1 in binary and also in
    // hexadecimal, where 1 is 0.1 x 16^1.
    int E = -floor_div(-top, l.radix_bits);
    // This return comes before rounding, so such values become zero in every mode, including 0x4
    // and 0x8.
    if (l.ieee && top < l.e_min - l.digits) return underflow();  // below half the smallest denormal
    // Holding E at e_min fixes the unit at the smallest denormal, so a tiny value ends up with
    // fewer digits in M instead of a lower exponent.
    if (l.ieee) E = std::max(E, l.e_min);
    const int q = l.radix_bits * (E - l.digits);  // exponent of one unit in the last place
    Nat M;
    if (v.k >= q) {
        M = shift_left(v.n, v.k - q);
    } else {
        // s is at least 1 here, which keeps the power s - 1 below valid. M is the whole units, rem
        // the part cut off, and c compares rem with half a unit.
        const int s = q - v.k;
        M = v.n.bits(s, v.n.bit_length());
        const Nat rem = v.n.bits(0, s);
        const int c = compare(rem, Nat::power_of_two(s - 1));
        bool up = false;
        if (!rem.zero()) {
            // A tie goes to the even M in mode 0x1 and away from zero in 0x10; 0x4 rounds towards
            // plus infinity and 0x8 towards minus infinity. With none of these modes the remainder
            // is simply cut off.
            if (mode == 0x1) up = c > 0 || (c == 0 && M.bit(0));
            else if (mode == 0x10) up = c >= 0;
            else if (mode == 0x4) up = !neg;
            else if (mode == 0x8) up = neg;
        }
        if (up) M = add(M, Nat::of(1));
    }
    // Rounding up can carry into a new digit: in IeeeS 0xFFFFFF + 1 = 2^24 becomes 2^23 with E one
    // higher.
    if (compare(M, Nat::power_of_two(l.radix_bits * l.digits)) == 0) {
        M = Nat::power_of_two(l.radix_bits * (l.digits - 1));
        ++E;
    }
    // The range is checked only after rounding, as that carry can push the largest exponent over
    // the limit.
    if (E > l.e_max) return overflow();
    if (M.zero() || (!l.ieee && E < l.e_min)) return underflow();
    const Nat lead = Nat::power_of_two(l.radix_bits * l.digits - 1);
    // Used for IEEE only: a normalized hexadecimal M may have its top bit clear, as with a leading
    // digit of 1. A denormal that rounds up to lead counts as normal and gets field 1.
    const bool normal = compare(M, lead) >= 0;
    if (l.ieee && !normal) {
        put_fields(to, neg, Nat{}, M, big, o.bytes);
    } else {
        const Nat frac = l.hidden ? subtract(M, lead) : M;
        put_fields(to, neg, Nat::of(static_cast<uint64_t>(E + l.bias)), frac, big, o.bytes);
    }
    o.result = 1;
    return o;
}

// The expected outcome of converting the bytes at `in` from one format to
// another under `options`; result 3 leaves `bytes` zero (nothing written).
inline Outcome convert(Fmt from, Fmt to, const uint8_t *in, uint32_t options) {
    Outcome o{};
    const uint32_t r = options & 0x1F;
    // r & (r - 1) is non-zero when more than one rounding bit is set: 5 & 4 = 4 refuses 0x5. Bits
    // above 0x7F are refused too.
    if ((options & ~0x7Fu) || (r & (r - 1))) {
        o.result = 3;
        return o;
    }
    // Without a rounding bit, ties go to even, except from IEEE to a zep layout, where they go
    // away from zero.
    const uint32_t mode = r ? r : (layout(from).ieee && layout(to).zep ? 0x10 : 0x1);
    // One flag sets the byte order of both input and output, and only the IEEE layouts respond to
    // it.
    const bool big = (options & 0x20) != 0;
    const Value v = decode(from, in, big);
    switch (v.kind) {
    case Value::Zero: put_zero(to, v.negative, big, o.bytes); o.result = 1; return o;
    case Value::Invalid: put_invalid(to, big, o.bytes); o.result = 6; return o;
    case Value::Infinity:
        if (layout(to).zep) put_reserved(to, o.bytes);
        else if (to == Fmt::Cray) put_infinity(to, v.negative, big, o.bytes);
        else {
            put_largest(to, v.negative, big, o.bytes);  // IBM
            o.result = 1;
            return o;
        }
        o.result = v.negative ? 7 : 10;
        return o;
    case Value::Finite: break;
    }
    return encode(to, v, mode, options);
}

}  // namespace tvkrmd::test::float_model
