// Mutexes, interlocked operations, thread ids, thread-local slots and the
// interrupt mask.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;

namespace {

// The counter is read while the mutex is held twice and written after one release. If that first
// release already freed the mutex, another thread could get in between the read and the write,
// updates would be lost and the sum would fall short of 4 * 20000.
TEST(Mutex, RecursiveAndExclusive) {
    p::Mutex *m = p::create_mutex();
    ASSERT_NE(m, nullptr);
    long counter = 0;  // plain: only the mutex protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                p::wait_mutex(m);
                p::wait_mutex(m);  // the owner may take it again
                long seen = counter;
                p::release_mutex(m);
                counter = seen + 1;
                p::release_mutex(m);
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    // The mutex is closed only after the joins, when no thread can still use it.
    p::close_mutex(m);
}

TEST(Interlocked, ReturnValues) {
    volatile int32_t word = 5;
    EXPECT_EQ(p::interlocked_exchange(&word, 9), 5);
    EXPECT_EQ(word, 9);
    // The returned value is the one found before the call, whether or not the exchange took place,
    // so comparing it with the comparand tells the caller if it did.
    struct Case {
        int32_t initial, exchange, comparand, returned, after;
    } cases[] = {
        {9, 1, 9, 9, 1},     // equal: exchanged
        {9, 1, 8, 9, 9},     // different: unchanged
        {-1, 0, -1, -1, 0},  // negative values compare as such
    };
    for (const auto &c : cases) {
        word = c.initial;
        EXPECT_EQ(p::interlocked_compare_exchange(&word, c.exchange, c.comparand), c.returned);
        EXPECT_EQ(word, c.after);
    }
    word = 0x7FFFFFFF;
    // Unlike the exchanges, the addition returns the new value.
    EXPECT_EQ(p::interlocked_add(&word, 1), INT32_MIN);  // wraps like the hardware
    EXPECT_EQ(p::interlocked_add(&word, -1), 0x7FFFFFFF);
}

// Checks two uses at once: total depends on the addition alone, while guarded is a plain variable
// protected by a spin lock built from the exchange. The thread that gets 0 back has taken the
// lock; one that gets 1 has changed nothing and tries again. Both sums must reach 8 * 20000.
TEST(Interlocked, AtomicUnderContention) {
    volatile int32_t total = 0;
    volatile int32_t lock_word = 0;
    long guarded = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                p::interlocked_add(&total, 1);
                while (p::interlocked_exchange(&lock_word, 1) != 0) p::yield();
                ++guarded;
                p::interlocked_exchange(&lock_word, 0);
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(total, 160000);
    EXPECT_EQ(guarded, 160000);
}

#ifndef _WIN32
TEST(ThreadId, DistinctPerThreadAndStable) {
    uint32_t mine = p::current_thread_id();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(mine, 0xFFFFFFFFu);
    EXPECT_EQ(p::current_thread_id(), mine);
    EXPECT_EQ(mine, static_cast<uint32_t>(gettid()));
    std::set<uint32_t> ids = {mine};
    // The vector has its full size before the threads start, so each writes its own element and
    // nothing is moved meanwhile.
    std::vector<uint32_t> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { seen[t] = p::current_thread_id(); });
    for (auto &t : threads) t.join();
    for (uint32_t id : seen) ids.insert(id);
    EXPECT_EQ(ids.size(), 5u);

    // A forked child is another thread of another process.
    auto child = tvkrmd::test::run_in_child([] {
        // An id remembered from before the fork would be copied into the child and be wrong there,
        // so it is compared with what the kernel reports.
        if (p::current_thread_id() != static_cast<uint32_t>(gettid())) _exit(1);
    });
    EXPECT_EQ(child.exit_code, 0);
}
#else
TEST(ThreadId, DistinctPerThreadAndStable) {
    GTEST_SKIP() << "needs POSIX signal masks or kernel thread ids";
}
#endif

// Atomic because the destructor runs on the thread that is ending while the test reads the results
// on its own.
std::atomic<int> g_destroyed{0};
std::atomic<intptr_t> g_destroyed_value{0};

void count_destruction(void *value) {
    g_destroyed.fetch_add(1);
    g_destroyed_value.store(reinterpret_cast<intptr_t>(value));
}

