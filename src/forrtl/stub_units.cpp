// TEMPORARY STUBS so that the library links while the pieces the unit table
// calls are being written elsewhere. Each block goes as soon as the real code
// arrives: the platform's threads (mutex, TLS, interlocked, interrupts), the
// allocator, the error signal and I/O error return, and the record writer.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "forrtl/diags.hpp"
#include "forrtl/record_io.hpp"
#include "forrtl/stub_units.hpp"
#include "platform/platform.hpp"

// ---- platform threads (stub: standard C++ facilities; no interrupt masking)
namespace tvkrmd::platform {

struct Mutex {
    std::recursive_mutex m;
};
Mutex *create_mutex() { return new (std::nothrow) Mutex; }
void wait_mutex(Mutex *m) { m->m.lock(); }
void release_mutex(Mutex *m) { m->m.unlock(); }
void close_mutex(Mutex *m) { delete m; }

int32_t interlocked_exchange(volatile int32_t *target, int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
int32_t interlocked_compare_exchange(volatile int32_t *target, int32_t exchange, int32_t comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
int32_t interlocked_add(volatile int32_t *target, int32_t value) {
    return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}
void yield() { std::this_thread::yield(); }
void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
uint32_t current_thread_id() {
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next.fetch_add(1);
    return id;
}

namespace {
constexpr uint32_t kStubSlots = 64;
std::atomic<uint32_t> g_stub_slot_count{0};
void (*g_stub_destructors[kStubSlots])(void *);
struct StubTls {
    void *values[kStubSlots] = {};
    ~StubTls() {
        for (uint32_t i = 0; i < kStubSlots; ++i)
            if (values[i] && g_stub_destructors[i]) {
                void *v = values[i];
                values[i] = nullptr;
                g_stub_destructors[i](v);
            }
    }
};
thread_local StubTls t_stub_tls;
}  // namespace

uint32_t tls_alloc(void (*destructor)(void *)) {
    uint32_t i = g_stub_slot_count.fetch_add(1);
    if (i >= kStubSlots) return kTlsOutOfIndexes;
    g_stub_destructors[i] = destructor;
    return i;
}
void *tls_get(uint32_t index) { return index < kStubSlots ? t_stub_tls.values[index] : nullptr; }
bool tls_set(uint32_t index, void *value) {
    if (index >= kStubSlots) return false;
    t_stub_tls.values[index] = value;
    return true;
}
bool tls_free(uint32_t) { return true; }

void block_interrupts(SignalMask *saved) { saved->bits[0] = saved->bits[1] = 0; }
void restore_interrupts(const SignalMask *) {}

}  // namespace tvkrmd::platform

// ---- allocator (stub: the C heap)
namespace tvkrmd::rtl {

status_t for__get_vm(size_t size, uint32_t, void **address) {
    *address = std::malloc(size ? size : 1);
    return *address ? kSuccess : severe(41);
}
void for__free_vm(void *address) { std::free(address); }

// ---- error signal and I/O error return (stub: report and stop on severe)
void for__signal_error(status_t status, int, ...) {
    std::fprintf(stderr, "forrtl: status 0x%08x\n", status);
    if (severity_of(status) == 3) std::exit(static_cast<int>(status & 0xFF ? status & 0xFF : 255));
}
int32_t for__io_return(int, status_t status, status_t iostat_status, Lub *) {
    if (severity_of(status) == 3) for__signal_error(status, 0);
    return static_cast<int16_t>(fortran_number(iostat_status));
}

// ---- record writer (stub: nothing written)
status_t for__put_record(Lub *) { return kSuccess; }

}  // namespace tvkrmd::rtl
