// Variable format expressions: values taken from the statement's
// expression table when the element is reached, held back while the call
// has no items, range-checked while list items remain, and made harmless
// once the list is exhausted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt_harness.hpp"
#include "support/child_process.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;
using Records = std::vector<std::string>;
using Log = std::vector<std::string>;

constexpr FmtVfeRef kByAddress = {0, vfe::kClassAddress, vfe::kTypeInteger4};  // entry 0: &value
constexpr FmtVfeRef kByRoutine = {1, vfe::kClassRoutine, vfe::kTypeInteger4};  // entries 1, 2
constexpr FmtVfeRef kNone = {0, 0, 0};

// Context of the evaluation routine: the value and the calls made so far.
struct Evaluation {
    const int32_t *value;
    const Walk *walk;
    std::vector<int> at_call;  // calls_made at each evaluation
};

int32_t evaluate(uintptr_t context) {
    auto *ev = reinterpret_cast<Evaluation *>(context);
    ev->at_call.push_back(ev->walk->calls_made);
    return *ev->value;
}

void attach_table(Walk &walk, int32_t *value, Evaluation *ev) {
    walk.vfe_table = {reinterpret_cast<uintptr_t>(value), reinterpret_cast<uintptr_t>(ev),
                      reinterpret_cast<uintptr_t>(&evaluate)};
    walk.stmt_block[2] = reinterpret_cast<uintptr_t>(walk.vfe_table.data());
}

// (I1,A<N>): the width comes from N, read by the first item of the same READ.
TEST(FormatVfe, WidthFromAValueReadEarlierInTheStatement) {
    const FmtVfeRef refs[4] = {kNone, kByAddress, kNone, kNone};
    FormatBytes f;
    f.full(fc::kFormatStart).full(fc::kIwm, 1, 1, 1).vfe(fc::kAw, vfe::kW, refs, 1).full(fc::kFormatEnd);
    int32_t n = 0;
    Walk walk;
    attach_table(walk, &n, nullptr);
    walk.read_records({"3abcdef"}, false);
    TestItem count{{TestPart{9, 4, "n", &n}}};
    ASSERT_EQ(walk.run(f.bytes.data(), {{count, char_item("c")}}), kSuccess);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(walk.log, (Log{"Iwm1.1.0 @0 '3'", "Aw3.0.0 @1 'abc'"}));
}

// When the call's items are exhausted the expression element waits: it is
// evaluated in the next call, which may have changed the value.
TEST(FormatVfe, EvaluationWaitsForTheCallThatNeedsIt) {
    const FmtVfeRef refs[4] = {kNone, kByRoutine, kNone, kNone};
    FormatBytes f;
    f.full(fc::kFormatStart).full(fc::kIwm, 1, 2, 1).vfe(fc::kIwm, vfe::kW, refs, 2, 0, 1).full(fc::kFormatEnd);
    struct Case {
        std::vector<TestCall> calls;
        std::vector<int> evaluated_at;
    };
    const Case cases[] = {
        {{{int_item("1"), int_item("2"), int_item("3")}}, {1}},
        {{{int_item("1")}, {int_item("2"), int_item("3")}}, {2}},
        {{{int_item("1")}, {}, {}, {int_item("2"), int_item("3")}}, {4}},
        {{{int_item("1"), int_item("2")}, {int_item("3")}}, {1}},  // evaluated once for both repeats
    };
    for (const Case &c : cases) {
        int32_t width = 4;
        Walk walk;
        Evaluation ev{&width, &walk, {}};
        attach_table(walk, &width, &ev);
        ASSERT_EQ(walk.run(f.bytes.data(), c.calls), kSuccess);
        EXPECT_EQ(ev.at_call, c.evaluated_at);
        EXPECT_EQ(walk.records, (Records{" 1   2   3"}));
    }
}

struct RangeCase {
    uint8_t code;
    uint8_t mask;
    int32_t value;
    status_t status;
};

class FormatVfeRange : public ::testing::TestWithParam<RangeCase> {};

