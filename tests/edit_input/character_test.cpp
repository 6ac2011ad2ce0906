// A editing (and G on character items): padding with blanks, the rightmost
// characters of a longer field, the leftmost for a logical constant, any
// item type taken as bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "edit_fixture.hpp"
#include "forrtl/data_types.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

struct CharCase {
    const char *note;
    Descriptor desc;
    const char *field;
    int32_t type;
    int32_t length;
    const char *expect;
};

void PrintTo(const CharCase &c, std::ostream *os) { *os << c.note << " '" << c.field << "' length " << c.length; }

class CharacterInput : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharacterInput, CopiesPadsOrTruncates) {
    const CharCase &c = GetParam();
    GuardedItem item(c.type, c.length);
    EXPECT_EQ(edit(c.desc, c.field, item), kSuccess);
    EXPECT_EQ(item.text(), c.expect);
    EXPECT_TRUE(item.guards_intact());
}

constexpr Descriptor kAw{fc::kAw};
constexpr Descriptor kAdefault{fc::kA};
constexpr Descriptor kLiteralAsA{fc::kLiteral};
constexpr Descriptor kGwd{fc::kGwd, 1};
constexpr Descriptor kAwLogical{fc::kAw, 0, 0, fmt::kBN | fmt::kLogicalConstant};

// The cases marked gfortran agree with it.
INSTANTIATE_TEST_SUITE_P(
    Fields, CharacterInput,
    ::testing::Values(CharCase{"A6 into 4: rightmost (gfortran)", kAw, "ABCDEF", kTypeCharacter, 4, "CDEF"},
                      CharCase{"A2 into 4: blanks after (gfortran)", kAw, "AB", kTypeCharacter, 4, "AB  "},
                      CharCase{"A on the element length (gfortran)", kAdefault, "ABCD", kTypeCharacter, 4, "ABCD"},
                      CharCase{"A on a short record", kAdefault, "AB", kTypeCharacter, 5, "AB   "},
                      CharCase{"empty field", kAw, "", kTypeCharacter, 3, "   "},
                      CharCase{"G on a character (gfortran)", kGwd, "ABCDEF", kTypeCharacter, 4, "CDEF"},
                      CharCase{"literal code used as A", kLiteralAsA, "XYZ", kTypeCharacter, 2, "YZ"},
                      CharCase{"logical constant: leftmost", kAwLogical, "ABCDEF", kTypeCharacter, 4, "ABCD"},
                      CharCase{"logical constant: short field", kAwLogical, "T", kTypeCharacter, 3, "T  "},
                      CharCase{"integer item as bytes", kAw, "ABCD", kTypeInt4, 4, "ABCD"},
                      CharCase{"integer item padded", kAw, "AB", kTypeInt4, 4, "AB  "},
                      CharCase{"short item, long field", kAw, "ABCDEF", kTypeInt2, 2, "EF"},
                      CharCase{"real item as bytes", kAw, "12345678", kTypeReal8, 8, "12345678"},
                      CharCase{"empty item", kAw, "ABC", kTypeCharacter, 0, ""}),
    tvkrmd::test::PrintedName{});

// An internal file read into storage that overlaps it: the copy behaves as
// if the field were taken first.
TEST(CharacterInputOverlap, FieldOverlappingTheItem) {
    char buf[8];
    std::memcpy(buf, "ABCDEFGH", 8);
    FmtState fs{};
    fs.code = fc::kAw;
    fs.w = 4;  // "ABCD"
    FmtPart part{buf + 1, kTypeCharacter, 5};
    ASSERT_EQ(for__edit_input(&fs, buf, &part), kSuccess);
    EXPECT_EQ(std::string(buf, 8), "AABCD GH");

    std::memcpy(buf, "ABCDEFGH", 8);
    fs.w = 6;  // "CDEFGH" into buf[0..3]: its rightmost four, "EFGH"
    part = FmtPart{buf, kTypeCharacter, 4};
    ASSERT_EQ(for__edit_input(&fs, buf + 2, &part), kSuccess);
    EXPECT_EQ(std::string(buf, 8), "EFGHEFGH");
}

TEST(CharacterInputErrors, NegativeWidthIsRefused) {
    char item[4] = {'x', 'x', 'x', 'x'};
    FmtState fs{};
    fs.code = fc::kAw;
    fs.w = -1;
    FmtPart part{item, kTypeCharacter, 4};
    EXPECT_EQ(for__edit_input(&fs, "", &part), kInputConversion);
    EXPECT_EQ(std::string(item, 4), "xxxx");
}

// A code that is not a data edit descriptor is an invalid argument; the item
// is untouched.
TEST(EditInputDispatch, NonDataCodesAreInvalid) {
    for (uint8_t code : {uint8_t{0}, fc::kFormatEnd, fc::kX, fc::kQ, fc::kSlash, uint8_t{52}, uint8_t{99}}) {
        GuardedItem item(kTypeInt4, 4);
        EXPECT_EQ(edit(Descriptor{code}, "1", item), kInvalidArgument) << int(code);
        EXPECT_EQ(item.hex(), "A5A5A5A5") << int(code);
    }
}

}  // namespace
}  // namespace tvkrmd::test
