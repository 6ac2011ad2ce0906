// The unit table: placement of units in direct slots and hash chains, the
// walk, acquisition errors, internal-file nesting, recursion, serialisation
// between threads and freeing a unit that other threads wait for.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "support/child_process.hpp"
#include "tvkrmd/rtl.h"

namespace tvkrmd::rtl {
namespace {

using namespace std::chrono_literals;

constexpr status_t kRecursive = severe(40);
constexpr status_t kInvalidUnit = severe(32);

void set_mode(int32_t mode) { for_set_reentrancy(&mode); }

// Frees every unit left in the table.
void free_all_units() {
    int32_t cursor = -1;
    std::vector<int32_t> units;
    do {
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_next(&lub, &cursor, kStmtFree), kSuccess);
        if (!lub) break;
        units.push_back(lub->unit_number);
        for_lub_release(lub->unit_number);
    } while (cursor != -1);
    for (int32_t unit : units) ASSERT_EQ(for_lub_free(unit), kSuccess);
}

// Releases the calling thread's hold on `unit` after checking, for 50 ms,
// that another thread asking for the unit waits for that release; `why`
// names the hold in the failure message.
void expect_other_thread_waits_for_release(int32_t unit, const char *why) {
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtRead), kSuccess);
        acquired = true;
        ASSERT_EQ(for_lub_release(unit), kSuccess);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired) << why;
    ASSERT_EQ(for_lub_release(unit), kSuccess);
    other.join();
    EXPECT_TRUE(acquired);
}

// The units the walk visits, in order, with the cursor after each.
std::vector<std::pair<int32_t, int32_t>> walk_all() {
    std::vector<std::pair<int32_t, int32_t>> seen;
    int32_t cursor = -1;
    for (int guard = 0; guard < 1000; ++guard) {
        Lub *lub = nullptr;
        EXPECT_EQ(for_lub_next(&lub, &cursor, kStmtInquire), kSuccess);
        if (!lub) {
            EXPECT_EQ(cursor, -1);
            break;
        }
        seen.emplace_back(lub->unit_number, cursor);
        EXPECT_EQ(lub->stmt_code, kStmtInquire);
        for_lub_release(lub->unit_number);
    }
    return seen;
}

void touch(int32_t unit) {
    Lub *lub = nullptr;
    ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtInquire), kSuccess) << unit;
    ASSERT_NE(lub, nullptr);
    ASSERT_EQ(lub->unit_number, unit);
    ASSERT_EQ(for_lub_release(unit), kSuccess);
}

class UnitTable : public ::testing::Test {
protected:
    void SetUp() override {
        free_all_units();
        // No internal LUB kept from an earlier test: each starts allocating.
        ThreadBlock *block = nullptr;
        if (thread_block(&block) == kSuccess && block->spare_internal) {
            for__free_spare_internal(block->spare_internal);
            block->spare_internal = nullptr;
        }
    }
    void TearDown() override {
        set_mode(kModeThreaded);
        free_all_units();
    }
};

TEST_F(UnitTable, UnitsLandInDirectSlotsAndSortedChains) {
    EXPECT_EQ(unit_slot_index(99), 104);
    EXPECT_EQ(unit_slot_index(100), 210);
    EXPECT_EQ(unit_slot_index(621), 210);
    EXPECT_EQ(unit_slot_index(INT_MAX), static_cast<int>((int64_t{INT_MAX} + 5) % 521) + 105);

    // 621 goes between 100 and 1142, 100 before both.
    for (int32_t unit : {1142, 99, 100, 621}) touch(unit);
    UnitSlot *slots = unit_slots();
    ASSERT_NE(slots[104].head, nullptr);
    EXPECT_EQ(slots[104].head->unit_number, 99);
    std::vector<int32_t> chain;
    for (Lub *l = slots[210].head; l; l = l->next_lub) chain.push_back(l->unit_number);
    EXPECT_EQ(chain, (std::vector<int32_t>{100, 621, 1142}));
    EXPECT_EQ(slots[0].head, nullptr);

    Lub *first = slots[210].head;
    touch(100);  // an existing unit: nothing new
    EXPECT_EQ(slots[210].head, first);
    EXPECT_EQ(first->next_lub->unit_number, 621);
}

