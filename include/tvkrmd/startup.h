/* Start-up and program termination: initialisation, the termination
 * processing, EXIT, STOP and PAUSE. */
#ifndef TVKRMD_STARTUP_H
#define TVKRMD_STARTUP_H

#include "tvkrmd/abi.h"

/* Initialisation (also run when the library is loaded). argc null: the
 * arguments are those the platform gave the program. Returns 0, or
 * 0xC0000098 when the library was initialised already (the arguments passed
 * are kept all the same). */
TVKRMD_API int32_t for_rtl_init_(int32_t *argc, char **argv);

/* The termination processing: every connected unit is closed with its
 * disposition. Returns 0. */
TVKRMD_API int32_t for_rtl_finish_(void);

/* EXIT: termination, then the process ends with *status (0 for null). */
TVKRMD_API __attribute__((noreturn)) void TVKRMD_CALLEE_POPS for_exit(int32_t *status);

/* STOP [text]: for_stop_core(text, length, 0, 0, 0). */
TVKRMD_API __attribute__((noreturn)) void for_stop(const char *text, int32_t length);

/* STOP with its control word (bit 0: return an error acquiring the message
 * unit; bit 27: compatibility mode, messages to unit 6) and exit code
 * (used when has_code is 1). Returns only that acquisition error. */
TVKRMD_API int32_t for_stop_core(const char *text, int32_t length, uint32_t ctl, int32_t code,
                                 int32_t has_code);

/* PAUSE [text]: prompts on standard output and runs each answer as a shell
 * command until an empty answer or the end of the input. */
TVKRMD_API void for_pause(const char *text, int32_t length);

/* Returns 1. */
TVKRMD_API int32_t for_active_processes(void);

/* The boolean environment switch test: 1 when the variable's value begins
 * with T, t, Y or y, or is made of decimal digits with a nonzero value. */
TVKRMD_API int32_t for_check_env_name(const char *name);

#endif
