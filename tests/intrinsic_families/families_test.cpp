// The intrinsic entry families: the exported names against the member
// tables, every _FX procedure against its _FXI twin over a table of
// arguments, the rules of the members that differ from a plain library
// call, and the checked kernels' reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "tvkrmd/intrinsic_families.h"

namespace {

using tvkrmd::test::ChildOptions;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;

// Compares by representation: -0.0 differs from 0.0, and a NaN equals a NaN with the same bits,
// neither of which holds for ==. T may have at most 8 bytes, so a tvkrmd_complex16 has to be
// compared by its parts. Narrower types leave the remaining bytes zero.
template <typename T>
uint64_t bits_of(T x) {
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof x);
    return b;
}

// ------------------------------------------------------------ the names

// The member tables, written out as the families are documented: kernels by
// their generic names, procedures by their specific names with the REAL*8
// (D), complex (C, CD) and integer (2, 4) forms.
std::set<std::string> documented_names() {
    std::set<std::string> names;
    const char *kernels[] = {"acos",   "asin",  "atan",   "atan2",  "cos",    "cosh",    "sin",   "sinh",   "tan",
                             "tanh",   "exp",   "log",    "alog10", "sqrt",   "cotan",   "amod",  "sign",   "dim",
                             "aint",   "anint", "fexp",   "fexp_",  "cabs",   "ccos",    "csin",  "cexp",   "clog",
                             "csqrt",  "cdiv",  "cpow",   "sind",   "cosd",   "tand",    "asind", "acosd",  "atand",
                             "atan2d", "dsind", "dcosd",  "dtand",  "dasind", "dacosd",  "datand", "datan2d"};
    // Each kernel name stands for two exports, _FI and _FII; the tests at the end show the first
    // form reporting domain errors where the second returns.
    for (const char *k : kernels) {
        names.insert(std::string("_FI") + k);
        names.insert(std::string("_FII") + k);
    }
    // These six helpers have the _FI form alone, without an _FII twin.
    for (const char *k : {"dprod", "ibits1", "ibits2", "ibits4", "izext", "jzext"}) names.insert(std::string("_FI") + k);

    std::vector<std::string> fx;
    // Real and double elementary functions with their D forms.
    const char *real_pairs[][2] = {{"ABS", "DABS"},     {"SQRT", "DSQRT"},   {"EXP", "DEXP"},   {"ALOG", "DLOG"},
                                   {"ALOG10", "DLOG10"}, {"SIN", "DSIN"},    {"COS", "DCOS"},   {"TAN", "DTAN"},
                                   {"ASIN", "DASIN"},   {"ACOS", "DACOS"},   {"ATAN", "DATAN"}, {"ATAN2", "DATAN2"},
                                   {"SINH", "DSINH"},   {"COSH", "DCOSH"},   {"TANH", "DTANH"}, {"COTAN", "DCOTAN"},
                                   {"AMOD", "DMOD"},    {"AINT", "DINT"},    {"ANINT", "DNINT"}, {"SIGN", "DSIGN"},
                                   {"DIM", "DDIM"}};
    // From here on fx collects bare procedure names; the prefixes are added in one place at the
    // end.
    for (auto &p : real_pairs) fx.insert(fx.end(), {p[0], p[1]});
    fx.push_back("DPROD");
    for (const char *d : {"SIND", "COSD", "TAND", "ASIND", "ACOSD", "ATAND", "ATAN2D"}) {
        // The degree procedures carry a 4 in both precisions: SIND gives SIND4 and DSIND4.
        fx.push_back(std::string(d) + "4");
        fx.push_back(std::string("D") + d + "4");
    }
    for (const char *c : {"ABS", "SQRT", "EXP", "LOG", "SIN", "COS"}) {
        fx.push_back(std::string("C") + c);
        fx.push_back(std::string("CD") + c);
    }
    fx.insert(fx.end(), {"AIMAG", "DIMAG", "CONJG", "DCONJG", "AREAL", "DREAL"});
    fx.insert(fx.end(), {"FLOATI", "FLOATJ", "DFLOATI", "DFLOATJ", "SNGL", "DBLE"});
    for (const char *c : {"IFIX", "IDFIX", "NINT", "IDNINT", "IABS", "ISIGN", "IDIM", "MOD", "NOT", "IAND", "IOR",
                          "IEOR", "BTEST", "IBSET", "IBCLR", "IBCHNG", "IBITS", "ISHFT", "ISHL", "ISHA", "ISHC"}) {
        // The 2 and 4 are the operand sizes in bytes, INTEGER*2 and INTEGER*4.
        fx.push_back(std::string(c) + "2");
        fx.push_back(std::string(c) + "4");
    }
    for (const auto &n : fx) {
        names.insert("_FX" + n);
        names.insert("_FXI" + n);  // the I doubled where the name begins with one
    }
    return names;
}