TEST_F(UnitTable, WalkVisitsDirectSlotsThenBucketsInOrder) {
    EXPECT_TRUE(walk_all().empty()) << "empty table: cursor -1 at once";

    for (int32_t unit : {621, INT_MAX, 100, 5, -4, 99, 1142}) touch(unit);
    // INT_MAX lives in bucket 428, after bucket 210; its cursor wraps.
    ASSERT_EQ(unit_slot_index(INT_MAX), 428);
    std::vector<std::pair<int32_t, int32_t>> expected = {
        {-4, 1},     {5, 10},      {99, 104}, {100, 105}, {621, 626}, {1142, 1147},
        {INT_MAX, static_cast<int32_t>(static_cast<uint32_t>(INT_MAX) + 5u)},
    };
    EXPECT_EQ(walk_all(), expected);
}

TEST_F(UnitTable, WalkStopsOnASlotTheCallerHoldsAndCanSkipIt) {
    for (int32_t unit : {3, 7, 200, 721}) touch(unit);
    for (int32_t held : {7, 200}) {
        SCOPED_TRACE(held);
        Lub *mine = nullptr;
        ASSERT_EQ(for_lub_acquire(held, &mine, nullptr, kStmtWrite), kSuccess);
        std::vector<int32_t> visited;
        int32_t cursor = -1, stops = 0;
        for (int guard = 0; guard < 20; ++guard) {
            Lub *lub = nullptr;
            status_t st = for_lub_next(&lub, &cursor, kStmtClose);
            if (st == kRecursive) {
                ++stops;
                EXPECT_EQ(cursor, static_cast<int32_t>(held + 5));
                EXPECT_EQ(lub, nullptr);
                continue;  // skip it
            }
            ASSERT_EQ(st, kSuccess);
            if (!lub) break;
            visited.push_back(lub->unit_number);
            for_lub_release(lub->unit_number);
        }
        EXPECT_EQ(stops, 1);
        std::vector<int32_t> others;
        for (int32_t u : {3, 7, 200, 721})
            if (u != held) others.push_back(u);
        EXPECT_EQ(visited, others);
        EXPECT_EQ(mine->stmt_code, kStmtWrite) << "the holder is undisturbed";
        EXPECT_EQ(for_lub_release(held), kSuccess);
    }
}

TEST_F(UnitTable, InvalidUnitsFailWithoutCreatingAnything) {
    for (int32_t unit : {-6, -100, INT_MIN}) {
        uintptr_t sb[3] = {0, 0, 0};
        Lub *lub = reinterpret_cast<Lub *>(sb);
        EXPECT_EQ(for_lub_acquire(unit, &lub, sb, kStmtRead), kInvalidUnit) << unit;
        EXPECT_EQ(lub, nullptr);
        EXPECT_EQ(sb[1], 0u);
        EXPECT_EQ(for_lub_free(unit), kInvalidUnit);
    }
    EXPECT_TRUE(walk_all().empty());
}

TEST(UnitRelease, ReleasingAnInvalidUnitIsAnInternalConsistencyFailure) {
    auto result = test::run_in_child([] { for_lub_release(-6); });
    EXPECT_EQ(result.exit_code, test::severe_exit_code(8)) << result.err;
    EXPECT_NE(result.err.find("forrtl: severe (8): internal consistency check failure"), std::string::npos)
        << result.err;
}

