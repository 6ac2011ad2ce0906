// MOD and MODULO. Both are exact: the real remainder is formed as fmod
// forms it, without rounding a quotient (a rounded double quotient gives a
// remainder of the wrong sign, MOD(1d0, 1d-3) for one), and the integer ones
// in integer arithmetic. A zero remainder has the sign of A for MOD (as
// fmod gives it) and the sign of P for MODULO (whose results all take the
// sign of P). A zero P
// is the error of its entry; P = -1 gives 0 without the division that traps
// for the most negative dividend.
#include <cstdint>

#include "math/math_real.hpp"
#include "math/math_record.hpp"
#include "platform/math_library.hpp"
#include "tvkrmd/math.h"

namespace tvkrmd::math {
namespace {

// The remainder of a / p with the sign of a (the exact value, so computing
// it in double serves REAL*4 too).
inline double exact_remainder(double a, double p) {
    return platform::math_call(platform::MathFunction::Fmod, a, p);
}

template <typename T>
T real_mod(T a, T p, status_t zero_status) {
    if (p == T(0)) raise_math_status(zero_status);
    return T(exact_remainder(double(a), double(p)));
}

template <typename T>
T real_modulo(T a, T p) {
    if (p == T(0)) raise_math_status(kStatusModuloRealZero);
    T r = T(exact_remainder(double(a), double(p)));
    if (r == T(0)) return copy_sign(T(0), p);
    if ((r < T(0)) != (p < T(0))) r += p;
    return r;
}

inline int32_t integer_mod(int32_t a, int32_t p) { return p == -1 ? 0 : a % p; }

template <typename T>
T integer_modulo(T a, T p) {
    if (p == 0) {
        raise_math_status(kStatusModuloZero);
        return 0;
    }
    int32_t r = integer_mod(a, p);
    if (r != 0 && (r < 0) != (p < 0)) r += p;
    return T(r);
}

}  // namespace
}  // namespace tvkrmd::math

namespace m = tvkrmd::math;

TVKRMD_API float mod_r(const float *a, const float *p) { return m::real_mod(*a, *p, tvkrmd::kStatusModRealZero); }
TVKRMD_API double mod_d(const double *a, const double *p) {
    return m::real_mod(*a, *p, tvkrmd::kStatusModDoubleZero);
}
TVKRMD_API int32_t mod_i(const int32_t *a, const int32_t *p) {
    if (*p == 0) {
        m::raise_math_status(tvkrmd::kStatusModIntegerZero);
        return 0;
    }
    return m::integer_mod(*a, *p);
}
TVKRMD_API float modulo_r(const float *a, const float *p) { return m::real_modulo(*a, *p); }
TVKRMD_API double modulo_d(const double *a, const double *p) { return m::real_modulo(*a, *p); }

#define TVKRMD_DEFINE_INTEGER_MODULO(k, T) \
    TVKRMD_API T modulo_##k(const T *a, const T *p) { return m::integer_modulo<T>(*a, *p); }
TVKRMD_MATH_INTEGER_KINDS(TVKRMD_DEFINE_INTEGER_MODULO)
