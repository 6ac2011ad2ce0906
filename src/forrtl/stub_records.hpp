// TEMPORARY: declarations of the storage primitives the record layer uses,
// until src/portlib/vm.hpp reaches main. Delete this file then and include
// the real header instead.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Obtains `size` bytes; stores the address (or null) in *address.
// Returns 0 or "insufficient virtual memory" (41).
status_t for__get_vm(uint32_t size, uint32_t ignored, void **address);
// Resizes the block at *address; on failure the old block stays valid.
status_t for__resize_vm(uint32_t size, void **address);
// Releases a block obtained from the two above (null is harmless).
void for__free_vm(void *address);

}  // namespace tvkrmd::rtl
