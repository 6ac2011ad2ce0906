// Bit fields of the string kernel: a field of 0 to 32 bits that starts a bit
// offset after the first bit of a byte string, in little-endian bit order
// (bit k of the string is bit k % 8 of byte k / 8), so that a field running
// past a 32-bit word continues in the next one. Only the bytes that hold the
// field are read or written: nothing outside the caller's object is touched,
// and another thread's bytes beside the field are never rewritten.
#include <cstring>

#include "tvkrmd/kel.h"

namespace tvkrmd::kel {
namespace {

struct FieldPlace {
    unsigned char *first;  // the byte holding the field's first bit
    uint32_t shift;        // the field's first bit within that byte
    uint32_t length;       // 0..32
    uint32_t byte_count;   // bytes the field touches (at most 5)
};

FieldPlace place(const void *base, int32_t offset, int32_t length) {
    FieldPlace p;
    // Floor division, so that a negative offset counts back from base.
    p.first = const_cast<unsigned char *>(static_cast<const unsigned char *>(base)) + (offset >> 3);
    p.shift = static_cast<uint32_t>(offset & 7);
    p.length = length <= 0 ? 0u : (length > 32 ? 32u : static_cast<uint32_t>(length));
    p.byte_count = (p.shift + p.length + 7) / 8;
    return p;
}

uint64_t low_ones(uint32_t n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

uint32_t extract(const FieldPlace &p) {
    if (p.length == 0) return 0;
    uint64_t window = 0;
    for (uint32_t i = 0; i < p.byte_count; ++i) window |= static_cast<uint64_t>(p.first[i]) << (8 * i);
    return static_cast<uint32_t>((window >> p.shift) & low_ones(p.length));
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_REGISTER_API uint32_t _KelFieldExtractUnsigned(const void *base, int32_t offset, int32_t length) {
    return extract(place(base, offset, length));
}

TVKRMD_REGISTER_API int32_t _KelFieldExtractSigned(const void *base, int32_t offset, int32_t length) {
    FieldPlace p = place(base, offset, length);
    uint32_t field = extract(p);
    if (p.length == 0 || p.length == 32) return static_cast<int32_t>(field);
    uint32_t sign = 1u << (p.length - 1);
    return static_cast<int32_t>((field ^ sign) - sign);
}

TVKRMD_API void _KelFieldInsert(void *base, int32_t offset, int32_t length, uint32_t value) {
    FieldPlace p = place(base, offset, length);
    if (p.length == 0) return;
    uint64_t mask = low_ones(p.length) << p.shift;
    uint64_t bits = (static_cast<uint64_t>(value) << p.shift) & mask;
    for (uint32_t i = 0; i < p.byte_count; ++i) {
        auto keep = static_cast<unsigned char>(~(mask >> (8 * i)));
        p.first[i] = static_cast<unsigned char>((p.first[i] & keep) | (bits >> (8 * i)));
    }
}
