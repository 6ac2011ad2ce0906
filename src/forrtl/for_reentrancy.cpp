// Reentrancy modes, lock objects, the bounded spin lock, run-once, the lock
// tables and the per-thread block.
//
// Lock order (every thread, every mode):
//   1. the global resource lock (STOP) comes first;
//   2. then at most one unit lock: a direct slot lock (units -4..99) or the
//      own lock of a LUB (units >= 100), held for a whole statement;
//   3. then bucket locks (unit hash buckets, console table buckets), held
//      only for a short table operation. Nobody awaits any other lock while
//      holding a bucket lock; a thread waiting for a unit lock holds no
//      bucket lock, so a holder can always release.
// Every lock is one word (Lock in reentrancy.hpp): taking a free one and
// releasing one nobody waits for are one atomic each; in threaded mode a
// waiter sleeps in the kernel until the holder lets go, in the other modes
// (and on a holder that took the word by the spin) it spins, bounded.
// The last-error record and the ERRSNS copy take no lock: they copy word by
// word and compare until the copy is stable.
//
// Interrupts: in modes 1 and 2 SIGINT and SIGABRT are blocked in the calling
// thread while a bucket lock, the global lock, a once guard or the
// internal-file stack is held, so that a handler doing I/O cannot spin on a
// lock its own thread holds. The mask is per thread; process-wide signal
// dispositions are never changed, so threads cannot undo each other's saves.
#include <atomic>
#include <cstring>

#include "forrtl/lub_mgt.hpp"
#include "forrtl/reentrancy.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/rtl.h"

