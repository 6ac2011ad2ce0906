// Output fields of cvt_ieee_t_to_text / cvt_ieee_s_to_text: the forms, the
// rounding (half away from zero on the exact binary value), the special
// values and the limits of the field.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tvkrmd/cvt_ieee.h"

namespace {

constexpr uint32_t E = CVT_IEEE_OUT_E, F = CVT_IEEE_OUT_F, D = CVT_IEEE_OUT_E | CVT_IEEE_OUT_LETTER_D;
constexpr uint32_t EN = CVT_IEEE_OUT_EN, ES = CVT_IEEE_OUT_ES, G = 0, SP = CVT_IEEE_OUT_PLUS;
constexpr uint32_t EXP = CVT_IEEE_OUT_EXP_DIGITS, MIN = CVT_IEEE_OUT_MINIMAL;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

struct Field {
    std::string text;
    uint32_t result;
};

// Writes into a buffer with guard bytes on both sides and checks that
// nothing outside the field was touched.
template <typename T>
Field write(T value, int32_t w, int32_t k, int32_t d, int32_t lim, int32_t e, uint32_t flags) {
    constexpr int kGuard = 64;
    std::vector<char> buf(static_cast<size_t>(w > 0 ? w : 0) + 2 * kGuard, '#');
    uint32_t r;
    if constexpr (sizeof(T) == 8) r = cvt_ieee_t_to_text(&value, w, k, d, lim, e, flags, buf.data() + kGuard);
    else r = cvt_ieee_s_to_text(&value, w, k, d, lim, e, flags, buf.data() + kGuard);
    for (int i = 0; i < kGuard; ++i) {
        EXPECT_EQ(buf[i], '#') << "written before the field";
        EXPECT_EQ(buf[buf.size() - 1 - i], '#') << "written past the field";
    }
    return Field{std::string(buf.data() + kGuard, static_cast<size_t>(w > 0 ? w : 0)), r};
}

struct Case {
    double value;
    int32_t w, k, d, lim, e;
    uint32_t flags;
    const char *text;
    uint32_t result;
};

void run(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        Field f = write(c.value, c.w, c.k, c.d, c.lim, c.e, c.flags);
        EXPECT_EQ(f.text, c.text) << "value " << c.value << " w=" << c.w << " k=" << c.k << " d=" << c.d
                                  << " e=" << c.e << " flags=0x" << std::hex << c.flags;
        EXPECT_EQ(f.result, c.result) << "value " << c.value << " -> '" << f.text << "'";
    }
}

TEST(IeeeOutput, ExponentForms) {
    run({
        {1.0, 12, 0, 4, 0, 0, E, "  0.1000E+01", 0},
        {1.0, 12, 1, 4, 0, 0, E, "  1.0000E+00", 0},
        {1.0, 12, -1, 4, 0, 0, E, "  0.0100E+02", 0},
        {1.0, 12, 0, 4, 0, 0, D, "  0.1000D+01", 0},
        {-1.0, 12, 0, 4, 0, 0, E, " -0.1000E+01", 0},
        {1.0, 12, 0, 4, 0, 0, E | SP, " +0.1000E+01", 0},
        {3.14159265358979, 12, 0, 4, 0, 0, E, "  0.3142E+01", 0},
        {1.0e-5, 12, 0, 4, 0, 0, E, "  0.1000E-04", 0},
        // No letter for a three-digit exponent without Ee; asterisks with it.
        {1.0e120, 10, 0, 3, 0, 0, E, " 0.100+121", 0},
        {1.0e120, 10, 0, 3, 0, 2, E | EXP, "**********", 2},
        {1.0e-120, 10, 0, 3, 0, 0, E, " 0.100-119", 0},
        // Ee: exactly e exponent digits.
        {123.456, 12, 0, 4, 0, 3, E | EXP, " 0.1235E+003", 0},
        {123.456, 12, 1, 4, 0, 3, E | EXP, " 1.2346E+002", 0},
        {1.0e120, 12, 0, 4, 0, 3, E | EXP, " 0.1000E+121", 0},
        // Minimal output: the exact length at the start of the field; zero
        // gets room for its leading 0.
        {1.0, 12, 0, 4, 0, 0, E | MIN, ".1000E+01   ", 0},
        {0.0, 12, 0, 4, 0, 0, E | MIN, "0.0000E+00  ", 0},
        {-1.0, 12, 1, 4, 0, 0, E | MIN, "-1.0000E+00 ", 0},
        // A zero is written with k = 0: a scale factor does not move it.
        {0.0, 12, 1, 4, 0, 0, E | MIN, "0.0000E+00  ", 0},
    });
}