// The names the header's tables generate.
std::set<std::string> generated_names() {
    std::set<std::string> names;
// The argument is already pasted together when it reaches ADD, since the pasting is done in the
// macros below, so #n gives the finished name, such as "_FIsin".
#define ADD(n) names.insert(#n);
// The header's tables call the macro handed to them once per member. The trailing dots take up
// further columns, which play no part in the names.
#define FI1(name, ...) ADD(_FI##name) ADD(_FII##name)
#define FIDEG(s, d) ADD(_FI##s) ADD(_FII##s) ADD(_FI##d) ADD(_FII##d)
    // cabs, CONJG with DCONJG, DPROD and the six helpers are written out by hand next to the
    // tables; the comparison of the sets fails if one is left out.
    TVKRMD_FI_LIBRARY_UNARY(FI1) TVKRMD_FI_REAL_UNARY(FI1) TVKRMD_FI_REAL_BINARY(FI1)
    TVKRMD_FI_COMPLEX_UNARY(FI1) TVKRMD_FI_COMPLEX_BINARY(FI1) FI1(cabs)
    TVKRMD_FI_DEGREE_UNARY(FIDEG) TVKRMD_FI_DEGREE_BINARY(FIDEG)
    ADD(_FIdprod) ADD(_FIibits1) ADD(_FIibits2) ADD(_FIibits4) ADD(_FIizext) ADD(_FIjzext)
#define FX(n) ADD(_FX##n) ADD(_FXI##n)
#define FXPAIR(a, b, ...) FX(a) FX(b)
#define FXINT(n, ...) FX(n##2) FX(n##4)
#define FXONE(n, ...) FX(n)
    TVKRMD_FX_REAL_UNARY(FXPAIR) TVKRMD_FX_REAL_BINARY(FXPAIR) TVKRMD_FX_DEGREE_UNARY(FXPAIR)
    TVKRMD_FX_DEGREE_BINARY(FXPAIR) TVKRMD_FX_COMPLEX_UNARY(FXPAIR) FXPAIR(CONJG, DCONJG)
    TVKRMD_FX_INTEGER_UNARY(FXINT) TVKRMD_FX_INTEGER_BINARY(FXINT) TVKRMD_FX_INTEGER_TERNARY(FXINT)
    TVKRMD_FX_CONVERSIONS(FXONE) TVKRMD_FX_PLAIN_UNARY(FXONE) FX(DPROD)
#undef FXONE
#undef FXINT
#undef FXPAIR
#undef FX
#undef FIDEG
#undef FI1
#undef ADD
    return names;
}

