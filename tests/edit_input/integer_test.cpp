// I editing (and G on integer items) into every integer size, signed and
// unsigned, with the range check of the narrower items, the blank modes and
// the logical constants of list-directed input.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "forrtl/data_types.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

struct IntCase {
    const char *note;
    Descriptor desc;
    const char *field;
    int32_t type;
    int64_t expect;  // the item afterwards (zero-extended for unsigned types)
    status_t status;
};

void PrintTo(const IntCase &c, std::ostream *os) { *os << c.note << " '" << c.field << "' type " << c.type; }

class IntegerInput : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerInput, StoresTheValueOrFails) {
    const IntCase &c = GetParam();
    const TypeInfo &info = type_info(c.type);
    GuardedItem item(c.type, info.size);
    EXPECT_EQ(edit(c.desc, c.field, item), c.status);
    EXPECT_EQ(item.integer(info.is_unsigned), c.expect);
    EXPECT_TRUE(item.guards_intact());
}

constexpr Descriptor kIw{fc::kIw};
constexpr Descriptor kIwBZ{fc::kIw, 0, 0, fmt::kBZ};
constexpr Descriptor kIwm{fc::kIwm, 3};
constexpr Descriptor kIdefault{fc::kI};
constexpr Descriptor kGwd{fc::kGwd, 2};
constexpr Descriptor kIwLogical{fc::kIw, 0, 0, fmt::kBN | fmt::kLogicalConstant};

// Values and failures agree with gfortran reading the same fields, except
// that a failed read here leaves 0 in the item (gfortran leaves the item as
// it was).
INSTANTIATE_TEST_SUITE_P(
    Signed, IntegerInput,
    ::testing::Values(
        IntCase{"BN ignores inner blanks", kIw, " 1 2", kTypeInt4, 12, kSuccess},
        IntCase{"BZ makes them zeros", kIwBZ, " 1 2", kTypeInt4, 102, kSuccess},
        IntCase{"BZ trailing blanks scale", kIwBZ, "12   ", kTypeInt4, 12000, kSuccess},
        IntCase{"sign and blank", kIw, "- 5", kTypeInt4, -5, kSuccess},
        IntCase{"plus", kIw, "+7", kTypeInt4, 7, kSuccess},
        IntCase{"blank field", kIw, "    ", kTypeInt4, 0, kSuccess},
        IntCase{"empty field", kIw, "", kTypeInt4, 0, kSuccess},
        IntCase{"letter", kIw, "12a", kTypeInt4, 0, kInputConversion},
        IntCase{"decimal point", kIw, "1.5", kTypeInt4, 0, kInputConversion},
        IntCase{"int1 top", kIw, "127", kTypeInt1, 127, kSuccess},
        IntCase{"int1 bottom", kIw, "-128", kTypeInt1, -128, kSuccess},
        IntCase{"int1 over", kIw, "300", kTypeInt1, 0, kInputConversion},
        IntCase{"int1 under", kIw, "-129", kTypeInt1, 0, kInputConversion},
        IntCase{"int2 top", kIw, "32767", kTypeInt2, 32767, kSuccess},
        IntCase{"int2 under", kIw, "-32769", kTypeInt2, 0, kInputConversion},
        IntCase{"int4 over", kIw, "2147483648", kTypeInt4, 0, kInputConversion},
        IntCase{"int4 bottom", kIw, "-2147483648", kTypeInt4, INT32_MIN, kSuccess},
        IntCase{"int8 bottom", kIw, "-9223372036854775808", kTypeInt8, INT64_MIN, kSuccess},
        IntCase{"int8 over", kIw, "9223372036854775808", kTypeInt8, 0, kInputConversion},
        IntCase{"Iw.m reads like Iw", kIwm, "  -42", kTypeInt2, -42, kSuccess},
        IntCase{"I without width", kIdefault, "         123", kTypeInt4, 123, kSuccess},
        IntCase{"G on an integer", kGwd, "  42", kTypeInt4, 42, kSuccess},
        IntCase{"G on an int8", kGwd, "-1", kTypeInt8, -1, kSuccess}),
    tvkrmd::test::PrintedName{});