TEST(IeeeOutput, LeadingZeroNeedsRoom) {
    run({
        {0.5, 9, 0, 3, 0, 0, E, "0.500E+00", 0},
        {0.5, 8, 0, 3, 0, 0, E, ".500E+00", 0},
        {-0.5, 9, 0, 3, 0, 0, E, "-.500E+00", 0},
        {-0.5, 8, 0, 3, 0, 0, E, "********", 2},
    });
}

TEST(IeeeOutput, ScientificAndEngineering) {
    run({
        {12345.0, 12, 0, 3, 0, 0, EN, "  12.345E+03", 0},
        {12345.0, 12, 0, 3, 0, 0, ES, "   1.235E+04", 0},  // the tie 1.2345 rounds away
        {0.125, 12, 0, 3, 0, 0, EN, " 125.000E-03", 0},
        {99.995, 12, 0, 3, 0, 0, EN, "  99.995E+00", 0},
        {-0.001, 12, 0, 3, 0, 0, EN, "  -1.000E-03", 0},
        {1.0e-5, 12, 0, 3, 0, 0, EN, "  10.000E-06", 0},
        {999.9996, 12, 0, 3, 0, 0, EN, "   1.000E+03", 0},
        {99.9996, 12, 0, 3, 0, 0, EN, " 100.000E+00", 0},
        {1.0, 12, 0, 3, 0, 0, ES, "   1.000E+00", 0},
        {0.09996, 12, 0, 3, 0, 0, ES, "   9.996E-02", 0},
        {1.0e100, 12, 0, 3, 0, 0, EN, "  10.000E+99", 0},
        {1.0e101, 12, 0, 3, 0, 0, EN, " 100.000E+99", 0},
        {1.0e102, 12, 0, 3, 0, 0, EN, "   1.000+102", 0},
        {1.0, 13, 0, 3, 0, 3, ES | EXP, "   1.000E+000", 0},
        // EN rounds once, at the digit its exponent calls for.
        {1.2344996, 12, 0, 3, 0, 0, EN, "   1.234E+00", 0},
        {12.344996, 12, 0, 3, 0, 0, EN, "  12.345E+00", 0},
        // Zero in EN has the 0.000E+00 form.
        {0.0, 12, 0, 3, 0, 0, EN, "   0.000E+00", 0},
        {-0.0, 12, 0, 3, 0, 0, EN, "   0.000E+00", 0},
        {0.0, 12, 0, 3, 0, 0, ES, "   0.000E+00", 0},
    });
}

