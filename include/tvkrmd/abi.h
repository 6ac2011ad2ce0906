/* Binary interface shared by compiled Fortran code and the run-time library.
 *
 * Every entry of the library is declared with TVKRMD_API: C linkage and
 * default visibility. Everything else in the library is hidden.
 *
 * Layout rules on a 64-bit host: integers keep their 32-bit widths; fields of
 * caller-owned structures that hold an address are pointer-sized; in the
 * argument stream of an I/O list an address takes two consecutive 32-bit words,
 * low half first. */
#ifndef TVKRMD_ABI_H
#define TVKRMD_ABI_H

#include <stdint.h>

#ifdef __cplusplus
#define TVKRMD_EXTERN_C extern "C"
#define TVKRMD_BEGIN_DECLS extern "C" {
#define TVKRMD_END_DECLS }
#else
#define TVKRMD_EXTERN_C
#define TVKRMD_BEGIN_DECLS
#define TVKRMD_END_DECLS
#endif

#define TVKRMD_API TVKRMD_EXTERN_C __attribute__((visibility("default")))

/* The statement block owned by the caller: word 1 holds the unit block while
 * a statement runs, word 2 the variable-format table. */
typedef uintptr_t tvkrmd_stmt_block[3];

/* Text block of a run-time format. */
typedef struct tvkrmd_format_text {
    int32_t length;
    int32_t unused;
    const char *text;
} tvkrmd_format_text;

#endif
