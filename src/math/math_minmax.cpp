// MAX, MIN, AMAX0, AMIN0, MAX1, MIN1 of every kind: the count of values
// comes first, a pointer to each value follows. The scan keeps the first
// value and replaces it by each later one that compares greater (smaller),
// so a NaN is kept only in first place. A count below 1 gives 0.
#include <cstdarg>
#include <cstdint>

#include "math/math_real.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

template <typename T, bool kMax>
T extreme(int32_t count, va_list args) {
    if (count < 1) return T(0);
    T best = *va_arg(args, const T *);
    for (int32_t i = 1; i < count; ++i) {
        T v = *va_arg(args, const T *);
        if (kMax ? v > best : v < best) best = v;
    }
    return best;
}

template <typename T>
inline int32_t integer_of(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return to_int32(double(v));
    else
        return int32_t(v);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

#define TVKRMD_MINMAX_ENTRY(name, R, T, kMax, convert) \
    TVKRMD_API R name(int32_t count, ...) {            \
        va_list args;                                  \
        va_start(args, count);                         \
        T v = m::extreme<T, kMax>(count, args);        \
        va_end(args);                                  \
        return convert(v);                             \
    }
#define TVKRMD_SAME(v) (v)
#define TVKRMD_TO_REAL4(v) float(v)
#define TVKRMD_TO_INT4(v) m::integer_of(v)
#define TVKRMD_DEFINE_MINMAX_KIND(k, T)                                    \
    TVKRMD_MINMAX_ENTRY(max_##k, T, T, true, TVKRMD_SAME)                  \
    TVKRMD_MINMAX_ENTRY(min_##k, T, T, false, TVKRMD_SAME)                 \
    TVKRMD_MINMAX_ENTRY(amax0_##k, float, T, true, TVKRMD_TO_REAL4)        \
    TVKRMD_MINMAX_ENTRY(amin0_##k, float, T, false, TVKRMD_TO_REAL4)       \
    TVKRMD_MINMAX_ENTRY(max1_##k, int32_t, T, true, TVKRMD_TO_INT4)        \
    TVKRMD_MINMAX_ENTRY(min1_##k, int32_t, T, false, TVKRMD_TO_INT4)
TVKRMD_MATH_MINMAX_KINDS(TVKRMD_DEFINE_MINMAX_KIND)
