// Dynamic allocation: the ALLOCATE / DEALLOCATE entries of compiled code and
// the storage primitives of the rest of the library, all on the C heap.
// Nothing is pooled or cached.
#include <atomic>
#include <cstdlib>

#include "forrtl/diags.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

std::atomic<uint32_t> g_fail_next{0};
std::atomic<int64_t> g_fail_after{-1};
std::atomic<uint64_t> g_requests{0};
std::atomic<int64_t> g_live{0};
std::atomic<uint32_t> g_size_limit{UINT32_MAX};

// True when a test hook makes this request fail.
bool injected_failure(uint32_t size) {
    g_requests.fetch_add(1, std::memory_order_relaxed);
    if (size > g_size_limit.load(std::memory_order_relaxed)) return true;
    int64_t k = g_fail_after.load(std::memory_order_relaxed);
    while (k >= 0) {
        if (g_fail_after.compare_exchange_weak(k, k - 1, std::memory_order_relaxed)) return k == 0;
    }
    uint32_t n = g_fail_next.load(std::memory_order_relaxed);
    while (n != 0) {
        if (g_fail_next.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
    }
    return false;
}

void *heap_get(uint32_t size) {
    if (injected_failure(size)) return nullptr;
    void *p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void heap_release(void *address) {
    if (address == nullptr) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(address);
}

// A failure with STAT= gives the number back; without, it is reported as a
// severe error, which ends the program.
int32_t fail(status_t status, uint32_t flags) {
    if ((flags & TVKRMD_ALLOC_STAT) == 0) for__signal_error(status, 0);
    return int32_t(fortran_number(status));
}

}  // namespace

void vm_fail_next(uint32_t count) { g_fail_next.store(count, std::memory_order_relaxed); }
void vm_fail_after(int64_t skip) { g_fail_after.store(skip, std::memory_order_relaxed); }
void vm_limit_size(uint32_t largest) { g_size_limit.store(largest != 0 ? largest : UINT32_MAX, std::memory_order_relaxed); }
uint64_t vm_request_count() { return g_requests.load(std::memory_order_relaxed); }
int64_t vm_live_blocks() { return g_live.load(std::memory_order_relaxed); }

status_t for__get_vm(uint32_t size, uint32_t ignored, void **word) {
    (void)ignored;
    void *p = heap_get(size);
    *word = p;
    return p != nullptr ? kSuccess : kStatusNoMemory;
}

status_t for__resize_vm(uint32_t size, void **word) {
    if (injected_failure(size)) return kStatusNoMemory;
    // realloc with 0 would release the block; keep a minimal one instead.
    const bool fresh = *word == nullptr;
    void *p = std::realloc(*word, size != 0 ? size : 1);
    if (p == nullptr) return kStatusNoMemory;
    if (fresh) g_live.fetch_add(1, std::memory_order_relaxed);
    *word = p;
    return kSuccess;
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_allocate(uint32_t size, void **address_word, uint32_t flags) {
    if (size == 0) {
        *address_word = nullptr;
        return 0;
    }
    void *p = heap_get(size);
    *address_word = p;
    return p != nullptr ? 0 : fail(kStatusNoMemory, flags);
}

TVKRMD_API int32_t for_deallocate(void *address) {
    heap_release(address);
    return 0;
}

// A zero-size allocatable array is allocated all the same (ALLOCATED is true
// and DEALLOCATE must succeed), so it gets a minimal block, never null.
TVKRMD_API int32_t for_alloc_allocatable(uint32_t size, void **address_word, uint32_t flags) {
    if (*address_word != nullptr || (flags & TVKRMD_ALLOC_SPECIAL) != 0) return fail(kStatusAlreadyAllocated, flags);
    void *p = heap_get(size);
    *address_word = p;
    return p != nullptr ? 0 : fail(kStatusNoMemory, flags);
}

TVKRMD_API int32_t for_dealloc_allocatable(void *address, uint32_t flags) {
    if (address != nullptr) {
        heap_release(address);
        return 0;
    }
    if ((flags & TVKRMD_ALLOC_SPECIAL) != 0) return 0;
    return fail(kStatusNotAllocated, flags);
}
