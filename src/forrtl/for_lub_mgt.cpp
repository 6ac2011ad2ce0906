// The unit table: finds, creates, locks, releases and frees the LUB of a
// unit, walks all units, and writes a deferred terminal record before a
// statement uses a unit.
//
// Units -4..99 live in direct slots; the slot lock is their unit lock, held
// for a whole statement. Units >= 100 live in hash-bucket chains; the bucket
// lock is held only while a chain is searched or changed, and the unit lock
// is the LUB's own lock. Internal files (unit -5) get a fresh LUB per
// statement on a per-thread stack and take no lock.
//
// Freeing a LUB of a unit >= 100 while other threads wait for it: a thread
// that found the LUB in its chain counts itself in lock_waiters while still
// holding the bucket lock, and only then lets the bucket go and waits for the
// unit lock. The freeing thread (which holds the unit lock) unlinks the LUB
// and sets lock_unlinked under the bucket lock, releases the unit lock, and
// frees the block only once lock_waiters has dropped to 0. A waiter that
// wakes on an unlinked LUB releases it, uncounts itself (its last touch of
// the block) and looks the unit up again, finding or creating a fresh LUB.
// No new waiter can appear after the unlink, since waiters count themselves
// only under the bucket lock while the LUB is in the chain.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "forrtl/diags.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/put.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {

constinit UnitSlot g_unit_slots[kUnitSlots]{};

