// ALLOCATE / DEALLOCATE entries as compiled code calls them, and the
// library's storage primitives: results with and without STAT=, the severe
// reports (in a child), zero sizes, and failures of an exhausted heap
// (injected through the test hook).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portlib/vm.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/alloc.h"

namespace {

namespace rtl = tvkrmd::rtl;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;

// With kStat set, a failing call returns its code (41, 151 or 153) to the caller. Without it the
// same failure ends the process with a severe report, which is why failing calls with flags 0 run
// in a child.
constexpr uint32_t kStat = TVKRMD_ALLOC_STAT;
// On a null word kSpecial turns the outcome round: for_alloc_allocatable gives 151 instead of
// allocating, and for_dealloc_allocatable gives 0 instead of 153.
constexpr uint32_t kSpecial = TVKRMD_ALLOC_SPECIAL;

// The hook is process-wide: every test leaves it disarmed.
struct AllocTest : ::testing::Test {
    // TearDown also runs when an ASSERT ends a test early, so an armed count that was not used up
    // cannot fail a request of the next test.
    void TearDown() override { rtl::vm_fail_next(0); }
};

// The child's standard error is compared with exact text, so these variables are removed rather
// than inherited from whoever runs the tests.
ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// A non-null start value that is never dereferenced: a null seen after a call must have been
// stored by that call.
void *garbage() { return reinterpret_cast<void *>(uintptr_t(0x5A5A5A5A)); }

TEST_F(AllocTest, AllocateAndDeallocatePointers) {
    void *word = garbage();
    ASSERT_EQ(for_allocate(100, &word, 0), 0);
    ASSERT_NE(word, nullptr);
    // Writing all 100 bytes checks that the block has the full requested size.
    std::memset(word, 0x11, 100);
    EXPECT_EQ(for_deallocate(word), 0);

    // A zero size stores null and does not touch the heap (the hook is not consumed).
    rtl::vm_fail_next(1);
    word = garbage();
    EXPECT_EQ(for_allocate(0, &word, kStat), 0);
    EXPECT_EQ(word, nullptr);
    // The failure armed above is still pending and hits this request. Had the zero-size call used
    // it up, the result would be 0 with a live block.
    EXPECT_EQ(for_allocate(1, &word, kStat), 41);
    EXPECT_EQ(for_deallocate(nullptr), 0);  // releasing null is harmless
}

TEST_F(AllocTest, ExhaustedHeapWithStatReturns41AndStoresNull) {
    // Two failures, one for each of the two entries called below.
    rtl::vm_fail_next(2);
    void *word = garbage();
    EXPECT_EQ(for_allocate(16, &word, kStat), 41);
    EXPECT_EQ(word, nullptr);
    // This entry reads the word as the allocation status, so it has to be null first; a leftover
    // address would give 151 instead of 41. for_allocate has no such precondition and was handed
    // garbage.
    word = nullptr;
    EXPECT_EQ(for_alloc_allocatable(16, &word, kStat), 41);
    EXPECT_EQ(word, nullptr);
    // The hook is spent: the next request succeeds.
    EXPECT_EQ(for_allocate(16, &word, kStat), 0);
    EXPECT_NE(word, nullptr);
    for_deallocate(word);
}

TEST_F(AllocTest, AllocatableArrayAlreadyAllocated) {
    void *word = nullptr;
    ASSERT_EQ(for_alloc_allocatable(40, &word, kStat), 0);
    void *first = word;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(for_alloc_allocatable(40, &word, kStat), 151);
    EXPECT_EQ(word, first);  // unchanged, still valid
    std::memset(word, 0, 40);

    void *unallocated = nullptr;
    EXPECT_EQ(for_alloc_allocatable(40, &unallocated, kStat | kSpecial), 151);  // treated as allocated
    EXPECT_EQ(unallocated, nullptr);
    EXPECT_EQ(for_dealloc_allocatable(word, kStat), 0);
}

TEST_F(AllocTest, ZeroSizeAllocatableArrayIsAllocated) {
    void *word = nullptr;
    // The word itself is the allocation status, so size 0 must still store something non-null
    // here, whereas for_allocate stores null for it. The second call below gives 151 only because
    // of that.
    ASSERT_EQ(for_alloc_allocatable(0, &word, kStat), 0);
    EXPECT_NE(word, nullptr);  // ALLOCATED must be true, DEALLOCATE must work
    EXPECT_EQ(for_alloc_allocatable(0, &word, kStat), 151);
    EXPECT_EQ(for_dealloc_allocatable(word, kStat), 0);
}

TEST_F(AllocTest, DeallocateAllocatable) {
    struct Case {
        uint32_t flags;
        int32_t result;
    };
    // kSpecial decides when both flags are set: a null word then gives 0, not 153. Flags 0 is left
    // to the next test, because it ends the process.
    const Case cases[] = {{kStat, 153}, {kSpecial, 0}, {kStat | kSpecial, 0}};
    for (const auto &c : cases) EXPECT_EQ(for_dealloc_allocatable(nullptr, c.flags), c.result) << c.flags;
}

TEST_F(AllocTest, FailuresWithoutStatAreSevereReports) {
    struct Case {
        const char *name;
        void (*body)();
        const char *err;
        int exit_code;
    };
    const Case cases[] = {
        {"allocate",
         [] {
             // Armed inside the body, directly before the request, so that no other allocation
             // comes between and takes the failure.
             rtl::vm_fail_next(1);
             void *w = nullptr;
             for_allocate(8, &w, 0);
         },
         "forrtl: severe (41): insufficient virtual memory\r\n", 41},
        {"allocatable, no memory",
         [] {
             rtl::vm_fail_next(1);
             void *w = nullptr;
             for_alloc_allocatable(8, &w, 0);
         },
         "forrtl: severe (41): insufficient virtual memory\r\n", 41},
        {"already allocated",
         [] {
             void *w = nullptr;
             // This first call succeeds and leaves w non-null, which the second one then reports
             // as 151.
             for_alloc_allocatable(8, &w, 0);
             for_alloc_allocatable(8, &w, 0);
         },
         "forrtl: severe (151): allocatable array is already allocated\r\n", 151},
        {"not allocated", [] { for_dealloc_allocatable(nullptr, 0); },
         "forrtl: severe (153): allocatable array or pointer is not allocated\r\n", 153},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                c.body();
                // Reached only if the entry comes back; the empty r.out expected below shows that
                // the process ended inside the call.
                std::fputs("returned", stdout);
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
    }
}

TEST_F(AllocTest, GetVmAlwaysYieldsAUsableBlock) {
    for (uint32_t size : {0u, 1u, 4096u}) {
        void *p = garbage();
        ASSERT_EQ(rtl::for__get_vm(size, 0, &p), 0u) << size;
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x22, size);
        // Shrinking to 0 keeps a block instead of releasing it.
        ASSERT_EQ(rtl::for__resize_vm(0, &p), 0u);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(rtl::for__resize_vm(64, &p), 0u);
        std::memset(p, 0x33, 64);
        for_deallocate(p);
    }
    rtl::vm_fail_next(1);
    void *p = garbage();
    // A failed first request replaces the garbage with null, unlike a failed resize, which leaves
    // the word as it was.
    EXPECT_EQ(rtl::for__get_vm(10, 0, &p), rtl::kStatusNoMemory);
    EXPECT_EQ(p, nullptr);
}

