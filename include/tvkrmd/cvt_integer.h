/* Conversions between binary integers, logicals or raw bytes and fixed-width
 * text fields.
 *
 * A field is a byte pointer and a signed 32-bit length, without a terminating
 * NUL. Output routines fill the whole field: digits right-justified after
 * blanks, or asterisks over the whole width when the value does not fit.
 * 64-bit values are passed as two 32-bit words, low word first. Every routine
 * returns one of the TVKRMD_CVT_* result codes. */
#ifndef TVKRMD_CVT_INTEGER_H
#define TVKRMD_CVT_INTEGER_H

#include <tvkrmd/abi.h>

/* Result codes of the conversion routines. */
#define TVKRMD_CVT_SUCCESS 0u
#define TVKRMD_CVT_NO_LOGICAL 1u        /* logical input: no valid value in the field */
#define TVKRMD_CVT_OUTPUT_OVERFLOW 2u   /* the field holds asterisks */
#define TVKRMD_CVT_INVALID_CHARACTER 3u /* input: a character not allowed in the field */
#define TVKRMD_CVT_INVALID_FLAGS 4u
#define TVKRMD_CVT_INVALID_RADIX 5u
#define TVKRMD_CVT_INVALID_LENGTH 6u    /* negative width, length or digit count, data length below 1 */
#define TVKRMD_CVT_INPUT_OVERFLOW 8u    /* input: the value does not fit the result */

/* Output option flags. */
#define TVKRMD_CVT_OUT_PLUS_SIGN 0x10u        /* '+' before a non-negative value (SP) */
#define TVKRMD_CVT_BOOL_LETTER 0x4000000u     /* T or F */
#define TVKRMD_CVT_BOOL_ANY_NONZERO 0x800u    /* with the letter form: any nonzero value is true */
#define TVKRMD_CVT_BOOL_WORD 0x2000000u       /* TRUE or FALSE */

/* Input option flags. */
#define TVKRMD_CVT_IN_SKIP_TABS 0x1u
#define TVKRMD_CVT_IN_BLANKS_NULL 0x2u        /* BN */
#define TVKRMD_CVT_IN_SKIP_UNDERSCORES 0x10u
#define TVKRMD_CVT_IN_BLANKS_ZERO 0x40u       /* BZ; wins over BN */

TVKRMD_BEGIN_DECLS

TVKRMD_API uint32_t cvt_integer_to_text(int32_t value, int32_t width, int32_t min_digits, uint32_t flags,
                                        char *field);
TVKRMD_API uint32_t cvt_integer64_to_text(uint32_t value_low, int32_t value_high, int32_t width,
                                          int32_t min_digits, uint32_t flags, char *field);
TVKRMD_API uint32_t cvt_unsigned_to_text(uint32_t value, int32_t width, int32_t radix, int32_t min_digits,
                                         char *field);
TVKRMD_API uint32_t cvt_unsigned64_to_text(uint32_t value_low, uint32_t value_high, int32_t width,
                                           int32_t radix, int32_t min_digits, char *field);
TVKRMD_API uint32_t cvt_boolean_to_text(int32_t value, int32_t width, uint32_t flags, char *field);
TVKRMD_API uint32_t cvt_boolean64_to_text(uint32_t value_low, uint32_t value_high, int32_t width,
                                          uint32_t flags, char *field);
TVKRMD_API uint32_t cvt_data_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix,
                                     int32_t min_digits, char *field);
TVKRMD_API uint32_t cvt_data64_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix,
                                       int32_t min_digits, char *field);

/* Results are stored through the pointer without any alignment assumed; a
 * 64-bit result is the low word followed by the high word. */
TVKRMD_API uint32_t cvt_text_to_integer(const char *text, int32_t length, uint32_t flags, int32_t *result);
TVKRMD_API uint32_t cvt_text_to_integer64(const char *text, int32_t length, uint32_t flags, int64_t *result);
TVKRMD_API uint32_t cvt_text_to_unsigned(const char *text, int32_t length, int32_t radix, uint32_t flags,
                                         uint32_t *result);
TVKRMD_API uint32_t cvt_text_to_unsigned64(const char *text, int32_t length, int32_t radix, uint32_t flags,
                                           uint64_t *result);
TVKRMD_API uint32_t cvt_text_to_boolean(const char *text, int32_t length, uint32_t flags, int32_t *result);
TVKRMD_API uint32_t cvt_text_to_boolean64(const char *text, int32_t length, uint32_t flags, int64_t *result);
TVKRMD_API uint32_t cvt_text_to_data(const char *text, int32_t length, int32_t result_length, int32_t radix,
                                     uint32_t flags, void *result);
TVKRMD_API uint32_t cvt_text_to_data64(const char *text, int32_t length, int32_t result_length, int32_t radix,
                                       uint32_t flags, void *result);

TVKRMD_END_DECLS

#endif
