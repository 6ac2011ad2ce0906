/* The mathematics entries that compiled code calls for the elemental numeric
 * intrinsics and the arithmetic it does not expand in line.
 *
 * An entry is named <operation>_<kind>, the kind telling the argument type:
 * _r REAL*4, _d REAL*8, _c COMPLEX*8, _dc COMPLEX*16, _i _i1 _i2 INTEGER*4,
 * *1, *2. The named intrinsics take each argument by reference; the
 * arithmetic helpers (divisions, reciprocals, powers, nint_r_i, nint_d_i)
 * take their operands by value. A COMPLEX*8 result of a plain entry comes
 * back as a uint64_t with the real part in the low half (tvkrmd_c8_bits).
 * The entries whose name ends in 1, the _c77 entries and every entry with a
 * COMPLEX*16 result store the result through a pointer given as their first
 * argument and return that pointer.
 *
 * The lists below are the tables the library's sources are generated from;
 * the second column of the elementary functions is the operation code the
 * entry records while it runs. */
#ifndef TVKRMD_MATH_H
#define TVKRMD_MATH_H

#include <string.h>

#include "tvkrmd/abi.h"

typedef struct tvkrmd_complex8 {
    float re;
    float im;
} tvkrmd_complex8;

typedef struct tvkrmd_complex16 {
    double re;
    double im;
} tvkrmd_complex16;

/* The COMPLEX*8 value held in a register-pair result, and back. */
static inline tvkrmd_complex8 tvkrmd_c8_from_bits(uint64_t bits) {
    tvkrmd_complex8 z;
    memcpy(&z, &bits, sizeof z);
    return z;
}
static inline uint64_t tvkrmd_c8_bits(tvkrmd_complex8 z) {
    uint64_t bits;
    memcpy(&bits, &z, sizeof bits);
    return bits;
}

/* ---------------------------------------------------------------- tables */

/* Real elementary functions of one argument: name, operation code. */
#define TVKRMD_MATH_REAL_UNARY(X) \
    X(sqrt, 24) X(sin, 22) X(cos, 21) X(tan, 23) X(asin, 29) X(acos, 27) X(atan, 31) \
    X(sinh, 30) X(cosh, 28) X(tanh, 33) X(exp, 34) X(log, 25) X(log10, 26)

/* Complex elementary functions: name, operation code. Each has the plain
 * _c and _dc entries, the _c1 and _dc1 forms and the _c77 form. */
#define TVKRMD_MATH_COMPLEX_UNARY(X) X(sqrt, 16) X(sin, 13) X(cos, 12) X(exp, 14) X(log, 15)

/* Types of the integer kinds: suffix, C type. */
#define TVKRMD_MATH_INTEGER_KINDS(X) X(i, int32_t) X(i1, int8_t) X(i2, int16_t)
/* Types of all the kinds of MAX and MIN. */
#define TVKRMD_MATH_MINMAX_KINDS(X) X(i, int32_t) X(i1, int8_t) X(i2, int16_t) X(r, float) X(d, double)
/* The variable-count families: name, result type (0: the kind's own). */
#define TVKRMD_MATH_MINMAX_FAMILIES(X) X(max) X(min) X(amax0) X(amin0) X(max1) X(min1)

/* Complex divisions: name, result type, dividend type, divisor type, with
 * t8 / t16 for COMPLEX*8 / COMPLEX*16 and r4 / r8 for the real dividends.
 * Each has a plain entry and a 1 form. */
#define TVKRMD_MATH_DIVISIONS(X)                                                              \
    X(cdivc, c8, c8, c8) X(rdivc, c8, r4, c8) X(dpdivc, c16, r8, c8) X(cdivdc, c16, c8, c16) \
    X(dcdivc, c16, c16, c8) X(dcdivdc, c16, c16, c16) X(dpdivdc, c16, r8, c16)

/* Complex powers with a complex or real exponent, result through a
 * pointer: name, result, base, exponent. */
#define TVKRMD_MATH_COMPLEX_POWERS(X)                                                          \
    X(cpowc1, c8, c8, c8) X(dcpowdc, c16, c16, c16) X(dcpowdc1, c16, c16, c16)                 \
    X(dcpowd, c16, c16, r8) X(dcpowd1, c16, c16, r8) X(cpowf1, c8, c8, r4) X(cpowd1, c16, c8, r8) \
    X(cpowdc1, c16, c8, c16) X(dpowc1, c16, r8, c8) X(fpowc1, c8, r4, c8) X(dcpowc1, c16, c16, c8)

/* Helper types of the tables above. */
typedef tvkrmd_complex8 tvkrmd_t_c8;
typedef tvkrmd_complex16 tvkrmd_t_c16;
typedef float tvkrmd_t_r4;
typedef double tvkrmd_t_r8;

/* ---------------------------------------------------------- declarations */

#define TVKRMD_DECLARE_REAL_UNARY(name, code)      \
    TVKRMD_API float name##_r(const float *x);      \
    TVKRMD_API double name##_d(const double *x);
