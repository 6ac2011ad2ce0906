// The floating-point control: exception masks, rounding, precision and
// denormal flushing in the abstract control-word terms the library uses,
// applied to the x87 unit (through the backend's apply_x87_control) and kept
// in step on the SSE control register, on which the compiled code of the
// library computes.
#include "platform/fpu_modes.hpp"

namespace tvkrmd::platform {
namespace {

using namespace fpu;

uint32_t current_control() {
    uint16_t cw = read_x87_control();
    uint32_t csr = read_sse();
    uint32_t word = abstract_exceptions(cw & kX87Masks);
    word |= static_cast<uint32_t>((cw >> kX87RoundingShift) & 3) << 8;
    uint32_t pc = (cw >> kX87PrecisionShift) & 3;
    word |= pc == 0 ? kFpPrecision24 : pc == 2 ? kFpPrecision53 : kFpPrecision64;
    if (csr & kSseFlushToZero) word |= kFpFlushDenormals;
    return word;
}

void apply_control(uint32_t word) {
    apply_x87_control(word);

    uint32_t csr = read_sse();
    csr &= ~(kSseMasks | (3u << kSseRoundingShift) | kSseFlushToZero | kSseDenormalsAreZero);
    csr |= hardware_exceptions(word & kFpExceptionMask) << kSseMaskShift;
    csr |= ((word & kFpRoundingMask) >> 8) << kSseRoundingShift;
    if (word & kFpFlushDenormals) csr |= kSseFlushToZero | kSseDenormalsAreZero;
    write_sse(csr);
}

}  // namespace

uint32_t control_fp(uint32_t value, uint32_t mask) {
    // As the C library call of the original platform: the denormal-operand
    // mask is never changed by it (it stays masked), so that denormal
    // operands do not trap.
    mask &= ~kFpDenormal;
    uint32_t word = (current_control() & ~mask) | (value & mask);
    apply_control(word);
    return current_control();
}

uint32_t status_fp() {
    return abstract_exceptions(read_x87_status() & kX87Masks) | abstract_exceptions(read_sse() & kSseFlags);
}

uint32_t clear_fp() {
    uint32_t before = status_fp();
    __asm__ volatile("fnclex");
    write_sse(read_sse() & ~kSseFlags);
    return before;
}

uint16_t x87_control_word() { return read_x87_control(); }

void set_x87_control_word(uint16_t word) { write_x87_control(word); }

uint16_t x87_status_word() { return read_x87_status(); }

}  // namespace tvkrmd::platform
