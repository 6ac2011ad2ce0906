// DATE_AND_TIME: the local date, time, zone and the eight VALUES, all from
// one reading of the clock. Each text goes into its argument up to the
// argument's length: a short argument gets the leading characters, never
// more, and the rest of a longer one is left as it was.
#include "portlib/clock_now.hpp"
#include "portlib/date_text.hpp"
#include "tvkrmd/datetime.h"

namespace tvkrmd::portlib {
namespace {

constexpr int32_t kNoZone = -1;  // an offset that stands for "no zone information"

// Local minus universal time in minutes, from the two broken-down times: the
// day difference is -1, 0 or 1 as the local date is before, on or after the
// universal one.
int32_t offset_minutes(const platform::TimeOfDay &local, const platform::TimeOfDay &utc) {
    auto date_key = [](const platform::TimeOfDay &t) { return (t.year * 16 + t.month) * 32 + t.day; };
    int32_t days = date_key(local) > date_key(utc) ? 1 : (date_key(local) < date_key(utc) ? -1 : 0);
    return (days * 24 - utc.hour + local.hour) * 60 - utc.minute + local.minute;
}

void store_date(char *date, int32_t length, const platform::TimeOfDay &t) {
    char text[8];
    put_digits(put_digits(put_digits(text, t.year, 4), t.month, 2), t.day, 2);
    store_text(date, length, text, 8, false);
}

void store_time(char *time, int32_t length, const platform::TimeOfDay &t) {
    char text[10];
    char *p = put_digits(put_digits(put_digits(text, t.hour, 2), t.minute, 2), t.second, 2);
    *p++ = '.';
    put_digits(p, t.milliseconds, 3);
    store_text(time, length, text, 10, false);
}

// The sign is '+' for a positive offset only: universal time shows -0000.
void store_zone(char *zone, int32_t length, int32_t offset) {
    char text[5] = {' ', ' ', ' ', ' ', ' '};
    if (offset != kNoZone) {
        text[0] = offset > 0 ? '+' : '-';
        int32_t magnitude = offset < 0 ? -offset : offset;
        put_digits(put_digits(text + 1, magnitude / 60, 2), magnitude % 60, 2);
    }
    store_text(zone, length, text, 5, false);
}

template <typename Int>
void store_values(Int *values, const platform::TimeOfDay &t, int32_t offset, Int no_zone) {
    const int64_t fields[8] = {t.year, t.month, t.day, offset, t.hour, t.minute, t.second, t.milliseconds};
    for (int i = 0; i < 8; ++i) values[i] = static_cast<Int>(fields[i]);
    if (offset == kNoZone) values[3] = no_zone;
}

void date_and_time(char *date, int32_t date_length, char *time, int32_t time_length, char *zone,
                   int32_t zone_length, void *values, int32_t values_kind) {
    const Now now = clock_now();
    platform::TimeOfDay local{};
    broken_down(now, true, &local);
    if (date) store_date(date, date_length, local);
    if (time) store_time(time, time_length, local);
    if (!zone && !values) return;
    platform::TimeOfDay utc{};
    broken_down(now, false, &utc);
    int32_t offset = offset_minutes(local, utc);
    if (zone) store_zone(zone, zone_length, offset);
    if (!values) return;
    if (values_kind == 2) store_values(static_cast<int16_t *>(values), local, offset, int16_t{-32767});
    if (values_kind == 4) store_values(static_cast<int32_t *>(values), local, offset, int32_t{-2147483647});
    if (values_kind == 8) store_values(static_cast<int64_t *>(values), local, offset, int64_t{-9223372036854775807});
}

}  // namespace
}  // namespace tvkrmd::portlib

TVKRMD_API void for_date_and_time(char *date, int32_t date_length, char *time, int32_t time_length, char *zone,
                                  int32_t zone_length, void *values, int32_t values_kind) {
    tvkrmd::portlib::date_and_time(date, date_length, time, time_length, zone, zone_length, values, values_kind);
}
