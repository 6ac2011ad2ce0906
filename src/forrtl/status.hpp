// Status values: the one currency of failure inside the library.
//
// A status is 32 bits: bits 31-30 the severity (0 success, 1 info, 2 error,
// 3 severe), bits 15-0 the Fortran error number. 0 is success. Functions
// return a status and pass it upward unchanged; only the I/O error return and
// the allocation entries turn it into the number the program sees.
#pragma once
#include <cstdint>

namespace tvkrmd {

using status_t = uint32_t;

inline constexpr status_t kSuccess = 0;
inline constexpr status_t kSeverityInfo = 0x40000000u;
inline constexpr status_t kSeverityError = 0x80000000u;
inline constexpr status_t kSeveritySevere = 0xC0000000u;

constexpr status_t severe(uint32_t number) { return kSeveritySevere | number; }
constexpr status_t error_status(uint32_t number) { return kSeverityError | number; }
constexpr status_t info(uint32_t number) { return kSeverityInfo | number; }

// Severity code 0..3 of a status value.
constexpr uint32_t severity_of(status_t s) { return s >> 30; }
// The Fortran error number of a status value.
constexpr uint32_t fortran_number(status_t s) { return s & 0xFFFFu; }

}  // namespace tvkrmd

// ---- Statuses of the mathematics routines (added with the mathematics
// library; to be merged into the list above) ----
namespace tvkrmd {
inline constexpr status_t kStatusOutOfMemory = severe(672);            // "Out of memory"
inline constexpr status_t kStatusComplexZeroNegPower = severe(679);    // "Complex zero raised to negative power"
inline constexpr status_t kStatusRealZeroZeroPower = severe(695);      // "Real zero raised to zeroth power"
inline constexpr status_t kStatusRealZeroNegPower = severe(696);       // "Real zero raised to negative power"
inline constexpr status_t kStatusIntZeroNegPower = severe(710);        // "Integer zero raised to a negative power"
inline constexpr status_t kStatusIntZeroZeroPower = severe(711);       // "Integer zero raised to zeroth power"
inline constexpr status_t kStatusModDoubleZero = severe(732);          // "P argument to MOD is double precision zero"
inline constexpr status_t kStatusModIntegerZero = severe(733);         // "P argument to MOD is integer zero"
inline constexpr status_t kStatusModRealZero = severe(734);            // "P argument to MOD is real zero"
inline constexpr status_t kStatusModuloRealZero = severe(735);         // "P argument to MODULO is real zero"
inline constexpr status_t kStatusModuloZero = severe(736);             // "P argument to modulo is zero"
inline constexpr status_t kStatusNearestZero = severe(737);            // "Argument S to NEAREST is zero"
}  // namespace tvkrmd
// ---- end of the mathematics statuses ----
