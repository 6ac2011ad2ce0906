// Reading real fields: cvt_text_to_ieee_t / cvt_text_to_ieee_s (which add the
// fixed flags 0x400A0E0) and the reader itself for the statuses the exported
// entries fold into 1.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cvt/cvt_ieee.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace {

using namespace tvkrmd::cvt;

uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
    const char *text;
    int32_t k, d;
    uint32_t flags;
    double value;
    uint32_t result;
};

void run(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        double r = 12345.0;
        uint32_t st = cvt_text_to_ieee_t(c.text, static_cast<int32_t>(std::strlen(c.text)), c.k, c.d, c.flags, &r);
        EXPECT_EQ(bits(r), bits(c.value)) << "'" << c.text << "' k=" << c.k << " d=" << c.d << " gave " << r;
        EXPECT_EQ(st, c.result) << "'" << c.text << "'";
    }
}

TEST(IeeeInput, FieldForms) {
    run({
        {"1.5", 0, 3, 0, 1.5, 0},
        {"15", 0, 1, 0, 1.5, 0},     // no point: the last d digits are the fraction
        {"15", 2, 0, 0, 0.15, 0},    // no exponent: the scale factor divides
        {"1.5E1", 2, 0, 0, 15.0, 0}, // an exponent overrides the scale factor
        {"1.5E1", 2, 0, CVT_IEEE_IN_SCALE_WITH_EXP, 0.15, 0},
        {"15E1", 0, 1, 0, 15.0, 0},   // d counts with an exponent too
        {"1.5", 2, 0, 0, 0.015, 0},
        {"1.5-3", 0, 0, 0, 0.0015, 0},
        {"1.5+3", 0, 0, 0, 1500.0, 0},
        {"1.5D3", 0, 0, 0, 1500.0, 0},
        {"1.5q3", 0, 0, 0, 1500.0, 0},
        {"1.5e+03", 0, 0, 0, 1500.0, 0},
        {"-.5", 0, 0, 0, -0.5, 0},
        {"+7.", 0, 0, 0, 7.0, 0},
        {"1.5E", 0, 0, 0, 1.5, 0},
        {"   -12.25", 0, 0, 0, -12.25, 0},
        {"\t 3", 0, 0, 0, 3.0, 0},    // leading white space includes tabs
        {"   ", 0, 0, 0, 0.0, 0},
        {"-0", 0, 0, 0, 0.0, 0},      // no significant digit: +0.0
        {"-", 0, 0, 0, 0.0, 0},
        {"0.000", 0, 0, 0, 0.0, 0},
        {"1E0010", 0, 0, 0, 1e10, 0}, // leading exponent zeros do not count
        {"0.1", 0, 0, 0, 0.1, 0},
        {"123456789012345678", 0, 0, 0, 123456789012345678.0, 0},
    });
}

TEST(IeeeInput, BlanksTabsAndSeparators) {
    run({
        {"1 2", 0, 0, 0, 102.0, 0},                              // blanks are zeros (always added)
        {"1.5  ", 0, 0, 0, 1.5, 0},
        {"1E2 ", 0, 0, 0, 1e20, 0},                              // a trailing blank is an exponent zero
        {"1 2", 0, 0, CVT_IEEE_IN_SKIP_BLANKS, 12.0, 0},          // BN wins over BZ
        {"1E2 ", 0, 0, CVT_IEEE_IN_SKIP_BLANKS, 100.0, 0},
        {"1\t2", 0, 0, CVT_IEEE_IN_SKIP_TABS, 12.0, 0},
        {"1\t2", 0, 0, 0, 0.0, 1},
        {"1_000.5", 0, 0, CVT_IEEE_IN_SKIP_UNDERSCORES, 1000.5, 0},
        {"1_000.5", 0, 0, 0, 0.0, 1},
        {"1,000.5", 0, 0, CVT_IEEE_IN_SKIP_COMMAS, 1000.5, 0},
        {"1,5", 0, 0, 0, 0.0, 1},
        {"1,5", 0, 0, CVT_IEEE_IN_DECIMAL_COMMA, 1.5, 0},
        {"1.5", 0, 0, CVT_IEEE_IN_DECIMAL_COMMA, 0.0, 1},
        {"1.000.5", 0, 0, CVT_IEEE_IN_SKIP_PERIODS, 10005.0, 0},
    });
}

