// Binary integers to text through the exported entries: signed decimal (I
// editing) and unsigned in any radix. Cases marked "compiler" match the text
// that gfortran writes for the same value and edit descriptor (its Iw without
// m behaves as m = 1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "field.hpp"
#include "tvkrmd/cvt_integer.h"

namespace {

using tvkrmd::test::GuardedField;

constexpr int64_t kMin32 = INT32_MIN;
constexpr int64_t kMin64 = INT64_MIN;
constexpr int64_t kMax64 = INT64_MAX;
constexpr uint64_t kMaxU64 = UINT64_MAX;

struct SignedCase {
    int64_t value;
    int32_t width;
    int32_t min_digits;
    uint32_t flags;
    uint32_t rc;
    const char *expected;  // nullptr: the field must be left unwritten
};

void check_field(const GuardedField &f, const char *expected, const std::string &what) {
    EXPECT_TRUE(f.guards_intact()) << what;
    if (expected == nullptr) {
        EXPECT_EQ(f.text(), f.unwritten()) << what;
    } else {
        EXPECT_EQ(f.text(), expected) << what;
    }
}

const SignedCase kSigned32[] = {
    // compiler: I5, I3.0, SP I3.0, I3, SP I3.1, I11, I10, SP I3, SP I4, I4.3, I4.4, I1, I6.5
    {-123, 5, 1, 0, TVKRMD_CVT_SUCCESS, " -123"},
    {0, 3, 0, 0, TVKRMD_CVT_SUCCESS, "   "},
    {0, 3, 0, 0x10, TVKRMD_CVT_SUCCESS, "   "},
    {0, 3, 1, 0, TVKRMD_CVT_SUCCESS, "  0"},
    {0, 3, 1, 0x10, TVKRMD_CVT_SUCCESS, " +0"},
    {kMin32, 11, 1, 0, TVKRMD_CVT_SUCCESS, "-2147483648"},
    {kMin32, 10, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "**********"},
    {123, 3, 1, 0x10, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
    {123, 4, 1, 0x10, TVKRMD_CVT_SUCCESS, "+123"},
    {5, 4, 3, 0, TVKRMD_CVT_SUCCESS, " 005"},
    {-5, 4, 3, 0, TVKRMD_CVT_SUCCESS, "-005"},
    {-5, 4, 4, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "****"},
    {7, 1, 1, 0, TVKRMD_CVT_SUCCESS, "7"},
    {-7, 1, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "*"},
    {12, 6, 5, 0, TVKRMD_CVT_SUCCESS, " 00012"},
    // Digit pairs: values around each power of ten, the field exactly full.
    {9, 2, 1, 0, TVKRMD_CVT_SUCCESS, " 9"},
    {10, 2, 1, 0, TVKRMD_CVT_SUCCESS, "10"},
    {99, 2, 1, 0, TVKRMD_CVT_SUCCESS, "99"},
    {100, 2, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "**"},
    {-1000, 5, 1, 0, TVKRMD_CVT_SUCCESS, "-1000"},
    {INT32_MAX, 10, 1, 0, TVKRMD_CVT_SUCCESS, "2147483647"},
    {INT32_MAX, 11, 1, 0x10, TVKRMD_CVT_SUCCESS, "+2147483647"},
    // Iw.0 of zero is blank however wide; a nonzero value with m 0 is not.
    {0, 12, 0, 0, TVKRMD_CVT_SUCCESS, "            "},
    {4, 3, 0, 0, TVKRMD_CVT_SUCCESS, "  4"},
    // m larger than w can never fit.
    {5, 3, 5, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
    {0, 3, 4, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
    {1, 4, INT32_MAX, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "****"},
    // Many leading zeros in a wide field.
    {-42, 32, 30, 0, TVKRMD_CVT_SUCCESS, " -000000000000000000000000000042"},
    // Fields wider than 32 columns, with and without leading zeros.
    {-42, 33, 31, 0, TVKRMD_CVT_SUCCESS, " -0000000000000000000000000000042"},
    {123, 40, 1, 0x10, TVKRMD_CVT_SUCCESS, "                                    +123"},
    {5, 34, 34, 0, TVKRMD_CVT_SUCCESS, "0000000000000000000000000000000005"},
    {5, 34, 34, 0x10, TVKRMD_CVT_OUTPUT_OVERFLOW, "**********************************"},
    // Flags 0..16 are accepted; only 0x10 has an effect.
    {8, 2, 1, 0x1, TVKRMD_CVT_SUCCESS, " 8"},
    {8, 2, 1, 16, TVKRMD_CVT_SUCCESS, "+8"},
    // Argument errors leave the field as it was.
    {8, 2, 1, 17, TVKRMD_CVT_INVALID_FLAGS, nullptr},
    {8, 2, 1, 0x80000010u, TVKRMD_CVT_INVALID_FLAGS, nullptr},
    {8, 2, -1, 0, TVKRMD_CVT_INVALID_LENGTH, nullptr},
    // Width 0 returns at once, even with bad arguments.
    {8, 0, -1, 99, TVKRMD_CVT_SUCCESS, ""},
};

TEST(IntegerToText, TableOf32BitValues) {
    for (const auto &c : kSigned32) {
        GuardedField f(c.width);
        std::string what = "value " + std::to_string(c.value) + " w " + std::to_string(c.width) + " m " +
                           std::to_string(c.min_digits) + " flags " + std::to_string(c.flags);
        EXPECT_EQ(cvt_integer_to_text(static_cast<int32_t>(c.value), c.width, c.min_digits, c.flags, f.data()),
                  c.rc)
            << what;
        check_field(f, c.expected, what);
    }
}

TEST(IntegerToText, NegativeWidthIsRefused) {
    char field[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(cvt_integer_to_text(5, -1, 0, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(cvt_integer64_to_text(5, 0, -3, 0, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(std::string(field, 4), "####");
}

const SignedCase kSigned64[] = {
    // compiler: I20 and I19 of -huge-1, I20 and SP I20 of huge
    {kMin64, 20, 1, 0, TVKRMD_CVT_SUCCESS, "-9223372036854775808"},
    {kMin64, 19, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "*******************"},
    {kMax64, 20, 1, 0, TVKRMD_CVT_SUCCESS, " 9223372036854775807"},
    {kMax64, 20, 1, 0x10, TVKRMD_CVT_SUCCESS, "+9223372036854775807"},
    {kMax64, 19, 1, 0x10, TVKRMD_CVT_OUTPUT_OVERFLOW, "*******************"},
    // Both words count: 2^32, 2^31 (low word alone looks negative), -1.
    {int64_t{1} << 32, 10, 1, 0, TVKRMD_CVT_SUCCESS, "4294967296"},
    {int64_t{1} << 31, 10, 1, 0, TVKRMD_CVT_SUCCESS, "2147483648"},
    {-1, 2, 1, 0, TVKRMD_CVT_SUCCESS, "-1"},
    {-(int64_t{1} << 32), 11, 1, 0, TVKRMD_CVT_SUCCESS, "-4294967296"},
    {0, 4, 0, 0x10, TVKRMD_CVT_SUCCESS, "    "},
    {0, 4, 2, 0x10, TVKRMD_CVT_SUCCESS, " +00"},
    {kMin64, 25, 22, 0, TVKRMD_CVT_SUCCESS, "  -0009223372036854775808"},
    {kMin64, 36, 1, 0, TVKRMD_CVT_SUCCESS, "                -9223372036854775808"},
    // Values with 1 to 19 digits at each power of ten and one below it.
    {999999999999999999, 18, 1, 0, TVKRMD_CVT_SUCCESS, "999999999999999999"},
    {1000000000000000000, 18, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "******************"},
    {1000000000000000000, 19, 1, 0, TVKRMD_CVT_SUCCESS, "1000000000000000000"},
    {-99999999, 9, 1, 0, TVKRMD_CVT_SUCCESS, "-99999999"},
    {-100000000, 9, 1, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "*********"},
    {1, 4, 1, 17, TVKRMD_CVT_INVALID_FLAGS, nullptr},
};

TEST(IntegerToText, TableOf64BitValues) {
    for (const auto &c : kSigned64) {
        GuardedField f(c.width);
        auto bits = static_cast<uint64_t>(c.value);
        std::string what = "value " + std::to_string(c.value) + " w " + std::to_string(c.width);
        EXPECT_EQ(cvt_integer64_to_text(static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32), c.width,
                                        c.min_digits, c.flags, f.data()),
                  c.rc)
            << what;
        check_field(f, c.expected, what);
    }
}

// The field as I editing defines it, built from std::to_string: blanks,
// sign, the digits zero-padded to m, or asterisks when they do not fit.
std::string reference_field(int64_t value, int32_t width, int32_t min_digits, bool plus) {
    if (value == 0 && min_digits == 0) return std::string(width, ' ');
    std::string digits = std::to_string(value);
    if (value < 0) digits.erase(0, 1);
    if (static_cast<int32_t>(digits.size()) < min_digits) digits.insert(0, min_digits - digits.size(), '0');
    if (value < 0) digits.insert(0, 1, '-');
    else if (plus) digits.insert(0, 1, '+');
    if (static_cast<int32_t>(digits.size()) > width) return std::string(width, '*');
    return std::string(width - digits.size(), ' ') + digits;
}

// Every width up to 40 (both sides of the short-field layout), values at
// each power of ten and one below it, both signs, m from 0 to 3, with SP.
TEST(IntegerToText, EveryWidthAgreesWithTheReference) {
    std::vector<int64_t> values{0, kMin64, kMax64};
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10) {
        for (int64_t v : {p, p - 1, 7 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    int failures = 0;
    for (int64_t v : values) {
        for (int32_t w = 1; w <= 40; ++w) {
            for (int32_t m = 0; m <= 3; ++m) {
                for (bool plus : {false, true}) {
                    GuardedField f(w);
                    auto bits = static_cast<uint64_t>(v);
                    cvt_integer64_to_text(static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32), w, m,
                                          plus ? 0x10 : 0, f.data());
                    std::string want = reference_field(v, w, m, plus);
                    if ((f.text() != want || !f.guards_intact()) && ++failures < 10)
                        ADD_FAILURE() << v << " w " << w << " m " << m << " plus " << plus << ": [" << f.text()
                                      << "] expected [" << want << "]";
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

struct UnsignedCase {
    uint64_t value;
    int32_t width;
    int32_t radix;
    int32_t min_digits;
    uint32_t rc;
    const char *expected;
};

const UnsignedCase kUnsigned[] = {
    {255, 4, 16, 0, TVKRMD_CVT_SUCCESS, "  FF"},
    // compiler: Z8 of -1, Z6.4 and Z4.0 and Z4 of 0, O3 and O2 of 255, B8 and B8.6 of 5, O11 of -1
    {0xFFFFFFFFu, 8, 16, 1, TVKRMD_CVT_SUCCESS, "FFFFFFFF"},
    {0, 6, 16, 4, TVKRMD_CVT_SUCCESS, "  0000"},
    {0, 4, 16, 0, TVKRMD_CVT_SUCCESS, "    "},
    {0, 4, 16, 1, TVKRMD_CVT_SUCCESS, "   0"},
    {255, 3, 8, 1, TVKRMD_CVT_SUCCESS, "377"},
    {255, 2, 8, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "**"},
    {5, 8, 2, 1, TVKRMD_CVT_SUCCESS, "     101"},
    {5, 8, 2, 6, TVKRMD_CVT_SUCCESS, "  000101"},
    {0xFFFFFFFFu, 11, 8, 1, TVKRMD_CVT_SUCCESS, "37777777777"},
    // compiler: I10 of an unsigned 32-bit maximum (written through INTEGER(8))
    {0xFFFFFFFFu, 10, 10, 1, TVKRMD_CVT_SUCCESS, "4294967295"},
    // Radixes that need division.
    {5, 3, 3, 0, TVKRMD_CVT_SUCCESS, " 12"},
    {169, 3, 13, 0, TVKRMD_CVT_SUCCESS, "100"},
    {0xDEADBEEF, 10, 16, 0, TVKRMD_CVT_SUCCESS, "  DEADBEEF"},
    {35, 2, 15, 0, TVKRMD_CVT_SUCCESS, "25"},
    {224, 2, 15, 0, TVKRMD_CVT_SUCCESS, "EE"},
    {225, 2, 15, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "**"},
    // m larger than w.
    {1, 3, 2, 5, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
    {1, 3, 16, 3, TVKRMD_CVT_SUCCESS, "001"},
    // Bad radix, bad lengths: nothing written; width 0 wins over all of them.
    {1, 3, 1, 0, TVKRMD_CVT_INVALID_RADIX, nullptr},
    {1, 3, 17, 0, TVKRMD_CVT_INVALID_RADIX, nullptr},
    {1, 3, 10, -1, TVKRMD_CVT_INVALID_LENGTH, nullptr},
    {1, 0, 17, -1, TVKRMD_CVT_SUCCESS, ""},
};

const UnsignedCase kUnsigned64[] = {
    // compiler: O22 and O12 of -1_8, Z16 and B64 of -huge-1
    {kMaxU64, 22, 8, 1, TVKRMD_CVT_SUCCESS, "1777777777777777777777"},
    {kMaxU64, 12, 8, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "************"},
    {uint64_t{1} << 63, 16, 16, 1, TVKRMD_CVT_SUCCESS, "8000000000000000"},
    {uint64_t{1} << 63, 64, 2, 1, TVKRMD_CVT_SUCCESS,
     "1000000000000000000000000000000000000000000000000000000000000000"},
    {kMaxU64, 20, 10, 0, TVKRMD_CVT_SUCCESS, "18446744073709551615"},
    {kMaxU64, 19, 10, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "*******************"},
    {kMaxU64, 64, 2, 0, TVKRMD_CVT_SUCCESS, "1111111111111111111111111111111111111111111111111111111111111111"},
    {kMaxU64, 17, 15, 0, TVKRMD_CVT_SUCCESS, "2C1D56B648C6CD110"},
    {uint64_t{1} << 32, 9, 16, 0, TVKRMD_CVT_SUCCESS, "100000000"},
};

void run_unsigned(const UnsignedCase &c, bool wide) {
    GuardedField f(c.width);
    std::string what = "value " + std::to_string(c.value) + " w " + std::to_string(c.width) + " radix " +
                       std::to_string(c.radix) + " m " + std::to_string(c.min_digits) + (wide ? " (64)" : " (32)");
    uint32_t rc = wide ? cvt_unsigned64_to_text(static_cast<uint32_t>(c.value), static_cast<uint32_t>(c.value >> 32),
                                                c.width, c.radix, c.min_digits, f.data())
                       : cvt_unsigned_to_text(static_cast<uint32_t>(c.value), c.width, c.radix, c.min_digits, f.data());
    EXPECT_EQ(rc, c.rc) << what;
    check_field(f, c.expected, what);
}

TEST(UnsignedToText, TableInEveryRadixBothWidths) {
    // Every 32-bit case must come out the same from the 64-bit entry.
    for (const auto &c : kUnsigned) {
        run_unsigned(c, false);
        run_unsigned(c, true);
    }
    for (const auto &c : kUnsigned64) run_unsigned(c, true);
}

TEST(UnsignedToText, EveryRadixAgreesWithPositionalValue) {
    // 2^64-1 and a mixed value in every radix: reading the digits back by the
    // positional rule must give the value, and no leading zero may appear.
    for (uint64_t value : {kMaxU64, uint64_t{0x0123456789ABCDEF}, uint64_t{1}}) {
        for (int32_t radix = 2; radix <= 16; ++radix) {
            GuardedField f(64);
            ASSERT_EQ(cvt_unsigned64_to_text(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32), 64,
                                             radix, 0, f.data()),
                      TVKRMD_CVT_SUCCESS);
            std::string text = f.text();
            size_t first = text.find_first_not_of(' ');
            ASSERT_NE(first, std::string::npos);
            EXPECT_NE(text[first], '0') << radix;
            uint64_t back = 0;  // only its low 64 bits are compared
            for (size_t i = first; i < text.size(); ++i) {
                char ch = text[i];
                int digit = ch <= '9' ? ch - '0' : ch - 'A' + 10;
                ASSERT_GE(digit, 0);
                ASSERT_LT(digit, radix) << text;
                back = back * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
            }
            EXPECT_EQ(static_cast<uint64_t>(back), value) << "radix " << radix << ": " << text;
        }
    }
}

}  // namespace
