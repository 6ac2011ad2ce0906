// The _FI and _FII kernel entries, generated from the tables of
// tvkrmd/intrinsic_families.h: each row gives the checked _FI entry and
// the unchecked _FII entry of one kernel. Real operands and results are
// double precision; the kernels themselves are in intrinsic_kernels.hpp.
// On 32-bit Windows these functions are the C side of the exported x87
// stubs of math_fi_stubs.cpp.
#include "math/intrinsic_kernels.hpp"
#include "math/math_bits.hpp"
#include "tvkrmd/intrinsic_families.h"

namespace tvkrmd::math::kernels {

// Fills both slots whatever nargs says, so a caller with one operand still has to pass some y. The
// operands are saved under kind before the report is made, and the report itself carries only x.
void domain_error(int32_t nargs, double x, double y, int32_t kind) {
    const double args[2] = {x, y};
    save_arguments(kind, nargs, args);
    report_math_error(kMathDomain, nullptr, x);
}

namespace {

// The exported signatures use tvkrmd_complex16 while the kernels work on Complex. Both hold two
// doubles, so these two conversions round nothing.
inline Complex to_complex(tvkrmd_complex16 z) { return {z.re, z.im}; }
inline tvkrmd_complex16 from_complex(const Complex &z) { return {z.re, z.im}; }

// IBITS of a value of `kind_bits` bits: shifted right arithmetically (a
// position outside 0..31 leaves only the sign), then the low `length` bits
// with an integer mask (all ones from 32 up, none for 0 or less).
inline int32_t ibits_helper(int32_t value, int32_t position, int32_t length, int kind_bits) {
    // Bits above the kind are dropped and its sign bit is spread upwards: with 8 bits, 0x180
    // becomes 0x80, that is -128. A kind_bits other than 8 or 16 keeps the whole value.
    int32_t v = kind_bits == 8 ? int32_t(int8_t(value)) : kind_bits == 16 ? int32_t(int16_t(value)) : value;
    // The unsigned comparison also catches negative positions (-1 becomes 4294967295), so the
    // shift count stays within 0..31; outside that range the C++ shift would be undefined.
    int32_t shifted = uint32_t(position) < 32u ? v >> position : (v < 0 ? -1 : 0);
    // The index is held to 1..32, so a negative or huge length never reaches outside the table's
    // low 33 entries.
    uint32_t mask = length <= 0 ? 0u : kLowMask[length < 32 ? length : 32];
    // Copies of the sign count as field bits: for 8 bits, value 0x80, position 4, length 8, the
    // shift gives -8 and the mask leaves 0xF8, or 248. The result is negative only when length is
    // 32 or more and the shifted value is negative. bit_field in math_fx_entries.cpp shifts in
    // zeros instead, so the two can differ for negative values.
    return int32_t(uint32_t(shifted) & mask);
}

}  // namespace
}  // namespace tvkrmd::math::kernels

namespace k = tvkrmd::math::kernels;

// These rows share one kernel, library_unary, chosen by the operation code; the code is a template
// argument and so must be a compile-time constant. The families below find their kernel by pasting
// the row's name after k_ instead.
#define TVKRMD_DEFINE_FI_LIBRARY_UNARY(name, code)                                                    \
    TVKRMD_REGISTER_API double _FI##name(double x) { return k::library_unary<true, double, code>(x); }        \
    TVKRMD_REGISTER_API double _FII##name(double x) { return k::library_unary<false, double, code>(x); }
// math_fi_stubs.cpp expands the same table, so a new row gets its 32-bit Windows stubs along with
// these definitions.
TVKRMD_FI_LIBRARY_UNARY(TVKRMD_DEFINE_FI_LIBRARY_UNARY)
#undef TVKRMD_DEFINE_FI_LIBRARY_UNARY

#define TVKRMD_DEFINE_FI_REAL_UNARY(name)                                                \
    TVKRMD_REGISTER_API double _FI##name(double x) { return k::k_##name<true, double>(x); }      \
    TVKRMD_REGISTER_API double _FII##name(double x) { return k::k_##name<false, double>(x); }
TVKRMD_FI_REAL_UNARY(TVKRMD_DEFINE_FI_REAL_UNARY)
#undef TVKRMD_DEFINE_FI_REAL_UNARY

#define TVKRMD_DEFINE_FI_REAL_BINARY(name)                                                               \
    TVKRMD_REGISTER_API double _FI##name(double x, double y) { return k::k_##name<true, double>(x, y); }         \
    TVKRMD_REGISTER_API double _FII##name(double x, double y) { return k::k_##name<false, double>(x, y); }
TVKRMD_FI_REAL_BINARY(TVKRMD_DEFINE_FI_REAL_BINARY)
#undef TVKRMD_DEFINE_FI_REAL_BINARY

