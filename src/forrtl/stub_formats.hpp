// STUB (branch formats): storage for the format compiler until the library's
// allocation primitives (for__get_vm, for__resize_vm, for_deallocate) are on
// main. Delete this header and stub_formats.cpp when they land and call the
// primitives instead.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl::fmt_storage {

// Obtains `size` bytes; *address null and "insufficient virtual memory" (41)
// on failure.
status_t get(uint32_t size, void **address);
// Resizes the block at *address; on failure the old block stays valid.
status_t resize(uint32_t size, void **address);
void release(void *address);

}  // namespace tvkrmd::rtl::fmt_storage
