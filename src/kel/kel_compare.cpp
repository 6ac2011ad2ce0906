// Comparisons of the string kernel: equality and order, unpadded, of equal
// lengths and padded. Bytes compare as unsigned values.
#include <cstring>

#include "kel/string_order.hpp"
#include "tvkrmd/kel.h"

namespace tvkrmd::kel {
namespace {

// Unpadded order: the common prefix decides; when it is equal, a proper
// prefix orders before the longer string.
int unpadded_order(const char *s1, int32_t l1, const char *s2, int32_t l2) {
    // Only the shorter length is safe to read from both strings, so memcmp gets that count and is
    // skipped when it is 0.
    uint32_t a = length_of(l1), b = length_of(l2);
    uint32_t common = a < b ? a : b;
    int prefix = common != 0 ? std::memcmp(s1, s2, common) : 0;
    if (prefix != 0) return prefix;
    // The shared bytes are equal here, so length decides: "AB" against "ABC" has common 2 and
    // prefix 0, and 2 < 3 gives -1.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// There is one length for both strings, so s2 must hold at least as many bytes as s1. Length 0
// compares equal without reading either.
int same_length_order(const char *s1, int32_t len, const char *s2) {
    uint32_t n = length_of(len);
    return n != 0 ? std::memcmp(s1, s2, n) : 0;
}

// The false argument selects unsigned byte differences, and the cast keeps only the low byte of
// pad: 0x120 pads with 0x20.
int padded(const char *s1, int32_t l1, const char *s2, int32_t l2, int32_t pad) {
    return padded_order<false>(bytes(s1), length_of(l1), bytes(s2), length_of(l2), static_cast<unsigned char>(pad));
}

}  // namespace
}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

TVKRMD_REGISTER_API int32_t _KelStringCompareEql(const char *s1, int32_t l1, const char *s2, int32_t l2) {
    // The length test must come first: it stops same_length_order from reading l1 bytes out of a
    // shorter s2.
    return length_of(l1) == length_of(l2) && same_length_order(s1, l1, s2) == 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareEqlSameLen(const char *s1, int32_t len, const char *s2) {
    return same_length_order(s1, len, s2) == 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareEqlPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) {
    // Equality needs no position or sign, so this goes to padded_equal instead of padded. With a
    // blank pad, "AB" and "AB  " give 1.
    return padded_equal(bytes(s1), length_of(l1), bytes(s2), length_of(l2), static_cast<unsigned char>(pad));
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLss(const char *s1, int32_t l1, const char *s2, int32_t l2) {
    return unpadded_order(s1, l1, s2, l2) < 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLeq(const char *s1, int32_t l1, const char *s2, int32_t l2) {
    return unpadded_order(s1, l1, s2, l2) <= 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLssSameLen(const char *s1, int32_t len, const char *s2) {
    return same_length_order(s1, len, s2) < 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLeqSameLen(const char *s1, int32_t len, const char *s2) {
    return same_length_order(s1, len, s2) <= 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLssPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) {
    // With a blank pad, "AB" against "AB!" compares the pad with "!": 32 - 33 is negative, so the
    // result is 1.
    return padded(s1, l1, s2, l2, pad) < 0;
}
TVKRMD_REGISTER_API int32_t _KelStringCompareLeqPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) {
    return padded(s1, l1, s2, l2, pad) <= 0;
}
