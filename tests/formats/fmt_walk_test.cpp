// Format walks through the interpreter and its driving loop: reversion,
// repeat counts, nested groups, colon, slash, scale factor, modes, calls
// that split the list, and the errors of the walk. The test editor writes
// each item's label right-justified in its field; records are compared
// with what gfortran writes for the same format where it shares the
// behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt_harness.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;
using Records = std::vector<std::string>;
using Log = std::vector<std::string>;

TEST(FormatWalk, ReversionToFormatStartWritesOneRecordPerItem) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(I3)", {{int_item("1"), int_item("2"), int_item("3"), int_item("4"), int_item("5")}}),
              kSuccess);
    EXPECT_TRUE(walk.completed);
    EXPECT_EQ(walk.records, (Records{"  1", "  2", "  3", "  4", "  5"}));
    EXPECT_EQ(walk.log, (Log{"Iwm3.1.0:1", "rec<", "Iwm3.1.0:2", "rec<", "Iwm3.1.0:3", "rec<", "Iwm3.1.0:4", "rec<",
                             "Iwm3.1.0:5"}));
}

TEST(FormatWalk, ReversionResumesAtTheLastOutermostGroupWithItsFullCount) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(1X,2(I2,1X),F5.1)", {{int_item("1"), int_item("2"), real_item("3.0"), int_item("4"),
                                                    int_item("5"), real_item("6.0"), int_item("7")}}),
              kSuccess);
    EXPECT_EQ(walk.records, (Records{"  1  2   3.0", " 4  5   6.0", " 7"}));
}

TEST(FormatWalk, NestedGroupsAndRepeatCountsPairItemsInOrder) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(2(I1,2(A1,'-')),'|')", {{int_item("1"), char_item("a"), char_item("b"), int_item("2"),
                                                        char_item("c"), char_item("d")}}),
              kSuccess);
    EXPECT_EQ(walk.records, (Records{"1a-b-2c-d-|"}));
    // A group at the end of the list stops at the first descriptor without an item.
    Walk partial;
    ASSERT_EQ(partial.run_text("(A1,2(I1,'x'),2('y'))", {{char_item("a"), int_item("1")}}), kSuccess);
    EXPECT_EQ(partial.records, (Records{"a1x"}));
}

TEST(FormatWalk, RepeatedGroupFromEnormousCountIsKeptInThirtyTwoBits) {
    // 65537 repeats: a 16-bit count would keep only one.
    Walk walk(70000);
    ASSERT_EQ(walk.run_text("(65537('a'))", {{}}), kSuccess);
    ASSERT_EQ(walk.records.size(), 1u);
    EXPECT_EQ(walk.records[0], std::string(65537, 'a'));
}

TEST(FormatWalk, ColonStopsOnlyWhenTheListIsExhausted) {
    Walk one;
    ASSERT_EQ(one.run_text("(I3,:,'abc')", {{int_item("1")}}), kSuccess);
    EXPECT_EQ(one.records, (Records{"  1"}));
    Walk two;
    ASSERT_EQ(two.run_text("(I3,:,'abc')", {{int_item("1"), int_item("2")}}), kSuccess);
    EXPECT_EQ(two.records, (Records{"  1abc", "  2"}));
    // Only empty arrays left: the colon stops as at the end of the list.
    Walk empties;
    ASSERT_EQ(empties.run_text("(I3,:,'abc')", {{int_item("1"), empty_array(), empty_array()}}), kSuccess);
    EXPECT_EQ(empties.records, (Records{"  1"}));
}

TEST(FormatWalk, SlashEndsOneRecordPerRepeat) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(I2,2/,I2,/)", {{int_item("1"), int_item("2")}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{" 1", "", " 2", ""}));
    EXPECT_EQ(walk.log, (Log{"Iwm2.1.0:1", "rec/", "rec/", "Iwm2.1.0:2", "rec/"}));
}

TEST(FormatWalk, ZeroSizeArraysDoNotMakeTheFormatRevert) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(I3)", {{int_item("1"), empty_array()}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{"  1"}));
}

TEST(FormatWalk, EmptyFormat) {
    Walk no_items;
    ASSERT_EQ(no_items.run_text("()", {{}}), kSuccess);
    EXPECT_EQ(no_items.records, (Records{""}));

    Walk with_item;
    EXPECT_EQ(with_item.run_text("()", {{int_item("1")}}), severe(60));

    Walk empties;
    EXPECT_EQ(empties.run_text("()", {{empty_array(), empty_array()}}), severe(60));

    Walk standard;
    standard.lub.flags2 |= f2::kStandardMode;
    ASSERT_EQ(standard.run_text("()", {{empty_array(), empty_array()}}), kSuccess);
    EXPECT_TRUE(standard.completed);
    EXPECT_EQ(standard.records, (Records{""}));
    Walk standard_item;
    standard_item.lub.flags2 |= f2::kStandardMode;
    EXPECT_EQ(standard_item.run_text("()", {{empty_array(), int_item("1")}}), severe(60));
}

