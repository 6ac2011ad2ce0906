// D, E, F, EN, ES and G editing of reals: single and double items and
// complex parts, the implied fraction digits, the scale factor, the blank
// modes, the reader options of list-directed input and its logical
// constants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit_fixture.hpp"
#include "forrtl/data_types.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct RealCase {
    const char *note;
    Descriptor desc;
    const char *field;
    int32_t type;
    double expect;  // the item afterwards (in the item's precision)
    status_t status;
};

void PrintTo(const RealCase &c, std::ostream *os) { *os << c.note << " '" << c.field << "' type " << c.type; }

bool is_single(int32_t type) { return type_info(type).kind == 4; }

class RealInput : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealInput, StoresTheValue) {
    const RealCase &c = GetParam();
    const int32_t size = is_single(c.type) ? 4 : 8;
    GuardedItem item(c.type, size);
    EXPECT_EQ(edit(c.desc, c.field, item), c.status);
    if (size == 4) EXPECT_EQ(bits_of(item.as<float>()), bits_of(static_cast<float>(c.expect)));
    else EXPECT_EQ(bits_of(item.as<double>()), bits_of(c.expect));
    EXPECT_TRUE(item.guards_intact());
}

constexpr Descriptor F(int32_t d, int8_t scale = 0, uint32_t flags = fmt::kBN) { return {fc::kFwd, d, scale, flags}; }
constexpr Descriptor kF6_2 = F(2);
constexpr Descriptor kF0 = F(0);
constexpr Descriptor k2PF0 = F(0, 2);
constexpr Descriptor kBZF0 = F(0, 0, fmt::kBZ);
constexpr Descriptor kBZF1 = F(1, 0, fmt::kBZ);

// Every value and every failure here agrees with gfortran reading the same
// field into a REAL*8 (or REAL*4 where the type says so).
INSTANTIATE_TEST_SUITE_P(
    Fields, RealInput,
    ::testing::Values(
        RealCase{"implied point", kF6_2, "123456", kTypeReal8, 1234.56, kSuccess},
        RealCase{"exponent wins over d", kF6_2, "1.5E2", kTypeReal8, 150.0, kSuccess},
        RealCase{"scale without exponent", k2PF0, "15", kTypeReal8, 0.15, kSuccess},
        RealCase{"scale ignored with exponent", k2PF0, "1.5E1", kTypeReal8, 15.0, kSuccess},
        RealCase{"signed exponent without letter", kF0, "1.5-3", kTypeReal8, 0.0015, kSuccess},
        RealCase{"D exponent", Descriptor{fc::kEwd}, "1.5D3", kTypeReal8, 1500.0, kSuccess},
        RealCase{"Q exponent", kF0, "1.5Q3", kTypeReal8, 1500.0, kSuccess},
        RealCase{"lower-case e", kF0, "1.5e+2", kTypeReal8, 150.0, kSuccess},
        RealCase{"blank field", kF0, "   ", kTypeReal8, 0.0, kSuccess},
        RealCase{"lone sign", kF0, "+", kTypeReal8, 0.0, kSuccess},
        RealCase{"exponent only", kF0, "E5", kTypeReal8, 0.0, kSuccess},
        RealCase{"BN inner blank", kF0, "1 5.", kTypeReal8, 15.0, kSuccess},
        RealCase{"BZ inner blank", kBZF0, "1 5.", kTypeReal8, 105.0, kSuccess},
        RealCase{"BZ trailing blanks after the point", kBZF0, "1.5  ", kTypeReal8, 1.5, kSuccess},
        RealCase{"BZ trailing blanks are digits", kBZF1, "15  ", kTypeReal8, 150.0, kSuccess},
        RealCase{"two points", kF0, "1.2.3", kTypeReal8, 0.0, kInputConversion},
        RealCase{"letter after digits", kF0, "1x", kTypeReal8, 0.0, kInputConversion},
        RealCase{"Infinity", kF0, "Infinity", kTypeReal8, kInf, kSuccess},
        RealCase{"-INFINITY", kF0, "-INFINITY", kTypeReal8, -kInf, kSuccess},
        RealCase{"underflow is zero", kF0, "1E-400", kTypeReal8, 0.0, kSuccess},
        RealCase{"negative fraction", kF0, "-.5", kTypeReal8, -0.5, kSuccess},
        RealCase{"double 0.1", kF0, "0.1", kTypeReal8, 0.1, kSuccess},
        RealCase{"single 0.1", kF0, "0.1", kTypeReal4, 0.1, kSuccess},
        RealCase{"E6.3", Descriptor{fc::kEwd, 3}, "  1234", kTypeReal8, 1.234, kSuccess},
        RealCase{"ES5.2", Descriptor{fc::kESwd, 2}, "12345", kTypeReal8, 123.45, kSuccess},
        RealCase{"EN5.2", Descriptor{fc::kENwd, 2}, "12345", kTypeReal8, 123.45, kSuccess},
        RealCase{"D5.2", Descriptor{fc::kDwd, 2}, "12345", kTypeReal8, 123.45, kSuccess},
        RealCase{"G5.2", Descriptor{fc::kGwd, 2}, "12345", kTypeReal8, 123.45, kSuccess},
        RealCase{"Ew.dEe", Descriptor{fc::kEwdEe, 2}, "125E-1", kTypeReal4, 0.125, kSuccess},
        RealCase{"ENw.dEe", Descriptor{fc::kENwdEe, 1}, "25", kTypeReal8, 2.5, kSuccess},
        RealCase{"ESw.dEe", Descriptor{fc::kESwdEe, 1}, "-25", kTypeReal8, -2.5, kSuccess},
        RealCase{"Gw.dEe", Descriptor{fc::kGwdEe, 1}, "25", kTypeReal4, 2.5, kSuccess}),
    tvkrmd::test::PrintedName{});

