/* Binary interface shared by compiled Fortran code and the run-time library.
 *
 * Every entry of the library is declared with TVKRMD_API: C linkage and
 * default visibility (exported from TVKRMD.dll on Windows). Everything else
 * in the library is hidden.
 *
 * Layout rules: integers keep their 32-bit widths; fields of caller-owned
 * structures that hold an address are pointer-sized; in the argument stream
 * of an I/O list an address takes one 32-bit word on a 32-bit target and two
 * consecutive words, low half first, on a 64-bit host.
 *
 * Calling conventions: the entries that compiled I/O code calls leave the
 * arguments to the caller; the Fortran-callable routines that take their
 * arguments by reference are declared TVKRMD_CALLEE_POPS, which on 32-bit
 * Windows makes the callee remove them (elsewhere there is one convention). */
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

#if defined(_WIN32)
#if defined(TVKRMD_BUILDING)
#define TVKRMD_API TVKRMD_EXTERN_C __declspec(dllexport)
#else
#define TVKRMD_API TVKRMD_EXTERN_C
#endif
#else
#define TVKRMD_API TVKRMD_EXTERN_C __attribute__((visibility("default")))
#endif

#if defined(_WIN32) && defined(__i386__)
#define TVKRMD_CALLEE_POPS __attribute__((stdcall))
#else
#define TVKRMD_CALLEE_POPS
#endif

/* The statement block owned by the caller: word 1 holds the unit block while
 * a statement runs, word 2 the variable-format table. */
typedef uintptr_t tvkrmd_stmt_block[3];

/* Text block of a run-time format. */
typedef struct tvkrmd_format_text {
    int32_t length;
    int32_t unused;
    const char *text;
} tvkrmd_format_text;

/* The caller-owned layouts: a pointer-sized word per address, 32 bits for
 * everything else (12 and 12 bytes on a 32-bit target, 24 and 16 on a
 * 64-bit host). */
#ifdef __cplusplus
#define TVKRMD_LAYOUT_CHECK(cond, what) static_assert(cond, what)
#else
#define TVKRMD_LAYOUT_CHECK(cond, what) _Static_assert(cond, what)
#endif
TVKRMD_LAYOUT_CHECK(sizeof(tvkrmd_stmt_block) == 3 * sizeof(void *), "statement block: three address words");
TVKRMD_LAYOUT_CHECK(__builtin_offsetof(tvkrmd_format_text, text) == 8 &&
                        sizeof(tvkrmd_format_text) == 8 + sizeof(void *),
                    "format text block: length, unused word, text address at byte 8");

#endif
