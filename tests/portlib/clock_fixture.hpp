// A fixed clock reading and a time zone for one test: both are restored
// when the fixture goes.
#pragma once
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "portlib/clock_now.hpp"

namespace tvkrmd::test {

// Seconds since 1970 of a universal date and time.
inline int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return static_cast<int64_t>(timegm(&parts));
}

struct ClockFixture : ::testing::Test {
    std::string saved_tz;
    bool had_tz = false;
    void SetUp() override {
        const char *tz = getenv("TZ");
        had_tz = tz != nullptr;
        if (had_tz) saved_tz = tz;
    }
    void TearDown() override {
        portlib::use_system_clock();
        if (had_tz) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
    void zone(const char *tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    void at(int64_t seconds, int32_t nanoseconds = 0) { portlib::set_fixed_clock(seconds, nanoseconds); }
};

}  // namespace tvkrmd::test