TEST_F(UnitTable, AcquisitionLinksTheStatementAndReleaseUnlinksIt) {
    for (int32_t unit : {-5, -4, 0, 42, 100, 5000}) {
        SCOPED_TRACE(unit);
        uintptr_t sb[3] = {0x1111, 0, 0x3333};
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, sb, kStmtRead), kSuccess);
        ASSERT_NE(lub, nullptr);
        EXPECT_EQ(sb[1], reinterpret_cast<uintptr_t>(lub));
        EXPECT_EQ(lub->stmt_block, sb);
        EXPECT_EQ(lub->stmt_code, kStmtRead);
        EXPECT_EQ(lub->unit_number, unit);
        ASSERT_EQ(for_lub_release(unit), kSuccess);
        EXPECT_EQ(sb[1], 0u);
        EXPECT_EQ(sb[0], 0x1111u);
        EXPECT_EQ(sb[2], 0x3333u);
        // A second release of a unit no longer held changes nothing.
        EXPECT_EQ(for_lub_release(unit), kSuccess);
    }
}

TEST_F(UnitTable, FreeRemovesTheLubAndANewOneStartsFresh) {
    for (int32_t unit : {12, 2000}) {
        SCOPED_TRACE(unit);
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtOpen), kSuccess);
        lub->rec_number = 77;
        // CLOSE frees the unit it holds.
        ASSERT_EQ(for_lub_free(unit), kSuccess);
        EXPECT_TRUE(walk_all().empty());
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtOpen), kSuccess);
        EXPECT_EQ(lub->rec_number, 0);
        ASSERT_EQ(for_lub_release(unit), kSuccess);
        // Freeing a unit nobody holds.
        ASSERT_EQ(for_lub_free(unit), kSuccess);
        EXPECT_TRUE(walk_all().empty());
    }
}

TEST_F(UnitTable, InternalFilesNestWithTheirOwnLubs) {
    uintptr_t outer_sb[3] = {}, inner_sb[3] = {};
    Lub *outer = nullptr, *inner = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &outer, outer_sb, kStmtWrite), kSuccess);
    outer->rec_number = 5;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &inner, inner_sb, kStmtWrite), kSuccess);
    ASSERT_NE(outer, inner);
    EXPECT_EQ(inner->next_lub, outer);

    for (Lub *lub : {outer, inner}) {
        auto *file = static_cast<InternalFile *>(lub->int_desc);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->lub, lub);
        EXPECT_EQ(lub->stmt_ctx, lub->int_desc);
    }
    // The inner statement works on a copy it owns; the release frees it.
    auto *inner_file = static_cast<InternalFile *>(inner->int_desc);
    void *copy = nullptr;
    ASSERT_EQ(for__get_vm(64, 0, &copy), kSuccess);
    inner_file->copied_buffer = static_cast<char *>(copy);
    inner_file->flags |= kInternalOwnsCopy;

    ThreadBlock *block = nullptr;
    ASSERT_EQ(thread_block(&block), kSuccess);
    EXPECT_EQ(block->internal_stack, inner);
    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    EXPECT_EQ(inner_sb[1], 0u);
    EXPECT_EQ(block->internal_stack, outer);
    EXPECT_EQ(outer->rec_number, 5) << "the outer statement is intact";
    EXPECT_EQ(outer_sb[1], reinterpret_cast<uintptr_t>(outer));
    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    EXPECT_EQ(block->internal_stack, nullptr);
    EXPECT_EQ(unit_slots()[0].head, nullptr) << "internal files never use the table";
    EXPECT_TRUE(walk_all().empty());
}

// A released internal LUB is kept for the thread's next internal statement;
// one released while a give-back is under way (a signal handler's statement
// inside it) is freed, so that the give-back it interrupted keeps its own.
TEST_F(UnitTable, ReleasedInternalLubIsKeptUnlessAGiveBackIsUnderWay) {
    ThreadBlock *block = nullptr;
    ASSERT_EQ(thread_block(&block), kSuccess);
    Lub *first = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &first, nullptr, kStmtWrite), kSuccess);
    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    EXPECT_EQ(block->spare_internal, first);
    Lub *again = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &again, nullptr, kStmtWrite), kSuccess);
    EXPECT_EQ(again, first) << "the spare is taken";
    EXPECT_EQ(block->spare_internal, nullptr);

    // The window of an outer give-back: its LUB is not in the spare yet.
    block->giving_back = 1;
    Lub *nested = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &nested, nullptr, kStmtWrite), kSuccess);
    EXPECT_NE(nested, again);
    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    EXPECT_EQ(block->spare_internal, nullptr) << "the nested statement's LUB is freed";
    EXPECT_EQ(block->giving_back, 1);
    block->giving_back = 0;

    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    EXPECT_EQ(block->spare_internal, again);
    EXPECT_EQ(block->internal_stack, nullptr);
}