// The defaults chosen for a descriptor without width (15.7 and 25.16 with
// scale 0) and the complex parts, which are edited as reals of their kind.
INSTANTIATE_TEST_SUITE_P(
    TypesAndDefaults, RealInput,
    ::testing::Values(RealCase{"F without width, single", Descriptor{fc::kF, 7}, "      1.5      ", kTypeReal4, 1.5,
                               kSuccess},
                      RealCase{"E without width, implied digits", Descriptor{fc::kE, 16}, "15", kTypeReal8, 1.5e-15,
                               kSuccess},
                      RealCase{"D without width", Descriptor{fc::kD, 16}, "2.5D0", kTypeReal8, 2.5, kSuccess},
                      RealCase{"EN without width", Descriptor{fc::kEN, 7}, "-3.25", kTypeReal4, -3.25, kSuccess},
                      RealCase{"ES without width", Descriptor{fc::kES, 16}, "4", kTypeReal8, 4e-16, kSuccess},
                      RealCase{"G without width", Descriptor{fc::kG, 7}, "6.5", kTypeReal4, 6.5, kSuccess},
                      RealCase{"complex single part", F(1), "1.5", kTypeComplex8, 1.5, kSuccess},
                      RealCase{"complex single, second code", F(1), "25", kTypeComplex8Alt, 2.5, kSuccess},
                      RealCase{"complex double part", F(1), "-1.25", kTypeComplex16, -1.25, kSuccess},
                      RealCase{"complex double, second code", F(2), "125", kTypeComplex16Alt, 1.25, kSuccess}),
    tvkrmd::test::PrintedName{});

// Reader options that only list-directed and namelist callers set. A field
// the reader rejects leaves 0.0.
INSTANTIATE_TEST_SUITE_P(
    ListDirectedOptions, RealInput,
    ::testing::Values(
        RealCase{"only E begins an exponent", F(0, 0, fmt::kBN | fmt::kInOnlyE), "1.5D3", kTypeReal8, 0.0,
                 kInputConversion},
        RealCase{"E still does", F(0, 0, fmt::kBN | fmt::kInOnlyE), "1.5E3", kTypeReal8, 1500.0, kSuccess},
        RealCase{"no sign after the digits", F(0, 0, fmt::kBN | fmt::kInNoTrailingSign), "1.5-3", kTypeReal8, 0.0,
                 kInputConversion},
        RealCase{"scale with an exponent", F(0, 1, fmt::kBN | fmt::kInScaleWithExp), "1.5E1", kTypeReal8, 1.5,
                 kSuccess},
        RealCase{"underflow reported", F(0, 0, fmt::kBN | fmt::kInReportUnderflow), "1E-400", kTypeReal8, 0.0,
                 kInputConversion},
        RealCase{"overflow reported", F(0, 0, fmt::kBN | fmt::kInReportOverflow), "1E400", kTypeReal8, kInf,
                 kInputConversion}),
    tvkrmd::test::PrintedName{});