TEST(IeeeOutput, FixedForm) {
    run({
        {-0.001, 5, 0, 2, 5, 0, F, " 0.00", 0},
        {0.5, 3, 0, 0, 3, 0, F, " 1.", 0},
        {0.125, 5, 0, 2, 5, 0, F, " 0.13", 0},
        {2.5, 3, 0, 0, 3, 0, F, " 3.", 0},
        {-2.5, 3, 0, 0, 3, 0, F, "-3.", 0},
        {99.995, 6, 0, 2, 6, 0, F, "100.00", 0},  // 99.995 is 99.99500000000000454... in binary
        {1.005, 6, 0, 2, 6, 0, F, "  1.00", 0},    // 1.005 is 1.00499999999999989... in binary
        {12345.0, 10, 0, 3, 10, 0, F, " 12345.000", 0},
        {1.0, 10, 0, 3, 10, 0, F | SP, "    +1.000", 0},
        {0.25, 4, 0, 2, 4, 0, F, "0.25", 0},
        {0.25, 3, 0, 2, 3, 0, F, ".25", 0},
        {-0.25, 4, 0, 2, 4, 0, F, "-.25", 0},
        {-0.25, 3, 0, 2, 3, 0, F, "***", 2},
        {123.456, 10, 0, 3, 2, 0, F, "**********", 2},  // more integer digits than the limit
        {1.0e300, 10, 0, 2, 10, 0, F, "**********", 2},
        // Scale factor: the value times 10^k.
        {1.5, 8, 2, 2, 8, 0, F, "  150.00", 0},
        {1.5, 8, -1, 2, 8, 0, F, "    0.15", 0},
        // Minimal output: left-justified at its exact length.
        {1.5, 8, 0, 2, 8, 0, F | MIN, "1.50    ", 0},
        {-0.5, 8, 0, 2, 8, 0, F | MIN, "-0.50   ", 0},
    });
}

TEST(IeeeOutput, ScaleFactorOverflowingToInfinityGivesAsterisks) {
    run({
        {1.0e300, 30, 10, 2, 30, 0, F, std::string(30, '*').c_str(), 2},
        {std::numeric_limits<double>::max(), 12, 1, 2, 12, 0, F, "************", 2},
    });
    // In single precision the scaling overflows where the double one does not.
    Field f = write(1.0e38f, 60, 2, 1, 60, 0, F);
    EXPECT_EQ(f.text, std::string(60, '*'));
    EXPECT_EQ(f.result, 2u);
    Field g = write(1.0e38, 60, 2, 1, 60, 0, F);
    EXPECT_EQ(g.result, 0u);
    // 1e38 * 10 * 10 rounded in double precision at each step.
    EXPECT_EQ(g.text, "                  9999999999999999094860208812374492184576.0");
}

TEST(IeeeOutput, GeneralForm) {
    run({
        {123.456, 10, 0, 3, 10, 0, G, "  123.    ", 0},
        {1234.5, 10, 0, 3, 10, 0, G, " 0.123E+04", 0},
        {0.09996, 10, 0, 3, 10, 0, G, " 0.100    ", 0},
        {1.0, 10, 0, 3, 10, 0, G, "  1.00    ", 0},
        {-1.0, 10, 0, 3, 10, 0, G, " -1.00    ", 0},
        {0.125, 10, 0, 3, 10, 0, G, " 0.125    ", 0},
        {99.995, 10, 0, 3, 10, 0, G, "  100.    ", 0},
        {999.5, 10, 0, 3, 10, 0, G, " 0.100E+04", 0},  // rounds to 1000: four digits
        {0.0999, 10, 0, 3, 10, 0, G, " 0.999E-01", 0},
        {1.0e-5, 10, 0, 3, 10, 0, G, " 0.100E-04", 0},
        {3.14159265358979, 15, 0, 7, 15, 0, G, "   3.141593    ", 0},
        {0.09996, 15, 0, 7, 15, 0, G, "  0.9996000E-01", 0},
        // 2.90922692418098449|71...: rounded to 16 digits it ends in 4, though
        // its 18-digit rounding ends in ...450.
        {2.9092269241809845, 25, 0, 16, 25, 0, G, "    2.909226924180984    ", 0},
        {1.0, 12, 0, 3, 12, 3, G | EXP, "   1.00     ", 0},
        {1234.5, 12, 0, 3, 12, 3, G | EXP, "  0.123E+004", 0},
        // The scale factor applies to the E form only.
        {1234.5, 10, 1, 3, 10, 0, G, " 1.235E+03", 0},
        {123.456, 10, 1, 3, 10, 0, G, "  123.    ", 0},
        // Zero: E form, or F form when asked for.
        {0.0, 10, 0, 3, 10, 0, G, " 0.000E+00", 0},
        {0.0, 10, 0, 3, 10, 0, G | CVT_IEEE_OUT_G_ZERO_F, "  0.00    ", 0},
        {0.0, 10, 0, 3, 10, 0, G | CVT_IEEE_OUT_G_ZERO_F | CVT_IEEE_OUT_G_RANGE, "     0.000", 0},
        // The alternative rule: F for 1 <= |x| < 10^7 with all d digits.
        {123.456, 10, 0, 3, 10, 0, G | CVT_IEEE_OUT_G_RANGE, "   123.456", 0},
        {0.5, 10, 0, 3, 10, 0, G | CVT_IEEE_OUT_G_RANGE, " 0.500E+00", 0},
        {1.0e7, 12, 0, 3, 12, 0, G | CVT_IEEE_OUT_G_RANGE, "   0.100E+08", 0},
    });
}

