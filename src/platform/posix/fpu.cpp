// The x87 half of the floating-point control: the fields are written
// straight into the unit's control word.
#include "platform/fpu_modes.hpp"

namespace tvkrmd::platform::fpu {

void apply_x87_control(uint32_t word) { write_x87_control(x87_control_for(word, read_x87_control())); }

}  // namespace tvkrmd::platform::fpu