namespace {

// The statement codes (bit n for code n) that leave a deferred record alone,
// that write it unless it is the unit's own, and that write it. Any other
// code is no statement's.
constexpr uint64_t code_bits(std::initializer_list<int> codes) {
    uint64_t bits = 0;
    for (int code : codes) bits |= uint64_t{1} << code;
    return bits;
}
constexpr uint64_t kFlushNothing = code_bits({4, 22, 23, 26, 27, 29, 36});
constexpr uint64_t kFlushUnlessOwn = code_bits({38});
constexpr uint64_t kFlushWrite =
    code_bits({1, 2, 3, 6, 7, 8, 9, 10, 19, 20, 21, 24, 25, 28, 30, 31, 32, 33, 34, 35, 37});

uint64_t code_bit(uint8_t stmt_code) { return stmt_code < 64 ? uint64_t{1} << stmt_code : 0; }

int32_t self_id() { return static_cast<int32_t>(platform::current_thread_id()); }
int32_t load(const int32_t *p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void store(int32_t *p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
Lub *load_head(const UnitSlot *slot) { return __atomic_load_n(&slot->head, __ATOMIC_ACQUIRE); }
void store_head(UnitSlot *slot, Lub *lub) { __atomic_store_n(&slot->head, lub, __ATOMIC_RELEASE); }

// A cursor is unit + 5 in 32-bit wrap-around arithmetic, so that it is the
// slot index of units -4..99 and stays unique up to the largest unit.
int32_t cursor_of(int32_t unit) { return static_cast<int32_t>(static_cast<uint32_t>(unit) + 5u); }
int32_t unit_of(int32_t cursor) { return static_cast<int32_t>(static_cast<uint32_t>(cursor) - 5u); }

status_t get_zeroed(size_t size, void **out) {
    status_t st = for__get_vm(static_cast<uint32_t>(size), 0, out);
    if (st != kSuccess) {
        *out = nullptr;
        return st;
    }
    std::memset(*out, 0, size);
    return kSuccess;
}

void destroy_lub(Lub *lub) {
    if (lub->unit_number == kUnitInternal && lub->int_desc) {
        auto *file = static_cast<InternalFile *>(lub->int_desc);
        if (file->flags & kInternalOwnsCopy) for_deallocate(file->copied_buffer);
        for_deallocate(file);
    }
    if (lub->lock_mutex) platform::close_mutex(lub->lock_mutex);
    for_deallocate(lub);
}

void link_statement(Lub *lub, uintptr_t *stmt_block, uint8_t stmt_code) {
    lub->stmt_code = stmt_code;
    lub->stmt_block = stmt_block;
    if (stmt_block) stmt_block[1] = reinterpret_cast<uintptr_t>(lub);
}

void unlink_statement(Lub *lub) {
    if (lub->stmt_block) lub->stmt_block[1] = 0;
    lub->stmt_block = nullptr;
}

bool held_by(const Lock &lock, int32_t me) { return load(&lock.held) && load(&lock.owner) == me; }
bool held_by(const Lub *lub, int32_t me) { return load(&lub->lock_held) && load(&lub->lock_owner) == me; }

// ------------------------------------------------------------- direct slots

// A slot lock blocks no interrupts, so the word alone is its lock.
void unlock_slot(UnitSlot *slot) {
    store(&slot->lock.held, 0);
    store(&slot->lock.owner, -1);
    word_lock_release(&slot->lock.lock_word);
}

// Creates the LUB of a direct slot the caller has just locked and found
// empty; unlocks the slot again when existing_only or on failure.
[[gnu::noinline]] status_t fill_direct(UnitSlot *slot, int32_t unit, bool existing_only, Lub **lub) {
    Lub *fresh = nullptr;
    status_t st = existing_only ? kSuccess : for_lub_create(unit, &fresh);
    if (st != kSuccess || !fresh) {
        unlock_slot(slot);
        return st;
    }
    store_head(slot, fresh);
    *lub = fresh;
    return kSuccess;
}

// Locks the direct slot of unit (-4..99) and finds or (unless existing_only)
// creates its LUB. *lub is null when existing_only finds none (slot unlocked).
// Inline: an existing unit costs the recursion check, one atomic and the
// owner stores.
[[gnu::always_inline]] inline status_t acquire_direct(int32_t unit, bool existing_only, Lub **lub,
                                                      bool *existed) {
    UnitSlot *slot = &g_unit_slots[unit + 5];
    int32_t me = self_id();
    *lub = nullptr;
    if (held_by(slot->lock, me)) return kStatusRecursiveIo;
    status_t st = word_lock_take(lock_may_sleep(&slot->lock.mutex), &slot->lock.lock_word);
    if (st != kSuccess) return st;
    store(&slot->lock.owner, me);
    store(&slot->lock.held, 1);
    Lub *found = slot->head;
    *existed = found != nullptr;
    if (!found) return fill_direct(slot, unit, existing_only, lub);
    *lub = found;
    return kSuccess;
}

[[gnu::always_inline]] inline status_t release_direct(int32_t unit, bool freeing) {
    UnitSlot *slot = &g_unit_slots[unit + 5];
    // Only the holder releases; a second release (or one after a free that
    // tolerated the caller's own hold) has nothing left to undo.
    if (!held_by(slot->lock, self_id())) return kSuccess;
    Lub *lub = slot->head;
    if (freeing) store_head(slot, nullptr);
    if (lub) unlink_statement(lub);
    unlock_slot(slot);
    if (freeing && lub) destroy_lub(lub);
    return kSuccess;
}

// ------------------------------------------------------------ hashed units

UnitSlot *bucket_of(int32_t unit) { return &g_unit_slots[unit_slot_index(unit)]; }

status_t take_lub_lock(Lub *lub) { return word_lock_take(lock_may_sleep(&lub->lock_mutex), &lub->lock_word); }

void release_lub_lock(Lub *lub) { word_lock_release(&lub->lock_word); }

// The LUB of a unit >= 100 that this thread took last and still holds, so
// that the release at the end of its statement needs no bucket lock (nor the
// signal-mask calls around one). Only a hint: a nested acquisition replaces
// it, and a release that does not find its unit here searches the chain.
// Every release of a LUB by this thread clears it when it points there, so
// it never points to a block that may be gone.
constinit thread_local Lub *t_held_hashed = nullptr;

void unlock_hashed(Lub *lub) {
    unlink_statement(lub);
    store(&lub->lock_held, 0);
    store(&lub->lock_owner, -1);
    release_lub_lock(lub);
}

enum class ChainLock { Taken, Gone, Failed };

// Called with the bucket lock held and `lub` in its chain: registers as a
// waiter, lets the bucket go, and waits for the unit lock. Gone: the LUB was
// freed meanwhile (it must not be touched again).
ChainLock lock_chained(UnitSlot *bucket, Lub *lub, status_t *st) {
    platform::interlocked_add(&lub->lock_waiters, 1);
    lock_release(&bucket->lock, true);
    *st = take_lub_lock(lub);
    if (*st != kSuccess) {
        platform::interlocked_add(&lub->lock_waiters, -1);
        return ChainLock::Failed;
    }
    if (lub->lock_unlinked) {
        release_lub_lock(lub);
        platform::interlocked_add(&lub->lock_waiters, -1);
        return ChainLock::Gone;
    }
    store(&lub->lock_owner, self_id());
    store(&lub->lock_held, 1);
    platform::interlocked_add(&lub->lock_waiters, -1);
    t_held_hashed = lub;
    return ChainLock::Taken;
}

status_t acquire_hashed(int32_t unit, Lub **lub, bool *existed) {
    UnitSlot *bucket = bucket_of(unit);
    int32_t me = self_id();
    *lub = nullptr;
    for (;;) {
        status_t st = lock_take(&bucket->lock, true);
        if (st != kSuccess) return st;
        Lub *before = nullptr, *cur = bucket->head;
        while (cur && cur->unit_number < unit) {
            before = cur;
            cur = cur->next_lub;
        }
        bool found = cur && cur->unit_number == unit;
        if (!found) {
            Lub *fresh = nullptr;
            st = for_lub_create(unit, &fresh);
            if (st != kSuccess) {
                lock_release(&bucket->lock, true);
                return st;
            }
            fresh->next_lub = cur;
            if (before)
                before->next_lub = fresh;
            else
                bucket->head = fresh;
            cur = fresh;
        }
        if (held_by(cur, me)) {
            lock_release(&bucket->lock, true);
            return kStatusRecursiveIo;
        }
        ChainLock got = lock_chained(bucket, cur, &st);
        if (got == ChainLock::Failed) return st;
        if (got == ChainLock::Taken) {
            *existed = found;
            *lub = cur;
            return kSuccess;
        }
    }
}

status_t release_hashed(int32_t unit, bool freeing) {
    const int32_t me = self_id();
    Lub *held = t_held_hashed;
    if (!freeing && held && held->unit_number == unit && held_by(held, me)) {
        // The chain stays as it is, so the bucket need not be searched.
        t_held_hashed = nullptr;
        unlock_hashed(held);
        return kSuccess;
    }
    UnitSlot *bucket = bucket_of(unit);
    status_t st = lock_take(&bucket->lock, true);
    if (st != kSuccess) return st;
    Lub *before = nullptr, *cur = bucket->head;
    while (cur && cur->unit_number < unit) {
        before = cur;
        cur = cur->next_lub;
    }
    if (!cur || cur->unit_number != unit || !held_by(cur, me)) {
        lock_release(&bucket->lock, true);
        return kSuccess;
    }
    if (t_held_hashed == cur) t_held_hashed = nullptr;
    if (freeing) {
        if (before)
            before->next_lub = cur->next_lub;
        else
            bucket->head = cur->next_lub;
        cur->lock_unlinked = 1;
    }
    lock_release(&bucket->lock, true);
    unlock_hashed(cur);
    if (freeing) {
        // Threads that found the LUB before the unlink wake, see it gone and
        // leave; the block goes only when the last of them has.
        while (load(&cur->lock_waiters) != 0) platform::yield();
        destroy_lub(cur);
    }
    return kSuccess;
}

// --------------------------------------------------------- internal files

// An internal statement takes the LUB its thread kept from the last one, so
// that nested and repeated internal statements allocate nothing. Taking and
// giving back are safe against a signal handler of the same thread.
// Taking needs no locked exchange: only this thread and its signal handlers
// touch the block, and a handler that runs between the load and the store
// below finishes with the LUB (and gives it back) before this thread goes on.
Lub *take_spare_internal(ThreadBlock *block) {
    Lub *lub = __atomic_load_n(&block->spare_internal, __ATOMIC_RELAXED);
    if (!lub) return nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    __atomic_store_n(&block->spare_internal, nullptr, __ATOMIC_RELAXED);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for__internal_reuse(lub);
    return lub;
}

void give_back_internal(ThreadBlock *block, Lub *lub) {
    auto *file = static_cast<InternalFile *>(lub->int_desc);
    if (file && (file->flags & kInternalOwnsCopy)) {
        for_deallocate(file->copied_buffer);
        file->flags &= ~kInternalOwnsCopy;
        file->copied_buffer = nullptr;
    }
    // No locked exchange: only this thread and its signal handlers touch the
    // block. A handler's statement that ends inside this window sees the
    // count above zero and frees its own LUB, so the store below replaces
    // nothing; one that takes this LUB after the store is done with it
    // before this thread goes on (which no longer touches it).
    block->giving_back = block->giving_back + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const bool keep = file && block->giving_back == 1 && !__atomic_load_n(&block->spare_internal, __ATOMIC_RELAXED);
    if (keep) __atomic_store_n(&block->spare_internal, lub, __ATOMIC_RELAXED);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    block->giving_back = block->giving_back - 1;
    if (!keep) destroy_lub(lub);
}

status_t acquire_internal(Lub **lub_out, uintptr_t *stmt_block, uint8_t stmt_code) {
    ThreadBlock *block = nullptr;
    status_t st = thread_block(&block);
    if (st != kSuccess) return st;
    Lub *lub = take_spare_internal(block);
    if (!lub) {
        st = for_lub_create(kUnitInternal, &lub);
        if (st != kSuccess) return st;
    }
    // Push and pop are each one store of the head, ordered after the link:
    // a signal handler of this thread that does internal I/O in between
    // pushes and pops its own LUB and finds the stack whole, so no signal
    // needs to be blocked around them.
    static_cast<InternalFile *>(lub->int_desc)->thread = block;
    lub->next_lub = block->internal_stack;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    block->internal_stack = lub;
    link_statement(lub, stmt_block, stmt_code);
    *lub_out = lub;
    return kSuccess;
}

status_t pop_internal(ThreadBlock *block) {
    Lub *lub = block->internal_stack;
    if (!lub) return kSuccess;
    Lub *below = lub->next_lub;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    block->internal_stack = below;
    unlink_statement(lub);
    give_back_internal(block, lub);
    return kSuccess;
}

status_t release_internal() {
    ThreadBlock *block = nullptr;
    status_t st = thread_block(&block);
    if (st != kSuccess) return st;
    return pop_internal(block);
}

// ---------------------------------------------------------------- common

status_t release_unit(int32_t unit, bool freeing) {
    if (unit < kUnitLowestValid) {
        TVKRMD_INTERNAL_CHECK_FAILED();
        return kStatusInternalCheckFailure;
    }
    if (unit == kUnitInternal) return release_internal();
    return unit < kFirstHashedUnit ? release_direct(unit, freeing) : release_hashed(unit, freeing);
}

// Step shared by acquisition and the walk: statement links, then the flush of
// a deferred record when the LUB existed before.
[[gnu::always_inline]] inline status_t finish_acquire(int32_t unit, Lub *lub, bool existed,
                                                      uintptr_t *stmt_block, uint8_t stmt_code, Lub **lub_out) {
    link_statement(lub, stmt_block, stmt_code);
    if (existed) {
        status_t st = for_lub_flush_pending(lub, stmt_code);
        if (st != kSuccess) [[unlikely]] {
            release_unit(unit, false);
            return st;
        }
    }
    *lub_out = lub;
    return kSuccess;
}

// The walk over the buckets from the one of `after_unit` (skipping units up
// to it there) or, with has_after false, from the first bucket.
status_t next_hashed(Lub **lub_out, int32_t *cursor, uint8_t stmt_code, bool has_after, int32_t after_unit) {
    int32_t me = self_id();
    int first = has_after ? unit_slot_index(after_unit) : kFirstBucketSlot;
    for (int b = first; b < kUnitSlots; ++b) {
        UnitSlot *bucket = &g_unit_slots[b];
        for (;;) {
            if (!load_head(bucket)) break;
            status_t st = lock_take(&bucket->lock, true);
            if (st != kSuccess) return st;
            Lub *cur = bucket->head;
            while (cur && has_after && cur->unit_number <= after_unit) cur = cur->next_lub;
            if (!cur) {
                lock_release(&bucket->lock, true);
                break;
            }
            int32_t unit = cur->unit_number;
            *cursor = cursor_of(unit);
            if (held_by(cur, me)) {
                lock_release(&bucket->lock, true);
                return kStatusRecursiveIo;
            }
            ChainLock got = lock_chained(bucket, cur, &st);
            if (got == ChainLock::Failed) return st;
            if (got == ChainLock::Taken) return finish_acquire(unit, cur, true, nullptr, stmt_code, lub_out);
            has_after = true;  // freed meanwhile: go on after it
            after_unit = unit;
        }
        has_after = false;
    }
    *cursor = -1;
    return kSuccess;
}

}  // namespace

UnitSlot *unit_slots() { return g_unit_slots; }

void for__free_spare_internal(Lub *lub) { destroy_lub(lub); }

status_t for__internal_release(Lub *lub) { return pop_internal(static_cast<InternalFile *>(lub->int_desc)->thread); }

void for_lub_wipe(Lub *lub) {
    Lub *next = lub->next_lub;
    uint32_t keep = lub->reset_keep;
    int32_t unit = lub->unit_number;
    uintptr_t *block = lub->stmt_block;
    size_t from = offsetof(Lub, next_lub);
    std::memset(reinterpret_cast<char *>(lub) + from, 0, sizeof(Lub) - from);
    lub->next_lub = next;
    lub->reset_keep = keep;
    lub->unit_number = unit;
    lub->stmt_block = block;
}

status_t for_lub_create(int32_t unit, Lub **lub_out) {
    *lub_out = nullptr;
    void *storage = nullptr;
    status_t st = get_zeroed(sizeof(Lub), &storage);
    if (st != kSuccess) return st;
    Lub *lub = static_cast<Lub *>(storage);
    lub->unit_number = unit;
    lub->lock_owner = -1;
    if (unit == kUnitInternal) {
        st = get_zeroed(sizeof(InternalFile), &storage);
        if (st != kSuccess) {
            for_deallocate(lub);
            return st;
        }
        auto *file = static_cast<InternalFile *>(storage);
        file->lub = lub;
        lub->int_desc = file;
        lub->stmt_ctx = file;
    } else if (unit >= kFirstHashedUnit && reentrancy_mode() == kModeThreaded) {
        lub->lock_mutex = platform::create_mutex();
        if (!lub->lock_mutex) {
            for_deallocate(lub);
            return kStatusNoMemory;
        }
    }
    *lub_out = lub;
    return kSuccess;
}

namespace {

// Internal files and the external units that the inline path leaves: each
// in a function of its own, so that neither pays for the other's frame. The
// internal one takes the arguments of for_lub_acquire as they come, so that
// the jump to it moves none of them. Clang has no clones to forbid.
#if defined(__clang__)
#define TVKRMD_NOINLINE_NOCLONE [[gnu::noinline]]
#else
#define TVKRMD_NOINLINE_NOCLONE [[gnu::noinline, gnu::noclone]]
#endif
TVKRMD_NOINLINE_NOCLONE status_t acquire_internal_unit(int32_t, Lub **lub_out, uintptr_t *stmt_block,
                                                               uint8_t stmt_code) {
    *lub_out = nullptr;
    ensure_lock_tables();
    return acquire_internal(lub_out, stmt_block, stmt_code);
}

[[gnu::noinline]] status_t acquire_external(int32_t unit, Lub **lub_out, uintptr_t *stmt_block,
                                            uint8_t stmt_code) {
    ensure_lock_tables();
    if (unit < kUnitLowestValid) return kStatusInvalidUnitNumber;
    Lub *lub = nullptr;
    bool existed = false;
    status_t st = unit < kFirstHashedUnit ? acquire_direct(unit, false, &lub, &existed)
                                          : acquire_hashed(unit, &lub, &existed);
    if (st != kSuccess) return st;
    return finish_acquire(unit, lub, existed, stmt_block, stmt_code, lub_out);
}

// The rest of a direct acquisition whose slot the caller has locked: a LUB
// to create, or a deferred record to write (or a statement code to refuse).
[[gnu::noinline]] status_t finish_direct(UnitSlot *slot, Lub *lub, Lub **lub_out, uintptr_t *stmt_block,
                                         uint8_t stmt_code) {
    const int32_t unit = static_cast<int32_t>(slot - g_unit_slots) - 5;
    bool existed = lub != nullptr;
    if (!existed) {
        status_t st = fill_direct(slot, unit, false, &lub);
        if (st != kSuccess) return st;
    }
    return finish_acquire(unit, lub, existed, stmt_block, stmt_code, lub_out);
}

// Whether the statement can use an existing LUB at once: a valid statement
// code and no deferred record of its shared file to write first.
bool nothing_deferred(const Lub *lub, uint8_t stmt_code) {
    if (!(code_bit(stmt_code) & (kFlushNothing | kFlushUnlessOwn | kFlushWrite))) return false;
    const SharedFile *shared = lub->console;
    return !(lub->flags1 & f1::kFormatted) || !shared || !shared->deferred;
}

}  // namespace

// The common external case, a direct unit with a LUB in a thread that has
// done I/O before, makes no call: the recursion check, one atomic, the
// owner stores and the statement link. Anything else (first use,
// contention, recursion, other units) goes the general way, which decides
// afresh.
status_t for_lub_acquire(int32_t unit, Lub **lub_out, uintptr_t *stmt_block, uint8_t stmt_code) {
    if (unit == kUnitInternal) return acquire_internal_unit(unit, lub_out, stmt_block, stmt_code);
    *lub_out = nullptr;
    const int32_t me = static_cast<int32_t>(platform::known_thread_id());
    if (unit > kUnitInternal && unit < kFirstHashedUnit && me != 0 &&
        g_lock_tables_created.load(std::memory_order_acquire) != 0) {
        UnitSlot *slot = &g_unit_slots[unit + 5];
        // One register for the slot: left to itself the compiler addresses
        // every field from the table's base and keeps several copies.
        asm("" : "+r"(slot));
        if (!held_by(slot->lock, me) && lock_may_sleep(&slot->lock.mutex) && slot_word_take(slot, me)) {
            store(&slot->lock.owner, me);
            store(&slot->lock.held, 1);
            Lub *lub = slot->head;
            if (!lub || !nothing_deferred(lub, stmt_code))
                return finish_direct(slot, lub, lub_out, stmt_block, stmt_code);
            link_statement(lub, stmt_block, stmt_code);
            *lub_out = lub;
            return kSuccess;
        }
    }
    return acquire_external(unit, lub_out, stmt_block, stmt_code);
}

// An internal file goes straight to its own release. A direct unit in a
// thread that knows its id (any thread that holds a unit does) is released
// inline: the holder check, the owner stores, the statement unlink and one
// atomic.
status_t for_lub_release(int32_t unit) {
    if (unit == kUnitInternal) return release_internal();
    const int32_t me = static_cast<int32_t>(platform::known_thread_id());
    if (unit > kUnitInternal && unit < kFirstHashedUnit && me != 0) {
        UnitSlot *slot = &g_unit_slots[unit + 5];
        asm("" : "+r"(slot));  // one register for the slot, as in for_lub_acquire
        if (!held_by(slot->lock, me)) return kSuccess;
        if (Lub *lub = slot->head) unlink_statement(lub);
        store(&slot->lock.held, 0);
        store(&slot->lock.owner, -1);
        slot_word_free(slot);
        return kSuccess;
    }
    return release_unit(unit, false);
}

status_t for_lub_free(int32_t unit) {
    Lub *lub = nullptr;
    status_t st = for_lub_acquire(unit, &lub, nullptr, kStmtFree);
    // The caller's own hold (CLOSE frees the unit it holds) is fine.
    if (st != kSuccess && st != kStatusRecursiveIo) return st;
    return release_unit(unit, true);
}

status_t for_lub_next(Lub **lub_out, int32_t *cursor, uint8_t stmt_code) {
    *lub_out = nullptr;
    ensure_lock_tables();
    int32_t at = *cursor;
    if (at >= kDirectSlots || (at < -1 && unit_of(at) >= kFirstHashedUnit))
        return next_hashed(lub_out, cursor, stmt_code, true, unit_of(at));
    if (at < -1) {  // not a cursor this walk hands out
        *cursor = -1;
        return kSuccess;
    }
    int32_t me = self_id();
    for (int s = at < 1 ? 1 : at + 1; s < kDirectSlots; ++s) {
        UnitSlot *slot = &g_unit_slots[s];
        if (!load_head(slot)) continue;
        *cursor = s;
        if (held_by(slot->lock, me)) return kStatusRecursiveIo;
        Lub *lub = nullptr;
        bool existed = false;
        status_t st = acquire_direct(s - 5, true, &lub, &existed);
        if (st != kSuccess) return st;
        if (!lub) continue;  // freed meanwhile
        return finish_acquire(s - 5, lub, true, nullptr, stmt_code, lub_out);
    }
    return next_hashed(lub_out, cursor, stmt_code, false, 0);
}

// ------------------------------------------------------ pending record flush

namespace {

// Writes the deferred record of `shared` before a statement on `lub`.
[[gnu::noinline]] status_t write_deferred(Lub *lub, SharedFile *shared, uint64_t code_bit) {
    Lub *owner = shared->deferred_owner;
    if ((code_bit & kFlushUnlessOwn) && owner == lub) return kSuccess;
    if (!owner) {  // a mark without a record: nothing to write
        shared->deferred = 0;
        return kSuccess;
    }
    for__prompt_fixup(owner);
    // The mark stays set during the write: the record layer writes a
    // deferred terminal record without its line end.
    status_t st = for__put_record(owner);
    shared->deferred = 0;
    if (st != kSuccess) {
        for__io_return(kIoKeep, st, st, owner);
        return st;
    }
    owner->rec_number += 1;
    owner->flags2 &= ~f2::kRecordInProgress;
    return kSuccess;
}

}  // namespace

status_t for_lub_flush_pending(Lub *lub, uint8_t stmt_code) {
    const uint64_t bit = code_bit(stmt_code);
    if (!(bit & (kFlushNothing | kFlushUnlessOwn | kFlushWrite))) {
        TVKRMD_INTERNAL_CHECK_FAILED();
        return kStatusInternalCheckFailure;
    }
    SharedFile *shared = lub->console;
    if (!(lub->flags1 & f1::kFormatted) || !shared || !shared->deferred) return kSuccess;
    if (bit & kFlushNothing) return kSuccess;
    return write_deferred(lub, shared, bit);
}

}  // namespace tvkrmd::rtl
