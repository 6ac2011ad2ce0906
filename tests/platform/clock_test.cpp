// Clocks: time of day in a time zone, counters and processor time.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

namespace p = tvkrmd::platform;

namespace {

// Checks the platform layer's clocks against the C library, against each other and against fixed
// calendar values. The tests that depend on a time zone create a ZoneGuard first and only then
// change TZ, which is state of the whole process; the guard puts the old value back when the test
// ends, also after a failed ASSERT. Zone cases then compare local with UTC readings, while the
// conversion test takes known Unix seconds to calendar fields and back.
struct ZoneGuard {
    std::string saved;
    bool had;
    ZoneGuard() {
        const char *tz = getenv("TZ");
        had = tz != nullptr;
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        if (had) saved = tz;
    }
    ~ZoneGuard() {
        // An unset TZ is not the same as an empty one, so it is removed again rather than set to
        // an empty text.
        if (had) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
};

int minutes_of_day(const p::TimeOfDay &t) { return t.hour * 60 + t.minute; }

TEST(TimeOfDay, LocalTimeFollowsTheZone) {
    ZoneGuard guard;
    // POSIX TZ offsets count hours west of Greenwich, so the sign flips: EST5 is -300 minutes,
    // IST-5:30 is +330.
    struct Case {
        const char *tz;
        int offset;
    } cases[] = {{"UTC0", 0}, {"EST5", -300}, {"IST-5:30", 330}, {"XYZ+11", -660}};
    for (const auto &c : cases) {
        setenv("TZ", c.tz, 1);
        p::TimeOfDay local{}, utc{};
        // Retry across a minute boundary between the two readings.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(p::get_local_time(&local));
            ASSERT_TRUE(p::get_system_time(&utc));
            // The remainder keeps the sign of the offset, hence the extra 60. With UTC minute 45
            // and offset 330 the local minute must be (45 + 30 + 60) % 60 = 15.
            if (local.minute == (utc.minute + c.offset % 60 + 60) % 60) break;
        }
        EXPECT_EQ(local.utc_offset_minutes, c.offset) << c.tz;
        EXPECT_EQ(utc.utc_offset_minutes, 0);
        // Both sides are reduced to one day, as the zones may be on different dates. At 02:00 UTC,
        // EST shows 21:00: (1260 - 120 + 1440) % 1440 = 1140, which equals -300 + 1440.
        int difference = (minutes_of_day(local) - minutes_of_day(utc) + 24 * 60) % (24 * 60);
        EXPECT_EQ(difference, (c.offset + 24 * 60) % (24 * 60)) << c.tz;
    }
}

TEST(TimeOfDay, FieldsAgreeWithTheCalendar) {
    p::TimeOfDay t{};
    int64_t before = p::unix_time_seconds();
    ASSERT_TRUE(p::get_system_time(&t));
    time_t now = static_cast<time_t>(before);
    struct tm parts;
    gmtime_r(&now, &parts);
    // struct tm counts years from 1900 and months from 0.
    EXPECT_EQ(t.year, parts.tm_year + 1900);
    EXPECT_EQ(t.month, parts.tm_mon + 1);
    EXPECT_EQ(t.day, parts.tm_mday);
    EXPECT_EQ(t.day_of_week, parts.tm_wday);
    EXPECT_GE(t.milliseconds, 0);
    EXPECT_LE(t.milliseconds, 999);
    EXPECT_LE(t.second, 59);
}

TEST(Counters, MonotonicAndProcessorTimeAdvances) {
    uint64_t tick = p::tick_count_ms();
    int64_t counter = p::performance_counter();
#ifdef _WIN32
    // The kernel's counter: its frequency is the system's, fixed at boot;
    // high resolution means at least a tick per microsecond.
    EXPECT_GE(p::performance_frequency(), 1000000);
    EXPECT_EQ(p::performance_frequency(), p::performance_frequency());
#else
    EXPECT_EQ(p::performance_frequency(), 1000000000);  // nanoseconds
#endif
    uint64_t user0 = 0, kernel0 = 0, user1 = 0, kernel1 = 0;
    ASSERT_TRUE(p::get_process_times(&user0, &kernel0));
    // Being volatile, the sum can't be optimised away, so the loop really uses processor time.
    volatile double sink = 0;
    // Processor time may advance in coarse steps, so work goes on until the sum of both times
    // changes, whichever of the two is charged.
    do {
        for (int i = 0; i < 1000000; ++i) sink = sink + i * 0.5;
        ASSERT_TRUE(p::get_process_times(&user1, &kernel1));
    } while (user1 + kernel1 == user0 + kernel0);
    EXPECT_GE(user1, user0);
    EXPECT_GE(kernel1, kernel0);
    EXPECT_GE(p::tick_count_ms(), tick);
    EXPECT_GT(p::performance_counter(), counter);
}

}  // namespace

namespace {

TEST(TimeConversion, BreakDownAndBackInAZone) {
    ZoneGuard guard;
#ifdef _WIN32
    // The Windows C library's TZ names a zone and its offset only: its
    // summer time follows the system's rules, which the test cannot set.
    setenv("TZ", "CET-1", 1);
#else
    // One hour ahead of UTC, and two from the last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
#endif
    struct Case {
        int64_t seconds;
        int year, month, day, hour, minute, second, offset;
    } cases[] = {
        {0, 1970, 1, 1, 1, 0, 0, 60},
        {1234567890, 2009, 2, 14, 0, 31, 30, 60},
#ifndef _WIN32
        {1719835200, 2024, 7, 1, 14, 0, 0, 120},  // summer time
#endif
        {951782400, 2000, 2, 29, 1, 0, 0, 60},     // leap day
    };
    for (const auto &c : cases) {
        p::TimeOfDay local{};
        ASSERT_TRUE(p::break_down_time(c.seconds, 250, true, &local));
        EXPECT_EQ(local.year, c.year);
        EXPECT_EQ(local.month, c.month);
        EXPECT_EQ(local.day, c.day);
        EXPECT_EQ(local.hour, c.hour);
        EXPECT_EQ(local.minute, c.minute);
        EXPECT_EQ(local.second, c.second);
        EXPECT_EQ(local.milliseconds, 250);
        EXPECT_EQ(local.utc_offset_minutes, c.offset) << c.seconds;
        // Starts at -1 so that the case with 0 seconds can't pass on an untouched result.
        int64_t back = -1;
        ASSERT_TRUE(p::make_local_time(local, &back));
        EXPECT_EQ(back, c.seconds);
        p::TimeOfDay utc{};
        ASSERT_TRUE(p::break_down_time(c.seconds, 0, false, &utc));
        EXPECT_EQ(utc.utc_offset_minutes, 0);
        // The modulo covers a change of date: 1234567890 is 23:31 UTC, and (1411 + 60) % 1440 =
        // 31, which is 00:31 local.
        EXPECT_EQ((utc.hour * 60 + utc.minute + c.offset) % (24 * 60), (local.hour * 60 + local.minute) % (24 * 60));
    }
    int64_t seconds = 0, nanoseconds = -1;
    ASSERT_TRUE(p::get_unix_time(&seconds, &nanoseconds));
    EXPECT_GE(nanoseconds, 0);
    EXPECT_LT(nanoseconds, 1000000000);
    EXPECT_LE(seconds - p::unix_time_seconds(), 1);
}

}  // namespace
