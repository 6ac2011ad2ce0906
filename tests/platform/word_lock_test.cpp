// Word locks: the states of the word, sleeping waiters, the wake-up of
// several waiters in turn, and words shared with a holder that wakes nobody.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/platform.hpp"

namespace p = tvkrmd::platform;
using namespace std::chrono_literals;

namespace {

constexpr int32_t kForeign = 1;  // a holder of the caller's own that wakes nobody

int32_t word_of(const volatile int32_t &word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }
int32_t my_mark() { return p::word_lock_mark(p::current_thread_id()); }

// Takes the lock as a thread that may sleep does.
void take(volatile int32_t *word) {
    if (!p::word_lock_try(word, my_mark())) {
        ASSERT_EQ(p::word_lock_wait(word, my_mark()), p::WordWait::Taken);
    }
}

std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Waits until the word shows sleepers and then some more, so that the
// threads that marked it are most likely in the kernel by now.
void await_sleepers(const volatile int32_t &word) {
    while (!p::word_lock_has_sleepers(word_of(word))) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
}

// A hang is the failure these tests look for: end the process with a message
// rather than wait for the harness's time-out.
void within(std::chrono::seconds limit, const std::atomic<int> &done, int expected, const char *what) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (done.load() < expected) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "word lock test hung: %s (%d of %d done)\n", what, done.load(), expected);
            std::_Exit(3);
        }
        std::this_thread::sleep_for(1ms);
    }
}

