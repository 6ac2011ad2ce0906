// The byte-level pieces of the list-directed value scanner, and the fast
// path of a plain integer into a signed integer item, inline here so that
// the READ's item routine needs no call for the common value.
//
// Character classes decide where values and separators end; records are
// looked at eight bytes at a time where they have them (the host is
// little-endian, so the first byte of a word is its lowest).
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvt/cvt_swar.hpp"
#include "forrtl/list_input.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl::lis {

// The scanner's flag in the work block: after a value its separator is
// owed (taken when the next value is needed).
inline constexpr uint32_t kNeedSeparator = bit(3);

namespace bytes {

// ---- character classes ------------------------------------------------------

enum : uint16_t {
    kBlank = 1,       // skipped between values: blank, tab, LF
    kEndsToken = 2,   // ends a numeric or logical token: blanks, ',', '/', ')', '*'
    kEndsString = 4,  // ends an undelimited string: blanks, ',', '/', NUL
    kFollows = 8,     // may follow a closing delimiter or parenthesis: blanks, ',', '/'
    kDigit = 16,
    kExponent = 32,   // D, E, Q in either case
    kPoint = 64,
    kSign = 128,
    kOther = 256,     // any other character that does not end a token
};
inline constexpr unsigned kExponentShift = 5;
inline constexpr unsigned kPointShift = 6;

constexpr std::array<uint16_t, 256> make_classes() {
    std::array<uint16_t, 256> t{};
    for (auto &c : t) c = kOther;
    for (unsigned char c : {' ', '\t', '\n'}) t[c] = kBlank | kEndsToken | kEndsString | kFollows;
    for (unsigned char c : {',', '/'}) t[c] = kEndsToken | kEndsString | kFollows;
    t[')'] = kEndsToken;
    t['*'] = kEndsToken;
    t[0] = kEndsString | kOther;
    for (unsigned char c = '0'; c <= '9'; ++c) t[c] = kDigit;
    for (unsigned char c : {'D', 'E', 'Q', 'd', 'e', 'q'}) t[c] = kExponent;
    t['.'] = kPoint;
    t['+'] = kSign;
    t['-'] = kSign;
    return t;
}

inline constexpr std::array<uint16_t, 256> kClass = make_classes();

inline uint16_t class_of(char c) { return kClass[static_cast<unsigned char>(c)]; }

// Eight bytes at a time where the record has them (the host is
// little-endian, so the first byte is the lowest).
inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kHighs = 0x8080808080808080u;

inline uint64_t load8(const char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The high bit of the first byte below '0' is the lowest high bit set:
// every character that ends a token or an undelimited string is below '0'.
inline uint64_t below_zero_digit(uint64_t word) { return (word - kOnes * '0') & ~word & kHighs; }

// High bits of the bytes that are not blanks (exact in every byte).
inline uint64_t not_blank(uint64_t word) {
    const uint64_t x = word ^ (kOnes * ' ');
    return (((x & ~kHighs) + ~kHighs) | x) & kHighs;
}

inline unsigned first_byte(uint64_t mask) { return static_cast<unsigned>(std::countr_zero(mask)) / 8; }

// The first character in [p, end) that is not a blank, tab or LF, or end.
inline char *skip_blank_run(char *p, const char *end) {
    while (end - p >= 8) {
        const uint64_t word = load8(p);
        const uint64_t mask = not_blank(word);
        if (mask == 0) {
            p += 8;
            continue;
        }
        // The byte is taken from the word, not loaded again: the scan of the
        // value waits on this position.
        const unsigned n = first_byte(mask);
        const auto c = static_cast<char>(word >> (8 * n));
        p += n;
        if (c != '\t' && c != '\n') return p;
        ++p;  // a tab or LF
    }
    while (p < end && (class_of(*p) & kBlank)) ++p;
    return p;
}

// ---- the fast paths of one scalar item ------------------------------------
//
// A value that lies in the current record after blanks and at most one
// comma, and that a blank, comma, slash or the record end follows, is read
// in one pass over its bytes and stored. Anything else - a repeat count
// pending, a record end before the value, a null value, a slash, another
// form - leaves the record and the state alone and the general path decides.

// Past a run of blanks that begins at p, with one blank before a value taken
// without the word scan.
inline char *skip_blanks_at(char *p, const char *end) {
    if (p + 1 < end && *p == ' ' && (class_of(p[1]) & kBlank) == 0) return p + 1;
    return skip_blank_run(p, end);
}

// Where the next value begins, or nullptr when the record ends first.
inline char *value_start_in_record(char *p, const char *end, uint32_t flags) {
    if (p < end && (class_of(*p) & kBlank)) p = skip_blanks_at(p, end);
    if (p == end) return nullptr;
    if ((flags & kNeedSeparator) && *p == ',') {
        ++p;
        if (p < end && (class_of(*p) & kBlank)) p = skip_blanks_at(p, end);
        if (p == end) return nullptr;
    }
    return p;
}

// A run of decimal digits: where it stops (nullptr: no run of 1 to 18
// digits) and its value.
struct Digits {
    char *stop;
    uint64_t value;
};

// The run of 1 to 18 decimal digits at p, digit by digit: runs of eight
// digits or more, and records shorter than eight bytes.
inline Digits plain_digits_by_byte(char *p, const char *end) {
    uint64_t magnitude = 0;
    char *q = p;
    for (; q < end && q - p <= 18; ++q) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*q) - '0');
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    if (q == p || q - p > 18) return Digits{nullptr, 0};
    return Digits{q, magnitude};
}

// As plain_digits_by_byte, from one word when the digits end within the
// eight bytes at p. Fewer than eight bytes before the record end are taken
// from the word that ends there when the record holds one: the bytes before
// p are shifted out, and the zero bytes shifted in are not digits.
inline Digits plain_digits(char *p, const char *end, const char *record) {
    const ptrdiff_t left = end - p;
    uint64_t word;
    if (left >= 8) word = load8(p);
    else if (left > 0 && end - record >= 8) word = load8(end - 8) >> (8 * (8 - left));
    else return plain_digits_by_byte(p, end);
    unsigned n;
    const uint64_t value = cvt::swar::leading_digits(word, n);
    if (n == 8) return plain_digits_by_byte(p, end);
    return Digits{n ? p + n : nullptr, value};
}

// True when the character at p (p < end) may end a plain value.
inline bool ends_plain_value(const char *p, const char *end) { return p == end || (class_of(*p) & kFollows); }

// The value has been taken up to stop: a separator is owed, the record has an item.
inline void took_value(Lub *lub, StmtWork *work, char *stop) {
    lub->rec_pos = stop;
    work->flags = (work->flags | kNeedSeparator) & ~kWorkRecordFresh;
}

}  // namespace bytes

[[gnu::always_inline]] inline status_t read_plain_integer(Lub *lub, StmtWork *work, int32_t size, char *element) {
    using namespace bytes;
    if (work->family.list_input.repeat_left != 0) return kNotPlain;
    const char *end = lub->rec_end;
    char *p = value_start_in_record(lub->rec_pos, end, work->flags);
    if (!p) return kNotPlain;
    const char first = *p;
    char *digits = p + (first == '-' || first == '+');
    const Digits run = plain_digits(digits, end, lub->rec_start);
    if (!run.stop || !ends_plain_value(run.stop, end)) return kNotPlain;
    const int64_t value = first == '-' ? -static_cast<int64_t>(run.value) : static_cast<int64_t>(run.value);
    took_value(lub, work, run.stop);
    return store_scanned_integer(value, size, element);
}

}  // namespace tvkrmd::rtl::lis
