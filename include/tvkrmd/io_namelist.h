/* Namelist WRITE and READ: WRITE (u, NML=group) and READ (u, NML=group).
 *
 * Each entry performs the whole statement (there is no _xmit entry) and
 * returns 0, -1 at end of file with END=, IOSTAT= or ERR=, or the Fortran
 * error number when IOSTAT= or ERR= is present; otherwise an error is
 * reported and ends the program.
 *
 * The group description is an ordinary item list (descriptor stream and
 * argument words, as every I/O list):
 *
 *   1. the group name: a CHARACTER item (class 4: length word, address);
 *   2. for each variable, its name (a CHARACTER item; any case) followed by
 *      either
 *        - the variable's item, of any type and class (arrays whose bounds
 *          matter for subscripts are sections, class 7 or 8), or
 *        - for a variable of a derived type: a CHARACTER item covering the
 *          variable's storage (class 4 for a scalar; class 6 or, with its
 *          bounds, class 8 for an array: the element length is the size of
 *          one structure), then TVKRMD_NML_STRUCT_BEGIN with its two words
 *          (tvkrmd_nml_struct_words), then the name and item of each
 *          component, then TVKRMD_NML_STRUCT_END. Component items describe
 *          the first element of the variable; components of a derived type
 *          nest in the same way;
 *   3. the end of the list (type 1).
 *
 * Every address in the argument words is pointer-sized: one word on a
 * 32-bit host, two (low half first) on a 64-bit host. Lengths, counts,
 * bounds and strides are 32-bit words. */
#ifndef TVKRMD_IO_NAMELIST_H
#define TVKRMD_IO_NAMELIST_H

#include "tvkrmd/abi.h"
#include "tvkrmd/io_codes.h"

TVKRMD_BEGIN_DECLS

/* Type codes of the structure markers (byte 0 of their descriptor; byte 1,
 * the class, is not used): the names namelist callers have used, the codes
 * of tvkrmd/io_codes.h. */
enum {
    TVKRMD_NML_STRUCT_BEGIN = TVKRMD_TYPE_NML_STRUCT_BEGIN,
    TVKRMD_NML_STRUCT_END = TVKRMD_TYPE_NML_STRUCT_END
};

/* The two argument words of TVKRMD_NML_STRUCT_BEGIN. */
typedef struct tvkrmd_nml_struct_words {
    int32_t component_count;   /* components directly in the structure */
    int32_t descriptor_count;  /* descriptors up to and including the end marker */
} tvkrmd_nml_struct_words;
TVKRMD_LAYOUT_CHECK(sizeof(tvkrmd_nml_struct_words) == 8 &&
                        __builtin_offsetof(tvkrmd_nml_struct_words, descriptor_count) == 4,
                    "structure marker: two 32-bit words on every host");

/* Control-word bits of the namelist statements (with those of
 * tvkrmd/control_word.h). */
enum {
    /* Names are compared exactly and written as given; the end marker is
     * "$end" (clear: compared without regard to case, written upper-cased,
     * "$END"). */
    TVKRMD_CTL_NML_EXACT_NAMES = 1u << 5,
    /* WRITE: the names only, no values. */
    TVKRMD_CTL_NML_NAMES_ONLY = 1u << 6,
    /* WRITE: the display a READ makes for '?' or '=?' in its input. */
    TVKRMD_CTL_NML_DISPLAY = 1u << 17
};

TVKRMD_API int32_t for_write_seq_nml(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args);
TVKRMD_API int32_t for_read_seq_nml(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args);

TVKRMD_END_DECLS

#endif
