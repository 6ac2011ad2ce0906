// The full scan of a real field: every form the reader's flags allow
// (blanks as zeros or skipped, tabs, commas, periods and underscores
// skipped, a decimal comma, special words, exponents of any length), one
// character at a time, into the significant digits and decimal exponent
// the conversion takes.
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_ieee_scan.hpp"
#include "cvt/cvt_swar.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::cvt::ieee_in {
namespace {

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
// 27 significant digits are kept, later ones only move the point (and say
// whether the value lies above the kept digits).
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
    bool nonzero = false;
    for (unsigned digit; pos < len && (digit = static_cast<unsigned char>(text[pos]) - '0') <= 9; ++pos)
        nonzero |= digit != 0;
    if (!point) shift += pos - start;
    dec.dropped_nonzero |= nonzero;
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

}  // namespace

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

}  // namespace tvkrmd::cvt::ieee_in
