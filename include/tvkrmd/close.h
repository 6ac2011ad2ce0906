/* The CLOSE statement. */
#ifndef TVKRMD_CLOSE_H
#define TVKRMD_CLOSE_H

#include "tvkrmd/abi.h"

/* CLOSE (unit, STATUS= / DISPOSE=): the keyword list carries at most keyword
 * 12 (the disposition, as a CHARACTER value or as its code 1..6). Control-word
 * bit 0: IOSTAT= or ERR= is present. Returns 0 or the Fortran error number. */
TVKRMD_API int32_t for_close(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                             const uint32_t *args);

#endif