TEST(IeeeInput, SyntaxErrorsGiveZeroAndOne) {
    run({
        {"1.2.3", 0, 0, 0, 0.0, 1},
        {"12a", 0, 0, 0, 0.0, 1},
        {"1.5D3", 0, 0, CVT_IEEE_IN_ONLY_E, 0.0, 1},
        {"1.5-3", 0, 0, CVT_IEEE_IN_NO_TRAILING_SIGN, 0.0, 1},
        {"1E+-2", 0, 0, 0, 0.0, 1},
        {"1E2+", 0, 0, 0, 0.0, 1},
        {"Inf", 0, 0, 0, 0.0, 1},       // only the whole word
        {"+NaN", 0, 0, 0, 0.0, 1},      // NaN takes no sign
        {"1NaN", 0, 0, 0, 0.0, 1},
        {"x", 0, 0, 0, 0.0, 1},
    });
}

TEST(IeeeInput, SpecialWords) {
    run({
        {"Infinity", 0, 0, 0, kInf, 0},
        {"-INFINITY", 0, 0, 0, -kInf, 0},
        {"+infinity", 0, 0, 0, kInf, 0},
        {"   Infinity   ", 0, 0, 0, kInf, 0},
    });
    double r;
    EXPECT_EQ(cvt_text_to_ieee_t("nan", 3, 0, 0, 0, &r), 0u);
    EXPECT_EQ(bits(r), 0x7FF7FFFFFFFFFFFFULL);
    float f;
    EXPECT_EQ(cvt_text_to_ieee_s("NaN ", 4, 0, 0, 0, &f), 0u);
    EXPECT_EQ(bits(f), 0x7FBFFFFFu);
    EXPECT_EQ(cvt_text_to_ieee_s("-Infinity", 9, 0, 0, 0, &f), 0u);
    EXPECT_EQ(bits(f), 0xFF800000u);
}

TEST(IeeeInput, RangeLimits) {
    const double dmin = std::numeric_limits<double>::denorm_min();
    const double dmax = std::numeric_limits<double>::max();
    run({
        {"1E400", 0, 0, 0, kInf, 1},
        {"-1E400", 0, 0, 0, -kInf, 1},
        {"1E99999", 0, 0, 0, kInf, 1},         // more than four exponent digits
        {"1E-400", 0, 0, 0, 0.0, 0},           // underflow is not reported here
        {"1E-99999", 0, 0, 0, 0.0, 0},
        {"4E-324", 0, 0, 0, dmin, 0},          // nearer the smallest denormal than zero
        {"2.4703282292062328E-324", 0, 0, 0, dmin, 0},
        {"2.4703282292062327E-324", 0, 0, 0, 0.0, 0},
        {"2.2250738585072011E-308", 0, 0, 0, 2.2250738585072011e-308, 0},
        {"1.7976931348623157E308", 0, 0, 0, dmax, 0},
        {"1.7976931348623158E308", 0, 0, 0, dmax, 0},
        {"1.7976931348623159E308", 0, 0, 0, kInf, 1},
        {"0E99999", 0, 0, 0, 0.0, 0},
    });
}

TEST(IeeeInput, SingleRangeLimits) {
    struct S {
        const char *text;
        uint32_t bits;
        uint32_t result;
    };
    const S cases[] = {
        // The rounding boundary above the largest single is 2^128 - 2^103
        // = 340282356779733661637539395458142568448 (39 digits, so never
        // reached exactly within 27).
        {"3.40282356779733661637539395E38", 0x7F7FFFFF, 0},
        {"3.40282356779733661637539396E38", 0x7F800000, 1},
        {"3.4028235677973362E38", 0x7F7FFFFF, 0},
        {"3.4028235677973366E38", 0x7F7FFFFF, 0},
        {"3.4028235677973367E38", 0x7F800000, 1},
        {"3.4028234663852886E38", 0x7F7FFFFF, 0},
        {"1.4E-45", 0x00000001, 0},
        {"7.006492321624087E-46", 0x00000001, 0},  // above half the smallest denormal
        {"7.006492321624085E-46", 0x00000000, 0},
        {"1.1754943E-38", 0x00800000, 0},
        {"0.1", 0x3DCCCCCD, 0},
        {"16777217", 0x4B800000, 0},             // ties go to the even neighbour
        {"16777219", 0x4B800002, 0},
        {"34567890", 0x4C03DDB4, 0},             // 34567888, not 34567892
        {"1E39", 0x7F800000, 1},
    };
    for (const S &c : cases) {
        float f = 7.0f;
        uint32_t st = cvt_text_to_ieee_s(c.text, static_cast<int32_t>(std::strlen(c.text)), 0, 0, 0, &f);
        EXPECT_EQ(bits(f), c.bits) << c.text;
        EXPECT_EQ(st, c.result) << c.text;
    }
}

