// Checked calls of the C mathematics library: the call goes through the
// platform layer with the floating-point exceptions held, and its result is
// classified into the math error types by the table below. An error is
// reported under the operation that is running (math_record.hpp).
//
// The classification, in this order (x, y the arguments, r the result in
// the precision of the entry's result: a REAL*4 entry classifies the value
// rounded to single):
//   1. a NaN argument: no error (the NaN is passed on);
//   2. sin, cos, tan of a finite |x| >= 2^63: TLOSS (beyond the reach of the
//      hardware's argument reduction, no digit of the result is meaningful);
//      of pi*2^52 <= |x| < 2^63: PLOSS (neighbouring arguments lie more than
//      a period apart);
//   3. r is a NaN: DOMAIN (sqrt and log of a negative number, asin and acos
//      outside [-1, 1], sin, cos and tan of an infinity, pow of a negative
//      base with a non-integer exponent, fmod with y = 0 or an infinite x);
//   4. r is infinite, the arguments finite: SING for log, log10 (of 0), log1p (of -1)
//      and pow with x = 0 (a negative exponent), else OVERFLOW (exp, sinh,
//      cosh, pow, and any function whose double result exceeds the REAL*4
//      range);
//   5. r is zero or denormal, the arguments finite and x not zero, for the
//      functions whose result can be that small: UNDERFLOW (sin, tan, asin,
//      atan, atan2, sinh, tanh, exp, pow). The others reach zero only
//      exactly (log(1), acos(1), fmod), which is no error.
#pragma once
#include <cstdint>
#include <limits>

#include "math/math_record.hpp"
#include "platform/math_library.hpp"

