// List-directed WRITE to internal files through the exported entries:
// scalars, arrays and strided sections as records, the line width of the
// element length, and the overflow cases, which keep what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list.h"

namespace {

using tvkrmd::test::CallBuilder;
using tvkrmd::test::severe_exit_code;

// Runs one complete WRITE. The first item of `list` is the internal file and the others are the
// values, and the list must finish with end(). With the default control word an error comes back
// as the result instead of ending the program.
int32_t write_internal(const CallBuilder &list, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_write_int_lis(sb, ctl, list.d(), list.a());
    EXPECT_EQ(sb[1], 0u) << "the statement is over";
    return r;
}

TEST(InternalListWrite, ScalarRecordIsBlankFilled) {
    char c[20];
    std::memset(c, '?', sizeof c);
    const int32_t one = 1;
    // The INT4 fills columns 1 to 12 and "ab" follows without a separator. The last six columns
    // are blank fill.
    EXPECT_EQ(write_internal(CallBuilder().chars(c, 20).ref(TVKRMD_TYPE_INT4, &one).chars("ab").end()), 0);
    EXPECT_EQ(std::string(c, 20), "           1ab      ");
}

TEST(InternalListWrite, ControlWordModesApplyToTheInternalUnit) {
    char c[16] = {};
    const int16_t one = 1;
    EXPECT_EQ(write_internal(CallBuilder().chars(c, 16).ref(TVKRMD_TYPE_INT2, &one).chars("x").end(),
                             TVKRMD_CTL_IOSTAT | TVKRMD_CTL_STANDARD),
              0);
    EXPECT_EQ(std::string(c, 16), "      1 x       ") << "standard mode: a blank after the number";
    // The same statement without the flag, on the same variable: the mode belongs to one statement
    // and does not stay with the internal unit.
    EXPECT_EQ(write_internal(CallBuilder().chars(c, 16).ref(TVKRMD_TYPE_INT2, &one).chars("x").end()), 0);
    EXPECT_EQ(std::string(c, 16), "      1x        ");
}

TEST(InternalListWrite, ArrayElementsAreRecords) {
    char lines[3][12];
    std::memset(lines, '?', sizeof lines);
    const int32_t v[2] = {7, -8};
    // One INT4 takes all 12 columns of an element, so the second value goes to the next record and
    // the third element is not reached.
    EXPECT_EQ(write_internal(CallBuilder().char_array(&lines[0][0], 36, 12).array(TVKRMD_TYPE_INT4, v, sizeof v).end()), 0);
    EXPECT_EQ(std::string(&lines[0][0], 36), "           7          -8????????????")
        << "the record never reached keeps its contents";
}

TEST(InternalListWrite, StridedSectionRecordsAreItsElements) {
    char lines[4][12];
    std::memset(lines, '?', sizeof lines);
    const int32_t v[2] = {1, 2};
    CallBuilder list;
    // A stride of 24 bytes is two elements of 12, so the records lie at offsets 0 and 24.
    list.char_section(&lines[0][0], 12, {{1, 2, 24}}).array(TVKRMD_TYPE_INT4, v, sizeof v).end();  // elements 1 and 3
    EXPECT_EQ(write_internal(list), 0);
    EXPECT_EQ(std::string(&lines[0][0], 48),
              "           1????????????           2????????????");
}

TEST(InternalListWrite, LongValueSplitsOverTheElements) {
    char lines[3][10];
    std::memset(lines, '?', sizeof lines);
    const char *text = "abcdefghijklmnopqrstuvwxyz";
    // Only the first record begins with a blank. It takes a to i, the second j to s, and the third
    // t to z with three blanks of fill.
    EXPECT_EQ(write_internal(CallBuilder().char_array(&lines[0][0], 30, 10).chars(text).end()), 0);
    EXPECT_EQ(std::string(&lines[0][0], 30), " abcdefghijklmnopqrstuvwxyz   ");
}

TEST(InternalListWrite, ComplexValueBreaksAfterTheComma) {
    const float c8[2] = {1.0f, 2.0f};
    char lines[2][12];
    std::memset(lines, '?', sizeof lines);
    // The part up to the comma takes 11 columns and the imaginary part does not fit in the one
    // left. It starts the second record after a blank.
    EXPECT_EQ(write_internal(CallBuilder().char_array(&lines[0][0], 24, 12).ref(TVKRMD_TYPE_COMPLEX8, c8).end()), 0);
    EXPECT_EQ(std::string(&lines[0][0], 24), " (1.000000,  2.000000)  ");
    char narrow[2][10];
    std::memset(narrow, '?', sizeof narrow);
    // Ten columns are one short of the 11 needed up to the comma, so breaking there does not help.
    EXPECT_EQ(write_internal(CallBuilder().char_array(&narrow[0][0], 20, 10).ref(TVKRMD_TYPE_COMPLEX8, c8).end()), 66)
        << "not even the part up to the comma fits";
}

TEST(InternalListWrite, OverflowKeepsTheRecordsWritten) {
    const int32_t v[4] = {1, 2, 3, 4};
    const int32_t one = 1;
    char c8[8];
    std::memset(c8, '?', sizeof c8);
    // Needs no initial fill: the cases below reach each element of `lines` and `pair` before they
    // overflow, so their whole contents are determined.
    char lines[3][12];
    char pair[2][6];
    char c1[1] = {'?'};
    struct Case {
        const char *what;
        CallBuilder list;
        const char *file;
        size_t size;
        std::string expected;
    } cases[] = {
        // A field wider than the record never runs past it.
        {"field wider than the record", CallBuilder().chars(c8, 8).ref(TVKRMD_TYPE_INT4, &one).end(), c8, 8, "        "},
        {"more records than elements", CallBuilder().char_array(&lines[0][0], 36, 12).array(TVKRMD_TYPE_INT4, v, sizeof v).end(),
         &lines[0][0], 36, "           1           2           3"},
        {"character value past the last element",
         CallBuilder().char_array(&pair[0][0], 12, 6).chars("abcdefghijklmno").end(), &pair[0][0], 12,
         " abcdefghijk"},
        {"record shorter than two columns", CallBuilder().chars(c1, 1).chars("A").end(), c1, 1, " "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write_internal(c.list), 66);
        EXPECT_EQ(std::string(c.file, c.size), c.expected);
    }
    // Without IOSTAT the error ends the process, so this run needs a child.
    auto r = tvkrmd::test::run_in_child([&] { write_internal(cases[0].list, 0); });
    EXPECT_EQ(r.err,
              "forrtl: severe (66): output statement overflows record, unit -5, file Internal List-Directed Write\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(66));
}

TEST(InternalListWrite, ItemsReadTheFileAsItWasBefore) {
    char line[12];
    std::memcpy(line, "abc?????????", 12);
    // The value is the first three characters of the file variable itself. They are still "abc"
    // when the item is read, although opening has blanked the record, because the variable is
    // changed only when the record is left.
    EXPECT_EQ(write_internal(CallBuilder().chars(line, 12).chars(line, 3).end()), 0);
    EXPECT_EQ(std::string(line, 12), " abc        ");
}

TEST(InternalListWrite, WideModeAndContinuationCalls) {
    char c[30];
    std::memset(c, '?', sizeof c);
    const int16_t two = 2;
    uintptr_t sb[3] = {0, 0, 0};
    CallBuilder first, rest;
    // more() leaves the statement open, so the xmit call goes on in the same record. The control
    // word is passed only once, and `sb` connects the two calls.
    first.chars(c, 30).ref(TVKRMD_TYPE_INT2, &two).more();
    rest.ref(TVKRMD_TYPE_INT2, &two).end();
    ASSERT_EQ(for_write_int_lis(sb, TVKRMD_CTL_WIDE_INTEGERS, first.d(), first.a()), 0);
    ASSERT_EQ(for_write_int_lis_xmit(sb, rest.d(), rest.a()), 0);
    // In wide mode an INT2 takes 12 columns, as an INT4 does, instead of ending in column 7.
    EXPECT_EQ(std::string(c, 30), "           2           2      ");
    // An empty list in wide mode writes its one blank; one column is too few.
    char c1[1] = {'?'};
    EXPECT_EQ(write_internal(CallBuilder().chars(c1, 1).end(), TVKRMD_CTL_IOSTAT | TVKRMD_CTL_WIDE_INTEGERS), 66);
    char c2[2] = {'?', '?'};
    EXPECT_EQ(write_internal(CallBuilder().chars(c2, 2).end(), TVKRMD_CTL_IOSTAT | TVKRMD_CTL_WIDE_INTEGERS), 0);
    EXPECT_EQ(std::string(c2, 2), "  ");
}

}  // namespace
