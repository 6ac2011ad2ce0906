// Test-only connection of a unit to a handle (see attached_unit.hpp).
#include "attached_unit.hpp"

#include <cstring>

#include "forrtl/lub_mgt.hpp"
#include "forrtl/put.hpp"
#include "forrtl/termination.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::test {

using namespace tvkrmd::rtl;

// Once the unit is acquired, all paths run through the release at the end, so a failed allocation
// returns its status without leaving the unit held.
status_t attach_unit(const UnitSetup &setup) {
    Lub *lub = nullptr;
    status_t st = for_lub_acquire(setup.unit, &lub, nullptr, kStmtOpen);
    if (st != 0) return st;
    lub->os_handle = setup.handle;
    lub->flags1 |= f1::kConnected | setup.extra_flags1 | (setup.formatted ? f1::kFormatted : f1::kUnformatted);
    lub->flags2 |= setup.extra_flags2;
    if (platform::get_file_type(setup.handle) == platform::kFileTypeDisk) lub->flags1 |= f1::kSeekable;
    lub->rec_type = setup.rec_type;
    // Carriage control applies to formatted records only, so the setup's value is ignored for an
    // unformatted unit.
    lub->carriage = setup.formatted ? setup.carriage : static_cast<uint8_t>(kCarriageNone);
    lub->recl_bytes = setup.recl ? setup.recl : 1024;
    // The buffer is 16 bytes larger than a record: the default length of 1024 gives 1040.
    lub->buf_size = lub->recl_bytes + 16;
    lub->rec_number = 1;
    lub->device_code = -1;
    // Each allocation runs only if the one before succeeded, so the first failing status is the
    // one returned.
    st = get_vm(lub->buf_size, &lub->rec_buf);
    if (st == 0) st = get_vm(static_cast<uint32_t>(setup.name.size()), &lub->file_name);
    if (st == 0) {
        std::memcpy(lub->file_name, setup.name.data(), setup.name.size());
        lub->file_name_len = static_cast<uint16_t>(setup.name.size());
        st = get_vm(sizeof(SharedFile), &lub->console);
    }
    if (st == 0) {
        // Zeroing starts the record with no line open, and this unit is its only holder.
        std::memset(lub->console, 0, sizeof(SharedFile));
        lub->console->ref_count = 1;
    }
    // A connected unit is what termination closes.
    for__set_library_active();
    for_lub_release(setup.unit);
    return st;
}

void detach_unit(int32_t unit) {
    Lub *lub = nullptr;
    if (for_lub_acquire(unit, &lub, nullptr, kStmtInquire) != 0) return;
    // Standard handles belong to the process and stay open.
    if (!platform::is_std_handle(lub->os_handle)) platform::close_handle(lub->os_handle);
    for_deallocate(lub->rec_buf);
    for_deallocate(lub->file_name);
    for_deallocate(lub->console);
    for_deallocate(lub->int_desc);  // the format state of a formatted unit
    // The pointers are cleared while the unit is still held, so that nobody who acquires the block
    // later finds freed storage.
    lub->int_desc = nullptr;
    lub->rec_buf = nullptr;
    lub->file_name = nullptr;
    lub->console = nullptr;
    lub->flags1 = 0;
    for_lub_release(unit);
    for_lub_free(unit);
}

Lub *unit_block(int32_t unit) {
    Lub *lub = nullptr;
    if (for_lub_acquire(unit, &lub, nullptr, kStmtInquire) != 0) return nullptr;
    // The unit is no longer held when the pointer is returned; use with_unit where another thread
    // may touch the block.
    for_lub_release(unit);
    return lub;
}

void with_unit(int32_t unit, const std::function<void(Lub *)> &f) {
    Lub *lub = nullptr;
    if (for_lub_acquire(unit, &lub, nullptr, kStmtInquire) != 0) return;
    // The release follows the call, so f must return normally.
    f(lub);
    for_lub_release(unit);
}

}  // namespace tvkrmd::test
