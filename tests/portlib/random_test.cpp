// The four generators against independent references: the standard one
// against two std::linear_congruential_engine components combined, the
// portability one against std::minstd_rand, RAN and RANDU against their
// recurrences; seeds, per-thread state and the portability lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "portlib/vm.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/random.h"
#include "tvkrmd/rtl.h"

namespace {

namespace t = tvkrmd::test;

// The bit pattern fixes the exact double, a little above 2^-31, so results can be compared with
// ==. The largest combined value, 2147483562, still scales to less than 1.
const double kScale = std::bit_cast<double>(0x3E0000000A9FFFFEull);

// The reference standard generator: each component a plain LCG engine.
struct CombinedReference {
    std::linear_congruential_engine<uint32_t, 40014, 0, 2147483563> first;
    std::linear_congruential_engine<uint32_t, 40692, 0, 2147483399> second;
    CombinedReference(uint32_t s1, uint32_t s2) : first(s1), second(s2) {}
    double next() {
        // Each engine returns its state after the step, 1 to 2147483562 and 1 to 2147483398, so
        // the difference can be 0 or negative and must be taken in a signed type.
        int64_t z = static_cast<int64_t>(first()) - static_cast<int64_t>(second());
        // A difference of 0 becomes 2147483562 and the lowest, -2147483397, becomes 165, so z is
        // at least 1 and the result is never 0.
        if (z < 1) z += 2147483562;
        return static_cast<double>(z) * kScale;
    }
};

void put(int32_t s1, int32_t s2) {
    const int32_t seed[2] = {s1, s2};
    for_random_seed_put(seed);
}

TEST(StandardGenerator, TemplateStateAndWorkedValue) {
    // A fresh thread starts from the template state.
    std::thread([] {
        int32_t seed[2];
        for_random_seed_get(seed);
        EXPECT_EQ(seed[0], 2147483562);
        EXPECT_EQ(seed[1], 2147483398);
        // Each component starts one below its modulus, so one step gives modulus minus multiplier:
        // 2147483563 - 40014 = 2147443549 and 2147483399 - 40692 = 2147442707. The difference,
        // 842, times kScale is this value.
        EXPECT_EQ(for_random_number(), 3.9208681943238619e-07);
        CombinedReference reference(2147483562, 2147483398);
        // Drops the reference's first value, which the draw above has already used, so that the
        // second values are compared.
        reference.next();
        EXPECT_EQ(for_random_number(), reference.next());
    }).join();
    // A second new thread begins at the template again. Read after one draw, the seeds are the two
    // stepped components, not the number returned.
    std::thread([] {
        EXPECT_EQ(for_random_number(), 842 * kScale);
        int32_t seed[2];
        for_random_seed_get(seed);
        EXPECT_EQ(seed[0], 2147443549);
        EXPECT_EQ(seed[1], 2147442707);
    }).join();
    EXPECT_EQ(for_random_seed_bit_size(), 64);
}

TEST(StandardGenerator, MatchesTheReferenceOverAMillionSteps) {
    // The seeds are put inside a thread of their own, so the main thread's generator state is left
    // alone.
    std::thread([] {
        for (auto [s1, s2] : {std::pair{2147483562u, 2147483398u}, std::pair{12345u, 67890u}, std::pair{1u, 1u}}) {
            put(static_cast<int32_t>(s1), static_cast<int32_t>(s2));
            CombinedReference reference(s1, s2);
            for (int i = 0; i < 1000000; ++i) {
                double got = for_random_number();
                ASSERT_EQ(got, reference.next()) << "step " << i;
                ASSERT_GT(got, 0.0);
                ASSERT_LT(got, 1.0);
            }
        }
    }).join();
}

TEST(StandardGenerator, SeedsAreFoldedIntoRange) {
    std::thread([] {
        // Seeds are taken as unsigned and reduced by modulus minus 1 into 1..modulus - 1. For -1
        // that is 4294967295 - 2 * 2147483562 = 171 and 4294967295 - 2 * 2147483398 = 499; 0
        // becomes the top of the range.
        struct Case {
            int32_t s1, s2, want1, want2;
        } cases[] = {
            {0, 0, 2147483562, 2147483398},         // the template state
            {-1, -1, 171, 499},                     // reduced twice
            {2147483563, 2147483399, 1, 1},         // reduced once
            {2147483562, 2147483398, 2147483562, 2147483398},
            {5, 7, 5, 7},
        };
        for (const Case &c : cases) {
            put(c.s1, c.s2);
            int32_t seed[2];
            for_random_seed_get(seed);
            EXPECT_EQ(seed[0], c.want1) << c.s1;
            EXPECT_EQ(seed[1], c.want2) << c.s2;
        }
        put(0, 0);
        EXPECT_EQ(for_random_number(), 842 * kScale);
        // A seed from the clock is in range too.
        for_random_seed_put(nullptr);
        int32_t seed[2];
        for_random_seed_get(seed);
        // The clock makes the value unpredictable, so just the range is checked. As unsigned, a
        // negative seed would exceed the upper bound.
        EXPECT_GE(static_cast<uint32_t>(seed[0]), 1u);
        EXPECT_LE(static_cast<uint32_t>(seed[0]), 2147483562u);
        EXPECT_GE(static_cast<uint32_t>(seed[1]), 1u);
        EXPECT_LE(static_cast<uint32_t>(seed[1]), 2147483398u);
    }).join();
}

TEST(StandardGenerator, ThreadsHaveTheirOwnStateInThreadedMode) {
    std::vector<double> a, b;
    auto draw = [](std::vector<double> *out) {
        for (int i = 0; i < 1000; ++i) out->push_back(for_random_number());
    };
    std::thread ta(draw, &a), tb(draw, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0], 842 * kScale);
}

