// Internal files as record buffers, on their own: record layout of scalars,
// arrays and strided sections, both directions, the end of the file, and
// the copy discipline (records reached are scattered back, others keep
// their contents).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forrtl/desc_item.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/stmt_frame.hpp"
#include "portlib/vm.hpp"
#include "support/call_builder.hpp"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::rtl;
using tvkrmd::test::CallBuilder;

// Running out of records is 24 on input and 27 on output at this level. The exported WRITE entries
// tested in internal_write_test.cpp return 66 when a list needs more records than the file has.
constexpr status_t kEof = severe(24);
constexpr status_t kTooMany = severe(27);

// One internal unit with its file opened over the first item of `list`.
struct InternalUnit {
    Lub *lub = nullptr;
    IoItem item{};
    bool output;
    // Kept instead of checked in the constructor, because FilesWithoutRecords expects an open that
    // returns kEof.
    status_t open_status = 0;

    // Follows the order of a statement: decode the first item, acquire the unit, clear its work
    // area, open the file. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor, so a failed step does not stop the ones after it.
    InternalUnit(const CallBuilder &list, bool out) : output(out) {
        DescCursor cursor = desc_cursor(list.d(), list.a());
        EXPECT_EQ(for__desc_item(&cursor, &item), 0u);
        EXPECT_EQ(for_lub_acquire(kUnitInternal, &lub, nullptr, out ? kStmtWrite : kStmtRead), 0u);
        stmt_clear_work(lub);
        open_status = for__internal_open(lub, item, out, out ? "Internal Test Write" : "Internal Test Read");
    }
    // Closing comes before the release because the close of an output unit copies the current
    // record back to the variable. Tests therefore put the unit in an inner scope and look at the
    // variable after it.
    ~InternalUnit() {
        for__internal_close(lub, output);
        for_lub_release(kUnitInternal);
    }
    // The whole current record up to rec_end, wherever rec_pos stands, so blanks not yet
    // overwritten are included.
    std::string record() const { return std::string(lub->rec_buf, static_cast<size_t>(lub->rec_end - lub->rec_buf)); }
    void put(const char *text) {
        size_t n = std::strlen(text);
        // Keeps the copy inside the record. A failure leaves only put(), and the calling test goes
        // on.
        ASSERT_LE(static_cast<ptrdiff_t>(n), lub->rec_end - lub->rec_pos);
        std::memcpy(lub->rec_pos, text, n);
        lub->rec_pos += n;
    }
};

TEST(InternalFile, OutputRecordsAreElementsAndUnreachedOnesKeepTheirContents) {
    char var[3][4];
    std::memcpy(var, "aaaabbbbcccc", 12);
    CallBuilder list;
    // 12 is the size of the whole array in bytes and 4 the element length, which makes three
    // records.
    list.char_array(&var[0][0], 12, 4).end();
    {
        InternalUnit u(list, true);
        ASSERT_EQ(u.open_status, 0u);
        EXPECT_EQ(u.record(), "    ") << "output blanks the record it reaches";
        EXPECT_EQ(u.lub->rec_pos, u.lub->rec_start);
        EXPECT_EQ(std::string(u.lub->file_name, u.lub->file_name_len), "Internal Test Write");
        u.put("X");
        EXPECT_EQ(std::string(&var[0][0], 12), "aaaabbbbcccc") << "the variable changes only when the record is left";
        ASSERT_EQ(for__internal_next_record(u.lub, true), 0u);
        u.put("YZ");
        // Scatters "YZ  " into the second element. The third was never reached, so "cccc"
        // survives.
        for__internal_close(u.lub, true);
        for__internal_close(u.lub, true);  // a second close changes nothing
    }
    EXPECT_EQ(std::string(&var[0][0], 12), "X   YZ  cccc");
}