#define TVKRMD_DEFINE_FI_COMPLEX_UNARY(name)                                                      \
    TVKRMD_REGISTER_API tvkrmd_complex16 _FI##name(tvkrmd_complex16 z) {                                   \
        return k::from_complex(k::k_##name<true>(k::to_complex(z)));                              \
    }                                                                                             \
    TVKRMD_REGISTER_API tvkrmd_complex16 _FII##name(tvkrmd_complex16 z) {                                  \
        return k::from_complex(k::k_##name<false>(k::to_complex(z)));                             \
    }
TVKRMD_FI_COMPLEX_UNARY(TVKRMD_DEFINE_FI_COMPLEX_UNARY)
#undef TVKRMD_DEFINE_FI_COMPLEX_UNARY

#define TVKRMD_DEFINE_FI_COMPLEX_BINARY(name)                                                     \
    TVKRMD_REGISTER_API tvkrmd_complex16 _FI##name(tvkrmd_complex16 a, tvkrmd_complex16 b) {               \
        return k::from_complex(k::k_##name<true>(k::to_complex(a), k::to_complex(b)));            \
    }                                                                                             \
    TVKRMD_REGISTER_API tvkrmd_complex16 _FII##name(tvkrmd_complex16 a, tvkrmd_complex16 b) {              \
        return k::from_complex(k::k_##name<false>(k::to_complex(a), k::to_complex(b)));           \
    }
TVKRMD_FI_COMPLEX_BINARY(TVKRMD_DEFINE_FI_COMPLEX_BINARY)
#undef TVKRMD_DEFINE_FI_COMPLEX_BINARY

TVKRMD_REGISTER_API double _FIcabs(tvkrmd_complex16 z) { return k::k_cabs(k::to_complex(z)); }
// k_cabs has no Checked parameter, so both names give the same result. The pair is written by hand
// because a complex operand with a real result fits none of the table macros.
TVKRMD_REGISTER_API double _FIIcabs(tvkrmd_complex16 z) { return k::k_cabs(k::to_complex(z)); }

// The degree functions: both names denote the same kernel.
#define TVKRMD_DEFINE_FI_DEGREE_UNARY(single, dbl)                                   \
    TVKRMD_REGISTER_API float _FI##single(float x) { return k::k_##single<float>(x); }        \
    TVKRMD_REGISTER_API float _FII##single(float x) { return k::k_##single<float>(x); }       \
    TVKRMD_REGISTER_API double _FI##dbl(double x) { return k::k_##single<double>(x); }        \
    TVKRMD_REGISTER_API double _FII##dbl(double x) { return k::k_##single<double>(x); }
// Each row yields four functions. The double entries also instantiate the kernel named after the
// single form, so dbl only supplies exported names.
TVKRMD_FI_DEGREE_UNARY(TVKRMD_DEFINE_FI_DEGREE_UNARY)
#undef TVKRMD_DEFINE_FI_DEGREE_UNARY
#define TVKRMD_DEFINE_FI_DEGREE_BINARY(single, dbl)                                            \
    TVKRMD_REGISTER_API float _FI##single(float y, float x) { return k::k_##single<float>(y, x); }      \
    TVKRMD_REGISTER_API float _FII##single(float y, float x) { return k::k_##single<float>(y, x); }     \
    TVKRMD_REGISTER_API double _FI##dbl(double y, double x) { return k::k_##single<double>(y, x); }     \
    TVKRMD_REGISTER_API double _FII##dbl(double y, double x) { return k::k_##single<double>(y, x); }
TVKRMD_FI_DEGREE_BINARY(TVKRMD_DEFINE_FI_DEGREE_BINARY)
#undef TVKRMD_DEFINE_FI_DEGREE_BINARY

TVKRMD_REGISTER_API double _FIdprod(double x, double y) { return x * y; }
// Only the low byte of value matters. For value 0xF0, position 4, length 4, the byte is -16, the
// shift gives -1 and the mask leaves 15.
TVKRMD_REGISTER_API int32_t _FIibits1(int32_t value, int32_t position, int32_t length) {
    return k::ibits_helper(value, position, length, 8);
}
// Uses the low 16 bits of value: 0x8000 with position 15 and length 1 shifts to -1 and gives 1.
TVKRMD_REGISTER_API int32_t _FIibits2(int32_t value, int32_t position, int32_t length) {
    return k::ibits_helper(value, position, length, 16);
}
// Here value is used whole, so a length of 32 or more at position 0 returns it unchanged.
TVKRMD_REGISTER_API int32_t _FIibits4(int32_t value, int32_t position, int32_t length) {
    return k::ibits_helper(value, position, length, 32);
}
// Only kind 1 is zero-extended: -1 gives 255 for kind 1 but stays -1 for kind 2.
TVKRMD_REGISTER_API int32_t _FIizext(int32_t value, int32_t kind) { return kind == 1 ? value & 0xFF : value; }
// Kind 2 is zero-extended here as well, so -1 gives 65535; kinds other than 1 and 2 return the
// value unchanged.
TVKRMD_REGISTER_API int32_t _FIjzext(int32_t value, int32_t kind) {
    return kind == 1 ? value & 0xFF : kind == 2 ? value & 0xFFFF : value;
}
