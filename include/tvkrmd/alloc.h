/* ALLOCATE and DEALLOCATE of pointers and allocatable arrays. The address
 * word belongs to the compiled code (inside its array descriptor); a null
 * word means "not allocated". Results are 0 or a Fortran error number. */
#ifndef TVKRMD_ALLOC_H
#define TVKRMD_ALLOC_H

#include "tvkrmd/abi.h"

/* Bits of the flags argument. */
#define TVKRMD_ALLOC_STAT 0x1u    /* STAT= present: failures are returned */
#define TVKRMD_ALLOC_SPECIAL 0x2u /* allocate: treat as allocated; deallocate: missing is no error */

/* ALLOCATE of a pointer: size bytes; a size of 0 stores null. Failure: 41
 * returned with STAT=, else reported (severe). */
TVKRMD_API int32_t for_allocate(uint32_t size, void **address_word, uint32_t flags);
/* Releases storage from any of these entries (null is harmless); returns 0. */
TVKRMD_API int32_t for_deallocate(void *address);
/* ALLOCATE of an allocatable array: 151 when it is already allocated. */
TVKRMD_API int32_t for_alloc_allocatable(uint32_t size, void **address_word, uint32_t flags);
/* DEALLOCATE of an allocatable array: 153 when it is not allocated. */
TVKRMD_API int32_t for_dealloc_allocatable(void *address, uint32_t flags);

#endif
