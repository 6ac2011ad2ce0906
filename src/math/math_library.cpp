// The classification of C mathematics library results (the table and its
// rules are in math_library.hpp) and the report of a classified error.
#include "math/math_library.hpp"

#include <cmath>

namespace tvkrmd::math {

int32_t classify_result(MathFunction f, double x, double y, double result, bool single) {
    const LibraryFunction &info = library_function(f);
    const bool binary = is_binary(f);
    // Must precede the result test, where a passed-on NaN would count as DOMAIN.
    if (std::isnan(x) || (binary && std::isnan(y))) return kMathOk;
    const bool finite = std::isfinite(x) && (!binary || std::isfinite(y));
    if (info.periodic && finite) {
        // The larger limit goes first: an |x| of 2^63 also exceeds the partial limit and would
        // otherwise give PLOSS.
        if (std::fabs(x) >= kTotalLossLimit) return kMathTloss;
        if (std::fabs(x) >= kPartialLossLimit) return kMathPloss;
    }
    if (std::isnan(result)) return kMathDomain;
    if (std::isinf(result)) {
        if (!finite) return kMathOk;
        // Pow has its pole only at x = 0: pow(0, -1) gives SING, while pow(10, 400) falls through
        // to OVERFLOW.
        if (info.pole && (f != MathFunction::Pow || x == 0.0)) return kMathSing;
        return kMathOverflow;
    }
    // With exp(x) = 1e-40, REAL*4 underflows but REAL*8 is still normal.
    const double smallest_normal = single ? double(std::numeric_limits<float>::min())
                                          : std::numeric_limits<double>::min();
    if (info.may_underflow && finite && x != 0.0 && std::fabs(result) < smallest_normal) return kMathUnderflow;
    return kMathOk;
}

void library_error(MathFunction f, int32_t kind, double x, double y, double result, int32_t type) {
    const double args[2] = {x, y};
    save_arguments(kind, is_binary(f) ? 2 : 1, args);
    report_math_error(type, library_function(f).name, result);
}

double checked_double_slow(MathFunction f, int32_t operation, double x, double y) {
    // Opened before the call and held until the return, because library_error is given no
    // operation and reports under the running one.
    OperationScope scope(operation);
    double r = platform::math_call(f, x, y);
    int32_t type = classify_result(f, x, y, r, false);
    if (type != kMathOk) library_error(f, kKindDouble, x, y, r, type);
    return r;
}

}  // namespace tvkrmd::math
