// Interlocked operations and the waiting side of word locks on both
// backends: the compiler's atomic built-ins, and the state machine of a
// word lock around the backend's wait on the word (futex, WaitOnAddress).
#include "platform/backend.hpp"

namespace tvkrmd::platform {

int32_t interlocked_exchange(volatile int32_t *target, int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

int32_t interlocked_compare_exchange(volatile int32_t *target, int32_t exchange, int32_t comparand) {
    // Returns the initial value whether or not the exchange happened.
    int32_t expected = comparand;
    __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}

int32_t interlocked_add(volatile int32_t *target, int32_t value) {
    return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}

WordWait word_lock_wait(volatile int32_t *word, int32_t mark) {
    const int32_t marked_with_sleepers = mark | kWordLockWaiters;
    for (;;) {
        int32_t seen = __atomic_load_n(word, __ATOMIC_RELAXED);
        if (seen == kWordLockFree) {
            int32_t expected = kWordLockFree;
            if (__atomic_compare_exchange_n(word, &expected, marked_with_sleepers, false, __ATOMIC_ACQUIRE,
                                            __ATOMIC_RELAXED))
                return WordWait::Taken;
            continue;
        }
        const int32_t state = seen & kWordLockStateBits;
        if (state != kWordLockTaken && state != kWordLockWaiters) return WordWait::Foreign;
        if ((seen ^ mark) >> 2 == 0) return WordWait::Own;
        if (state == kWordLockTaken) {
            // Mark the sleeper first so that the holder's release wakes it.
            int32_t expected = seen;
            if (!__atomic_compare_exchange_n(word, &expected, seen | kWordLockWaiters, false, __ATOMIC_RELAXED,
                                             __ATOMIC_RELAXED))
                continue;
            seen |= kWordLockWaiters;
        }
        // An interrupted or spurious return just looks again.
        detail::wait_while_word_is(word, seen);
    }
}

}  // namespace tvkrmd::platform