// Significant digits past the 27th are dropped, not rounded: the value is
// truncated to 27 digits before it is converted, a nonzero dropped digit
// only placing it above those 27 (never on a tie they would make).
TEST(IeeeInput, TwentySevenDigitRule) {
    // Just above the midpoint between 1 and the next double (1 + 2^-53 has
    // 54 significant digits): 27 digits leave it below the midpoint.
    const char *above_midpoint = "1.000000000000000111022302462515654042363166809082031250001";
    double r;
    ASSERT_EQ(cvt_text_to_ieee_t(above_midpoint, static_cast<int32_t>(std::strlen(above_midpoint)), 0, 0, 0, &r),
              0u);
    EXPECT_EQ(r, 1.0);
    // Dropped integer digits still count for the exponent.
    run({
        {"1000000000000000000000000000000000", 0, 0, 0, 1e33, 0},
        {"1234567890123456789012345678999E-4", 0, 0, 0, 123456789012345678901234567.8, 0},
        {"0.000000000000000000000000000001234567890123456789012345678", 0, 0, 0,
         1.23456789012345678901234567e-30, 0},
    });
    // A dropped nonzero digit puts the value above an exact tie of the
    // kept digits; dropped zeros leave the tie, which goes to even.
    run({
        {"9007199254740993", 0, 0, 0, 9007199254740992.0, 0},
        {"9007199254740993.000000000000000000000000", 0, 0, 0, 9007199254740992.0, 0},
        {"9007199254740993000000000001E-12", 0, 0, 0, 9007199254740994.0, 0},
        {"9007199254740993.000000000000000000001", 0, 0, 0, 9007199254740994.0, 0},
    });
}

// Plain fields (sign, digits, point, exponent, nothing else) are read by a
// short scan up to 19 significant digits; its edges must read as the full
// scan does.
TEST(IeeeInput, PlainFieldsAtTheEdgesOfTheShortScan) {
    run({
        {"9999999999999999999", 0, 0, 0, 9999999999999999999.0, 0},      // 19 digits
        {"18446744073709551617", 0, 0, 0, 18446744073709551617.0, 0},    // 20: past 64 bits
        {"000000000000000000001.5", 0, 0, 0, 1.5, 0},                  // leading zeros do not count
        {"0.0000000000000000000001234567890123456789", 0, 0, 0, 1.234567890123456789e-22, 0},
        {"1234567890.123456789", 0, 0, 0, 1234567890.123456789, 0},
        {"1234567890.1234567891", 0, 0, 0, 1234567890.1234567891, 0},  // 20 digits
        {"-1.5000000000000000000", 0, 0, 0, -1.5, 0},                  // trailing zeros count as digits
        {"1.0E9999", 0, 0, 0, kInf, 1},                                // four exponent digits
        {"1.0E-9999", 0, 0, 0, 0.0, 0},
        {"1.0E00000000308", 0, 0, 0, 1e308, 0},
        {"1.0e-0", 0, 0, 0, 1.0, 0},
        {"25", 1, 1, 0, 0.25, 0},                                      // no point: d and k both apply
        {"25E1", 1, 1, 0, 25.0, 0},                                    // an exponent: k does not
        {"2.5E1", 1, 3, CVT_IEEE_IN_SCALE_WITH_EXP, 2.5, 0},
        {"1.5d3", 0, 0, CVT_IEEE_IN_ONLY_E, 0.0, 1},
        {"1.5Q3", 0, 0, CVT_IEEE_IN_ONLY_E, 0.0, 1},
        {"1.5E3", 0, 0, CVT_IEEE_IN_ONLY_E, 1500.0, 0},
        {".", 0, 0, 0, 0.0, 0},
        {"+.E5", 0, 0, 0, 0.0, 0},
        {"1.5E+", 0, 0, 0, 1.5, 0},
        {"1.5E-3x", 0, 0, 0, 0.0, 1},
        {"1..5", 0, 0, 0, 0.0, 1},
        {"1.5 ", 0, 0, 0, 1.5, 0},
        {"1.5 1", 0, 0, 0, 1.501, 0},                                  // a blank inside is a zero digit
        {"1.5e2", 0, 0, CVT_IEEE_IN_SKIP_PERIODS, 1500.0, 0},
    });
}

