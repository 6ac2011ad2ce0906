/* The intrinsic entry families.
 *
 * _FI<name> and _FII<name> are the floating-point kernels that generated
 * code calls in place of an in-line instruction sequence: _FI registers its
 * operation with the math error record and reports domain errors, _FII only
 * sets the operation for the duration of the call. Declared in C they are
 * ordinary functions of their operands (real operands and results in double
 * precision, the single-precision degree forms in single, complex operands
 * as COMPLEX*16 values). On 32-bit Windows the exported names are stubs
 * that take the operands from the x87 stack (the degree functions and the
 * integer helpers from the machine stack) and return on the x87 stack or
 * in EAX; see register_entries.h.
 *
 * _FX<NAME> and _FXI<NAME> are complete Fortran procedures, one per
 * specific intrinsic name, so that a specific intrinsic can be passed as an
 * actual argument: every argument by reference, the callee removes them
 * (TVKRMD_CALLEE_POPS), a complex result through a hidden first argument
 * that points to it (and is returned). _FX calls the checked _FI kernel
 * where one exists, _FXI the unchecked _FII kernel. A trailing 2 or 4
 * selects the INTEGER*2 or INTEGER*4 form of an integer intrinsic; a
 * trailing 4 on a degree function marks the default-real form.
 *
 * The lists below are the tables the entries are generated from; each
 * _FX row yields its _FXI twin from the same line. */
#ifndef TVKRMD_INTRINSIC_FAMILIES_H
#define TVKRMD_INTRINSIC_FAMILIES_H

#include "tvkrmd/math.h"
#include "tvkrmd/register_entries.h"

#ifndef TVKRMD_CALLEE_POPS
#define TVKRMD_CALLEE_POPS
#endif

/* ------------------------------------------------ _FI and _FII kernels */

/* Real kernels of one argument on the C library: name, operation code. */
#define TVKRMD_FI_LIBRARY_UNARY(X)                                                                 \
    X(acos, 27) X(asin, 29) X(atan, 31) X(cos, 21) X(cosh, 28) X(sin, 22) X(sinh, 30) X(tan, 23) \
    X(tanh, 33) X(exp, 34) X(log, 25) X(alog10, 26) X(sqrt, 24)
/* Other real kernels of one argument. */
#define TVKRMD_FI_REAL_UNARY(X) X(cotan) X(aint) X(anint)
/* Real kernels of two arguments (the first argument first). */
#define TVKRMD_FI_REAL_BINARY(X) X(atan2) X(amod) X(sign) X(dim) X(fexp) X(fexp_)
/* Complex kernels of one argument with a complex result. */
#define TVKRMD_FI_COMPLEX_UNARY(X) X(ccos) X(csin) X(cexp) X(clog) X(csqrt)
/* Complex kernels of two arguments. */
#define TVKRMD_FI_COMPLEX_BINARY(X) X(cdiv) X(cpow)
/* Degree functions of one argument: single name, double name. */
#define TVKRMD_FI_DEGREE_UNARY(X) \
    X(sind, dsind) X(cosd, dcosd) X(tand, dtand) X(asind, dasind) X(acosd, dacosd) X(atand, datand)
/* Degree functions of two arguments. */
#define TVKRMD_FI_DEGREE_BINARY(X) X(atan2d, datan2d)

/* One kernel entry: result type, name, parameters. */
#define TVKRMD_DECLARE_FI(R, entry, ...) \
    TVKRMD_REGISTER_API R entry(__VA_ARGS__) TVKRMD_REGISTER_KERNEL(entry);
