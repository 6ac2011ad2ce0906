// The clock routines of the portability library (GETTIM, GETDAT, SETTIM,
// SETDAT, PACKTIMEQQ, UNPACKTIMEQQ) and RANDOM and SEED on the portability
// generator.
//
// SETTIM and SETDAT check every field before anything changes: an
// impossible time or date (25:00, February 30th) is refused, never turned
// into another moment by normalisation.
#include "platform/platform.hpp"
#include "portlib/clock_now.hpp"
#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"
#include "tvkrmd/random.h"

namespace tvkrmd::portlib {
namespace {

// The years the system clock can be set to.
constexpr int32_t kFirstYear = 1601;
constexpr int32_t kLastYear = 30827;

bool leap(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t days_in_month(int32_t year, int32_t month) {
    static constexpr int8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

bool valid_date(int32_t year, int32_t month, int32_t day) {
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

bool valid_time(int32_t hour, int32_t minute, int32_t second, int32_t hundredths) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           hundredths >= 0 && hundredths <= 99;
}

int16_t narrow(int32_t v) { return static_cast<int16_t>(v); }

bool set_time(int32_t hour, int32_t minute, int32_t second, int32_t hundredths) {
    platform::TimeOfDay now{};
    if (!valid_time(hour, minute, second, hundredths) || !local_now(&now)) {
        set_port_error(kErrInvalid);
        return false;
    }
    now.hour = hour;
    now.minute = minute;
    now.second = second;
    now.milliseconds = hundredths * 10;
    return set_clock_local(now) || fail_from_os();
}

bool set_date(int32_t year, int32_t month, int32_t day) {
    platform::TimeOfDay now{};
    if (!valid_date(year, month, day) || !local_now(&now)) {
        set_port_error(kErrInvalid);
        return false;
    }
    now.year = year;
    now.month = month;
    now.day = day;
    return set_clock_local(now) || fail_from_os();
}

// SEED(-1): the sum of the processor clock (milliseconds) and the calendar
// time, rotated by 16 bits with the sign of the sum carried into the top.
int32_t clock_seed() {
    uint64_t user = 0, kernel = 0;
    platform::get_process_times(&user, &kernel);
    const uint32_t processor_ms = static_cast<uint32_t>((user + kernel) / 10000u);
    const uint32_t sum = processor_ms + static_cast<uint32_t>(clock_now().seconds);
    const int32_t signed_sum = static_cast<int32_t>(sum);
    return static_cast<int32_t>((sum << 16) | static_cast<uint32_t>(signed_sum >> 16));
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd;
using namespace tvkrmd::portlib;

TVKRMD_API void TVKRMD_CALLEE_POPS GETTIM(int16_t *hour, int16_t *minute, int16_t *second, int16_t *hundredths) {
    platform::TimeOfDay now{};
    local_now(&now);
    *hour = narrow(now.hour);
    *minute = narrow(now.minute);
    *second = narrow(now.second);
    *hundredths = narrow(now.milliseconds / 10);
}

TVKRMD_API void TVKRMD_CALLEE_POPS GETDAT(int16_t *year, int16_t *month, int16_t *day) {
    platform::TimeOfDay now{};
    local_now(&now);
    *year = narrow(now.year);
    *month = narrow(now.month);
    *day = narrow(now.day);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETTIM(const int16_t *hour, const int16_t *minute, const int16_t *second,
                                             const int16_t *hundredths) {
    return logical(set_time(*hour, *minute, *second, *hundredths));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETDAT(const int16_t *year, const int16_t *month, const int16_t *day) {
    return logical(set_date(*year, *month, *day));
}

TVKRMD_API void TVKRMD_CALLEE_POPS PACKTIMEQQ(int32_t *time, const int16_t *year, const int16_t *month,
                                              const int16_t *day, const int16_t *hour, const int16_t *minute,
                                              const int16_t *second) {
    platform::TimeOfDay local{};
    local.year = *year;
    local.month = *month;
    local.day = *day;
    local.hour = *hour;
    local.minute = *minute;
    local.second = *second;
    int64_t seconds = -1;
    if (!platform::make_local_time(local, &seconds)) seconds = -1;
    *time = static_cast<int32_t>(seconds);
}

TVKRMD_API void TVKRMD_CALLEE_POPS UNPACKTIMEQQ(const int32_t *time, int16_t *year, int16_t *month, int16_t *day,
                                                int16_t *hour, int16_t *minute, int16_t *second) {
    platform::TimeOfDay t{};
    // A moment before 1970 cannot be converted, as with the C library's
    // local time of the original platform.
    if (*time < 0 || !platform::break_down_time(*time, 0, true, &t)) {
        t = {};
        t.year = t.month = t.day = t.hour = t.minute = t.second = 65535;
    }
    *year = narrow(t.year);
    *month = narrow(t.month);
    *day = narrow(t.day);
    *hour = narrow(t.hour);
    *minute = narrow(t.minute);
    *second = narrow(t.second);
}

TVKRMD_API void TVKRMD_CALLEE_POPS RANDOM(float *x) { *x = _FFfrand(); }

TVKRMD_API void TVKRMD_CALLEE_POPS SEED(const int32_t *seed) { _FFsetseed(*seed == -1 ? clock_seed() : *seed); }
