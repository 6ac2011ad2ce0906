// TEMPORARY STUB until the unit table and the per-thread block land: a
// per-thread block in thread-local storage, and a unit table that has no
// units (acquiring fails, releasing succeeds). Remove as the real ones arrive.
#include "forrtl/lub_table.hpp"
#include "forrtl/reentrancy.hpp"

namespace tvkrmd::rtl {

status_t thread_block(ThreadBlock **block) {
    static thread_local ThreadBlock t_block{};
    *block = &t_block;
    return kSuccess;
}

status_t for_lub_acquire(int32_t, Lub **lub_out, uintptr_t *, uint8_t) {
    *lub_out = nullptr;
    return severe(32);
}

status_t for_lub_release(int32_t) { return kSuccess; }

}  // namespace tvkrmd::rtl
