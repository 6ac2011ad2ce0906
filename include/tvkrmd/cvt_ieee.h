/* IEEE single (S) and double (T) values to and from Fortran text fields.
 *
 * Output: E, D, EN, ES, F and G forms in a field of exactly `width` bytes
 * (no terminating NUL). Input: a Fortran real field read into a value. */
#ifndef TVKRMD_CVT_IEEE_H
#define TVKRMD_CVT_IEEE_H

#include <tvkrmd/abi.h>

/* Result codes. */
#define CVT_IEEE_OK 0u
#define CVT_IEEE_INPUT_INVALID 1u       /* input: the field was not a valid real */
#define CVT_IEEE_OVERFLOW 2u            /* output: the field was filled with asterisks */
#define CVT_IEEE_NO_FORM 4u             /* output: contradictory form bits; asterisks */
#define CVT_IEEE_BAD_ARGUMENT 6u        /* negative width, digit or exponent count */
#define CVT_IEEE_NAN_WRITTEN 10u        /* output: "NaN" was written */
#define CVT_IEEE_INFINITY_WRITTEN 12u   /* output: "Infinity" was written */

/* Output flags. No form bit (E, F, EN, ES) means G editing. */
#define CVT_IEEE_OUT_E 0x1u             /* E form */
#define CVT_IEEE_OUT_F 0x2u             /* F form */
#define CVT_IEEE_OUT_LETTER_D 0x4u      /* exponent letter D instead of E */
#define CVT_IEEE_OUT_PLUS 0x10u         /* '+' before non-negative values (SP) */
#define CVT_IEEE_OUT_EXP_DIGITS 0x40u   /* the exponent digit count e is binding (Ee given) */
#define CVT_IEEE_OUT_MINIMAL 0x100u     /* no blank before NaN/Infinity; F and E at their exact length */
#define CVT_IEEE_OUT_EN 0x200u          /* engineering form */
#define CVT_IEEE_OUT_ES 0x400u          /* scientific form */
#define CVT_IEEE_OUT_G_RANGE 0x800u     /* G: F form for 1 <= |x| < 10^7, else E, no trailing blanks */
#define CVT_IEEE_OUT_G_ZERO_F 0x100000u /* G: zero in F form */

/* Input flags. The exported readers always add CVT_IEEE_IN_ALWAYS. */
#define CVT_IEEE_IN_SKIP_TABS 0x1u
#define CVT_IEEE_IN_SKIP_BLANKS 0x2u       /* BN; wins over CVT_IEEE_IN_BLANK_ZERO */
#define CVT_IEEE_IN_SKIP_COMMAS 0x4u
#define CVT_IEEE_IN_SKIP_PERIODS 0x8u
#define CVT_IEEE_IN_SKIP_UNDERSCORES 0x10u
#define CVT_IEEE_IN_SKIP_LEADING_SPACE 0x20u
#define CVT_IEEE_IN_BLANK_ZERO 0x40u       /* BZ */
#define CVT_IEEE_IN_SPECIAL_WORDS 0x80u    /* accept "NaN" and "Infinity" */
#define CVT_IEEE_IN_SCALE_WITH_EXP 0x400u  /* the scale factor applies with an exponent too */
#define CVT_IEEE_IN_NO_TRAILING_SIGN 0x800u
#define CVT_IEEE_IN_ONLY_E 0x1000u         /* only E/e begins an exponent */
#define CVT_IEEE_IN_REPORT_OVERFLOW 0x2000u
#define CVT_IEEE_IN_REPORT_UNDERFLOW 0x4000u
#define CVT_IEEE_IN_NO_TRAILING_TEXT 0x8000u
#define CVT_IEEE_IN_TRUNCATE 0x400000u
#define CVT_IEEE_IN_DECIMAL_COMMA 0x8000000u
#define CVT_IEEE_IN_DENORMAL_ZERO 0x10000000u
#define CVT_IEEE_IN_REPORT_SPECIAL 0x40000000u
#define CVT_IEEE_IN_ALWAYS 0x400A0E0u

TVKRMD_BEGIN_DECLS

/* Writes *value in a field of `width` bytes at `out`: scale factor k, d
 * digits, an F-form integer digit limit (0: none), e exponent digits (0: not
 * given) and the output flags above. Returns 0, 2, 4, 6, 10 or 12. */
TVKRMD_API uint32_t cvt_ieee_s_to_text(const float *value, int32_t width, int32_t scale, int32_t digits,
                                       int32_t int_digit_limit, int32_t exp_digits, uint32_t flags, char *out);
TVKRMD_API uint32_t cvt_ieee_t_to_text(const double *value, int32_t width, int32_t scale, int32_t digits,
                                       int32_t int_digit_limit, int32_t exp_digits, uint32_t flags, char *out);

/* Reads the field text[0..length) with scale factor k and d implied fraction
 * digits; stores the result and returns 0, or 1 when the field is invalid
 * (the result is stored in either case). */
TVKRMD_API uint32_t cvt_text_to_ieee_s(const char *text, int32_t length, int32_t scale, int32_t digits,
                                       uint32_t flags, float *result);
TVKRMD_API uint32_t cvt_text_to_ieee_t(const char *text, int32_t length, int32_t scale, int32_t digits,
                                       uint32_t flags, double *result);

TVKRMD_END_DECLS

#endif
