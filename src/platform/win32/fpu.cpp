// The x87 half of the floating-point control. The abstract control word has
// the bit values of the platform C library's _controlfp, and the unit is set
// through that call, so that the C library's view of it stays true.
#include <float.h>

#include "platform/fpu_modes.hpp"

namespace tvkrmd::platform::fpu {

void apply_x87_control(uint32_t word) {
    // Masks (the denormal-operand mask stays as it is), rounding and
    // precision.
    const uint32_t x87_fields = (kFpExceptionMask & ~kFpDenormal) | kFpRoundingMask | kFpPrecisionMask;
    _controlfp(word & x87_fields, x87_fields);
    note_unmasked(read_x87_control());
}

}  // namespace tvkrmd::platform::fpu
