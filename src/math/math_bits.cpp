// The bit intrinsics of INTEGER*2 (for_ii..., for_bitest) and INTEGER*4
// (for_ji..., for_bjtest), and the general ISHFTC routine. Every shift is
// below the width of its operand: counts of the full width or more are
// decided before shifting, and the masks come from kLowMask.
#include "math/math_bits.hpp"

#include <cstring>

#include "math/math_record.hpp"
#include "tvkrmd/bits.h"
#include "tvkrmd/errors.h"

namespace tvkrmd::math {
namespace {

// An INTEGER*4 argument at an address that is not a multiple of four may be
// an INTEGER*2 actual argument: when the operation uses only bits below 16
// (`high_bit`, one past the highest bit used, is at most 16) just its two
// bytes are read, sign-extended.
inline bool two_byte_object(const void *p, int64_t high_bit) {
    return (reinterpret_cast<uintptr_t>(p) & 3u) != 0 && high_bit <= 16;
}

inline uint32_t read_word(const int32_t *p, int64_t high_bit) {
    if (two_byte_object(p, high_bit)) {
        int16_t half;
        std::memcpy(&half, p, sizeof half);
        return uint32_t(int32_t(half));
    }
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void write_word(int32_t *p, int64_t high_bit, uint32_t w) {
    if (two_byte_object(p, high_bit)) {
        uint16_t half = uint16_t(w);
        std::memcpy(p, &half, sizeof half);
        return;
    }
    std::memcpy(p, &w, sizeof w);
}

// A 16-bit word in a 32-bit register (its pattern zero-extended), and back.
inline uint32_t pattern16(int16_t v) { return uint16_t(v); }
inline int16_t narrow16(uint32_t w) { return int16_t(uint16_t(w)); }

// IBITS: the field pos..pos+len-1 right-justified; `w` itself when the field
// is not inside a word of `width` bits.
inline uint32_t ibits(uint32_t w, int32_t pos, int32_t len, int32_t width) {
    if (pos < 0 || len < 0 || pos >= width || int64_t(pos) + len > width) return w;
    return (w & kLowMask[pos + len]) >> pos;
}

inline uint32_t ibset(uint32_t w, int32_t pos, int32_t width) {
    return pos >= 0 && pos < width ? w | (1u << pos) : 0u;
}
inline uint32_t ibclr(uint32_t w, int32_t pos, int32_t width) {
    return pos >= 0 && pos < width ? w & ~(1u << pos) : 0u;
}
inline bool btest(uint32_t w, int32_t pos, int32_t width) {
    return pos >= 0 && pos < width && ((w >> pos) & 1u) != 0;
}

// ISHFT of a `width`-bit pattern (zero-extended in w).
inline uint32_t ishft(uint32_t w, int32_t shift, int32_t width) {
    if (shift >= width || shift <= -width) return 0u;
    uint32_t r = shift >= 0 ? w << shift : w >> -shift;
    return r & kLowMask[width];
}

// ISHFTC of the for_ entries: the rightmost size bits rotated, the others kept.
inline uint32_t rotate(uint32_t w, int32_t shift, int32_t size, int32_t width) {
    if (shift == 0 || shift == size || size < 1 || size > width) return w;
    uint32_t magnitude = shift < 0 ? 0u - uint32_t(shift) : uint32_t(shift);
    int32_t n = int32_t(magnitude % uint32_t(size));
    if (n == 0) return w;
    const uint32_t m = kLowMask[size];
    if (shift > 0)
        return ((w & m) >> (size - n)) | ((w & kLowMask[size - n]) << n) | (w & ~m);
    return ((w & m) >> n) | ((w & kLowMask[n]) << (size - n)) | (w & ~m);
}

// Element and bit of a position that may lie outside the word: floor
// division, so that negative positions select earlier elements.
struct BitAddress {
    int64_t element;
    int32_t bit;
};
inline BitAddress locate(int64_t pos, int32_t width) {
    int64_t e = pos >= 0 ? pos / width : -((-pos + width - 1) / width);
    return {e, int32_t(pos - e * width)};
}

// One piece of MVBITS inside one word each of the source and destination.
inline uint32_t merge_field(uint32_t from, int32_t frompos, int32_t len, uint32_t to, int32_t topos) {
    uint32_t field = (from >> frompos) & kLowMask[len];
    uint32_t place = kLowMask[len] << topos;
    return (to & ~place) | (field << topos);
}

// Moves `len` bits one word piece at a time. Word access goes through the
// Access callbacks so that each width reads and writes its own storage.
template <typename Word, int32_t Width, typename Read, typename Write>
void move_bits(const Word *from, int64_t frompos, int64_t len, Word *to, int64_t topos, Read read, Write write) {
    while (len > 0) {
        BitAddress f = locate(frompos, Width), t = locate(topos, Width);
        int64_t piece = len;
        if (piece > Width - f.bit) piece = Width - f.bit;
        if (piece > Width - t.bit) piece = Width - t.bit;
        const int32_t n = int32_t(piece);
        uint32_t source = read(from + f.element, f.bit + n);
        Word *target = to + t.element;
        uint32_t dest = read(target, t.bit + n);
        write(target, t.bit + n, merge_field(source, f.bit, n, dest, t.bit));
        frompos += piece;
        topos += piece;
        len -= piece;
    }
}

}  // namespace

int32_t general_ishftc(int32_t value, int32_t shift, int32_t size, int32_t bit_size) {
    const int32_t bits = bit_size == 8 || bit_size == 16 ? bit_size : 32;
    if (size < 1 || size > bits) {
        _FF_error(int32_t(fortran_number(kStatusIshftcSize)) - 540, 16, size);
        return value;
    }
    const uint32_t magnitude = shift < 0 ? 0u - uint32_t(shift) : uint32_t(shift);
    if (magnitude > uint32_t(size)) {
        _FF_error(int32_t(fortran_number(kStatusIshftcShift)) - 540, 16, shift);
        return value;
    }
    uint32_t w = uint32_t(value) & kLowMask[bits];
    const uint32_t m = kLowMask[size];
    const uint32_t field = w & m;
    // A rotation by n of the field is the one-position rotation n times.
    const int32_t n = int32_t(magnitude % uint32_t(size));
    uint32_t rotated = field;
    if (n != 0) {
        const int32_t left = shift > 0 ? n : size - n;
        rotated = ((field << left) | (field >> (size - left))) & m;
    }
    uint32_t r = (w & ~m) | rotated;
    if (bits < 32 && ((r >> (bits - 1)) & 1u) != 0) r |= ~kLowMask[bits];
    return int32_t(r);
}

}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

TVKRMD_API int16_t for_iibits(const int16_t *i, const int16_t *pos, const int16_t *len) {
    return m::narrow16(m::ibits(m::pattern16(*i), *pos, *len, 16));
}
TVKRMD_API int32_t for_jibits(const int32_t *i, const int32_t *pos, const int32_t *len) {
    return int32_t(m::ibits(m::read_word(i, int64_t(*pos) + *len), *pos, *len, 32));
}
TVKRMD_API int16_t for_iibset(const int16_t *i, const int16_t *pos) {
    return m::narrow16(m::ibset(m::pattern16(*i), *pos, 16));
}
TVKRMD_API int32_t for_jibset(const int32_t *i, const int32_t *pos) {
    return int32_t(m::ibset(m::read_word(i, int64_t(*pos) + 1), *pos, 32));
}
TVKRMD_API int16_t for_iibclr(const int16_t *i, const int16_t *pos) {
    return m::narrow16(m::ibclr(m::pattern16(*i), *pos, 16));
}
TVKRMD_API int32_t for_jibclr(const int32_t *i, const int32_t *pos) {
    return int32_t(m::ibclr(m::read_word(i, int64_t(*pos) + 1), *pos, 32));
}
TVKRMD_API int32_t for_bitest(const int16_t *i, const int16_t *pos) {
    return m::btest(m::pattern16(*i), *pos, 16) ? -1 : 0;
}
TVKRMD_API int32_t for_bjtest(const int32_t *i, const int32_t *pos) {
    return m::btest(m::read_word(i, int64_t(*pos) + 1), *pos, 32) ? -1 : 0;
}
TVKRMD_API int32_t for_bitest_msf(const int16_t *i, const int16_t *pos) {
    return m::btest(m::pattern16(*i), *pos, 16) ? 1 : 0;
}
TVKRMD_API int32_t for_bjtest_msf(const int32_t *i, const int32_t *pos) {
    return m::btest(m::read_word(i, int64_t(*pos) + 1), *pos, 32) ? 1 : 0;
}
TVKRMD_API int16_t for_iishft(const int16_t *i, const int16_t *shift) {
    return m::narrow16(m::ishft(m::pattern16(*i), *shift, 16));
}
TVKRMD_API int32_t for_jishft(const int32_t *i, const int32_t *shift) {
    uint32_t w;
    std::memcpy(&w, i, sizeof w);
    return int32_t(m::ishft(w, *shift, 32));
}
TVKRMD_API int16_t for_iishftc(const int16_t *i, const int16_t *shift, const int16_t *size) {
    return m::narrow16(m::rotate(m::pattern16(*i), *shift, *size, 16));
}
TVKRMD_API int32_t for_jishftc(const int32_t *i, const int32_t *shift, const int32_t *size) {
    // The bits above the field come back unchanged, so a field within the
    // low 16 bits needs only those.
    const int64_t used = *size >= 1 && *size <= 32 ? *size : 32;
    return int32_t(m::rotate(m::read_word(i, used), *shift, *size, 32));
}
TVKRMD_API int32_t ishftc(const int32_t *value, const int32_t *shift, const int32_t *size, const int32_t *bit_size) {
    return m::general_ishftc(*value, *shift, *size, *bit_size);
}

TVKRMD_API void for_imvbits(const int16_t *from, const int16_t *frompos, const int16_t *len, int16_t *to,
                            const int16_t *topos) {
    auto read = [](const int16_t *p, int64_t) { return m::pattern16(*p); };
    auto write = [](int16_t *p, int64_t, uint32_t w) { *p = m::narrow16(w); };
    m::move_bits<int16_t, 16>(from, *frompos, *len, to, *topos, read, write);
}
TVKRMD_API void for_jmvbits(const int32_t *from, const int32_t *frompos, const int32_t *len, int32_t *to,
                            const int32_t *topos) {
    auto read = [](const int32_t *p, int64_t high_bit) { return m::read_word(p, high_bit); };
    auto write = [](int32_t *p, int64_t high_bit, uint32_t w) { m::write_word(p, high_bit, w); };
    m::move_bits<int32_t, 32>(from, *frompos, *len, to, *topos, read, write);
}