// The short scan's own paths: digits that fill an eight-byte block or end
// inside one, exponents in one load, trailing zeros dropped for a single
// floating operation, and values where the 128-bit product is not sure.
TEST(IeeeInput, ShortScanPaths) {
    run({
        {"12345678", 0, 0, 0, 12345678.0, 0},
        {"1234567.8", 0, 0, 0, 1234567.8, 0},
        {"1.2345678", 0, 0, 0, 1.2345678, 0},
        {"1.2345678901234567", 0, 0, 0, 1.2345678901234567, 0},   // sixteen after the point
        {"1.23456789012345678", 0, 0, 0, 1.23456789012345678, 0}, // and one more
        {"-3.3333333333333336E+06", 0, 0, 0, -3333333.3333333336, 0},
        {"1.4285714285714285E-01", 0, 0, 0, 0.14285714285714285, 0},
        {"1.4285714285714285D-01", 0, 0, 0, 0.14285714285714285, 0},
        {"1.4285714285714285e+1", 0, 0, 0, 14.285714285714285, 0},  // not two exponent digits
        {"1.4285714285714285E+100", 0, 0, 0, 1.4285714285714285e100, 0},
        {"1.4285714285714285+100", 0, 0, 0, 1.4285714285714285e100, 0},
        {"1.4285714285714285E+0a", 0, 0, 0, 0.0, 1},
        {"1.4285714285714285E*01", 0, 0, 0, 0.0, 1},
        // Exactly representable once their trailing zeros are dropped.
        {"1.0000000000000000E+07", 0, 0, 0, 1e7, 0},
        {"1.6500000000000000E-04", 0, 0, 0, 1.65e-4, 0},
        {"1.0000000000000000E+22", 0, 0, 0, 1e22, 0},
        {"1.0000000000000000E+23", 0, 0, 0, 99999999999999991611392.0, 0},  // a tie: to even
        {"1000000000000000000", 0, 0, 0, 1e18, 0},
        // A tie stays a tie without its zero: still rounded to even.
        {"18014398509481990", 0, 0, 0, 18014398509481992.0, 0},
        {"1.8014398509481990E+16", 0, 0, 0, 18014398509481992.0, 0},
        // Past 19 digits the digits wrap in 64 bits, to zero here: the full scan reads them.
        {"6.842374525612647658926825215750269099185454377187759053864960e+59", 0, 0, 0,
         6.84237452561264765892682521e+59, 0},
        {"1.7976931348623157E+308", 0, 0, 0, 1.7976931348623157e308, 0},
        {"2.2250738585072014E-308", 0, 0, 0, 2.2250738585072014e-308, 0},
        {"2.2250738585072011E-308", 0, 0, 0, 2.2250738585072011e-308, 0},  // a denormal
    });
    float f;
    EXPECT_EQ(cvt_text_to_ieee_s("1.0000000000000000E+07", 22, 0, 0, 0, &f), 0u);
    EXPECT_EQ(f, 1e7f);
    EXPECT_EQ(cvt_text_to_ieee_s("3.4028234663852886E+38", 22, 0, 0, 0, &f), 0u);
    EXPECT_EQ(bits(f), 0x7F7FFFFFu);
    EXPECT_EQ(cvt_text_to_ieee_s("1.4012984643248171E-45", 22, 0, 0, 0, &f), 0u);
    EXPECT_EQ(bits(f), 1u);
}

// A field read where formatted input finds it: blanks before, under BN
// blanks after, at every offset from an eight-byte boundary and every
// width, from a buffer that ends where the field ends (the sanitizer build
// catches a read past it). Each must read as the bare number.
TEST(IeeeInput, FieldsAtEveryOffsetAndWidth) {
    const char *numbers[] = {"1.4285714285714285E-01", "-3.3333333333333336E+06", "1.0000000000000000E+07",
                             "7", "-0.5", "12345678901234567", "1.5D+300", "2.5-100", ".25"};
    for (const char *number : numbers) {
        double want;
        int32_t used;
        ASSERT_EQ(ieee_t_read(number, static_cast<int32_t>(std::strlen(number)), 0, 0, CVT_IEEE_IN_ALWAYS, want,
                              used), kReadOk) << number;
        for (int lead = 0; lead < 10; ++lead) {
            for (int trail = 0; trail < 10; ++trail) {
                const std::string field = std::string(lead, ' ') + number + std::string(trail, ' ');
                std::vector<char> exact(field.begin(), field.end());
                double got = 99.0;
                const uint32_t st = ieee_t_read(exact.data(), static_cast<int32_t>(exact.size()), 0, 0,
                                                CVT_IEEE_IN_ALWAYS | CVT_IEEE_IN_SKIP_BLANKS, got, used);
                EXPECT_EQ(st, kReadOk) << "'" << field << "'";
                EXPECT_EQ(bits(got), bits(want)) << "'" << field << "'";
                EXPECT_EQ(used, static_cast<int32_t>(field.size())) << "'" << field << "'";
            }
        }
    }
    // Under BZ the same trailing blanks are zeros: of the exponent, or of the fraction.
    run({
        {"  1.5E+01   ", 0, 0, 0, kInf, 1},  // E+01000
        {"  1.5E+0    ", 0, 0, 0, 1.5, 0},   // E+00000
        {" -2.5       ", 0, 0, 0, -2.5, 0},
        {" 25   ", 0, 2, 0, 250.0, 0},       // no point: 25000 with two decimals
    });
}

