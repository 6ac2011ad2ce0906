// The library's storage primitives. Every allocation failure is the status
// "insufficient virtual memory" (41); nothing here throws. Implemented in
// for_allocate.cpp. Blocks are released with for_deallocate (tvkrmd/alloc.h).
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Obtains `size` bytes and stores the address in *word (null on failure).
// A size of 0 obtains a minimal block, so a success always yields a block
// that can be resized and released. `ignored` is kept for callers that pass
// the original's second argument.
status_t for__get_vm(uint32_t size, uint32_t ignored, void **word);

// Resizes the block whose address is in *word (a null word obtains a new
// block). On success the new address is stored; on failure the word and the
// old block are left untouched. A size of 0 keeps a minimal block instead
// of releasing it.
status_t for__resize_vm(uint32_t size, void **word);

// Typed forms: the address goes through a void * so that no pointer is
// reinterpreted in place.
template <class T>
status_t get_vm(uint32_t size, T **out) {
    void *p = nullptr;
    status_t st = for__get_vm(size, 0, &p);
    *out = static_cast<T *>(p);
    return st;
}
template <class T>
status_t resize_vm(uint32_t size, T **inout) {
    void *p = *inout;
    status_t st = for__resize_vm(size, &p);
    if (st == kSuccess) *inout = static_cast<T *>(p);
    return st;
}

// Test hook: the next `count` requests for storage (get, resize and the
// ALLOCATE entries) fail as an exhausted heap would. 0 disarms it.
void vm_fail_next(uint32_t count);

// Test hook for failing each allocation point in turn: the next `skip`
// requests succeed and the one after them fails, once. A negative value
// disarms it.
void vm_fail_after(int64_t skip);

// Test hook: every request for more than `largest` bytes fails as an
// exhausted heap would; 0 disarms it. Fuzzing sets it, so that a hostile
// size meets the out-of-memory path without gigabytes being touched.
void vm_limit_size(uint32_t largest);

// Test counters: requests for storage since the process started (each get,
// resize and ALLOCATE, failed or not), and blocks obtained and not yet
// released. A statement that leaves the second where it found it has lost
// no storage.
uint64_t vm_request_count();
int64_t vm_live_blocks();

}  // namespace tvkrmd::rtl
