// The unit table: finds, creates, locks, releases and frees the LUB of a
// unit, and walks all units. Implemented in for_lub_mgt.cpp.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Finds or creates the unit's LUB and locks it for the calling statement.
// On success *lub_out is the LUB, its stmt_code and stmt_block are set and,
// when stmt_block is not null, stmt_block[1] holds the LUB. On failure
// *lub_out is null.
status_t for_lub_acquire(int32_t unit, Lub **lub_out, uintptr_t *stmt_block, uint8_t stmt_code);
// Unlocks the unit at the end of a statement; unit -5 pops and frees the
// innermost internal-file LUB.
status_t for_lub_release(int32_t unit);
// Acquires (tolerating the caller's own hold), unlocks and frees the LUB.
status_t for_lub_free(int32_t unit);
// Allocates a zeroed LUB for the unit (and its internal-file block or own lock).
status_t for_lub_create(int32_t unit, Lub **lub_out);
// Walks all existing LUBs in slot order; *cursor is -1 before the first call
// and after the last. Each returned LUB is acquired; the caller releases it.
status_t for_lub_next(Lub **lub_out, int32_t *cursor, uint8_t stmt_code);
// Writes a deferred terminal record of the unit's shared file record before
// a statement of the given code uses the unit.
status_t for_lub_flush_pending(Lub *lub, uint8_t stmt_code);

// The lock of console-table bucket b (0..520), created with the lock tables.
struct Lock;
Lock *console_bucket_lock(int bucket);

}  // namespace tvkrmd::rtl