/* The checked and the unchecked member of one row. */
#define TVKRMD_DECLARE_FI_PAIR(R, name, ...) \
    TVKRMD_DECLARE_FI(R, _FI##name, __VA_ARGS__) TVKRMD_DECLARE_FI(R, _FII##name, __VA_ARGS__)

#define TVKRMD_DECLARE_FI_REAL_UNARY(name, ...) TVKRMD_DECLARE_FI_PAIR(double, name, double x)
TVKRMD_FI_LIBRARY_UNARY(TVKRMD_DECLARE_FI_REAL_UNARY)
TVKRMD_FI_REAL_UNARY(TVKRMD_DECLARE_FI_REAL_UNARY)
#undef TVKRMD_DECLARE_FI_REAL_UNARY
#define TVKRMD_DECLARE_FI_REAL_BINARY(name) TVKRMD_DECLARE_FI_PAIR(double, name, double x, double y)
TVKRMD_FI_REAL_BINARY(TVKRMD_DECLARE_FI_REAL_BINARY)
#undef TVKRMD_DECLARE_FI_REAL_BINARY
#define TVKRMD_DECLARE_FI_COMPLEX_UNARY(name) TVKRMD_DECLARE_FI_PAIR(tvkrmd_complex16, name, tvkrmd_complex16 z)
TVKRMD_FI_COMPLEX_UNARY(TVKRMD_DECLARE_FI_COMPLEX_UNARY)
#undef TVKRMD_DECLARE_FI_COMPLEX_UNARY
#define TVKRMD_DECLARE_FI_COMPLEX_BINARY(name) \
    TVKRMD_DECLARE_FI_PAIR(tvkrmd_complex16, name, tvkrmd_complex16 a, tvkrmd_complex16 b)
TVKRMD_FI_COMPLEX_BINARY(TVKRMD_DECLARE_FI_COMPLEX_BINARY)
#undef TVKRMD_DECLARE_FI_COMPLEX_BINARY
TVKRMD_DECLARE_FI_PAIR(double, cabs, tvkrmd_complex16 z)
#define TVKRMD_DECLARE_FI_DEGREE_UNARY(single, dbl) \
    TVKRMD_DECLARE_FI_PAIR(float, single, float x) TVKRMD_DECLARE_FI_PAIR(double, dbl, double x)
TVKRMD_FI_DEGREE_UNARY(TVKRMD_DECLARE_FI_DEGREE_UNARY)
#undef TVKRMD_DECLARE_FI_DEGREE_UNARY
#define TVKRMD_DECLARE_FI_DEGREE_BINARY(single, dbl)             \
    TVKRMD_DECLARE_FI_PAIR(float, single, float y, float x) \
    TVKRMD_DECLARE_FI_PAIR(double, dbl, double y, double x)
TVKRMD_FI_DEGREE_BINARY(TVKRMD_DECLARE_FI_DEGREE_BINARY)
#undef TVKRMD_DECLARE_FI_DEGREE_BINARY

/* The _FI-only helpers: the REAL*8 product of two operands; IBITS of an
 * INTEGER*1, *2 or *4 value (arithmetic shift right by position, then the
 * low length bits); zero extension of the low 8 bits (kind 1) or, for
 * jzext, 16 bits (kind 2), other kinds returning the value unchanged. */
TVKRMD_DECLARE_FI(double, _FIdprod, double x, double y)
TVKRMD_DECLARE_FI(int32_t, _FIibits1, int32_t value, int32_t position, int32_t length)
TVKRMD_DECLARE_FI(int32_t, _FIibits2, int32_t value, int32_t position, int32_t length)
TVKRMD_DECLARE_FI(int32_t, _FIibits4, int32_t value, int32_t position, int32_t length)
TVKRMD_DECLARE_FI(int32_t, _FIizext, int32_t value, int32_t kind)
TVKRMD_DECLARE_FI(int32_t, _FIjzext, int32_t value, int32_t kind)
#undef TVKRMD_DECLARE_FI_PAIR
#undef TVKRMD_DECLARE_FI

/* ----------------------------------------------- _FX and _FXI procedures */

/* REAL*4 and REAL*8 functions of one argument on a kernel: REAL*4 name,
 * REAL*8 name, kernel. */
#define TVKRMD_FX_REAL_UNARY(X)                                                                      \
    X(SQRT, DSQRT, sqrt) X(EXP, DEXP, exp) X(ALOG, DLOG, log) X(ALOG10, DLOG10, alog10)              \
    X(SIN, DSIN, sin) X(COS, DCOS, cos) X(TAN, DTAN, tan) X(ASIN, DASIN, asin) X(ACOS, DACOS, acos) \
    X(ATAN, DATAN, atan) X(SINH, DSINH, sinh) X(COSH, DCOSH, cosh) X(TANH, DTANH, tanh)              \
    X(COTAN, DCOTAN, cotan) X(AINT, DINT, aint) X(ANINT, DNINT, anint)
/* Of two arguments. */
#define TVKRMD_FX_REAL_BINARY(X) X(ATAN2, DATAN2, atan2) X(AMOD, DMOD, amod) X(SIGN, DSIGN, sign) X(DIM, DDIM, dim)
/* Degree functions: REAL*4 name, REAL*8 name, single kernel, double kernel. */
#define TVKRMD_FX_DEGREE_UNARY(X)                                                                  \
    X(SIND4, DSIND4, sind, dsind) X(COSD4, DCOSD4, cosd, dcosd) X(TAND4, DTAND4, tand, dtand)     \
    X(ASIND4, DASIND4, asind, dasind) X(ACOSD4, DACOSD4, acosd, dacosd) X(ATAND4, DATAND4, atand, datand)
#define TVKRMD_FX_DEGREE_BINARY(X) X(ATAN2D4, DATAN2D4, atan2d, datan2d)
/* Complex functions with a complex result: COMPLEX*8 name, COMPLEX*16 name, kernel. */
#define TVKRMD_FX_COMPLEX_UNARY(X) \
    X(CSQRT, CDSQRT, csqrt) X(CEXP, CDEXP, cexp) X(CLOG, CDLOG, clog) X(CSIN, CDSIN, csin) X(CCOS, CDCOS, ccos)
/* Integer intrinsics of one, two and three arguments, each in an INTEGER*2
 * (name 2) and an INTEGER*4 (name 4) form: name, the function that computes it. */
#define TVKRMD_FX_INTEGER_UNARY(X) X(IABS, integer_abs) X(NOT, bit_not)
#define TVKRMD_FX_INTEGER_BINARY(X)                                                                 \
    X(ISIGN, integer_sign) X(IDIM, integer_dim) X(MOD, integer_mod) X(IAND, bit_and) X(IOR, bit_or) \
    X(IEOR, bit_eor) X(BTEST, bit_test) X(IBSET, bit_set) X(IBCLR, bit_clear) X(IBCHNG, bit_change) \
    X(ISHFT, shift_logical) X(ISHL, shift_logical) X(ISHA, shift_arithmetic) X(ISHC, shift_circular)
#define TVKRMD_FX_INTEGER_TERNARY(X) X(IBITS, bit_field)
/* Conversions: name, result type, argument type, the function. */
#define TVKRMD_FX_CONVERSIONS(X)                                                                      \
    X(FLOATI, float, int16_t, to_real) X(FLOATJ, float, int32_t, to_real)                             \
    X(DFLOATI, double, int16_t, to_real) X(DFLOATJ, double, int32_t, to_real)                         \
    X(SNGL, float, double, to_real) X(DBLE, double, float, to_real)                                   \
    X(IFIX2, int16_t, float, chop) X(IFIX4, int32_t, float, chop)                                     \
    X(IDFIX2, int16_t, double, chop) X(IDFIX4, int32_t, double, chop)                                 \
    X(NINT2, int16_t, float, round_nearest) X(NINT4, int32_t, float, round_nearest)                   \
    X(IDNINT2, int16_t, double, round_nearest) X(IDNINT4, int32_t, double, round_nearest)
/* Functions of one argument without a kernel: name, result, argument, the function. */
#define TVKRMD_FX_PLAIN_UNARY(X)                                                                       \
    X(ABS, float, float, real_abs) X(DABS, double, double, real_abs)                                   \
    X(CABS, float, tvkrmd_complex8, complex_abs) X(CDABS, double, tvkrmd_complex16, complex_abs)       \
    X(AIMAG, float, tvkrmd_complex8, imaginary_part) X(DIMAG, double, tvkrmd_complex16, imaginary_part) \
    X(AREAL, float, tvkrmd_complex8, real_part) X(DREAL, double, tvkrmd_complex16, real_part)

/* Both members of each row: _FX<NAME> and _FXI<NAME>. */
#define TVKRMD_FX_TWINS(DECLARE, NAME, ...) DECLARE(_FX##NAME, __VA_ARGS__) DECLARE(_FXI##NAME, __VA_ARGS__)

#define TVKRMD_DECLARE_FX_FN1(entry, R, A) TVKRMD_API R TVKRMD_CALLEE_POPS entry(const A *x);
#define TVKRMD_DECLARE_FX_FN2(entry, R, A) TVKRMD_API R TVKRMD_CALLEE_POPS entry(const A *x, const A *y);
#define TVKRMD_DECLARE_FX_FN3(entry, R, A) \
    TVKRMD_API R TVKRMD_CALLEE_POPS entry(const A *x, const A *y, const A *z);
#define TVKRMD_DECLARE_FX_CFN1(entry, C) TVKRMD_API C *TVKRMD_CALLEE_POPS entry(C *result, const C *z);

#define TVKRMD_DECLARE_FX_REAL_UNARY(s, d, kernel)          \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN1, s, float, float) \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN1, d, double, double)
TVKRMD_FX_REAL_UNARY(TVKRMD_DECLARE_FX_REAL_UNARY)
#undef TVKRMD_DECLARE_FX_REAL_UNARY
#define TVKRMD_DECLARE_FX_REAL_BINARY(s, d, ...)            \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN2, s, float, float) \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN2, d, double, double)
TVKRMD_FX_REAL_BINARY(TVKRMD_DECLARE_FX_REAL_BINARY)
TVKRMD_FX_DEGREE_BINARY(TVKRMD_DECLARE_FX_REAL_BINARY)
#undef TVKRMD_DECLARE_FX_REAL_BINARY
#define TVKRMD_DECLARE_FX_DEGREE_UNARY(s, d, ...)           \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN1, s, float, float) \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN1, d, double, double)
TVKRMD_FX_DEGREE_UNARY(TVKRMD_DECLARE_FX_DEGREE_UNARY)
#undef TVKRMD_DECLARE_FX_DEGREE_UNARY
#define TVKRMD_DECLARE_FX_COMPLEX_UNARY(c, cd, kernel)          \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_CFN1, c, tvkrmd_complex8) \
    TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_CFN1, cd, tvkrmd_complex16)