// Values with a fraction that lie on a rounding boundary or just beside it
// (exactly representable values, ties, neighbours of ties) are decided
// exactly; a tie goes to the even neighbour.
TEST(IeeeInput, FractionsOnAndBesideRoundingBoundaries) {
    run({
        {"9007199254740993.0", 0, 0, 0, 9007199254740992.0, 0},
        {"9007199254740995.00", 0, 0, 0, 9007199254740996.0, 0},
        {"4503599627370496.5", 0, 0, 0, 4503599627370496.0, 0},
        {"4503599627370497.5", 0, 0, 0, 4503599627370498.0, 0},
        {"4503599627370496.499", 0, 0, 0, 4503599627370496.0, 0},
        {"4503599627370496.501", 0, 0, 0, 4503599627370497.0, 0},
        {"-1.0000000000000000E+07", 0, 0, 0, -1e7, 0},
        {"2.5000000000000000E-01", 0, 0, 0, 0.25, 0},
        {"0.12500000000000000000", 0, 0, 0, 0.125, 0},
        {"1.000000000000000111", 0, 0, 0, 1.0, 0},
        {"1.000000000000000112", 0, 0, 0, 1.0000000000000002, 0},
        {"1.00000000000000011102230246251565404", 0, 0, 0, 1.0, 0},
    });
}

TEST(IeeeInput, ZeroLengthAndNegativeLength) {
    double r = 5.0;
    EXPECT_EQ(cvt_text_to_ieee_t("", 0, 0, 0, 0, &r), 0u);
    EXPECT_EQ(bits(r), bits(0.0));
    r = 5.0;
    EXPECT_EQ(cvt_text_to_ieee_t("1", -1, 0, 0, 0, &r), 1u);
    EXPECT_EQ(r, 0.0);
    float f = 5.0f;
    EXPECT_EQ(cvt_text_to_ieee_s("", 0, 0, 0, 0, &f), 0u);
    EXPECT_EQ(f, 0.0f);
}

// The reader's own statuses, which the exported entries report as 1 or hide.
TEST(IeeeReader, Statuses) {
    struct R {
        const char *text;
        uint32_t flags;
        uint32_t status;
        double value;
        int32_t consumed;
    };
    const double dmin = std::numeric_limits<double>::denorm_min();
    const R cases[] = {
        {"1E400", CVT_IEEE_IN_REPORT_OVERFLOW, kReadOverflow, kInf, 5},
        {"1E400", 0, kReadOk, kInf, 5},
        {"-1E-400", CVT_IEEE_IN_REPORT_UNDERFLOW, kReadUnderflow, -0.0, 7},
        {"-1E-400", 0, kReadOk, -0.0, 7},
        {"1E-310", CVT_IEEE_IN_REPORT_UNDERFLOW, kReadUnderflow, 1e-310, 6},
        {"1E-310", CVT_IEEE_IN_DENORMAL_ZERO, kReadOk, 0.0, 6},
        {"5E-324", CVT_IEEE_IN_REPORT_UNDERFLOW | CVT_IEEE_IN_DENORMAL_ZERO, kReadUnderflow, 0.0, 6},
        {"4.9E-324", 0, kReadOk, dmin, 8},
        {"NaN", CVT_IEEE_IN_SPECIAL_WORDS | CVT_IEEE_IN_REPORT_SPECIAL, kReadNaN, std::nan(""), 3},
        {"Infinity", CVT_IEEE_IN_SPECIAL_WORDS | CVT_IEEE_IN_REPORT_SPECIAL, kReadInfinity, kInf, 8},
        {"Infinity", 0, kReadOk, 0.0, 0},        // words not accepted: nothing read
        {"Infinity", CVT_IEEE_IN_NO_TRAILING_TEXT, kReadTrailing, 0.0, 0},
        {"12 ", 0, kReadOk, 12.0, 2},            // no blank rule: the blank ends the number
        {"12 x", CVT_IEEE_IN_NO_TRAILING_TEXT, kReadTrailing, 0.0, 2},
        {"  12", 0, kReadOk, 0.0, 0},            // leading blanks only with 0x20
        {"  12", CVT_IEEE_IN_SKIP_LEADING_SPACE, kReadOk, 12.0, 4},
        {"", 0, kReadEmpty, 0.0, 0},
    };
    for (const R &c : cases) {
        double r = 99.0;
        int32_t used = -1;
        uint32_t st = ieee_t_read(c.text, static_cast<int32_t>(std::strlen(c.text)), 0, 0, c.flags, r, used);
        EXPECT_EQ(st, c.status) << c.text;
        if (std::isnan(c.value)) EXPECT_EQ(bits(r), 0x7FF7FFFFFFFFFFFFULL) << c.text;
        else EXPECT_EQ(bits(r), bits(c.value)) << c.text << " gave " << r;
        EXPECT_EQ(used, c.consumed) << c.text;
    }
}

