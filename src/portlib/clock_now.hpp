// "Now" for the date and time routines: one reading of the platform clock
// as seconds since 1970-01-01 00:00:00 UTC and the nanoseconds of the
// current second, and the local or universal broken-down time of a reading.
// Tests fix the reading with set_fixed_clock, so that midnight, a wrap of a
// counter or a given date can be checked; the processor time is not part of
// it.
#pragma once
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::portlib {

struct Now {
    int64_t seconds;      // since 1970-01-01 00:00:00 UTC
    int32_t nanoseconds;  // 0..999999999
};

// The current reading (the fixed one when a test set it). A failing clock
// reads as the epoch.
Now clock_now();
// Local (time zone from TZ / the system) or universal broken-down time of a
// reading; false when the platform cannot convert it.
bool broken_down(const Now &now, bool local, platform::TimeOfDay *out);
// Local broken-down time of the current reading.
bool local_now(platform::TimeOfDay *out);

// The test seam: every later reading is this moment until use_system_clock.
void set_fixed_clock(int64_t seconds, int32_t nanoseconds);
void use_system_clock();

// Sets the clock to a local broken-down time (SETTIM, SETDAT): the system
// clock, or, while a test fixed the reading, that fixed reading, so that
// tests never change the machine's time. False with the platform's error.
bool set_clock_local(const platform::TimeOfDay &local);

}  // namespace tvkrmd::portlib
