// The x86 floating-point units as both backends drive them: the bits of the
// x87 control and status words and of the SSE control register, their
// instructions, and the mapping between the library's abstract control word
// (platform.hpp) and the hardware fields. The same on every x86 target; a
// backend supplies only how the x87 fields are written (apply_x87_control).
#pragma once
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform::fpu {

// x87 control word.
inline constexpr uint16_t kX87Invalid = 0x01, kX87Denormal = 0x02, kX87ZeroDivide = 0x04, kX87Overflow = 0x08,
                          kX87Underflow = 0x10, kX87Inexact = 0x20;
inline constexpr uint16_t kX87Masks = 0x3F;
inline constexpr int kX87PrecisionShift = 8, kX87RoundingShift = 10;
// SSE control register.
inline constexpr uint32_t kSseFlags = 0x3F, kSseDenormalsAreZero = 0x40, kSseMaskShift = 7, kSseRoundingShift = 13,
                          kSseFlushToZero = 0x8000;
inline constexpr uint32_t kSseMasks = uint32_t{kX87Masks} << kSseMaskShift;

inline uint16_t read_x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

// A control word that lets an exception trap sends the mathematics
// library's calls through the held call from now on.
inline void note_unmasked(uint16_t masks) {
    if ((masks & kX87Masks) != kX87Masks) __atomic_store_n(&detail::g_fp_traps_unmasked, 1, __ATOMIC_RELAXED);
}

inline void write_x87_control(uint16_t cw) {
    note_unmasked(cw);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

inline uint16_t read_x87_status() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

inline uint32_t read_sse() {
    uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}

inline void write_sse(uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

// The abstract exception bits and their x87 position, which is also the
// position of the SSE flags and (shifted by kSseMaskShift) of its masks.
struct MaskPair {
    uint32_t abstract;
    uint16_t x87;
};
inline constexpr MaskPair kMaskPairs[] = {
    {kFpInvalid, kX87Invalid},   {kFpDenormal, kX87Denormal},   {kFpZeroDivide, kX87ZeroDivide},
    {kFpOverflow, kX87Overflow}, {kFpUnderflow, kX87Underflow}, {kFpInexact, kX87Inexact},
};

// The abstract bits of exception flags or masks in x87/SSE position.
inline uint32_t abstract_exceptions(uint32_t hardware_bits) {
    uint32_t bits = 0;
    for (const auto &m : kMaskPairs)
        if (hardware_bits & m.x87) bits |= m.abstract;
    return bits;
}

inline uint32_t hardware_exceptions(uint32_t abstract_bits) {
    uint32_t bits = 0;
    for (const auto &m : kMaskPairs)
        if (abstract_bits & m.abstract) bits |= m.x87;
    return bits;
}

// Rounding: abstract near/down/up/chop are 0x000/0x100/0x200/0x300; the
// hardware encodes them 0/1/2/3 in both units. Precision: abstract 24, 53
// and 64 bits are x87 codes 0, 2 and 3.
inline uint16_t x87_control_for(uint32_t word, uint16_t cw) {
    cw = static_cast<uint16_t>(cw & ~(kX87Masks | (3 << kX87RoundingShift) | (3 << kX87PrecisionShift)));
    cw = static_cast<uint16_t>(cw | hardware_exceptions(word & kFpExceptionMask));
    cw = static_cast<uint16_t>(cw | (((word & kFpRoundingMask) >> 8) << kX87RoundingShift));
    uint32_t pc = (word & kFpPrecisionMask) == kFpPrecision24 ? 0 : (word & kFpPrecisionMask) == kFpPrecision53 ? 2 : 3;
    return static_cast<uint16_t>(cw | (pc << kX87PrecisionShift));
}

// Sets the masks, rounding and precision of the x87 unit to those of the
// abstract word and notes an unmasked exception (each backend's fpu.cpp).
void apply_x87_control(uint32_t word);

}  // namespace tvkrmd::platform::fpu
