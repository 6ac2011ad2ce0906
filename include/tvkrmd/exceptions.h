/* Hardware exceptions, floating-point traps and the floating-point mode:
 * the exception filter that compiled main programs install, the mode word
 * with its setter and getters, the trap counters, the software trap and the
 * start-up check of the divider. */
#ifndef TVKRMD_EXCEPTIONS_H
#define TVKRMD_EXCEPTIONS_H

#include "tvkrmd/abi.h"

/* Bits of the floating-point mode word. */
#define TVKRMD_FPE_TRAP_UNDERFLOW 0x1u
#define TVKRMD_FPE_TRAP_OVERFLOW 0x2u
#define TVKRMD_FPE_TRAP_ZERODIVIDE 0x4u
#define TVKRMD_FPE_TRAP_INVALID 0x8u
#define TVKRMD_FPE_REPORT_OVERFLOW 0x100u
#define TVKRMD_FPE_COUNT_UNDERFLOW 0x200u   /* count, report the first two and the count */
#define TVKRMD_FPE_REPORT_ZERODIVIDE 0x400u
#define TVKRMD_FPE_REPORT_INVALID 0x800u
#define TVKRMD_FPE_ABSORB_UNDERFLOW 0x10000u /* flush to zero and continue */

/* What the platform hands an exception filter: the exception record and the
 * interrupted processor context (null for a software exception). */
typedef struct tvkrmd_exception_pointers {
    void *record;
    void *context;
} tvkrmd_exception_pointers;

/* The exception filter. `frame` is the compiled program's own argument (may
 * be null). Returns 0 to continue the search for a handler, 1 to run the
 * program's handler, -1 to resume execution. */
TVKRMD_API int32_t for__nt_signal_handler(void *frame, const tvkrmd_exception_pointers *pointers);

/* Stores *mode as the floating-point mode, loads the control word from it
 * and returns the previous mode. */
TVKRMD_API uint32_t for_set_fpe_(const uint32_t *mode);

/* The current floating-point mode. */
TVKRMD_API uint32_t for_get_fpe_(void);

/* Adds underflow trapping, counting and absorbing (0x10201) to the mode;
 * the control word is not reloaded. */
TVKRMD_API void for_enable_underflow(void);

/* Stores the first n trap counters (at most 4: underflow, overflow,
 * divide-by-zero, invalid) into counts. */
TVKRMD_API void for_get_fpe_counts_(int32_t n, int32_t *counts);

/* Raises the software trap (exception 0xC00000AA, non-continuable) with
 * `code` as its parameter. */
TVKRMD_API void for_raise_gentrap(int32_t code);

/* Reports "Intel Pentium fdiv flaw detected, please update the processor"
 * (201) on a flawed divider, unless FOR_RUN_FLAWED_PENTIUM is true. */
TVKRMD_API void for_check_flawed_pentium(void);

#endif
