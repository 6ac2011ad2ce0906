// Positioning by X, T, TL and TR on output and input records: moves far
// past the record end either grow the record (blank-filled) or are held
// beyond its end, and nothing is ever written outside the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt_harness.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;
using Records = std::vector<std::string>;
using Log = std::vector<std::string>;

// The bytes after the record end of a record that does not grow keep the
// harness's fill.
bool untouched_after_end(const Walk &walk) {
    for (const char *p = walk.lub.rec_end; p < walk.lub.rec_buf + walk.lub.buf_size; ++p)
        if (*p != 'X') return false;
    return true;
}

TEST(FormatPosition, TabbingWithinTheRecord) {
    struct Case {
        const char *format;
        const char *record;
    };
    const Case cases[] = {
        {"(T10,A1,TL5,A1)", "     b   a"},  // the second character 4 positions before the first
        {"(A1,TL5,A1)", "b"},              // TL stops at the record start
        {"(A1,TR3,A1)", "a   b"},
        {"(A1,3X,A1)", "a   b"},
        {"(T3,A1,T1,A1)", "b a"},
        {"(A1,T1,TR1,A1)", "ab"},
        {"(A1,10X,A1,10X)", "a          b"},  // skipped positions do not lengthen the record
    };
    for (const Case &c : cases) {
        Walk walk;
        ASSERT_EQ(walk.run_text(c.format, {{char_item("a"), char_item("b")}}), kSuccess) << c.format;
        EXPECT_EQ(walk.records, (Records{c.record})) << c.format;
    }
}

TEST(FormatPosition, GrowableRecordGrowsToTheTargetBlankFilled) {
    struct Case {
        const char *format;
        size_t b_column;  // 0-based column of 'b'
    };
    const Case cases[] = {{"(A1,600X,A1)", 601}, {"(A1,TR700,A1)", 701}, {"(A1,T2000,A1)", 1999},
                          {"(A1,T5000,TL4000,A1)", 999}};
    for (const Case &c : cases) {
        Walk walk(40, true);
        ASSERT_EQ(walk.run_text(c.format, {{char_item("a"), char_item("b")}}), kSuccess) << c.format;
        ASSERT_EQ(walk.records.size(), 1u);
        EXPECT_EQ(walk.records[0], "a" + std::string(c.b_column - 1, ' ') + "b") << c.format;
    }
}

TEST(FormatPosition, GrowthBeyondThirtyTwoBitsOverflowsTheRecord) {
    Walk walk(40, true);
    EXPECT_EQ(walk.run_text("(A1,2147483647X,A1)", {{char_item("a"), char_item("b")}}), severe(66));
    Walk tab(40, true);
    EXPECT_EQ(tab.run_text("(A1,T2000,TR2147483000,A1)", {{char_item("a"), char_item("b")}}), severe(66));
}

// Internal, direct and FIXED records do not grow: a position past the end is
// held beyond it; coming back with TL or T writes where the column says.
TEST(FormatPosition, FixedRecordHoldsPositionsBeyondItsEnd) {
    Walk back(20);
    ASSERT_EQ(back.run_text("(A1,100X,TL90,A1,T200,T3,A1)", {{char_item("a"), char_item("b"), char_item("c")}}),
              kSuccess);
    EXPECT_EQ(back.records, (Records{"a c" + std::string(8, ' ') + "b"}));
    EXPECT_TRUE(untouched_after_end(back));

    Walk beyond(20);
    EXPECT_EQ(beyond.run_text("(A1,100X,A1)", {{char_item("a"), char_item("b")}}), severe(66));
    EXPECT_EQ(beyond.lub.rec_pos, beyond.lub.rec_end);
    EXPECT_EQ(beyond.fs.beyond, 81u);
    EXPECT_TRUE(untouched_after_end(beyond));

    Walk huge(20);
    EXPECT_EQ(huge.run_text("(A1,T2147483647,2147483647X,TL2147483646,A1)", {{char_item("a"), char_item("b")}}),
              kSuccess);
    EXPECT_EQ(huge.records, (Records{"ab"}));
    EXPECT_TRUE(untouched_after_end(huge));
}

TEST(FormatPosition, NewRecordStartsAtItsFirstColumn) {
    Walk walk(20);
    ASSERT_EQ(walk.run_text("(A1,50X/A1)", {{char_item("a"), char_item("b")}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{"a", "b"}));
}

// Input: with blank padding, a position past the end is the end plus the
// unit's overshoot count; without it the position is held the same way
// and the field finds no characters.
TEST(FormatPosition, InputPositionsPastTheRecordEnd) {
    struct Case {
        const char *format;
        bool padded;
        Log log;
        uint32_t overshoot;  // pad_overshoot after the walk
    };
    const Case cases[] = {
        {"(T10,TL8,A2)", true, {"Aw2.0.0 @1 'bc'"}, 0},
        {"(T10,TL8,A2)", false, {"Aw2.0.0 @1 'bc'"}, 0},
        {"(A3,2X,A1)", true, {"Aw3.0.0 @0 'abc'", "Aw1.0.0 @3 ''"}, 3},
        {"(A3,2X,A1)", false, {"Aw3.0.0 @0 'abc'", "Aw1.0.0 @3 ''"}, 0},
        {"(T9,A1,T2,A1)", true, {"Aw1.0.0 @3 ''", "Aw1.0.0 @1 'b'"}, 0},
        {"(T9,A2,TL4,A1)", true, {"Aw2.0.0 @3 ''", "Aw1.0.0 @3 ''"}, 4},
        {"(A2,TL9,A1)", false, {"Aw2.0.0 @0 'ab'", "Aw1.0.0 @0 'a'"}, 0},
    };
    for (const Case &c : cases) {
        Walk walk;
        walk.read_records({"abc"}, c.padded);
        TestCall fields;
        for (const char *p = c.format; *p; ++p)
            if (*p == 'A') fields.push_back(char_item("f"));
        ASSERT_EQ(walk.run_text(c.format, {fields}), kSuccess) << c.format;
        EXPECT_EQ(walk.log, c.log) << c.format << (c.padded ? " padded" : "");
        EXPECT_EQ(walk.lub.pad_overshoot, c.overshoot) << c.format;
        EXPECT_GE(walk.lub.rec_pos, walk.lub.rec_start);
        EXPECT_LE(walk.lub.rec_pos, walk.lub.rec_end);
    }
}

}  // namespace
}  // namespace tvkrmd::test
