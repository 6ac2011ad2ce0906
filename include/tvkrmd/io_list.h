/* List-directed transfer statements: WRITE (u,*), PRINT *, WRITE (c,*) and
 * their continuation calls. sb is the caller's statement block, ctl the
 * control word, desc/args the item list; the internal-file entries take the
 * internal file as the first item of desc. Each returns 0, -1 (end of file
 * with END=/IOSTAT=), -2 (end of record) or the Fortran error number. */
#ifndef TVKRMD_IO_LIST_H
#define TVKRMD_IO_LIST_H

#include "tvkrmd/abi.h"

/* Output. */
TVKRMD_API int32_t for_write_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args);
TVKRMD_API int32_t for_write_seq_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_write_int_lis(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args);
TVKRMD_API int32_t for_write_int_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

#endif