namespace tvkrmd::math {

using platform::MathFunction;

struct LibraryFunction {
    MathFunction function;
    const char *name;     // the C function's name (reports show "pow" as "**", "fmod" as "mod")
    int32_t operation;    // the operation an entry of its own records
    bool pole;            // an infinite result from finite arguments is SING (rule 4)
    bool may_underflow;   // rule 5 applies
    bool periodic;        // rule 2 applies
};

// Indexed by MathFunction.
inline constexpr LibraryFunction kLibraryFunctions[] = {
    {MathFunction::Sqrt, "sqrt", kOpSqrt, false, false, false},
    {MathFunction::Sin, "sin", kOpSin, false, true, true},
    {MathFunction::Cos, "cos", kOpCos, false, false, true},
    {MathFunction::Tan, "tan", kOpTan, false, true, true},
    {MathFunction::Asin, "asin", kOpAsin, false, true, false},
    {MathFunction::Acos, "acos", kOpAcos, false, false, false},
    {MathFunction::Atan, "atan", kOpAtan, false, true, false},
    {MathFunction::Atan2, "atan2", kOpAtan2, false, true, false},
    {MathFunction::Sinh, "sinh", kOpSinh, false, true, false},
    {MathFunction::Cosh, "cosh", kOpCosh, false, false, false},
    {MathFunction::Tanh, "tanh", kOpTanh, false, true, false},
    {MathFunction::Exp, "exp", kOpExp, false, true, false},
    {MathFunction::Log, "log", kOpLog, true, false, false},
    {MathFunction::Log10, "log10", kOpLog10, true, false, false},
    {MathFunction::Pow, "pow", kOpPower, true, true, false},
    {MathFunction::Fmod, "fmod", kOpAmod, false, false, false},
    {MathFunction::Log1p, "log1p", kOpLog, true, false, false},
};

constexpr const LibraryFunction &library_function(MathFunction f) { return kLibraryFunctions[uint32_t(f)]; }

// Whether a function takes two arguments.
constexpr bool is_binary(MathFunction f) {
    return f == MathFunction::Atan2 || f == MathFunction::Pow || f == MathFunction::Fmod;
}

inline constexpr double kTotalLossLimit = 0x1p63;
inline constexpr double kPartialLossLimit = 3.141592653589793 * 0x1p52;

// The full classification (rules 1-5); `single` when the result was rounded
// to REAL*4.
int32_t classify_result(MathFunction f, double x, double y, double result, bool single);

// The quick test of an ordinary result: a normal finite value from an
// argument below the loss limits is never an error.
template <typename R>
inline bool ordinary_result(MathFunction f, double x, R result) {
    R magnitude = result < 0 ? -result : result;
    bool normal = magnitude >= std::numeric_limits<R>::min() && magnitude <= std::numeric_limits<R>::max();
    if (!library_function(f).periodic) return normal;
    return normal && (x < 0 ? -x : x) < kPartialLossLimit;
}

// Arguments for which the double-precision function cannot give an error:
// a subset of what the classification lets pass, tested without the call,
// so that an entry can hand such an argument straight to the C function.
// False for everything else (NaNs included); those take the checked path.
template <MathFunction F>
inline bool argument_is_ordinary(double x, double y) {
    constexpr double kMinNormal = std::numeric_limits<double>::min();
    const double m = x < 0 ? -x : x;
    const bool not_tiny = m >= kMinNormal || x == 0.0;
    switch (F) {
        case MathFunction::Sqrt: return x >= 0.0;
        case MathFunction::Sin:
        case MathFunction::Tan: return m < kPartialLossLimit && not_tiny;
        case MathFunction::Cos: return m < kPartialLossLimit;
        case MathFunction::Asin: return m <= 1.0 && not_tiny;
        case MathFunction::Acos: return m <= 1.0;
        case MathFunction::Atan:
        case MathFunction::Tanh: return not_tiny;
        case MathFunction::Sinh: return m < 710.0 && not_tiny;
        case MathFunction::Cosh: return m < 710.0;
        case MathFunction::Exp: return x > -708.0 && x < 709.0;
        case MathFunction::Log:
        case MathFunction::Log10: return x > 0.0;
        case MathFunction::Log1p: return x > -1.0;
        case MathFunction::Pow: {
            // x > 0 finite and |y| (|e| + 1) < 1021, e the binary exponent
            // of x: then |y log2 x| < 1021 and x^y is normal.
            if (!(x > 0.0 && x <= std::numeric_limits<double>::max())) return false;
            uint64_t b;
            __builtin_memcpy(&b, &x, sizeof b);
            int e = int((b >> 52) & 0x7FF) - 1023;
            const double span = double((e < 0 ? -e : e) + 1);
            return (y < 0 ? -y : y) * span < 1021.0;
        }
        case MathFunction::Atan2:
        case MathFunction::Fmod: return false;
    }
    return false;
}

// Records and reports a classified error of a library call (the arguments
// are saved in the record with the operand kind).
[[gnu::cold]] void library_error(MathFunction f, int32_t kind, double x, double y, double result, int32_t type);

// One checked call whose result is needed in precision R (float: rounded to
// single). Reports through the running operation.
template <MathFunction F, typename R = double>
inline R checked_call(double x, double y = 0.0, int32_t kind = kKindNone) {
    R r = R(platform::math_call(F, x, y));
    if (!ordinary_result<R>(F, x, r)) [[unlikely]] {
        int32_t type = classify_result(F, x, y, double(r), sizeof(R) == sizeof(float));
        if (type != kMathOk) {
            int32_t k = kind != kKindNone ? kind : (sizeof(R) == sizeof(float) ? kKindSingle : kKindDouble);
            library_error(F, k, x, y, double(r), type);
        }
    }
    return r;
}

// The checked path of checked_double: runs the call under the operation
// (held when exceptions may trap), classifies and reports.
[[gnu::noinline]] double checked_double_slow(MathFunction f, int32_t operation, double x, double y);

// A double-precision entry's call: an ordinary argument goes straight to
// the C function (a tail call: the entry costs the same as the bare call);
// any other argument, or any call while exceptions may trap, records the
// operation and takes the checked path.
template <MathFunction F>
inline double checked_double(int32_t operation, double x, double y = 0.0) {
    if (!platform::fp_traps_may_be_unmasked() && argument_is_ordinary<F>(x, y)) [[likely]]
        return platform::math_call_direct(F, x, y);
    return checked_double_slow(F, operation, x, y);
}

}  // namespace tvkrmd::math