TEST_F(UnitTable, InternalStacksArePerThread) {
    Lub *mine = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &mine, nullptr, kStmtWrite), kSuccess);
    Lub *theirs = nullptr;
    std::thread other([&] {
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(kUnitInternal, &lub, nullptr, kStmtWrite), kSuccess);
        theirs = lub->next_lub;  // nothing below it in this thread
        ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    });
    other.join();
    EXPECT_EQ(theirs, nullptr);
    ThreadBlock *block = nullptr;
    ASSERT_EQ(thread_block(&block), kSuccess);
    EXPECT_EQ(block->internal_stack, mine);
    ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
}

TEST_F(UnitTable, RecursiveAcquireFailsInTheSameThreadAndWaitsInAnother) {
    for (int32_t unit : {6, 250}) {
        SCOPED_TRACE(unit);
        uintptr_t sb[3] = {};
        Lub *holder = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &holder, sb, kStmtWriteSeqFmt), kSuccess);

        uintptr_t inner_sb[3] = {};
        Lub *again = holder;
        EXPECT_EQ(for_lub_acquire(unit, &again, inner_sb, kStmtWrite), kRecursive);
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(inner_sb[1], 0u);
        EXPECT_EQ(holder->stmt_code, kStmtWriteSeqFmt);
        EXPECT_EQ(holder->stmt_block, sb);
        EXPECT_EQ(sb[1], reinterpret_cast<uintptr_t>(holder));

        expect_other_thread_waits_for_release(unit, "the other thread waits for the holder");
    }
}

TEST_F(UnitTable, ThreadsHoldingTheSameUnitNeverOverlap) {
    for (int32_t unit : {10, 1000}) {
        SCOPED_TRACE(unit);
        int inside = 0, overlaps = 0, total = 0;
        std::atomic<int> failures{0};
        auto body = [&] {
            for (int i = 0; i < 10000; ++i) {
                Lub *lub = nullptr;
                if (for_lub_acquire(unit, &lub, nullptr, kStmtWrite) != kSuccess) {
                    failures.fetch_add(1);
                    continue;
                }
                if (++inside != 1) ++overlaps;
                ++total;
                ++lub->rec_number;
                --inside;
                for_lub_release(unit);
            }
        };
        std::thread a(body), b(body);
        a.join();
        b.join();
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(overlaps, 0);
        EXPECT_EQ(total, 20000);
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtInquire), kSuccess);
        EXPECT_EQ(lub->rec_number, 20000);
        for_lub_release(unit);
    }
}

std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Waits until the unit's lock word shows a sleeping waiter.
void await_unit_waiter(int32_t unit) {
    UnitSlot &slot = unit_slots()[unit_slot_index(unit)];
    const volatile int32_t *word = unit < kFirstHashedUnit ? &slot.lock.lock_word : &slot.head->lock_word;
    while (!platform::word_lock_has_sleepers(__atomic_load_n(word, __ATOMIC_SEQ_CST)))
        std::this_thread::yield();
}

TEST_F(UnitTable, WaiterForAUnitHeldThroughAStatementSleeps) {
    for (int32_t unit : {7, 700}) {
        SCOPED_TRACE(unit);
        touch(unit);  // the LUB exists, so the waiter waits on the unit lock itself
        Lub *held = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &held, nullptr, kStmtWrite), kSuccess);
        std::atomic<bool> released{false}, acquired{false};
        bool after_release = false;
        std::chrono::nanoseconds cpu{};
        std::thread waiter([&] {
            auto start = thread_cpu_time();
            Lub *lub = nullptr;
            ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtRead), kSuccess);
            cpu = thread_cpu_time() - start;
            after_release = released.load();
            acquired = true;
            ASSERT_EQ(for_lub_release(unit), kSuccess);
        });
        await_unit_waiter(unit);
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(acquired);
        released = true;
        ASSERT_EQ(for_lub_release(unit), kSuccess);
        waiter.join();
        EXPECT_TRUE(after_release);
        EXPECT_LT(cpu, 100ms) << "the waiter sleeps through the statement";
    }
}

