// IEEE single/double <-> decimal text: the digit generator, the reader and
// the Fortran field layouts built on them. Output and input editing call
// these directly; the exported cvt_ieee_* / cvt_text_to_ieee_* entries are
// thin wrappers.
#pragma once
#include <cstdint>

namespace tvkrmd::cvt {

// ---------------------------------------------------------------------------
// Digit generator

// Flags of the digit generator.
inline constexpr uint32_t kDigFixed = 0x2;             // count = digits after the point
inline constexpr uint32_t kDigStripZeros = 0x80;       // remove trailing zero digits
inline constexpr uint32_t kDigTruncate = 0x400000;     // truncate instead of rounding
inline constexpr uint32_t kDigDenormalZero = 0x10000000;
inline constexpr uint32_t kDigSpecial = 0x40000000;    // report statuses 10, 11, 12

// Generator statuses.
inline constexpr uint32_t kDigOk = 0;
inline constexpr uint32_t kDigBadCount = 6;
inline constexpr uint32_t kDigNaN = 10;
inline constexpr uint32_t kDigZero = 11;
inline constexpr uint32_t kDigInfinity = 12;

// Value classes (negated for a set sign bit; NaN is 0).
inline constexpr int32_t kClassZero = 1;
inline constexpr int32_t kClassDenormal = 2;
inline constexpr int32_t kClassNormal = 3;
inline constexpr int32_t kClassInfinity = 4;

// A double has at most 767 significant decimal digits; digits past those are
// zeros, which the generator reports as a count instead of storing them.
inline constexpr int kDigitBufferSize = 800;

// The value is 0.d1d2d3... x 10^exponent, where d1.. are buf[0..count)
// followed by `zeros` zero digits (requested digits beyond the exact
// expansion, or the tail of a carried 1000...).
struct DigitString {
    int32_t count;
    int32_t zeros;
    int32_t exponent;
    int32_t value_class;
    uint32_t status;
};

// Without kDigFixed `limit` is the number of significant digits and `count`
// is unused; with it `count` is the number of digits after the decimal point
// and the total is count + exponent, capped by `limit`. Rounding is half away
// from zero on the exact binary value. `buf` holds kDigitBufferSize bytes.
uint32_t ieee_t_digits(uint64_t bits, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out);
uint32_t ieee_s_digits(uint32_t bits, int32_t limit, int32_t count, uint32_t flags, char *buf, DigitString &out);

// The common case of the significant-digit mode without the digit buffer:
// for a finite nonzero double and 1 <= P <= 18, the P digits rounded half away
// from zero as one integer (10^(P-1) <= digits < 10^P) and the exponent
// (value = 0.digits x 10^exponent), when the fast computation decides them;
// false otherwise (zero, NaN, Infinity, or a value too close to a rounding
// boundary), and ieee_t_digits gives the answer.
bool ieee_t_digits_fast(uint64_t bits, int P, uint64_t &digits, int &exponent);
// Writes `value` as exactly n decimal digits (leading zeros included).
void put_digit_run(uint64_t value, int n, char *out);

// ---------------------------------------------------------------------------
// Field layout (output). Arguments and results as cvt_ieee_t_to_text.

uint32_t ieee_t_to_field(double value, int32_t width, int32_t scale, int32_t digits, int32_t int_digit_limit,
                         int32_t exp_digits, uint32_t flags, char *out);
uint32_t ieee_s_to_field(float value, int32_t width, int32_t scale, int32_t digits, int32_t int_digit_limit,
                         int32_t exp_digits, uint32_t flags, char *out);

// ---------------------------------------------------------------------------
// Reader (input)

// Reader statuses.
inline constexpr uint32_t kReadOk = 0;
inline constexpr uint32_t kReadTrailing = 3;
inline constexpr uint32_t kReadEmpty = 6;
inline constexpr uint32_t kReadOverflow = 8;
inline constexpr uint32_t kReadUnderflow = 9;
inline constexpr uint32_t kReadNaN = 10;
inline constexpr uint32_t kReadInfinity = 12;

// Reads text[0..length) with the reader flags (CVT_IEEE_IN_*) as given -
// nothing is added. Stores the value and the number of characters consumed.
uint32_t ieee_t_read(const char *text, int32_t length, int32_t scale, int32_t digits, uint32_t flags,
                     double &result, int32_t &consumed);
uint32_t ieee_s_read(const char *text, int32_t length, int32_t scale, int32_t digits, uint32_t flags,
                     float &result, int32_t &consumed);

// The plain number at the start of text[0..length) ([sign] digits [. digits]
// [E, D or Q [sign] digits], at most 19 significant digits, no blanks),
// ending at the first character that cannot continue it, read as
// ieee_t_read would read exactly those characters (no scale factor, no
// implied decimals). False when the text does not begin with such a number;
// else true with the value, *consumed and the reader status.
bool ieee_t_read_plain_prefix(const char *text, int32_t length, uint32_t flags, double &result, int32_t &consumed,
                              uint32_t &status);

}  // namespace tvkrmd::cvt
