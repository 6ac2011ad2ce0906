// Widths of descriptors given without one, chosen from the item's type, and
// relaxed type matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmt_harness.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;
using Log = std::vector<std::string>;

// One row of the table. When w is negative the test stops at the status, so the d and e of that
// row are never compared.
struct WidthCase {
    uint8_t code;
    int32_t type;
    int32_t length;
    bool input;
    int32_t w, d, e;  // expected; w < 0: format/variable-type mismatch
};

class DefaultWidth : public ::testing::TestWithParam<WidthCase> {};

// Calls the width chooser directly on a zeroed state, without a format walk, so code and d are the
// only state fields set beforehand.
TEST_P(DefaultWidth, ByTypeOfTheItem) {
    const WidthCase &c = GetParam();
    FmtState fs{};
    fs.code = c.code;
    bool preset_m = c.code == fc::kI || c.code == fc::kL || c.code == fc::kO || c.code == fc::kZ || c.code == fc::kB;
    fs.d = preset_m ? 1 : 0;  // as the interpreter leaves it
    FmtPart part{nullptr, c.type, c.length};
    status_t s = for__fmt_default_width(&fs, &part, c.input);
    std::string what = std::string(code_name(c.code)) + " type " + std::to_string(c.type);
    if (c.w < 0) {
        EXPECT_EQ(s, severe(61)) << what;
        return;
    }
    ASSERT_EQ(s, kSuccess) << what;
    EXPECT_EQ(fs.w, c.w) << what;
    EXPECT_EQ(fs.d, c.d) << what;
    EXPECT_EQ(fs.e, c.e) << what;
}

// Widths follow the item's size, with a floor for short items. B expects 33 for type 9 of 4 bytes,
// one more than its 32 bits, but exactly 24 for type 56 of length 3, and 17 rather than 8 for
// length 1.
INSTANTIATE_TEST_SUITE_P(
    Types, DefaultWidth,
    ::testing::Values(
        WidthCase{fc::kA, 56, 9, false, 9, 0, 0}, WidthCase{fc::kA, 48, 8, false, 8, 0, 0},
        WidthCase{fc::kI, 5, 1, false, 7, 1, 0}, WidthCase{fc::kI, 5, 1, true, 7, 0, 0},
        WidthCase{fc::kI, 7, 2, false, 7, 1, 0}, WidthCase{fc::kI, 9, 4, false, 12, 1, 0},
        WidthCase{fc::kI, 11, 8, true, 23, 0, 0}, WidthCase{fc::kI, 16, 4, false, 12, 1, 0},
        WidthCase{fc::kI, 26, 4, false, -1, 0, 0}, WidthCase{fc::kI, 56, 4, false, -1, 0, 0},
        WidthCase{fc::kG, 9, 4, false, 12, 0, 0}, WidthCase{fc::kG, 26, 4, false, 15, 7, 2},
        WidthCase{fc::kG, 48, 8, true, 25, 16, 2}, WidthCase{fc::kG, 50, 16, false, 42, 33, 3},
        WidthCase{fc::kG, 56, 3, false, -1, 0, 0}, WidthCase{fc::kL, 16, 4, false, 2, 1, 0},
        WidthCase{fc::kL, 14, 1, true, 2, 1, 0}, WidthCase{fc::kL, 26, 4, false, -1, 0, 0},
        WidthCase{fc::kF, 26, 4, false, 15, 7, 2}, WidthCase{fc::kF, 25, 4, false, 15, 7, 2},
        WidthCase{fc::kF, 48, 8, false, 25, 16, 2}, WidthCase{fc::kE, 28, 4, false, 15, 7, 2},
        WidthCase{fc::kD, 40, 8, false, 25, 16, 2}, WidthCase{fc::kF, 50, 16, false, 42, 33, 3},
        WidthCase{fc::kEN, 45, 8, false, 25, 16, 2}, WidthCase{fc::kES, 31, 4, false, 15, 7, 2},
        WidthCase{fc::kF, 9, 4, false, -1, 0, 0}, WidthCase{fc::kE, 56, 4, false, -1, 0, 0},
        WidthCase{fc::kO, 5, 1, false, 7, 1, 0}, WidthCase{fc::kO, 9, 4, false, 12, 1, 0},
        WidthCase{fc::kZ, 11, 8, false, 23, 1, 0}, WidthCase{fc::kZ, 50, 16, false, 44, 1, 0},
        WidthCase{fc::kO, 56, 2, false, 7, 1, 0}, WidthCase{fc::kZ, 56, 5, false, 15, 1, 0},
        WidthCase{fc::kB, 7, 2, false, 17, 1, 0}, WidthCase{fc::kB, 9, 4, false, 33, 1, 0},
        WidthCase{fc::kB, 48, 8, false, 65, 1, 0}, WidthCase{fc::kB, 50, 16, false, 129, 1, 0},
        WidthCase{fc::kB, 56, 1, false, 17, 1, 0}, WidthCase{fc::kB, 56, 3, false, 24, 1, 0}),
    [](const auto &info) {
        const WidthCase &c = info.param;
        // Code, type and direction do not tell all rows apart: B with type 56 occurs on output
        // with lengths 1 and 3. The index is passed too because gtest needs unique names.
        return tvkrmd::test::readable_name(info.index, "opcode " + std::to_string(c.code) + " type " +
                                                           std::to_string(c.type) + (c.input ? " input" : " output"));
    });

