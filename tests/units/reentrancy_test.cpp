// Reentrancy mode, the bounded spin, lock objects, run-once and the
// per-thread block.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "forrtl/reentrancy.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/rtl.h"

namespace tvkrmd::rtl {
namespace {

// Every test leaves the process in the default threaded mode.
class Reentrancy : public ::testing::Test {
protected:
    void TearDown() override {
        int32_t threaded = kModeThreaded;
        for_set_reentrancy(&threaded);
    }
};

TEST_F(Reentrancy, SetReturnsPreviousModeAndThreeOrNonModesOnlyQuery) {
    struct Step {
        int32_t request;
        int32_t returned;
        int32_t mode_after;
    };
    const Step steps[] = {
        {3, 2, 2},   // initial mode is threaded; 3 queries
        {1, 2, 1},   {3, 1, 1}, {0, 1, 0}, {3, 0, 0},
        {7, 0, 0},   // not a mode: nothing changes
        {-1, 0, 0},  {2, 0, 2}, {3, 2, 2},
    };
    for (const Step &s : steps) {
        int32_t request = s.request;
        EXPECT_EQ(for_set_reentrancy(&request), s.returned) << "request " << s.request;
        EXPECT_EQ(reentrancy_mode(), s.mode_after) << "request " << s.request;
        EXPECT_EQ(request, s.request) << "the argument is not written";
    }
    EXPECT_EQ(for_set_reentrancy(nullptr), 2);
}

TEST_F(Reentrancy, SpinTakesAFreeWordAndGivesUpOnAHeldOneInBoundedTime) {
    volatile int32_t word = 0;
    EXPECT_EQ(spin_lock(&word), kSuccess);
    EXPECT_EQ(word, 1);

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(spin_lock(&word), kStatusContention);
    EXPECT_EQ(fortran_number(kStatusContention), 152u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(word, 1) << "the holder keeps the word";
}

TEST_F(Reentrancy, SpinSucceedsWhenTheHolderLetsGoWithinTheBudget) {
    volatile int32_t word = 1;
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        platform::interlocked_exchange(&word, 0);
    });
    status_t st = kStatusContention;
    // The budget is a number of attempts, not a time: try a few rounds.
    for (int round = 0; round < 1000 && st != kSuccess; ++round) st = spin_lock(&word);
    holder.join();
    EXPECT_EQ(st, kSuccess);
}

TEST_F(Reentrancy, FailedTakeLeavesTheLockFreeForOthers) {
    Lock lock{};
    lock.mutex = platform::create_mutex();
    lock.lock_word = 1;  // held by something that does not let go
    EXPECT_EQ(lock_take(&lock, true), kStatusContention);
    // The mutex was given back: another thread can take the lock once the
    // word is free.
    lock.lock_word = 0;
    std::atomic<bool> taken{false};
    std::thread other([&] {
        if (lock_take(&lock, true) == kSuccess) {
            taken = true;
            lock_release(&lock, true);
        }
    });
    other.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(lock.lock_word, 0);
    platform::close_mutex(lock.mutex);
}

TEST_F(Reentrancy, LockSerialisesThreadsInEveryMode) {
    for (int32_t mode : {kModeNone, kModeAsync, kModeThreaded}) {
        int32_t m = mode;
        for_set_reentrancy(&m);
        Lock lock{};
        lock.mutex = platform::create_mutex();  // waited on in threaded mode only
        int inside = 0, overlaps = 0, failures = 0;
        long total = 0;
        auto body = [&] {
            for (int i = 0; i < 2000; ++i) {
                if (lock_take(&lock, true) != kSuccess) {
                    __atomic_add_fetch(&failures, 1, __ATOMIC_RELAXED);
                    continue;
                }
                if (++inside != 1) ++overlaps;
                ++total;
                --inside;
                lock_release(&lock, true);
            }
        };
        std::thread a(body), b(body);
        a.join();
        b.join();
        EXPECT_EQ(overlaps, 0) << "mode " << mode;
        EXPECT_EQ(total + failures, 4000) << "mode " << mode;
        if (mode == kModeThreaded) {
            EXPECT_EQ(failures, 0);
        }
        platform::close_mutex(lock.mutex);
    }
}

// A thread that takes a lock it holds (a second STOP from inside the first)
// must not sleep on itself: it gets 152 after the bounded spin, as a spin
// lock would give it, and the lock stays with the first take.
TEST_F(Reentrancy, TakingALockTheThreadHoldsFailsInsteadOfWaitingOnItself) {
    test::ChildOptions options;
    options.timeout_seconds = 20;
    auto result = test::run_in_child(
        [] {
            Lock lock{};
            lock.mutex = platform::create_mutex();
            int failures = 0;
            if (lock_take(&lock, true) != kSuccess) failures |= 1;
            if (lock_take(&lock, true) != kStatusContention) failures |= 2;
            std::atomic<bool> taken{false};
            std::thread other([&] {
                if (lock_take(&lock, true) == kSuccess) {
                    taken = true;
                    lock_release(&lock, true);
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (taken) failures |= 4;  // still held by the first take
            lock_release(&lock, true);
            other.join();
            if (!taken) failures |= 8;
            std::_Exit(failures);
        },
        options);
    EXPECT_EQ(result.signal, 0) << "the child hung or crashed";
    EXPECT_EQ(result.exit_code, 0);
}

// Every holder frees a lock the same way, so a mode change while a lock is
// held neither leaves it taken nor loses a waiter.
TEST_F(Reentrancy, ModeChangeWhileALockIsHeldStillFreesIt) {
    struct Case {
        int32_t take_mode, release_mode;
    };
    const Case cases[] = {{kModeThreaded, kModeNone},
                          {kModeNone, kModeThreaded},
                          {kModeAsync, kModeThreaded},
                          {kModeThreaded, kModeAsync}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.take_mode << " -> " << c.release_mode);
        Lock lock{};
        lock.mutex = platform::create_mutex();
        int32_t m = c.take_mode;
        for_set_reentrancy(&m);
        ASSERT_EQ(lock_take(&lock, true), kSuccess);
        EXPECT_NE(lock.lock_word, 0);
        m = c.release_mode;
        for_set_reentrancy(&m);
        lock_release(&lock, true);
        EXPECT_EQ(lock.lock_word, 0);
        status_t other = kStatusContention;
        std::thread t([&] {
            other = lock_take(&lock, true);
            if (other == kSuccess) lock_release(&lock, true);
        });
        t.join();
        EXPECT_EQ(other, kSuccess);
        EXPECT_EQ(lock.lock_word, 0);
        platform::close_mutex(lock.mutex);
    }
}

// Two threads sleep on a lock; the word then goes to a holder that wakes
// nobody (a spin taker slipping in at the release). The woken thread spins on
// it and gives up with 152; the other must not stay asleep on a word nobody
// will wake it from.
TEST_F(Reentrancy, WaiterGivingUpOnASpinHolderPassesTheWakeUpOn) {
    Lock lock{};
    lock.mutex = platform::create_mutex();
    ASSERT_EQ(lock_take(&lock, false), kSuccess);
    std::atomic<int> failed{0}, done{0};
    auto waiter = [&] {
        status_t st = lock_take(&lock, false);
        if (st == kSuccess)
            lock_release(&lock, false);
        else if (st == kStatusContention)
            failed.fetch_add(1);
        done.fetch_add(1);
    };
    std::thread a(waiter), b(waiter);
    while (!platform::word_lock_has_sleepers(__atomic_load_n(&lock.lock_word, __ATOMIC_SEQ_CST)))
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both asleep by now, most likely
    // Release and a spin taker's take in one step, then the release's wake-up.
    __atomic_store_n(&lock.lock_word, kSpinTaken, __ATOMIC_SEQ_CST);
    platform::word_lock_wake(&lock.lock_word);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (failed.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(failed.load(), 1) << "the woken waiter gives up on the spin holder";
    platform::word_lock_release(&lock.lock_word);  // the spin holder leaves: wakes nobody
    while (done.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(done.load(), 2) << "a waiter was left asleep";
    if (done.load() < 2) {
        std::fprintf(stderr, "waiter left asleep on a free lock\n");
        std::_Exit(3);
    }
    a.join();
    b.join();
    EXPECT_EQ(lock.lock_word, 0);
    platform::close_mutex(lock.mutex);
}

#ifndef _WIN32
bool sigint_blocked_here() {
    sigset_t now;
    sigemptyset(&now);
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGABRT) == 1;
}

void probe_handler(int) {}
#endif

#ifndef _WIN32
TEST_F(Reentrancy, HeldLocksBlockInterruptsInTheHoldingThreadOnly) {
    struct sigaction mine {}, seen{};
    mine.sa_handler = probe_handler;
    sigemptyset(&mine.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGINT, &mine, &previous), 0);

    struct Case {
        int32_t mode;
        bool touch_signals;
        bool blocked;
    };
    const Case cases[] = {
        {kModeThreaded, true, true}, {kModeAsync, true, true},
        {kModeNone, true, false},    {kModeThreaded, false, false},  // direct slots
    };
    for (const Case &c : cases) {
        int32_t m = c.mode;
        for_set_reentrancy(&m);
        ASSERT_FALSE(sigint_blocked_here());
        // A thread started before the lock is taken (new threads inherit
        // the creator's mask) looks at its own mask while the lock is held.
        std::atomic<int> phase{0};
        bool other_blocked = true;
        std::thread other([&] {
            while (phase.load() == 0) std::this_thread::yield();
            other_blocked = sigint_blocked_here();
            phase = 2;
        });
        Lock outer{}, inner{};
        ASSERT_EQ(lock_take(&outer, c.touch_signals), kSuccess);
        ASSERT_EQ(lock_take(&inner, c.touch_signals), kSuccess);
        EXPECT_EQ(sigint_blocked_here(), c.blocked) << "mode " << c.mode;
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        other.join();
        EXPECT_FALSE(other_blocked) << "other threads keep their mask";
        lock_release(&inner, c.touch_signals);
        EXPECT_EQ(sigint_blocked_here(), c.blocked) << "still inside the outer lock";
        lock_release(&outer, c.touch_signals);
        EXPECT_FALSE(sigint_blocked_here()) << "mode " << c.mode;
        // The process-wide disposition is never touched.
        ASSERT_EQ(sigaction(SIGINT, nullptr, &seen), 0);
        EXPECT_EQ(seen.sa_handler, probe_handler);
    }
    sigaction(SIGINT, &previous, nullptr);
}
#else
TEST_F(Reentrancy, HeldLocksBlockInterruptsInTheHoldingThreadOnly) {
    GTEST_SKIP() << "needs POSIX signal masks";
}
#endif

std::atomic<int> g_once_calls{0};
std::atomic<bool> g_once_finished{false};
void slow_once_function() {
    g_once_calls.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_once_finished = true;
}

TEST_F(Reentrancy, OnceRunsTheFunctionOnceAndLatecomersWaitForIt) {
    g_once_calls = 0;
    g_once_finished = false;
    OnceGuard guard{};
    std::atomic<int> saw_unfinished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            once(&guard, slow_once_function);
            if (!g_once_finished) saw_unfinished.fetch_add(1);
        });
    for (auto &t : threads) t.join();
    once(&guard, slow_once_function);
    EXPECT_EQ(g_once_calls, 1);
    EXPECT_EQ(saw_unfinished, 0);
    EXPECT_EQ(guard.lock_word, 0);
}

TEST_F(Reentrancy, ThreadBlockIsMadeOnFirstUseOnlyAndFreedWhenTheThreadEnds) {
    int32_t before = live_thread_blocks();
    std::thread idle([] {});
    idle.join();
    EXPECT_EQ(live_thread_blocks(), before) << "a thread without I/O gets no block";

    ThreadBlock *first = nullptr, *second = nullptr, *other = nullptr;
    int32_t during = 0;
    std::thread user([&] {
        ASSERT_EQ(thread_block(&first), kSuccess);
        ASSERT_EQ(thread_block(&second), kSuccess);
        during = live_thread_blocks();
        std::thread nested([&] { ASSERT_EQ(thread_block(&other), kSuccess); });
        nested.join();
    });
    user.join();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "the same block on every call";
    EXPECT_NE(first, other) << "each thread has its own block";
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(live_thread_blocks(), before) << "freed at thread end";
}

TEST_F(Reentrancy, NewThreadBlockInheritsOnlyTheGeneratorState) {
    int32_t async = kModeAsync;
    for_set_reentrancy(&async);
    ThreadBlock *global = nullptr;
    ASSERT_EQ(thread_block(&global), kSuccess);
    ThreadBlock saved = *global;
    global->random_state[0] = 0x12345678u;
    global->random_state[1] = 0x9ABCDEF0u;
    global->internal_stack = reinterpret_cast<Lub *>(global);  // any non-null head
    global->last_error[0] = 0xC0000018u;
    int32_t threaded = kModeThreaded;
    for_set_reentrancy(&threaded);

    ThreadBlock copy{};
    std::thread t([&] {
        ThreadBlock *own = nullptr;
        ASSERT_EQ(thread_block(&own), kSuccess);
        copy = *own;
    });
    t.join();
    *global = saved;
    EXPECT_EQ(copy.random_state[0], 0x12345678u);
    EXPECT_EQ(copy.random_state[1], 0x9ABCDEF0u);
    EXPECT_EQ(copy.internal_stack, nullptr) << "another thread's internal files are not inherited";
    EXPECT_EQ(copy.last_error[0], 0u);
}

TEST_F(Reentrancy, ModesBelowThreadedShareTheGlobalBlock) {
    for (int32_t mode : {kModeNone, kModeAsync}) {
        int32_t m = mode;
        for_set_reentrancy(&m);
        int32_t before = live_thread_blocks();
        ThreadBlock *here = nullptr, *there = nullptr;
        ASSERT_EQ(thread_block_lock(&here), kSuccess);
        thread_block_unlock(here);
        std::thread t([&] { ASSERT_EQ(thread_block(&there), kSuccess); });
        t.join();
        EXPECT_EQ(here, there) << "mode " << mode;
        EXPECT_EQ(here->random_state[0], 0x7FFFFFAAu);
        EXPECT_EQ(here->random_state[1], 0x7FFFFF06u);
        EXPECT_EQ(live_thread_blocks(), before);
    }
}

}  // namespace
}  // namespace tvkrmd::rtl
