// Forward searches of the string kernel, shared by the _Kel entries and the
// Fortran intrinsics: 0-based positions, -1 for none.
#pragma once
#include <cstdint>

namespace tvkrmd::kel {

// First occurrence of sub in s (0 for an empty sub, -1 when s is shorter).
int32_t index_of(const unsigned char *s, uint32_t n, const unsigned char *sub, uint32_t m);
// First character of s that is in set (-1 when none or the set is empty).
int32_t search_set(const unsigned char *s, uint32_t n, const unsigned char *set, uint32_t m);
// First character of s that is not in set (-1 when all are).
int32_t verify_set(const unsigned char *s, uint32_t n, const unsigned char *set, uint32_t m);

}  // namespace tvkrmd::kel