TEST_F(UnitTable, SeveralWaitersGetTheUnitOneAfterAnother) {
    for (int32_t unit : {9, 900}) {
        SCOPED_TRACE(unit);
        touch(unit);
        Lub *held = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &held, nullptr, kStmtWrite), kSuccess);
        held->rec_number = 0;
        constexpr int kWaiters = 5;
        std::atomic<int> inside{0}, overlaps{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back([&] {
                Lub *lub = nullptr;
                ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtRead), kSuccess);
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                ++lub->rec_number;
                std::this_thread::sleep_for(1ms);
                inside.fetch_sub(1);
                ASSERT_EQ(for_lub_release(unit), kSuccess);
            });
        await_unit_waiter(unit);
        std::this_thread::sleep_for(20ms);
        ASSERT_EQ(for_lub_release(unit), kSuccess);
        for (auto &t : waiters) t.join();
        EXPECT_EQ(overlaps.load(), 0);
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtInquire), kSuccess);
        EXPECT_EQ(lub->rec_number, kWaiters) << "every waiter had its turn";
        ASSERT_EQ(for_lub_release(unit), kSuccess);
    }
}

TEST_F(UnitTable, OnlyTheHolderReleasesAUnit) {
    for (int32_t unit : {11, 1100}) {
        SCOPED_TRACE(unit);
        uintptr_t sb[3] = {};
        Lub *held = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &held, sb, kStmtWrite), kSuccess);
        std::thread stranger([&] { EXPECT_EQ(for_lub_release(unit), kSuccess); });
        stranger.join();
        EXPECT_EQ(sb[1], reinterpret_cast<uintptr_t>(held)) << "the holder's statement stays linked";
        EXPECT_EQ(held->stmt_block, sb);

        expect_other_thread_waits_for_release(unit, "the unit is still held after a stranger's release");
        EXPECT_EQ(sb[1], 0u);
    }
}

// A thread may hold two units at once (prompting holds 5 and 6, the error
// reporter walks units while it holds one); however they nest and end, each
// release frees exactly its own unit.
TEST_F(UnitTable, NestedHoldsEndInAnyOrder) {
    struct Case {
        int32_t outer, inner;
        bool inner_first;  // release order
        bool free_outer;   // the outer one ends by being freed
    };
    const Case cases[] = {
        {150, 260, true, false}, {150, 260, false, false}, {150, 260, true, true},
        {150, 260, false, true}, {150, 6, true, false},     {6, 150, false, false},
        {150, 6, true, true},    {5, 6, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << " " << c.inner << " inner first " << c.inner_first
                                        << " free outer " << c.free_outer);
        uintptr_t outer_sb[3] = {}, inner_sb[3] = {};
        Lub *outer = nullptr, *inner = nullptr;
        ASSERT_EQ(for_lub_acquire(c.outer, &outer, outer_sb, kStmtWrite), kSuccess);
        ASSERT_EQ(for_lub_acquire(c.inner, &inner, inner_sb, kStmtWrite), kSuccess);
        auto end_outer = [&] {
            if (c.free_outer) {
                ASSERT_EQ(for_lub_free(c.outer), kSuccess);
            } else {
                ASSERT_EQ(for_lub_release(c.outer), kSuccess);
                EXPECT_EQ(outer_sb[1], 0u);
            }
        };
        if (c.inner_first) {
            ASSERT_EQ(for_lub_release(c.inner), kSuccess);
            EXPECT_EQ(inner_sb[1], 0u);
            EXPECT_EQ(outer_sb[1], reinterpret_cast<uintptr_t>(outer)) << "the outer unit is still held";
            end_outer();
        } else {
            end_outer();
            EXPECT_EQ(inner_sb[1], reinterpret_cast<uintptr_t>(inner)) << "the inner unit is still held";
            ASSERT_EQ(for_lub_release(c.inner), kSuccess);
            EXPECT_EQ(inner_sb[1], 0u);
        }
        // A second release of either is harmless, and both are free for others.
        EXPECT_EQ(for_lub_release(c.outer), kSuccess);
        EXPECT_EQ(for_lub_release(c.inner), kSuccess);
        std::thread other([&] {
            touch(c.outer);
            touch(c.inner);
        });
        other.join();
        touch(c.outer);
        touch(c.inner);
    }
}