namespace tvkrmd::rtl {
namespace {

constexpr int kSpinAttempts = 50000;  // attempts 1..49999
constexpr int kSpinYieldEvery = 100;

constexpr int kConsoleBuckets = 521;
constinit Lock g_global_lock{};
constinit Lock g_console_bucket_locks[kConsoleBuckets]{};

// One lock array of the tables: where its locks are and whether they are slot
// locks (which also carry owner/held).
struct LockArray {
    Lock *(*base)();
    size_t stride;
    int count;
    bool slot_locks;
};

Lock *global_lock_base() { return &g_global_lock; }
Lock *console_locks_base() { return g_console_bucket_locks; }
Lock *bucket_locks_base() { return &unit_slots()[kFirstBucketSlot].lock; }
Lock *direct_locks_base() { return &unit_slots()[0].lock; }

const LockArray kLockArrays[] = {
    {global_lock_base, sizeof(Lock), 1, false},
    {console_locks_base, sizeof(Lock), kConsoleBuckets, false},
    {bucket_locks_base, sizeof(UnitSlot), kUnitBuckets, false},
    {direct_locks_base, sizeof(UnitSlot), kDirectSlots, true},
};

Lock *lock_at(const LockArray &array, int i) {
    return reinterpret_cast<Lock *>(reinterpret_cast<char *>(array.base()) + array.stride * i);
}

constinit OnceGuard g_create_guard{};
constinit OnceGuard g_destroy_guard{};

void create_tables_once() {
    bool threaded = reentrancy_mode() == kModeThreaded;
    for (const LockArray &array : kLockArrays) {
        for (int i = 0; i < array.count; ++i) {
            Lock *lock = lock_at(array, i);
            lock->mutex = threaded ? platform::create_mutex() : nullptr;
            lock->lock_word = 0;
            lock->owner = -1;
            lock->held = 0;
        }
    }
    g_lock_tables_created.store(1, std::memory_order_release);
}

// A lock still taken at the end (another thread inside a statement while the
// process ends) keeps its wait object, so that it still lets its waiters
// sleep; the process is about to end anyway.
void destroy_tables_once() {
    for (const LockArray &array : kLockArrays) {
        for (int i = 0; i < array.count; ++i) {
            Lock *lock = lock_at(array, i);
            if (__atomic_load_n(&lock->lock_word, __ATOMIC_ACQUIRE) != 0) continue;
            platform::Mutex *m = __atomic_exchange_n(&lock->mutex, nullptr, __ATOMIC_ACQ_REL);
            if (m) platform::close_mutex(m);
            if (array.slot_locks) {
                lock->owner = -1;
                lock->held = 0;
            }
        }
    }
}

bool touches_signals() { return reentrancy_mode() != kModeNone; }

// ---------------------------------------------------------------- per-thread

constinit ThreadBlock g_global_block{nullptr, 0, {0x7FFFFFAAu, 0x7FFFFF06u}, {}, {}, nullptr, 0};
constinit OnceGuard g_tls_guard{};
constinit uint32_t g_tls_index = platform::kTlsOutOfIndexes;
constinit std::atomic<int32_t> g_live_blocks{0};

// The calling thread's block once it has one: saves the key look-up that
// every internal statement would make twice. Cleared when the block goes.
constinit thread_local ThreadBlock *t_own_block = nullptr;

void destroy_thread_block(void *value) {
    auto *block = static_cast<ThreadBlock *>(value);
    if (t_own_block == block) t_own_block = nullptr;
    if (block->spare_internal) for__free_spare_internal(block->spare_internal);
    for_deallocate(value);
    g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
}

void create_tls_index() { g_tls_index = platform::tls_alloc(destroy_thread_block); }

}  // namespace

constinit std::atomic<int32_t> g_reentrancy_mode{kModeThreaded};
constinit std::atomic<int32_t> g_lock_tables_created{0};

// Compare-exchange only on a word seen free: a failed attempt writes nothing,
// so the word of a sleeping holder keeps its waiters mark.
status_t spin_lock(volatile int32_t *word) {
    for (int attempt = 1; attempt < kSpinAttempts; ++attempt) {
        int32_t expected = 0;
        if (__atomic_load_n(word, __ATOMIC_RELAXED) == 0 &&
            __atomic_compare_exchange_n(word, &expected, kSpinTaken, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED))
            return kSuccess;
        if (attempt % kSpinYieldEvery == 0) platform::yield();
    }
    return kStatusContention;
}

// A sleeping kind of holder is waited for without limit; a spin holder with
// the same budget as the spin. Giving up passes a wake-up on: this thread
// may have been woken for the lock and leaves another sleeper behind.
status_t word_lock_contended(volatile int32_t *word, int32_t taken) {
    if (taken == kSpinTaken) return spin_lock(word);
    for (int attempt = 1;; ++attempt) {
        platform::WordWait got = platform::word_lock_wait(word, taken);
        if (got == platform::WordWait::Taken) return kSuccess;
        if (got == platform::WordWait::Own) return kStatusContention;
        if (attempt >= kSpinAttempts) {
            platform::word_lock_wake(word);
            return kStatusContention;
        }
        if (attempt % kSpinYieldEvery == 0) platform::yield();
    }
}

status_t lock_take(Lock *lock, bool touch_signals) {
    // Interrupts are blocked before the word is taken, so no handler can run
    // in this thread between taking the word and blocking.
    platform::SignalMask saved{};
    bool block = touch_signals && touches_signals();
    if (block) platform::block_interrupts(&saved);
    status_t st = word_lock_take(lock_may_sleep(&lock->mutex), &lock->lock_word);
    if (st != kSuccess) {
        if (block) platform::restore_interrupts(&saved);
        return st;
    }
    lock->signals_blocked = block ? 1 : 0;
    lock->saved_signals = saved;
    return kSuccess;
}

void lock_release(Lock *lock, bool) {
    bool blocked = lock->signals_blocked != 0;
    platform::SignalMask saved = lock->saved_signals;
    lock->signals_blocked = 0;
    word_lock_release(&lock->lock_word);
    if (blocked) platform::restore_interrupts(&saved);
}

constexpr int32_t kOnceCompleted = 2;

void once(OnceGuard *guard, void (*function)()) {
    // Once the function has returned, the done word holds 2 and every later
    // call returns at once, without a lock or a signal-mask change.
    if (__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE) == kOnceCompleted) return;
    platform::SignalMask saved{};
    bool block = touches_signals();
    if (block) platform::block_interrupts(&saved);
    while (spin_lock(&guard->lock_word) != kSuccess) {
    }
    if (platform::interlocked_compare_exchange(&guard->done, 1, 0) == 0) {
        function();
        __atomic_store_n(&guard->done, kOnceCompleted, __ATOMIC_RELEASE);
    }
    platform::interlocked_exchange(&guard->lock_word, 0);
    if (block) platform::restore_interrupts(&saved);
}

