// SECNDS: seconds since local midnight minus the argument. The time of day
// is summed with a 64-bit mantissa (the x87 precision is set for it and
// restored), then rounded to the result's kind.
#include "portlib/clock_now.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// The x87 precision control at 64-bit mantissa for the caller's scope.
struct ExtendedPrecision {
    uint32_t saved;
    ExtendedPrecision() : saved(platform::control_fp(0, 0)) {
        platform::control_fp(platform::kFpPrecision64, platform::kFpPrecisionMask);
    }
    ~ExtendedPrecision() { platform::control_fp(saved, platform::kFpPrecisionMask); }
};

template <typename Real>
Real secnds(Real x) {
    platform::TimeOfDay t{};
    local_now(&t);
    Real seconds;
    {
        ExtendedPrecision precision;
        long double sum = static_cast<long double>(t.hour * 3600 + t.minute * 60 + t.second) +
                          static_cast<long double>(t.milliseconds) * 0.001;
        seconds = static_cast<Real>(sum);
    }
    Real result = seconds - x;
    if (result < 0) result += static_cast<Real>(kSecondsPerDay);
    return result;
}

}  // namespace
}  // namespace tvkrmd::portlib

TVKRMD_API float for_secnds(float x) { return tvkrmd::portlib::secnds(x); }
TVKRMD_API double for_secnds_t(double x) { return tvkrmd::portlib::secnds(x); }
