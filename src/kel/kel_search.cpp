// Searching and verifying of the string kernel: a substring, one character,
// a set of characters, or a class given by a table and a mask.
#include <cstring>

#include "kel/string_scan.hpp"
#include "kel/string_search.hpp"
#include "tvkrmd/kel.h"

namespace tvkrmd::kel {
namespace {

// Turns a pointer into s into a 0-based index, and a null search result into -1. A non-null
// pointer must lie in the same string, or the subtraction has no meaning.
int32_t position(const unsigned char *s, const void *found) {
    return found ? static_cast<int32_t>(static_cast<const unsigned char *>(found) - s) : -1;
}

// Only the low byte of ch takes part. An empty string yields -1 without calling memchr.
int32_t index_char(const unsigned char *s, uint32_t n, int32_t ch) {
    return n != 0 ? position(s, std::memchr(s, ch & 0xFF, n)) : -1;
}

// first_not answers with an index, and an index of n means that every byte equals ch. That case,
// like an empty string, becomes -1.
int32_t verify_char(const unsigned char *s, uint32_t n, int32_t ch) {
    uint32_t at = first_not(s, n, static_cast<unsigned char>(ch));
    return at < n ? static_cast<int32_t>(at) : -1;
}

// First c with (table[c] & mask) != 0 when `want` is true, == 0 when false.
int32_t search_class(const unsigned char *s, uint32_t n, const uint8_t *table, int32_t mask, bool want) {
    // The unsigned byte is the table index, so the table needs an entry for every byte value s can
    // hold. Entries are 8 bits wide, so mask bits above the low eight select nothing.
    for (uint32_t i = 0; i < n; ++i)
        if (((table[s[i]] & mask) != 0) == want) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

// The first character of sub is found with the C library's vector search;
// each candidate is then compared whole. Candidates stop where fewer
// characters remain than sub has.
int32_t index_of(const unsigned char *s, uint32_t n, const unsigned char *sub, uint32_t m) {
    // An empty sub matches at index 0, even in an empty s. This must precede the code below, which
    // reads sub[0] and computes m - 1.
    if (m == 0) return 0;
    // Also keeps the unsigned n - m below from wrapping.
    if (m > n) return -1;
    if (m == 1) return index_char(s, n, sub[0]);
    const unsigned char *at = s;
    // The last start that leaves room for m characters, itself included in the search: hence <= in
    // the loop and + 1 in the memchr count.
    const unsigned char *last = s + (n - m);
    while (at <= last) {
        // For "ABC" in "ABABC", last is index 2. The hit at 0 fails on the third character, the
        // search resumes at 1 with two bytes left, and the hit at 2 matches.
        const void *hit = std::memchr(at, sub[0], static_cast<size_t>(last - at) + 1);
        if (!hit) return -1;
        at = static_cast<const unsigned char *>(hit);
        if (std::memcmp(at + 1, sub + 1, m - 1) == 0) return static_cast<int32_t>(at - s);
        // Advances one byte, not m, because the next match may overlap the failed candidate.
        ++at;
    }
    return -1;
}

int32_t search_set(const unsigned char *s, uint32_t n, const unsigned char *set, uint32_t m) {
    if (m == 0 || n == 0) return -1;
    // A set of one character needs no membership table, so memchr does the whole search.
    if (m == 1) return index_char(s, n, set[0]);
    ByteSet members = make_set(set, m);
    for (uint32_t i = 0; i < n; ++i)
        if (members.has(s[i])) return static_cast<int32_t>(i);
    return -1;
}

int32_t verify_set(const unsigned char *s, uint32_t n, const unsigned char *set, uint32_t m) {
    // The order of these two tests matters: an empty string has nothing to report even when the
    // set is empty too, whereas with a non-empty string and an empty set the first character is
    // already outside the set.
    if (n == 0) return -1;
    if (m == 0) return 0;
    if (m == 1) return verify_char(s, n, set[0]);
    ByteSet members = make_set(set, m);
    // For "ABCA" with the set "AB", the loop passes indexes 0 and 1 and returns 2.
    for (uint32_t i = 0; i < n; ++i)
        if (!members.has(s[i])) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace tvkrmd::kel

using namespace tvkrmd::kel;

// Results are 0-based with -1 for no match, so a caller that wants 1-based positions with 0 for
// none can simply add 1.
TVKRMD_REGISTER_API int32_t _KelStringIndex(const char *s, int32_t len, const char *sub, int32_t sublen) {
    return index_of(bytes(s), length_of(len), bytes(sub), length_of(sublen));
}
TVKRMD_API int32_t _Kel_String_Index(const char *s, int32_t len, const char *sub, int32_t sublen) {
    return _KelStringIndex(s, len, sub, sublen);
}
TVKRMD_REGISTER_API int32_t _KelStringIndexChar(const char *s, int32_t len, int32_t ch) {
    return index_char(bytes(s), length_of(len), ch);
}
TVKRMD_API int32_t _Kel_String_Index_Char(const char *s, int32_t len, int32_t ch) {
    return index_char(bytes(s), length_of(len), ch);
}
TVKRMD_REGISTER_API int32_t _KelStringSearch(const char *s, int32_t len, const char *set, int32_t setlen) {
    return search_set(bytes(s), length_of(len), bytes(set), length_of(setlen));
}
TVKRMD_API int32_t _Kel_String_Search(const char *s, int32_t len, const char *set, int32_t setlen) {
    return _KelStringSearch(s, len, set, setlen);
}
// Searching for a set of one character is the same as finding that character, so this shares
// index_char with _KelStringIndexChar.
TVKRMD_REGISTER_API int32_t _KelStringSearchChar(const char *s, int32_t len, int32_t ch) {
    return index_char(bytes(s), length_of(len), ch);
}
TVKRMD_API int32_t _Kel_String_Search_Char(const char *s, int32_t len, int32_t ch) {
    return index_char(bytes(s), length_of(len), ch);
}
TVKRMD_REGISTER_API int32_t _KelStringSearchMask(const char *s, int32_t len, const uint8_t *table, int32_t mask) {
    return search_class(bytes(s), length_of(len), table, mask, true);
}
TVKRMD_REGISTER_API int32_t _KelStringVerify(const char *s, int32_t len, const char *set, int32_t setlen) {
    return verify_set(bytes(s), length_of(len), bytes(set), length_of(setlen));
}
TVKRMD_API int32_t _Kel_String_Verify(const char *s, int32_t len, const char *set, int32_t setlen) {
    return _KelStringVerify(s, len, set, setlen);
}
TVKRMD_REGISTER_API int32_t _KelStringVerifyChar(const char *s, int32_t len, int32_t ch) {
    return verify_char(bytes(s), length_of(len), ch);
}
// The complement of _KelStringSearchMask: it stops at the first character whose table entry has no
// bit in common with mask, so a mask of 0 stops at index 0 of any non-empty string.
TVKRMD_REGISTER_API int32_t _KelStringVerifyMask(const char *s, int32_t len, const uint8_t *table, int32_t mask) {
    return search_class(bytes(s), length_of(len), table, mask, false);
}