TVKRMD_MATH_REAL_UNARY(TVKRMD_DECLARE_REAL_UNARY)
#undef TVKRMD_DECLARE_REAL_UNARY
TVKRMD_API float atan2_r(const float *y, const float *x);
TVKRMD_API double atan2_d(const double *y, const double *x);

#define TVKRMD_DECLARE_COMPLEX_UNARY(name, code)                                            \
    TVKRMD_API uint64_t name##_c(const tvkrmd_complex8 *z);                                 \
    TVKRMD_API tvkrmd_complex8 *name##_c1(tvkrmd_complex8 *result, const tvkrmd_complex8 *z); \
    TVKRMD_API tvkrmd_complex8 *name##_c77(tvkrmd_complex8 *result, const tvkrmd_complex8 *z); \
    TVKRMD_API tvkrmd_complex16 *name##_dc(tvkrmd_complex16 *result, const tvkrmd_complex16 *z); \
    TVKRMD_API tvkrmd_complex16 *name##_dc1(tvkrmd_complex16 *result, const tvkrmd_complex16 *z);
TVKRMD_MATH_COMPLEX_UNARY(TVKRMD_DECLARE_COMPLEX_UNARY)
#undef TVKRMD_DECLARE_COMPLEX_UNARY

/* Magnitudes, truncation and rounding, sign transfer, positive difference. */
TVKRMD_API float abs_r(const float *x);
TVKRMD_API double abs_d(const double *x);
TVKRMD_API float abs_c(const tvkrmd_complex8 *z);
TVKRMD_API double abs_dc(const tvkrmd_complex16 *z);
TVKRMD_API float aint_r(const float *x);
TVKRMD_API double aint_d(const double *x);
TVKRMD_API float anint_r(const float *x);
TVKRMD_API double anint_d(const double *x);
/* NINT of an argument by reference, and of one by value. */
TVKRMD_API int32_t nint_r(const float *x);
TVKRMD_API int32_t nint_d(const double *x);
TVKRMD_API int32_t nint_r_i(float x);
TVKRMD_API int32_t nint_d_i(double x);
/* FLOOR: the greatest integer not above the argument, as INTEGER*4. */
TVKRMD_API int32_t floor_r(const float *x);
TVKRMD_API int32_t floor_d(const double *x);
TVKRMD_API float sign_r(const float *x, const float *y);
TVKRMD_API double sign_d(const double *x, const double *y);
TVKRMD_API float dim_r(const float *x, const float *y);
TVKRMD_API double dim_d(const double *x, const double *y);
TVKRMD_API int32_t dim_i(const int32_t *x, const int32_t *y);
TVKRMD_API double dprod(const float *x, const float *y);
#define TVKRMD_DECLARE_INTEGER_KIND(k, T)         \
    TVKRMD_API T abs_##k(const T *x);               \
    TVKRMD_API T sign_##k(const T *x, const T *y); \
    TVKRMD_API T modulo_##k(const T *a, const T *p);
TVKRMD_MATH_INTEGER_KINDS(TVKRMD_DECLARE_INTEGER_KIND)
#undef TVKRMD_DECLARE_INTEGER_KIND

/* MAX, MIN, AMAX0, AMIN0, MAX1, MIN1: the count of values, then a pointer
 * to each value. MAX and MIN give the kind's own type, AMAX0 and AMIN0 a
 * REAL*4, MAX1 and MIN1 an INTEGER*4. */
#define TVKRMD_DECLARE_MINMAX_KIND(k, T)            \
    TVKRMD_API T max_##k(int32_t count, ...);       \
    TVKRMD_API T min_##k(int32_t count, ...);       \
    TVKRMD_API float amax0_##k(int32_t count, ...); \
    TVKRMD_API float amin0_##k(int32_t count, ...); \
    TVKRMD_API int32_t max1_##k(int32_t count, ...); \
    TVKRMD_API int32_t min1_##k(int32_t count, ...);
TVKRMD_MATH_MINMAX_KINDS(TVKRMD_DECLARE_MINMAX_KIND)
#undef TVKRMD_DECLARE_MINMAX_KIND

/* MOD and MODULO (integer MODULO of each integer kind is above). */
TVKRMD_API float mod_r(const float *a, const float *p);
TVKRMD_API double mod_d(const double *a, const double *p);
TVKRMD_API int32_t mod_i(const int32_t *a, const int32_t *p);
TVKRMD_API float modulo_r(const float *a, const float *p);
TVKRMD_API double modulo_d(const double *a, const double *p);

/* Number inquiry and manipulation. */
TVKRMD_API float nearest_r(const float *x, const float *s);
TVKRMD_API double nearest_d(const double *x, const double *s);
TVKRMD_API float spacing_r(const float *x);
TVKRMD_API double spacing_d(const double *x);
TVKRMD_API float rrspacing_r(const float *x);
TVKRMD_API double rrspacing_d(const double *x);
TVKRMD_API float scale_r(const float *x, const int32_t *i);
TVKRMD_API double scale_d(const double *x, const int32_t *i);
TVKRMD_API float setexp_r(const float *x, const int32_t *i);
TVKRMD_API double setexp_d(const double *x, const int32_t *i);
TVKRMD_API int32_t exponent_r(const float *x);
TVKRMD_API int32_t exponent_d(const double *x);
TVKRMD_API float fraction_r(const float *x);
TVKRMD_API double fraction_d(const double *x);

