// The floating-point control: exception masks, rounding, precision and
// denormal flushing in the abstract control-word terms the library uses
// (the bit values of the platform C library's _controlfp). The x87 unit is
// set through _controlfp; the SSE control register, on which the compiled
// code of the library computes, is kept in step here.
#include <float.h>

#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform {
namespace {

// x87 control word.
constexpr uint16_t kX87Invalid = 0x01, kX87Denormal = 0x02, kX87ZeroDivide = 0x04, kX87Overflow = 0x08,
                   kX87Underflow = 0x10, kX87Inexact = 0x20;
constexpr uint16_t kX87Masks = 0x3F;
constexpr int kX87PrecisionShift = 8, kX87RoundingShift = 10;
// SSE control register.
constexpr uint32_t kSseFlags = 0x3F, kSseDenormalsAreZero = 0x40, kSseMaskShift = 7, kSseRoundingShift = 13,
                   kSseFlushToZero = 0x8000;

struct MaskPair {
    uint32_t abstract;
    uint16_t x87;  // the same bit position serves the SSE flags and (shifted) masks
};
constexpr MaskPair kMaskPairs[] = {
    {kFpInvalid, kX87Invalid},   {kFpDenormal, kX87Denormal}, {kFpZeroDivide, kX87ZeroDivide},
    {kFpOverflow, kX87Overflow}, {kFpUnderflow, kX87Underflow}, {kFpInexact, kX87Inexact},
};

uint16_t read_x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// A control word that lets an exception trap sends the mathematics
// library's calls through the held call from now on.
void note_unmasked(uint16_t masks) {
    if ((masks & kX87Masks) != kX87Masks) __atomic_store_n(&detail::g_fp_traps_unmasked, 1, __ATOMIC_RELAXED);
}

void write_x87_control(uint16_t cw) {
    note_unmasked(cw);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

uint16_t read_x87_status() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

uint32_t read_sse() {
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}

void write_sse(uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

// The abstract bits of exception flags in x87/SSE position.
uint32_t abstract_exceptions(uint32_t hardware_bits) {
    uint32_t bits = 0;
    for (const auto &m : kMaskPairs)
        if (hardware_bits & m.x87) bits |= m.abstract;
    return bits;
}

uint32_t hardware_exceptions(uint32_t abstract_bits) {
    uint32_t bits = 0;
    for (const auto &m : kMaskPairs)
        if (abstract_bits & m.abstract) bits |= m.x87;
    return bits;
}

// Rounding: abstract near/down/up/chop are 0x000/0x100/0x200/0x300; the
// hardware encodes them 0/1/2/3 in both units.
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
    // The x87 unit: masks (the denormal-operand mask stays as it is),
    // rounding and precision.
    const uint32_t x87_fields = (kFpExceptionMask & ~kFpDenormal) | kFpRoundingMask | kFpPrecisionMask;
    _controlfp(word & x87_fields, x87_fields);
    note_unmasked(read_x87_control());

    uint32_t csr = read_sse();
    csr &= ~((kX87Masks << kSseMaskShift) | (3u << kSseRoundingShift) | kSseFlushToZero | kSseDenormalsAreZero);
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
