// LEN, CHAR and ICHAR.
#include "tvkrmd/character.h"

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_length(const char *, int32_t ls) { return ls; }

// The low byte of an integer of any kind is its first byte on both targets
// (little-endian).
TVKRMD_API void TVKRMD_CALLEE_POPS for_char(char *r, int32_t lr, const void *value) {
    if (lr > 0) r[0] = *static_cast<const char *>(value);
}

// An empty string has no first character to read.
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_ichar(const char *s, int32_t ls) {
    return ls > 0 ? static_cast<int32_t>(static_cast<signed char>(s[0])) : 0;
}