TEST_F(UnitTable, LockWordHeldPastTheSpinBudgetFailsWith152) {
    constexpr status_t kContention = 0xC0000098u;
    auto start = std::chrono::steady_clock::now();

    // A direct slot and a bucket whose word something else keeps.
    for (int32_t unit : {33, 333}) {
        SCOPED_TRACE(unit);
        Lock &lock = unit_slots()[unit_slot_index(unit)].lock;
        lock.lock_word = 1;
        Lub *lub = nullptr;
        EXPECT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtRead), kContention);
        EXPECT_EQ(lub, nullptr);
        EXPECT_EQ(lock.lock_word, 1);
        lock.lock_word = 0;
        EXPECT_TRUE(walk_all().empty()) << "nothing created";
    }
    // The own lock of an existing unit >= 100.
    touch(444);
    Lub *lub = unit_slots()[unit_slot_index(444)].head;
    ASSERT_NE(lub, nullptr);
    lub->lock_word = 1;
    Lub *got = nullptr;
    EXPECT_EQ(for_lub_acquire(444, &got, nullptr, kStmtRead), kContention);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(lub->lock_waiters, 0);
    EXPECT_EQ(lub->lock_held, 0);
    lub->lock_word = 0;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

// A signal handler that starts a statement in the instant between its
// thread's taking a unit's word and recording itself as the owner finds the
// word held by its own thread: it fails with 152 instead of sleeping on its
// own thread. In a child, so that a hang is a time-out and not a stuck run.
TEST(UnitLocks, WordHeldByTheCallingThreadFailsWith152InsteadOfHanging) {
    test::ChildOptions options;
    options.timeout_seconds = 30;
    auto result = test::run_in_child(
        [] {
            constexpr status_t kContention = 0xC0000098u;
            const int32_t mine = platform::word_lock_mark(platform::current_thread_id());
            int failures = 0;
            Lub *lub = nullptr;
            // A direct slot, a bucket, and the own lock of an existing unit >= 100.
            for (int32_t unit : {33, 333}) {
                volatile int32_t &word = unit_slots()[unit_slot_index(unit)].lock.lock_word;
                if (for_lub_acquire(unit, &lub, nullptr, kStmtRead) != kSuccess) failures |= 1;
                for_lub_release(unit);
                word = mine;
                if (for_lub_acquire(unit, &lub, nullptr, kStmtRead) != kContention || lub) failures |= 2;
                if (word != mine) failures |= 4;
                word = 0;
            }
            if (for_lub_acquire(444, &lub, nullptr, kStmtRead) != kSuccess) failures |= 8;
            for_lub_release(444);
            Lub *own = unit_slots()[unit_slot_index(444)].head;
            own->lock_word = mine;
            if (for_lub_acquire(444, &lub, nullptr, kStmtRead) != kContention) failures |= 16;
            if (own->lock_waiters != 0 || own->lock_held != 0) failures |= 32;
            own->lock_word = 0;
            if (for_lub_acquire(444, &lub, nullptr, kStmtRead) != kSuccess) failures |= 64;
            for_lub_release(444);
            std::fflush(stdout);
            std::_Exit(failures);
        },
        options);
    EXPECT_EQ(result.signal, 0) << "the child hung or crashed";
    EXPECT_EQ(result.exit_code, 0);
}