TEST(IeeeOutput, GeneralFormCarryTestReadsMissingDigitsAsZero) {
    // Just below 0.1 with d = 16: the choice produces only 16 digits, all 9.
    // The 17th was never produced and counts as 0, so no carry: E form.
    double v = std::nextafter(0.1, 0.0);
    Field f = write(v, 30, 0, 16, 30, 0, G);
    EXPECT_EQ(f.text, "        0.9999999999999999E-01");
    EXPECT_EQ(f.result, 0u);
}

TEST(IeeeOutput, TiesRoundAwayFromZero) {
    run({
        {0.125, 10, 0, 2, 0, 0, E, "  0.13E+00", 0},
        {-0.125, 10, 0, 2, 0, 0, E, " -0.13E+00", 0},
        {0.375, 10, 0, 2, 0, 0, E, "  0.38E+00", 0},
        {2.5, 3, 0, 0, 3, 0, F, " 3.", 0},
        {1234.5, 12, 0, 4, 0, 0, E, "  0.1235E+04", 0},
        {0.5, 10, 1, 0, 0, 0, E, "    5.E-01", 0},  // k = 1, d = 0: one digit before the point
        {9.5, 10, 1, 0, 0, 0, E, "    1.E+01", 0},
        {2251799813685248.5, 23, 0, 16, 0, 0, E, " 0.2251799813685249E+16", 0},
        {-2251799813685248.5, 23, 0, 16, 0, 0, E, "-0.2251799813685249E+16", 0},
    });
}

TEST(IeeeOutput, Denormals) {
    const double dmin = std::numeric_limits<double>::denorm_min();
    run({
        {dmin, 12, 0, 4, 0, 0, E, "  0.4941-323", 0},
        {dmin, 14, 0, 4, 0, 4, E | EXP, "  0.4941E-0323", 0},
        {dmin, 12, 1, 4, 0, 0, E, "  4.9407-324", 0},
        {2.2250738585072009e-308, 12, 0, 4, 0, 0, E, "  0.2225-307", 0},
        // A denormal takes the E path whatever form is asked for.
        {dmin, 12, 0, 4, 12, 0, F, "  0.4941-323", 0},
        {dmin, 12, 0, 4, 12, 0, G, "  0.4941-323", 0},
        {-dmin, 12, 0, 3, 0, 0, EN, "  -4.941-324", 0},
    });
    Field f = write(std::numeric_limits<float>::denorm_min(), 14, 0, 6, 0, 0, E);
    EXPECT_EQ(f.text, "  0.140130E-44");
}