// The element is followed by I1 so that the item list is not exhausted
// when it is reached.
TEST_P(FormatVfeRange, ValuesAreCheckedWhileItemsRemain) {
    const RangeCase &rc = GetParam();
    FmtVfeRef refs[4] = {kNone, kNone, kNone, kNone};
    for (int i = 0; i < 4; ++i)
        if (rc.mask & (1u << i)) refs[i] = kByAddress;
    FormatBytes f;
    f.full(fc::kFormatStart).vfe(rc.code, rc.mask, refs, 1, 5, 2).full(fc::kIwm, 1, 1, 1).full(fc::kFormatEnd);
    int32_t value = rc.value;
    Walk walk(40000);
    attach_table(walk, &value, nullptr);
    EXPECT_EQ(walk.run(f.bytes.data(), {{int_item("1"), int_item("2")}}), rc.status)
        << int(rc.code) << " mask " << int(rc.mask) << " value " << rc.value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatVfeRange,
    ::testing::Values(RangeCase{fc::kIwm, vfe::kRepeat, 1, kSuccess}, RangeCase{fc::kIwm, vfe::kRepeat, 0, severe(68)},
                      RangeCase{fc::kIwm, vfe::kRepeat, 32767, kSuccess},
                      RangeCase{fc::kIwm, vfe::kRepeat, 32768, severe(68)},
                      RangeCase{fc::kIwm, vfe::kW, 0, kSuccess}, RangeCase{fc::kIwm, vfe::kW, -1, severe(68)},
                      RangeCase{fc::kIwm, vfe::kW, 32768, severe(68)}, RangeCase{fc::kIwm, vfe::kD, 0, kSuccess},
                      RangeCase{fc::kIwm, vfe::kD, -1, severe(68)}, RangeCase{fc::kEwdEe, vfe::kE, 255, kSuccess},
                      RangeCase{fc::kEwdEe, vfe::kE, 256, severe(68)}, RangeCase{fc::kX, vfe::kRepeat, 0, kSuccess},
                      RangeCase{fc::kX, vfe::kRepeat, -1, severe(68)}, RangeCase{fc::kTL, vfe::kW, -1, severe(68)},
                      RangeCase{fc::kT, vfe::kW, 32767, kSuccess}, RangeCase{fc::kGroupStart, vfe::kRepeat, 0, severe(68)},
                      RangeCase{fc::kP, vfe::kW, -300, kSuccess}),
    [](const auto &info) {
        const RangeCase &c = info.param;
        return tvkrmd::test::readable_name(info.index, "opcode " + std::to_string(c.code) + " mask " +
                                                           std::to_string(c.mask) + " value " + std::to_string(c.value));
    });

TEST(FormatVfe, ScaleFactorTakesTheLowEightBits) {
    const FmtVfeRef refs[4] = {kNone, kByAddress, kNone, kNone};
    FormatBytes f;
    f.full(fc::kFormatStart).vfe(fc::kP, vfe::kW, refs).full(fc::kFwd, 1, 8, 2).full(fc::kFormatEnd);
    int32_t k = 0x103;  // low 8 bits: 3
    Walk walk;
    attach_table(walk, &k, nullptr);
    ASSERT_EQ(walk.run(f.bytes.data(), {{real_item("1")}}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"Fwd8.2.0p3:1"}));
}

// Once the list is exhausted values go unchecked, but a group still runs at
// least once and positions never move before the record start.
TEST(FormatVfe, UncheckedValuesAfterTheListAreHarmless) {
    struct Case {
        uint8_t code;
        uint8_t mask;
        int32_t value;
        const char *record;
    };
    const Case cases[] = {
        {fc::kGroupStart, vfe::kRepeat, 0, "1ab|"},     {fc::kGroupStart, vfe::kRepeat, -5, "1ab|"},
        {fc::kGroupStart, vfe::kRepeat, -65536, "1ab|"}, {fc::kGroupStart, vfe::kRepeat, 3, "1ababab|"},
        {fc::kX, vfe::kRepeat, -5, "1|"},             {fc::kTR, vfe::kW, -5, "1|"},
        {fc::kTL, vfe::kW, -5, "1|"},                 {fc::kT, vfe::kW, -3, "|"},
        {fc::kX, vfe::kRepeat, 70000, "1"},           // held beyond the end: the literal finds no room
    };
    for (const Case &c : cases) {
        FmtVfeRef refs[4] = {kNone, kNone, kNone, kNone};
        for (int i = 0; i < 4; ++i)
            if (c.mask & (1u << i)) refs[i] = kByAddress;
        FormatBytes f;
        f.full(fc::kFormatStart).full(fc::kIwm, 1, 1, 1).vfe(c.code, c.mask, refs, 1, 1);
        if (c.code == fc::kGroupStart) f.literal("ab").full(fc::kGroupEnd);
        f.literal("|").full(fc::kFormatEnd);
        int32_t value = c.value;
        Walk walk(20);
        attach_table(walk, &value, nullptr);
        status_t s = walk.run(f.bytes.data(), {{int_item("1")}});
        if (std::string(c.record) == "1") {
            EXPECT_EQ(s, severe(66));
            EXPECT_EQ(walk.current_record(), c.record);
            continue;
        }
        ASSERT_EQ(s, kSuccess) << int(c.code) << " " << c.value;
        EXPECT_EQ(walk.records, (Records{c.record})) << int(c.code) << " " << c.value;
    }
}

TEST(FormatVfe, InvalidReferenceIsAnInternalConsistencyFailure) {
    for (FmtVfeRef bad : {FmtVfeRef{0, 5, vfe::kTypeInteger4}, FmtVfeRef{0, vfe::kClassAddress, 11}}) {
        ChildResult r = run_in_child([&] {
            const FmtVfeRef refs[4] = {kNone, bad, kNone, kNone};
            FormatBytes f;
            f.full(fc::kFormatStart).vfe(fc::kIwm, vfe::kW, refs, 1, 0, 1).full(fc::kFormatEnd);
            int32_t value = 3;
            Walk walk;
            attach_table(walk, &value, nullptr);
            walk.run(f.bytes.data(), {{int_item("1")}});
        });
        EXPECT_EQ(r.exit_code, severe_exit_code(8)) << r.err;
        EXPECT_NE(r.err.find("(8): internal consistency check failure"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tvkrmd::test