TEST(IeeeReader, Truncation) {
    struct T {
        const char *text;
        double value;
    };
    const T cases[] = {
        {"0.1", std::nextafter(0.1, 0.0)},       // the nearest double lies above 0.1
        {"0.2", std::nextafter(0.2, 0.0)},
        {"0.3", 0.3},                            // 0.3 lies above its nearest double
        {"-0.1", -std::nextafter(0.1, 0.0)},
        {"1.5", 1.5},
        {"9007199254740993", 9007199254740992.0},
        {"1.7976931348623159E308", std::numeric_limits<double>::max()},
        {"4E-324", 0.0},
        {"1E23", 1e23},                         // as is 10^23
    };
    for (const T &c : cases) {
        double r;
        int32_t used;
        ieee_t_read(c.text, static_cast<int32_t>(std::strlen(c.text)), 0, 0, CVT_IEEE_IN_TRUNCATE, r, used);
        EXPECT_EQ(bits(r), bits(c.value)) << c.text << " gave " << r;
    }
    float f;
    int32_t used;
    ieee_s_read("0.1", 3, 0, 0, CVT_IEEE_IN_TRUNCATE, f, used);
    EXPECT_EQ(bits(f), 0x3DCCCCCCu);
}

// A run of digits ends at the first byte that is not a digit, whichever
// byte it is: the neighbours of '0'..'9', a NUL, and high bytes whose digit
// test carries into the next byte. Runs of every length up to the short
// scan's limit, with the terminator inside or at the end of the eight-byte
// word read over it, and from a buffer that ends at the terminator.
TEST(IeeeInput, DigitRunsEndAtTheFirstByteThatIsNotADigit) {
    const std::string all_digits = "1234567890123456789";
    const unsigned char terminators[] = {'/', ':', '?', 0x00, 0x20, 0x7F, 0xB0, 0xCA, 0xCF, 0xFF};
    for (size_t n = 1; n <= all_digits.size(); ++n) {
        const std::string run = all_digits.substr(0, n);
        double want;
        int32_t used;
        ASSERT_EQ(ieee_t_read(run.data(), static_cast<int32_t>(n), 0, 0, CVT_IEEE_IN_ALWAYS, want, used), kReadOk);
        for (unsigned char t : terminators) {
            for (const std::string &after : {std::string(), std::string("99999999")}) {
                const std::string text = run + static_cast<char>(t) + after;
                std::vector<char> exact(text.begin(), text.end());
                const auto length = static_cast<int32_t>(exact.size());
                double got = 99.0;
                uint32_t status = 99;
                EXPECT_TRUE(ieee_t_read_plain_prefix(exact.data(), length, CVT_IEEE_IN_ALWAYS, got, used, status))
                    << run << " then byte " << int(t);
                EXPECT_EQ(status, kReadOk) << run << " then byte " << int(t);
                EXPECT_EQ(used, static_cast<int32_t>(n)) << run << " then byte " << int(t);
                EXPECT_EQ(bits(got), bits(want)) << run << " then byte " << int(t);
                if (t == 0x20) continue;  // a trailing blank is not trailing text
                EXPECT_EQ(cvt_text_to_ieee_t(exact.data(), length, 0, 0, 0, &got), 1u)
                    << run << " then byte " << int(t);
            }
        }
    }
}

