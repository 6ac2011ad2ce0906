// Text to binary integers through the exported entries: signed decimal (I
// editing) and unsigned in any radix, with the blank modes BN (0x2) and BZ
// (0x40). Cases marked "compiler" read the same value as gfortran does for the
// same field and edit descriptor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tvkrmd/cvt_integer.h"

namespace {

constexpr uint32_t kBN = TVKRMD_CVT_IN_BLANKS_NULL;
constexpr uint32_t kBZ = TVKRMD_CVT_IN_BLANKS_ZERO;
constexpr uint32_t kTabs = TVKRMD_CVT_IN_SKIP_TABS;
constexpr uint32_t kUnderscores = TVKRMD_CVT_IN_SKIP_UNDERSCORES;

// A result slot that must be overwritten by every call, success or not.
constexpr int64_t kSentinel = 0x5A5A5A5A5A5A5A5A;

struct SignedCase {
    std::string text;
    uint32_t flags;
    uint32_t rc;
    int64_t value;  // 0 on every failure
};

const SignedCase kSigned32[] = {
    // compiler: BN/BZ I editing of the same fields
    {"  -12", kBN, TVKRMD_CVT_SUCCESS, -12},
    {"1 2", kBN, TVKRMD_CVT_SUCCESS, 12},
    {"1 2", kBZ, TVKRMD_CVT_SUCCESS, 102},
    {"12  ", kBZ, TVKRMD_CVT_SUCCESS, 1200},
    {"12  ", kBN, TVKRMD_CVT_SUCCESS, 12},
    {"- 5", kBN, TVKRMD_CVT_SUCCESS, -5},
    {"- 5", kBZ, TVKRMD_CVT_SUCCESS, -5},
    {"   ", kBN, TVKRMD_CVT_SUCCESS, 0},
    {"12a", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"-2147483648", kBN, TVKRMD_CVT_SUCCESS, INT32_MIN},
    {"2147483647", kBN, TVKRMD_CVT_SUCCESS, INT32_MAX},
    {"2147483648", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    // A lone sign is zero.
    {"+", kBN, TVKRMD_CVT_SUCCESS, 0},
    {" - ", kBZ, TVKRMD_CVT_SUCCESS, 0},
    // Leading blanks are skipped in every mode; inner and trailing ones need BN or BZ.
    {"  7", 0, TVKRMD_CVT_SUCCESS, 7},
    {"  7", kBZ, TVKRMD_CVT_SUCCESS, 7},
    {"1 2", 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"12 ", 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"1 2", kBN | kBZ, TVKRMD_CVT_SUCCESS, 102},  // BZ wins
    // Tabs and underscores only with their flags.
    {"\t12", 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"\t 1\t2", kTabs, TVKRMD_CVT_SUCCESS, 12},
    {"1_000", 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"-1_000", kUnderscores, TVKRMD_CVT_SUCCESS, -1000},
    // Signs: one, and only in front.
    {"--5", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"+-5", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"5-", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"1+2", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"A", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"1.0", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"\xff", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    // Narrowing: values that fit 64 bits but not 32 are overflows, never wrapped.
    {"-2147483649", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"4294967296", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"-4294967296", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"18446744073709551616", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    // An invalid character after an overflowing prefix: the overflow is found first.
    {"99999999999999999999x", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"x99999999999999999999", kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    // Flags: exactly 0x2053 is accepted.
    {"5", 0x2053, TVKRMD_CVT_SUCCESS, 5},
    {"5", 0x4, TVKRMD_CVT_INVALID_FLAGS, 0},
    {"5", 0x80000000u, TVKRMD_CVT_INVALID_FLAGS, 0},
};

const SignedCase kSigned64[] = {
    // compiler: I20 of -huge-1, I19 of huge+1
    {"-9223372036854775808", kBN, TVKRMD_CVT_SUCCESS, INT64_MIN},
    {"9223372036854775808", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"+9223372036854775807", kBN, TVKRMD_CVT_SUCCESS, INT64_MAX},
    {"-9223372036854775809", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"18446744073709551615", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"-18446744073709551616", kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"4294967296", kBN, TVKRMD_CVT_SUCCESS, int64_t{1} << 32},
    {"-0", kBN, TVKRMD_CVT_SUCCESS, 0},
    {"000000000000000000000000000042", kBN, TVKRMD_CVT_SUCCESS, 42},
    // BZ trailing blanks multiply: two zeros after 92233720368547758 fit, three do not.
    {"92233720368547758  ", kBZ, TVKRMD_CVT_SUCCESS, 9223372036854775800},
    {"92233720368547758   ", kBZ, TVKRMD_CVT_INPUT_OVERFLOW, 0},
};

TEST(TextToInteger, Table32) {
    for (const auto &c : kSigned32) {
        int32_t result = static_cast<int32_t>(kSentinel);
        EXPECT_EQ(cvt_text_to_integer(c.text.data(), static_cast<int32_t>(c.text.size()), c.flags, &result), c.rc)
            << "'" << c.text << "' flags " << c.flags;
        EXPECT_EQ(result, c.value) << "'" << c.text << "'";
    }
}

TEST(TextToInteger, Table64) {
    for (const auto &c : kSigned64) {
        int64_t result = kSentinel;
        EXPECT_EQ(cvt_text_to_integer64(c.text.data(), static_cast<int32_t>(c.text.size()), c.flags, &result), c.rc)
            << "'" << c.text << "'";
        EXPECT_EQ(result, c.value) << "'" << c.text << "'";
    }
    // Without the 32-bit narrowing those fields read as their full value.
    int64_t result = 0;
    EXPECT_EQ(cvt_text_to_integer64("-2147483649", 11, kBN, &result), TVKRMD_CVT_SUCCESS);
    EXPECT_EQ(result, -2147483649LL);
}

TEST(TextToInteger, LengthZeroAndNegativeStoreZero) {
    int32_t r32 = 7;
    int64_t r64 = 7;
    // Length 0 succeeds before the flags are examined; a negative length is refused before them.
    EXPECT_EQ(cvt_text_to_integer(nullptr, 0, 0xFFFF, &r32), TVKRMD_CVT_SUCCESS);
    EXPECT_EQ(r32, 0);
    EXPECT_EQ(cvt_text_to_integer64("5", -1, 0xFFFF, &r64), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(r64, 0);
}

TEST(TextToInteger, ResultNeedNotBeAligned) {
    alignas(8) unsigned char buffer[16] = {};
    EXPECT_EQ(cvt_text_to_integer64("-2", 2, 0, reinterpret_cast<int64_t *>(buffer + 1)), TVKRMD_CVT_SUCCESS);
    int64_t value;
    std::memcpy(&value, buffer + 1, sizeof value);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(cvt_text_to_integer("77", 2, 0, reinterpret_cast<int32_t *>(buffer + 3)), TVKRMD_CVT_SUCCESS);
    int32_t narrow;
    std::memcpy(&narrow, buffer + 3, sizeof narrow);
    EXPECT_EQ(narrow, 77);
}

struct UnsignedCase {
    std::string text;
    int32_t radix;
    uint32_t flags;
    uint32_t rc;
    uint64_t value;
};

const UnsignedCase kUnsigned64[] = {
    // compiler: Z16 and Z17 fields, Z4 of '  ff', O3 of '777', B4 of '1012'
    {"FFFFFFFFFFFFFFFF", 16, kBN, TVKRMD_CVT_SUCCESS, UINT64_MAX},
    {"10000000000000000", 16, kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"  ff", 16, kBN, TVKRMD_CVT_SUCCESS, 255},
    {"777", 8, kBN, TVKRMD_CVT_SUCCESS, 511},
    {"1012", 2, kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    // The exact 64-bit limit in radix 10 and in a radix that does not divide 2^64.
    {"18446744073709551615", 10, kBN, TVKRMD_CVT_SUCCESS, UINT64_MAX},
    {"18446744073709551616", 10, kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"2C1D56B648C6CD110", 15, kBN, TVKRMD_CVT_SUCCESS, UINT64_MAX},
    {"2C1D56B648C6CD111", 15, kBN, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    {"1111111111111111111111111111111111111111111111111111111111111111", 2, 0, TVKRMD_CVT_SUCCESS, UINT64_MAX},
    {"1777777777777777777777", 8, 0, TVKRMD_CVT_SUCCESS, UINT64_MAX},
    {"2000000000000000000000", 8, 0, TVKRMD_CVT_INPUT_OVERFLOW, 0},
    // Digits must be below the radix; both cases of letters.
    {"8", 8, 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"cC", 13, 0, TVKRMD_CVT_SUCCESS, 12 * 13 + 12},
    {"D", 13, 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"G", 16, 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    // No sign is accepted.
    {"-1", 10, kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"+1", 10, kBN, TVKRMD_CVT_INVALID_CHARACTER, 0},
    // Blank modes, tabs and underscores as for signed input.
    {" 1 ", 16, kBZ, TVKRMD_CVT_SUCCESS, 0x10},
    {" 1 ", 16, kBN, TVKRMD_CVT_SUCCESS, 0x1},
    {" 1 ", 16, 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"DEAD_BEEF", 16, kUnderscores, TVKRMD_CVT_SUCCESS, 0xDEADBEEF},
    {"1\t0", 2, kTabs, TVKRMD_CVT_SUCCESS, 2},
    {"1\t0", 2, 0, TVKRMD_CVT_INVALID_CHARACTER, 0},
    {"", 10, 0, TVKRMD_CVT_SUCCESS, 0},
    {"    ", 10, 0, TVKRMD_CVT_SUCCESS, 0},
    // Argument errors.
    {"1", 1, 0, TVKRMD_CVT_INVALID_RADIX, 0},
    {"1", 17, 0, TVKRMD_CVT_INVALID_RADIX, 0},
    {"1", 10, 0x100, TVKRMD_CVT_INVALID_FLAGS, 0},
};

TEST(TextToUnsigned, Table64) {
    for (const auto &c : kUnsigned64) {
        uint64_t result = kSentinel;
        EXPECT_EQ(cvt_text_to_unsigned64(c.text.data(), static_cast<int32_t>(c.text.size()), c.radix, c.flags,
                                         &result),
                  c.rc)
            << "'" << c.text << "' radix " << c.radix;
        EXPECT_EQ(result, c.value) << "'" << c.text << "' radix " << c.radix;
    }
}

TEST(TextToUnsigned, NarrowingTo32Bits) {
    struct Case {
        const char *text;
        int32_t radix;
        uint32_t rc;
        uint32_t value;
    } cases[] = {
        {"FFFFFFFF", 16, TVKRMD_CVT_SUCCESS, 0xFFFFFFFFu},
        {"100000000", 16, TVKRMD_CVT_INPUT_OVERFLOW, 0},
        {"4294967295", 10, TVKRMD_CVT_SUCCESS, 0xFFFFFFFFu},
        {"4294967296", 10, TVKRMD_CVT_INPUT_OVERFLOW, 0},
        {"FFFFFFFFFFFFFFFFF", 16, TVKRMD_CVT_INPUT_OVERFLOW, 0},
        {"1x", 16, TVKRMD_CVT_INVALID_CHARACTER, 0},
    };
    for (const auto &c : cases) {
        uint32_t result = 0xA5A5A5A5u;
        EXPECT_EQ(cvt_text_to_unsigned(c.text, static_cast<int32_t>(std::strlen(c.text)), c.radix, 0, &result), c.rc)
            << c.text;
        EXPECT_EQ(result, c.value) << c.text;
    }
    uint32_t result = 9;
    EXPECT_EQ(cvt_text_to_unsigned("1", -2, 99, 0xFFFF, &result), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(result, 0u);
}

TEST(IntegerRoundTrip, OutputReadsBackInEveryRadix) {
    // What the output routines write, the input routines read back unchanged.
    const int64_t values[] = {0, 1, -1, 9, 10, 99, 100, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX,
                              -1234567890123456789LL};
    for (int64_t v : values) {
        char field[24];
        auto bits = static_cast<uint64_t>(v);
        ASSERT_EQ(cvt_integer64_to_text(static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32), 24, 1, 0x10,
                                        field),
                  TVKRMD_CVT_SUCCESS);
        int64_t back = 0;
        EXPECT_EQ(cvt_text_to_integer64(field, 24, kBN, &back), TVKRMD_CVT_SUCCESS);
        EXPECT_EQ(back, v) << std::string(field, 24);
        for (int32_t radix = 2; radix <= 16; ++radix) {
            char digits[64];
            ASSERT_EQ(cvt_unsigned64_to_text(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32), 64, radix,
                                             1, digits),
                      TVKRMD_CVT_SUCCESS);
            uint64_t ub = 0;
            EXPECT_EQ(cvt_text_to_unsigned64(digits, 64, radix, 0, &ub), TVKRMD_CVT_SUCCESS);
            EXPECT_EQ(ub, bits) << "radix " << radix;
        }
    }
}

}  // namespace
