// DATE, TIME, IDATE, SECNDS, CPU_TIME and DATE_AND_TIME at fixed moments in
// several time zones, with guard bytes after short arguments.
#include <cstring>
#include <string>

#include "clock_fixture.hpp"
#include "tvkrmd/datetime.h"

namespace {

using tvkrmd::test::ClockFixture;
using tvkrmd::test::utc_seconds;

// Runs an entry on a buffer of `length` characters followed by guard bytes.
template <typename Fill>
std::string into(int32_t length, Fill fill) {
    // The length must be at most 30, so that two guard bytes still fit behind the text.
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    fill(buffer, length);
    // A negative length reaches the entry unchanged but counts as 0 here. The result is the text,
    // a bar and the next two bytes: length 5 gives "07-MA|##", and any overrun would replace a #.
    return std::string(buffer, length > 0 ? length : 0) + "|" + std::string(buffer + (length > 0 ? length : 0), 2);
}

using DateTimeTest = ClockFixture;

TEST_F(DateTimeTest, DateAndTimeTextsFitTheArgument) {
    zone("UTC");
    // One-digit day, hour, minute and second values show that the texts are padded with zeros.
    at(utc_seconds(2026, 3, 7, 9, 5, 4), 250000000);
    // The expected text includes the guard bytes. A short argument cuts the text and a long one is
    // filled with blanks.
    struct Case {
        void (*entry)(char *, int32_t);
        int32_t length;
        const char *expected;
    } cases[] = {
        {for_date, 9, "07-MAR-26|##"},  {for_date, 5, "07-MA|##"},    {for_date, 12, "07-MAR-26   |##"},
        {for_date, 0, "|##"},           {for_time, 8, "09:05:04|##"}, {for_time, 3, "09:|##"},
        {for_time, 10, "09:05:04  |##"},
    };
    for (const Case &c : cases) EXPECT_EQ(into(c.length, c.entry), c.expected) << c.length;
    char numeric[12];
    std::memset(numeric, '#', sizeof numeric);
    // The length passed here is 0 and yet all nine characters are stored, so the numeric entries
    // do not limit themselves by it. The tenth character must still be a guard byte.
    for_date_numeric(numeric, 0);
    EXPECT_EQ(std::string(numeric, 10), "07-MAR-26#");
    std::memset(numeric, '#', sizeof numeric);
    for_time_numeric(numeric, 0);
    EXPECT_EQ(std::string(numeric, 9), "09:05:04#");
}

TEST_F(DateTimeTest, IdateGivesTheLocalDateInEachKind) {
    // 02:00 universal on the 1st of January is still the last day of 1999 in EST5.
    zone("EST5");
    at(utc_seconds(2000, 1, 1, 2, 0, 0));
    // One set of variables for each integer size, since every entry stores through pointers of its
    // own kind.
    int16_t m2, d2, y2;
    int32_t m4, d4, y4;
    int64_t m8, d8, y8;
    for_idate(&m2, &d2, &y2);
    for_jdate(&m4, &d4, &y4);
    for_kdate(&m8, &d8, &y8);
    // Local time is 21:00 on the 31st of December, and the year is given by its last two digits.
    EXPECT_EQ((std::to_string(m2) + "/" + std::to_string(d2) + "/" + std::to_string(y2)), "12/31/99");
    EXPECT_EQ(m4, 12);
    EXPECT_EQ(y4, 99);
    EXPECT_EQ(d8, 31);
    EXPECT_EQ(y8, 99);
}

TEST_F(DateTimeTest, SecndsCountsFromLocalMidnight) {
    // A TZ offset counts positive to the west, so -5:30 lies east of Greenwich. A local time
    // becomes universal by taking away 330 * 60 = 19800 seconds.
    zone("IST-5:30");
    // 00:00:01.500 local time.
    at(utc_seconds(2026, 6, 1, 0, 0, 1) - 330 * 60, 500000000);
    EXPECT_FLOAT_EQ(for_secnds(0.0f), 1.5f);
    EXPECT_DOUBLE_EQ(for_secnds_t(0.0), 1.5);
    EXPECT_DOUBLE_EQ(for_secnds_t(1.0), 0.5);
    // An x beyond the time of day wraps to the day before: (0, 86400].
    EXPECT_DOUBLE_EQ(for_secnds_t(3600.0), 86400.0 + 1.5 - 3600.0);
    // The same wrap in single precision: 1.5 - 3600.5 + 86400 = 82801, which a float holds
    // exactly.
    EXPECT_FLOAT_EQ(for_secnds(3600.5f), 82801.0f);
    // Late in the day: every second counts, in both kinds.
    at(utc_seconds(2026, 6, 1, 23, 59, 59) - 330 * 60, 999000000);
    EXPECT_DOUBLE_EQ(for_secnds_t(0.0), 86399.999);
    // In single precision the time of day rounds to 86400 first.
    EXPECT_EQ(for_secnds(86000.0f), 400.0f);
}

TEST_F(DateTimeTest, SecndsLeavesTheX87ControlWordAsItWas) {
    namespace p = tvkrmd::platform;
    const uint16_t saved = p::x87_control_word();
    // Bits 8 and 9 of the x87 control word select the precision: 0x0300 is extended and 0x0200 is
    // double.
    const uint16_t double_precision = static_cast<uint16_t>((saved & ~0x0300) | 0x0200);
    // Double precision is set beforehand so that an entry which changes the word and does not put
    // it back is noticed.
    p::set_x87_control_word(double_precision);
    zone("UTC");
    at(utc_seconds(2026, 6, 1, 12, 0, 0), 1000000);
    EXPECT_DOUBLE_EQ(for_secnds_t(0.0), 43200.001);
    EXPECT_EQ(p::x87_control_word(), double_precision);
    // The control word belongs to the whole thread, so the saved one goes back for the tests that
    // follow.
    p::set_x87_control_word(saved);
}

TEST_F(DateTimeTest, CpuTimeAdvancesWithWork) {
    double before = 0, after = 0;
    float single = -1;
    for_cpusec_t(&before);
    // Being volatile, sink keeps the compiler from dropping the loop that uses up the time.
    volatile double sink = 0;
    // The CPU clock may advance in coarse steps, so the work is repeated until a later reading
    // appears.
    do {
        for (int i = 0; i < 1000000; ++i) sink = sink + i * 0.5;
        for_cpusec_t(&after);
    } while (after <= before);
    for_cpusec(&single);
    EXPECT_GT(after, before);
    // The earlier reading is narrowed to float as well, since rounding could otherwise put single
    // just below it.
    EXPECT_GE(single, static_cast<float>(before));
}

// One moment and what it must look like in one zone. The zone text is hours and minutes with a
// sign, and offset is the same in minutes: "+0530" goes with 330.
struct ZoneCase {
    const char *tz;
    int64_t utc;           // the moment
    const char *date;      // CCYYMMDD local
    const char *time;      // hhmmss.sss local
    const char *zone;
    int32_t offset;        // VALUES(4)
};

TEST_F(DateTimeTest, DateAndTimeInSeveralZones) {
    // The moments are chosen so that the local date differs from the universal one in both
    // directions: 02:00 less five hours falls in the old year, and 23:30 plus five and a half
    // hours in the new one. In 2024, 20:00 on the 28th of February becomes 01:30 on the 29th.
    const ZoneCase cases[] = {
        {"UTC", utc_seconds(2026, 3, 7, 9, 5, 4), "20260307", "090504.250", "-0000", 0},
        {"EST5", utc_seconds(2025, 1, 1, 2, 0, 0), "20241231", "210000.250", "-0500", -300},
        {"IST-5:30", utc_seconds(2024, 12, 31, 23, 30, 0), "20250101", "050000.250", "+0530", 330},
        {"IST-5:30", utc_seconds(2024, 2, 28, 20, 0, 0), "20240229", "013000.250", "+0530", 330},
        // An offset of exactly -1 minute stands for "no zone information".
        {"ABC0:01", utc_seconds(2026, 3, 7, 9, 5, 4), "20260307", "090404.250", "     ", -2147483647},
    };
    for (const ZoneCase &c : cases) {
        zone(c.tz);
        // The nanoseconds lie just under 251 milliseconds, so the 250 expected below shows that
        // the fraction is cut and not rounded.
        at(c.utc, 250999999);
        // These arrays are exactly as long as the texts and have no terminating null, so each
        // std::string below is given its length.
        char date[8], time[10], zone_text[5];
        int32_t values[8];
        // The last argument is the size in bytes of one element of values.
        for_date_and_time(date, 8, time, 10, zone_text, 5, values, 4);
        EXPECT_EQ(std::string(date, 8), c.date) << c.tz;
        EXPECT_EQ(std::string(time, 10), c.time) << c.tz;
        EXPECT_EQ(std::string(zone_text, 5), c.zone) << c.tz;
        EXPECT_EQ(values[3], c.offset) << c.tz;
        std::string rebuilt = std::to_string(values[0] * 10000 + values[1] * 100 + values[2]);
        EXPECT_EQ(rebuilt, c.date) << c.tz;
        // Hour, minute and second are packed into one number: 9, 5 and 4 give 90504, which is also
        // what "090504" converts to.
        EXPECT_EQ(values[4] * 10000 + values[5] * 100 + values[6], std::stoi(std::string(c.time, 6))) << c.tz;
        EXPECT_EQ(values[7], 250) << c.tz;
    }
}

TEST_F(DateTimeTest, ValuesInEachKindAndNoneForAnotherKind) {
    zone("EST5");
    at(utc_seconds(2025, 7, 4, 16, 7, 8), 9000000);
    // VALUES has eight elements. The ninth is a guard that must keep its 77.
    int16_t v2[9];
    int64_t v8[9];
    int32_t v4[9];
    std::fill(std::begin(v2), std::end(v2), int16_t{77});
    std::fill(std::begin(v8), std::end(v8), int64_t{77});
    std::fill(std::begin(v4), std::end(v4), 77);
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v2, 2);
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v8, 8);
    // No integer kind has three bytes, so the whole array must stay as it was.
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v4, 3);
    // Universal 16:07:08 is 11:07:08 in EST5, five hours or -300 minutes away, and the 9 is
    // milliseconds.
    const int64_t expected[9] = {2025, 7, 4, -300, 11, 7, 8, 9, 77};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(v2[i], expected[i]) << i;
        EXPECT_EQ(v8[i], expected[i]) << i;  // -300 sign-extended
        EXPECT_EQ(v4[i], 77) << i;
    }
    zone("ABC0:01");
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v2, 2);
    for_date_and_time(nullptr, 0, nullptr, 0, nullptr, 0, v8, 8);
    // The mark for a missing zone is the negated largest value of the kind in use. Cutting the
    // 32-bit mark down to 16 bits would give 1 instead.
    EXPECT_EQ(v2[3], -32767);
    EXPECT_EQ(v8[3], -9223372036854775807LL);
}

