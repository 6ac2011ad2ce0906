// The held call of the C mathematics library: both units are masked for the
// call and their whole environment (control and status) is put back
// afterwards, so the call neither traps nor leaves flags behind that would
// trap at the next x87 instruction.
#include <cstdint>

#include "platform/math_library.hpp"

namespace tvkrmd::platform {

namespace detail {
volatile int32_t g_fp_traps_unmasked = 0;
}  // namespace detail

namespace {

constexpr uint32_t kSseMasks = 0x3Fu << 7;

inline uint32_t read_sse() {
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
inline void write_sse(uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

}  // namespace

double math_call_held(MathFunction function, double x, double y) {
    // fnstenv masks every x87 exception as a side effect.
    unsigned char x87_env[28];
    __asm__ volatile("fnstenv %0" : "=m"(x87_env));
    const uint32_t csr = read_sse();
    write_sse(csr | kSseMasks);
    double result = math_call_direct(function, x, y);
    write_sse(csr);
    // The result is in memory before the old tag word comes back: on a
    // 32-bit target it arrives on the x87 stack, and a register that fldenv
    // marks empty would fault when it is stored later.
    __asm__ volatile("fldenv %0" : : "m"(x87_env), "m"(result));
    return result;
}

}  // namespace tvkrmd::platform
