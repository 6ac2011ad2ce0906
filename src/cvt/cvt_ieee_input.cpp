// IEEE input: a Fortran real field read into a single or double value.
//
// The field's significant digits are gathered, at most 27 of them (the rest
// are dropped, so the value is truncated to 27 digits), into a 128-bit
// integer W with a decimal exponent q: value = W x 10^q. Short values whose
// W and 10^q are both exact doubles take one floating multiplication or
// division. The rest are scaled by a 128-bit power of ten and rounded to the
// target precision by adding half a unit in the last place and truncating;
// when the approximation lies too near the rounding boundary the decision is
// made exactly in big-integer arithmetic.
//
// The common field (sign, up to 19 significant digits around a point, an
// exponent, blanks around it as formatted input gives them) takes a short
// scan instead: digits eight or sixteen at a time into one 64-bit integer,
// then the same decisions on it without revisiting the text.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_ieee_exact.hpp"
#include "cvt/cvt_swar.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::cvt {
namespace {

using exact::Big;
using exact::u128;

constexpr int kMaxDigits = 27;

// What the syntax scan found.
struct Decimal {
    uint64_t head = 0;    // the first 19 significant digits kept
    uint64_t tail = 0;    // the next ones, up to 27 in all
    int kept = 0;         // how many digits were kept
    u128 w = 0;           // all of them, once the scan is done
    int64_t q = 0;        // value = w x 10^q
    bool negative = false;
    bool exp_out_of_range = false;  // more than four significant exponent digits
    bool exp_negative = false;
    uint32_t special = 0;           // kReadNaN or kReadInfinity
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool match_word(const char *text, int32_t len, int32_t pos, const char *word) {
    int n = static_cast<int>(std::strlen(word));
    if (len - pos < n) return false;
    for (int i = 0; i < n; ++i)
        if (upper(text[pos + i]) != word[i]) return false;
    return true;
}

// Scans the exponent part starting at pos. Returns the position after it.
int32_t scan_exponent(const char *text, int32_t len, int32_t pos, uint32_t flags, bool sign_seen, bool negative,
                      Decimal &dec, int64_t &exp_value) {
    bool any_digit = false;
    int significant = 0;
    int64_t value = 0;
    for (; pos < len; ++pos) {
        char c = text[pos];
        int digit = -1;
        if (is_digit(c)) {
            digit = c - '0';
        } else if (c == ' ') {
            if (flags & CVT_IEEE_IN_SKIP_BLANKS) continue;
            if (!(flags & CVT_IEEE_IN_BLANK_ZERO)) break;
            digit = 0;
        } else if (c == '\t') {
            if (!(flags & CVT_IEEE_IN_SKIP_TABS)) break;
            continue;
        } else if (c == ',') {
            if (!(flags & CVT_IEEE_IN_SKIP_COMMAS)) break;
            continue;
        } else if (c == '.') {
            if (!(flags & CVT_IEEE_IN_SKIP_PERIODS)) break;
            continue;
        } else if (c == '_') {
            if (!(flags & CVT_IEEE_IN_SKIP_UNDERSCORES)) break;
            continue;
        } else if ((c == '+' || c == '-') && !any_digit && !sign_seen) {
            sign_seen = true;
            negative = c == '-';
            continue;
        } else {
            break;
        }
        any_digit = true;
        if (digit == 0 && significant == 0) continue;
        if (++significant > 4) {
            dec.exp_out_of_range = true;
            continue;
        }
        value = value * 10 + digit;
    }
    dec.exp_negative = negative;
    exp_value = negative ? -value : value;
    return pos;
}

// A run of digits from pos: leading zeros only count positions, the first
// 27 significant digits are kept, later ones only move the point.
int32_t digit_run(const char *text, int32_t len, int32_t pos, bool point, Decimal &dec, int64_t &shift) {
    if (dec.kept == 0) {
        int32_t start = pos;
        while (pos < len && text[pos] == '0') ++pos;
        if (point) shift -= pos - start;
    }
    // Locals, not dec's fields: stores through dec could alias the text.
    uint64_t head = dec.head, tail = dec.tail;
    int kept = dec.kept;
    int32_t start = pos;
    uint64_t eight;
    while (kept <= 19 - 8 && len - pos >= 8 && swar::eight_digits(text + pos, eight)) {
        head = head * 100000000 + eight;
        kept += 8;
        pos += 8;
    }
    while (pos < len && kept < 19) {
        unsigned digit = static_cast<unsigned char>(text[pos]) - '0';
        if (digit > 9) break;
        head = head * 10 + digit;
        ++kept;
        ++pos;
    }
    while (pos < len && kept < kMaxDigits) {
        unsigned digit = static_cast<unsigned char>(text[pos]) - '0';
        if (digit > 9) break;
        tail = tail * 10 + digit;
        ++kept;
        ++pos;
    }
    if (point) shift -= pos - start;
    start = pos;
    while (pos < len && static_cast<unsigned>(static_cast<unsigned char>(text[pos]) - '0') <= 9) ++pos;
    if (!point) shift += pos - start;
    dec.head = head;
    dec.tail = tail;
    dec.kept = kept;
    return pos;
}

// "NaN" (not after a sign) or "Infinity" at pos; returns the position after
// the word and the blanks that pad it, or pos when neither matches.
int32_t special_word(const char *text, int32_t len, int32_t pos, bool sign, uint32_t flags, Decimal &dec) {
    int32_t wlen = 0;
    char u = upper(text[pos]);
    if (u == 'N' && !sign && match_word(text, len, pos, "NAN")) {
        dec.special = kReadNaN;
        wlen = 3;
    } else if (u == 'I' && match_word(text, len, pos, "INFINITY")) {
        dec.special = kReadInfinity;
        wlen = 8;
    }
    if (!wlen) return pos;
    pos += wlen;
    while (pos < len && (text[pos] == ' ' || (text[pos] == '\t' && (flags & CVT_IEEE_IN_SKIP_TABS)))) ++pos;
    return pos;
}

// One zero digit (a blank under BZ).
void zero_digit(bool point, Decimal &dec, int64_t &shift) {
    if (dec.kept == 0) {
        if (point) --shift;
    } else if (dec.kept < kMaxDigits) {
        if (dec.kept < 19) dec.head *= 10; else dec.tail *= 10;
        ++dec.kept;
        if (point) --shift;
    } else if (!point) {
        ++shift;
    }
}

// The syntax of a real field. Returns the reader status of the syntax alone
// (0 or 3) and the position after the last character consumed.
uint32_t scan(const char *text, int32_t len, int32_t k, int32_t d, uint32_t flags, Decimal &dec,
              int32_t &consumed) {
    int32_t pos = 0;
    if (flags & CVT_IEEE_IN_SKIP_LEADING_SPACE)
        while (pos < len && (text[pos] == ' ' || (text[pos] >= 9 && text[pos] <= 13))) ++pos;
    bool sign = false;
    if (pos < len && (text[pos] == '+' || text[pos] == '-')) {
        sign = true;
        dec.negative = text[pos++] == '-';
    }
    const bool comma_point = flags & CVT_IEEE_IN_DECIMAL_COMMA;
    bool point = false, any_digit = false, has_exp = false;
    int64_t shift = 0;  // dropped integer digits minus fraction positions kept
    int64_t exp_value = 0;
    for (; pos < len; ++pos) {
        char c = text[pos];
        if (is_digit(c)) {
            any_digit = true;
            pos = digit_run(text, len, pos, point, dec, shift) - 1;
            continue;
        } else if (c == ' ') {
            if (flags & CVT_IEEE_IN_SKIP_BLANKS) continue;
            if (!(flags & CVT_IEEE_IN_BLANK_ZERO)) break;
        } else if (c == '\t') {
            if (!(flags & CVT_IEEE_IN_SKIP_TABS)) break;
            continue;
        } else if (c == '_') {
            if (!(flags & CVT_IEEE_IN_SKIP_UNDERSCORES)) break;
            continue;
        } else if (c == (comma_point ? ',' : '.')) {
            if (!comma_point && (flags & CVT_IEEE_IN_SKIP_PERIODS)) continue;
            if (point) break;
            point = true;
            continue;
        } else if (c == ',') {
            if (!(flags & CVT_IEEE_IN_SKIP_COMMAS)) break;
            continue;
        } else if (c == '.') {  // under a decimal comma a period ends the number
            break;
        } else {
            char u = upper(c);
            bool letter_exp = u == 'E' || (!(flags & CVT_IEEE_IN_ONLY_E) && (u == 'D' || u == 'Q'));
            bool sign_exp = (c == '+' || c == '-') && !(flags & CVT_IEEE_IN_NO_TRAILING_SIGN) && (any_digit || point);
            if (letter_exp || sign_exp) {
                has_exp = true;
                pos = letter_exp ? scan_exponent(text, len, pos + 1, flags, false, false, dec, exp_value)
                                 : scan_exponent(text, len, pos + 1, flags, true, c == '-', dec, exp_value);
                break;
            }
            if ((flags & CVT_IEEE_IN_SPECIAL_WORDS) && !any_digit && !point)
                pos = special_word(text, len, pos, sign, flags, dec);
            break;
        }
        any_digit = true;  // a blank read as a zero digit
        zero_digit(point, dec, shift);
    }
    consumed = pos;
    dec.w = dec.head;
    if (dec.kept > 19) {
        static constexpr uint64_t kTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        dec.w = dec.w * kTen[dec.kept - 19] + dec.tail;
    }
    if (!point) shift -= d;
    if (has_exp)
        shift += exp_value - ((flags & CVT_IEEE_IN_SCALE_WITH_EXP) ? k : 0);
    else
        shift -= k;
    dec.q = shift;
    return (pos < len && (flags & CVT_IEEE_IN_NO_TRAILING_TEXT)) ? kReadTrailing : kReadOk;
}

inline bool plain_digit(const char *p, const char *end) {
    return p < end && static_cast<unsigned>(static_cast<unsigned char>(*p) - '0') <= 9;
}

using swar::kOnes;
constexpr uint64_t kTen8[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Appends the digits from p to w, eight at a time, and returns the position
// after them; past 19 digits w wraps, which the caller refuses by the count.
// With fewer than eight bytes left the word is the field's last eight bytes
// shifted down, so that zero bytes (never digits) stand for what lies past
// `end`: nothing outside [text, end) is read. A field shorter than eight
// bytes goes byte by byte.
inline const char *digits_into(const char *p, const char *text, const char *end, uint64_t &w) {
    if (end - text < 8) {
        for (; plain_digit(p, end); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
        return p;
    }
    while (end - p >= 16) {  // sixteen at once while they are there
        const uint64_t a = swar::digit_values(swar::load8(p));
        const uint64_t b = swar::digit_values(swar::load8(p + 8));
        if ((swar::not_digits(a) | swar::not_digits(b)) != 0) break;
        w = w * 10000000000000000ULL + swar::value8(a) * 100000000 + swar::value8(b);
        p += 16;
    }
    for (;;) {
        const std::ptrdiff_t left = end - p;
        uint64_t chunk;
        if (left >= 8) {
            chunk = swar::load8(p);
        } else {
            if (!plain_digit(p, end)) return p;
            chunk = swar::load8(end - 8) >> (8 * (8 - left));
        }
        const uint64_t x = swar::digit_values(chunk);
        const uint64_t not_digit = swar::not_digits(x);
        if (not_digit == 0) {
            w = w * 100000000 + swar::value8(x);
            p += 8;
            continue;
        }
        const unsigned n = swar::leading_count(not_digit);
        if (n > 0) w = w * kTen8[n] + swar::leading_value(x, n);
        return p + n;
    }
}

// Skips the blanks and the other white space (tab to carriage return) that
// may lead a field, blanks eight at a time.
inline const char *skip_leading_space(const char *p, const char *end) {
    while (end - p >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        const uint64_t x = chunk ^ (kOnes * ' ');
        if (x != 0) {
            p += static_cast<unsigned>(__builtin_ctzll(x)) / 8;
            if (static_cast<unsigned char>(*p - 9) > 4) return p;
            break;
        }
        p += 8;
    }
    while (p < end && (*p == ' ' || (*p >= 9 && *p <= 13))) ++p;
    return p;
}

// The exponent digits from p: at most four significant ones (the full scan
// handles more). Returns the position after them, or nullptr when there is
// no digit or too many. Without `prefix` they must end the field.
template <bool prefix>
inline const char *exponent_digits(const char *p, const char *end, int64_t &value) {
    if (!prefix && end - p == 2) {  // the usual two
        const unsigned tens = static_cast<unsigned char>(p[0]) - '0', ones = static_cast<unsigned char>(p[1]) - '0';
        if (tens > 9 || ones > 9) return nullptr;
        value = tens * 10 + ones;
        return end;
    }
    const char *const first = p;
    uint64_t v = 0;
    for (; plain_digit(p, end); ++p) v = v * 10 + static_cast<unsigned>(*p - '0');
    if (p == first || (!prefix && p != end)) return nullptr;
    if (p - first > 4) {  // leading zeros, or too long
        const char *s = first;
        while (s < p && *s == '0') ++s;
        if (p - s > 4) return nullptr;
        for (v = 0; s < p; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
    }
    value = static_cast<int64_t>(v);
    return p;
}

// What the short scan found: value = w x 10^q, w of `kept` digits (none
// for zero) with no leading zero, written in [first, last) (a point may
// sit among them).
struct Plain {
    uint64_t w;
    int64_t q;
    int kept;
    bool negative;
    const char *first;
    const char *last;
};

// The usual four-character exponent at p: a letter, a sign, two digits.
inline bool letter_sign_two_digits(const char *p, uint32_t flags, int64_t &value) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    const unsigned letter = (v & 0xFF) | 0x20, sign = (v >> 8) & 0xFF;
    const uint32_t digits = (v >> 16) ^ 0x3030;  // the two digits' values, if they are digits
    if (!(letter == 'e' || ((letter == 'd' || letter == 'q') && !(flags & CVT_IEEE_IN_ONLY_E)))) return false;
    if ((sign != '+' && sign != '-') || ((digits | (digits + 0x0606)) & 0xF0F0) != 0) return false;
    const int64_t e = (digits & 0xFF) * 10 + (digits >> 8);
    value = sign == '-' ? -e : e;
    return true;
}

// The exponent from p, the character after the mantissa, to its end; the
// decimal exponent it adds (with the scale factor) to the value.
template <bool prefix>
inline const char *exponent_part(const char *p, const char *end, int32_t k, uint32_t flags, int64_t &shift) {
    const char c = *p;
    const char letter = static_cast<char>(c | 0x20);
    const bool sign_begins = !prefix && (c == '+' || c == '-') && !(flags & CVT_IEEE_IN_NO_TRAILING_SIGN);
    if (letter == 'e' || ((letter == 'd' || letter == 'q') && !(flags & CVT_IEEE_IN_ONLY_E))) {
        ++p;
    } else if (!sign_begins) {
        if (!prefix) return nullptr;
        shift = -k;  // not an exponent: the number ends here
        return p;
    }
    bool negative = false;
    if (p < end) {
        negative = *p == '-';
        p += negative || *p == '+';
    }
    int64_t value;
    p = exponent_digits<prefix>(p, end, value);
    if (p == nullptr) return nullptr;
    shift = (negative ? -value : value) - ((flags & CVT_IEEE_IN_SCALE_WITH_EXP) ? k : 0);
    return p;
}

// The common field, [sign] digits [. digits] [letter or sign, digits], with
// at most 19 significant digits and nothing after it (but blanks, under
// BN): the same value as scan gives, without its per-character dispatch on
// the flags. False for anything else, which then takes the full scan. With
// `prefix` the number may be followed by anything: it ends at the first
// character that cannot continue it (a sign among them), and consumed says
// where.
template <bool prefix>
[[gnu::always_inline]] inline bool scan_plain(const char *text, int32_t len, int32_t k, int32_t d, uint32_t flags,
                                              Plain &out, int32_t &consumed) {
    if (flags & (CVT_IEEE_IN_SKIP_PERIODS | CVT_IEEE_IN_DECIMAL_COMMA)) return false;
    const char *p = text;
    const char *end = text + len;
    if (flags & CVT_IEEE_IN_SKIP_LEADING_SPACE) p = skip_leading_space(p, end);
    // Under BN trailing blanks are skipped wherever they fall.
    if (!prefix && (flags & CVT_IEEE_IN_SKIP_BLANKS))
        while (end > p && end[-1] == ' ') --end;
    if (p == end) return false;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    // The digits, leading zeros too (they leave w zero), around a point.
    const char *const mantissa = p;
    uint64_t w = 0;
    int64_t integer_digits;
    bool point;
    if (end - p >= 2 && p[1] == '.' && plain_digit(p, end)) {  // the usual single digit before a point
        w = static_cast<unsigned>(*p - '0');
        integer_digits = 1;
        point = true;
        p += 2;
    } else {
        if (plain_digit(p, end)) p = digits_into(p, text, end, w);
        integer_digits = p - mantissa;
        point = p < end && *p == '.';
        p += point;
    }
    const char *const fraction_start = p;
    if (point) p = digits_into(p, text, end, w);
    const int64_t fraction = p - fraction_start;
    if (integer_digits + fraction == 0) return false;  // no digit at all
    // The significant digits begin at the first nonzero one (w is only
    // exact when there are at most 19 of them).
    const char *first = mantissa;
    int64_t kept = integer_digits + fraction;
    if (*first == '0' || *first == '.') {
        for (; first < p && (*first == '0' || *first == '.'); ++first) kept -= *first == '0';
        if (first == p) kept = 0;  // all zeros
    }
    if (kept > 19) return false;
    const char *const last = p;
    int64_t shift = 0;  // the decimal exponent, but for the fraction's digits and d
    if (p == end) {
        shift = -k;
    } else if (!prefix && end - p == 4 && letter_sign_two_digits(p, flags, shift)) {
        if (flags & CVT_IEEE_IN_SCALE_WITH_EXP) shift -= k;
        p = end;
    } else {
        p = exponent_part<prefix>(p, end, k, flags, shift);
        if (p == nullptr) return false;
    }
    out.w = w;
    out.q = shift - fraction - (point ? 0 : d);
    out.kept = static_cast<int>(kept);
    out.negative = negative;
    out.first = first;
    out.last = last;
    consumed = prefix ? static_cast<int32_t>(p - text) : len;
    return true;
}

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

// Whether W x 10^q >= c x 2^e, exactly.
bool at_least(u128 W, int64_t q, uint64_t c, int64_t e) {
    Big lhs, rhs;
    lhs.set(W);
    rhs.set(c);
    if (q >= 0) lhs.mul_pow10(static_cast<int>(q)); else rhs.mul_pow10(static_cast<int>(-q));
    if (e >= 0) rhs.shl(static_cast<int>(e)); else lhs.shl(static_cast<int>(-e));
    return exact::compare(lhs, rhs) >= 0;
}

// 5^0 .. 5^27.
constexpr uint64_t kPow5[28] = {
    1ULL, 5ULL, 25ULL, 125ULL, 625ULL, 3125ULL, 15625ULL, 78125ULL, 390625ULL, 1953125ULL,
    9765625ULL, 48828125ULL, 244140625ULL, 1220703125ULL, 6103515625ULL, 30517578125ULL,
    152587890625ULL, 762939453125ULL, 3814697265625ULL, 19073486328125ULL, 95367431640625ULL,
    476837158203125ULL, 2384185791015625ULL, 11920928955078125ULL, 59604644775390625ULL,
    298023223876953125ULL, 1490116119384765625ULL, 7450580596923828125ULL};

// at_least in 128-bit integers when the terms fit them: W below 2^64 and
// -27 <= q < 0, the common case of a value with a fraction that lies on or
// just beside a rounding boundary (an exactly representable value, a tie).
// W x 10^q >= c x 2^e  <=>  W x 2^-s >= c x 5^-q  with s = e - q.
// False when the terms do not fit; *result is then unset.
bool at_least_small(u128 W, int64_t q, uint64_t c, int64_t e, bool *result) {
    if (q >= 0 || q < -27 || (W >> 64) != 0 || c == 0) return false;
    const u128 rhs = static_cast<u128>(c) * kPow5[-q];  // below 2^64 x 2^63
    const int64_t s = e - q;
    if (s <= 0) {
        if (-s >= 64) return false;
        *result = (W << -s) >= rhs;  // W < 2^64: no bit lost
        return true;
    }
    // The right side is at least 2^s: from 2^64 on it is above W.
    if (s >= 64 || (rhs >> (128 - s)) != 0) {
        *result = false;
        return true;
    }
    *result = W >= (rhs << s);
    return true;
}

// W x 10^q rounded (half up) or truncated to the format; W > 0 and
// q + digits(W) within the format's range.
Binary convert(u128 W, int64_t q, const Format &fmt, bool truncate) {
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
    if (!exact_table) {
        // z is below the true product by less than 2^128; only when the bits
        // between 2^128 and `decide` are all ones can the true head be one more.
        bool unsure = decide <= 128 || all_ones(z, 128, decide);
        if (unsure) {
            const int64_t e = static_cast<int64_t>(decide) + scale;
            bool above;
            if (!at_least_small(W, q, head + 1, e, &above)) above = at_least(W, q, head + 1, e);
            if (above) ++head;
        }
    }
    uint64_t mant = truncate ? head : (head >> 1) + (head & 1);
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
        uint64_t chunk;
        std::memcpy(&chunk, last - 8, 8);
        const uint64_t x = chunk ^ (kOnes * '0');  // the last byte is the highest
        if (x != 0) return zeros + __builtin_clzll(x) / 8;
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

// w x 10^q (w nonzero, below 2^64) rounded half up to a normal value, from
// w times the 128-bit power of ten: the decision convert makes, in 192
// bits. The product falls short of the true one by less than 2^64, so the
// head (the significand and the rounding bit) is exact unless the bits
// between 2^64 and the head are all ones; those are decided exactly, as
// convert does. False for results that are not normal finite values (and
// ties too wide for 128 bits): convert decides those.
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
    bool unsure = false;
    if ((z2 & below) == below) {  // only then can the carry reach the head
        const u128 low = static_cast<u128>(wn) * t.lo;
        const u128 middle = static_cast<u128>(static_cast<uint64_t>(high)) + static_cast<uint64_t>(low >> 64);
        z2 += static_cast<uint64_t>(middle >> 64);
        cut = 62 - fmt.mant_bits + static_cast<int>(z2 >> 63);
        below = (1ULL << cut) - 1;
        unsure = static_cast<uint64_t>(middle) == ~0ULL && (z2 & below) == below;  // bits 64..127 all ones too
    }
    uint64_t head = z2 >> cut;
    const int low_bit = cut + 129 + t.exp - lz;  // head x 2^(low_bit - 1) ~= w x 10^q
    if (unsure && (q < 0 || q > exact::kPow10ExactMax)) {
        // On or just beside a boundary: exactly as convert decides it.
        bool above;
        if (!at_least_small(w, q, head + 1, low_bit - 1, &above)) return false;
        if (above) ++head;
    }
    uint64_t mant = (head >> 1) + (head & 1);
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
    Binary b = convert(dec.w, dec.q, fmt, truncate);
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
