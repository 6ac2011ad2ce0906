// Threads: the kernel's mutex objects, the wait and wake of word locks on
// WaitOnAddress (their states are in word_locks.cpp), thread local slots
// with destructors run at thread exit, and the (empty) blocking of
// interrupts.
#include <cstdlib>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {

// The object is the kernel mutex itself: the pointer carries its handle.
struct Mutex;

Mutex *create_mutex() {
    HANDLE h = CreateMutexA(nullptr, FALSE, nullptr);
    if (h == nullptr) return fail_with_os_error(), nullptr;
    return reinterpret_cast<Mutex *>(h);
}

void wait_mutex(Mutex *m) {
    if (m != nullptr) WaitForSingleObject(reinterpret_cast<HANDLE>(m), INFINITE);
}

void release_mutex(Mutex *m) {
    if (m != nullptr) ReleaseMutex(reinterpret_cast<HANDLE>(m));
}

void close_mutex(Mutex *m) {
    if (m != nullptr) CloseHandle(reinterpret_cast<HANDLE>(m));
}

void yield() { Sleep(0); }

void sleep_ms(uint32_t ms) { Sleep(ms); }

void detail::wait_while_word_is(volatile int32_t *word, int32_t seen) {
    WaitOnAddress(const_cast<int32_t *>(word), &seen, sizeof seen, INFINITE);
}

void word_lock_wake(volatile int32_t *word) { WakeByAddressSingle(const_cast<int32_t *>(word)); }

// Thread local slots: the kernel's, with the destructors kept here and run
// for the exiting thread from the image's thread-exit callback.
namespace {

constexpr uint32_t kMaxDestructors = 64;
struct SlotDestructor {
    volatile LONG index_plus_one;  // 0: free entry
    void (*destructor)(void *);
};
SlotDestructor g_destructors[kMaxDestructors];

void run_destructors() {
    // Like the POSIX rule: a destructor may set values again; a few rounds.
    for (int round = 0; round < 4; ++round) {
        bool ran = false;
        for (SlotDestructor &d : g_destructors) {
            LONG index = d.index_plus_one - 1;
            if (index < 0 || d.destructor == nullptr) continue;
            void *value = TlsGetValue(static_cast<DWORD>(index));
            if (value == nullptr) continue;
            TlsSetValue(static_cast<DWORD>(index), nullptr);
            d.destructor(value);
            ran = true;
        }
        if (!ran) return;
    }
}

void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH) run_destructors();
}

}  // namespace

uint32_t tls_alloc(void (*destructor)(void *)) {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return fail_with_os_error(), kTlsOutOfIndexes;
    if (destructor == nullptr) return index;
    for (SlotDestructor &d : g_destructors) {
        if (d.index_plus_one != 0) continue;
        d.destructor = destructor;
        if (InterlockedCompareExchange(&d.index_plus_one, static_cast<LONG>(index + 1), 0) == 0) return index;
    }
    TlsFree(index);
    return fail_with(kErrorNotEnoughMemory), kTlsOutOfIndexes;
}

void *tls_get(uint32_t index) {
    if (index == kTlsOutOfIndexes) return nullptr;
    return TlsGetValue(index);
}

bool tls_set(uint32_t index, void *value) {
    if (index == kTlsOutOfIndexes) return fail_with(kErrorInvalidParameter);
    return TlsSetValue(index, value) || fail_with_os_error();
}

bool tls_free(uint32_t index) {
    if (index == kTlsOutOfIndexes) return fail_with(kErrorInvalidParameter);
    for (SlotDestructor &d : g_destructors)
        if (d.index_plus_one == static_cast<LONG>(index + 1)) InterlockedExchange(&d.index_plus_one, 0);
    return TlsFree(index) || fail_with_os_error();
}

// Control-C arrives on a thread of its own here, never in the middle of the
// calling thread: there is nothing to block. The saved state is still
// marked so that pairs nest as the interface says.
void block_interrupts(SignalMask *saved) {
    if (saved == nullptr) return;
    saved->bits[0] = 0;
    saved->bits[1] = 0;
}

void restore_interrupts(const SignalMask *) {}

namespace detail {
// The Windows C library keeps no flag of a process that never started a
// second thread, so every lock is taken with a locked instruction.
constinit const char kNeverSingleThreaded = 0;
const char *const single_threaded_flag = &kNeverSingleThreaded;
}  // namespace detail

}  // namespace tvkrmd::platform

// The thread-exit callback of the image (executable or DLL) that holds this
// code: the loader calls the functions of the TLS directory's callback list.
extern "C" {
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK tvkrmd_thread_event_callback =
    tvkrmd::platform::on_thread_event;
}
