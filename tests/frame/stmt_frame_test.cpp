// The statement frame driven by a minimal transfer family that moves the raw
// bytes of each item: acquisition, options, consistency checks, the item walk
// across _xmit calls, completion, return values and error exits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/get.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/control_word.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::rtl;
using tvkrmd::test::CallBuilder;
using tvkrmd::test::severe_exit_code;

// ---- a raw-bytes family: WRITE copies item bytes into the record, READ
// copies record bytes into the items.

status_t raw_put_item(Lub *lub, StmtWork *, const IoItem &item, DescCursor &) {
    // The walk yields one element address at a time, so an array item is copied as separate pieces
    // of elem_size bytes, packed in the record without separators.
    ElementWalk walk;
    walk_start(&walk, item);
    char *element = nullptr;
    while (walk_next(&walk, &element)) {
        auto size = static_cast<uint32_t>(item.elem_size);
        // Room is requested before the copy and rec_pos is read after the call, so the memcpy uses
        // whatever position the Lub holds then. On failure this element is not copied, while
        // earlier elements of the item are already in the record.
        if (status_t st = for__grow_output(lub, size)) return st;
        std::memcpy(lub->rec_pos, element, size);
        lub->rec_pos += size;
    }
    return 0;
}

// Item calls only fill the buffer. The record goes out here, at the end of the list, which is how
// items from several _xmit calls end up in one record.
status_t raw_put_finish(Lub *lub, StmtWork *) { return for__put_record(lub); }

status_t raw_get_item(Lub *lub, StmtWork *, const IoItem &item, DescCursor &) {
    ElementWalk walk;
    walk_start(&walk, item);
    char *element = nullptr;
    while (walk_next(&walk, &element)) {
        auto size = static_cast<size_t>(item.elem_size);
        // The bytes left are compared as a signed difference before the copy. With 2 bytes left
        // and a 4-byte element the statement fails with severe(22) instead of reading past
        // rec_end; elements filled earlier keep their new values.
        if (lub->rec_end - lub->rec_pos < static_cast<ptrdiff_t>(size)) return severe(22);
        std::memcpy(element, lub->rec_pos, size);
        lub->rec_pos += size;
    }
    return 0;
}

// The check mask decides which unit states refuse the statement: a read-only, a direct or an
// unformatted unit. The tests of refused writes below depend on these three bits.
constexpr StatementFamily kRawWrite{kStmtWriteSeqFmt, Access::Sequential, OpenStatus::Unknown, Form::Formatted,
                                    check::kReadOnly | check::kNotDirect | check::kFormatted,
                                    ctlcopy::kConversionErrors};
// The mask has no kReadOnly bit, because reading from a read-only unit is legal.
constexpr StatementFamily kRawRead{kStmtRead, Access::Sequential, OpenStatus::Old, Form::Formatted,
                                   check::kNotDirect | check::kFormatted, 0};
// Used for its prologue alone. The kRecordNumber bit is what makes record number 0 fail.
constexpr StatementFamily kRawDirectWrite{kStmtWrite, Access::Direct, OpenStatus::Unknown, Form::Unformatted,
                                          check::kReadOnly | check::kUnformatted | check::kRecordNumber, 0};
constexpr TransferOps kRawWriteOps{raw_put_item, raw_put_finish};
// A read has nothing to write out when its list ends, so it has no finish function.
constexpr TransferOps kRawReadOps{raw_get_item, nullptr};

int32_t raw_write(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    // When the prologue returns false, result already holds the statement's return value and
    // nothing may be done through lub. When it returns true, the unit is held and every later exit
    // has to give it up.
    if (!stmt_prologue(sb, unit, ctl, kRawWrite, 0, &lub, &result)) return result;
    // The unit is already held here, so a failure leaves through stmt_fail with kIoRelease; a
    // plain return would keep the unit held.
    if (status_t st = for__layout_output(lub)) return stmt_fail(lub, st, st, kIoRelease);
    return stmt_transfer(sb, desc, args, kRawWriteOps);
}

int32_t raw_read(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kRawRead, 0, &lub, &result)) return result;
    // The record is fetched before the list is looked at, so a failure to get one, as at end of
    // file, ends the statement with no item touched.
    if (status_t st = for__get_record(lub)) return stmt_fail(lub, st, st, kIoRelease);
    return stmt_transfer(sb, desc, args, kRawReadOps);
}

// Continues a statement begun by raw_write or raw_read. Neither unit nor control word is passed,
// since sb ties the call to the open statement. The operations are given anew on each call, so a
// test can switch the item function halfway.
int32_t raw_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args, const TransferOps &ops) {
    return stmt_transfer(sb, desc, args, ops);
}

