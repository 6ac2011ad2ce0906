// TEMPORARY STUB: declarations of the library allocator until the allocation
// primitives (src/portlib/vm.hpp) land. Delete with stub_units.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Obtains `size` bytes; stores the address (or null) in *address; 0 or the
// status "insufficient virtual memory" (41).
status_t for__get_vm(size_t size, uint32_t ignored, void **address);
// Releases a block obtained from for__get_vm (null is harmless).
void for__free_vm(void *address);

}  // namespace tvkrmd::rtl