TEST(InternalFile, StridedSectionIsGatheredAndScatteredElementByElement) {
    char var[6][3];
    std::memcpy(var, "r1 r2 r3 r4 r5 r6 ", 18);
    // Elements 1, 3 and 5: stride two elements.
    CallBuilder section;
    // Each triple is lower bound, upper bound and stride in bytes. Three elements 6 bytes apart
    // lie at offsets 0, 6 and 12, which hold r1, r3 and r5.
    section.char_section(&var[0][0], 3, {{1, 3, 6}}).end();
    {
        InternalUnit in(section, false);
        ASSERT_EQ(in.open_status, 0u);
        // Opening for input already loads the first record, so it is collected before the loop
        // asks for the next one.
        std::vector<std::string> seen{in.record()};
        while (for__internal_next_record(in.lub, false) == 0) seen.push_back(in.record());
        EXPECT_EQ(seen, (std::vector<std::string>{"r1 ", "r3 ", "r5 "}));
        EXPECT_EQ(for__internal_next_record(in.lub, false), kEof) << "past the end again";
    }
    {
        InternalUnit out(section, true);
        out.put("A");
        ASSERT_EQ(for__internal_next_record(out.lub, true), 0u);
        out.put("BB");
        ASSERT_EQ(for__internal_next_record(out.lub, true), 0u);
        out.put("CCC");
        // There is no fourth element to move to, yet "CCC" still reaches the variable, as the
        // final comparison shows.
        EXPECT_EQ(for__internal_next_record(out.lub, true), kTooMany);
        EXPECT_EQ(out.lub->rec_pos, out.lub->rec_end) << "no room without a record";
    }
    EXPECT_EQ(std::string(&var[0][0], 18), "A  r2 BB r4 CCCr6 ") << "the elements between stay untouched";
}

TEST(InternalFile, TwoDimensionalSectionRecordsFollowStorageOrder) {
    char var[3][2][2];  // CHARACTER*2 V(2,3): first subscript fastest
    // Each pair of digits names its own subscripts: "21" is V(2,1) at offset 2 and "23" is V(2,3)
    // at offset 10.
    std::memcpy(var, "112112221323", 12);
    // V(2, 1:3:2): elements (2,1) and (2,3).
    CallBuilder section;
    // The address is that of the section's first element, whatever the lower bounds are. The first
    // dimension holds one element (2 to 2), the second two elements 8 bytes apart, or two columns
    // of 4 bytes.
    section.char_section(&var[0][1][0], 2, {{2, 2, 2}, {1, 2, 8}}).end();
    InternalUnit in(section, false);
    ASSERT_EQ(in.open_status, 0u);
    EXPECT_EQ(in.record(), "21");
    ASSERT_EQ(for__internal_next_record(in.lub, false), 0u);
    EXPECT_EQ(in.record(), "23");
}

TEST(InternalFile, LongRecordsUseAnOwnedBufferFreedAtClose) {
    std::string var(1000, 'q');
    CallBuilder list;
    list.chars(var.data(), 1000).end();
    {
        InternalUnit u(list, true);
        ASSERT_EQ(u.open_status, 0u);
        // int_desc is looked at while the file is open, since the flag tells that the buffer
        // belongs to this open file.
        auto *f = static_cast<InternalFile *>(u.lub->int_desc);
        EXPECT_NE(f->flags & kInternalOwnsCopy, 0u);
        EXPECT_EQ(u.record(), std::string(1000, ' '));
        u.put("end");
        EXPECT_EQ(for__internal_next_record(u.lub, true), kTooMany) << "a scalar is one record";
    }
    EXPECT_EQ(var, "end" + std::string(997, ' '));
    // Released without a close: the unit's release frees the buffer (ASan).
    Lub *lub = nullptr;
    // Set up by hand, because the destructor of InternalUnit would close the file and hide whether
    // the release alone frees the buffer.
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &lub, nullptr, kStmtRead), 0u);
    stmt_clear_work(lub);
    IoItem item{};
    DescCursor cursor = desc_cursor(list.d(), list.a());
    ASSERT_EQ(for__desc_item(&cursor, &item), 0u);
    ASSERT_EQ(for__internal_open(lub, item, false, "x"), 0u);
    EXPECT_EQ(std::string(lub->rec_buf, 3), "end");
    for_lub_release(kUnitInternal);
}

