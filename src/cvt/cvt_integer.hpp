// Integer, logical and radix text conversion: the internal interface.
//
// The exported cvt_* entries are thin wrappers around these functions; output
// and input editing call them directly. None of them allocates, keeps state
// or depends on the locale. A field is `width` bytes at `field`, no NUL.
//
// Output: the whole field is written on success (digits right-justified after
// blanks) and on overflow (asterisks, kCvtOutputOverflow). On an argument
// error (flags, radix, length) the field is left as it was.
// Input: the result is zero on every failure (text_to_data: the bytes stored
// before the failure stay, on top of the zero fill).
#pragma once
#include <cstdint>

#include "cvt/cvt_result.hpp"

namespace tvkrmd::cvt {

// Output flags.
inline constexpr uint32_t kOutPlusSign = 0x10;           // '+' before a non-negative value (SP)
inline constexpr uint32_t kOutIntegerFlagsMax = 16;      // integer output accepts flags 0..16
inline constexpr uint32_t kBoolLetter = 0x4000000;       // T / F
inline constexpr uint32_t kBoolAnyNonzeroTrue = 0x800;   // with kBoolLetter: every nonzero value is true
inline constexpr uint32_t kBoolWord = 0x2000000;         // TRUE / FALSE

// Input flags.
inline constexpr uint32_t kInSkipTabs = 0x1;
inline constexpr uint32_t kInBlanksNull = 0x2;           // BN
inline constexpr uint32_t kInSkipUnderscores = 0x10;
inline constexpr uint32_t kInBlanksZero = 0x40;          // BZ, wins over BN
inline constexpr uint32_t kInIntegerFlagMask = 0x2053;   // every bit the integer input routines accept
inline constexpr uint32_t kInDataFlagsMax = 0x53;        // text_to_data accepts flags 0..0x53

// ---- output ----------------------------------------------------------------

// Signed decimal (I editing). flags 0..16; kOutPlusSign writes '+'. A zero
// value with min_digits 0 gives a blank field.
result_t integer_to_text(int64_t value, int32_t width, int32_t min_digits, uint32_t flags, char *field);

// Unsigned in radix 2..16, no sign. A zero value with min_digits 0 gives a
// blank field.
result_t unsigned_to_text(uint64_t value, int32_t width, int32_t radix, int32_t min_digits, char *field);

// Logical: flags 0 digit form ('0' when the low bit is set, '1' when clear),
// kBoolLetter T/F on the low bit (any nonzero value with kBoolAnyNonzeroTrue),
// kBoolWord TRUE/FALSE on nonzero. A 32-bit logical is passed sign-extended.
result_t boolean_to_text(int64_t value, int32_t width, uint32_t flags, char *field);

// `data_length` bytes at `data` as one unsigned little-endian number, in
// radix 2, 8 or 16 (O, Z and B editing of an item as stored).
result_t data_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix, int32_t min_digits,
                      char *field);

// Writes the decimal digits of `value` right to left, ending just before
// `end`; returns how many were written (none for 0, at most 20).
int put_decimal_digits(uint64_t value, char *end);

// ---- input -----------------------------------------------------------------

// Signed decimal into 64 or 32 bits (I editing). flags within kInIntegerFlagMask.
result_t text_to_integer(const char *text, int32_t length, uint32_t flags, int64_t *result);
result_t text_to_integer32(const char *text, int32_t length, uint32_t flags, int32_t *result);

// Unsigned in radix 2..16, no sign accepted.
result_t text_to_unsigned(const char *text, int32_t length, int32_t radix, uint32_t flags, uint64_t *result);
result_t text_to_unsigned32(const char *text, int32_t length, int32_t radix, uint32_t flags, uint32_t *result);

// Logical: -1 for true, 0 for false (letter form, kBoolLetter or kBoolWord);
// flags 0 reads the digit form, '0' giving 1 and '1' giving 0.
result_t text_to_boolean(const char *text, int32_t length, uint32_t flags, int32_t *result);

// Radix 2, 8 or 16 into `result_length` bytes, little-endian.
result_t text_to_data(const char *text, int32_t length, int32_t result_length, int32_t radix, uint32_t flags,
                      void *result);

}  // namespace tvkrmd::cvt
