/* The control word of a statement entry: the third argument of every
 * data-transfer entry (the second of the internal-file entries) and of OPEN,
 * CLOSE and the auxiliary statements. Compiled code sets these bits; the
 * library copies some of them into the unit when the statement connects it
 * ("connection options": an already connected unit keeps the options of the
 * statement that connected it). Bit n is (1u << n). */
#ifndef TVKRMD_CONTROL_WORD_H
#define TVKRMD_CONTROL_WORD_H

#include "tvkrmd/abi.h"

enum {
    /* IOSTAT= or ERR= present: errors are returned, not reported. */
    TVKRMD_CTL_IOSTAT = 1u << 0,
    /* END= present. */
    TVKRMD_CTL_END = 1u << 1,
    /* DELETE: no record number is given (delete the current record). */
    TVKRMD_CTL_CURRENT_RECORD = 1u << 4,
    /* The format is run-time format text (a tvkrmd_format_text block). */
    TVKRMD_CTL_RUNTIME_FORMAT = 1u << 3,
    /* Connection option: blanks in numeric input are zeros (the BLANK mode of
     * internal files, the default BLANK= of a unit, FORTRAN carriage control
     * on character devices). */
    TVKRMD_CTL_BLANK_ZERO = 1u << 7,
    /* Bits 8-15: the CONVERT code of the connection (0 and 255: none). */
    TVKRMD_CTL_CONVERT_SHIFT = 8,
    TVKRMD_CTL_CONVERT_MASK = 0xFFu << 8,
    /* Big-endian unformatted data for the connection. */
    TVKRMD_CTL_BIG_ENDIAN = 1u << 16,
    /* Connection option: the standard-conforming mode (PAD, list-directed
     * layout, INQUIRE answers). */
    TVKRMD_CTL_STANDARD = 1u << 18,
    /* The item list begins with the ADVANCE= value. */
    TVKRMD_CTL_ADVANCE = 1u << 19,
    /* READ: an item for SIZE= follows the ADVANCE= value. */
    TVKRMD_CTL_SIZE = 1u << 20,
    /* READ: EOR= present. */
    TVKRMD_CTL_EOR = 1u << 21,
    /* Formatted-transfer options, copied into the unit for each statement. */
    TVKRMD_CTL_FORMATTED_OPTION_22 = 1u << 22,
    TVKRMD_CTL_FORMATTED_OPTION_23 = 1u << 23,
    /* Relaxed type matching between edit descriptors and items. */
    TVKRMD_CTL_RELAXED_TYPES = 1u << 24,
    /* WRITE: output conversion errors (63) are returned to the caller. */
    TVKRMD_CTL_RETURN_CONVERSION_ERRORS = 1u << 25,
    /* Connection option: no blank before a list-directed item that follows a
     * non-CHARACTER item in standard-conforming mode. */
    TVKRMD_CTL_NO_LEADING_BLANK = 1u << 26,
    /* Connection option: the compatibility record format and defaults. */
    TVKRMD_CTL_COMPAT = 1u << 27,
    /* Connection option: an OPEN without FILE= takes its name from the
     * program arguments, then prompts on the console. */
    TVKRMD_CTL_PROMPT_NAMES = 1u << 28,
    /* Connection option: wide list-directed integer fields; unformatted
     * files in the blocked form. */
    TVKRMD_CTL_WIDE_INTEGERS = 1u << 29,
    /* Connection option: any nonzero LOGICAL value is true. */
    TVKRMD_CTL_NONZERO_TRUE = 1u << 30
};

#endif