TEST(IeeeOutput, InfinityAndNaNInEveryForm) {
    for (uint32_t form : {E, D, F, G, EN, ES, E | EXP, F | SP}) {
        SCOPED_TRACE(form);
        Field nan = write(kNaN, 10, 0, 2, 10, 0, form);
        EXPECT_EQ(nan.text, " NaN      ");
        EXPECT_EQ(nan.result, 10u);
        Field inf = write(kInf, 10, 0, 2, 10, 0, form);
        EXPECT_EQ(inf.text, " Infinity ");
        EXPECT_EQ(inf.result, 12u);
        Field minf = write(-kInf, 10, 0, 2, 10, 0, form);
        EXPECT_EQ(minf.text, " -Infinity");
        EXPECT_EQ(minf.result, 12u);
        // Too narrow: asterisks, reported as an overflow.
        Field narrow = write(-kInf, 9, 0, 2, 9, 0, form);
        EXPECT_EQ(narrow.text, "*********");
        EXPECT_EQ(narrow.result, 2u);
        Field nan3 = write(kNaN, 3, 0, 0, 3, 0, form);
        EXPECT_EQ(nan3.text, "***");
        EXPECT_EQ(nan3.result, 2u);
    }
    Field minimal = write(-kInf, 9, 0, 2, 9, 0, E | MIN);
    EXPECT_EQ(minimal.text, "-Infinity");
    EXPECT_EQ(minimal.result, 12u);
    Field nan0 = write(kNaN, 4, 0, 0, 4, 0, F);  // no digit count needed
    EXPECT_EQ(nan0.text, " NaN");
    Field single = write(-std::numeric_limits<float>::infinity(), 12, 0, 3, 0, 0, E);
    EXPECT_EQ(single.text, " -Infinity  ");
}

TEST(IeeeOutput, ZeroHasNoSign) {
    run({
        {0.0, 10, 0, 3, 0, 0, E, " 0.000E+00", 0},
        {-0.0, 10, 0, 3, 0, 0, E, " 0.000E+00", 0},
        {-0.0, 10, 0, 3, 0, 0, E | SP, "+0.000E+00", 0},
        {-0.0, 6, 0, 2, 6, 0, F, "  0.00", 0},
        {0.0, 12, 2, 4, 0, 0, E, "  0.0000E+00", 0},
    });
}

TEST(IeeeOutput, ArgumentErrorsAndContradictoryForms) {
    double v = 1.0;
    char buf[8] = "#######";
    EXPECT_EQ(cvt_ieee_t_to_text(&v, 0, 0, 2, 0, 0, F, buf), 0u);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(cvt_ieee_t_to_text(&v, -1, 0, 2, 0, 0, F, buf), 6u);
    EXPECT_EQ(cvt_ieee_t_to_text(&v, 5, 0, -1, 0, 0, F, buf), 6u);
    EXPECT_EQ(cvt_ieee_t_to_text(&v, 5, 0, 1, 0, -1, E, buf), 6u);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(write(1.0, 6, 0, 2, 0, 0, E | F).result, 4u);
    EXPECT_EQ(write(1.0, 6, 0, 2, 0, 0, E | F).text, "******");
    EXPECT_EQ(write(1.0, 6, 0, 2, 0, 0, EN | ES).result, 4u);
    // E with no digit and no scale factor, or a scale factor beyond d + 1.
    EXPECT_EQ(write(1.0, 10, 0, 0, 0, 0, E).text, "**********");
    EXPECT_EQ(write(1.0, 10, 5, 3, 0, 0, E).text, "**********");
    EXPECT_EQ(write(1.0, 10, -3, 3, 0, 0, E).text, "**********");
}

