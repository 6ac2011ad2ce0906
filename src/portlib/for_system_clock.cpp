// SYSTEM_CLOCK for integer kinds 2, 4 and 8. Each count runs from 0 up to
// its maximum and then starts again at 0, so the maximum given is the last
// value the count takes: elapsed times across a wrap are then
// (later - earlier) mod (maximum + 1).
#include "portlib/clock_now.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

struct ClockKind {
    int64_t period_seconds;  // seconds after which the count wraps (0: never)
    int64_t rate;            // counts per second
    int64_t maximum;
};

// Kind 2: 32 s of milliseconds; kind 4: 214748 s of tenths of milliseconds;
// kind 8: microseconds.
constexpr ClockKind kKind2 = {32, 1000, 32 * 1000 - 1};
constexpr ClockKind kKind4 = {214748, 10000, 214748LL * 10000 - 1};
constexpr ClockKind kKind8 = {0, 1000000, 9223372036854775807LL};

const ClockKind *clock_kind(int32_t kind) {
    switch (kind) {
    case 2: return &kKind2;
    case 4: return &kKind4;
    case 8: return &kKind8;
    default: return nullptr;
    }
}

int64_t count(const ClockKind &k) {
    const Now now = clock_now();
    int64_t seconds = now.seconds;
    if (k.period_seconds != 0) {
        seconds %= k.period_seconds;
        if (seconds < 0) seconds += k.period_seconds;
    }
    return seconds * k.rate + now.nanoseconds / (1000000000 / k.rate);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API int64_t for_system_clock_count(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    return k ? count(*k) : 0;
}
TVKRMD_API int64_t for_system_clock_rate(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    return k ? k->rate : 0;
}
TVKRMD_API int64_t for_system_clock_max(int32_t kind) {
    const ClockKind *k = clock_kind(kind);
    return k ? k->maximum : 0;
}
