/* Entries of the run-time core that programs call directly. */
#ifndef TVKRMD_RTL_H
#define TVKRMD_RTL_H

#include "tvkrmd/abi.h"

/* Sets the reentrancy mode (0 none, 1 asynchronous, 2 threaded) to *mode and
 * returns the previous mode; *mode = 3 only queries. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_set_reentrancy(int32_t *mode);

#endif