// std::from_chars of the text; outside the range, where it stores nothing,
// the infinity (result 1) or the zero (result 0) of strtod.
template <typename T>
T oracle_value(const std::string &text, uint32_t &result) {
    T value = 0;
    result = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
        value = static_cast<T>(std::strtod(text.c_str(), nullptr));
        result = std::isinf(value) ? 1 : 0;
    }
    return value;
}

// Both precisions read `text` (with k and d) as std::from_chars reads
// `oracle`: the value nearest to the digits, a tie to the even neighbour.
void expect_nearest(const std::string &text, const std::string &oracle, int32_t k = 0, int32_t d = 0) {
    uint32_t result_t, result_s;
    const double want_t = oracle_value<double>(oracle, result_t);
    const float want_s = oracle_value<float>(oracle, result_s);
    double got_t = 99;
    float got_s = 99;
    const auto n = static_cast<int32_t>(text.size());
    EXPECT_EQ(cvt_text_to_ieee_t(text.data(), n, k, d, 0, &got_t), result_t) << text;
    EXPECT_EQ(cvt_text_to_ieee_s(text.data(), n, k, d, 0, &got_s), result_s) << text;
    EXPECT_EQ(bits(got_t), bits(want_t)) << "'" << text << "' k=" << k << " d=" << d << " gave " << got_t;
    EXPECT_EQ(bits(got_s), bits(want_s)) << "'" << text << "' k=" << k << " d=" << d << " gave " << got_s;
}

// One number spelled in different ways reads as one value on every path:
// one floating operation, trailing zeros dropped, the 64-bit product, and
// the multi-word conversion of the full scan.
TEST(IeeeInput, SpellingsOfOneNumberReadAsOne) {
    struct Spelling {
        const char *text;
        int32_t k, d;
    };
    struct Group {
        const char *oracle;
        std::vector<Spelling> spellings;
    };
    const Group groups[] = {
        {"5e22",  // a tie in double: 5^23 has 54 bits
         {{"5e22", 0, 0}, {"5.0000000000000000e22", 0, 0}, {"50000000000000000000000", 0, 0},
          {"0.5E23", 0, 0}, {"5000000000000000000000000000000000000000E-17", 0, 0}, {"5", -22, 0},
          {"5 000000000000000000000", 0, 0}}},  // a blank is a zero digit: the full scan
        {"34567890",  // a tie in single
         {{"34567890", 0, 0}, {"3.456789E7", 0, 0}, {"34567890.000000000000000000000000", 0, 0},
          {"0.0000000034567890E16", 0, 0}, {"3456789", -1, 0}, {"3456789000", 0, 2}, {"3456789 ", 0, 0}}},
        {"1e23", {{"1e23", 0, 0}, {"1.0000000000000000E+23", 0, 0}, {"100000000000000000000000", 0, 0}}},
        {"16777217", {{"16777217", 0, 0}, {"1.6777217E7", 0, 0}, {"16777217.0000000000000000000", 0, 0}}},
        {"9007199254740993", {{"9007199254740993", 0, 0}, {"9.007199254740993e15", 0, 0}, {"9007199254740993 ", 0, 1}}},
        {"4503599627370496.5", {{"4503599627370496.5", 0, 0}, {"45035996273704965E-1", 0, 0}, {"45035996273704965", 0, 1}}},
        // 1 + 2^-24 and 1 + 3 x 2^-24, ties in single with 25 digits.
        {"1.000000059604644775390625",
         {{"1.000000059604644775390625", 0, 0}, {"1.00000005960464477539062500", 0, 0},
          {"1000000059604644775390625E-24", 0, 0}}},
        {"1.000000178813934326171875",
         {{"1.000000178813934326171875", 0, 0}, {"0.01000000178813934326171875E+2", 0, 0}}},
        // Just above a single tie whose double is the tie itself: rounding
        // the double again would go to even, the value lies above.
        {"1.00000005960464478", {{"1.00000005960464478", 0, 0}, {"100000005960464478E-17", 0, 0}}},
        // Ties at the bottom of single's normal range and in double's.
        {"1.5", {{"1.5", 0, 0}, {"15", 0, 1}, {"1.50000000000000000000000000", 0, 0}}},
    };
    for (const Group &g : groups)
        for (const Spelling &sp : g.spellings) expect_nearest(sp.text, g.oracle, sp.k, sp.d);
    // Digits past the 27th: zeros leave a tie, anything else lies above it.
    expect_nearest("1.0000000596046447753906250000", "1.000000059604644775390625");
    expect_nearest("1.0000000596046447753906250001", "1.0000000596046447753906250001");
    expect_nearest("34567890.0000000000000000000000000001", "34567890.0000000000000000000000000001");
}