TVKRMD_FX_COMPLEX_UNARY(TVKRMD_DECLARE_FX_COMPLEX_UNARY)
TVKRMD_DECLARE_FX_COMPLEX_UNARY(CONJG, DCONJG, conjugate)
#undef TVKRMD_DECLARE_FX_COMPLEX_UNARY
#define TVKRMD_DECLARE_FX_INTEGER(name, fn, DECLARE)           \
    TVKRMD_FX_TWINS(DECLARE, name##2, int16_t, int16_t)        \
    TVKRMD_FX_TWINS(DECLARE, name##4, int32_t, int32_t)
#define TVKRMD_DECLARE_FX_INTEGER_UNARY(name, fn) TVKRMD_DECLARE_FX_INTEGER(name, fn, TVKRMD_DECLARE_FX_FN1)
#define TVKRMD_DECLARE_FX_INTEGER_BINARY(name, fn) TVKRMD_DECLARE_FX_INTEGER(name, fn, TVKRMD_DECLARE_FX_FN2)
#define TVKRMD_DECLARE_FX_INTEGER_TERNARY(name, fn) TVKRMD_DECLARE_FX_INTEGER(name, fn, TVKRMD_DECLARE_FX_FN3)
TVKRMD_FX_INTEGER_UNARY(TVKRMD_DECLARE_FX_INTEGER_UNARY)
TVKRMD_FX_INTEGER_BINARY(TVKRMD_DECLARE_FX_INTEGER_BINARY)
TVKRMD_FX_INTEGER_TERNARY(TVKRMD_DECLARE_FX_INTEGER_TERNARY)
#undef TVKRMD_DECLARE_FX_INTEGER_UNARY
#undef TVKRMD_DECLARE_FX_INTEGER_BINARY
#undef TVKRMD_DECLARE_FX_INTEGER_TERNARY
#undef TVKRMD_DECLARE_FX_INTEGER
#define TVKRMD_DECLARE_FX_TYPED_UNARY(name, R, A, fn) TVKRMD_FX_TWINS(TVKRMD_DECLARE_FX_FN1, name, R, A)
TVKRMD_FX_CONVERSIONS(TVKRMD_DECLARE_FX_TYPED_UNARY)
TVKRMD_FX_PLAIN_UNARY(TVKRMD_DECLARE_FX_TYPED_UNARY)
#undef TVKRMD_DECLARE_FX_TYPED_UNARY
/* DPROD: the REAL*8 product of two REAL*4. */
TVKRMD_API double TVKRMD_CALLEE_POPS _FXDPROD(const float *x, const float *y);
TVKRMD_API double TVKRMD_CALLEE_POPS _FXIDPROD(const float *x, const float *y);

#endif