// One repeated element serves items of 1, 4 and 8 bytes, so a width chosen for one item must not
// stick for the next. The fields take 7 + 12 + 23 = 42 columns, which fit in the record of 60.
TEST(DefaultWidthWalk, RepeatedDescriptorChoosesTheWidthForEachItem) {
    Walk walk(60);
    TestCall items = {TestItem{{TestPart{5, 1, "1"}}}, int_item("2"), TestItem{{TestPart{11, 8, "3"}}}};
    ASSERT_EQ(walk.run_text("(3I)", {items}), kSuccess);
    EXPECT_EQ(walk.log, (Log{"I7.1.0:1", "I12.1.0:2", "I23.1.0:3"}));
    Walk mismatch;
    EXPECT_EQ(mismatch.run_text("(I)", {{real_item("1")}}), severe(61));
}

TEST(RelaxedTypes, MappingTable) {
    struct Case {
        uint8_t code;
        int32_t type;
        int32_t mapped;
    };
    const Case cases[] = {
        {fc::kF, 9, 26},     {fc::kFwd, 10, 26}, {fc::kEwd, 16, 26}, {fc::kDwd, 11, 48},  {fc::kES, 12, 48},
        {fc::kENwdEe, 17, 48}, {fc::kF, 7, 7},     {fc::kF, 26, 26},   {fc::kI, 26, 9},     {fc::kIwm, 25, 9},
        {fc::kLw, 48, 11},   {fc::kI, 45, 11},   {fc::kL, 46, 11},   {fc::kI, 9, 9},      {fc::kG, 9, 9},
        {fc::kGwd, 26, 26},  {fc::kA, 26, 26},   {fc::kZ, 26, 26},
    };
    for (const Case &c : cases)
        EXPECT_EQ(for__fmt_relaxed_type(c.code, c.type), c.mapped) << code_name(c.code) << " " << c.type;
}

TEST(RelaxedTypes, AppliedOnlyWhenTheUnitAsks) {
    TestCall items = {int_item("a"), real_item("b"), TestItem{{TestPart{11, 8, "c"}}}};
    Walk strict;
    // F8.2 and I5 carry their own widths and accept the mismatched items. Only the bare F, which
    // needs a width chosen from the type, fails, so two fields are already logged.
    ASSERT_EQ(strict.run_text("(F8.2,I5,F)", {items}), severe(61));
    EXPECT_EQ(strict.log, (Log{"Fwd8.2.0:a", "Iwm5.1.0:b"}));
    Walk relaxed;
    // Must be set before the walk. The third item then becomes type 48 before its width is chosen,
    // giving F25.16.2 instead of the mismatch; the log's t suffix shows the mapped type.
    relaxed.lub.flags2 |= f2::kRelaxedTypes;
    ASSERT_EQ(relaxed.run_text("(F8.2,I5,F)", {items}), kSuccess);
    EXPECT_EQ(relaxed.log, (Log{"Fwd8.2.0 t26:a", "Iwm5.1.0 t9:b", "F25.16.2 t48:c"}));
}

}  // namespace
}  // namespace tvkrmd::test