void create_lock_tables() { once(&g_create_guard, create_tables_once); }

void destroy_lock_tables() { once(&g_destroy_guard, destroy_tables_once); }

Lock *global_resource_lock() { return &g_global_lock; }

Lock *console_bucket_lock(int bucket) {
    if (bucket < 0 || bucket >= kConsoleBuckets) return nullptr;
    return &g_console_bucket_locks[bucket];
}

namespace {

// The thread's first call: the block is found in or created for the TLS
// slot. Out of line, so that the cached case saves no registers.
[[gnu::noinline]] status_t first_thread_block(ThreadBlock **block) {
    *block = nullptr;
    once(&g_tls_guard, create_tls_index);
    if (g_tls_index == platform::kTlsOutOfIndexes) return kStatusNoMemory;
    auto *own = static_cast<ThreadBlock *>(platform::tls_get(g_tls_index));
    if (!own) {
        void *storage = nullptr;
        status_t st = for__get_vm(static_cast<uint32_t>(sizeof(ThreadBlock)), 0, &storage);
        if (st != kSuccess) return st;
        own = static_cast<ThreadBlock *>(storage);
        // A new thread inherits only the generator state: the internal-file
        // stack and the last-error record are the thread's own.
        std::memset(own, 0, sizeof *own);
        std::memcpy(own->random_state, g_global_block.random_state, sizeof own->random_state);
        if (!platform::tls_set(g_tls_index, own)) {
            for_deallocate(own);
            return kStatusNoMemory;
        }
        g_live_blocks.fetch_add(1, std::memory_order_relaxed);
    }
    t_own_block = own;
    *block = own;
    return kSuccess;
}

}  // namespace

status_t thread_block(ThreadBlock **block) {
    if (reentrancy_mode() != kModeThreaded) {
        *block = &g_global_block;
        return kSuccess;
    }
    if (ThreadBlock *cached = t_own_block) {
        *block = cached;
        return kSuccess;
    }
    return first_thread_block(block);
}

status_t thread_block_lock(ThreadBlock **block) {
    status_t st = thread_block(block);
    if (st != kSuccess) return st;
    if (touches_signals()) platform::block_interrupts(&(*block)->saved_signals);
    return kSuccess;
}

void thread_block_unlock(ThreadBlock *block) {
    if (block && touches_signals()) platform::restore_interrupts(&block->saved_signals);
}

void free_thread_block() {
    if (g_tls_index == platform::kTlsOutOfIndexes) return;
    void *own = platform::tls_get(g_tls_index);
    if (!own) return;
    platform::tls_set(g_tls_index, nullptr);
    destroy_thread_block(own);
}

int32_t live_thread_blocks() { return g_live_blocks.load(std::memory_order_relaxed); }

}  // namespace tvkrmd::rtl

TVKRMD_API int32_t TVKRMD_CALLEE_POPS for_set_reentrancy(int32_t *mode) {
    using namespace tvkrmd::rtl;
    // 3 (and anything that is not a mode) only queries.
    if (!mode || *mode < kModeNone || *mode > kModeThreaded) return reentrancy_mode();
    return g_reentrancy_mode.exchange(*mode, std::memory_order_acq_rel);
}
