// The C library's broken-down time (struct tm) and the interface's
// TimeOfDay, on both backends: the fields are the same, the moment in
// seconds comes from each backend's own calls.
#pragma once
#include <time.h>

#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

inline void time_of_day_from_parts(const struct tm &parts, int32_t milliseconds, int32_t offset_minutes,
                                   TimeOfDay *out) {
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->day = parts.tm_mday;
    out->day_of_week = parts.tm_wday;
    out->hour = parts.tm_hour;
    out->minute = parts.tm_min;
    out->second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second reads as :59
    out->milliseconds = milliseconds;
    out->utc_offset_minutes = offset_minutes;
}

// The fields of a local time for mktime: the C library decides whether
// summer time applies.
inline struct tm parts_of_local_time(const TimeOfDay &local) {
    struct tm parts = {};
    parts.tm_year = local.year - 1900;
    parts.tm_mon = local.month - 1;
    parts.tm_mday = local.day;
    parts.tm_hour = local.hour;
    parts.tm_min = local.minute;
    parts.tm_sec = local.second;
    parts.tm_isdst = -1;
    return parts;
}

}  // namespace tvkrmd::platform
