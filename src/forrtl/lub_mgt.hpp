// The unit table: finds, creates, locks, releases and frees the LUB of a
// unit, and walks all units. Implemented in for_lub_mgt.cpp.
#pragma once
#include <atomic>
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/reentrancy.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// The unit table: 105 direct slots (unit u in -5..99 at slot u+5; slot 0 is
// never used, internal files have no slot) and 521 hash buckets for units
// >= 100 at slot ((u+5) mod 521)+105, each a chain through next_lub sorted by
// unit number ascending. A direct slot's lock is the unit lock of its unit;
// a bucket lock guards only its chain.
inline constexpr int kDirectSlots = 105;
inline constexpr int kUnitBuckets = 521;
inline constexpr int kFirstBucketSlot = kDirectSlots;
inline constexpr int kUnitSlots = kDirectSlots + kUnitBuckets;
inline constexpr int32_t kFirstHashedUnit = 100;

struct UnitSlot {
    Lock lock;
    Lub *head;  // direct slot: the unit's LUB; bucket: first LUB of the chain
};

// The 626 slots of the table (lock objects created with the lock tables).
UnitSlot *unit_slots();
// The table itself, for the in-line acquisition below.
extern UnitSlot g_unit_slots[kUnitSlots];

// Slot index of a unit >= -5 (direct slot or bucket).
constexpr int unit_slot_index(int32_t unit) {
    return unit < kFirstHashedUnit ? unit + 5
                                   : static_cast<int>((static_cast<int64_t>(unit) + 5) % kUnitBuckets) +
                                         kFirstBucketSlot;
}

