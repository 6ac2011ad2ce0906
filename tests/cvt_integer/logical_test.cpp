// Logical values to and from text through the exported entries: the digit
// form (flags 0), the letter form of L editing (0x4000000) and the word form
// TRUE/FALSE (0x2000000). Cases marked "compiler" agree with what gfortran
// writes or reads for the same L field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "field.hpp"
#include "tvkrmd/cvt_integer.h"

namespace {

using tvkrmd::test::GuardedField;

constexpr uint32_t kLetter = TVKRMD_CVT_BOOL_LETTER;
constexpr uint32_t kAnyNonzero = TVKRMD_CVT_BOOL_ANY_NONZERO;
constexpr uint32_t kWord = TVKRMD_CVT_BOOL_WORD;

struct OutputCase {
    uint64_t value;  // the 32-bit entry gets the low word
    int32_t width;
    uint32_t flags;
    uint32_t rc;
    const char *expected;  // nullptr: field unwritten
};

const OutputCase kOutput[] = {
    // compiler: L1 and L3 of .TRUE. (stored as 1) and L3 of .FALSE.
    {1, 1, kLetter, TVKRMD_CVT_SUCCESS, "T"},
    {1, 3, kLetter, TVKRMD_CVT_SUCCESS, "  T"},
    {0, 3, kLetter, TVKRMD_CVT_SUCCESS, "  F"},
    // All bits set is true; without the any-nonzero mode only the low bit counts.
    {0xFFFFFFFFu, 2, kLetter, TVKRMD_CVT_SUCCESS, " T"},
    {2, 2, kLetter, TVKRMD_CVT_SUCCESS, " F"},
    {2, 2, kLetter | kAnyNonzero, TVKRMD_CVT_SUCCESS, " T"},
    {0, 2, kLetter | kAnyNonzero, TVKRMD_CVT_SUCCESS, " F"},
    // The digit form is inverted: '0' for a set low bit, '1' for a clear one.
    {0, 3, 0, TVKRMD_CVT_SUCCESS, "  1"},
    {1, 3, 0, TVKRMD_CVT_SUCCESS, "  0"},
    {2, 1, 0, TVKRMD_CVT_SUCCESS, "1"},
    {0xFFFFFFFFu, 1, 0, TVKRMD_CVT_SUCCESS, "0"},
    // Word form; a field too narrow for the word overflows with asterisks.
    {1, 4, kWord, TVKRMD_CVT_SUCCESS, "TRUE"},
    {2, 6, kWord, TVKRMD_CVT_SUCCESS, "  TRUE"},
    {0, 5, kWord, TVKRMD_CVT_SUCCESS, "FALSE"},
    {0, 7, kWord, TVKRMD_CVT_SUCCESS, "  FALSE"},
    {1, 3, kWord, TVKRMD_CVT_OUTPUT_OVERFLOW, "***"},
    {0, 4, kWord, TVKRMD_CVT_OUTPUT_OVERFLOW, "****"},
    {0, 1, kWord, TVKRMD_CVT_OUTPUT_OVERFLOW, "*"},
    // The letter form wins when both forms are asked for.
    {1, 5, kLetter | kWord, TVKRMD_CVT_SUCCESS, "    T"},
    // Nonzero flags naming no form are refused, like negative flags.
    {1, 2, kAnyNonzero, TVKRMD_CVT_INVALID_FLAGS, nullptr},
    {1, 2, 0x10, TVKRMD_CVT_INVALID_FLAGS, nullptr},
    {1, 2, 0x80000000u | kLetter, TVKRMD_CVT_INVALID_FLAGS, nullptr},
    {1, 0, 0x80000000u, TVKRMD_CVT_SUCCESS, ""},
};

TEST(BooleanToText, TableThroughBothEntries) {
    for (const auto &c : kOutput) {
        std::string what = "value " + std::to_string(c.value) + " w " + std::to_string(c.width) + " flags " +
                           std::to_string(c.flags);
        GuardedField narrow(c.width);
        EXPECT_EQ(cvt_boolean_to_text(static_cast<int32_t>(c.value), c.width, c.flags, narrow.data()), c.rc) << what;
        // The 64-bit entry sees the same value sign-extended, as a LOGICAL*8 holds it.
        uint64_t wide_value = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c.value)));
        GuardedField wide(c.width);
        EXPECT_EQ(cvt_boolean64_to_text(static_cast<uint32_t>(wide_value), static_cast<uint32_t>(wide_value >> 32),
                                        c.width, c.flags, wide.data()),
                  c.rc)
            << what;
        for (const GuardedField *f : {&narrow, &wide}) {
            EXPECT_TRUE(f->guards_intact()) << what;
            EXPECT_EQ(f->text(), c.expected ? std::string(c.expected) : f->unwritten()) << what;
        }
    }
}

