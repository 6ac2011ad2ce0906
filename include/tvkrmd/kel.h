/* The string kernel: moving, filling, comparing, searching, verifying and
 * translating byte strings, and bit fields, for code the compiler generates
 * in line.
 *
 * A string is an address and a signed 32-bit length; a length of zero or less
 * is an empty string. Positions are 0-based, -1 meaning "none".
 *
 * The register routines (_Kel...) take their operands in x86 registers on the
 * 32-bit Windows target (the exported names are stubs there, see
 * register_entries.h). Declared in C, on every target, they are functions
 * whose parameters come in the order the registers are listed: the first
 * string (ESI) and its length (ECX), then the second operand (EDI) and its
 * length, fill byte, table or mask (EAX), then the pad character of the
 * padded comparisons. The moves, fill, zero and translation take the
 * destination (EDI) first, the bit-field extractions the base (EAX), the bit
 * offset (ECX) and the bit length (ESI). The stack
 * twins (_Kel_...) take destination or string, length, source or second
 * string, second length or table. Results are 32-bit. */
#ifndef TVKRMD_KEL_H
#define TVKRMD_KEL_H

#include "tvkrmd/abi.h"
#include "tvkrmd/register_entries.h"

/* Copies len bytes, correct for overlap in either direction; returns 0. */
TVKRMD_REGISTER_API int32_t _KelMove(void *dest, int32_t len, const void *src) TVKRMD_REGISTER_KERNEL(_KelMove);
TVKRMD_API int32_t _Kel_Move(void *dest, int32_t len, const void *src);
/* Copies min(destlen, srclen) bytes, overlap-safe, without padding; 0. */
TVKRMD_REGISTER_API int32_t _KelMoveMinimum(void *dest, int32_t destlen, const void *src, int32_t srclen)
    TVKRMD_REGISTER_KERNEL(_KelMoveMinimum);
TVKRMD_API int32_t _Kel_Move_Minimum(void *dest, int32_t destlen, const void *src, int32_t srclen);
/* Stores the low byte of `byte` len times / len zero bytes. */
TVKRMD_REGISTER_API void _KelFill(void *dest, int32_t len, int32_t byte) TVKRMD_REGISTER_KERNEL(_KelFill);
TVKRMD_API void _Kel_Fill(void *dest, int32_t len, int32_t byte);
TVKRMD_REGISTER_API void _KelZero(void *dest, int32_t len) TVKRMD_REGISTER_KERNEL(_KelZero);
TVKRMD_API void _Kel_Zero(void *dest, int32_t len);

/* Comparisons: 1 or 0; bytes compare as unsigned values. */
TVKRMD_REGISTER_API int32_t _KelStringCompareEql(const char *s1, int32_t l1, const char *s2, int32_t l2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareEql);
TVKRMD_REGISTER_API int32_t _KelStringCompareEqlSameLen(const char *s1, int32_t len, const char *s2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareEqlSameLen);
TVKRMD_REGISTER_API int32_t _KelStringCompareEqlPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) TVKRMD_REGISTER_KERNEL(_KelStringCompareEqlPadded);
/* Unpadded order: a proper prefix is less than the longer string. */
TVKRMD_REGISTER_API int32_t _KelStringCompareLss(const char *s1, int32_t l1, const char *s2, int32_t l2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareLss);
TVKRMD_REGISTER_API int32_t _KelStringCompareLeq(const char *s1, int32_t l1, const char *s2, int32_t l2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareLeq);
TVKRMD_REGISTER_API int32_t _KelStringCompareLssSameLen(const char *s1, int32_t len, const char *s2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareLssSameLen);
TVKRMD_REGISTER_API int32_t _KelStringCompareLeqSameLen(const char *s1, int32_t len, const char *s2)
    TVKRMD_REGISTER_KERNEL(_KelStringCompareLeqSameLen);
