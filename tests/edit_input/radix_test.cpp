// O, Z and B editing: the digits fill all the bytes of the item whatever its
// type, lowest byte at the lowest address, and never one byte more.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "forrtl/data_types.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

// One row of the radix tables: a field, the item it is read into and the outcome. The suites below
// feed these rows to the single RadixInput body, so a new case needs only a new row. The pointers
// are kept as given, so they must outlive the tests, as string literals do.
struct RadixCase {
    const char *note;
    Descriptor desc;
    const char *field;
    int32_t type;
    // Size in bytes of what is edited, which the type alone does not settle: a kTypeComplex8 row
    // uses 4, one part of the value, and a character item may have length 0.
    int32_t length;
    // Two upper-case hex digits per byte, so the field 7fffffff read into four bytes is listed as
    // FFFFFF7F. Rows that fail list their bytes too.
    const char *bytes;  // the item afterwards, in memory order
    status_t status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RadixCase; without it a failing row would be shown as a raw byte dump.
void PrintTo(const RadixCase &c, std::ostream *os) { *os << c.note << " '" << c.field << "' type " << c.type; }

class RadixInput : public ::testing::TestWithParam<RadixCase> {};

TEST_P(RadixInput, FillsTheItemBytes) {
    const RadixCase &c = GetParam();
    GuardedItem item(c.type, c.length);
    // EXPECT rather than ASSERT, so a wrong status still lets the bytes and the guards be checked.
    EXPECT_EQ(edit(c.desc, c.field, item), c.status);
    // Checked on failure as well. When digits do not fit, the low bytes are still stored: octal
    // 777 is 1FF hex, and a one-byte item keeps FF. After an invalid digit the item is zero: 12
    // read in binary leaves 00, not the 1 already seen.
    EXPECT_EQ(item.hex(), c.bytes);
    // Matters most for rows with more digits than the item holds, such as 33 hex digits for 16
    // bytes.
    EXPECT_TRUE(item.guards_intact());
}

constexpr Descriptor kZw{fc::kZw};
// The second member is the m of Zw.m. It asks nothing of an input field: the single digit 1 is
// accepted although m is 2.
constexpr Descriptor kZwm{fc::kZwm, 2};
constexpr Descriptor kZdefault{fc::kZ};
constexpr Descriptor kOw{fc::kOw};
constexpr Descriptor kOwm{fc::kOwm, 1};
constexpr Descriptor kBw{fc::kBw};
// The fourth member holds the flags. With kBZ the field '1 1' is binary 101, stored as 05; kBw,
// which sets no flags, drops the blank and gets binary 11, stored as 03.
constexpr Descriptor kBwBZ{fc::kBw, 0, 0, fmt::kBZ};
constexpr Descriptor kBwm{fc::kBwm, 1};
constexpr Descriptor kBdefault{fc::kB};

// Agree with gfortran (as values of the integer or real item).
INSTANTIATE_TEST_SUITE_P(
    Integers, RadixInput,
    ::testing::Values(
        RadixCase{"Z4 FFFF is -1", kZw, "FFFF", kTypeInt2, 2, "FFFF", kSuccess},
        RadixCase{"O3 777 does not fit 8 bits", kOw, "777", kTypeInt1, 1, "FF", kInputConversion},
        RadixCase{"O3 377 is -1", kOw, "377", kTypeInt1, 1, "FF", kSuccess},
        RadixCase{"Z3 1FF does not fit", kZw, "1FF", kTypeInt1, 1, "FF", kInputConversion},
        RadixCase{"Z3 0FF fits", kZw, "0FF", kTypeInt1, 1, "FF", kSuccess},
        RadixCase{"B8 all ones", kBw, "11111111", kTypeInt1, 1, "FF", kSuccess},
        RadixCase{"BZ blank is zero", kBwBZ, "1 1", kTypeInt1, 1, "05", kSuccess},
        RadixCase{"BN blank ignored", kBw, "1 1", kTypeInt1, 1, "03", kSuccess},
        RadixCase{"digit 2 in binary", kBw, "12", kTypeInt1, 1, "00", kInputConversion},
        RadixCase{"lower-case hex", kZw, "7fffffff", kTypeInt4, 4, "FFFFFF7F", kSuccess},
        RadixCase{"Z9 over 32 bits", kZw, "100000000", kTypeInt4, 4, "00000000", kInputConversion},
        RadixCase{"int8 all ones", kZw, "FFFFFFFFFFFFFFFF", kTypeInt8, 8, "FFFFFFFFFFFFFFFF", kSuccess},
        RadixCase{"int8 octal all ones", kOw, "1777777777777777777777", kTypeInt8, 8, "FFFFFFFFFFFFFFFF", kSuccess},
        RadixCase{"int8 pattern", kZw, "123456789ABCDEF0", kTypeInt8, 8, "F0DEBC9A78563412", kSuccess},
        RadixCase{"blank field", kZw, "  ", kTypeInt4, 4, "00000000", kSuccess},
        RadixCase{"not a hex digit", kZw, "G", kTypeInt4, 4, "00000000", kInputConversion},
        RadixCase{"not an octal digit", kOw, "8", kTypeInt4, 4, "00000000", kInputConversion}),
    tvkrmd::test::PrintedName{});

// The digits are the bit pattern of the real, not its value: 3FF0000000000000 is the IEEE double
// 1.0, and its lowest byte comes first in memory, hence 000000000000F03F. Leading blanks do not
// count as digits, so a 21-column field still fits eight bytes.
INSTANTIATE_TEST_SUITE_P(
    Reals, RadixInput,
    ::testing::Values(
        RadixCase{"REAL*8 1.0", kZw, "3FF0000000000000", kTypeReal8, 8, "000000000000F03F", kSuccess},
        RadixCase{"REAL*8 with leading blanks", kZw, "     3FF0000000000000", kTypeReal8, 8, "000000000000F03F",
                  kSuccess},
        RadixCase{"REAL*4 1.0", kZw, "3F800000", kTypeReal4, 4, "0000803F", kSuccess}),
    tvkrmd::test::PrintedName{});

// Items beyond the common integers: every byte is reached, and a field with
// more digits than the item holds is an error instead of a longer write.
INSTANTIATE_TEST_SUITE_P(
    AllSizes, RadixInput,
    ::testing::Values(
        RadixCase{"unsigned 2", kZw, "FFFF", kTypeUInt2, 2, "FFFF", kSuccess},
        RadixCase{"logical 4", kZwm, "1", kTypeLogical4, 4, "01000000", kSuccess},
        RadixCase{"logical 8", kBwm, "1", kTypeLogical8, 8, "0100000000000000", kSuccess},
        RadixCase{"complex single part", kZw, "40000000", kTypeComplex8, 4, "00000040", kSuccess},
        RadixCase{"complex double part", kZw, "4000000000000001", kTypeComplex16, 8, "0100000000000040", kSuccess},
        RadixCase{"ZEP D real, 8 bytes", kZw, "0123456789ABCDEF", kTypeZepD, 8, "EFCDAB8967452301", kSuccess},
        RadixCase{"16-byte real, all bits", kZw, "FFFFFFFFFFFFFFFF0123456789ABCDEF", kTypeReal16, 16,
                  "EFCDAB8967452301FFFFFFFFFFFFFFFF", kSuccess},
        RadixCase{"16-byte real, one digit too many", kZw, "1FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kTypeReal16, 16,
                  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", kInputConversion},
        RadixCase{"16-byte real, leading zero digits", kOw, "0000001", kTypeReal16, 16,
                  "01000000000000000000000000000000", kSuccess},
        RadixCase{"character, low byte first", kZw, "414243", kTypeCharacter, 3, "434241", kSuccess},
        RadixCase{"character too short", kZw, "1414243", kTypeCharacter, 3, "434241", kInputConversion},
        RadixCase{"empty character, zero", kZw, "00", kTypeCharacter, 0, "", kSuccess},
        RadixCase{"empty character, nonzero", kZw, "01", kTypeCharacter, 0, "", kInputConversion},
        RadixCase{"Z without width", kZdefault, "         12A", kTypeInt4, 4, "2A010000", kSuccess},
        RadixCase{"O.m", kOwm, "17", kTypeInt2, 2, "0F00", kSuccess},
        RadixCase{"B without width", kBdefault, "              101", kTypeInt2, 2, "0500", kSuccess}),
    tvkrmd::test::PrintedName{});

// Differs from gfortran, which accepts a sign in a Z field ('-1' gives -1):
// here a sign is not a digit.
TEST(RadixInputGolden, SignIsRejected) {
    GuardedItem item(kTypeInt4, 4);
    EXPECT_EQ(edit(kZw, "-1", item), kInputConversion);
    // The item is cleared, and the 1 after the sign is not stored. A type mismatch differs: the
    // real editing tests expect the A5 fill to be left in place.
    EXPECT_EQ(item.hex(), "00000000");
}

}  // namespace
}  // namespace tvkrmd::test
