// L editing (and G on logical items): the letter form into every item size,
// true stored as all bits set.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "forrtl/data_types.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

// Runs short text fields through edit() into guarded items and compares the returned status and
// the stored bytes, written as hex. The parameterized test takes its rows from two suites, one
// varying the field and one the item type, and two plain tests cover a blank field and refused
// types. Items start filled with A5, so a stored zero can be told from an untouched item.
struct LogicalCase {
    const char *note;
    Descriptor desc;
    const char *field;
    int32_t type;
    // Two hex digits per byte, so the string also fixes the item size: "FF" for one byte, sixteen
    // digits for eight.
    const char *bytes;  // the item afterwards, in memory order
    status_t status;
};

// Must stay in the namespace of LogicalCase, because GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const LogicalCase &c, std::ostream *os) { *os << c.note << " '" << c.field << "' type " << c.type; }

class LogicalInput : public ::testing::TestWithParam<LogicalCase> {};

TEST_P(LogicalInput, StoresAllBitsOrNone) {
    const LogicalCase &c = GetParam();
    GuardedItem item(c.type, type_size(c.type));
    EXPECT_EQ(edit(c.desc, c.field, item), c.status);
    // A failed conversion still writes the item: "XYZ" returns kInputConversion and leaves
    // 00000000, not A5A5A5A5.
    EXPECT_EQ(item.hex(), c.bytes);
    EXPECT_TRUE(item.guards_intact());
}

constexpr Descriptor kLw{fc::kLw};
// edit() sets w from the field length for this code too, so " T" arrives with w = 2.
constexpr Descriptor kLdefault{fc::kL};
constexpr Descriptor kGwd{fc::kGwd, 1};

// Truth values agree with gfortran for the fields marked so; gfortran
// stores true as 1 where this library stores every bit set.
INSTANTIATE_TEST_SUITE_P(
    Fields, LogicalInput,
    ::testing::Values(
        LogicalCase{"blank then .TRUE (gfortran: true)", kLw, " .TRUE", kTypeLogical4, "FFFFFFFF", kSuccess},
        LogicalCase{"period and lower f (gfortran: false)", kLw, ".f", kTypeLogical4, "00000000", kSuccess},
        LogicalCase{"rest of the field unread (gfortran: false)", kLw, "Fred", kTypeLogical4, "00000000", kSuccess},
        LogicalCase{"lower t (gfortran: true)", kLw, "  t", kTypeLogical4, "FFFFFFFF", kSuccess},
        LogicalCase{"no T or F (gfortran: error)", kLw, "XYZ", kTypeLogical4, "00000000", kInputConversion},
        LogicalCase{"lone period (gfortran: error)", kLw, ".", kTypeLogical4, "00000000", kInputConversion},
        LogicalCase{"period then other", kLw, ".X", kTypeLogical4, "00000000", kInputConversion},
        LogicalCase{"L without width", kLdefault, " T", kTypeLogical4, "FFFFFFFF", kSuccess},
        LogicalCase{"G on a logical (gfortran: true)", kGwd, "  T", kTypeLogical4, "FFFFFFFF", kSuccess},
        LogicalCase{"second 4-byte code", kLw, "T", kTypeLogical4Alt, "FFFFFFFF", kSuccess},
        LogicalCase{"empty field is false", kLw, "", kTypeLogical4, "00000000", kSuccess}),
    tvkrmd::test::PrintedName{});

INSTANTIATE_TEST_SUITE_P(
    Sizes, LogicalInput,
    ::testing::Values(LogicalCase{"logical1", kLw, "T", kTypeLogical1, "FF", kSuccess},
                      LogicalCase{"logical2", kLw, "F", kTypeLogical2, "0000", kSuccess},
                      LogicalCase{"logical8", kLw, ".T.", kTypeLogical8, "FFFFFFFFFFFFFFFF", kSuccess},
                      LogicalCase{"logical8 false", kLw, ".F.", kTypeLogical8, "0000000000000000", kSuccess},
                      LogicalCase{"integer item", kLw, "T", kTypeInt4, "FFFFFFFF", kSuccess},
                      LogicalCase{"unsigned item", kLw, "T", kTypeUInt1, "FF", kSuccess},
                      LogicalCase{"int8 item", kLw, "T", kTypeInt8, "FFFFFFFFFFFFFFFF", kSuccess}),
    tvkrmd::test::PrintedName{});

// Differs from gfortran, which rejects an all-blank L field: here it reads
// as false.
TEST(LogicalInputGolden, BlankFieldIsFalse) {
    GuardedItem item(kTypeLogical4, 4);
    EXPECT_EQ(edit(kLw, "   ", item), kSuccess);
    EXPECT_EQ(item.hex(), "00000000");
}

TEST(LogicalInputMismatch, NonIntegralItemsAreRefused) {
    for (int32_t type : {int32_t{kTypeReal4}, int32_t{kTypeReal8}, int32_t{kTypeCharacter}, int32_t{kTypeComplex8}}) {
        // Four bytes are enough even for the wider types, since the edit is expected to store
        // nothing.
        GuardedItem item(type, 4);
        EXPECT_EQ(edit(kLw, "T", item), kTypeMismatch) << type;
        // Unlike a bad field, which zeroes the item, a type mismatch must leave the fill bytes as
        // they were.
        EXPECT_EQ(item.hex(), "A5A5A5A5") << type;
    }
}

}  // namespace
}  // namespace tvkrmd::test
