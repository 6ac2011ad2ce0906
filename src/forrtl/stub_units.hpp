// TEMPORARY STUB: declarations of the library allocator until the allocation
// primitives (src/portlib/vm.hpp, tvkrmd/alloc.h) land. Delete with
// stub_units.cpp.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {
// Obtains `size` bytes into *word; 0 or "insufficient virtual memory" (41).
status_t for__get_vm(uint32_t size, uint32_t ignored, void **word);
}  // namespace tvkrmd::rtl

// Releases a block (null is harmless); returns 0.
extern "C" int32_t for_deallocate(void *address);
