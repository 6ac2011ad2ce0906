// IEEE input: a Fortran real field read into a single or double value.
//
// The field's significant digits are gathered, at most 27 of them (the rest
// are dropped, so the value is truncated to 27 digits, a nonzero dropped
// digit only marking it as lying above them), into a 128-bit integer W with
// a decimal exponent q: value = W x 10^q. Short values whose W and 10^q are
// both exact doubles take one floating multiplication or division. The rest
// are scaled by a 128-bit power of ten and rounded to the nearest value of
// the target precision, an exact tie to the even one, as the floating
// operation rounds; when the approximation lies too near the rounding
// boundary the decision is made exactly in big-integer arithmetic. Every
// path thus gives the one value nearest to the digits, however they are
// spelled.
//
// The common field takes the short scan (cvt_ieee_scan_plain.hpp) and then
// the same decisions on its 64-bit digits without revisiting the text; any
// other field the full scan (cvt_ieee_scan.cpp).
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_ieee_exact.hpp"
#include "cvt/cvt_ieee_scan.hpp"
#include "cvt/cvt_ieee_scan_plain.hpp"
#include "cvt/cvt_swar.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::cvt {
namespace {

using exact::Big;
using exact::u128;
using ieee_in::Decimal;
using ieee_in::Plain;
using ieee_in::scan;
using ieee_in::scan_plain;

// Target format: significand bits, exponent range.
struct Format {
    int mant_bits;      // 53 or 24, the hidden bit included
    int min_exp;        // binary exponent of the smallest normal: 2^min_exp
    int max_exp;        // largest finite value below 2^(max_exp + 1)
    int q_low, q_high;  // range of the exponent of 0.d1d2... x 10^q10 worth converting
};
constexpr Format kDouble{53, -1022, 1023, -323, 309};
constexpr Format kSingle{24, -126, 127, -45, 39};

// Result of a conversion: significand (hidden bit included) and binary
// exponent of the value mant x 2^exp; mant == 0 for zero.
struct Binary {
    uint64_t mant;
    int exp;
    bool overflow;
};

// Bits [pos, pos + 64) of the 256-bit z (least significant word first).
uint64_t bits_at(const uint64_t z[4], int pos) {
    if (pos >= 256) return 0;
    if (pos >= 0) {  // one word or two neighbours
        const int i = pos >> 6, shift = pos & 63;
        uint64_t r = z[i] >> shift;
        if (shift != 0 && i < 3) r |= z[i + 1] << (64 - shift);
        return r;
    }
    uint64_t r = 0;
    for (int i = 0; i < 4; ++i) {
        int lo = i * 64 - pos;
        if (lo >= 64 || lo <= -64) continue;
        r |= lo >= 0 ? z[i] << lo : z[i] >> -lo;
    }
    return r;
}

// Whether bits [from, to) of z are all ones.
bool all_ones(const uint64_t z[4], int from, int to) {
    if (from == 128 && to > 128 && to <= 256) {  // the check convert makes: words 2 and 3
        const int in_word2 = to < 192 ? to - 128 : 64;
        const uint64_t mask2 = in_word2 == 64 ? ~0ULL : ((1ULL << in_word2) - 1);
        if ((z[2] & mask2) != mask2) return false;
        if (to <= 192) return true;
        const int in_word3 = to - 192;
        const uint64_t mask3 = in_word3 == 64 ? ~0ULL : ((1ULL << in_word3) - 1);
        return (z[3] & mask3) == mask3;
    }
    for (int pos = from; pos < to; pos += 64) {
        int n = to - pos < 64 ? to - pos : 64;
        uint64_t mask = n == 64 ? ~0ULL : ((1ULL << n) - 1);
        if ((bits_at(z, pos) & mask) != mask) return false;
    }
    return true;
}

// The sign of W x 10^q - c x 2^e, exactly.
int compare_exact(u128 W, int64_t q, uint64_t c, int64_t e) {
    Big lhs, rhs;
    lhs.set(W);
    rhs.set(c);
    if (q >= 0) lhs.mul_pow10(static_cast<int>(q)); else rhs.mul_pow10(static_cast<int>(-q));
    if (e >= 0) rhs.shl(static_cast<int>(e)); else lhs.shl(static_cast<int>(-e));
    return exact::compare(lhs, rhs);
}

int sign_of(u128 a, u128 b) { return a < b ? -1 : a > b ? 1 : 0; }

// 5^0 .. 5^27.
constexpr uint64_t kPow5[28] = {
    1ULL, 5ULL, 25ULL, 125ULL, 625ULL, 3125ULL, 15625ULL, 78125ULL, 390625ULL, 1953125ULL,
    9765625ULL, 48828125ULL, 244140625ULL, 1220703125ULL, 6103515625ULL, 30517578125ULL,
    152587890625ULL, 762939453125ULL, 3814697265625ULL, 19073486328125ULL, 95367431640625ULL,
    476837158203125ULL, 2384185791015625ULL, 11920928955078125ULL, 59604644775390625ULL,
    298023223876953125ULL, 1490116119384765625ULL, 7450580596923828125ULL};

// compare_exact in 128-bit integers when the terms fit them: W below 2^64
// and -27 <= q < 0, the common case of a value with a fraction that lies on
// or just beside a rounding boundary (an exactly representable value, a
// tie). W x 10^q against c x 2^e  <=>  W x 2^-s against c x 5^-q, s = e - q.
// False when the terms do not fit; *sign is then unset.
bool compare_small(u128 W, int64_t q, uint64_t c, int64_t e, int *sign) {
    if (q >= 0 || q < -27 || (W >> 64) != 0 || c == 0) return false;
    const u128 rhs = static_cast<u128>(c) * kPow5[-q];  // below 2^64 x 2^63
    const int64_t s = e - q;
    if (s <= 0) {
        if (-s >= 64) return false;
        *sign = sign_of(W << -s, rhs);  // W < 2^64: no bit lost
        return true;
    }
    // The right side is at least 2^s: from 2^64 on it is above W.
    if (s >= 64 || (rhs >> (128 - s)) != 0) {
        *sign = -1;
        return true;
    }
    *sign = sign_of(W, rhs << s);
    return true;
}

// The rounded significand from head, the kept bits and one rounding bit
// below them: up when that bit is set and the value lies above the half
// (`above`), or on it with an odd significand (a tie goes to even).
inline uint64_t round_nearest_even(uint64_t head, bool above) {
    const uint64_t mant = head >> 1;
    return mant + ((head & 1) & (static_cast<uint64_t>(above) | (mant & 1)));
}

// Whether any of bits [0, pos) of the 256-bit z is set.
bool any_below(const uint64_t z[4], int pos) {
    for (int i = 0; i < 4 && pos > 0; ++i, pos -= 64) {
        const uint64_t mask = pos >= 64 ? ~0ULL : ((1ULL << pos) - 1);
        if (z[i] & mask) return true;
    }
    return false;
}

// W x 10^q rounded (to nearest, ties to even) or truncated to the format;
// W > 0 and q + digits(W) within the format's range. `above` says that the
// true value lies above W x 10^q (dropped nonzero digits).
Binary convert(u128 W, int64_t q, const Format &fmt, bool truncate, bool above) {
    int lz = exact::clz128(W);
    u128 Wn = W << lz;
    const exact::Pow10 &t = exact::pow10(static_cast<int>(q));
    uint64_t w1 = static_cast<uint64_t>(Wn >> 64), w0 = static_cast<uint64_t>(Wn);
    u128 p00 = static_cast<u128>(w0) * t.lo, p01 = static_cast<u128>(w0) * t.hi;
    u128 p10 = static_cast<u128>(w1) * t.lo, p11 = static_cast<u128>(w1) * t.hi;
    uint64_t z[4];
    z[0] = static_cast<uint64_t>(p00);
    u128 acc = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
    z[1] = static_cast<uint64_t>(acc);
    acc = (acc >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<uint64_t>(p11);
    z[2] = static_cast<uint64_t>(acc);
    z[3] = static_cast<uint64_t>((acc >> 64) + (p11 >> 64));
    // value ~= z x 2^scale
    int scale = t.exp - lz;
    int top = (z[3] >> 63) ? 255 : 254;
    int low = top - (fmt.mant_bits - 1);
    int denormal_low = fmt.min_exp - (fmt.mant_bits - 1) - scale;
    if (low < denormal_low) low = denormal_low;
    int decide = truncate ? low : low - 1;  // the bit position the decision rests on
    uint64_t head = bits_at(z, decide);     // bits from `decide` up
    bool exact_table = q >= 0 && q <= exact::kPow10ExactMax;
    if (exact_table) {
        above |= any_below(z, decide);  // z is the exact product
    } else {
        // z is below the true product by less than 2^128 (and never equal to
        // it): the value lies strictly above head unless the true head is one
        // more, which only bits between 2^128 and `decide` all ones allow.
        bool unsure = decide <= 128 || all_ones(z, 128, decide);
        bool above_head = true;
        if (unsure) {
            const int64_t e = static_cast<int64_t>(decide) + scale;
            int sign;
            if (!compare_small(W, q, head + 1, e, &sign)) sign = compare_exact(W, q, head + 1, e);
            if (sign >= 0) {
                ++head;
                above_head = sign > 0;
            }
        }
        above |= above_head;
    }
    uint64_t mant = truncate ? head : round_nearest_even(head, above);
    int exp = low + scale;  // the value is mant x 2^exp
    if (mant >> fmt.mant_bits) {  // rounding carried into a new bit
        mant >>= 1;
        ++exp;
    }
    Binary b{mant, exp, false};
    if (mant && exp + fmt.mant_bits - 1 > fmt.max_exp) b.overflow = true;
    return b;
}

template <typename F>
struct Traits;
template <>
struct Traits<double> {
    using Bits = uint64_t;
    static constexpr Bits kNaN = 0x7FF7FFFFFFFFFFFFULL;
    static constexpr Bits kInf = 0x7FF0000000000000ULL;
    static constexpr Bits kSign = 1ULL << 63;
    static constexpr const Format &fmt = kDouble;
};
template <>
struct Traits<float> {
    using Bits = uint32_t;
    static constexpr Bits kNaN = 0x7FBFFFFFu;
    static constexpr Bits kInf = 0x7F800000u;
    static constexpr Bits kSign = 1u << 31;
    static constexpr const Format &fmt = kSingle;
};

template <typename F>
F from_bits(typename Traits<F>::Bits b) {
    F f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

template <typename F>
typename Traits<F>::Bits to_bits(F f) {
    typename Traits<F>::Bits b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// One floating operation gives the correctly rounded double when w and 10^q
// are both exact doubles.
[[gnu::always_inline]] inline bool fast_double(uint64_t w, int kept, int64_t q, double &out) {
    if (kept > 16 || (kept == 16 && w >= (1ULL << 53))) return false;
    const double x = static_cast<double>(w);
    if (q >= -22 && q <= 22) {
        out = q >= 0 ? x * exact::kExactPow10[q] : x / exact::kExactPow10[-q];
        return true;
    }
    int64_t spare = 15 - kept;  // digits w can still grow by exactly
    if (q > 22 && spare > 0 && q <= 22 + spare) {
        out = (x * exact::kExactPow10[spare]) * exact::kExactPow10[q - spare];
        return true;
    }
    return false;
}

// The value of the correctly rounded double x of a field, in the target
// precision. A single value is x narrowed, which is correct unless x sits
// exactly on a single-precision rounding boundary (those take the exact
// path, as do denormal and overflowing results, for their statuses).
template <typename F>
[[gnu::always_inline]] inline bool from_double(double x, bool negative, F &result) {
    if constexpr (sizeof(F) == sizeof(double)) {
        result = negative ? -x : x;
        return true;
    } else {
        bool midpoint = (to_bits(x) & 0x1FFFFFFFULL) == 0x10000000ULL;
        float narrowed = static_cast<float>(x);
        if (midpoint || narrowed < 1.17549435e-38f || narrowed > 3.40282347e38f) return false;
        result = negative ? -narrowed : narrowed;
        return true;
    }
}

// The fast path: one correctly rounded floating operation. w has at most
// 19 digits.
template <typename F>
[[gnu::always_inline]] inline bool fast_value(uint64_t w, int kept, int64_t q, bool negative, F &result) {
    double fast;
    return fast_double(w, kept, q, fast) && from_double(fast, negative, result);
}

// 2^53 / 10^q: the largest w whose w x 10^q is an exact double integer.
constexpr uint64_t kExactTimes[16] = {
    1ULL << 53, (1ULL << 53) / 10, (1ULL << 53) / 100, (1ULL << 53) / 1000, (1ULL << 53) / 10000,
    (1ULL << 53) / 100000, (1ULL << 53) / 1000000, (1ULL << 53) / 10000000, (1ULL << 53) / 100000000,
    (1ULL << 53) / 1000000000, (1ULL << 53) / 10000000000ULL, (1ULL << 53) / 100000000000ULL,
    (1ULL << 53) / 1000000000000ULL, (1ULL << 53) / 10000000000000ULL, (1ULL << 53) / 100000000000000ULL,
    (1ULL << 53) / 1000000000000000ULL};

// The inverse of an odd number modulo 2^64: multiplying by it divides any
// multiple of the number exactly.
constexpr uint64_t inverse64(uint64_t odd) {
    uint64_t x = odd;  // right in the low 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t pow5(int n) { return n == 0 ? 1 : 5 * pow5(n - 1); }
template <size_t... I>
constexpr std::array<uint64_t, sizeof...(I)> inverse_pow5(std::index_sequence<I...>) {
    return {inverse64(pow5(static_cast<int>(I)))...};
}
// 5^-n modulo 2^64, n = 0..18 (at most 18 zeros follow the first digit).
constexpr std::array<uint64_t, 19> kInversePow5 = inverse_pow5(std::make_index_sequence<19>());

// How many '0' the digits in [first, last) end with, eight at a time; a
// point stops the count (it may sit among the digits).
inline int trailing_zeros(const char *first, const char *last) {
    int zeros = 0;
    while (last - first >= 8) {
        const uint64_t x = swar::load8(last - 8) ^ (swar::kOnes * '0');  // the last byte is the highest
        if (x != 0) return zeros + std::countl_zero(x) / 8;
        zeros += 8;
        last -= 8;
    }
    while (last > first && last[-1] == '0') {
        ++zeros;
        --last;
    }
    return zeros;
}

// A field such as 1.0000000000000000E+07 or 1.6500000000000000E-04: w too
// wide for the fast path only by its trailing zeros. Dropped, the rest w'
// may give the value in one floating operation that is exact (w' x 10^q'
// an integer below 2^53), or a division of w' below 2^53 by an exact power
// of ten, whose quotient is never halfway between two doubles (a midpoint
// has 54 significant bits, more than w' over a power of five can have):
// so the result is the one convert gives, ties and all.
template <typename F>
[[gnu::always_inline]] inline bool exact_without_zeros(const Plain &pl, F &result) {
    if (pl.last[-1] != '0') return false;
    const int zeros = trailing_zeros(pl.first, pl.last);
    // w is a multiple of 10^zeros: shifted by 2^zeros it divides exactly by 5^zeros.
    const uint64_t w = (pl.w >> zeros) * kInversePow5[zeros];
    const int64_t q = pl.q + zeros;
    if (w >= (1ULL << 53)) return false;
    double x;
    if (q <= 0) {
        if (q < -22) return false;
        x = static_cast<double>(w) / exact::kExactPow10[-q];
    } else {
        if (q > 15 || w > kExactTimes[q]) return false;
        x = static_cast<double>(w) * exact::kExactPow10[q];
    }
    return from_double(x, pl.negative, result);
}

// w x 10^q (w nonzero, below 2^64) rounded to the nearest normal value, a
// tie to even, from w times the 128-bit power of ten: the decision convert
// makes, in 192 bits. The product falls short of the true one by less than
// 2^64 (and is the true one for the exact powers), so the head (the
// significand and the rounding bit) is exact unless the bits between 2^64
// and the head are all ones; those are decided exactly, as convert does.
// Bits below the head that are all zeros can only be a tie with an exact
// power. False for results that are not normal finite values (and
// boundaries too wide for 128 bits): convert decides those.
template <typename F>
[[gnu::always_inline]] inline bool product_value(uint64_t w, int64_t q, bool negative, F &result) {
    using T = Traits<F>;
    using Bits = typename T::Bits;
    const Format &fmt = T::fmt;
    const exact::Pow10 &t = exact::pow10(static_cast<int>(q));
    const int lz = exact::clz64(w);
    const uint64_t wn = w << lz;
    const u128 high = static_cast<u128>(wn) * t.hi;
    // Bits 128..191 of the product, but for a carry from w x lo. Its top bit
    // is 191 or 190; the head is its mant_bits + 1 bits.
    uint64_t z2 = static_cast<uint64_t>(high >> 64);
    int cut = 62 - fmt.mant_bits + static_cast<int>(z2 >> 63);
    uint64_t below = (1ULL << cut) - 1;
    const bool exact_pow = q >= 0 && q <= exact::kPow10ExactMax;
    bool unsure = false;
    bool above = true;  // the value lies above head x 2^(low_bit - 1)
    if ((z2 & below) == below || (exact_pow && (z2 & below) == 0)) {  // a carry may reach the head, or a tie
        const u128 low = static_cast<u128>(wn) * t.lo;
        const u128 middle = static_cast<u128>(static_cast<uint64_t>(high)) + static_cast<uint64_t>(low >> 64);
        z2 += static_cast<uint64_t>(middle >> 64);
        cut = 62 - fmt.mant_bits + static_cast<int>(z2 >> 63);
        below = (1ULL << cut) - 1;
        if (exact_pow)
            above = (z2 & below) != 0 || static_cast<uint64_t>(middle) != 0 || static_cast<uint64_t>(low) != 0;
        else
            unsure = static_cast<uint64_t>(middle) == ~0ULL && (z2 & below) == below;  // bits 64..127 all ones too
    }
    uint64_t head = z2 >> cut;
    const int low_bit = cut + 129 + t.exp - lz;  // head x 2^(low_bit - 1) ~= w x 10^q
    if (unsure) {
        // On or just beside a boundary: exactly as convert decides it.
        int sign;
        if (!compare_small(w, q, head + 1, low_bit - 1, &sign)) return false;
        if (sign >= 0) {
            ++head;
            above = sign > 0;
        }
    }
    uint64_t mant = round_nearest_even(head, above);
    int exp = low_bit;  // the value is mant x 2^exp
    if (exp < fmt.min_exp - (fmt.mant_bits - 1)) return false;
    if (mant >> fmt.mant_bits) {  // rounding carried into a new bit
        mant >>= 1;
        ++exp;
    }
    if (exp + fmt.mant_bits - 1 > fmt.max_exp) return false;
    const int frac_bits = fmt.mant_bits - 1;
    const Bits biased = static_cast<Bits>(exp + frac_bits - fmt.min_exp + 1);
    const Bits bits = (biased << frac_bits) | (static_cast<Bits>(mant) & ((Bits(1) << frac_bits) - 1));
    result = from_bits<F>(negative ? bits | T::kSign : bits);
    return true;
}

// The bits of a finite nonzero conversion result.
template <typename F>
uint32_t pack(const Binary &b, typename Traits<F>::Bits sign, uint32_t flags, uint32_t underflow_status, F &result) {
    using Bits = typename Traits<F>::Bits;
    const Format &fmt = Traits<F>::fmt;
    const int frac_bits = fmt.mant_bits - 1;
    if (b.mant >> frac_bits) {  // normal
        Bits biased = static_cast<Bits>(b.exp + frac_bits - fmt.min_exp + 1);
        Bits bits = (biased << frac_bits) | (static_cast<Bits>(b.mant) & ((Bits(1) << frac_bits) - 1));
        result = from_bits<F>(bits | sign);
        return kReadOk;
    }
    result = from_bits<F>((flags & CVT_IEEE_IN_DENORMAL_ZERO) ? sign : static_cast<Bits>(b.mant) | sign);
    return underflow_status;
}

template <typename F>
uint32_t convert_decimal(const Decimal &dec, uint32_t flags, F &result);

// The value of a field the short scan read, when a fast path gives it.
template <typename F>
[[gnu::always_inline]] inline bool quick_value(const Plain &pl, uint32_t flags, F &result) {
    if (pl.kept == 0) {  // +0.0, whatever the sign
        result = F(0);
        return true;
    }
    const Format &fmt = Traits<F>::fmt;
    const int64_t q10 = pl.q + pl.kept;
    if ((flags & CVT_IEEE_IN_TRUNCATE) || q10 < fmt.q_low || q10 > fmt.q_high) return false;
    return fast_value(pl.w, pl.kept, pl.q, pl.negative, result) || exact_without_zeros(pl, result) ||
           product_value(pl.w, pl.q, pl.negative, result);
}

// The value of a field the short scan read, when no fast path gives it.
template <typename F>
[[gnu::noinline]] uint32_t convert_plain(Plain pl, uint32_t flags, F &result) {
    result = F(0);
    Decimal dec;
    dec.head = pl.w;
    dec.w = pl.w;
    dec.kept = pl.kept;
    dec.q = pl.q;
    dec.negative = pl.negative;
    return convert_decimal(dec, flags, result);
}

// Any field, by the full scan.
template <typename F>
[[gnu::noinline]] uint32_t read_scanned(const char *text, int32_t len, int32_t k, int32_t d, uint32_t flags,
                                        F &result, int32_t &consumed) {
    result = F(0);
    consumed = 0;
    if (len <= 0) return kReadEmpty;
    Decimal dec;
    if (scan(text, len, k, d, flags, dec, consumed) != kReadOk) return kReadTrailing;
    return convert_decimal(dec, flags, result);
}

template <typename F>
uint32_t read_value(const char *text, int32_t len, int32_t k, int32_t d, uint32_t flags, F &result,
                    int32_t &consumed) {
    Plain pl;
    if (len > 0 && scan_plain<false>(text, len, k, d, flags, pl, consumed)) {
        if (quick_value(pl, flags, result)) return kReadOk;
        return convert_plain(pl, flags, result);
    }
    return read_scanned(text, len, k, d, flags, result, consumed);
}

// The value of a scanned field, with the status the flags ask for.
template <typename F>
uint32_t convert_decimal(const Decimal &dec, uint32_t flags, F &result) {
    using T = Traits<F>;
    const Format &fmt = T::fmt;
    typename T::Bits sign = dec.negative ? T::kSign : 0;
    if (dec.special == kReadNaN) {
        result = from_bits<F>(T::kNaN);
        return (flags & CVT_IEEE_IN_REPORT_SPECIAL) ? kReadNaN : kReadOk;
    }
    if (dec.special == kReadInfinity) {
        result = from_bits<F>(T::kInf | sign);
        return (flags & CVT_IEEE_IN_REPORT_SPECIAL) ? kReadInfinity : kReadOk;
    }
    if (dec.kept == 0) return kReadOk;  // +0.0, whatever the sign

    const uint32_t overflow_status = (flags & CVT_IEEE_IN_REPORT_OVERFLOW) ? kReadOverflow : kReadOk;
    const uint32_t underflow_status = (flags & CVT_IEEE_IN_REPORT_UNDERFLOW) ? kReadUnderflow : kReadOk;
    int64_t q10 = dec.q + dec.kept;
    bool too_large = dec.exp_out_of_range ? !dec.exp_negative : q10 > fmt.q_high;
    bool too_small = dec.exp_out_of_range ? dec.exp_negative : q10 < fmt.q_low;
    if (too_large) {
        result = from_bits<F>(T::kInf | sign);
        return overflow_status;
    }
    if (too_small) {
        result = from_bits<F>(sign);
        return underflow_status;
    }
    const bool truncate = flags & CVT_IEEE_IN_TRUNCATE;
    if (!truncate && fast_value(static_cast<uint64_t>(dec.w), dec.kept, dec.q, dec.negative, result))
        return kReadOk;
    Binary b = convert(dec.w, dec.q, fmt, truncate, dec.dropped_nonzero);
    if (b.overflow) {
        result = from_bits<F>(T::kInf | sign);
        return overflow_status;
    }
    if (b.mant == 0) {
        result = from_bits<F>(sign);
        return underflow_status;
    }
    return pack(b, sign, flags, underflow_status, result);
}

}  // namespace

uint32_t ieee_t_read(const char *text, int32_t length, int32_t scale, int32_t digits, uint32_t flags,
                     double &result, int32_t &consumed) {
    return read_value<double>(text, length, scale, digits, flags, result, consumed);
}

uint32_t ieee_s_read(const char *text, int32_t length, int32_t scale, int32_t digits, uint32_t flags, float &result,
                     int32_t &consumed) {
    return read_value<float>(text, length, scale, digits, flags, result, consumed);
}

bool ieee_t_read_plain_prefix(const char *text, int32_t length, uint32_t flags, double &result, int32_t &consumed,
                              uint32_t &status) {
    result = 0.0;
    consumed = 0;
    if (length <= 0) return false;
    Plain pl;
    if (!scan_plain<true>(text, length, 0, 0, flags, pl, consumed)) return false;
    status = quick_value(pl, flags, result) ? kReadOk : convert_plain(pl, flags, result);
    return true;
}

}  // namespace tvkrmd::cvt

namespace {

// The exported entries: an empty field is zero; any failure is "invalid".
template <class Value, uint32_t (*Read)(const char *, int32_t, int32_t, int32_t, uint32_t, Value &, int32_t &)>
uint32_t text_to_ieee(const char *text, int32_t length, int32_t scale, int32_t digits, uint32_t flags,
                      Value *result) {
    if (length == 0) {
        *result = 0;
        return CVT_IEEE_OK;
    }
    int32_t consumed;
    const uint32_t st = Read(text, length, scale, digits, flags | CVT_IEEE_IN_ALWAYS, *result, consumed);
    return st ? CVT_IEEE_INPUT_INVALID : CVT_IEEE_OK;
}

}  // namespace

TVKRMD_API uint32_t cvt_text_to_ieee_s(const char *text, int32_t length, int32_t scale, int32_t digits,
                                       uint32_t flags, float *result) {
    return text_to_ieee<float, tvkrmd::cvt::ieee_s_read>(text, length, scale, digits, flags, result);
}

TVKRMD_API uint32_t cvt_text_to_ieee_t(const char *text, int32_t length, int32_t scale, int32_t digits,
                                       uint32_t flags, double *result) {
    return text_to_ieee<double, tvkrmd::cvt::ieee_t_read>(text, length, scale, digits, flags, result);
}