TEST(FormatWalk, FormatThatCannotConsumeItemsIsAnInfiniteLoop) {
    Walk group;
    EXPECT_EQ(group.run_text("(I3,(1X))", {{int_item("1"), int_item("2")}}), severe(60));
    EXPECT_EQ(group.records, (Records{"  1"}));  // the first record was ended before the loop was seen
    Walk literals;
    EXPECT_EQ(literals.run_text("('x',/)", {{int_item("1")}}), severe(60));
}

// Repeated groups whose repetitions write nothing: each pair of formats
// walks to the same records, however large the counts. Walked one repetition
// at a time, the large ones would take as long as the product of the counts.
TEST(FormatWalk, RepetitionsThatWriteNothingCostOnePass) {
    struct Case {
        const char *enormous;
        const char *small;
    };
    const Case cases[] = {
        {"(999999(999(())),I2)", "(I2)"},
        {"(99999(BN),I2)", "(I2)"},
        {"(99999(999($,:)),I2)", "(I2)"},
        {"(I2,99999(999(TR1,TL1)),I2)", "(I2,I2)"},
        {"(T9,I1,99999(TL1),I1)", "(T9,I1,T1,I1)"},    // TL stops at the record start
        {"(I1,9999(9(TR2,TL1)),I1)", "(I1,89991X,I1)"},  // one column per repetition
        {"(I1,1000(TL3,TR5),I1)", "(I1,2002X,I1)"},     // the first repetition is stopped by the margin
        {"(I1,T5,99999(T2),I1)", "(I1,T2,I1)"},
    };
    for (const Case &c : cases) {
        Walk enormous(40, true), small(40, true);
        ASSERT_EQ(enormous.run_text(c.enormous, {{int_item("1"), int_item("2")}}), kSuccess) << c.enormous;
        ASSERT_EQ(small.run_text(c.small, {{int_item("1"), int_item("2")}}), kSuccess) << c.small;
        EXPECT_EQ(enormous.records, small.records) << c.enormous;
    }
    // A record that cannot grow holds the position beyond its end; the next
    // field finds no room there.
    Walk fixed(20);
    EXPECT_EQ(fixed.run_text("(I1,99999(99999(3X)),I1)", {{int_item("1"), int_item("2")}}), severe(66));
    Walk growing(40, true);
    EXPECT_EQ(growing.run_text("(I1,99999(99999(3X)),I1)", {{int_item("1"), int_item("2")}}), severe(66));
}

TEST(FormatWalk, QConsumesAnItemAndCountsAsProgress) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(Q)", {{int_item("a"), int_item("b")}}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"Q0.0.0:a", "rec<", "Q0.0.0:b"}));
}

TEST(FormatWalk, ScaleFactorPersistsForTheStatementOnly) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(3PF8.2,E12.4,-1P,G10.2,D9.1)",
                            {{real_item("1"), real_item("2"), real_item("3"), real_item("4"), real_item("5")}}),
              kSuccess);
    EXPECT_EQ(walk.log, (Log{"Fwd8.2.0p3:1", "Ewd12.4.0p3:2", "Gwd10.2.0p-1:3", "Dwd9.1.0p-1:4", "rec<",
                             "Fwd8.2.0p3:5"}));
    // The next statement on the same unit starts with scale 0.
    walk.log.clear();
    ASSERT_EQ(walk.run_text("(F8.2)", {{real_item("6")}}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"Fwd8.2.0:6"}));
}

TEST(FormatWalk, SignAndBlankModes) {
    struct Case {
        const char *format;
        uint32_t flags;  // sign and blank bits after the walk
    };
    const Case cases[] = {
        {"(SP,I2)", fmt::kSP}, {"(SP,SS,I2)", fmt::kSS}, {"(SP,S,I2)", fmt::kS},
        {"(BN,I2)", fmt::kBN}, {"(BZ,I2)", fmt::kBZ},    {"(BZ,BN,SP,I2)", fmt::kBN | fmt::kSP},
    };
    for (const Case &c : cases) {
        Walk walk;
        ASSERT_EQ(walk.run_text(c.format, {{int_item("1")}}), kSuccess) << c.format;
        EXPECT_EQ(walk.fs.flags & (fmt::kBN | fmt::kBZ | fmt::kSP | fmt::kSS | fmt::kS), c.flags) << c.format;
    }
}

TEST(FormatWalk, DoubledQuoteInALiteralWritesOneQuote) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(1X,'IT''S',F8.3)", {{real_item("1.500")}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{" IT'S   1.500"}));
}

TEST(FormatWalk, OutputConversionErrorIsKeptAndTheWalkGoesOn) {
    Walk walk;
    ASSERT_EQ(walk.run_text("(I1,I2)", {{int_item("12"), int_item("3")}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{"* 3"}));
    EXPECT_EQ(walk.fs.deferred_status, error_status(63));
    Walk clean;
    ASSERT_EQ(clean.run_text("(I1)", {{int_item("1")}}), kSuccess);
    EXPECT_EQ(clean.fs.deferred_status, kSuccess);
}

TEST(FormatWalk, LiteralsAndDollarGoToTheStatement) {
    Walk walk;
    ASSERT_EQ(walk.run_text("('ab',I1,$)", {{int_item("1")}}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"'ab'", "Iwm1.1.0:1", "$"}));
    EXPECT_EQ(walk.records, (Records{"ab1"}));
}

