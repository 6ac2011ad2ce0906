// Reentrancy modes, the lock object, the bounded spin lock, run-once and the
// per-thread block. The lock order is written at the top of
// for_reentrancy.cpp, where the lock tables live.
#pragma once
#include <atomic>
#include <cstdint>

#include "forrtl/status.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {

struct Lub;

enum ReentrancyMode : int32_t { kModeNone = 0, kModeAsync = 1, kModeThreaded = 2 };

// The process's reentrancy mode (initially threaded).
extern std::atomic<int32_t> g_reentrancy_mode;
inline int32_t reentrancy_mode() { return g_reentrancy_mode.load(std::memory_order_acquire); }

// The lock object of the unit slots, hash buckets, console table buckets and
// the global resource lock. The saved dispositions of the original design are
// a per-thread signal mask here (SIGINT/SIGABRT blocked while held).
//
// lock_word is a platform word lock shared with the bounded spin: 0 free,
// 1 taken by the spin (modes 0 and 1, or a lock without a wait object), the
// holder's platform::word_lock_mark when taken by a thread that may sleep.
// In threaded mode a lock with a wait object sleeps while such a holder has
// it and spins (bounded) on a spin holder; otherwise it only spins. A thread
// that finds itself the holder (a signal handler or a nested STOP in the
// holding thread) fails with 152 at once instead of sleeping on itself.
// Every holder frees the word the same way, so a change of mode between take
// and release needs no record.
struct Lock {
    // The wait object: present when the lock was made in threaded mode; only
    // such a lock sleeps.
    platform::Mutex *mutex;
    volatile int32_t lock_word;
    int32_t owner;  // slot locks: thread id of the holder, -1 when free
    int32_t held;   // slot locks: 1 while held by a statement
    // Set by the holder: the take blocked interrupts, so the release undoes
    // exactly that even if the mode changed in between.
    int32_t signals_blocked;
    platform::SignalMask saved_signals;
};

inline constexpr int32_t kSpinTaken = 1;  // lock_word of a lock the spin holds

// The bounded spin: up to 49999 attempts to turn a free word into 1,
// yielding after every 100th; 0 when taken, kStatusContention when not.
status_t spin_lock(volatile int32_t *word);

// Takes / releases a lock object; `touch_signals` false for the direct unit
// slots, which do not block interrupts. A failed take (kStatusContention)
// leaves the lock as it was.
status_t lock_take(Lock *lock, bool touch_signals);
void lock_release(Lock *lock, bool touch_signals);

// Whether a lock with this wait object may sleep now.
inline bool lock_may_sleep(platform::Mutex *const *wait_object) {
    return __atomic_load_n(wait_object, __ATOMIC_RELAXED) != nullptr && reentrancy_mode() == kModeThreaded;
}

// The word part alone of a lock (also the own lock of a LUB, whose fields
// live in the LUB): takes a free word with one atomic, else waits as the
// Lock comment says. Returns kStatusContention when the bounded spin fails
// or the thread holds the word itself. `taken` is the value to take it with:
// the caller's mark when it may sleep, else kSpinTaken.
status_t word_lock_contended(volatile int32_t *word, int32_t taken);
inline int32_t word_lock_value(bool may_sleep) {
    return may_sleep ? platform::word_lock_mark(platform::current_thread_id()) : kSpinTaken;
}
inline status_t word_lock_take(bool may_sleep, volatile int32_t *word) {
    int32_t expected = 0;
    const int32_t taken = word_lock_value(may_sleep);
    if (__atomic_compare_exchange_n(word, &expected, taken, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        return kSuccess;
    return word_lock_contended(word, taken);
}
inline void word_lock_release(volatile int32_t *word) { platform::word_lock_release(word); }

// Run-once: the guard is a lock word followed by a done word.
struct OnceGuard {
    volatile int32_t lock_word;
    volatile int32_t done;
};
void once(OnceGuard *guard, void (*function)());

// Creates the lock tables (once per process) and destroys them at the end of
// termination.
void create_lock_tables();
void destroy_lock_tables();
// Creates the lock tables unless that has been done (one load after the first).
extern std::atomic<int32_t> g_lock_tables_created;
inline void ensure_lock_tables() {
    if (g_lock_tables_created.load(std::memory_order_acquire) == 0) create_lock_tables();
}

// The lock arrays that the tables describe; owned by their subsystems but
// created and destroyed here.
Lock *global_resource_lock();

// Per-thread block: one per thread in threaded mode, one global otherwise.
struct ThreadBlock {
    Lub *internal_stack;         // head of the internal-file LUB stack
    uint32_t zero;
    uint32_t random_state[2];    // initially 0x7FFFFFAA, 0x7FFFFF06
    uint32_t last_error[5];      // IOSTAT status, OS error, 0, unit, 0
    platform::SignalMask saved_signals;  // while the internal-file stack is changed
    Lub *spare_internal;  // a released internal-file LUB kept for the next internal statement
    // Give-backs of spare_internal under way in this thread: a signal
    // handler's statement that ends during one frees its LUB instead.
    volatile int32_t giving_back;
};

// The calling thread's block, created on first use. Returns the allocation
// status and *block = nullptr on failure.
status_t thread_block(ThreadBlock **block);
// As thread_block, and in modes 1 and 2 blocks SIGINT/SIGABRT until
// thread_block_unlock.
status_t thread_block_lock(ThreadBlock **block);
void thread_block_unlock(ThreadBlock *block);
// Frees the calling thread's block (process detach; thread ends free theirs
// through the TLS destructor).
void free_thread_block();
// Number of per-thread blocks alive (diagnostics and tests).
int32_t live_thread_blocks();

}  // namespace tvkrmd::rtl