TEST(BooleanToText, SixtyFourBitValueUsesBothWords) {
    // Only the high word set: nonzero for the any-nonzero mode and the word
    // form, but the low bit is clear.
    struct Case {
        uint32_t flags;
        const char *expected;
    } cases[] = {{kLetter, "F"}, {kLetter | kAnyNonzero, "T"}, {kWord, "TRUE"}, {0, "1"}};
    for (const auto &c : cases) {
        char field[8];
        int32_t width = static_cast<int32_t>(std::strlen(c.expected));
        EXPECT_EQ(cvt_boolean64_to_text(0, 1, width, c.flags, field), TVKRMD_CVT_SUCCESS) << c.flags;
        EXPECT_EQ(std::string(field, static_cast<size_t>(width)), c.expected) << c.flags;
    }
    char field[2] = {'#', '#'};
    EXPECT_EQ(cvt_boolean64_to_text(1, 0, -1, kLetter, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(cvt_boolean_to_text(1, -2, 0, field), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(std::string(field, 2), "##");
}

struct InputCase {
    std::string text;
    uint32_t flags;
    uint32_t rc;
    int32_t value;
};

const InputCase kInput[] = {
    // compiler: L fields read by gfortran
    {".T.", kLetter, TVKRMD_CVT_SUCCESS, -1},
    {" f", kLetter, TVKRMD_CVT_SUCCESS, 0},
    {".TRUE.", kLetter, TVKRMD_CVT_SUCCESS, -1},
    {"true", kLetter, TVKRMD_CVT_SUCCESS, -1},
    {"Fred", kLetter, TVKRMD_CVT_SUCCESS, 0},
    {".", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    {"X", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    // An all-blank field is false here (gfortran refuses it).
    {"   ", kLetter, TVKRMD_CVT_SUCCESS, 0},
    // The letter right after the period decides; nothing after the decision is read.
    {"  .f", kLetter, TVKRMD_CVT_SUCCESS, 0},
    {"Tuesday", kLetter, TVKRMD_CVT_SUCCESS, -1},
    {".T\xff", kLetter, TVKRMD_CVT_SUCCESS, -1},
    {". T", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    {"..T", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    {"1", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    {"u", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    // Tabs are skipped only with the tab flag.
    {"\tT", kLetter, TVKRMD_CVT_NO_LOGICAL, 0},
    {"\tT", kLetter | TVKRMD_CVT_IN_SKIP_TABS, TVKRMD_CVT_SUCCESS, -1},
    // The blank-mode flags that input editing adds change nothing.
    {" .t", kLetter | TVKRMD_CVT_IN_BLANKS_ZERO, TVKRMD_CVT_SUCCESS, -1},
    {"T", kWord, TVKRMD_CVT_SUCCESS, -1},
    // Digit form: '0' reads as 1, '1' as 0.
    {"0", 0, TVKRMD_CVT_SUCCESS, 1},
    {"  1", 0, TVKRMD_CVT_SUCCESS, 0},
    {"   ", 0, TVKRMD_CVT_NO_LOGICAL, 0},
    {"T", 0, TVKRMD_CVT_NO_LOGICAL, 0},
    {"2", 0, TVKRMD_CVT_NO_LOGICAL, 0},
    // Flags naming no form read nothing; negative flags are refused.
    {"T", TVKRMD_CVT_IN_BLANKS_NULL, TVKRMD_CVT_SUCCESS, 0},
    {"T", 0x80000000u | kLetter, TVKRMD_CVT_INVALID_FLAGS, 0},
    {"", 0x80000000u, TVKRMD_CVT_SUCCESS, 0},
};

TEST(TextToBoolean, TableThroughBothEntries) {
    for (const auto &c : kInput) {
        auto length = static_cast<int32_t>(c.text.size());
        int32_t narrow = 0x5A5A5A5A;
        EXPECT_EQ(cvt_text_to_boolean(c.text.data(), length, c.flags, &narrow), c.rc) << "'" << c.text << "'";
        EXPECT_EQ(narrow, c.value) << "'" << c.text << "'";
        // The 64-bit entry stores the same 32-bit value in both words.
        uint32_t words[2] = {0xA5A5A5A5u, 0xA5A5A5A5u};
        EXPECT_EQ(cvt_text_to_boolean64(c.text.data(), length, c.flags, reinterpret_cast<int64_t *>(words)), c.rc)
            << "'" << c.text << "'";
        EXPECT_EQ(words[0], static_cast<uint32_t>(c.value)) << "'" << c.text << "'";
        EXPECT_EQ(words[1], static_cast<uint32_t>(c.value)) << "'" << c.text << "'";
    }
    int32_t result = 3;
    EXPECT_EQ(cvt_text_to_boolean("T", -1, kLetter, &result), TVKRMD_CVT_INVALID_LENGTH);
    EXPECT_EQ(result, 0);
}

TEST(LogicalRoundTrip, EachFormReadsBackItsOwnOutput) {
    for (int32_t value : {0, 1, -1, 2}) {
        char field[5];
        int32_t back = 99;
        ASSERT_EQ(cvt_boolean_to_text(value, 5, 0, field), TVKRMD_CVT_SUCCESS);
        ASSERT_EQ(cvt_text_to_boolean(field, 5, 0, &back), TVKRMD_CVT_SUCCESS);
        EXPECT_EQ(back & 1, value & 1) << value;
        for (uint32_t flags : {kLetter, kWord}) {
            ASSERT_EQ(cvt_boolean_to_text(value, 5, flags, field), TVKRMD_CVT_SUCCESS);
            ASSERT_EQ(cvt_text_to_boolean(field, 5, kLetter, &back), TVKRMD_CVT_SUCCESS);
            bool truth = flags == kWord ? value != 0 : (value & 1) != 0;
            EXPECT_EQ(back, truth ? -1 : 0) << value << " flags " << flags;
        }
    }
}

}  // namespace