// No combination of w, d and e writes outside the field or needs more than
// the fixed work area.
TEST(IeeeOutput, LargeCountsStayInsideTheField) {
    const double values[] = {1.0, -0.1, 1.0e300, 5e-324, 123.456, 0.0};
    for (double v : values) {
        for (uint32_t form : {E, F, G, EN, ES, E | EXP}) {
            SCOPED_TRACE(form);
            for (int32_t d : {0, 60, 61, 62, 63, 64, 100, 1000, INT_MAX}) {
                for (int32_t e : {0, 3, 70, 1000, INT_MAX}) {
                    Field f = write(v, 40, 0, d, 40, e, form);
                    EXPECT_TRUE(f.result == 0 || f.result == 2) << f.result;
                }
            }
            write(v, 40, INT_MAX, 3, 40, 0, form);
            write(v, 40, INT_MIN, 3, 40, 0, form);
        }
    }
}

// A field far wider than any work area: digits past the exact expansion are
// zeros, and every written digit matches the exact value.
TEST(IeeeOutput, WideFieldsShowTheExactExpansion) {
    Field f = write(0.1, 1100, 0, 1090, 0, 0, E);
    ASSERT_EQ(f.result, 0u);
    std::string expected = "0.1000000000000000055511151231257827021181583404541015625";
    size_t at = f.text.find("0.1");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(f.text.substr(at, expected.size()), expected);
    EXPECT_EQ(f.text.substr(at + expected.size(), 1090 + 2 - expected.size()), std::string(1090 + 2 - expected.size(), '0'));
    EXPECT_EQ(f.text.substr(f.text.size() - 4), "E+00");

    Field g = write(std::ldexp(1.0, -1074), 2000, 0, 1100, 2000, 0, F);
    ASSERT_EQ(g.result, 0u);  // a denormal: E path, all 751 significant digits then zeros
    const std::string denorm =
        "4940656458412465441765687928682213723650598026143247644255856825006755072702087518652998363616359923"
        "7979656469544571773092665671035593979639877479601078187812630071319031140452784581716784898210368871"
        "8636056998730723050006387409153564984387312473397273169615140031715385398074126238565591171026658556"
        "6867681870395603106249319452715914924553293054565444011274801297099995419319894090804165633245247571"
        "4786901472678015935523861155013480352649347201937902681071074917033322268447533357208324319360923828"
        "9345836806010601150616980975307834227731832924790498252473077637592724787465608477820373446969953364"
        "7017972677717585125660551199131504891101451037862738167250955837389733598993664809941164205702637090"
        "279242767544565229087538682506419718265533447265625";
    size_t point = g.text.find("0.");
    ASSERT_NE(point, std::string::npos);
    EXPECT_EQ(g.text.substr(point + 2), denorm + std::string(1100 - denorm.size(), '0') + "-323");
}

TEST(IeeeOutput, SinglePrecision) {
    struct SCase {
        float value;
        int32_t w, k, d, lim, e;
        uint32_t flags;
        const char *text;
    };
    const SCase cases[] = {
        {0.1f, 16, 0, 10, 0, 0, E, "0.1000000015E+00"},
        {1.0f, 15, 0, 7, 15, 2, G | EXP, "   1.000000    "},
        {3.4028235e38f, 14, 0, 7, 0, 0, E, " 0.3402823E+39"},
        {0.125f, 10, 0, 2, 0, 0, E, "  0.13E+00"},
        {16777217.0f, 12, 0, 1, 12, 0, F, "  16777216.0"},
        {-2.5f, 4, 0, 0, 4, 0, F, " -3."},
        {1.5f, 8, -1, 2, 8, 0, F, "    0.15"},
    };
    for (const SCase &c : cases) {
        Field f = write(c.value, c.w, c.k, c.d, c.lim, c.e, c.flags);
        EXPECT_EQ(f.text, c.text) << c.value;
        EXPECT_EQ(f.result, 0u);
    }
}