TEST_F(UnitTable, EveryModeServesUnitsOfAllKinds) {
    for (int32_t mode : {kModeNone, kModeAsync, kModeThreaded}) {
        SCOPED_TRACE(mode);
        set_mode(mode);
        for (int32_t unit : {-5, -1, 3, 150}) {
            Lub *lub = nullptr;
            ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtWrite), kSuccess) << unit;
            Lub *again = nullptr;
            if (unit != kUnitInternal) {
                EXPECT_EQ(for_lub_acquire(unit, &again, nullptr, kStmtWrite), kRecursive);
            }
            ASSERT_EQ(for_lub_release(unit), kSuccess);
        }
        Lub *hashed = unit_slots()[unit_slot_index(150)].head;
        ASSERT_NE(hashed, nullptr);
        EXPECT_EQ(hashed->lock_mutex != nullptr, mode == kModeThreaded) << "own mutex only when threaded";
        free_all_units();
    }
}

TEST_F(UnitTable, FreeingAUnitOthersWaitForIsSafe) {
    constexpr int32_t unit = 500;
    for (int round = 0; round < 200; ++round) {
        Lub *held = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &held, nullptr, kStmtClose), kSuccess);
        held->rec_number = 77;
        std::atomic<int> started{0};
        std::atomic<int> stale{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                started.fetch_add(1);
                Lub *lub = nullptr;
                ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtRead), kSuccess);
                if (lub->rec_number != 0 || lub->unit_number != unit) stale.fetch_add(1);
                ASSERT_EQ(for_lub_release(unit), kSuccess);
            });
        while (started < 3) std::this_thread::yield();
        if (round % 2) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(for_lub_free(unit), kSuccess);  // frees the unit this thread holds
        for (auto &t : waiters) t.join();
        EXPECT_EQ(stale, 0) << "a waiter got the freed block";
        ASSERT_EQ(for_lub_free(unit), kSuccess);
    }
}

TEST_F(UnitTable, NoMemoryForALubLeavesTheTableConsistentAndUnlocked) {
    struct Case {
        int32_t unit;
        uint32_t failing_requests;  // unit -5: 2 = the internal-file block fails too
    };
    const Case cases[] = {{30, 1}, {300, 1}, {kUnitInternal, 1}, {kUnitInternal, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        touch(1000);  // a neighbour chain entry in another bucket
        if (c.failing_requests == 2) {
            // Let the LUB through and fail the internal-file block.
            ThreadBlock *block = nullptr;
            ASSERT_EQ(thread_block(&block), kSuccess);
        }
        vm_fail_next(c.failing_requests);
        uintptr_t sb[3] = {};
        Lub *lub = nullptr;
        EXPECT_EQ(for_lub_acquire(c.unit, &lub, sb, kStmtOpen), kStatusNoMemory);
        vm_fail_next(0);
        EXPECT_EQ(lub, nullptr);
        EXPECT_EQ(sb[1], 0u);
        if (c.unit != kUnitInternal) {
            const Lock &lock = unit_slots()[unit_slot_index(c.unit)].lock;
            EXPECT_EQ(lock.lock_word, 0);
            EXPECT_EQ(lock.held, 0);
        } else {
            ThreadBlock *block = nullptr;
            ASSERT_EQ(thread_block(&block), kSuccess);
            EXPECT_EQ(block->internal_stack, nullptr);
        }
        // Another thread gets the unit at once afterwards.
        std::thread other([&] { touch(c.unit); });
        other.join();
        std::vector<int32_t> units;
        for (auto &[unit, cursor] : walk_all()) units.push_back(unit);
        if (c.unit == kUnitInternal) {
            EXPECT_EQ(units, (std::vector<int32_t>{1000}));
        } else {
            EXPECT_EQ(units, (std::vector<int32_t>{c.unit, 1000}));  // 300's bucket comes before 1000's
        }
        free_all_units();
    }
}

TEST_F(UnitTable, FailedDeferredWriteFailsTheAcquisitionAndReleasesTheUnit) {
    SharedFile shared{};
    Lub owner{};
    char record[32] = {};
    owner.unit_number = 6;
    owner.flags1 = f1::kFormatted | f1::kConnected | f1::kHasIostatOrErr;  // returned, not reported
    owner.os_handle = platform::kInvalidHandle;                         // every write fails
    owner.rec_type = kRecStreamLf;
    owner.carriage = kCarriageList;
    owner.rec_buf = record;
    owner.rec_start = record + 5;
    owner.rec_pos = record + 8;
    owner.rec_end = record + sizeof record - 4;
    owner.buf_size = sizeof record;
    owner.console = &shared;
    shared.deferred = 1;
    shared.deferred_owner = &owner;

    for (int32_t unit : {5, 150}) {
        SCOPED_TRACE(unit);
        shared.deferred = 1;
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(unit, &lub, nullptr, kStmtInquire), kSuccess);  // creates it
        lub->flags1 = f1::kFormatted | f1::kConnected;
        lub->console = &shared;
        ASSERT_EQ(for_lub_release(unit), kSuccess);

        uintptr_t sb[3] = {};
        status_t st = for_lub_acquire(unit, &lub, sb, kStmtRead);
        EXPECT_EQ(fortran_number(st), 38u) << "error during write";
        EXPECT_EQ(lub, nullptr);
        EXPECT_EQ(sb[1], 0u);
        EXPECT_EQ(shared.deferred, 0);
        EXPECT_EQ(owner.rec_number, 0) << "the record was not written";
        // The unit was released: another thread can take it.
        std::thread other([&] {
            Lub *l = nullptr;
            EXPECT_EQ(for_lub_acquire(unit, &l, nullptr, kStmtInquire), kSuccess);
            if (l) {
                l->console = nullptr;
                for_lub_release(unit);
            }
        });
        other.join();
    }
}

