// Conversions between the host's IEEE formats and other machines' floating
// formats, as the unformatted transfer uses them: one value at a time,
// through a routine chosen once per item from the unit's CONVERT code and the
// item's conversion class. Nothing here allocates or keeps state.
#pragma once
#include <cstdint>

namespace tvkrmd::cvt::foreign {

// Result codes (the values of the CVT_FLOAT_* results of the public header).
inline constexpr uint32_t kFloatNormal = 1;
inline constexpr uint32_t kFloatInvalidOption = 3;
inline constexpr uint32_t kFloatInvalidValue = 6;
inline constexpr uint32_t kFloatNegInfinity = 7;
inline constexpr uint32_t kFloatOverflow = 9;
inline constexpr uint32_t kFloatPosInfinity = 10;
inline constexpr uint32_t kFloatUnderflow = 11;

// Option bits.
inline constexpr uint32_t kRoundNearest = 0x1;
inline constexpr uint32_t kTruncate = 0x2;
inline constexpr uint32_t kRoundUp = 0x4;
inline constexpr uint32_t kRoundDown = 0x8;
inline constexpr uint32_t kRoundZep = 0x10;
inline constexpr uint32_t kIeeeBigEndian = 0x20;
inline constexpr uint32_t kReportUnderflow = 0x40;

// One conversion routine: (input, options, output) -> result code.
using FloatConvertFn = uint32_t (*)(const void *in, uint32_t options, void *out);

// The unit's CONVERT code (the LUB's convert field).
inline constexpr uint32_t kConvertNone = 0;
inline constexpr uint32_t kConvertZepG = 1;
inline constexpr uint32_t kConvertZepD = 2;
inline constexpr uint32_t kConvertIbm = 3;
inline constexpr uint32_t kConvertCray = 4;
inline constexpr uint32_t kConvertFdx = 5;
inline constexpr uint32_t kConvertFgx = 6;

// Conversion classes of item types: the floating format the item has in
// memory.
inline constexpr int kMemoryZepF = 0;     // types 25, 31
inline constexpr int kMemoryZepD = 1;     // types 45, 42
inline constexpr int kMemoryZepG = 2;     // types 46, 43
inline constexpr int kMemoryZepH = 3;     // type 47
inline constexpr int kMemoryIeeeSingle = 4;  // types 26, 28, 29
inline constexpr int kMemoryIeeeDouble = 5;  // types 48, 40, 44

// The routine that turns one element of the file's format into the memory
// format of `memory_class` (reading), and the one for the other direction
// (writing); null when the element is moved unchanged. Each is called with
// options 0 and succeeds only with kFloatNormal. FDX and FGX files hold
// REAL*4 as ZEP F and REAL*8 as ZEP D or ZEP G respectively.
FloatConvertFn float_reader(uint32_t convert, int memory_class);
FloatConvertFn float_writer(uint32_t convert, int memory_class);

}  // namespace tvkrmd::cvt::foreign
