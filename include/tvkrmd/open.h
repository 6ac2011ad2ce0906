/* The OPEN statement. */
#ifndef TVKRMD_OPEN_H
#define TVKRMD_OPEN_H

#include "tvkrmd/abi.h"

/* OPEN (unit, keywords...): sb is the caller's statement block, ctl the
 * control word, desc the keyword descriptors (four bytes per keyword: type
 * code, item class, keyword code, filler; ended by type 1) and args the
 * argument words they describe. Returns 0 or, with control-word bit 0
 * (IOSTAT= or ERR=), the Fortran error number. */
TVKRMD_API int32_t for_open(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                            const uint32_t *args);

#endif