TEST(ThreadLocal, SlotsArePerThreadAndDestroyedAtExit) {
    // The counters are global, so they are reset for the case that the test is repeated in one
    // process.
    g_destroyed = 0;
    uint32_t slot = p::tls_alloc(count_destruction);
    ASSERT_NE(slot, p::kTlsOutOfIndexes);
    EXPECT_EQ(p::tls_get(slot), nullptr);
    int here = 0;
    ASSERT_TRUE(p::tls_set(slot, &here));
    EXPECT_EQ(p::tls_get(slot), &here);

    // Starts as a non-null pointer, so the null found later can only have come from the new
    // thread.
    void *seen_in_thread = &here;
    std::thread setter([&] {
        seen_in_thread = p::tls_get(slot);  // a new thread starts empty
        // The value is only stored and compared, never dereferenced, so it need not point to
        // anything.
        p::tls_set(slot, reinterpret_cast<void *>(0x1234));
    });
    setter.join();
    EXPECT_EQ(seen_in_thread, nullptr);
    // The join comes first because the slot's destructor runs while the thread ends; before that
    // the count could still be 0.
    EXPECT_EQ(g_destroyed.load(), 1);
    EXPECT_EQ(g_destroyed_value.load(), 0x1234);

    std::thread bystander([] {});  // never set: no destructor call
    bystander.join();
    // A slot set back to null counts as empty when the thread ends, so the count stays at 1.
    std::thread cleared([&] {
        p::tls_set(slot, &here);
        p::tls_set(slot, nullptr);
    });
    cleared.join();
    EXPECT_EQ(g_destroyed.load(), 1);
    EXPECT_EQ(p::tls_get(slot), &here);  // this thread's value untouched
    p::tls_set(slot, nullptr);
    EXPECT_TRUE(p::tls_free(slot));
    EXPECT_FALSE(p::tls_set(p::kTlsOutOfIndexes, nullptr));
}

#ifndef _WIN32
// With a null new mask pthread_sigmask changes nothing and only reports the current one; the first
// argument is then ignored.
bool blocked(int sig) {
    sigset_t now;
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    return sigismember(&now, sig) == 1;
}
#endif

#ifndef _WIN32
TEST(Interrupts, BlockRestoreAndNesting) {
    ASSERT_FALSE(blocked(SIGINT));
    p::SignalMask outer{}, inner{};
    p::block_interrupts(&outer);
    EXPECT_TRUE(blocked(SIGINT));
    EXPECT_TRUE(blocked(SIGABRT));
    // The inner call saves a mask in which the signals are already blocked, so restoring it leaves
    // them blocked. Each pair needs its own SignalMask for this.
    p::block_interrupts(&inner);
    p::restore_interrupts(&inner);
    EXPECT_TRUE(blocked(SIGINT)) << "an inner pair must not unblock the outer one";
    p::restore_interrupts(&outer);
    EXPECT_FALSE(blocked(SIGINT));
    EXPECT_FALSE(blocked(SIGABRT));

    // A signal the thread had blocked itself stays blocked; other bits of
    // the mask are not touched.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SIGINT);
    sigaddset(&own, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &own, nullptr);
    p::block_interrupts(&outer);
    p::restore_interrupts(&outer);
    EXPECT_TRUE(blocked(SIGINT));
    EXPECT_TRUE(blocked(SIGUSR1));
    EXPECT_FALSE(blocked(SIGABRT));
    pthread_sigmask(SIG_UNBLOCK, &own, nullptr);

    // Blocking with a null pointer saves nothing, and restoring a mask that was never filled in
    // must leave the signals as they are. SIGINT therefore stays blocked until the test itself
    // unblocks both signals below.
    p::SignalMask never_saved{};
    p::block_interrupts(nullptr);
    p::restore_interrupts(&never_saved);
    EXPECT_TRUE(blocked(SIGINT));
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGINT);
    sigaddset(&both, SIGABRT);
    pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
}
#else
TEST(Interrupts, BlockRestoreAndNesting) {
    GTEST_SKIP() << "needs POSIX signal masks or kernel thread ids";
}
#endif

#ifndef _WIN32
// The signal is sent while blocked, so it stays pending and the handler has not run. Once
// unblocked it is delivered before the restoring call returns, which is why the second check needs
// no waiting.
TEST(Interrupts, PendingInterruptWaitsForRestore) {
    // Static because the handler is a lambda without captures, the only kind that converts to a
    // plain function pointer.
    static volatile sig_atomic_t caught = 0;
    struct sigaction action {}, old {};
    action.sa_handler = [](int) { caught = 1; };
    sigaction(SIGINT, &action, &old);
    p::SignalMask saved{};
    p::block_interrupts(&saved);
    // Directed at this thread; a signal sent to the whole process could be taken by another thread
    // that does not block it.
    pthread_kill(pthread_self(), SIGINT);
    EXPECT_EQ(caught, 0);
    p::restore_interrupts(&saved);
    EXPECT_EQ(caught, 1);
    sigaction(SIGINT, &old, nullptr);
}
#else
TEST(Interrupts, PendingInterruptWaitsForRestore) {
    GTEST_SKIP() << "needs POSIX signal masks or kernel thread ids";
}
#endif

}  // namespace