TEST(InternalFile, RecordBufferThatCannotBeHadIsInsufficientMemory) {
    std::string var(1000, 'q');
    CallBuilder list;
    list.chars(var.data(), 1000).end();
    IoItem item{};
    DescCursor cursor = desc_cursor(list.d(), list.a());
    ASSERT_EQ(for__desc_item(&cursor, &item), 0u);
    Lub *lub = nullptr;
    ASSERT_EQ(for_lub_acquire(kUnitInternal, &lub, nullptr, kStmtWrite), 0u);
    stmt_clear_work(lub);
    // Armed after the unit is acquired and just before the open, so that the request that fails is
    // the one for the record buffer. A 1000-byte record is long enough to need one, as the test
    // above shows.
    vm_fail_next(1);
    EXPECT_EQ(for__internal_open(lub, item, true, "x"), kStatusNoMemory);
    // Disarmed at once so that later requests are not affected.
    vm_fail_next(0);
    EXPECT_EQ(lub->rec_pos, lub->rec_end) << "no record to write into";
    EXPECT_EQ(for__internal_next_record(lub, true), kTooMany);
    // Closing for output after the failed open must copy nothing back: the variable still holds
    // its 1000 q's.
    for__internal_close(lub, true);
    for_lub_release(kUnitInternal);
    EXPECT_EQ(var, std::string(1000, 'q'));
}

TEST(InternalFile, ByteSectionIsOneRecordGatheredPiecewise) {
    signed char bytes[8];
    std::memcpy(bytes, "01234567", 8);
    CallBuilder section;
    // Unlike a character section, whose elements are records of their own, the four bytes together
    // form a single record.
    section.section(TVKRMD_TYPE_INT1, bytes, {{1, 4, 2}}).end();  // bytes 0, 2, 4, 6
    {
        InternalUnit in(section, false);
        ASSERT_EQ(in.open_status, 0u);
        EXPECT_EQ(in.record(), "0246");
        EXPECT_EQ(for__internal_next_record(in.lub, false), kEof);
    }
    {
        InternalUnit out(section, true);
        // The record becomes "ab" and two blanks, scattered to bytes 0, 2, 4 and 6 when the scope
        // closes the unit. The odd bytes keep 1, 3, 5 and 7.
        out.put("ab");
    }
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 8), "a1b3 5 7");
}

TEST(InternalFile, FilesWithoutRecords) {
    char var[4] = {'k', 'e', 'e', 'p'};
    // Three ways to have no characters: an array of no elements, elements of length zero, and a
    // scalar of length zero. Only the scalar still counts as having a record.
    CallBuilder empty_array, zero_length_elements, zero_length_scalar;
    empty_array.char_array(var, 0, 4).end();
    zero_length_elements.char_array(var, 4, 0).end();
    zero_length_scalar.chars(var, 0).end();
    for (const CallBuilder *list : {&empty_array, &zero_length_elements}) {
        {
            // Input meets end of file in the open itself. The inner scope closes and releases this
            // unit before the output unit is acquired.
            InternalUnit in(*list, false);
            EXPECT_EQ(in.open_status, kEof);
            EXPECT_EQ(in.lub->rec_pos, in.lub->rec_end);
        }
        // Output opens without error but has no room, and the error comes only when a record is
        // asked for.
        InternalUnit out(*list, true);
        EXPECT_EQ(out.open_status, 0u);
        EXPECT_EQ(out.lub->rec_pos, out.lub->rec_end);
        EXPECT_EQ(for__internal_next_record(out.lub, true), kTooMany);
    }
    InternalUnit scalar(zero_length_scalar, true);
    EXPECT_EQ(scalar.open_status, 0u) << "a zero-length scalar is one empty record";
    EXPECT_EQ(scalar.record(), "");
    EXPECT_EQ(std::string(var, 4), "keep");
}

}  // namespace