INSTANTIATE_TEST_SUITE_P(
    Unsigned, IntegerInput,
    ::testing::Values(IntCase{"uint1 top", kIw, "255", kTypeUInt1, 255, kSuccess},
                      IntCase{"uint1 over", kIw, "256", kTypeUInt1, 0, kInputConversion},
                      IntCase{"uint2 top", kIw, "65535", kTypeUInt2, 65535, kSuccess},
                      IntCase{"uint2 over", kIw, "65536", kTypeUInt2, 0, kInputConversion},
                      IntCase{"uint4 top", kIw, "4294967295", kTypeUInt4, 4294967295, kSuccess},
                      IntCase{"uint4 over", kIw, "4294967296", kTypeUInt4, 0, kInputConversion},
                      IntCase{"uint8 top", kIw, "18446744073709551615", kTypeUInt8, -1, kSuccess},
                      IntCase{"uint8 over", kIw, "18446744073709551616", kTypeUInt8, 0, kInputConversion},
                      IntCase{"no sign on unsigned", kIw, "-1", kTypeUInt4, 0, kInputConversion},
                      IntCase{"BZ on unsigned", kIwBZ, " 1 ", kTypeUInt2, 10, kSuccess},
                      IntCase{"G on unsigned", kGwd, "200", kTypeUInt1, 200, kSuccess}),
    tvkrmd::test::PrintedName{});

// I on logical items reads a plain integer, narrowed like the integers.
INSTANTIATE_TEST_SUITE_P(
    LogicalItems, IntegerInput,
    ::testing::Values(IntCase{"logical4", kIw, "5", kTypeLogical4, 5, kSuccess},
                      IntCase{"logical4 second code", kIw, "-7", kTypeLogical4Alt, -7, kSuccess},
                      IntCase{"logical1", kIw, "-1", kTypeLogical1, -1, kSuccess},
                      IntCase{"logical1 over", kIw, "200", kTypeLogical1, 0, kInputConversion},
                      IntCase{"logical2 over", kIw, "40000", kTypeLogical2, 0, kInputConversion},
                      IntCase{"logical8", kIw, "4294967296", kTypeLogical8, 4294967296, kSuccess}),
    tvkrmd::test::PrintedName{});

// List-directed input of a logical constant into an integer item: true is
// every bit set, false 0; unsigned items take digits only.
INSTANTIATE_TEST_SUITE_P(
    LogicalConstant, IntegerInput,
    ::testing::Values(IntCase{"true into int4", kIwLogical, ".TRUE.", kTypeInt4, -1, kSuccess},
                      IntCase{"false into int2", kIwLogical, "F", kTypeInt2, 0, kSuccess},
                      IntCase{"true into int8", kIwLogical, "t", kTypeInt8, -1, kSuccess},
                      IntCase{"true into logical1", kIwLogical, "T", kTypeLogical1, -1, kSuccess},
                      IntCase{"false into logical4", kIwLogical, ".false.", kTypeLogical4, 0, kSuccess},
                      IntCase{"not a constant", kIwLogical, "X", kTypeInt4, 0, kInputConversion},
                      IntCase{"unsigned takes digits", kIwLogical, "T", kTypeUInt4, 0, kInputConversion}),
    tvkrmd::test::PrintedName{});

// I on a type that is not an integer or logical is a mismatch; the item is
// left alone.
TEST(IntegerInputMismatch, NonIntegerItemsAreRefused) {
    for (int32_t type : {int32_t{kTypeReal4}, int32_t{kTypeReal8}, int32_t{kTypeComplex8}, int32_t{kTypeCharacter}}) {
        GuardedItem item(type, 4);
        EXPECT_EQ(edit(kIw, "12", item), kTypeMismatch) << type;
        EXPECT_EQ(item.hex(), "A5A5A5A5") << type;
        EXPECT_TRUE(item.guards_intact());
    }
}

}  // namespace
}  // namespace tvkrmd::test
