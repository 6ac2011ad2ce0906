// SYSTEM_CLOCK in every kind: rates, the maximum the count reaches, the
// wrap to 0 and elapsed times across it, at fixed clock readings.
#include "clock_fixture.hpp"
#include "tvkrmd/datetime.h"

namespace {

using SystemClockTest = tvkrmd::test::ClockFixture;

struct KindCase {
    int32_t kind;
    int64_t rate, maximum, period_seconds;
};
// The maximum is rate times period minus 1: 1000 * 32 - 1 = 31999 and 10000 * 214748 - 1 =
// 2147479999, which still fits 32 bits.
const KindCase kKinds[] = {{2, 1000, 31999, 32}, {4, 10000, 2147479999, 214748}};

TEST_F(SystemClockTest, RateMaximumAndOtherKinds) {
    for (const KindCase &k : kKinds) {
        EXPECT_EQ(for_system_clock_rate(k.kind), k.rate);
        EXPECT_EQ(for_system_clock_max(k.kind), k.maximum);
    }
    EXPECT_EQ(for_system_clock_rate(8), 1000000);
    EXPECT_EQ(for_system_clock_max(8), 9223372036854775807LL);
    // Kinds without a clock answer 0 instead of failing.
    for (int32_t kind : {0, 1, 3, 16}) {
        EXPECT_EQ(for_system_clock_count(kind), 0);
        EXPECT_EQ(for_system_clock_max(kind), 0);
    }
}

TEST_F(SystemClockTest, CountReachesItsMaximumThenWrapsToZero) {
    for (const KindCase &k : kKinds) {
        // The first multiple of the period after 1700000000. That time is itself a multiple of 32,
        // so for kind 2 the wrap is at 1700000032.
        int64_t wrap = 1700000000 / k.period_seconds * k.period_seconds + k.period_seconds;
        at(wrap - 1, 999999999);
        EXPECT_EQ(for_system_clock_count(k.kind), k.maximum) << k.kind;
        at(wrap, 0);
        EXPECT_EQ(for_system_clock_count(k.kind), 0) << k.kind;
        // Elapsed time across the wrap, modulo maximum + 1: 1.5 s here.
        at(wrap - 1, 0);
        int64_t before = for_system_clock_count(k.kind);
        at(wrap, 500000000);
        int64_t after = for_system_clock_count(k.kind);
        // For kind 2, before is 31000 and after is 500: (500 - 31000 + 32000) % 32000 = 1500.
        // Without the added period the difference would be negative.
        int64_t elapsed = (after - before + k.maximum + 1) % (k.maximum + 1);
        EXPECT_EQ(elapsed, k.rate * 3 / 2) << k.kind;
    }
}

TEST_F(SystemClockTest, KindTwoWrapsEveryThirtyTwoSeconds) {
    at(1700000000, 123000000);
    int64_t first = for_system_clock_count(2);
    at(1700000000 + 32, 123000000);
    EXPECT_EQ(for_system_clock_count(2), first);
    at(1700000000 + 5, 124999999);
    // Fractions of a count are cut, not rounded: 124999999 ns is 124 ms, so the counts are 5124
    // and 123.
    EXPECT_EQ((for_system_clock_count(2) - first + 32000) % 32000, 5001);
}

TEST_F(SystemClockTest, KindEightCountsMicrosecondsSince1970) {
    at(1700000000, 123456789);
    EXPECT_EQ(for_system_clock_count(8), 1700000000LL * 1000000 + 123456);
    // Past 2038: the seconds are not cut to 32 bits.
    at(4102444800LL, 0);
    EXPECT_EQ(for_system_clock_count(8), 4102444800LL * 1000000);
}

TEST_F(SystemClockTest, TheRealClockAdvances) {
    int64_t before = for_system_clock_count(8);
    int64_t after = before;
    // Polls until the count changes; the bound ends the test with a failure if the clock stands
    // still.
    for (int i = 0; i < 1000000 && after == before; ++i) after = for_system_clock_count(8);
    EXPECT_GT(after, before);
}

}  // namespace
