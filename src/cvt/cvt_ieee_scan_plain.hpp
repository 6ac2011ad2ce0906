// The short scan of a real field: the common form (sign, up to 19
// significant digits around a point, an exponent, blanks around it as
// formatted input gives them), digits eight or sixteen at a time into one
// 64-bit integer. Inline, as the readers' first step: anything it refuses
// takes the full scan.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvt/cvt_ieee_scan.hpp"
#include "cvt/cvt_swar.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::cvt::ieee_in {

inline bool plain_digit(const char *p, const char *end) {
    return p < end && static_cast<unsigned>(static_cast<unsigned char>(*p) - '0') <= 9;
}

inline constexpr uint64_t kTen8[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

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
        const uint64_t x = swar::load8(p) ^ (swar::kOnes * ' ');
        if (x != 0) {
            p += static_cast<unsigned>(std::countr_zero(x)) / 8;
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
        shift = -static_cast<int64_t>(k);  // not an exponent: the number ends here (k may be INT32_MIN)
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
        shift = -static_cast<int64_t>(k);  // every k negates in 64 bits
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

}  // namespace tvkrmd::cvt::ieee_in