TEST_F(AllocTest, ResizeKeepsContentsAndAFailureKeepsTheOldBlock) {
    char *p = nullptr;
    ASSERT_EQ(rtl::get_vm(16, &p), 0u);
    std::memcpy(p, "0123456789abcdef", 16);
    ASSERT_EQ(rtl::resize_vm(1 << 20, &p), 0u);
    EXPECT_EQ(std::string(p, 16), "0123456789abcdef");

    char *before = p;
    rtl::vm_fail_next(1);
    EXPECT_EQ(rtl::resize_vm(2 << 20, &p), rtl::kStatusNoMemory);
    EXPECT_EQ(p, before);
    EXPECT_EQ(std::string(p, 16), "0123456789abcdef");
    p[(1 << 20) - 1] = 'x';  // the whole old block is still ours

    // for__resize_vm takes a pointer to void *, so it works on a copy of p. Even a request to
    // shrink to 8 bytes can fail, and raw must then still equal the old address, which keeps p
    // valid for the release below.
    void *raw = p;
    rtl::vm_fail_next(1);
    EXPECT_EQ(rtl::for__resize_vm(8, &raw), rtl::kStatusNoMemory);
    EXPECT_EQ(raw, static_cast<void *>(before));
    for_deallocate(p);

    // A null word obtains a fresh block.
    void *fresh = nullptr;
    ASSERT_EQ(rtl::for__resize_vm(32, &fresh), 0u);
    EXPECT_NE(fresh, nullptr);
    for_deallocate(fresh);
}

}  // namespace
