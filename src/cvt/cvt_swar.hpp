// Decimal digits eight at a time in one 64-bit word (SWAR): the scanners of
// real fields, of list-directed values and of integer tokens all take their
// digit runs through these.
//
// A word is eight text bytes as they lie in memory, loaded whole; the first
// byte is the lowest (the check below refuses any other host). The words
// are 64-bit integers whatever the address size, so a 32-bit build reads
// them the same way.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace tvkrmd::cvt::swar {

static_assert(std::endian::native == std::endian::little,
              "the digit words take the first text byte as their lowest byte");

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;

// The eight bytes at p as one word, the first in the lowest byte.
inline uint64_t load8(const char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The word with each digit byte replaced by its value (0 to 9); any other
// byte has a nonzero high nibble or a value above 9.
inline uint64_t digit_values(uint64_t word) { return word ^ (kOnes * '0'); }

// The high nibbles that mark the bytes of x (as digit_values gives it) that
// are not digits. Zero exactly when all eight are digits; otherwise the
// lowest marked byte is the first that is not one (a carry only reaches
// later bytes).
inline uint64_t not_digits(uint64_t x) { return (x | (x + kOnes * 6)) & (kOnes * 0xF0); }

// How many digits lead the word whose not_digits mask is `mask` (0 to 8).
inline unsigned leading_count(uint64_t mask) {
    return mask != 0 ? static_cast<unsigned>(std::countr_zero(mask)) / 8 : 8;
}

// The number whose eight digit values fill the bytes of x, the most
// significant in the lowest byte. Each step joins neighbouring lanes, the
// lower one times the power of ten of the other's width, into lanes twice
// as wide.
inline uint64_t value8(uint64_t x) {
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFULL;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFULL;
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFULL;
}

// The number of the first n (1 to 8) digit values of x: shifted up, they
// end at the top byte and zero digits lead.
inline uint64_t leading_value(uint64_t x, unsigned n) { return value8(x << (8 * (8 - n))); }

// The digits that lead the eight bytes of word: count gets how many (0 to
// 8), the result their number (0 for none).
inline uint64_t leading_digits(uint64_t word, unsigned &count) {
    const uint64_t x = digit_values(word);
    const unsigned n = leading_count(not_digits(x));
    count = n;
    return n != 0 ? leading_value(x, n) : 0;
}

// Whether the eight bytes at p are all digits, and if so their number.
inline bool eight_digits(const char *p, uint64_t &value) {
    const uint64_t x = digit_values(load8(p));
    if (not_digits(x) != 0) return false;
    value = value8(x);
    return true;
}

}  // namespace tvkrmd::cvt::swar