std::set<std::string> export_list() {
    std::set<std::string> names;
    // A file that cannot be opened gives an empty set, which fails the comparison instead of
    // passing unnoticed.
    std::ifstream in(TVKRMD_SOURCE_DIR "/tests/abi/exports/intrinsic_families.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

TEST(IntrinsicFamilies, NamesFollowTheMemberTables) {
    const auto documented = documented_names();
    // Comparing whole sets catches a missing name as well as an extra one, and the order of the
    // export file does not matter.
    EXPECT_EQ(generated_names(), documented);
    EXPECT_EQ(export_list(), documented);
    // 44 kernels in two forms make 88, the six helpers bring that to 94, and 123 procedures in two
    // forms add 246. Since a set swallows duplicates, the count also shows that no two names
    // collide: ABS has the twin _FXIABS, while the integer IABS gives _FXIABS2 and _FXIABS4.
    EXPECT_EQ(documented.size(), 340u);
}

// ----------------------------------------------------------------- twins

const float kRealArgs4[] = {0.125f, 0.3f, 0.5f, 0.7f, 0.99f, 1.0f, 0.0625f};
// The real arguments lie above 0 and up to 1, inside the domains of SQRT, the logarithms, ASIN and
// ACOS, and they are nonzero divisors for AMOD. A value outside could make a checked procedure
// report and end the test program.
const double kRealArgs8[] = {0.125, 0.3, 0.5, 0.7, 0.99, 1.0, 0.0625, 1e-300};
// The inverse degree functions get this table too, where 30 or 450 is outside -1 to 1. The
// comparison by bits still works for a NaN result, which == would reject.
const float kDegreeArgs4[] = {0.0f, 0.5f, 30.0f, 90.0f, 450.0f, -180.0f, 1.0f, 0.25f};
const double kDegreeArgs8[] = {0.0, 0.5, 30.0, 90.0, 450.0, -180.0, 1.0, 0.25};
// No entry is zero, which keeps the complex logarithm away from its singular point; one value is
// purely imaginary and one purely real.
const tvkrmd_complex8 kComplexArgs8[] = {{0.3f, 0.4f}, {-0.5f, 0.2f}, {1.5f, -2.0f}, {0.0f, 1.0f}, {3.0f, 0.0f}};
const tvkrmd_complex16 kComplexArgs16[] = {{0.3, 0.4}, {-0.5, 0.2}, {1.5, -2.0}, {0.0, 1.0}, {3.0, 0.0}};
// The values sit around the bit widths 16 and 32 and at the limits of both kinds. The smallest
// INTEGER*4 is written as a difference because 2147483648 does not fit in an int.
const int32_t kIntArgs[] = {0, 1, -1, 5, -7, 3, 31, 15, 16, 32, 33, -33, 0x7FFF, -32768, 2147483647, -2147483647 - 1};
// Serves as shift count, bit position, field length and divisor, so it holds zero, negative values
// and values at or beyond the 16-bit width.
const int32_t kCounts[] = {0, 1, 2, 4, 15, 16, 17, 31, 32, -1, -4, -16, -31, -32};

// Both entries are deduced as one type F, so twins whose signatures differ do not compile here.
// Arguments go by address, as the procedures expect.
template <typename F, typename A>
void expect_twins_agree_unary(const char *name, F fx, F fxi, const A *args, size_t n) {
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(bits_of(fx(&args[i])), bits_of(fxi(&args[i]))) << name << " #" << i;
}
// Runs over all ordered pairs, so 7 arguments give 49 calls of each twin. On the diagonal both
// operands are the same address.
template <typename F, typename A>
void expect_twins_agree_binary(const char *name, F fx, F fxi, const A *args, size_t n) {
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(bits_of(fx(&args[i], &args[j])), bits_of(fxi(&args[i], &args[j]))) << name << " #" << i << "," << j;
}

TEST(IntrinsicFamilies, RealAndComplexTwinsAgree) {
// The first column names the REAL*4 procedure and the second the REAL*8 one, so each table row
// tests both precisions with the argument table of its own type.
#define UNARY(s, d, ...)                                                                 \
    expect_twins_agree_unary(#s, _FX##s, _FXI##s, kRealArgs4, std::size(kRealArgs4));    \
    expect_twins_agree_unary(#d, _FX##d, _FXI##d, kRealArgs8, std::size(kRealArgs8));
#define BINARY(s, d, ...)                                                                \
    expect_twins_agree_binary(#s, _FX##s, _FXI##s, kRealArgs4, std::size(kRealArgs4));   \
    expect_twins_agree_binary(#d, _FX##d, _FXI##d, kRealArgs8, std::size(kRealArgs8));
#define DEGREE(s, d, ...)                                                                  \
    expect_twins_agree_unary(#s, _FX##s, _FXI##s, kDegreeArgs4, std::size(kDegreeArgs4));  \
    expect_twins_agree_unary(#d, _FX##d, _FXI##d, kDegreeArgs8, std::size(kDegreeArgs8));
#define DEGREE2(s, d, ...)                                                                 \
    expect_twins_agree_binary(#s, _FX##s, _FXI##s, kDegreeArgs4, std::size(kDegreeArgs4)); \
    expect_twins_agree_binary(#d, _FX##d, _FXI##d, kDegreeArgs8, std::size(kDegreeArgs8));
// Complex results are returned through the first argument, so these procedures do not fit the
// templates above. The 8-byte form is compared whole and the 16-byte form by its two halves.
#define COMPLEX(c, cd, ...)                                                           \
    for (const auto &z : kComplexArgs8) {                                             \
        tvkrmd_complex8 a, b;                                                         \
        _FX##c(&a, &z);                                                               \
        _FXI##c(&b, &z);                                                              \
        EXPECT_EQ(bits_of(a), bits_of(b)) << #c;                                      \
    }                                                                                 \
    for (const auto &z : kComplexArgs16) {                                            \
        tvkrmd_complex16 a, b;                                                        \
        _FX##cd(&a, &z);                                                              \
        _FXI##cd(&b, &z);                                                             \
        EXPECT_EQ(bits_of(a.re), bits_of(b.re)) << #cd;                               \
        EXPECT_EQ(bits_of(a.im), bits_of(b.im)) << #cd;                               \
    }
    TVKRMD_FX_REAL_UNARY(UNARY)
    TVKRMD_FX_REAL_BINARY(BINARY)
    TVKRMD_FX_DEGREE_UNARY(DEGREE)
    TVKRMD_FX_DEGREE_BINARY(DEGREE2)
    TVKRMD_FX_COMPLEX_UNARY(COMPLEX)
    COMPLEX(CONJG, DCONJG)
#undef UNARY
#undef BINARY
#undef DEGREE
#undef DEGREE2
#undef COMPLEX
    for (const auto &z : kComplexArgs8) {
        // These take a complex argument but return a real value directly, so the COMPLEX macro
        // cannot call them.
        EXPECT_EQ(bits_of(_FXCABS(&z)), bits_of(_FXICABS(&z)));
        EXPECT_EQ(bits_of(_FXAIMAG(&z)), bits_of(_FXIAIMAG(&z)));
        EXPECT_EQ(bits_of(_FXAREAL(&z)), bits_of(_FXIAREAL(&z)));
    }
    for (const auto &z : kComplexArgs16) {
        EXPECT_EQ(bits_of(_FXCDABS(&z)), bits_of(_FXICDABS(&z)));
        EXPECT_EQ(bits_of(_FXDIMAG(&z)), bits_of(_FXIDIMAG(&z)));
        EXPECT_EQ(bits_of(_FXDREAL(&z)), bits_of(_FXIDREAL(&z)));
    }
    // DPROD multiplies two REAL*4 values into a REAL*8 one and so has no pair of precisions to
    // appear in the BINARY table.
    expect_twins_agree_binary("DPROD", _FXDPROD, _FXIDPROD, kRealArgs4, std::size(kRealArgs4));
    expect_twins_agree_unary("ABS", _FXABS, _FXIABS, kRealArgs4, std::size(kRealArgs4));
}

// The conversion to a narrower type keeps the low bits: for int16_t, 2147483647 becomes -1 and the
// smallest INTEGER*4 becomes 0. Values repeated that way do no harm, since the twins are merely
// compared with each other.
template <typename T>
std::vector<T> narrowed(const int32_t *v, size_t n) {
    std::vector<T> out;
    for (size_t i = 0; i < n; ++i) out.push_back(T(v[i]));
    return out;
}

TEST(IntrinsicFamilies, IntegerAndConversionTwinsAgree) {
    const auto a2 = narrowed<int16_t>(kIntArgs, std::size(kIntArgs));
    const auto a4 = narrowed<int32_t>(kIntArgs, std::size(kIntArgs));
    const auto c2 = narrowed<int16_t>(kCounts, std::size(kCounts));
    const auto c4 = narrowed<int32_t>(kCounts, std::size(kCounts));
#define UNARY(n, ...)                                                          \
    for (auto v : a2) EXPECT_EQ(_FX##n##2(&v), _FXI##n##2(&v)) << #n << v;     \
    for (auto v : a4) EXPECT_EQ(_FX##n##4(&v), _FXI##n##4(&v)) << #n << v;
    // The second operand is a count or a divisor drawn from the counts,
    // leaving out those that end the program (a zero divisor of MOD, an ISHC
    // count beyond the width).
    auto raises = [](const std::string &name, int32_t c, int32_t width) {
        // The width itself is allowed, the count after it is not: 17 is left out for INTEGER*2 but
        // used for INTEGER*4. The smallest INTEGER*4 with the divisor -1 is not left out, so MOD
        // has to cope with it. Negating c cannot overflow, as the counts go down to -32 at most.
        return (name == "MOD" && c == 0) || (name == "ISHC" && (c > width || -c > width));
    };
// The macro compares the procedure name as a string at run time, which lets one body serve the
// whole table. Operands are loop copies because the procedures need addresses.
#define BINARY(n, ...)                                                                   \
    for (auto v : a2)                                                                    \
        for (auto c : c2)                                                                \
            if (!raises(#n, c, 16)) {                                                    \
                EXPECT_EQ(_FX##n##2(&v, &c), _FXI##n##2(&v, &c)) << #n;                  \
            }                                                                            \
    for (auto v : a4)                                                                    \
        for (auto c : c4)                                                                \
            if (!raises(#n, c, 32)) {                                                    \
                EXPECT_EQ(_FX##n##4(&v, &c), _FXI##n##4(&v, &c)) << #n;                  \
            }
    TVKRMD_FX_INTEGER_UNARY(UNARY)
    TVKRMD_FX_INTEGER_BINARY(BINARY)
#undef UNARY
#undef BINARY
    for (auto v : a4)
        for (auto p : c4)
            for (auto l : c4) EXPECT_EQ(_FXIBITS4(&v, &p, &l), _FXIIBITS4(&v, &p, &l));
    // 16 values, 14 positions and 14 lengths give 3136 calls of each twin, including negative
    // positions and lengths.
    for (auto v : a2)
        for (auto p : c2)
            for (auto l : c2) EXPECT_EQ(_FXIBITS2(&v, &p, &l), _FXIIBITS2(&v, &p, &l));
    // Chosen around the integer limits: 32767.4 still fits INTEGER*2 after rounding, 40000 fits
    // INTEGER*4 alone, and 1e10 and the NaN fit neither.
    const double reals[] = {0.0, 2.5, -2.5, -2.7, 32767.4, 40000.0, 1e10, -1e10, std::nan("")};
    for (double d : reals) {
        float f = float(d);
// A is the argument type. For an integer A the value is first reduced below 30000 in size and a
// NaN replaced by 0, because converting an out-of-range double to an integer is undefined in C++:
// 40000 becomes 10000. Real types get the value itself, out-of-range ones and the NaN included.
#define CONVERSION(name, R, A, ...)                                                       \
        {                                                                                 \
            A arg = std::is_integral_v<A> ? A(std::isnan(d) ? 0 : std::fmod(d, 30000.0)) : A(d); \
            EXPECT_EQ(bits_of(_FX##name(&arg)), bits_of(_FXI##name(&arg))) << #name << " " << d; \
        }
        TVKRMD_FX_CONVERSIONS(CONVERSION)
#undef CONVERSION
        (void)f;
    }
}

// ------------------------------------------------------------ the rules

TEST(IntrinsicFamilies, DegreeFunctionsGiveExactValuesAtQuadrants) {
    // Angles from 0 up are reduced by whole turns, so 450 must give what 90 gives. The row for
    // -270 takes its expectation from the radian functions, since that angle is not among the
    // exact ones.
    const struct {
        float x;
        float sind, cosd;
    } cases[] = {{0.0f, 0.0f, 1.0f},   {90.0f, 1.0f, 0.0f},   {180.0f, 0.0f, -1.0f}, {270.0f, -1.0f, 0.0f},
                 {450.0f, 1.0f, 0.0f}, {720.0f, 0.0f, 1.0f},  {-270.0f, float(std::sin(-270.0 * M_PI / 180)), float(std::cos(-270.0 * M_PI / 180))}};
    for (const auto &c : cases) {
        // Compared by bits, so a zero at a quadrant must be +0.0; a -0.0 would fail.
        EXPECT_EQ(bits_of(_FXSIND4(&c.x)), bits_of(c.sind)) << c.x;
        EXPECT_EQ(bits_of(_FXCOSD4(&c.x)), bits_of(c.cosd)) << c.x;
        double d = c.x;
        EXPECT_EQ(_FXDSIND4(&d), double(c.sind)) << c.x;
    }
    // COSD of -180: the reduced angle is -180, not one of the exact ones.
    const float m180 = -180.0f;
    // The expected value is computed in double and then rounded to float, so a kernel working in
    // float throughout could differ in the last bit.
    EXPECT_EQ(_FXCOSD4(&m180), float(std::cos(-180.0 * 0.017453292519943295)));
    const double m180d = -180.0;
    EXPECT_EQ(_FXDSIND4(&m180d), std::sin(-180.0 * 0.017453292519943295));
    // States the point of the line above: the sine of -180 is the small remainder left by rounding
    // pi, about -1.22e-16, and is not forced to zero.
    EXPECT_NE(_FXDSIND4(&m180d), 0.0);
    const double one = 1.0, minus = -1.0;
    EXPECT_EQ(_FXDASIND4(&one), 90.0);
    EXPECT_EQ(_FXDATAN2D4(&one, &minus), 135.0);
}

// Next to a multiple of 90 that is not one of the exact angles the sine or
// cosine is the small distance to it: the correctly rounded values (from a
// 300-bit evaluation at x * pi/180 rounded), on every target whatever the
// C library's radian functions keep near their zeros.
TEST(IntrinsicFamilies, DegreeFunctionsNextToQuadrantsAreCorrectlyRounded) {
    const struct {
        // The expected values contain the rounding of the angle in radians. For -90 the nearest
        // double to pi/2 falls short by about 6.12e-17, and that shortfall is the cosine. For the
        // double next above 90 the radian value is one step of 2.22e-16 higher, which leaves
        // -1.61e-16.
        double x, dsind, dcosd;
    } cases[] = {
        {-90.0, -1.0, 6.123233995736766e-17},
        {-180.0, -1.2246467991473532e-16, -1.0},
        {-270.0, 1.0, -1.8369701987210297e-16},
        {90.00000000000001, 1.0, -1.6081226496766366e-16},
        {-179.99999999999997, -5.66553889764798e-16, -1.0},
        {269.99999999999994, -1.0, -1.0718754395722282e-15},
        {-630.0, 1.0, -1.8369701987210297e-16},  // reduced to -270
    };
    for (const auto &c : cases) {
        // Exact equality is intended: an error in the last bit fails.
        EXPECT_EQ(_FXDSIND4(&c.x), c.dsind) << c.x;
        EXPECT_EQ(_FXDCOSD4(&c.x), c.dcosd) << c.x;
    }
}

TEST(IntrinsicFamilies, RoundingAndConversionsAreExplicitEverywhere) {
    // The procedures take addresses, so these wrappers give a literal a place in memory.
    auto nint4 = [](float x) { return _FXNINT4(&x); };
    auto nint2 = [](float x) { return _FXNINT2(&x); };
    auto idnint4 = [](double x) { return _FXIDNINT4(&x); };
    auto ifix4 = [](float x) { return _FXIFIX4(&x); };
    auto ifix2 = [](float x) { return _FXIFIX2(&x); };
    auto dnint = [](double x) { return _FXDNINT(&x); };
    // NINT takes ties away from zero, so 2.5 gives 3 and not the even 2, while IFIX cuts off the
    // fraction: -2.7 gives -2.
    EXPECT_EQ(nint4(2.5f), 3);
    EXPECT_EQ(nint4(-2.5f), -3);
    EXPECT_EQ(ifix4(-2.7f), -2);
    EXPECT_EQ(nint2(-32768.4f), -32768);
    // Out of range and NaN: the indefinite integer of the kind.
    EXPECT_EQ(ifix4(3e9f), INT32_MIN);
    EXPECT_EQ(ifix4(-3e9f), INT32_MIN);
    EXPECT_EQ(nint4(std::nanf("")), INT32_MIN);
    // The range is that of the result kind: 40000 would fit INTEGER*4 but not INTEGER*2.
    EXPECT_EQ(ifix2(40000.0f), INT16_MIN);
    // The range applies after the fraction is dealt with. Cutting 32767.9 gives 32767, which fits;
    // rounding 32767.5 gives 32768, which does not.
    EXPECT_EQ(ifix2(32767.9f), 32767);
    EXPECT_EQ(nint2(32767.5f), INT16_MIN);
    // The same edge for INTEGER*4: .4 rounds down to the largest value, .5 rounds up to 2147483648
    // and is out of range.
    EXPECT_EQ(idnint4(2147483647.4), 2147483647);
    EXPECT_EQ(idnint4(2147483647.5), INT32_MIN);
    // ANINT rounds exactly: adding one half in double would give 1 and an
    // even neighbour.
    EXPECT_EQ(dnint(0.49999999999999994), 0.0);
    // Doubles of this size are whole numbers spaced 1 apart, so adding 0.5 would be a tie and
    // round to 4503599627370498.
    EXPECT_EQ(dnint(4503599627370497.0), 4503599627370497.0);
    EXPECT_EQ(dnint(-0.5), -1.0);
    // The result is -0.0. The sign is tested by itself because == treats both zeros as equal.
    EXPECT_TRUE(std::signbit(dnint(-0.4)));
    const int16_t i2 = -5;
    const int32_t i4 = 70000;
    EXPECT_EQ(_FXFLOATI(&i2), -5.0f);
    EXPECT_EQ(_FXDFLOATJ(&i4), 70000.0);
    const double third = 1.0 / 3.0;
    EXPECT_EQ(_FXSNGL(&third), float(third));
}

TEST(IntrinsicFamilies, IntegerMembers) {
    // The calling convention is part of the function pointer type, so the parameter has to spell
    // it out to accept the procedures.
    auto i4 = [](int32_t(TVKRMD_CALLEE_POPS * f)(const int32_t *, const int32_t *), int32_t a, int32_t b) { return f(&a, &b); };
    auto i2 = [](int16_t(TVKRMD_CALLEE_POPS * f)(const int16_t *, const int16_t *), int16_t a, int16_t b) { return f(&a, &b); };
    // The remainder takes the sign of the dividend: -7 is -2 times 3, minus 1.
    EXPECT_EQ(i4(_FXMOD4, -7, 3), -1);
    // The quotient 2147483648 does not fit in INTEGER*4, yet the remainder is well defined and
    // must come back as 0.
    EXPECT_EQ(i4(_FXMOD4, INT32_MIN, -1), 0);
    EXPECT_EQ(uint32_t(i4(_FXISHFT4, 1, 31)), 0x80000000u);
    // A count equal to the width gives 0. The plain C++ shift is undefined there, so the
    // procedures need a case of their own for it.
    EXPECT_EQ(i4(_FXISHFT4, 1, 32), 0);
    // A negative count shifts right and fills with zeros, so the sign bit arrives alone in bit 0.
    EXPECT_EQ(i4(_FXISHFT4, INT32_MIN, -31), 1);
    // This count cannot be negated in 32 bits, so code that shifts right by -count must catch it
    // first.
    EXPECT_EQ(i4(_FXISHFT4, 1, INT32_MIN), 0);
    EXPECT_EQ(i4(_FXISHL4, -1, -28), 15);
    // The arithmetic shift fills with the sign. Past the width nothing else is left: -1 for a
    // negative value, 0 for a positive one. To the left it gives 0.
    EXPECT_EQ(i4(_FXISHA4, -8, -40), -1);
    EXPECT_EQ(i4(_FXISHA4, 8, -40), 0);
    EXPECT_EQ(i4(_FXISHA4, -8, -1), -4);
    EXPECT_EQ(i4(_FXISHA4, -8, 40), 0);
    // A rotation to the right by one carries bit 0 round to bit 31.
    EXPECT_EQ(i4(_FXISHC4, 1, -1), INT32_MIN);
    // True is returned as -1, not 1. 5 is 101 in binary, so bit 2 is set and bit 1 is clear;
    // positions outside 0 to 31 count as clear.
    EXPECT_EQ(i4(_FXBTEST4, 5, 2), -1);
    EXPECT_EQ(i4(_FXBTEST4, 5, 1), 0);
    EXPECT_EQ(i4(_FXBTEST4, -1, 32), 0);
    EXPECT_EQ(i4(_FXBTEST4, -1, -1), 0);
    EXPECT_EQ(i4(_FXIBSET4, 0, 31), INT32_MIN);
    // A position outside the word leaves the value unchanged, for IBSET here and for IBCLR with -3
    // below.
    EXPECT_EQ(i4(_FXIBSET4, 6, 32), 6);
    EXPECT_EQ(i4(_FXIBCHNG4, 6, 1), 4);
    EXPECT_EQ(i4(_FXIBCLR4, 6, -3), 6);
    EXPECT_EQ(i4(_FXISIGN4, -3, 2), 3);
    // A zero second operand counts as positive.
    EXPECT_EQ(i4(_FXISIGN4, 3, 0), 3);
    // The magnitude 2147483648 does not fit, so the value comes back unchanged.
    EXPECT_EQ(i4(_FXISIGN4, INT32_MIN, 1), INT32_MIN);
    EXPECT_EQ(i4(_FXIDIM4, 2, 5), 0);
    EXPECT_EQ(i4(_FXIDIM4, 5, 2), 3);
    // The shift works on 16 bits: 0xFFFF becomes 0x7FFF. Shifting the value sign-extended to 32
    // bits would bring a one into bit 15 and give -1.
    EXPECT_EQ(i2(_FXISHFT2, -1, -1), 0x7FFF);
    EXPECT_EQ(i2(_FXISHFT2, 1, 15), INT16_MIN);
    // For INTEGER*2 the limit is 16, although the count would be in range for a 32-bit shift.
    EXPECT_EQ(i2(_FXISHFT2, 1, 16), 0);
    EXPECT_EQ(i2(_FXISHA2, -8, -16), -1);
    EXPECT_EQ(i2(_FXISHC2, 1, -1), INT16_MIN);
    EXPECT_EQ(i2(_FXBTEST2, -1, 16), 0);
    EXPECT_EQ(i2(_FXIEOR2, 0x0F0F, -1), int16_t(0xF0F0));
    const int16_t pattern = 0x0F0F;
    EXPECT_EQ(_FXNOT2(&pattern), int16_t(0xF0F0));
    const int32_t f0 = 0xF0, four = 4, all = 32, zero = 0, minus1 = -1;
    EXPECT_EQ(_FXIBITS4(&f0, &four, &four), 15);
    // A length equal to the width returns the whole word; a mask built as (1 << 32) - 1 would be
    // undefined in 32 bits.
    EXPECT_EQ(_FXIBITS4(&minus1, &zero, &all), -1);
    EXPECT_EQ(_FXIBITS4(&minus1, &all, &four), 0);
    const int16_t m2 = -1, z2 = 0, l16 = 16;
    EXPECT_EQ(_FXIBITS2(&m2, &z2, &l16), -1);
    const int16_t absmin = INT16_MIN;
    // 32768 does not fit in INTEGER*2, so the smallest value is its own absolute value.
    EXPECT_EQ(_FXIABS2(&absmin), INT16_MIN);
}

TEST(IntrinsicFamilies, KernelHelpers) {
    // The mask of length 32 is all ones, never an out-of-range conversion.
    EXPECT_EQ(_FIibits4(-1, 0, 32), -1);
    EXPECT_EQ(_FIibits4(0x12345678, 0, 40), 0x12345678);
    EXPECT_EQ(_FIibits4(0xF0, 4, 4), 15);
    // The shift gives 0xFFFFFFF8, and the 4-bit mask then removes the copies of the sign, leaving
    // 8.
    EXPECT_EQ(_FIibits4(INT32_MIN, 28, 4), 8);
    EXPECT_EQ(_FIibits4(INT32_MIN, 31, 32), -1);  // shifted arithmetically
    // A position past the width leaves sign bits alone, so the value becomes -1 and the 8-bit mask
    // keeps 0xFF.
    EXPECT_EQ(_FIibits4(INT32_MIN, 40, 8), 0xFF);
    EXPECT_EQ(_FIibits2(0x8000, 12, 8), 0xF8);    // the INTEGER*2 value sign-extended
    EXPECT_EQ(_FIibits1(0x80, 4, 8), 0xF8);
    EXPECT_EQ(_FIibits4(5, 0, 0), 0);
    EXPECT_EQ(_FIizext(-1, 1), 0xFF);
    // The second argument is the number of bytes kept. izext returns an INTEGER*2, in which 0xFFFF
    // reads as -1, whereas jzext has room for 65535.
    EXPECT_EQ(_FIizext(-1, 2), -1);
    EXPECT_EQ(_FIjzext(-1, 2), 0xFFFF);
    EXPECT_EQ(_FIjzext(-1, 4), -1);
    EXPECT_EQ(_FIdprod(3.0, 0.5), 1.5);
    EXPECT_EQ(_FIcabs({3.0, 4.0}), 5.0);
    EXPECT_EQ(_FIcabs({1e300, 1e300}), 1e300 * std::sqrt(2.0));  // no overflow in extended precision
    EXPECT_EQ(_FIaint(-2.7), -2.0);
    EXPECT_EQ(_FIIanint(2.5), 3.0);
    tvkrmd_complex16 q = _FIcdiv({1.0, 1.0}, {0.0, 2.0});
    EXPECT_EQ(q.re, 0.5);
    EXPECT_EQ(q.im, -0.5);
    // The unchecked kernel gives 1 for zero to the power zero.
    tvkrmd_complex16 p = _FIIcpow({0.0, 0.0}, {0.0, 0.0});
    EXPECT_EQ(p.re, 1.0);
    // Minus zero counts as positive here, unlike in copysign, which would return -3.
    EXPECT_EQ(_FIsign(3.0, -0.0), 3.0);
    EXPECT_EQ(_FIdim(2.0, 5.0), 0.0);
    EXPECT_EQ(_FIfexp(2.0, 10.0), 1024.0);
}

// ---------------------------------------------------------------- reports

ChildOptions clean_env() {
    // Values of these variables in the shell that runs the tests must not reach the child, whose
    // output and exit code are compared exactly.
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// For 6201 and "sqrt: DOMAIN error" this gives an empty line, "run-time error M6201: MATH" and
// "-sqrt: DOMAIN error", with CR LF line ends.
std::string math_report(int number, const std::string &text) {
    return "\r\nrun-time error M" + std::to_string(number) + ": MATH\r\n-" + text + "\r\n";
}

// Storing to a volatile keeps the compiler from dropping calls whose results are otherwise unused.
volatile double g_sink;

TEST(IntrinsicFamilies, CheckedKernelsReportDomainErrorsUncheckedOnesReturn) {
    const double nan = std::nan("");
    // Both members of a row get the same arguments. The text carries the name printed in the
    // report, which can differ from the kernel: anint reports as nint and fexp_ as **.
    const struct {
        const char *name;
        std::function<void()> checked, unchecked;
        std::string text;
    } cases[] = {
        {"sign", [&] { g_sink = _FIsign(nan, 1.0); }, [&] { g_sink = _FIIsign(nan, 1.0); }, "sign: DOMAIN error"},
        {"dim", [&] { g_sink = _FIdim(1.0, nan); }, [&] { g_sink = _FIIdim(1.0, nan); }, "dim: DOMAIN error"},
        {"anint", [&] { g_sink = _FIanint(nan); }, [&] { g_sink = _FIIanint(nan); }, "nint: DOMAIN error"},
        {"cotan", [&] { g_sink = _FIcotan(0.0); }, [&] { g_sink = _FIIcotan(0.0); }, "COTAN: DOMAIN error"},
        {"fexp_", [&] { g_sink = _FIfexp_(-2.0, 0.5); }, [&] { g_sink = _FIIfexp_(-2.0, 0.5); }, "**: DOMAIN error"},
        {"fexp_ zero", [&] { g_sink = _FIfexp_(0.0, 0.0); }, [&] { g_sink = _FIIfexp_(0.0, 0.0); }, "**: DOMAIN error"},
        {"sqrt", [&] { g_sink = _FIsqrt(-1.0); }, [&] { g_sink = _FIIsqrt(-1.0); }, "sqrt: DOMAIN error"},
        {"SQRT", [&] { float x = -1.0f; g_sink = _FXSQRT(&x); }, [&] { float x = -1.0f; g_sink = _FXISQRT(&x); },
         "sqrt: DOMAIN error"},
        {"DSIGN", [&] { double x = nan, y = 1; g_sink = _FXDSIGN(&x, &y); },
         [&] { double x = nan, y = 1; g_sink = _FXIDSIGN(&x, &y); }, "sign: DOMAIN error"},
        {"log", [&] { g_sink = _FIlog(0.0); }, [&] { g_sink = _FIIlog(0.0); }, "log: SING error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_in_child(c.checked, clean_env());
        // The last digit is the error type, 1 for DOMAIN and 2 for SING, so the logarithm of zero
        // is expected as M6202 and the other rows as M6201.
        const int type = c.text.find("SING") != std::string::npos ? 2 : 1;
        EXPECT_EQ(r.err, math_report(6200 + type, c.text));
        EXPECT_NE(r.exit_code, 0);
        // The word is printed after the call, so seeing it proves that the unchecked kernel
        // returned.
        auto u = run_in_child([&] { c.unchecked(); std::fputs("returned", stdout); }, clean_env());
        EXPECT_EQ(u.out, "returned");
        EXPECT_EQ(u.err, "");
        EXPECT_EQ(u.exit_code, 0);
    }
}

TEST(IntrinsicFamilies, IntegerErrorsOfTheProcedures) {
    // 33 is the first count beyond the width of 32. The message names ISHFTC although the
    // procedure is ISHC.
    auto shift = run_in_child([] { int32_t a = 1, s = 33; g_sink = _FXISHC4(&a, &s); }, clean_env());
    EXPECT_EQ(shift.err, "forrtl: severe (713): SHIFT argument (33) to ISHFTC intrinsic out of range\r\n");
    EXPECT_EQ(shift.exit_code, severe_exit_code(713));
    // A zero divisor raises the processor's integer divide exception, which
    // the library's exception filter reports before the process ends.
    for (auto entry : {+[] { int32_t a = 5, b = 0; g_sink = _FXMOD4(&a, &b); },
                       +[] { int16_t a = 5, b = 0; g_sink = _FXIMOD2(&a, &b); }}) {
        // The checked MOD and the twin from the _FXI family must both end this way: the processor
        // raises the exception, whichever form was called.
        auto mod = run_in_child([&] { entry(); std::fputs("returned", stdout); }, clean_env());
        EXPECT_EQ(mod.out, "");
        EXPECT_EQ(mod.err, "forrtl: severe (164): Program Exception - integer divide by zero\r\n");
        EXPECT_EQ(mod.exit_code, severe_exit_code(164));
        // The process ends through the library's own exit after the report and is not killed by
        // the signal.
        EXPECT_EQ(mod.signal, 0);
    }
}

}  // namespace
