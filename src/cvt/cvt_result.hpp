// Result codes of the conversion routines, returned as unsigned 32-bit values.
// The callers in the editing layer turn them into status values.
#pragma once
#include <cstdint>

namespace tvkrmd::cvt {

using result_t = uint32_t;

inline constexpr result_t kCvtSuccess = 0;
inline constexpr result_t kCvtNoLogical = 1;         // logical input: no valid value in the field
inline constexpr result_t kCvtOutputOverflow = 2;    // the field holds asterisks over its width
inline constexpr result_t kCvtInvalidCharacter = 3;  // input: a character not allowed in the field
inline constexpr result_t kCvtInvalidFlags = 4;
inline constexpr result_t kCvtInvalidRadix = 5;
inline constexpr result_t kCvtInvalidLength = 6;     // negative width/length/digit count, data length < 1
inline constexpr result_t kCvtInputOverflow = 8;     // input: the value does not fit the result

}  // namespace tvkrmd::cvt