// A logical constant where a real is expected: false is 0.0, true -1.0,
// decided by the logical value ('.FALSE.' is false like 'F').
constexpr Descriptor kLogicalAsReal = F(0, 0, fmt::kBN | fmt::kLogicalConstant);
INSTANTIATE_TEST_SUITE_P(
    LogicalConstant, RealInput,
    ::testing::Values(RealCase{".FALSE. is 0.0", kLogicalAsReal, ".FALSE.", kTypeReal8, 0.0, kSuccess},
                      RealCase{"F is 0.0", kLogicalAsReal, "F", kTypeReal4, 0.0, kSuccess},
                      RealCase{".f is 0.0", kLogicalAsReal, ".f", kTypeReal4, 0.0, kSuccess},
                      RealCase{".TRUE. is -1.0", kLogicalAsReal, ".TRUE.", kTypeReal8, -1.0, kSuccess},
                      RealCase{"t is -1.0 in single", kLogicalAsReal, "t", kTypeReal4, -1.0, kSuccess},
                      RealCase{"complex part", kLogicalAsReal, "T", kTypeComplex16, -1.0, kSuccess},
                      RealCase{"not a logical", kLogicalAsReal, "X", kTypeReal8, 0.0, kInputConversion}),
    tvkrmd::test::PrintedName{});

// Where this library's rules differ from gfortran's.
INSTANTIATE_TEST_SUITE_P(
    GoldenDifferences, RealInput,
    ::testing::Values(
        // gfortran stores +Infinity and succeeds; here overflow is an error
        // (the item still holds the infinity).
        RealCase{"double overflow", kF0, "1E400", kTypeReal8, kInf, kInputConversion},
        RealCase{"single overflow", kF0, "1E39", kTypeReal4, kInf, kInputConversion},
        // gfortran keeps the sign of a negative zero; here it reads as +0.0.
        RealCase{"negative zero", kF0, "-0", kTypeReal8, 0.0, kSuccess}),
    tvkrmd::test::PrintedName{});

TEST(RealInputSpecial, NaNField) {
    // gfortran reads a NaN too; the bits are the quiet NaN of the reader.
    GuardedItem d(kTypeReal8, 8);
    EXPECT_EQ(edit(kF0, "NaN", d), kSuccess);
    EXPECT_TRUE(std::isnan(d.as<double>()));
    GuardedItem s(kTypeReal4, 4);
    EXPECT_EQ(edit(kF0, "nan", s), kSuccess);
    EXPECT_TRUE(std::isnan(s.as<float>()));
    EXPECT_TRUE(s.guards_intact());
}

// A repeated Gw.d keeps its d for a real that follows an integer: the edit
// does not change the format state.
TEST(RealInputState, RepeatedGeneralDescriptorKeepsDigits) {
    FmtState fs{};
    fs.code = fc::kGwd;
    fs.d = 2;
    fs.flags = fmt::kBN;
    fs.w = 5;
    int32_t n = 0;
    FmtPart integer{&n, kTypeInt4, 4};
    ASSERT_EQ(for__edit_input(&fs, "12345", &integer), kSuccess);
    EXPECT_EQ(n, 12345);
    double x = 0;
    FmtPart real{&x, kTypeReal8, 8};
    ASSERT_EQ(for__edit_input(&fs, "12345", &real), kSuccess);
    EXPECT_EQ(x, 123.45);
    EXPECT_EQ(fs.d, 2);
    EXPECT_EQ(fs.e, 0);
}

// Reals the library cannot read in text (the ZEP formats, the 16-byte real)
// and non-real items for D, E, F, EN, ES are a mismatch, item untouched; G on
// such a real is one too.
TEST(RealInputMismatch, UnreadableTypesAreRefused) {
    for (uint8_t code : {fc::kFwd, fc::kEwd, fc::kDwd, fc::kENwd, fc::kESwd, fc::kGwd}) {
        for (int32_t type : {int32_t{kTypeZepF}, int32_t{kTypeZepD}, int32_t{kTypeZepG}, int32_t{kTypeComplexZepF},
                             int32_t{kTypeComplexZepG}, int32_t{kTypeReal16}}) {
            GuardedItem item(type, 4);
            EXPECT_EQ(edit(Descriptor{code, 1}, "1.5", item), kTypeMismatch) << int(code) << " " << type;
            EXPECT_EQ(item.hex(), "A5A5A5A5");
        }
    }
    for (int32_t type : {int32_t{kTypeInt4}, int32_t{kTypeLogical4}, int32_t{kTypeCharacter}}) {
        GuardedItem item(type, 4);
        EXPECT_EQ(edit(kF0, "1.5", item), kTypeMismatch) << type;
        EXPECT_EQ(item.hex(), "A5A5A5A5");
    }
}

}  // namespace
}  // namespace tvkrmd::test
