// The bit intrinsics shared between the for_ entries (math_bits.cpp) and the
// ISHC members of the intrinsic entry families.
#pragma once
#include <cstdint>

namespace tvkrmd::math {

// mask[n] = 2^n - 1 for n = 0..32: the width computations index it instead
// of shifting by the full width, which C++ leaves undefined.
inline constexpr uint32_t kLowMask[33] = {
    0x0u,        0x1u,        0x3u,        0x7u,        0xFu,        0x1Fu,       0x3Fu,       0x7Fu,
    0xFFu,       0x1FFu,      0x3FFu,      0x7FFu,      0xFFFu,      0x1FFFu,     0x3FFFu,     0x7FFFu,
    0xFFFFu,     0x1FFFFu,    0x3FFFFu,    0x7FFFFu,    0xFFFFFu,    0x1FFFFFu,   0x3FFFFFu,   0x7FFFFFu,
    0xFFFFFFu,   0x1FFFFFFu,  0x3FFFFFFu,  0x7FFFFFFu,  0xFFFFFFFu,  0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu,
    0xFFFFFFFFu,
};

// ISHFTC of the rightmost `size` bits of `value` by `shift`, for a kind of
// `bit_size` bits (8, 16 or 32; any other is taken as 32). A size outside
// 1..bit size raises 712, |shift| above size 713; the results of the 8- and
// 16-bit kinds are sign-extended from their top bit.
int32_t general_ishftc(int32_t value, int32_t shift, int32_t size, int32_t bit_size);

}  // namespace tvkrmd::math