// Finds or creates the unit's LUB and locks it for the calling statement.
// On success *lub_out is the LUB, its stmt_code and stmt_block are set and,
// when stmt_block is not null, stmt_block[1] holds the LUB. On failure
// *lub_out is null.
status_t for_lub_acquire(int32_t unit, Lub **lub_out, uintptr_t *stmt_block, uint8_t stmt_code);
// The acquisition of a unit that a program names in a statement. A program
// may name the default units -4..-1 and every unit from 0 up; -5 is the
// internal-file unit, which only the library's internal statements acquire,
// and anything lower is no unit: both are "invalid logical unit number".
inline status_t for__acquire_program_unit(int32_t unit, Lub **lub_out, uintptr_t *stmt_block,
                                          uint8_t stmt_code) {
    if (unit <= kUnitInternal) {
        *lub_out = nullptr;
        return severe(32);
    }
    return for_lub_acquire(unit, lub_out, stmt_block, stmt_code);
}
// The word of a direct slot lock, taken free (false when it is not) and
// freed by its holder. While the process has no other thread this takes
// no locked instruction: a plain load and store take the word, since a
// signal handler of this thread that comes in between takes and frees it
// before this goes on (and one that comes after finds it held), and a
// plain store frees it, since nobody can sleep on it.
[[gnu::always_inline]] inline bool slot_word_take(UnitSlot *slot, int32_t me) {
    if (platform::process_single_threaded()) {
        if (slot->lock.lock_word != platform::kWordLockFree) return false;
        slot->lock.lock_word = platform::word_lock_mark(me);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return true;
    }
    int32_t expected = platform::kWordLockFree;
    return __atomic_compare_exchange_n(&slot->lock.lock_word, &expected, platform::word_lock_mark(me), false,
                                       __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}
[[gnu::always_inline]] inline void slot_word_free(UnitSlot *slot) {
    if (platform::process_single_threaded() && !platform::word_lock_has_sleepers(slot->lock.lock_word)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot->lock.lock_word = platform::kWordLockFree;
        return;
    }
    platform::word_lock_release(&slot->lock.lock_word);
}

// The quickest acquisition, in the caller: a unit -4..99 whose LUB exists,
// free, in a thread that has done I/O before, with the lock tables made and
// no deferred record of a shared file to write first. Returns the LUB held
// and linked to the statement as for_lub_acquire leaves it; null, with
// nothing changed, in every other case (for_lub_acquire then decides
// afresh, and reports recursion or contention). `stmt_code` is the code of
// a data-transfer statement.
[[gnu::always_inline]] inline Lub *lub_acquire_quick(int32_t unit, uintptr_t *stmt_block, uint8_t stmt_code) {
    const int32_t me = static_cast<int32_t>(platform::known_thread_id());
    if (!(unit > kUnitInternal && unit < kFirstHashedUnit) || me == 0 ||
        g_lock_tables_created.load(std::memory_order_acquire) == 0)
        return nullptr;
    UnitSlot *slot = &g_unit_slots[unit + 5];
    if (__atomic_load_n(&slot->lock.held, __ATOMIC_ACQUIRE) && __atomic_load_n(&slot->lock.owner, __ATOMIC_ACQUIRE) == me)
        return nullptr;
    if (!lock_may_sleep(&slot->lock.mutex) || !slot_word_take(slot, me)) return nullptr;
    Lub *lub = slot->head;
    const SharedFile *shared = lub ? lub->console : nullptr;
    if (!lub || ((lub->flags1 & f1::kFormatted) && shared && shared->deferred)) {
        slot_word_free(slot);
        return nullptr;
    }
    __atomic_store_n(&slot->lock.owner, me, __ATOMIC_RELEASE);
    __atomic_store_n(&slot->lock.held, 1, __ATOMIC_RELEASE);
    lub->stmt_code = stmt_code;
    lub->stmt_block = stmt_block;
    if (stmt_block) stmt_block[1] = reinterpret_cast<uintptr_t>(lub);
    return lub;
}

// The release of a unit lub_acquire_quick took, in the caller: as
// for_lub_release(unit) for the holder.
[[gnu::always_inline]] inline void lub_release_quick(int32_t unit, Lub *lub) {
    UnitSlot *slot = &g_unit_slots[unit + 5];
    if (lub->stmt_block) lub->stmt_block[1] = 0;
    lub->stmt_block = nullptr;
    __atomic_store_n(&slot->lock.held, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&slot->lock.owner, -1, __ATOMIC_RELEASE);
    slot_word_free(slot);
}

// Unlocks the unit at the end of a statement; unit -5 pops and frees the
// innermost internal-file LUB. A unit the calling thread does not hold is
// left alone (a second release, or one after for_lub_free).
status_t for_lub_release(int32_t unit);
// Acquires (tolerating the caller's own hold), unlocks and frees the LUB.
// Only the block itself (and its own lock or internal-file block) is freed:
// the record buffer, file name and format state belong to the close
// processing. Threads waiting for a unit >= 100 wake, see it gone and look
// the unit up again; the block is freed when the last of them has left.
status_t for_lub_free(int32_t unit);
// Allocates a zeroed LUB for the unit (and its internal-file block or own lock).
status_t for_lub_create(int32_t unit, Lub **lub_out);
// Walks all existing LUBs in slot order; *cursor is -1 before the first call
// and after the last. Each returned LUB is acquired; the caller releases it.
status_t for_lub_next(Lub **lub_out, int32_t *cursor, uint8_t stmt_code);
// Writes a deferred terminal record of the unit's shared file record before
// a statement of the given code uses the unit.
status_t for_lub_flush_pending(Lub *lub, uint8_t stmt_code);

// Clears a LUB for a new connection: every field from next_lub on becomes
// zero except next_lub, reset_keep, unit_number and stmt_block, which keep
// the block findable and held by its statement. Frees nothing.
void for_lub_wipe(Lub *lub);

// Frees an internal-file LUB that a thread kept for reuse (its thread block
// is going away).
void for__free_spare_internal(Lub *lub);

// The lock of console-table bucket b (0..520), created with the lock tables;
// null for a bucket out of range.
Lock *console_bucket_lock(int bucket);

}  // namespace tvkrmd::rtl
