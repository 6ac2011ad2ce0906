// Binary integers to text: signed decimal (I editing) and unsigned in any
// radix from 2 to 16.
#include "cvt/cvt_digits.hpp"
#include "cvt/cvt_integer.hpp"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::cvt {

using namespace detail;

namespace {

// Enough for 64 binary digits.
constexpr int kMaxDigits = 64;

// Digits of `value` in radix 2, 8 or 16 by shifting, right to left before `end`.
int put_power_of_two_digits(uint64_t value, unsigned shift, char *end) {
    // For radix 8 the shift is 3 and the mask 7, so 10 yields 2 and then 1, stored right to left
    // as 12. Zero yields no digit and a count of 0, which leaves any zeros to the minimum digit
    // count.
    const uint64_t mask = (uint64_t{1} << shift) - 1;
    char *at = end;
    while (value != 0) {
        *--at = kDigitChars[value & mask];
        value >>= shift;
    }
    return static_cast<int>(end - at);
}

// Digits of `value` in any other radix by division.
int put_divided_digits(uint64_t value, unsigned radix, char *end) {
    // The loop ends only for a radix of at least 2, which unsigned_to_text checks first. In radix
    // 4, 27 gives remainders 3, 2, 1 and reads 123.
    char *at = end;
    while (value != 0) {
        *--at = kDigitChars[value % radix];
        value /= radix;
    }
    return static_cast<int>(end - at);
}

// Entry n is the smallest value with n + 1 digits; the last, 10^19, is the largest power of ten
// that fits 64 bits.
constexpr uint64_t kPowersOfTen[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                       10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                       100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                       100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                       100000000000000000ULL, 1000000000000000000ULL,
                                       10000000000000000000ULL};

// Decimal digits of a nonzero value: the bit length gives the count or one
// less.
int decimal_digit_count(uint64_t value) {
    // The builtin is undefined for zero, hence the nonzero precondition.
    const int bits = 64 - __builtin_clzll(value);
    // 1233 / 4096 approximates log10(2). Both 999 and 1000 have 10 bits and guess 3; the
    // comparison with 1000 then gives 3 and 4 digits. At 64 bits the guess is 19, still inside the
    // table.
    const int guess = (bits * 1233) >> 12;
    return guess + (value >= kPowersOfTen[guess] ? 1 : 0);
}

// Blanks over n <= kShortField bytes with word stores: the fields of most
// formats are this short, and a library call per field costs more than the
// field.
constexpr int32_t kShortField = 32;

void blank_short(char *p, size_t n) {
    const uint64_t eight = 0x2020202020202020ULL;
    if (n >= 8) {
        // The loop stops short of the end and the last store is aligned to it, overlapping if need
        // be: for n = 13 the stores cover bytes 0-7 and 5-12, with nothing written past n.
        for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &eight, 8);
        std::memcpy(p + n - 8, &eight, 8);
    } else if (n >= 4) {
        const uint32_t four = 0x20202020U;
        std::memcpy(p, &four, 4);
        std::memcpy(p + n - 4, &four, 4);
    } else {
        for (size_t i = 0; i < n; ++i) p[i] = ' ';
    }
}

// The layout of lay_out_field for a short field, the digits written in
// place.
result_t short_decimal_field(uint64_t magnitude, char sign, int32_t width, int32_t min_digits, char *field) {
    const int count = magnitude ? decimal_digit_count(magnitude) : 0;
    const int32_t shown = count > min_digits ? count : min_digits;
    // Checked before any digit is stored, since digits grow leftwards and would run in front of
    // the field. The sum is 64-bit because min_digits may be INT32_MAX.
    if (static_cast<int64_t>(shown) + (sign != 0 ? 1 : 0) > width) return overflow_field(field, width);
    blank_short(field, static_cast<size_t>(width));
    char *end = field + width;
    put_decimal_digits(magnitude, end);
    // Zeros fill the gap between the digits and the minimum: 42 with width 6, min_digits 4 and a
    // plus sign gives one blank, then +0042.
    for (char *z = end - shown; z < end - count; ++z) *z = '0';
    if (sign != 0) end[-shown - 1] = sign;
    return kCvtSuccess;
}

}  // namespace

int put_decimal_digits(uint64_t value, char *end) {
    char *at = end;
    // Two digits per division, with inner zeros kept: 1005 stores 05, then 10. A last value below
    // 10 is stored alone, as a pair would add a leading zero.
    while (value >= 100) {
        uint64_t pair = value % 100;
        value /= 100;
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * pair], 2);
    }
    if (value >= 10) {
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * value], 2);
    } else if (value != 0) {
        *--at = static_cast<char>('0' + value);
    }
    return static_cast<int>(end - at);
}

