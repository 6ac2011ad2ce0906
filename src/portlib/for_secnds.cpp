// SECNDS: seconds since local midnight minus the argument. The time of day
// is summed with a 64-bit mantissa (the x87 precision is set for it and
// restored), then rounded to the result's kind.
#include "portlib/clock_now.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// The x87 precision control (bits 8-9 of its control word) at 64-bit
// mantissa for the caller's scope; nothing else of the floating-point state
// is touched.
constexpr uint16_t kX87PrecisionBits = 0x0300;
struct ExtendedPrecision {
    uint16_t saved;
    ExtendedPrecision() : saved(platform::x87_control_word()) {
        platform::set_x87_control_word(static_cast<uint16_t>(saved | kX87PrecisionBits));
    }
    ~ExtendedPrecision() { platform::set_x87_control_word(saved); }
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
