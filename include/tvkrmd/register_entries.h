/* Declarations of the register routines: the string kernel's _Kel
 * routines and the _FI / _FII floating-point kernels, which compiled code
 * calls with its operands in x86 registers, on the x87 stack or on the
 * machine stack by value.
 *
 * On 32-bit Windows the exported names are small assembly stubs that take
 * the operands where the routine's convention puts them and call a C
 * function, the routine's kernel. A C or C++ program that includes these
 * headers and calls one of these names calls that kernel (under a symbol of
 * its own, so that it never clashes with the stub); the kernels are in the
 * static library only, the DLL exports the stubs. Elsewhere the routines
 * are ordinary exported C functions and the names denote them directly. */
#ifndef TVKRMD_REGISTER_ENTRIES_H
#define TVKRMD_REGISTER_ENTRIES_H

#include "tvkrmd/abi.h"

#if defined(_WIN32) && defined(__i386__)
#define TVKRMD_REGISTER_API TVKRMD_EXTERN_C
/* The kernel's assembler symbol: the routine's name after "_tvkrmd_kernel". */
#define TVKRMD_REGISTER_KERNEL(name) __asm__("_tvkrmd_kernel" #name)
#else
#define TVKRMD_REGISTER_API TVKRMD_API
#define TVKRMD_REGISTER_KERNEL(name)
#endif

#endif