// Gives each test its own temporary file and unit 10. A test must call attach() before its first
// statement. The member dir has to stay ahead of path, which is initialized from it.
struct FrameTest : ::testing::Test {
    tvkrmd::test::TempDir dir;
    std::string path = dir.file("frame.dat");
    int32_t unit = 10;

    // A null content leaves the file as it is, while "" writes an empty one, which the end-of-file
    // test needs. The ASSERT macros return from attach() alone, so the calling test runs on after
    // a failure.
    void attach(uint32_t extra_flags1 = 0, bool formatted = true, const char *content = nullptr) {
        if (content) tvkrmd::test::write_file(path, content);
        auto h = tvkrmd::test::open_file(path, tvkrmd::test::kReadWrite);
        ASSERT_NE(h, platform::kInvalidHandle);
        tvkrmd::test::UnitSetup setup;
        setup.unit = unit;
        setup.handle = h;
        setup.formatted = formatted;
        setup.extra_flags1 = extra_flags1;
        setup.name = path;
        ASSERT_EQ(tvkrmd::test::attach_unit(setup), 0u);
    }
    void TearDown() override { tvkrmd::test::detach_unit(unit); }
};

TEST_F(FrameTest, ItemsAcrossXmitCallsFormOneRecord) {
    attach();
    // The same block must be passed to each call of a statement. Its second word is nonzero while
    // the statement is open and zero once it has completed or failed.
    uintptr_t sb[3] = {0, 0, 0};
    const char a[] = "AB", b[] = "CDE";
    CallBuilder first;
    // more() ends this call's list but keeps the statement open; end() is what completes it.
    first.item(56, 4).text(a, 2).more();
    ASSERT_EQ(raw_write(sb, unit, 0, first.d(), first.a()), 0);
    EXPECT_NE(sb[1], 0u) << "the unit stays held between calls";
    CallBuilder second;
    second.item(56, 4).text(b, 3).more();
    ASSERT_EQ(raw_xmit(sb, second.d(), second.a(), kRawWriteOps), 0);
    CallBuilder last;
    // A list with nothing but the end mark moves no data and still runs the finish function, which
    // writes the 5 collected bytes as one record.
    last.end();
    ASSERT_EQ(raw_xmit(sb, last.d(), last.a(), kRawWriteOps), 0);
    EXPECT_EQ(sb[1], 0u) << "completion unlinks the statement block";
    EXPECT_EQ(tvkrmd::test::read_file(path), "ABCDE\r\n");
}

TEST_F(FrameTest, EmptyListCompletesInTheEntryCall) {
    attach();
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder empty;
    // No item function runs here, yet the finish function does, so the result is an empty record
    // and not an empty file.
    empty.end();
    ASSERT_EQ(raw_write(sb, unit, 0, empty.d(), empty.a()), 0);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_EQ(tvkrmd::test::read_file(path), "\r\n");
}