result_t integer_to_text(int64_t value, int32_t width, int32_t min_digits, uint32_t flags, char *field) {
    // Zero width succeeds before the other arguments are looked at, so even bad flags pass here.
    if (width == 0) return kCvtSuccess;
    if (width < 0 || min_digits < 0) return kCvtInvalidLength;
    // Values 1 to 15 are accepted but change nothing, as only kOutPlusSign is tested below.
    if (flags > kOutIntegerFlagsMax) return kCvtInvalidFlags;
    // Iw.0 of zero: no digits and no sign, even under SP.
    if (value == 0 && min_digits == 0) {
        std::memset(field, ' ', static_cast<size_t>(width));
        return kCvtSuccess;
    }
    // The magnitude in unsigned arithmetic, so that -2^63 needs no special case.
    uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (width <= kShortField) {
        const char sign = value < 0 ? '-' : (flags & kOutPlusSign) != 0 ? '+' : '\0';
        return short_decimal_field(magnitude, sign, width, min_digits, field);
    }
    // Wider fields build their digits in a scratch buffer, which lay_out_field then places.
    char digits[kMaxDigits];
    char *end = digits + kMaxDigits;
    int count = put_decimal_digits(magnitude, end);
    char sign = value < 0 ? '-' : (flags & kOutPlusSign) != 0 ? '+' : '\0';
    return lay_out_field(field, width, end - count, count, min_digits, sign);
}

result_t unsigned_to_text(uint64_t value, int32_t width, int32_t radix, int32_t min_digits, char *field) {
    if (width == 0) return kCvtSuccess;
    if (width < 0 || min_digits < 0) return kCvtInvalidLength;
    // Besides bounding the digit values, this keeps 0 and 1 from the division loop, where they
    // would divide by zero or never finish.
    if (radix < 2 || radix > 16) return kCvtInvalidRadix;
    // A full 64-bit value in radix 2 fills this buffer exactly.
    char digits[kMaxDigits];
    char *end = digits + kMaxDigits;
    int count;
    switch (radix) {
    case 2: count = put_power_of_two_digits(value, 1, end); break;
    case 8: count = put_power_of_two_digits(value, 3, end); break;
    case 16: count = put_power_of_two_digits(value, 4, end); break;
    case 10: count = put_decimal_digits(value, end); break;
    default: count = put_divided_digits(value, static_cast<unsigned>(radix), end); break;
    }
    return lay_out_field(field, width, end - count, count, min_digits, '\0');
}

}  // namespace tvkrmd::cvt

namespace {

int64_t join_signed(uint32_t low, int32_t high) {
    // The shift is done unsigned so that a negative high half is well defined; low is
    // zero-extended and leaves the upper half alone. Low 0xFFFFFFFE with high -1 gives -2.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

// Widening must come first: shifting a 32-bit value by 32 is undefined.
uint64_t join_unsigned(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

TVKRMD_API uint32_t cvt_integer_to_text(int32_t value, int32_t width, int32_t min_digits, uint32_t flags,
                                        char *field) {
    // The value is sign-extended to 64 bits, so the most negative 32-bit integer has an ordinary
    // magnitude.
    return tvkrmd::cvt::integer_to_text(value, width, min_digits, flags, field);
}

TVKRMD_API uint32_t cvt_integer64_to_text(uint32_t value_low, int32_t value_high, int32_t width,
                                          int32_t min_digits, uint32_t flags, char *field) {
    return tvkrmd::cvt::integer_to_text(join_signed(value_low, value_high), width, min_digits, flags, field);
}

TVKRMD_API uint32_t cvt_unsigned_to_text(uint32_t value, int32_t width, int32_t radix, int32_t min_digits,
                                         char *field) {
    // Zero extension keeps 0xFFFFFFFF at eight digits in radix 16.
    return tvkrmd::cvt::unsigned_to_text(value, width, radix, min_digits, field);
}

TVKRMD_API uint32_t cvt_unsigned64_to_text(uint32_t value_low, uint32_t value_high, int32_t width,
                                           int32_t radix, int32_t min_digits, char *field) {
    return tvkrmd::cvt::unsigned_to_text(join_unsigned(value_low, value_high), width, radix, min_digits,
                                         field);
}