// The E (k = 0, 1, 3 and -2) and ES fields of a sample of values, in fields
// with room to spare, against digits from std::to_chars. Values whose digits
// end in an exact tie are left out (to_chars rounds those to even).
std::string reference_exponent_field(double v, int32_t w, int32_t k, int32_t d, bool es) {
    const int P = es || k >= 1 ? d + 1 : d + k;
    char text[800];
    auto r = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, P - 1 + 30);
    std::string exact(text, r.ptr);
    const size_t mark = exact.find('e');
    std::string all = exact.substr(0, 1) + exact.substr(2, mark - 2);
    if (all[P] == '5' && all.find_first_not_of('0', P + 1) == std::string::npos) return "";
    r = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, P - 1);
    std::string rounded(text, r.ptr);
    const size_t e_at = rounded.find('e');
    std::string digits = rounded.substr(0, 1) + (P > 1 ? rounded.substr(2, e_at - 2) : "");
    const int n = std::stoi(rounded.substr(e_at + 1)) + 1;  // value = 0.digits x 10^n
    const int kk = es ? 1 : k;
    const int X = n - kk;
    std::string mantissa;
    if (kk > 0) mantissa = digits.substr(0, kk) + "." + digits.substr(kk);
    else mantissa = "0." + std::string(-kk, '0') + digits;
    const int ax = X < 0 ? -X : X;
    std::string exponent = ax >= 100 ? std::to_string(ax) : (ax < 10 ? "0" : "") + std::to_string(ax);
    exponent = (ax >= 100 ? "" : "E") + std::string(X < 0 ? "-" : "+") + exponent;
    std::string body = (v < 0 ? "-" : "") + mantissa + exponent;
    return std::string(w - body.size(), ' ') + body;
}

// Every count of leading blanks from none to a word and more, for a first
// digit moved over the point's column alone (ES) and with others (2P E);
// the guard bytes of write() catch a blank stored outside the field.
TEST(IeeeOutput, ExponentFormsPadEveryBlankCount) {
    struct Form {
        int32_t k;
        uint32_t flags;
        const char *body;
    };
    for (Form f : {Form{1, ES, "1.500E+00"}, Form{2, E, "15.00E-01"}}) {
        for (double v : {1.5, -1.5}) {
            const std::string body = std::string(v < 0 ? "-" : "") + f.body;
            for (size_t blanks = 0; blanks <= 10; ++blanks) {
                const auto w = static_cast<int32_t>(body.size() + blanks);
                Field got = write(v, w, f.k, 3, 0, 0, f.flags);
                EXPECT_EQ(got.text, std::string(blanks, ' ') + body) << "w=" << w << " k=" << f.k;
                EXPECT_EQ(got.result, CVT_IEEE_OK);
            }
        }
    }
}

TEST(IeeeOutput, ExponentFormsAgreeWithToCharsDigits) {
    std::mt19937_64 rng(5);
    std::vector<double> values{1.0, 9.999999999999999e22, 1e-310, -4.9e-324, 0.1, 123456789012345678.0};
    for (int i = 0; i < 3000; ++i) {
        uint64_t b = rng();
        double x;
        std::memcpy(&x, &b, 8);
        if (std::isfinite(x) && x != 0) values.push_back(x);
        values.push_back(static_cast<double>(rng() % 2000001) / 7.0 - 1.0e5);
    }
    int failures = 0;
    for (double v : values) {
        if (v == 0) continue;
        for (int32_t d : {1, 2, 5, 9, 15, 16, 17, 19}) {
            struct Form {
                bool es;
                int32_t k;
            };
            for (Form f : {Form{true, 1}, Form{false, 0}, Form{false, 1}, Form{false, 3}, Form{false, -2}}) {
                if (!f.es && ((f.k <= 0 && d + f.k < 1) || f.k > d + 1)) continue;
                const int32_t w = d + 12;
                std::string want = reference_exponent_field(v, w, f.k, d, f.es);
                if (want.empty()) continue;
                Field got = write(v, w, f.k, d, 0, 0, f.es ? ES : E);
                if (got.text != want && ++failures < 10)
                    ADD_FAILURE() << v << (f.es ? " ES" : " E") << w << "." << d << " k=" << f.k << ": [" << got.text
                                  << "] expected [" << want << "]";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
