// The held call of the C mathematics library (the same instructions on every
// x86 target): both units are masked for the call and their whole
// environment (control and status) is put back afterwards, so the call
// neither traps nor leaves flags behind that would trap at the next x87
// instruction.
#include <cstdint>

#include "platform/fpu_modes.hpp"
#include "platform/math_library.hpp"

namespace tvkrmd::platform {

namespace detail {
volatile int32_t g_fp_traps_unmasked = 0;
}  // namespace detail

double math_call_held(MathFunction function, double x, double y) {
    // fnstenv masks every x87 exception as a side effect.
    unsigned char x87_env[28];
    __asm__ volatile("fnstenv %0" : "=m"(x87_env));
    const uint32_t csr = fpu::read_sse();
    fpu::write_sse(csr | fpu::kSseMasks);
    double result = math_call_direct(function, x, y);
    fpu::write_sse(csr);
    // The result is in memory before the old tag word comes back: on a
    // 32-bit target it arrives on the x87 stack, and a register that fldenv
    // marks empty would fault when it is stored later.
    __asm__ volatile("fldenv %0" : : "m"(x87_env), "m"(result));
    return result;
}

}  // namespace tvkrmd::platform
