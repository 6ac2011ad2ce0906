/* The bit intrinsics IBITS, IBSET, IBCLR, BTEST, ISHFT, ISHFTC and MVBITS:
 * one entry for INTEGER*2 (for_ii..., for_bitest, width 16) and one for
 * INTEGER*4 (for_ji..., for_bjtest, width 32), and the general rotation
 * routine ishftc.
 *
 * Arguments are passed by reference and the callee removes them
 * (TVKRMD_CALLEE_POPS, which only the 32-bit Windows target defines to a
 * convention). Out-of-range positions, lengths and shifts give the
 * documented values silently; only ishftc reports errors. The BTEST entries
 * return -1 for true and 0 for false, their _msf forms 1 and 0.
 *
 * The INTEGER*4 entries read only the two bytes at an address that is not a
 * multiple of four when every bit they use lies in the low 16 bits, so that
 * an INTEGER*2 actual argument is never read or written beyond its two
 * bytes. */
#ifndef TVKRMD_BITS_H
#define TVKRMD_BITS_H

#include "tvkrmd/abi.h"

#ifndef TVKRMD_CALLEE_POPS
#define TVKRMD_CALLEE_POPS
#endif

/* The len bits of i from bit pos, right-justified; i itself when the field
 * does not lie inside the word. */
TVKRMD_API int16_t TVKRMD_CALLEE_POPS for_iibits(const int16_t *i, const int16_t *pos, const int16_t *len);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_jibits(const int32_t *i, const int32_t *pos, const int32_t *len);
/* i with bit pos set or cleared; 0 when pos lies outside the word. */
TVKRMD_API int16_t TVKRMD_CALLEE_POPS for_iibset(const int16_t *i, const int16_t *pos);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_jibset(const int32_t *i, const int32_t *pos);
TVKRMD_API int16_t TVKRMD_CALLEE_POPS for_iibclr(const int16_t *i, const int16_t *pos);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_jibclr(const int32_t *i, const int32_t *pos);
/* Bit pos of i as a logical; false when pos lies outside the word. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_bitest(const int16_t *i, const int16_t *pos);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_bjtest(const int32_t *i, const int32_t *pos);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_bitest_msf(const int16_t *i, const int16_t *pos);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_bjtest_msf(const int32_t *i, const int32_t *pos);
/* i shifted left (shift > 0) or right (shift < 0), zeros entering; 0 when
 * |shift| is the width or more. */
TVKRMD_API int16_t TVKRMD_CALLEE_POPS for_iishft(const int16_t *i, const int16_t *shift);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_jishft(const int32_t *i, const int32_t *shift);
/* The rightmost size bits of i rotated by shift (left for positive), the
 * other bits unchanged; i itself for a size outside 1..width. */
TVKRMD_API int16_t TVKRMD_CALLEE_POPS for_iishftc(const int16_t *i, const int16_t *shift, const int16_t *size);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_jishftc(const int32_t *i, const int32_t *shift, const int32_t *size);
/* ISHFTC with the bit size of the kind (8, 16 or 32): a size outside
 * 1..bit size raises error 712, |shift| above size error 713. A result of
 * the 8- and 16-bit kinds is sign-extended from its top bit. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS ishftc(const int32_t *value, const int32_t *shift, const int32_t *size,
                                            const int32_t *bit_size);
/* MVBITS: len bits of from starting at frompos into to starting at topos.
 * Positions outside the word select the element pos div width of the
 * argument arrays (rounded toward minus infinity); a field that crosses a
 * word boundary moves in pieces. len <= 0 does nothing. */
TVKRMD_API void TVKRMD_CALLEE_POPS for_imvbits(const int16_t *from, const int16_t *frompos, const int16_t *len,
                                               int16_t *to, const int16_t *topos);
TVKRMD_API void TVKRMD_CALLEE_POPS for_jmvbits(const int32_t *from, const int32_t *frompos, const int32_t *len,
                                               int32_t *to, const int32_t *topos);

#endif
