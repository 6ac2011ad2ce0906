/* Date, time and clocks: DATE, TIME, IDATE, SECNDS, CPU_TIME, DATE_AND_TIME
 * and SYSTEM_CLOCK. A character argument is an address and a length; at
 * most that many characters are stored. */
#ifndef TVKRMD_DATETIME_H
#define TVKRMD_DATETIME_H

#include "tvkrmd/abi.h"

/* DD-MON-YY (9 characters): a shorter argument gets the leading characters,
 * a longer one blanks after them. The _numeric forms store the 9 (DATE) or
 * 8 (TIME) characters into a buffer the caller sized. */
TVKRMD_API void for_date(char *text, int32_t length);
TVKRMD_API void for_date_numeric(void *buffer, int32_t ignored);
/* hh:mm:ss (8 characters), stored as for_date stores its text. */
TVKRMD_API void for_time(char *text, int32_t length);
TVKRMD_API void for_time_numeric(void *buffer, int32_t ignored);
/* Local month, day and year modulo 100. */
TVKRMD_API void for_idate(int16_t *month, int16_t *day, int16_t *year);
TVKRMD_API void for_jdate(int32_t *month, int32_t *day, int32_t *year);
TVKRMD_API void for_kdate(int64_t *month, int64_t *day, int64_t *year);
/* Seconds since local midnight minus x, plus 86400 when that is negative. */
TVKRMD_API float for_secnds(float x);
TVKRMD_API double for_secnds_t(double x);
/* Processor time of the process in seconds. */
TVKRMD_API void for_cpusec(float *t);
TVKRMD_API void for_cpusec_t(double *t);
/* DATE_AND_TIME: an absent argument is a null address. DATE CCYYMMDD,
 * TIME hhmmss.sss, ZONE +hhmm or -hhmm ("-0000" on universal time), VALUES
 * eight integers of kind values_kind (2, 4 or 8): year, month, day, offset
 * from universal time in minutes, hour, minute, second, milliseconds. Only
 * those characters are stored (fewer into a shorter argument); the rest of
 * a longer argument is left as it was. */
TVKRMD_API void for_date_and_time(char *date, int32_t date_length, char *time, int32_t time_length, char *zone,
                                  int32_t zone_length, void *values, int32_t values_kind);
/* SYSTEM_CLOCK for integer kind 2, 4 or 8 (0 for another kind). The count
 * runs from 0 to the maximum and then starts again at 0. */
TVKRMD_API int64_t for_system_clock_count(int32_t kind);
TVKRMD_API int64_t for_system_clock_rate(int32_t kind);
TVKRMD_API int64_t for_system_clock_max(int32_t kind);

#endif
