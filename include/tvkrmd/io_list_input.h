/* List-directed READ: sequential units and internal files.
 *
 * Each statement is one call of the statement entry and one call of the
 * _xmit entry per further group of list items (the list of a call ends with
 * descriptor type 2 when more items follow, type 1 at the end of the list).
 * Returns 0, -1 at end of file with END=, IOSTAT= or ERR=, or the Fortran
 * error number when IOSTAT= or ERR= is present; otherwise an error is
 * reported and ends the program. */
#ifndef TVKRMD_IO_LIST_INPUT_H
#define TVKRMD_IO_LIST_INPUT_H

#include "tvkrmd/abi.h"

TVKRMD_BEGIN_DECLS

/* READ (unit, *) list. */
TVKRMD_API int32_t for_read_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args);
TVKRMD_API int32_t for_read_seq_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

/* READ (c, *) list: the first item of desc is the internal file. */
TVKRMD_API int32_t for_read_int_lis(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_read_int_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

TVKRMD_END_DECLS

#endif