/* Padded order: the shorter string is extended with the pad character. */
TVKRMD_REGISTER_API int32_t _KelStringCompareLssPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) TVKRMD_REGISTER_KERNEL(_KelStringCompareLssPadded);
TVKRMD_REGISTER_API int32_t _KelStringCompareLeqPadded(const char *s1, int32_t l1, const char *s2, int32_t l2,
                                                    int32_t pad) TVKRMD_REGISTER_KERNEL(_KelStringCompareLeqPadded);

/* First occurrence of sub (0 for an empty sub) or of one character. */
TVKRMD_REGISTER_API int32_t _KelStringIndex(const char *s, int32_t len, const char *sub, int32_t sublen)
    TVKRMD_REGISTER_KERNEL(_KelStringIndex);
TVKRMD_API int32_t _Kel_String_Index(const char *s, int32_t len, const char *sub, int32_t sublen);
TVKRMD_REGISTER_API int32_t _KelStringIndexChar(const char *s, int32_t len, int32_t ch)
    TVKRMD_REGISTER_KERNEL(_KelStringIndexChar);
TVKRMD_API int32_t _Kel_String_Index_Char(const char *s, int32_t len, int32_t ch);
/* First character that occurs in set / equals ch / has table[c] & mask != 0. */
TVKRMD_REGISTER_API int32_t _KelStringSearch(const char *s, int32_t len, const char *set, int32_t setlen)
    TVKRMD_REGISTER_KERNEL(_KelStringSearch);
TVKRMD_API int32_t _Kel_String_Search(const char *s, int32_t len, const char *set, int32_t setlen);
TVKRMD_REGISTER_API int32_t _KelStringSearchChar(const char *s, int32_t len, int32_t ch)
    TVKRMD_REGISTER_KERNEL(_KelStringSearchChar);
TVKRMD_API int32_t _Kel_String_Search_Char(const char *s, int32_t len, int32_t ch);
TVKRMD_REGISTER_API int32_t _KelStringSearchMask(const char *s, int32_t len, const uint8_t *table, int32_t mask)
    TVKRMD_REGISTER_KERNEL(_KelStringSearchMask);
/* First character not in set / different from ch / with table[c] & mask == 0. */
TVKRMD_REGISTER_API int32_t _KelStringVerify(const char *s, int32_t len, const char *set, int32_t setlen)
    TVKRMD_REGISTER_KERNEL(_KelStringVerify);
TVKRMD_API int32_t _Kel_String_Verify(const char *s, int32_t len, const char *set, int32_t setlen);
TVKRMD_REGISTER_API int32_t _KelStringVerifyChar(const char *s, int32_t len, int32_t ch)
    TVKRMD_REGISTER_KERNEL(_KelStringVerifyChar);
TVKRMD_REGISTER_API int32_t _KelStringVerifyMask(const char *s, int32_t len, const uint8_t *table, int32_t mask)
    TVKRMD_REGISTER_KERNEL(_KelStringVerifyMask);

/* dest[i] = table[src[i]] for len bytes, overlap-safe; returns 0. */
TVKRMD_REGISTER_API int32_t _KelStringTranslate(void *dest, int32_t len, const void *src, const uint8_t *table)
    TVKRMD_REGISTER_KERNEL(_KelStringTranslate);
TVKRMD_API int32_t _Kel_String_Translate(void *dest, int32_t len, const void *src, const uint8_t *table);

/* The `length` bits (0..32) that start `offset` bits after the first bit of
 * the byte at base, in little-endian bit order, sign- or zero-extended. */
TVKRMD_REGISTER_API int32_t _KelFieldExtractSigned(const void *base, int32_t offset, int32_t length)
    TVKRMD_REGISTER_KERNEL(_KelFieldExtractSigned);
TVKRMD_REGISTER_API uint32_t _KelFieldExtractUnsigned(const void *base, int32_t offset, int32_t length)
    TVKRMD_REGISTER_KERNEL(_KelFieldExtractUnsigned);
/* Stores the low `length` bits of value there; the other bits are kept. */
TVKRMD_API void _KelFieldInsert(void *base, int32_t offset, int32_t length, uint32_t value);

#endif