TEST(WordLock, StatesOfTheWord) {
    const uint32_t me = p::current_thread_id();
    const int32_t mine = p::word_lock_mark(me), theirs = p::word_lock_mark(me + 1);
    EXPECT_EQ(p::word_lock_holder(mine), me);
    EXPECT_EQ(p::word_lock_holder(mine | p::kWordLockWaiters), me);
    EXPECT_EQ(p::word_lock_holder(kForeign), 0u);
    EXPECT_FALSE(p::word_lock_has_sleepers(mine));
    EXPECT_TRUE(p::word_lock_has_sleepers(theirs | p::kWordLockWaiters));

    struct Case {
        const char *name;
        int32_t before;
        bool try_takes;
        int32_t after_try;
        bool wait_sleeps;  // word_lock_wait would sleep: not called here
        p::WordWait wait_result;
        int32_t after_wait;
    };
    const Case cases[] = {
        {"free", 0, true, mine, false, p::WordWait::Taken, mine | p::kWordLockWaiters},
        {"spin holder", kForeign, false, kForeign, false, p::WordWait::Foreign, kForeign},
        {"other foreign value", 4, false, 4, false, p::WordWait::Foreign, 4},
        {"held by the caller", mine, false, mine, false, p::WordWait::Own, mine},
        {"held by the caller, sleepers", mine | 3, false, mine | 3, false, p::WordWait::Own, mine | 3},
        {"held by another", theirs, false, theirs, true, p::WordWait::Taken, 0},
        {"held by another, sleepers", theirs | 3, false, theirs | 3, true, p::WordWait::Taken, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        volatile int32_t word = c.before;
        EXPECT_EQ(p::word_lock_try(&word, mine), c.try_takes);
        EXPECT_EQ(word_of(word), c.after_try);
        if (!c.wait_sleeps) {
            word = c.before;
            EXPECT_EQ(p::word_lock_wait(&word, mine), c.wait_result);
            EXPECT_EQ(word_of(word), c.after_wait);
        }
        // Every holder frees the word the same way.
        p::word_lock_release(&word);
        EXPECT_EQ(word_of(word), p::kWordLockFree);
    }
}

TEST(WordLock, WaiterSleepsWhileTheHolderKeepsTheLock) {
    volatile int32_t word = 0;
    ASSERT_TRUE(p::word_lock_try(&word, my_mark()));
    std::atomic<bool> released{false};
    std::atomic<int> done{0};
    bool took_after_release = false;
    std::chrono::nanoseconds cpu{};
    std::thread waiter([&] {
        auto start = thread_cpu_time();
        take(&word);
        cpu = thread_cpu_time() - start;
        took_after_release = released.load();
        p::word_lock_release(&word);
        done = 1;
    });
    await_sleepers(word);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(done.load(), 0) << "the waiter does not get a held lock";
    released = true;
    p::word_lock_release(&word);
    within(20s, done, 1, "waiter never woke");
    waiter.join();
    EXPECT_TRUE(took_after_release);
    EXPECT_LT(cpu, 100ms) << "a waiter sleeps instead of spinning through the hold";
    EXPECT_EQ(word_of(word), p::kWordLockFree);
}

TEST(WordLock, EverySleeperGetsTheLockInTurn) {
    for (int waiters : {1, 2, 6}) {
        SCOPED_TRACE(waiters);
        volatile int32_t word = 0;
        ASSERT_TRUE(p::word_lock_try(&word, my_mark()));
        std::atomic<int> done{0}, inside{0}, overlaps{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < waiters; ++i)
            threads.emplace_back([&] {
                take(&word);
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                std::this_thread::sleep_for(2ms);
                inside.fetch_sub(1);
                p::word_lock_release(&word);
                done.fetch_add(1);
            });
        await_sleepers(word);
        p::word_lock_release(&word);
        within(20s, done, waiters, "a sleeper was never woken");
        for (auto &t : threads) t.join();
        EXPECT_EQ(overlaps.load(), 0);
        EXPECT_EQ(word_of(word), p::kWordLockFree);
    }
}

// Threads that sleep share the word with one that takes it as a foreign
// holder (as the bounded spin does). The sleepers spin on the foreign holder
// and pass the wake-up on when they give up, so nobody is left asleep on a
// free word.
TEST(WordLock, SleepersAndAForeignHolderShareAWord) {
    volatile int32_t word = 0;
    long counter = 0;
    std::atomic<int> done{0}, inside{0}, overlaps{0};
    constexpr int kRounds = 20000;
    auto enter = [&] {
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        ++counter;
        inside.fetch_sub(1);
    };
    auto sleeper = [&] {
        for (int i = 0; i < kRounds; ++i) {
            // After the first try only word_lock_wait takes the word: it
            // keeps the sleepers mark for the threads behind.
            const int32_t mark = my_mark();
            if (!p::word_lock_try(&word, mark))
                while (p::word_lock_wait(&word, mark) != p::WordWait::Taken) std::this_thread::yield();
            enter();
            p::word_lock_release(&word);
        }
        done.fetch_add(1);
    };
    auto foreign = [&] {
        for (int i = 0; i < kRounds; ++i) {
            int32_t expected = 0;
            while (!__atomic_compare_exchange_n(&word, &expected, kForeign, false, __ATOMIC_ACQUIRE,
                                                __ATOMIC_RELAXED)) {
                expected = 0;
                std::this_thread::yield();
            }
            enter();
            p::word_lock_release(&word);
        }
        done.fetch_add(1);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) threads.emplace_back(sleeper);
    threads.emplace_back(foreign);
    within(60s, done, 4, "a thread stayed asleep");
    for (auto &t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, 4L * kRounds);
    EXPECT_EQ(word_of(word), p::kWordLockFree);
}

TEST(ThreadId, KnownOnlyOnceAskedFor) {
    uint32_t known_before = 1, known_after = 0, asked = 0;
    std::thread fresh([&] {
        known_before = p::known_thread_id();
        asked = p::current_thread_id();
        known_after = p::known_thread_id();
    });
    fresh.join();
#if defined(_WIN32) && defined(__i386__)
    // The thread's environment block holds the id from the start.
    EXPECT_EQ(known_before, asked) << "known without asking";
#else
    EXPECT_EQ(known_before, 0u) << "a new thread has not asked yet";
#endif
    EXPECT_NE(asked, 0u);
    EXPECT_EQ(known_after, asked);
}

}  // namespace
