// ADJUSTL, ADJUSTR, TRIM, LEN_TRIM, LEN, CHAR and ICHAR. The results are
// written into buffers with guard bytes after the result length, so that a
// store past it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvkrmd/character.h"

namespace {

using AdjustEntry = void(TVKRMD_CALLEE_POPS *)(char *, int32_t, const char *, int32_t);

// Runs an entry into a result of length lr followed by guard bytes.
std::string adjusted(AdjustEntry entry, const std::string &s, int32_t lr) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    entry(buffer, lr, s.data(), static_cast<int32_t>(s.size()));
    std::string all(buffer, sizeof buffer);
    // A negative lr counts as 0, which makes the whole buffer guard area. A stray '#' would go
    // unnoticed, so the arguments must not contain one.
    EXPECT_EQ(all.find_first_not_of('#', lr > 0 ? lr : 0), std::string::npos) << "stored past the result";
    return all.substr(0, lr > 0 ? lr : 0);
}

// A short result is the first lr characters of the full adjustment. For "ABCD    " and lr 5, the
// four trailing blanks come to the front and only the A still fits, which gives "    A".
TEST(Adjust, ResultsAndShortResultLengths) {
    struct Case {
        const char *what;
        AdjustEntry entry;
        const char *s;
        int32_t lr;
        const char *expected;
    } cases[] = {
        {"adjustl", for_adjustl, "  AB", 4, "AB  "},
        {"adjustl no blanks", for_adjustl, "AB", 2, "AB"},
        {"adjustl all blanks", for_adjustl, "   ", 3, "   "},
        {"adjustl short result", for_adjustl, "  ABCD", 3, "ABC"},
        {"adjustr", for_adjustr, "AB  ", 4, "  AB"},
        {"adjustr short result", for_adjustr, "ABCD    ", 5, "    A"},
        {"adjustr shorter than blanks", for_adjustr, "AB    ", 2, "  "},
        {"adjustl empty result", for_adjustl, "  AB", 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(adjusted(c.entry, c.s, c.lr), c.expected) << c.what;
    // A result longer than the argument gets only the argument's length.
    char longer[4] = {'#', '#', '#', '#'};
    for_adjustl(longer, 4, " A", 2);
    EXPECT_EQ(std::string(longer, 4), "A ##");
}

// Both calls shift text within one buffer, so the copy direction matters. "X ABC" moves up by 4,
// and an ascending byte copy would overwrite the C at index 4 before reading it.
TEST(Adjust, ResultMayBeTheArgument) {
    char left[] = "   ABC  X";
    for_adjustl(left, 9, left, 9);
    EXPECT_STREQ(left, "ABC  X   ");
    char right[] = "X ABC    ";
    for_adjustr(right, 9, right, 9);
    EXPECT_STREQ(right, "    X ABC");
}

TEST(Trim, StoresAtMostTheResultLength) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Leading and inner blanks stay. The sixth byte must still be '#', since the unused part of
    // the result is not padded.
    EXPECT_EQ(for_trim(buffer, 16, " AB C   ", 8), 5);
    EXPECT_EQ(std::string(buffer, 6), " AB C#");
    std::memset(buffer, '#', sizeof buffer);
    // The return value is the count stored, 3, and not the trimmed length, 5.
    EXPECT_EQ(for_trim(buffer, 3, "ABCDE  ", 7), 3);
    EXPECT_EQ(std::string(buffer, 4), "ABC#");
    EXPECT_EQ(for_trim(buffer, 16, "    ", 4), 0);
}

TEST(LenTrim, CountsWithoutTrailingBlanks) {
    struct Case {
        std::string s;
        int32_t expected;
    } cases[] = {{"   ", 0}, {"", 0}, {"A", 1}, {" A ", 2}, {"ABCDEFGHIJ" + std::string(30, ' '), 10},
                 {std::string(17, 'x') + "\t ", 18}};
    // In the last case 17 letters and a tab make 18, because only the blank after the tab is
    // trimmed.
    for (const Case &c : cases)
        EXPECT_EQ(for_len_trim(c.s.data(), static_cast<int32_t>(c.s.size())), c.expected) << '"' << c.s << '"';
    EXPECT_EQ(for_len_trim("AB", -3), 0);
    EXPECT_EQ(for_length("ABC", 3), 3);
}

TEST(CharIchar, LowByteAndSignedCode) {
    char r[2] = {'#', '#'};
    int64_t big = 0x1234567841;
    // The low byte of 0x1234567841 is 0x41, 'A'; the call passes no integer size.
    for_char(r, 1, &big);
    EXPECT_EQ(r[0], 'A');
    EXPECT_EQ(r[1], '#');
    int16_t small = 200;
    for_char(r, 1, &small);
    EXPECT_EQ(static_cast<unsigned char>(r[0]), 200);
    for_char(r + 1, 0, &big);
    EXPECT_EQ(r[1], '#');
    // The code 0xC8 is 200 unsigned and comes back as 200 - 256 = -56.
    EXPECT_EQ(for_ichar("\xC8", 1), -56);
    EXPECT_EQ(for_ichar("AB", 2), 65);
    EXPECT_EQ(for_ichar(nullptr, 0), 0);
}

}  // namespace
