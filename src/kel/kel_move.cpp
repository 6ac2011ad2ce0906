// Moves, fills, zeroing and translation of the string kernel. Moves are
// overlap-safe in both directions; the C library's vector code does them.
#include <cstring>

#include "kel/string_scan.hpp"
#include "tvkrmd/kel.h"

namespace tvkrmd::kel {
namespace {

void move(void *dest, uint32_t n, const void *src) {
    if (n != 0) std::memmove(dest, src, n);
}

// Backward when the source lies below an overlapping destination, so that
// no source byte is replaced before it is translated.
void translate(unsigned char *dest, uint32_t n, const unsigned char *src, const uint8_t *table) {
    if (dest > src && dest < src + n) {
        for (uint32_t i = n; i-- > 0;) dest[i] = table[src[i]];
    } else {
        for (uint32_t i = 0; i < n; ++i) dest[i] = table[src[i]];
    }
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_REGISTER_API int32_t _KelMove(void *dest, int32_t len, const void *src) {
    move(dest, length_of(len), src);
    return 0;
}
TVKRMD_API int32_t _Kel_Move(void *dest, int32_t len, const void *src) { return _KelMove(dest, len, src); }

TVKRMD_REGISTER_API int32_t _KelMoveMinimum(void *dest, int32_t destlen, const void *src, int32_t srclen) {
    uint32_t a = length_of(destlen), b = length_of(srclen);
    move(dest, a < b ? a : b, src);
    return 0;
}
TVKRMD_API int32_t _Kel_Move_Minimum(void *dest, int32_t destlen, const void *src, int32_t srclen) {
    return _KelMoveMinimum(dest, destlen, src, srclen);
}

TVKRMD_REGISTER_API void _KelFill(void *dest, int32_t len, int32_t byte) {
    uint32_t n = length_of(len);
    if (n != 0) std::memset(dest, byte & 0xFF, n);
}
TVKRMD_API void _Kel_Fill(void *dest, int32_t len, int32_t byte) { _KelFill(dest, len, byte); }
TVKRMD_REGISTER_API void _KelZero(void *dest, int32_t len) { _KelFill(dest, len, 0); }
TVKRMD_API void _Kel_Zero(void *dest, int32_t len) { _KelFill(dest, len, 0); }

TVKRMD_REGISTER_API int32_t _KelStringTranslate(void *dest, int32_t len, const void *src, const uint8_t *table) {
    translate(static_cast<unsigned char *>(dest), length_of(len), bytes(src), table);
    return 0;
}
TVKRMD_API int32_t _Kel_String_Translate(void *dest, int32_t len, const void *src, const uint8_t *table) {
    return _KelStringTranslate(dest, len, src, table);
}
