// Digit generator of the IEEE conversions: binary value -> correctly counted
// decimal digits, rounded half away from zero on the exact binary value (or
// truncated).
//
// Fast path: up to 18 digits, the value's significand times a 128-bit power of
// ten gives the digits and the rounding fraction with an error below 2^-60 of
// a unit; only when the fraction lies that close to the rounding boundary (or,
// truncating, to the next integer) is the exact path taken. Exact path: the
// binary value is expanded digit by digit in big-integer arithmetic; since
// ties round away from zero, the first dropped digit alone decides.
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_ieee_exact.hpp"

namespace tvkrmd::cvt {
namespace {

using exact::Big;
using exact::u128;

constexpr uint64_t kPow10u64[20] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr int kFastMaxDigits = 18;

// Writes v < 10^8 as exactly 8 digits at p; the halves are independent, so
// the divisions overlap.
void put_eight(uint32_t v, char *p) {
    uint32_t hi = v / 10000, lo = v % 10000;
    uint32_t a = hi / 100, b = hi % 100, c = lo / 100, d = lo % 100;
    std::memcpy(p, kDigitPairs + 2 * a, 2);
    std::memcpy(p + 2, kDigitPairs + 2 * b, 2);
    std::memcpy(p + 4, kDigitPairs + 2 * c, 2);
    std::memcpy(p + 6, kDigitPairs + 2 * d, 2);
}

// Writes v as exactly n digits (leading zeros included) at p.
void put_digits(uint64_t v, int n, char *p) {
    while (n > 8) {
        uint64_t q = v / 100000000;
        put_eight(static_cast<uint32_t>(v - q * 100000000), p + n - 8);
        v = q;
        n -= 8;
    }
    if (n == 8) {
        put_eight(static_cast<uint32_t>(v), p);
        return;
    }
    auto rest = static_cast<uint32_t>(v);
    char *at = p + n;
    for (; n >= 2; n -= 2) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (n == 1) at[-1] = static_cast<char>('0' + rest);
}

// Binary value m x 2^e2 (m > 0).
struct Binary {
    uint64_t m;
    int e2;
};

// The decimal exponent n of v: 10^(n-1) <= v < 10^n.
int decimal_exponent(Binary v) {
    int s = exact::clz64(v.m);
    uint64_t M = v.m << s;
    int L = v.e2 + 63 - s;                                                  // 2^L <= v < 2^(L+1)
    int n = static_cast<int>((static_cast<int64_t>(L) * 78913) >> 18) + 1;  // the answer or one less
    const exact::Pow10 &t = exact::pow10(n);
    int tl = t.exp + 127;  // 2^tl <= 10^n < 2^(tl+1)
    bool exact_entry = n >= 0 && n <= exact::kPow10ExactMax;
    bool at_least = L > tl || (L == tl && (M > t.hi || (M == t.hi && t.lo == 0 && exact_entry)));
    return n + at_least;
}

enum class Fast { Done, ExponentLow, Unsure };

// v x 10^(P - n) as an integer of P digits, rounded or truncated. The result
// may be 10^P after rounding up. ExponentLow: v >= 10^n, n must grow.
Fast fast_digits(Binary v, int n, int P, bool truncate, uint64_t &result) {
    int q = P - n;
    if (q < exact::kPow10Min || q > exact::kPow10Max) return Fast::Unsure;
    int s = exact::clz64(v.m);
    uint64_t M = v.m << s;
    const exact::Pow10 &t = exact::pow10(q);
    u128 lo = static_cast<u128>(M) * t.lo;
    u128 hi = static_cast<u128>(M) * t.hi;
    uint64_t p[3];
    p[0] = static_cast<uint64_t>(lo);
    u128 mid = (lo >> 64) + static_cast<uint64_t>(hi);
    p[1] = static_cast<uint64_t>(mid);
    p[2] = static_cast<uint64_t>(hi >> 64) + static_cast<uint64_t>(mid >> 64);
    int sh = -(v.e2 - s + t.exp);  // the product is X x 2^sh
    if (sh < 120 || sh > 250) return Fast::Unsure;
    // sh lies in [120, 250]: D is bits [sh, sh + 64) of the product, the
    // fraction bits [sh - 64, sh).
    const u128 top = (static_cast<u128>(p[2]) << 64) | p[1];  // bits 64..191
    const u128 low = (static_cast<u128>(p[1]) << 64) | p[0];  // bits 0..127
    uint64_t D = sh < 192 ? static_cast<uint64_t>(top >> (sh - 64)) : 0;
    uint64_t frac = sh >= 128 ? static_cast<uint64_t>(top >> (sh - 128)) : static_cast<uint64_t>(low >> (sh - 64));
    if (D >= kPow10u64[P]) return Fast::ExponentLow;
    // The table entry is rounded down: the true fraction lies in
    // [frac, frac + 8) units of 2^-64, unless the entry is exact.
    const uint64_t margin = (q >= 0 && q <= exact::kPow10ExactMax) ? 0 : 8;
    if (truncate) {
        if (frac > ~0ULL - margin) return Fast::Unsure;
    } else {
        const uint64_t half = 1ULL << 63;
        if (frac < half && frac >= half - margin) return Fast::Unsure;
        D += frac >> 63;
    }
    result = D;
    return Fast::Done;
}

// Fixed mode for a value with an integer part (n >= 1) and at most 63
// fraction bits: the integer part is the significand's high bits and the
// fraction digits are (fraction bits x 10^count) / 2^s, both exact in 128
// bits, so the rounding bit is read straight off the remainder. Covers the
// totals above the fast path's 18 digits when count <= 19.
bool fixed_point_digits(Binary v, int &n, int32_t count, int64_t &P, int32_t limit, bool truncate, char *buf,
                        DigitString &out) {
    if (n < 1 || count > 19 || v.e2 > 0 || v.e2 < -63 || P != static_cast<int64_t>(count) + n) return false;
    const int s = -v.e2;
    uint64_t whole = s ? v.m >> s : v.m;
    uint64_t fraction = 0;
    if (s) {
        const uint64_t rest = v.m & ((1ULL << s) - 1);
        const u128 scaled = static_cast<u128>(rest) * kPow10u64[count];
        fraction = static_cast<uint64_t>(scaled >> s);
        if (!truncate && ((scaled >> (s - 1)) & 1)) ++fraction;
        if (fraction == kPow10u64[count]) {
            fraction = 0;
            ++whole;
        }
    }
    if (n < 20 && whole == kPow10u64[n]) {  // rounding carried into a new digit
        ++n;
        if (P < limit) ++P;
        buf[0] = '1';
        out.count = 1;
        out.zeros = static_cast<int32_t>(P - 1);
    } else {
        put_digits(whole, n, buf);
        put_digits(fraction, count, buf + n);
        out.count = static_cast<int32_t>(P);
        out.zeros = 0;
    }
    out.exponent = n;
    return true;
}

// Exact decimal expansion of v: up to `need` significant digits into buf
// (fewer when the expansion ends), and the decimal exponent n.
int exact_expansion(Binary v, int need, char *buf, int &n) {
    int count = 0;
    Big frac;
    int s = 0;
    frac.n = 0;
    if (v.e2 >= 0) {
        Big whole;
        whole.set(v.m);
        whole.shl(v.e2);
        uint32_t chunks[40];
        int nchunks = 0;
        while (!whole.is_zero()) chunks[nchunks++] = whole.divmod_small(1000000000u);
        char first[10];
        int len = 0;
        for (uint32_t c = chunks[nchunks - 1]; c; c /= 10) first[len++] = static_cast<char>('0' + c % 10);
        for (int i = len - 1; i >= 0; --i) buf[count++] = first[i];
        for (int i = nchunks - 2; i >= 0; --i) {
            put_digits(chunks[i], 9, buf + count);
            count += 9;
        }
        n = count;
        return count < need ? count : need;
    }
    s = -v.e2;
    uint64_t whole = s < 64 ? v.m >> s : 0;
    uint64_t rest = s < 64 ? v.m & ((1ULL << s) - 1) : v.m;
    if (whole) {
        char tmp[20];
        int len = 0;
        for (; whole; whole /= 10) tmp[len++] = static_cast<char>('0' + whole % 10);
        for (int i = len - 1; i >= 0; --i) buf[count++] = tmp[i];
    }
    n = count;
    frac.set(rest);
    while (count < need && !frac.is_zero()) {
        frac.mul_small(1000000000u);
        char chunk[9];
        put_digits(frac.take_high(s), 9, chunk);
        for (char c : chunk) {
            if (count == 0 && c == '0') {
                --n;
                continue;
            }
            buf[count++] = c;
        }
    }
    return count < need ? count : need;
}

void strip_zeros(char *buf, DigitString &out) {
    while (out.count > 0 && buf[out.count - 1] == '0') --out.count;
    out.zeros = 0;
}

uint32_t finish(DigitString &out, uint32_t status, uint32_t flags) {
    out.status = status;
    if (!(flags & kDigSpecial) && (status == kDigNaN || status == kDigZero || status == kDigInfinity))
        out.status = kDigOk;
    return out.status;
}

uint32_t zero_answer(int32_t limit, int32_t count, uint32_t flags, DigitString &out) {
    out.count = 0;
    out.zeros = (flags & kDigFixed) ? (count < limit ? count + 1 : limit) : limit;
    out.exponent = 1;
    return finish(out, kDigZero, flags);
}

int64_t total_digits(int64_t n, int32_t limit, int32_t count, uint32_t flags) {
    if (!(flags & kDigFixed)) return limit;
    int64_t p = static_cast<int64_t>(count) + n;
    return p < limit ? p : limit;
}

// The digits of a nonzero finite value.
uint32_t digits_of(Binary v, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out) {
    const bool fixed = flags & kDigFixed;
    const bool truncate = flags & kDigTruncate;
    int n = decimal_exponent(v);
    int64_t P = total_digits(n, limit, count, flags);
    if (fixed && (P < 0 || (P == 0 && truncate))) return zero_answer(limit, count, flags, out);

    if (P <= kFastMaxDigits) {
        uint64_t D = 0;
        if (fast_digits(v, n, static_cast<int>(P), truncate, D) == Fast::Done) {
            if (D == kPow10u64[P]) {  // rounding carried into a new digit
                ++n;
                if (fixed && P < limit) ++P;
                buf[0] = '1';
                out.count = 1;
                out.zeros = static_cast<int32_t>(P - 1);
            } else if (P == 0) {  // rounds to no digit at all
                return zero_answer(limit, count, flags, out);
            } else {
                put_digits(D, static_cast<int>(P), buf);
                out.count = static_cast<int32_t>(P);
                out.zeros = 0;
            }
            out.exponent = n;
            if (flags & kDigStripZeros) strip_zeros(buf, out);
            return finish(out, kDigOk, flags);
        }
    }

    if (fixed && P > kFastMaxDigits && fixed_point_digits(v, n, count, P, limit, truncate, buf, out)) {
        if (flags & kDigStripZeros) strip_zeros(buf, out);
        return finish(out, kDigOk, flags);
    }

    // Exact path. The exponent may still grow by one, so ask for one more.
    int64_t want = total_digits(n + 1, limit, count, flags) + 1;
    int need = want > kDigitBufferSize - 1 ? kDigitBufferSize - 1 : static_cast<int>(want < 1 ? 1 : want);
    int got = exact_expansion(v, need, buf, n);
    P = total_digits(n, limit, count, flags);
    if (fixed && (P < 0 || (P == 0 && truncate))) return zero_answer(limit, count, flags, out);
    int64_t kept = P < got ? P : got;
    if (!truncate && P < got && buf[P] >= '5') {
        int64_t i = P - 1;
        while (i >= 0 && buf[i] == '9') buf[i--] = '0';
        if (i >= 0) {
            ++buf[i];
        } else {  // carry out of the first digit (or P == 0 rounding up)
            ++n;
            if (fixed && P < limit) ++P;
            buf[0] = '1';
            kept = 1;
        }
    } else if (P == 0) {
        return zero_answer(limit, count, flags, out);
    }
    out.count = static_cast<int32_t>(kept);
    out.zeros = static_cast<int32_t>(P - kept);
    out.exponent = n;
    if (flags & kDigStripZeros) strip_zeros(buf, out);
    return finish(out, kDigOk, flags);
}

uint32_t special(const char *text, int32_t len, uint32_t status, uint32_t flags, char *buf, DigitString &out) {
    std::memcpy(buf, text, len);
    out.count = len;
    out.zeros = 0;
    out.exponent = len;
    return finish(out, status, flags);
}

uint32_t generate(bool neg, int cls, Binary v, int32_t limit, int32_t count, uint32_t flags, char *buf,
                  DigitString &out) {
    out.value_class = neg ? -cls : cls;
    if (limit < 1 || ((flags & kDigFixed) && count < 0)) {
        buf[0] = '0';
        out.count = 1;
        out.zeros = 0;
        out.exponent = 1;
        out.status = kDigBadCount;
        return kDigBadCount;
    }
    if (cls == 0) return special("NaN", 3, kDigNaN, flags, buf, out);
    if (cls == kClassInfinity) return special("Infinity", 8, kDigInfinity, flags, buf, out);
    if (cls == kClassZero || (cls == kClassDenormal && (flags & kDigDenormalZero)))
        return zero_answer(limit, count, flags, out);
    return digits_of(v, limit, count, flags, buf, out);
}

}  // namespace

void put_digit_run(uint64_t value, int n, char *out) { put_digits(value, n, out); }

bool ieee_t_digits_fast(uint64_t bits, int P, uint64_t &digits, int &exponent) {
    const int bexp = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((1ULL << 52) - 1);
    if (bexp == 0x7FF || (bexp == 0 && frac == 0) || P < 1 || P > kFastMaxDigits) return false;
    const Binary v = bexp ? Binary{frac | (1ULL << 52), bexp - 1075} : Binary{frac, -1074};
    int n = decimal_exponent(v);
    uint64_t D = 0;
    if (fast_digits(v, n, P, false, D) != Fast::Done) return false;
    if (D == kPow10u64[P]) {  // rounding carried into a new digit
        D = kPow10u64[P - 1];
        ++n;
    }
    digits = D;
    exponent = n;
    return true;
}

// Splits an IEEE value of either precision into sign, class and binary
// significand, then generates its digits. FracBits and Bias describe the
// format (52/1075 for double, 23/150 for single).
template <int FracBits, int Bias, class Bits>
uint32_t ieee_digits(Bits bits, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out) {
    constexpr int kWidth = static_cast<int>(sizeof(Bits) * 8);
    constexpr int kExpMask = (1 << (kWidth - 1 - FracBits)) - 1;
    bool neg = (bits >> (kWidth - 1)) != 0;
    const int bexp = static_cast<int>((bits >> FracBits) & static_cast<Bits>(kExpMask));
    const Bits frac = bits & ((Bits{1} << FracBits) - 1);
    int cls;
    Binary v{frac, 1 - Bias};
    if (bexp == kExpMask) {
        cls = frac ? 0 : kClassInfinity;
        neg = frac ? false : neg;
    } else if (bexp == 0) {
        cls = frac ? kClassDenormal : kClassZero;
    } else {
        cls = kClassNormal;
        v = Binary{frac | (Bits{1} << FracBits), bexp - Bias};
    }
    return generate(neg, cls, v, limit, count, flags, buf, out);
}

uint32_t ieee_t_digits(uint64_t bits, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out) {
    return ieee_digits<52, 1075>(bits, limit, count, flags, buf, out);
}

uint32_t ieee_s_digits(uint32_t bits, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out) {
    return ieee_digits<23, 150>(bits, limit, count, flags, buf, out);
}

}  // namespace tvkrmd::cvt