TEST(StandardGenerator, OneProcessWideStateInOtherModes) {
    // The reentrancy setting holds for the whole process, so it is changed in a child, where later
    // tests cannot see it.
    t::ChildResult r = t::run_in_child([] {
        int32_t none = 0;
        for_set_reentrancy(&none);
        CombinedReference reference(2147483562, 2147483398);
        std::vector<double> expected;
        for (int i = 0; i < 4; ++i) expected.push_back(reference.next());
        double first = for_random_number();
        double second = 0;
        // Joining before the third draw fixes the order: this thread must get the second value of
        // the sequence and the main thread then the third.
        std::thread([&] { second = for_random_number(); }).join();
        double third = for_random_number();
        if (first != expected[0] || second != expected[1] || third != expected[2]) std::_Exit(3);
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(StandardGenerator, AThreadWithoutItsBlockGetsTheMemoryReport) {
    t::ChildResult r = t::run_in_child([] {
        std::thread([] {
            // The failure is armed inside the new thread, before its first draw, because that draw
            // is what needs the thread's state block. The error ends the process, hence the child.
            tvkrmd::rtl::vm_fail_next(1);
            for_random_number();
        }).join();
    });
    EXPECT_EQ(r.exit_code, t::severe_exit_code(41));
    EXPECT_NE(r.err.find("forrtl: severe (41): insufficient virtual memory"), std::string::npos) << r.err;
}

TEST(Ran, FollowsItsRecurrence) {
    uint32_t seed = 0, reference = 0;
    for (int i = 0; i < 100000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. From seed 0 the first step gives 1, whose top 24
        // bits are 0, so x is 0; the second gives 69070 and x = 269 / 16777216.
        reference = reference * 69069u + 1u;
        double x = for_ran_(&seed);
        ASSERT_EQ(seed, reference);
        ASSERT_EQ(x, static_cast<double>(reference >> 8) / 16777216.0);
        ASSERT_LT(x, 1.0);
    }
}

// The product is formed in double and rounded to single once. The factor is slightly above 2^-31,
// so v near 2^31 can give 1.0, which callers cap with std::min.
float randu_reference(uint32_t v) { return static_cast<float>(v * std::bit_cast<double>(0x3E000000018D4EBCull)); }

TEST(Randu, StepsAndTheZeroSeedBranch) {
    // The multiplicative step is used when i2 is not 0: seed 1 gives 65539, so i1 = 1 and i2 = 3.
    // With i2 = 0 a multiplication would leave the low half at 0, so i1 goes up by one and i2
    // becomes 3.
    struct Case {
        int16_t i1, i2;
        uint32_t v;  // the new (i1 << 16) | i2
    } cases[] = {
        {0, 1, 65539u},
        {0x1234, 0x5678, (0x12345678u * 65539u) & 0x7FFFFFFFu},
        {5, 0, 0x60003u},                              // next multiple of 65536, plus 3
        {-1, -1, (0xFFFFFFFFu * 65539u) & 0x7FFFFFFFu},
        {0x7FFE, 0, 0x7FFF0003u},
        {0x7FFF, 0, 0x00000003u},                      // masked like the other branch
        {-2, 0, 0x7FFF0003u},
    };
    for (const Case &c : cases) {
        int16_t i1 = c.i1, i2 = c.i2;
        // Starts outside the valid range, so a result that is never stored fails the check for x
        // >= 0.
        float x = -1;
        for_randu_(&i1, &i2, &x);
        EXPECT_EQ(static_cast<uint16_t>(i1), c.v >> 16) << c.i1 << "," << c.i2;
        EXPECT_EQ(static_cast<uint16_t>(i2), c.v & 0xFFFF) << c.i1 << "," << c.i2;
        EXPECT_EQ(x, std::min(randu_reference(c.v), std::bit_cast<float>(0x3F7FFFFFu)));
        EXPECT_GE(x, 0.0f);
        EXPECT_LT(x, 1.0f);
        int16_t j1 = c.i1, j2 = c.i2;
        // The function form must return the same number and step its own copy of the seeds
        // identically.
        EXPECT_EQ(for_iran2_(&j1, &j2), x);
        EXPECT_EQ(j1, i1);
        EXPECT_EQ(j2, i2);
    }
}

// The seed pair whose multiplicative step lands on v (65539 is odd, so it
// has an inverse modulo 2^31).
std::pair<int16_t, int16_t> seeds_landing_on(uint32_t v) {
    uint32_t inverse = 65539u;
    // Newton's iteration modulo 2^32: an odd number is its own inverse to 3 bits and each round
    // doubles that, 3, 6, 12, 24, 48, so five rounds are ample.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 65539u * inverse;
    uint32_t before = (v * inverse) & 0x7FFFFFFFu;
    return {static_cast<int16_t>(before >> 16), static_cast<int16_t>(before & 0xFFFF)};
}

TEST(Randu, StaysBelowOneAtTheTopOfItsRange) {
    // Near 2^31 the scaled value rounds up to 1.0 in single precision; the
    // result is then the largest value below 1.
    const float below_one = std::bit_cast<float>(0x3F7FFFFFu);
    // All four values are odd, so the seed before them is odd and i2 cannot be 0. The first two
    // round to 1.0 and are capped; the last two are not.
    for (uint32_t v : {0x7FFFFFFFu, 0x7FFFFFC1u, 0x7FFFFF01u, 0x40000001u}) {
        auto [i1, i2] = seeds_landing_on(v);
        ASSERT_NE(i2, 0);
        float x = 0;
        for_randu_(&i1, &i2, &x);
        ASSERT_EQ((static_cast<uint32_t>(static_cast<uint16_t>(i1)) << 16) | static_cast<uint16_t>(i2), v);
        EXPECT_EQ(x, std::min(randu_reference(v), below_one)) << std::hex << v;
        EXPECT_LT(x, 1.0f) << std::hex << v;
    }
    std::mt19937 random(1);
    for (int k = 0; k < 200000; ++k) {
        int16_t a = static_cast<int16_t>(random()), b = static_cast<int16_t>(random());
        float x = 0;
        for_randu_(&a, &b, &x);
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
    }
}

TEST(PortableGenerator, MatchesMinstdRand) {
    // The first loop needs the generator in its initial state, which other tests in this process
    // may have changed. The exit codes 3, 4 and 5 tell which loop failed.
    t::ChildResult r = t::run_in_child([] {
        std::minstd_rand reference;  // seed 1, the initial seed
        for (int i = 0; i < 1000000; ++i)
            if (static_cast<uint32_t>(_FFirand()) != reference()) std::_Exit(3);
        _FFsetseed(987654321);
        std::minstd_rand again(987654321);
        for (int i = 0; i < 1000; ++i) {
            // Multiplied by the rounded reciprocal; a division could differ in the last bit, and
            // the comparison is exact.
            double expected = static_cast<double>(again()) * (1.0 / 2147483647.0);
            if (_FFdrand() != expected) std::_Exit(4);
        }
        _FFsetseed(42);
        std::minstd_rand third(42);
        for (int i = 0; i < 1000; ++i) {
            float expected = static_cast<float>(static_cast<int32_t>(third())) * 0x1p-31f;
            if (_FFfrand() != expected) std::_Exit(5);
        }
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(PortableGenerator, SeedsZeroAndFixedPointsActAsMinusOne) {
    // -1 is 2147483646 modulo 2^31 - 1.
    std::minstd_rand reference(2147483646u);
    const uint32_t first = reference();
    // Except for -1, these are multiples of 2^31 - 1, from which a purely multiplicative step
    // would give 0 for ever.
    for (int32_t seed : {0, -1, 2147483647, -2147483647}) {
        _FFsetseed(seed);
        EXPECT_EQ(static_cast<uint32_t>(_FFirand()), first) << seed;
        EXPECT_NE(_FFirand(), _FFirand()) << seed;  // not stuck
        _FFsetseed(seed);
        EXPECT_LT(_FFdrand(), 1.0) << seed;
    }
}

TEST(PortableGenerator, SetGetAndReset) {
    _FFsetseed(1234);
    EXPECT_EQ(_FFgetseed(), 1234);
    int32_t a = _FFirand(), b = _FFirand();
    // The seed read back is the generator's current state, which is also the last value drawn.
    EXPECT_EQ(_FFgetseed(), b);
    // Reset returns to the seed last set, 1234 here, not to the initial seed 1.
    _FFresetseed();
    EXPECT_EQ(_FFgetseed(), 1234);
    EXPECT_EQ(_FFirand(), a);
}

TEST(PortableGenerator, ThreadsShareOneSerializedSequence) {
    // Every value of the sequence is drawn exactly once, whichever thread
    // draws it: no step is lost or repeated.
    constexpr int kThreads = 8, kDraws = 20000;
    _FFsetseed(7);
    // The outer vector is sized before the threads start and each thread appends to its own
    // element, so the test needs no lock.
    std::vector<std::vector<int32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&drawn, k] {
            for (int i = 0; i < kDraws; ++i) drawn[k].push_back(_FFirand());
        });
    for (auto &th : threads) th.join();
    // The 160000 draws are far fewer than the period, so the expected values are all different and
    // a repeated step shows up as a duplicate.
    std::multiset<int32_t> all;
    for (const auto &v : drawn) all.insert(v.begin(), v.end());
    std::minstd_rand reference(7);
    std::multiset<int32_t> expected;
    for (int i = 0; i < kThreads * kDraws; ++i) expected.insert(static_cast<int32_t>(reference()));
    EXPECT_EQ(all, expected);
}

}  // namespace