// Consistency checks: the IOSTAT value returned for each refused statement.
TEST_F(FrameTest, ConsistencyChecksReturnTheirIostat) {
    struct Case {
        const char *what;
        uint32_t flags1;
        bool formatted;
        int expected;
    } cases[] = {
        {"write to a read-only unit", f1::kReadOnly, true, 47},
        {"sequential statement on a direct unit", f1::kDirect, true, 31},
        {"formatted statement on an unformatted unit", 0, false, 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        attach(c.flags1, c.formatted);
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder list;
        list.end();
        // With the IOSTAT bit set a refusal comes back as the return value; without it the process
        // would end, as the child-process tests show.
        EXPECT_EQ(raw_write(sb, unit, TVKRMD_CTL_IOSTAT, list.d(), list.a()), c.expected);
        EXPECT_EQ(sb[1], 0u) << "the unit is released";
        tvkrmd::test::detach_unit(unit);
    }
    // The loop leaves the unit detached, and TearDown detaches it again, so one is attached for
    // it.
    attach();
}

// Each check against the unit state that fails it and one that passes it,
// and the order when two would fail.
TEST_F(FrameTest, EachConsistencyCheckRefusesOnlyItsOwnCase) {
    struct Case {
        const char *what;
        uint32_t checks;
        uint32_t flags1;
        uint32_t flags2;
        bool formatted;
        int32_t expected;  // 0: the prologue passes
    } cases[] = {
        {"read-only unit, write", check::kReadOnly, f1::kReadOnly, 0, true, 47},
        {"read-only unit, read", check::kFormatted, f1::kReadOnly, 0, true, 0},
        {"keyed unit, list-directed write", check::kKeyedMixed, f1::kKeyed, 0, true, 31},
        {"keyed unit, direct read", check::kKeyedDirect, f1::kKeyed, 0, true, 31},
        {"keyed unit, sequential read", check::kFormatted, f1::kKeyed, 0, true, 0},
        {"direct unit, sequential statement", check::kNotDirect, f1::kDirect, 0, true, 31},
        {"direct unit of the compatible record format", check::kNotDirect, f1::kDirect, f2::kCompatRecordFormat,
         true, 0},
        {"unformatted unit, formatted statement", check::kFormatted, 0, 0, false, 31},
        {"formatted unit, unformatted statement", check::kUnformatted, 0, 0, true, 31},
        {"unformatted unit, unformatted statement", check::kUnformatted, 0, 0, false, 0},
        {"read-only before direct", check::kReadOnly | check::kNotDirect, f1::kReadOnly | f1::kDirect, 0, true, 47},
        {"direct before the form", check::kNotDirect | check::kFormatted, f1::kDirect, 0, false, 31},
        {"record number checked on a sequential unit", check::kRecordNumber, 0, 0, true, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        attach(c.flags1, c.formatted);
        // attach() sets only the first flag word, so the second is changed on the held unit. It is
        // released again before the prologue, which acquires the unit itself.
        if (c.flags2) {
            Lub *held = nullptr;
            ASSERT_EQ(for_lub_acquire(unit, &held, nullptr, kStmtInquire), kSuccess);
            held->flags2 |= c.flags2;
            for_lub_release(unit);
        }
        // The rows differ in check mask and unit state alone; the rest of the family stays fixed,
        // so the outcome follows from the row.
        const StatementFamily family{kStmtRead, Access::Sequential, OpenStatus::Old, Form::Formatted, c.checks, 0};
        uintptr_t sb[3] = {0, 0, 0};
        Lub *lub = nullptr;
        // No row expects -99, so a prologue that refuses without setting result is noticed.
        int32_t result = -99;
        const bool passed = stmt_prologue(sb, unit, TVKRMD_CTL_IOSTAT, family, 0, &lub, &result);
        EXPECT_EQ(passed, c.expected == 0);
        if (passed) {
            // A prologue that passes leaves the unit held. Completing at once, with no transfer,
            // releases it for the next row.
            EXPECT_EQ(stmt_complete(lub), 0);
        } else {
            EXPECT_EQ(result, c.expected);
        }
        EXPECT_EQ(sb[1], 0u) << "the unit is released";
        tvkrmd::test::detach_unit(unit);
    }
    attach();
}

TEST_F(FrameTest, DirectStatementRefusesRecordNumberZero) {
    // Direct and unformatted, so the other checks of kRawDirectWrite pass and the record number 0
    // in the call below is what gets refused.
    attach(f1::kDirect, false);
    uintptr_t sb[3] = {0, 0, 0};
    Lub *lub = nullptr;
    int32_t result = 0;
    EXPECT_FALSE(stmt_prologue(sb, unit, TVKRMD_CTL_IOSTAT, kRawDirectWrite, 0, &lub, &result));
    EXPECT_EQ(result, 25);
}

TEST_F(FrameTest, RefusedStatementWithoutIostatReportsTheFirstStatus) {
    attach(0, false);
    // Without IOSTAT the statement ends the process, so it runs in a child. The same refusal that
    // returns 31 under IOSTAT is reported here as 257.
    auto r = tvkrmd::test::run_in_child([&] {
        uintptr_t sb[3] = {0, 0, 0};
        CallBuilder list;
        list.end();
        raw_write(sb, unit, 0, list.d(), list.a());
    });
    EXPECT_EQ(r.err, "forrtl: severe (257): formatted I/O to unit open for unformatted transfers, unit 10, file " +
                         path + "\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(257));
}

TEST_F(FrameTest, ReadAtEndOfFileReturnsMinusOneWithEndOrIostat) {
    attach(0, true, "");
    for (uint32_t ctl : {TVKRMD_CTL_END, TVKRMD_CTL_IOSTAT}) {
        // Reading twice with each control bit makes four reads at the end of one file, and they
        // must all return -1: being at the end already is not a different error.
        for (int repeat = 0; repeat < 2; ++repeat) {
            uintptr_t sb[3] = {0, 0, 0};
            char into[4];
            CallBuilder list;
            list.item(56, 4).text(into, 4).end();
            EXPECT_EQ(raw_read(sb, unit, ctl, list.d(), list.a()), -1);
            EXPECT_EQ(sb[1], 0u);
        }
    }
}

TEST_F(FrameTest, ReadBackWhatWasWritten) {
    attach(0, true, "12345678\r\nabcd\n");
    uintptr_t sb[3] = {0, 0, 0};
    int32_t n = 0;
    CallBuilder list;
    // This takes 4 of the record's 8 bytes. The rest, "5678", is dropped when the statement
    // completes, so the next read starts at "abcd". The file also mixes CR LF and LF line ends.
    list.item(9, 3).addr(&n).end();
    ASSERT_EQ(raw_read(sb, unit, 0, list.d(), list.a()), 0);
    EXPECT_EQ(std::memcmp(&n, "1234", 4), 0);
    char text[4];
    CallBuilder second;
    second.item(56, 4).text(text, 4).end();
    ASSERT_EQ(raw_read(sb, unit, 0, second.d(), second.a()), 0);
    EXPECT_EQ(std::string(text, 4), "abcd");
}

TEST(FrameAcquisition, InvalidUnitReturnsOrReports) {
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder list;
    list.end();
    EXPECT_EQ(raw_write(sb, -6, TVKRMD_CTL_IOSTAT, list.d(), list.a()), 32);
    // No unit is ever attached for -6, so the report has no file name to give and prints
    // "unknown".
    auto r = tvkrmd::test::run_in_child([&] { raw_write(sb, -6, 0, list.d(), list.a()); });
    EXPECT_EQ(r.err, "forrtl: severe (32): invalid logical unit number, unit -6, file unknown\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(32));
}

// A function in the I/O list that does I/O on the same unit in the same
// thread gets "recursive I/O operation" (40).
int32_t g_nested_result = 0;
status_t nesting_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor) {
    // The inner statement has its own block and the IOSTAT bit, so its refusal comes back as a
    // number. The outer item is then written as usual, to show that its statement is undisturbed.
    uintptr_t inner[3] = {0, 0, 0};
    CallBuilder list;
    list.end();
    g_nested_result = raw_write(inner, lub->unit_number, TVKRMD_CTL_IOSTAT, list.d(), list.a());
    return raw_put_item(lub, work, item, cursor);
}

TEST_F(FrameTest, NestedStatementOnTheSameUnitIsRecursiveIo) {
    attach();
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first;
    // Opens the statement without items, so the unit is already held when the nesting item
    // function runs in the next call.
    first.more();
    ASSERT_EQ(raw_write(sb, unit, 0, first.d(), first.a()), 0);
    const char a[] = "X";
    CallBuilder rest;
    rest.item(56, 4).text(a, 1).end();
    constexpr TransferOps nesting{nesting_item, raw_put_finish};
    ASSERT_EQ(raw_xmit(sb, rest.d(), rest.a(), nesting), 0);
    EXPECT_EQ(g_nested_result, 40);
    EXPECT_EQ(tvkrmd::test::read_file(path), "X\r\n");
}

// Two threads writing many records each to one unit: every record stays
// whole, because each statement holds the unit from entry to completion.
TEST_F(FrameTest, ThreadsWritingOneUnitNeverInterleaveInsideARecord) {
    attach();
    constexpr int kRecords = 10000;
    auto writer = [&](char letter) {
        std::string piece(8, letter);
        // A record is built by two calls of 8 letters each. The gap between them is where the
        // other thread could get in if the unit were not held.
        for (int i = 0; i < kRecords; ++i) {
            uintptr_t sb[3] = {0, 0, 0};
            CallBuilder first;
            first.item(56, 4).text(piece.data(), 8).more();
            raw_write(sb, unit, 0, first.d(), first.a());
            CallBuilder second;
            second.item(56, 4).text(piece.data(), 8).end();
            raw_xmit(sb, second.d(), second.a(), kRawWriteOps);
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string bytes = tvkrmd::test::read_file(path);
    // A record is 16 letters plus CR LF, 18 bytes, so 20000 of them make 360000 bytes. The size is
    // checked first because the loop steps by 18.
    ASSERT_EQ(bytes.size(), size_t(2 * kRecords * 18));
    int seen_a = 0, seen_b = 0;
    for (size_t at = 0; at < bytes.size(); at += 18) {
        std::string record = bytes.substr(at, 18);
        if (record == std::string(16, 'a') + "\r\n") ++seen_a;
        else if (record == std::string(16, 'b') + "\r\n") ++seen_b;
        else FAIL() << "torn record at byte " << at << ": " << record;
    }
    // Equal counts show that no record was lost or written twice, which the check of single
    // records cannot tell.
    EXPECT_EQ(seen_a, kRecords);
    EXPECT_EQ(seen_b, kRecords);
}

}  // namespace
