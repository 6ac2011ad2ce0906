/* Error entries callable from compiled code: the ERRSNS routine and the
 * error reports of the intrinsic and mathematics routines. */
#ifndef TVKRMD_ERRORS_H
#define TVKRMD_ERRORS_H

#include "tvkrmd/abi.h"

/* ERRSNS: stores the calling thread's last I/O error record (IOSTAT status
 * value, OS error code, 0, unit number, 0) through the pointers that are not
 * null, then clears the record. The _w form stores the low 16 bits. */
TVKRMD_API void TVKRMD_CALLEE_POPS for_errsns(int32_t *iostat_status, int32_t *os_error, int32_t *zero1, int32_t *unit,
                           int32_t *zero2);
TVKRMD_API void TVKRMD_CALLEE_POPS for_errsns_w(int16_t *iostat_status, int16_t *os_error, int16_t *zero1, int16_t *unit,
                             int16_t *zero2);

/* Reports run-time error 540 + n (n = -2 stands for 90) with the message's
 * printf arguments; another n outside 0..219 is an internal consistency
 * failure. The errors are severe: the call ends the process. */
TVKRMD_API void _FF_error(int32_t n, int32_t report_class, ...);

/* Reports a composed text as a severe error with the number given (ending
 * the process); report_class 15 (MATH) selects the second report format. */
TVKRMD_API void _FF_puterr(int32_t number, const char *text, int32_t report_class, ...);

#endif
