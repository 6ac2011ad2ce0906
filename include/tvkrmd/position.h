/* The positioning and auxiliary statements: REWIND, BACKSPACE, ENDFILE, the
 * EOF function, DELETE, FIND, UNLOCK, DEFINE FILE and FLUSH. Each is one
 * call with the caller's statement block, the unit and the control word
 * (control-word bit 0: IOSTAT= or ERR= present, errors are returned), plus
 * the statement's own arguments. Each returns 0 or the Fortran error number
 * (-1 for end of file), except for_eof, which returns its logical value. */
#ifndef TVKRMD_POSITION_H
#define TVKRMD_POSITION_H

#include "tvkrmd/abi.h"

TVKRMD_API int32_t for_rewind(uintptr_t *sb, int32_t unit, uint32_t ctl);
TVKRMD_API int32_t for_backspace(uintptr_t *sb, int32_t unit, uint32_t ctl);
TVKRMD_API int32_t for_endfile(uintptr_t *sb, int32_t unit, uint32_t ctl);

/* EOF(unit): true when the unit is at or after the end of its file. True is
 * 1 for a unit connected with TVKRMD_CTL_NONZERO_TRUE, -1 otherwise; false
 * is 0. */
TVKRMD_API int32_t for_eof(uintptr_t *sb, int32_t unit, uint32_t ctl);

/* DELETE (unit, REC=record) of a RELATIVE direct-access unit; with
 * TVKRMD_CTL_CURRENT_RECORD no record number is given. */
TVKRMD_API int32_t for_delete(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record);

/* FIND (unit'record) of a direct-access unit. */
TVKRMD_API int32_t for_find(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record);

TVKRMD_API int32_t for_unlock(uintptr_t *sb, int32_t unit, uint32_t ctl);

/* DEFINE FILE unit (records, length, U, variable): `length` counts 16-bit
 * words; `variable` is the associated variable and `variable_type` its type
 * code (an integer or logical type). */
TVKRMD_API int32_t for_define_file(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t records, int32_t length,
                                   void *variable, int32_t variable_type);

/* FLUSH (unit): writes out every byte the unit holds for its file. An
 * unconnected unit is left alone. */
TVKRMD_API int32_t for_flush(uintptr_t *sb, int32_t unit, uint32_t ctl);

#endif