// The decimal text of x exactly (x an exact tie: a few bits more than the
// target precision, held exactly by T), with `fraction` digits after the point.
template <typename T>
std::string exact_text(T x, int fraction) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, fraction);
    return std::string(buf, r.ptr);
}

// Random decimal strings of up to 27 significant digits written in up to
// 40 (leading and trailing zeros, a point anywhere, an exponent; not zero,
// which reads as +0.0 whatever its sign), and exact
// ties of both precisions, read exactly as std::from_chars reads them.
TEST(IeeeInput, RandomDecimalStringsReadAsFromChars) {
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 20000; ++i) {
        std::string digits(rng() % 4, '0');
        const int significant = 1 + static_cast<int>(rng() % 27);
        for (int j = 0; j < significant; ++j) digits += static_cast<char>(j == 0 ? '1' + rng() % 9 : '0' + rng() % 10);
        digits.append(rng() % (41 - digits.size()), '0');
        const size_t point = rng() % (digits.size() + 1);
        std::string text = (rng() & 1 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        text += "e" + std::to_string(static_cast<int>(rng() % 90) - 45);
        expect_nearest(text, text);
    }
    for (int i = 0; i < 4000; ++i) {
        // (2m + 1) x 2^j: halfway between two doubles (m of 53 bits) or two singles (24).
        const uint64_t m_t = (1ULL << 52) | (rng() & ((1ULL << 52) - 1));
        const int j_t = static_cast<int>(rng() % 50) - 15;  // at most 27 digits
        const std::string tie_t = exact_text(std::ldexp(static_cast<long double>(2 * m_t + 1), j_t), j_t < 0 ? -j_t : 0);
        const uint64_t m_s = (1ULL << 23) | (rng() & ((1ULL << 23) - 1));
        const int j_s = static_cast<int>(rng() % 60) - 25;
        const std::string tie_s = exact_text(std::ldexp(static_cast<double>(2 * m_s + 1), j_s), j_s < 0 ? -j_s : 0);
        for (const std::string &tie : {tie_t, tie_s}) {
            expect_nearest(tie, tie);
            expect_nearest(tie + (tie.find('.') == std::string::npos ? ".000" : "000"), tie);
        }
    }
}

// A scale factor of -2^31 has no 32-bit negation: it scales by 10^(2^31),
// an overflow, on the short scan and the full one, in both precisions; the
// largest positive k and d scale the value away to zero.
TEST(IeeeInput, ScaleFactorsThatCannotBeNegated) {
    const int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    struct S {
        const char *text;
        int32_t k, d;
        uint32_t flags;
        double value;
        uint32_t result;
    };
    const S cases[] = {
        {"1", kMin, 0, 0, kInf, 1},
        {"-1.5", kMin, 0, 0, -kInf, 1},
        {"1 ", kMin, 0, 0, kInf, 1},           // the full scan
        {"1e5", kMin, 0, CVT_IEEE_IN_SCALE_WITH_EXP, kInf, 1},
        {"1e5", kMin, 0, 0, 1e5, 0},           // an exponent overrides k
        {"1", 0, kMin, 0, kInf, 1},
        {"1", kMin, kMin, 0, kInf, 1},
        {"1", kMax, kMax, 0, 0.0, 0},
        {"0", kMin, 0, 0, 0.0, 0},
    };
    for (const S &c : cases) {
        const auto n = static_cast<int32_t>(std::strlen(c.text));
        double t = 99;
        float s = 99;
        EXPECT_EQ(cvt_text_to_ieee_t(c.text, n, c.k, c.d, c.flags, &t), c.result) << c.text << " k=" << c.k;
        EXPECT_EQ(cvt_text_to_ieee_s(c.text, n, c.k, c.d, c.flags, &s), c.result) << c.text << " k=" << c.k;
        EXPECT_EQ(bits(t), bits(c.value)) << c.text << " k=" << c.k;
        EXPECT_EQ(bits(s), bits(static_cast<float>(c.value))) << c.text << " k=" << c.k;
    }
}

}  // namespace