/* Parts of a COMPLEX*8. */
TVKRMD_API float aimag_r(const tvkrmd_complex8 *z);
TVKRMD_API uint64_t conjg_r(const tvkrmd_complex8 *z);
TVKRMD_API tvkrmd_complex8 *conjg_r1(tvkrmd_complex8 *result, const tvkrmd_complex8 *z);

/* Complex division and reciprocal (operands by value). */
TVKRMD_API uint64_t cdivc(tvkrmd_complex8 a, tvkrmd_complex8 b);
TVKRMD_API uint64_t rdivc(float a, tvkrmd_complex8 b);
#define TVKRMD_DECLARE_DIVISION(name, R, A, B) \
    TVKRMD_API tvkrmd_t_##R *name##1(tvkrmd_t_##R *result, tvkrmd_t_##A a, tvkrmd_t_##B b);
TVKRMD_MATH_DIVISIONS(TVKRMD_DECLARE_DIVISION)
#undef TVKRMD_DECLARE_DIVISION
TVKRMD_API tvkrmd_complex16 *dpdivc(tvkrmd_complex16 *result, double a, tvkrmd_complex8 b);
TVKRMD_API tvkrmd_complex16 *cdivdc(tvkrmd_complex16 *result, tvkrmd_complex8 a, tvkrmd_complex16 b);
TVKRMD_API tvkrmd_complex16 *dcdivc(tvkrmd_complex16 *result, tvkrmd_complex16 a, tvkrmd_complex8 b);
TVKRMD_API tvkrmd_complex16 *dcdivdc(tvkrmd_complex16 *result, tvkrmd_complex16 a, tvkrmd_complex16 b);
TVKRMD_API tvkrmd_complex16 *dpdivdc(tvkrmd_complex16 *result, double a, tvkrmd_complex16 b);
TVKRMD_API uint64_t creciprocal(tvkrmd_complex8 z);
TVKRMD_API tvkrmd_complex16 *dcreciprocal(tvkrmd_complex16 *result, tvkrmd_complex16 z);

/* Powers (operands by value). The _e forms treat zero to the zeroth power
 * as an error too. */
TVKRMD_API int32_t ipowi(int32_t base, int32_t exponent);
TVKRMD_API int32_t ipowi_e(int32_t base, int32_t exponent);
TVKRMD_API float fpowi(float base, int32_t exponent);
TVKRMD_API float fpowi_e(float base, int32_t exponent);
TVKRMD_API double dpowi(double base, int32_t exponent);
TVKRMD_API double dpowi_e(double base, int32_t exponent);
TVKRMD_API uint64_t cpowi(tvkrmd_complex8 base, int32_t exponent);
TVKRMD_API tvkrmd_complex8 *cpowi1(tvkrmd_complex8 *result, tvkrmd_complex8 base, int32_t exponent);
TVKRMD_API tvkrmd_complex16 *dcpowi(tvkrmd_complex16 *result, tvkrmd_complex16 base, int32_t exponent);
TVKRMD_API tvkrmd_complex16 *dcpowi1(tvkrmd_complex16 *result, tvkrmd_complex16 base, int32_t exponent);
TVKRMD_API float ipowr(int32_t base, float exponent);
TVKRMD_API double ipowd(int32_t base, double exponent);
TVKRMD_API float rpowr(float base, float exponent);
TVKRMD_API double dpowd(double base, double exponent);
TVKRMD_API uint64_t cpowc(tvkrmd_complex8 base, tvkrmd_complex8 exponent);
#define TVKRMD_DECLARE_COMPLEX_POWER(name, R, B, E) \
    TVKRMD_API tvkrmd_t_##R *name(tvkrmd_t_##R *result, tvkrmd_t_##B base, tvkrmd_t_##E exponent);
TVKRMD_MATH_COMPLEX_POWERS(TVKRMD_DECLARE_COMPLEX_POWER)
#undef TVKRMD_DECLARE_COMPLEX_POWER

/* Floating-point class (0 signalling NaN, 1 quiet NaN, 2 +infinity,
 * 3 -infinity, 4 +normal, 5 -normal, 6 +denormal, 7 -denormal, 8 +0, 9 -0)
 * and the NaN test (-1 true, 0 false) of REAL*4, REAL*8 and REAL*16 (the
 * 16-byte real given by the address of its bytes). The callee removes its
 * argument. */
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_s_(const float *x);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_t_(const double *x);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_fp_class_x_(const void *x);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_s_(const float *x);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_t_(const double *x);
TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_is_nan_x_(const void *x);

/* The error entries under the names the mathematics routines call them by
 * (the same entries as _FF_error and _FF_puterr of tvkrmd/errors.h). */
TVKRMD_API void __FF_error(int32_t n, int32_t report_class, ...);
TVKRMD_API void __FF_puterr(int32_t number, const char *text, int32_t report_class, ...);

#endif
