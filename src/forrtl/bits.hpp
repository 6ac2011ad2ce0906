// Single-bit masks for the flag words, the control word and the 64-bit
// code sets (format codes, type codes, statement codes). Bit 0 is the least
// significant.
#pragma once
#include <cstdint>

namespace tvkrmd::rtl {

constexpr uint32_t bit(unsigned n) { return uint32_t{1} << n; }
constexpr uint64_t bit64(unsigned n) { return uint64_t{1} << n; }

}  // namespace tvkrmd::rtl
