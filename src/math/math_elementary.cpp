// The real elementary functions (sqrt_r ... log10_d, atan2_r, atan2_d):
// each is the C library's double-precision function, checked, with the
// REAL*4 result rounded to single. Generated from the table of tvkrmd/math.h.
#include "math/math_library.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

// The C function an operation code stands for.
constexpr MathFunction function_of(int32_t operation) {
    for (const auto &f : kLibraryFunctions)
        if (f.operation == operation) return f.function;
    return MathFunction::Sqrt;
}

template <MathFunction F, typename T>
inline T real_entry(int32_t operation, T x, T y = T(0)) {
    OperationScope scope(operation);
    return checked_call<F, T>(double(x), double(y));
}

}  // namespace
}  // namespace tvkrmd::math

using tvkrmd::math::function_of;
using tvkrmd::math::checked_double;
using tvkrmd::math::real_entry;

#define TVKRMD_DEFINE_REAL_UNARY(name, code)                                                \
    TVKRMD_API float name##_r(const float *x) { return real_entry<function_of(code)>(code, *x); } \
    TVKRMD_API double name##_d(const double *x) { return checked_double<function_of(code)>(code, *x); }
TVKRMD_MATH_REAL_UNARY(TVKRMD_DEFINE_REAL_UNARY)
#undef TVKRMD_DEFINE_REAL_UNARY

TVKRMD_API float atan2_r(const float *y, const float *x) {
    return real_entry<tvkrmd::platform::MathFunction::Atan2>(tvkrmd::math::kOpAtan2, *y, *x);
}
TVKRMD_API double atan2_d(const double *y, const double *x) {
    return real_entry<tvkrmd::platform::MathFunction::Atan2>(tvkrmd::math::kOpAtan2, *y, *x);
}
