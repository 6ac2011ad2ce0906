// Raw bytes to and from text in radix 2, 8 and 16 (O, Z and B editing of an
// item as stored) through the exported entries. Cases marked "compiler" match
// what gfortran writes or reads for an item of the same size and bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "field.hpp"
#include "tvkrmd/cvt_integer.h"

namespace {

using tvkrmd::test::GuardedField;
using Bytes = std::vector<uint8_t>;

template <typename T>
Bytes bytes_of(T value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

struct OutputCase {
    Bytes data;
    int32_t width;
    int32_t radix;
    int32_t min_digits;
    uint32_t rc;
    const char *expected;  // nullptr: field unwritten
};

// The top bit of an 8-byte item in binary.
const std::string kTopBitBinary = "1" + std::string(63, '0');

std::vector<OutputCase> output_cases() {
    return {
        {{0x34, 0x12}, 6, 16, 0, TVKRMD_CVT_SUCCESS, "  1234"},
        {{0xFF}, 3, 8, 0, TVKRMD_CVT_SUCCESS, "377"},
        {{0xFF}, 2, 8, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "**"},
        {{0x00}, 4, 16, 2, TVKRMD_CVT_SUCCESS, "  00"},
        // compiler: Z4 of 255, Z8 of -1, Z6.4, Z4.0 and Z4 of 0 (INTEGER*4)
        {bytes_of<int32_t>(255), 4, 16, 1, TVKRMD_CVT_SUCCESS, "  FF"},
        {bytes_of<int32_t>(-1), 8, 16, 1, TVKRMD_CVT_SUCCESS, "FFFFFFFF"},
        {bytes_of<int32_t>(0), 6, 16, 4, TVKRMD_CVT_SUCCESS, "  0000"},
        {bytes_of<int32_t>(0), 4, 16, 0, TVKRMD_CVT_SUCCESS, "    "},
        {bytes_of<int32_t>(0), 4, 16, 1, TVKRMD_CVT_SUCCESS, "   0"},
        // compiler: O3 and O2 of 255, O11 of -1, B8 and B8.6 of 5, B3 of 8 (INTEGER*4)
        {bytes_of<int32_t>(255), 3, 8, 1, TVKRMD_CVT_SUCCESS, "377"},
        {bytes_of<int32_t>(255), 2, 8, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "**"},
        {bytes_of<int32_t>(-1), 11, 8, 1, TVKRMD_CVT_SUCCESS, "37777777777"},
        {bytes_of<int32_t>(-1), 10, 8, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "**********"},
        {bytes_of<int32_t>(5), 8, 2, 1, TVKRMD_CVT_SUCCESS, "     101"},
        {bytes_of<int32_t>(5), 8, 2, 6, TVKRMD_CVT_SUCCESS, "  000101"},
        {bytes_of<int32_t>(8), 3, 2, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
        // compiler: B9 of INTEGER*1 -1, Z5 and O7 of INTEGER*2 -2
        {bytes_of<int8_t>(-1), 9, 2, 1, TVKRMD_CVT_SUCCESS, " 11111111"},
        {bytes_of<int16_t>(-2), 5, 16, 1, TVKRMD_CVT_SUCCESS, " FFFE"},
        {bytes_of<int16_t>(-2), 7, 8, 1, TVKRMD_CVT_SUCCESS, " 177776"},
        // compiler: O22 and O12 of -1_8, Z16 and B64 of -huge-1 (INTEGER*8)
        {bytes_of<int64_t>(-1), 22, 8, 1, TVKRMD_CVT_SUCCESS, "1777777777777777777777"},
        {bytes_of<int64_t>(-1), 12, 8, 1, TVKRMD_CVT_OUTPUT_OVERFLOW, "************"},
        {bytes_of<int64_t>(INT64_MIN), 16, 16, 1, TVKRMD_CVT_SUCCESS, "8000000000000000"},
        {bytes_of<int64_t>(INT64_MIN), 64, 2, 1, TVKRMD_CVT_SUCCESS, kTopBitBinary.c_str()},
        // Octal digits that straddle bytes: 0x8001 is 100001.
        {{0x01, 0x80}, 6, 8, 0, TVKRMD_CVT_SUCCESS, "100001"},
        {{0xFF, 0xFF, 0xFF}, 8, 8, 0, TVKRMD_CVT_SUCCESS, "77777777"},
        {{0x00, 0x00, 0x04}, 7, 8, 0, TVKRMD_CVT_SUCCESS, "1000000"},
        {{0x00, 0x00, 0x04}, 6, 8, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "******"},
        // A long item (a character variable): every byte is a digit pair.
        {{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, 34, 16, 0,
         TVKRMD_CVT_SUCCESS, "  FEDCBA98765432100123456789ABCDEF"},
        // Zero high bytes do not count towards the width.
        {{0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 2, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "*"},
        {{0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3, 2, 0, TVKRMD_CVT_SUCCESS, "111"},
        // m beyond the width shows zeros as far as the field reaches.
        {{0x01}, 3, 2, 5, TVKRMD_CVT_SUCCESS, "001"},
        // A radix that cannot be cut into bits overflows visibly.
        {{0x01}, 3, 10, 0, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
        // Argument errors: field unwritten; width 0 returns before any check.
        {{0x01}, 3, 1, 0, TVKRMD_CVT_INVALID_RADIX, nullptr},
        {{0x01}, 3, 17, 0, TVKRMD_CVT_INVALID_RADIX, nullptr},
        {{0x01}, 3, 16, -1, TVKRMD_CVT_INVALID_LENGTH, nullptr},
        {{0x01}, 0, 17, -1, TVKRMD_CVT_SUCCESS, ""},
    };
}

TEST(DataToText, TableThroughBothEntries) {
    for (const auto &c : output_cases()) {
        std::string what = "w " + std::to_string(c.width) + " radix " + std::to_string(c.radix) + " m " +
                           std::to_string(c.min_digits) + " bytes " + std::to_string(c.data.size());
        for (bool wide : {false, true}) {
            GuardedField f(c.width);
            auto length = static_cast<int32_t>(c.data.size());
            uint32_t rc = wide ? cvt_data64_to_text(c.data.data(), c.width, length, c.radix, c.min_digits, f.data())
                               : cvt_data_to_text(c.data.data(), c.width, length, c.radix, c.min_digits, f.data());
            EXPECT_EQ(rc, c.rc) << what;
            EXPECT_TRUE(f.guards_intact()) << what;
            EXPECT_EQ(f.text(), c.expected ? std::string(c.expected) : f.unwritten()) << what;
        }
    }
}

TEST(DataToText, DataLengthBelowOneIsRefused) {
    uint8_t byte = 1;
    char field[3] = {'#', '#', '#'};
    EXPECT_EQ(cvt_data_to_text(&byte, 3, 0, 16, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(cvt_data64_to_text(&byte, 3, -8, 16, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(cvt_data_to_text(&byte, -3, 1, 16, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(std::string(field, 3), "###");
}

TEST(DataToText, AgreesWithUnsignedOutputOnEightByteValues) {
    // For an 8-byte item the bit walk must give exactly the unsigned digits.
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 300; ++i) {
        uint64_t value = random() >> (random() % 64);
        int32_t min_digits = static_cast<int32_t>(random() % 4);
        for (int32_t radix : {2, 8, 16}) {
            for (int32_t width : {3, 11, 64}) {
                char by_bytes[64], by_value[64];
                uint32_t rc = cvt_data_to_text(&value, width, 8, radix, min_digits, by_bytes);
                EXPECT_EQ(rc, cvt_unsigned64_to_text(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32),
                                                     width, radix, min_digits, by_value));
                EXPECT_EQ(std::string(by_bytes, static_cast<size_t>(width)),
                          std::string(by_value, static_cast<size_t>(width)))
                    << "value " << value << " radix " << radix;
            }
        }
    }
}

constexpr uint32_t kBN = TVKRMD_CVT_IN_BLANKS_NULL;
constexpr uint32_t kBZ = TVKRMD_CVT_IN_BLANKS_ZERO;

struct InputCase {
    std::string text;
    int32_t result_length;
    int32_t radix;
    uint32_t flags;
    uint32_t rc;
    Bytes expected;  // checked on success only
};

const InputCase kInput[] = {
    {"1FF", 1, 16, kBN, TVKRMD_CVT_INPUT_OVERFLOW, {}},
    {"0FF", 1, 16, kBN, TVKRMD_CVT_SUCCESS, {0xFF}},
    {"777", 1, 8, kBN, TVKRMD_CVT_INPUT_OVERFLOW, {}},
    {"-1", 1, 16, kBN, TVKRMD_CVT_INVALID_CHARACTER, {}},
    // compiler: Z4 '  ff', O3 '777', Z9 '1FFFFFFFF', B4 '1012', Z16 and Z17 fields
    {"  ff", 4, 16, kBN, TVKRMD_CVT_SUCCESS, {0xFF, 0, 0, 0}},
    {"777", 4, 8, kBN, TVKRMD_CVT_SUCCESS, {0xFF, 0x01, 0, 0}},
    {"1FFFFFFFF", 4, 16, kBN, TVKRMD_CVT_INPUT_OVERFLOW, {}},
    {"1012", 4, 2, kBN, TVKRMD_CVT_INVALID_CHARACTER, {}},
    {"FFFFFFFFFFFFFFFF", 8, 16, kBN, TVKRMD_CVT_SUCCESS, Bytes(8, 0xFF)},
    {"10000000000000000", 8, 16, kBN, TVKRMD_CVT_INPUT_OVERFLOW, {}},
    // Zero bytes beyond the result are dropped.
    {"00000000FF", 1, 16, kBN, TVKRMD_CVT_SUCCESS, {0xFF}},
    {"100000000", 1, 2, kBN, TVKRMD_CVT_INPUT_OVERFLOW, {}},
    {"100000000", 2, 2, kBN, TVKRMD_CVT_SUCCESS, {0x00, 0x01}},
    {"0377", 1, 8, kBN, TVKRMD_CVT_SUCCESS, {0xFF}},
    // Octal digits that straddle bytes; unused result bytes stay zero.
    {"100001", 4, 8, 0, TVKRMD_CVT_SUCCESS, {0x01, 0x80, 0, 0}},
    {"DEADBEEF", 6, 16, 0, TVKRMD_CVT_SUCCESS, {0xEF, 0xBE, 0xAD, 0xDE, 0, 0}},
    {"dead_beef", 4, 16, TVKRMD_CVT_IN_SKIP_UNDERSCORES, TVKRMD_CVT_SUCCESS, {0xEF, 0xBE, 0xAD, 0xDE}},
    {"dead_beef", 4, 16, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    // Blanks: leading ones carry no digit; others are zeros, skipped or invalid.
    {" 1 ", 2, 16, kBZ, TVKRMD_CVT_SUCCESS, {0x10, 0}},
    {" 1 ", 2, 16, kBN, TVKRMD_CVT_SUCCESS, {0x01, 0}},
    {" 1 ", 2, 16, kBN | kBZ, TVKRMD_CVT_SUCCESS, {0x10, 0}},
    {" 1 ", 2, 16, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    {"  F", 1, 16, 0, TVKRMD_CVT_SUCCESS, {0x0F}},
    {"    ", 2, 16, 0, TVKRMD_CVT_SUCCESS, {0, 0}},
    {" \t ", 2, 16, TVKRMD_CVT_IN_SKIP_TABS, TVKRMD_CVT_SUCCESS, {0, 0}},
    {" \t1", 2, 16, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    {"1\t1", 1, 2, TVKRMD_CVT_IN_SKIP_TABS, TVKRMD_CVT_SUCCESS, {0x03}},
    {"2", 1, 2, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    {"8", 1, 8, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    {"g", 1, 16, 0, TVKRMD_CVT_INVALID_CHARACTER, {}},
    // Arguments: flags 0..83, radix 2, 8 or 16, a result of at least one byte.
    {"1", 1, 16, 83, TVKRMD_CVT_SUCCESS, {0x01}},
    {"1", 1, 16, 84, TVKRMD_CVT_INVALID_FLAGS, {}},
    {"1", 1, 10, 0, TVKRMD_CVT_INVALID_RADIX, {}},
    {"1", 0, 16, 0, TVKRMD_CVT_INVALID_LENGTH, {}},
    {"", 2, 10, 999, TVKRMD_CVT_SUCCESS, {0, 0}},
};

TEST(TextToData, TableThroughBothEntries) {
    for (const auto &c : kInput) {
        for (bool wide : {false, true}) {
            // One guard byte after the result must survive every call.
            Bytes result(static_cast<size_t>(c.result_length) + 1, 0xAA);
            auto length = static_cast<int32_t>(c.text.size());
            uint32_t rc = wide ? cvt_text_to_data64(c.text.data(), length, c.result_length, c.radix, c.flags,
                                                    result.data())
                               : cvt_text_to_data(c.text.data(), length, c.result_length, c.radix, c.flags,
                                                  result.data());
            EXPECT_EQ(rc, c.rc) << "'" << c.text << "' radix " << c.radix;
            EXPECT_EQ(result.back(), 0xAA) << "'" << c.text << "'";
            result.pop_back();
            // The 0xAA fill must be gone: the result is zeroed before the digits go in.
            if (rc == TVKRMD_CVT_SUCCESS) {
                EXPECT_EQ(result, c.expected) << "'" << c.text << "'";
            }
        }
    }
}

TEST(TextToData, NegativeLengthIsRefusedAfterTheZeroFill) {
    uint8_t result[2] = {0xAA, 0xAA};
    EXPECT_EQ(cvt_text_to_data("1", -1, 2, 16, 0, result), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    // A negative result length writes nothing at all.
    EXPECT_EQ(cvt_text_to_data("1", 1, -1, 16, 0, result + 1), TVKRMD_CVT_INVALID_LENGTH);
}

TEST(RadixRoundTrip, BytesReadBackFromTheirOwnText) {
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        Bytes data(1 + random() % 13);
        for (auto &b : data) b = static_cast<uint8_t>(random());
        for (int32_t radix : {2, 8, 16}) {
            char text[120];
            auto length = static_cast<int32_t>(data.size());
            ASSERT_EQ(cvt_data_to_text(data.data(), 120, length, radix, 1, text), TVKRMD_CVT_SUCCESS);
            Bytes back(data.size());
            ASSERT_EQ(cvt_text_to_data(text, 120, length, radix, 0, back.data()), TVKRMD_CVT_SUCCESS)
                << std::string(text, 120);
            EXPECT_EQ(back, data) << "radix " << radix;
        }
    }
}

}  // namespace
