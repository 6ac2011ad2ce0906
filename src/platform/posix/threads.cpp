// Threads: recursive mutexes, the wait and wake of word locks (their states
// are in word_locks.cpp), thread ids, thread local slots and the blocking of
// interrupts around critical regions.
#include <pthread.h>
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {

struct Mutex {
    pthread_mutex_t mutex;
};

Mutex *create_mutex() {
    Mutex *m = static_cast<Mutex *>(malloc(sizeof(Mutex)));
    if (m == nullptr) {
        set_last_error(kErrorNotEnoughMemory);
        return nullptr;
    }
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc == 0) {
        rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        if (rc == 0) rc = pthread_mutex_init(&m->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    if (rc != 0) {
        free(m);
        set_last_error(error_from_errno(rc));
        return nullptr;
    }
    return m;
}

void wait_mutex(Mutex *m) {
    if (m != nullptr) pthread_mutex_lock(&m->mutex);
}

void release_mutex(Mutex *m) {
    if (m != nullptr) pthread_mutex_unlock(&m->mutex);
}

void close_mutex(Mutex *m) {
    if (m == nullptr) return;
    pthread_mutex_destroy(&m->mutex);
    free(m);
}

void yield() { sched_yield(); }

void sleep_ms(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    struct timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

namespace detail {
__thread uint32_t t_thread_id __attribute__((tls_model("initial-exec"))) = 0;

#if __has_include(<sys/single_threaded.h>)
// The C library keeps this flag: true until the first second thread.
const char *const single_threaded_flag = &__libc_single_threaded;
#else
// Without the C library's flag every lock is taken with a locked instruction.
constinit const char kNeverSingleThreaded = 0;
const char *const single_threaded_flag = &kNeverSingleThreaded;
#endif
}  // namespace detail

namespace {
pthread_once_t g_fork_hook_once = PTHREAD_ONCE_INIT;
// A forked child runs on a copy of the forking thread, cached id included.
void forget_thread_id_in_child() { detail::t_thread_id = 0; }
void register_fork_hook() { pthread_atfork(nullptr, nullptr, forget_thread_id_in_child); }
}  // namespace

uint32_t detail::fetch_thread_id() {
    pthread_once(&g_fork_hook_once, register_fork_hook);
    t_thread_id = static_cast<uint32_t>(syscall(SYS_gettid));
    return t_thread_id;
}

// Word locks on the kernel's futex. The word is private to the process, so
// the private futex operations (no shared-memory key look-up) apply.
void detail::wait_while_word_is(volatile int32_t *word, int32_t seen) {
    syscall(SYS_futex, const_cast<int32_t *>(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void word_lock_wake(volatile int32_t *word) {
    syscall(SYS_futex, const_cast<int32_t *>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// pthread keys are small numbers, far from kTlsOutOfIndexes.
uint32_t tls_alloc(void (*destructor)(void *)) {
    pthread_key_t key;
    int rc = pthread_key_create(&key, destructor);
    if (rc != 0) {
        set_last_error(error_from_errno(rc));
        return kTlsOutOfIndexes;
    }
    return static_cast<uint32_t>(key);
}

void *tls_get(uint32_t index) {
    if (index == kTlsOutOfIndexes) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool tls_set(uint32_t index, void *value) {
    if (index == kTlsOutOfIndexes) return fail_with(kErrorInvalidParameter);
    int rc = pthread_setspecific(static_cast<pthread_key_t>(index), value);
    if (rc != 0) return fail_with(error_from_errno(rc));
    return true;
}

bool tls_free(uint32_t index) {
    if (index == kTlsOutOfIndexes) return fail_with(kErrorInvalidParameter);
    int rc = pthread_key_delete(static_cast<pthread_key_t>(index));
    if (rc != 0) return fail_with(error_from_errno(rc));
    return true;
}

// The saved state is which of the two signals were blocked before, so that
// restoring touches those two and leaves every other bit of the mask as the
// code in between left it.
namespace {
constexpr uint64_t kSavedMark = 0x5349474D41534B31ull;  // marks a filled-in SignalMask
constexpr uint64_t kHadSigint = 1, kHadSigabrt = 2;
}  // namespace

void block_interrupts(SignalMask *saved) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGABRT);
    sigemptyset(&old);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    if (saved == nullptr) return;
    saved->bits[0] = (sigismember(&old, SIGINT) == 1 ? kHadSigint : 0) |
                     (sigismember(&old, SIGABRT) == 1 ? kHadSigabrt : 0);
    saved->bits[1] = kSavedMark;
}

void restore_interrupts(const SignalMask *saved) {
    if (saved == nullptr || saved->bits[1] != kSavedMark) return;
    sigset_t unblock;
    sigemptyset(&unblock);
    if (!(saved->bits[0] & kHadSigint)) sigaddset(&unblock, SIGINT);
    if (!(saved->bits[0] & kHadSigabrt)) sigaddset(&unblock, SIGABRT);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace tvkrmd::platform
