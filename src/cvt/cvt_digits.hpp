// Constant tables and field helpers shared by the integer, logical and radix
// conversions. Private to src/cvt.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "cvt/cvt_result.hpp"

namespace tvkrmd::cvt::detail {

// Output digits: upper-case only.
inline constexpr char kDigitChars[] = "0123456789ABCDEF";

// "00" "01" ... "99": decimal digits are produced two at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// "00" "01" ... "FF": hexadecimal output takes a byte at a time.
inline constexpr std::array<char, 512> kHexPairs = [] {
    std::array<char, 512> t{};
    for (int i = 0; i < 256; ++i) {
        t[2 * i] = "0123456789ABCDEF"[i >> 4];
        t[2 * i + 1] = "0123456789ABCDEF"[i & 15];
    }
    return t;
}();

// Class of each input byte: a digit value 0..15 (either case), or one of the
// codes below. One table look-up per character, no library call.
inline constexpr uint8_t kClassBlank = 16;
inline constexpr uint8_t kClassTab = 17;
inline constexpr uint8_t kClassUnderscore = 18;
inline constexpr uint8_t kClassPlus = 19;
inline constexpr uint8_t kClassMinus = 20;
inline constexpr uint8_t kClassOther = 31;

inline constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> t{};
    for (auto &c : t) c = kClassOther;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['A' + i] = static_cast<uint8_t>(10 + i);
        t['a' + i] = static_cast<uint8_t>(10 + i);
    }
    t[' '] = kClassBlank;
    t['\t'] = kClassTab;
    t['_'] = kClassUnderscore;
    t['+'] = kClassPlus;
    t['-'] = kClassMinus;
    return t;
}();

inline uint8_t char_class(char c) { return kCharClass[static_cast<unsigned char>(c)]; }

// Whole-field overflow: asterisks over the width.
inline result_t overflow_field(char *field, int32_t width) {
    std::memset(field, '*', static_cast<size_t>(width));
    return kCvtOutputOverflow;
}

// Right-justifies `count` digits, zero-padded on the left to `min_digits` and
// preceded by `sign` (0 for none), after blanks. A field too narrow for all
// of it gets asterisks. The sizes are summed in 64 bits so that no width or
// digit count can wrap.
inline result_t lay_out_field(char *field, int32_t width, const char *digits, int count, int32_t min_digits,
                              char sign) {
    int64_t shown = count > min_digits ? count : min_digits;
    int64_t needed = shown + (sign != 0 ? 1 : 0);
    if (needed > width) return overflow_field(field, width);
    size_t blanks = static_cast<size_t>(width - needed);
    char *at = field;
    std::memset(at, ' ', blanks);
    at += blanks;
    if (sign != 0) *at++ = sign;
    size_t zeros = static_cast<size_t>(shown - count);
    std::memset(at, '0', zeros);
    at += zeros;
    std::memcpy(at, digits, static_cast<size_t>(count));
    return kCvtSuccess;
}

// Stores a result through a caller's pointer that compiled code may not have
// aligned naturally.
template <typename T>
inline void store_unaligned(void *to, T value) {
    std::memcpy(to, &value, sizeof value);
}

}  // namespace tvkrmd::cvt::detail