TEST_F(DateTimeTest, DateAndTimeStoresNoMoreThanTheArguments) {
    zone("IST-5:30");
    // Local time is 09:05:04 plus 5:30, which makes 14:35:04.
    at(utc_seconds(2026, 3, 7, 9, 5, 4), 0);
    struct Case {
        int32_t date_length, time_length, zone_length;
        const char *date, *time, *zone;
    } cases[] = {
        {4, 6, 3, "2026|##", "143504|##", "+05|##"},
        {0, 0, 0, "|##", "|##", "|##"},
        {-5, 1, 1, "|##", "1|##", "+|##"},
        // Longer arguments keep what follows the texts.
        {10, 12, 7, "20260307##|##", "143504.000##|##", "+0530##|##"},
    };
    for (const Case &c : cases) {
        // Each text is asked for in a call of its own with the other arguments null, so this also
        // checks that every argument may be left out. Unlike the separate date entry, a longer
        // argument is not filled with blanks.
        std::string date = into(c.date_length, [](char *b, int32_t n) {
            for_date_and_time(b, n, nullptr, 0, nullptr, 0, nullptr, 4);
        });
        std::string time = into(c.time_length, [](char *b, int32_t n) {
            for_date_and_time(nullptr, 0, b, n, nullptr, 0, nullptr, 4);
        });
        std::string zone_text = into(c.zone_length, [](char *b, int32_t n) {
            for_date_and_time(nullptr, 0, nullptr, 0, b, n, nullptr, 4);
        });
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(zone_text, c.zone);
    }
}

}  // namespace
