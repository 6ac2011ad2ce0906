/* Conversions of one floating-point value between the host's IEEE formats
 * and the formats of other machines: ZEP F, D, G and H, IBM System/370 short
 * and long (hexadecimal), and Cray 64-bit.
 *
 * Every routine reads the value at `in` and writes the converted value at
 * `out` (no alignment assumed; `in` and `out` may be the same address). The
 * ZEP formats are stored as 16-bit little-endian words, most significant word
 * first; IBM and Cray values are big-endian; IEEE values are little-endian
 * unless CVT_FLOAT_IEEE_BIG_ENDIAN is given. The routines keep no state.
 *
 * The twin of each routine, with a trailing underscore, takes the options by
 * reference so that Fortran code can call it. */
#ifndef TVKRMD_CVT_FLOAT_H
#define TVKRMD_CVT_FLOAT_H

#include <tvkrmd/abi.h>

/* Options: at most one rounding bit, plus the two modifiers. Without a
 * rounding bit, conversions from IEEE to ZEP round as CVT_FLOAT_ROUND_ZEP and
 * all others as CVT_FLOAT_ROUND_NEAREST. */
#define CVT_FLOAT_ROUND_NEAREST 0x1u      /* to nearest, ties to even */
#define CVT_FLOAT_TRUNCATE 0x2u           /* toward zero */
#define CVT_FLOAT_ROUND_UP 0x4u           /* toward +infinity */
#define CVT_FLOAT_ROUND_DOWN 0x8u         /* toward -infinity */
#define CVT_FLOAT_ROUND_ZEP 0x10u         /* to nearest, ties away from zero */
#define CVT_FLOAT_IEEE_BIG_ENDIAN 0x20u   /* the IEEE operand is big-endian */
#define CVT_FLOAT_REPORT_UNDERFLOW 0x40u  /* an underflow returns CVT_FLOAT_UNDERFLOW */

/* Results. Every result but CVT_FLOAT_INVALID_OPTION writes an output. */
#define CVT_FLOAT_NORMAL 1u               /* converted (also IEEE infinity to IBM, unreported underflow) */
#define CVT_FLOAT_INVALID_OPTION 3u       /* nothing written */
#define CVT_FLOAT_INVALID_VALUE 6u        /* NaN, reserved operand, unnormalised IBM, invalid Cray */
#define CVT_FLOAT_NEG_INFINITY 7u         /* IEEE -infinity to ZEP or Cray */
#define CVT_FLOAT_OVERFLOW 9u
#define CVT_FLOAT_POS_INFINITY 10u        /* IEEE +infinity to ZEP or Cray */
#define CVT_FLOAT_UNDERFLOW 11u           /* with CVT_FLOAT_REPORT_UNDERFLOW: a zero was written */

#define TVKRMD_CVT_FLOAT_DECLARE(name)                                               \
    TVKRMD_API uint32_t name(const void *in, uint32_t options, void *out);           \
    TVKRMD_API uint32_t name##_(const void *in, const uint32_t *options, void *out);

TVKRMD_BEGIN_DECLS

TVKRMD_CVT_FLOAT_DECLARE(cvt_zep_f_to_ieee_single)
TVKRMD_CVT_FLOAT_DECLARE(cvt_zep_d_to_ieee_double)
TVKRMD_CVT_FLOAT_DECLARE(cvt_zep_g_to_ieee_double)
TVKRMD_CVT_FLOAT_DECLARE(cvt_zep_h_to_ieee_double)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_single_to_zep_f)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_double_to_zep_d)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_double_to_zep_g)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_double_to_zep_h)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ibm_short_to_ieee_single)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ibm_long_to_ieee_double)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_single_to_ibm_short)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_double_to_ibm_long)
TVKRMD_CVT_FLOAT_DECLARE(cvt_cray_to_ieee_single)
TVKRMD_CVT_FLOAT_DECLARE(cvt_cray_to_ieee_double)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_single_to_cray)
TVKRMD_CVT_FLOAT_DECLARE(cvt_ieee_double_to_cray)

TVKRMD_END_DECLS

#undef TVKRMD_CVT_FLOAT_DECLARE

#endif