TEST_F(UnitTable, ThreadBlockOnlyForThreadsThatDoInternalIo) {
    int32_t before = live_thread_blocks();
    std::thread external([] {
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(8, &lub, nullptr, kStmtWrite), kSuccess);
        ASSERT_EQ(for_lub_release(8), kSuccess);
    });
    external.join();
    EXPECT_EQ(live_thread_blocks(), before);
    int32_t during = 0;
    std::thread internal([&] {
        Lub *lub = nullptr;
        ASSERT_EQ(for_lub_acquire(kUnitInternal, &lub, nullptr, kStmtWrite), kSuccess);
        during = live_thread_blocks();
        ASSERT_EQ(for_lub_release(kUnitInternal), kSuccess);
    });
    internal.join();
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(live_thread_blocks(), before);
}

}  // namespace
}  // namespace tvkrmd::rtl

namespace tvkrmd::rtl {
namespace {

// In a child: the tables are destroyed once per process.
TEST(LockTables, DestructionClosesFreeMutexesAndLocksStillWorkAfterwards) {
    auto result = test::run_in_child([] {
        int failures = 0;
        auto check = [&](bool ok, int bit) { failures |= ok ? 0 : bit; };
        Lub *lub = nullptr;
        check(for_lub_acquire(10, &lub, nullptr, kStmtOpen) == kSuccess, 1);
        for_lub_release(10);
        check(for_lub_acquire(20, &lub, nullptr, kStmtOpen) == kSuccess, 2);  // still held
        check(unit_slots()[15].lock.mutex != nullptr && global_resource_lock()->mutex != nullptr, 4);
        destroy_lock_tables();
        check(unit_slots()[15].lock.mutex == nullptr, 8);
        check(global_resource_lock()->mutex == nullptr && console_bucket_lock(0)->mutex == nullptr, 16);
        check(unit_slots()[25].lock.mutex != nullptr, 32);  // a held lock keeps its mutex
        check(for_lub_release(20) == kSuccess, 64);
        for (int32_t unit : {10, 20, 200}) {
            check(for_lub_acquire(unit, &lub, nullptr, kStmtClose) == kSuccess, 128);
            check(for_lub_release(unit) == kSuccess, 256);
        }
        check(console_bucket_lock(521) == nullptr && console_bucket_lock(-1) == nullptr, 512);
        std::fflush(stdout);
        std::_Exit(failures ? 100 + (failures & 0x7F) : 0);
    });
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace
}  // namespace tvkrmd::rtl