// A list split over several calls gives the same walk as one call: repeat
// counts, groups and the format end carry over between calls.
TEST(FormatWalk, ListSplitOverCallsContinuesTheWalk) {
    const std::vector<TestItem> items = {int_item("1"), int_item("2"), int_item("3"), int_item("4"), int_item("5")};
    Walk whole;
    ASSERT_EQ(whole.run_text("(3I2,:,'|')", {items}), kSuccess);

    const std::vector<std::vector<TestCall>> splits = {
        {{items[0]}, {items[1], items[2], items[3], items[4]}},
        {{items[0], items[1], items[2]}, {items[3], items[4]}},  // the call ends at the format end
        {{items[0]}, {}, {items[1]}, {items[2]}, {}, {items[3], items[4]}},
        {{items[0], items[1], items[2], items[3], items[4]}, {}},  // the list ends in a call of its own
    };
    for (size_t i = 0; i < splits.size(); ++i) {
        Walk split;
        ASSERT_EQ(split.run_text("(3I2,:,'|')", splits[i]), kSuccess) << i;
        EXPECT_TRUE(split.completed) << i;
        EXPECT_EQ(split.calls_made, static_cast<int>(splits[i].size())) << i;
        EXPECT_EQ(split.records, whole.records) << i;
        EXPECT_EQ(split.log, whole.log) << i;
    }
    EXPECT_EQ(whole.records, (Records{" 1 2 3|", " 4 5"}));
}

TEST(FormatWalk, ComplexAndArrayItemsGiveOnePartPerDescriptor) {
    TestItem complex{{TestPart{28, 4, "re"}, TestPart{28, 4, "im"}}};
    TestItem array{{TestPart{9, 4, "a1"}, TestPart{9, 4, "a2"}, TestPart{9, 4, "a3"}}};
    Walk walk;
    ASSERT_EQ(walk.run_text("(2F4.1,I3)", {{complex, array}}), kSuccess);
    EXPECT_EQ(walk.records, (Records{"  re  im a1", "  a2  a3"}));
}

// Compiled formats from the compiler may use compact elements, mixed with
// full ones.
TEST(FormatWalk, CompactElementsAreEquivalentToFullOnes) {
    FormatBytes f;
    f.compact(54)                  // (
        .compact16(56, 0, 2)       // 2(
        .compact(86, 1, 3)         // I3 (count+width: repeat 1, w 3)
        .compact16(64, 0, 1)       // 1X
        .compact(57)               // )
        .compact(84, 1, 6, 2)      // F6.2
        .compact16(65, 0, 20)      // T20
        .compact(81, 2, 2)         // 2A2
        .compact16(63, 0, 0xFFFE)  // -2P
        .compact(83, 1, 9, 3)      // E9.3
        .compact(77, 0, 1)         // I (count: repeat 1)
        .compact(55);              // )
    TestCall items = {int_item("1"), int_item("2"), real_item("3.0"), char_item("a"), char_item("b"),
                      real_item("4"), TestItem{{TestPart{7, 2, "5"}}}};
    Walk walk;
    ASSERT_EQ(walk.run(f.bytes.data(), {items}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"Iw3.1.0:1", "Iw3.1.0:2", "Fwd6.2.0:3.0", "Aw2.0.0:a", "Aw2.0.0:b",
                             "Ewd9.3.0p-2:4", "I7.1.0p-2:5"}));
    EXPECT_EQ(walk.records, (Records{"  1   2    3.0      a b        4      5"}));
}

TEST(FormatWalk, InvalidElementsAreSyntaxErrors) {
    FormatBytes zero_code;
    zero_code.full(fc::kFormatStart).full(0).full(fc::kFormatEnd);
    FormatBytes compact_zero;
    compact_zero.full(fc::kFormatStart).compact(53).full(fc::kFormatEnd);
    FormatBytes too_deep;
    too_deep.full(fc::kFormatStart);
    for (int i = 0; i < 9; ++i) too_deep.full(fc::kGroupStart, 1);
    too_deep.full(fc::kI, 1);
    for (int i = 0; i < 9; ++i) too_deep.full(fc::kGroupEnd);
    too_deep.full(fc::kFormatEnd);
    FormatBytes unmatched_end;
    unmatched_end.full(fc::kFormatStart).full(fc::kGroupEnd).full(fc::kFormatEnd);
    for (FormatBytes *f : {&zero_code, &compact_zero, &too_deep, &unmatched_end}) {
        Walk walk;
        EXPECT_EQ(walk.run(f->bytes.data(), {{int_item("1")}}), severe(62));
    }
}

}  // namespace
}  // namespace tvkrmd::test
