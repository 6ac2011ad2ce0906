// The C mathematics library with the floating-point exceptions held. With
// every exception masked (the usual state) the function is called as it is;
// with traps unmasked, both units are masked for the call and their control
// and status are put back afterwards, so the call neither traps nor leaves
// flags behind that would trap at the next x87 instruction.
#include <cmath>
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform {
namespace {

constexpr uint32_t kSseMasks = 0x3Fu << 7;
constexpr uint16_t kX87Masks = 0x3F;

inline uint32_t read_sse() {
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
inline void write_sse(uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }
inline uint16_t read_x87() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

inline double call(MathFunction function, double x, double y) {
    switch (function) {
        case MathFunction::Sqrt: return std::sqrt(x);
        case MathFunction::Sin: return std::sin(x);
        case MathFunction::Cos: return std::cos(x);
        case MathFunction::Tan: return std::tan(x);
        case MathFunction::Asin: return std::asin(x);
        case MathFunction::Acos: return std::acos(x);
        case MathFunction::Atan: return std::atan(x);
        case MathFunction::Atan2: return std::atan2(x, y);
        case MathFunction::Sinh: return std::sinh(x);
        case MathFunction::Cosh: return std::cosh(x);
        case MathFunction::Tanh: return std::tanh(x);
        case MathFunction::Exp: return std::exp(x);
        case MathFunction::Log: return std::log(x);
        case MathFunction::Log10: return std::log10(x);
        case MathFunction::Pow: return std::pow(x, y);
        case MathFunction::Fmod: return std::fmod(x, y);
    }
    return std::nan("");
}

// The held call: the environment is saved whole (fnstenv masks the x87
// exceptions as a side effect) and restored whole.
[[gnu::noinline]] double held_call(MathFunction function, double x, double y, uint32_t csr) {
    unsigned char x87_env[28];
    __asm__ volatile("fnstenv %0" : "=m"(x87_env));
    write_sse(csr | kSseMasks);
    double result = call(function, x, y);
    write_sse(csr);
    __asm__ volatile("fldenv %0" : : "m"(x87_env));
    return result;
}

}  // namespace

double math_call(MathFunction function, double x, double y) {
    uint32_t csr = read_sse();
    if ((csr & kSseMasks) != kSseMasks || (read_x87() & kX87Masks) != kX87Masks)
        return held_call(function, x, y, csr);
    return call(function, x, y);
}

}  // namespace tvkrmd::platform
