/* The Fortran character intrinsics: INDEX, SCAN, VERIFY, ADJUSTL, ADJUSTR,
 * TRIM, LEN_TRIM, LEN, CHAR, ICHAR and the lexical comparisons.
 *
 * A CHARACTER argument is its address followed by its length ("slsl"); the
 * _ssll entries take both addresses first and both lengths after them. A
 * CHARACTER result comes first, as result address and result length.
 * Lengths of zero or less are empty strings. Positions are 1-based, 0 meaning
 * "none". The lexical comparisons return -1 for true and 0 for false, their
 * _msf forms 1 and 0. The callee removes its arguments (TVKRMD_CALLEE_POPS,
 * which only the 32-bit Windows target defines to a convention). */
#ifndef TVKRMD_CHARACTER_H
#define TVKRMD_CHARACTER_H

#include "tvkrmd/abi.h"

#ifndef TVKRMD_CALLEE_POPS
#define TVKRMD_CALLEE_POPS
#endif

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index(const char *s, int32_t ls, const char *sub, int32_t lsub);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index_ssll(const char *s, const char *sub, int32_t ls, int32_t lsub);
/* Start of the last occurrence; ls + 1 for an empty sub. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_index_back(const char *s, int32_t ls, const char *sub, int32_t lsub);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_index(const char *s, int32_t ls, const char *sub, int32_t lsub,
                                                    int32_t back);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_scan_back(const char *s, int32_t ls, const char *set, int32_t lset);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_verify_back(const char *s, int32_t ls, const char *set, int32_t lset);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_scan(const char *s, int32_t ls, const char *set, int32_t lset,
                                                   int32_t back);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_f90_verify(const char *s, int32_t ls, const char *set, int32_t lset,
                                                     int32_t back);

/* The adjusted string of length ls, of which at most lr characters are
 * stored. r may be s itself. */
TVKRMD_API void TVKRMD_CALLEE_POPS for_adjustl(char *r, int32_t lr, const char *s, int32_t ls);
TVKRMD_API void TVKRMD_CALLEE_POPS for_adjustr(char *r, int32_t lr, const char *s, int32_t ls);
/* Stores s without its trailing blanks (at most lr characters) and returns
 * the number stored. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_trim(char *r, int32_t lr, const char *s, int32_t ls);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_len_trim(const char *s, int32_t ls);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_length(const char *s, int32_t ls);
/* r[0] = the low byte of the integer at value (any kind); nothing for lr 0. */
TVKRMD_API void TVKRMD_CALLEE_POPS for_char(char *r, int32_t lr, const void *value);
/* The first character as a signed 8-bit value; 0 for an empty string. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_ichar(const char *s, int32_t ls);

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_llt(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lle(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lgt(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lge(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_llt_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lle_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lgt_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lge_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_llt_msf_slsl(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lle_msf_slsl(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lgt_msf_slsl(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lge_msf_slsl(const char *s1, int32_t l1, const char *s2, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_llt_msf_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lle_msf_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lgt_msf_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_lge_msf_ssll(const char *s1, const char *s2, int32_t l1, int32_t l2);

#endif
