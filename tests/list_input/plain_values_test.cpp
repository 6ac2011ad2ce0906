// Plain numbers into signed integer and REAL*8 items are read in one pass
// over their bytes when they lie in the current record and a blank, comma,
// slash or the record end follows; everything else takes the general scan.
// These tables hold the edges between the two: values that end exactly at a
// record end (in records shorter and longer than a machine word), signs
// alone, digit runs around 8, 18 and 19 digits, the limits of every signed
// integer width, leading zeros, tabs and slashes after a value. Where
// gfortran accepts the input the expected values are the ones it stores
// (checked with gfortran 12); rows it refuses say so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lis_harness.hpp"

namespace {

using tvkrmd::test::ListFile;
using tvkrmd::test::read_internal;

struct Case {
    const char *input;
    const char *items;
    int error;  // 0, or the error number of the READ
    const char *expected;
};

void run_cases(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("input <") + c.input + "> items " + c.items);
        ListFile file(c.input);
        auto r = file.read(c.items);
        EXPECT_EQ(r.result, c.error);
        EXPECT_EQ(r.values, c.expected);
    }
}

TEST(ListPlainValues, ValuesEndingAtTheRecordEnd) {
    static const Case cases[] = {
        {"7\n", "i4", 0, "7"},
        {"-7", "i4", 0, "-7"},
        {"1234567\n", "i4", 0, "1234567"},
        {"12345678\n", "i4", 0, "12345678"},
        {" 1234567\n", "i4", 0, "1234567"},
        {"1 -2345678\n", "i4 i4", 0, "1 | -2345678"},
        {"123456789\n", "i4", 0, "123456789"},
        {"1       -2\n", "i4 i4", 0, "1 | -2"},
        {"-1\n2\n", "i4 i4", 0, "-1 | 2"},
        {"1 ,\n2\n", "i4 i4", 0, "1 | 2"},
        {"1 2\n3\n", "i2x3", 0, "1 2 3"},
        {"1.5\n-2.5e1", "r8 r8", 0, "1.5 | -25"},
        {"       .25\n", "r8", 0, "0.25"},
    };
    run_cases(cases, std::size(cases));
}

TEST(ListPlainValues, SeparatorsAfterAValue) {
    static const Case cases[] = {
        {"5\t6\n", "i4 i4", 0, "5 | 6"},
        {"5\t\t 6\t\n", "i8 i8", 0, "5 | 6"},
        {"5/ 6\n", "i4 i4", 0, "5 | -7"},
        {"5,/6\n", "i4 i4", 0, "5 | -7"},
        {"1 ,  2\n", "i4 i4", 0, "1 | 2"},
        {"1,2,,4\n", "i4 i4 i4 i4", 0, "1 | 2 | -7 | 4"},
        {"1,2/\n", "i2x3", 0, "1 2 -7"},
        {"1.5\t2\n", "r8 r8", 0, "1.5 | 2"},
        {"1.5/ 2\n", "r8 r8", 0, "1.5 | -7"},
        {"-.5,2\n", "r8 r8", 0, "-0.5 | 2"},
        {"2*3 4\n", "i4 i4 i4", 0, "3 | 3 | 4"},
        {"1 2*3 4\n", "i8x4", 0, "1 3 3 4"},
        {"2*1.5 4\n", "r8 r8 r8", 0, "1.5 | 1.5 | 4"},
        {"12*\n", "i4 i4", 0, "-7 | -7"},
        // Characters that do not end a value (gfortran refuses these too).
        {"12) 3\n", "i4 i4", 59, "-7 | -7"},
        {"5( 3\n", "i4 i4", 59, "-7 | -7"},
        {"12a\n", "i8", 59, "-7"},
        {"1.5( 3\n", "r8 r8", 59, "-7 | -7"},
    };
    run_cases(cases, std::size(cases));
}

// Exponents of many digits, too large or too small for any real (gfortran
// stores Infinity and 0 without an error).
TEST(ListPlainValues, ExponentsOfManyDigits) {
    static const Case cases[] = {
        {"1e12345678901234567890 2\n", "r8 r8", 64, "inf | -7"},
        {"1e-12345678901234567890 2\n", "r8 r8", 0, "0 | 2"},
        {"-1d000000000000000000000000001 2\n", "r8 r8", 0, "-10 | 2"},
    };
    run_cases(cases, std::size(cases));
}

// A sign alone, or a sign that a separator follows, is an empty number and
// reads as zero, as an I or F field of that text does (gfortran refuses).
TEST(ListPlainValues, SignAlone) {
    static const Case cases[] = {
        {"+ 2\n", "i4 i4", 0, "0 | 2"},
        {"+,-/ 9\n", "i4 i4 i4", 0, "0 | 0 | -7"},
        {"-\n", "i8", 0, "0"},
        {"1 -", "i4 i4", 0, "1 | 0"},
        {"+,-\t.\n", "r8 r8 r8", 0, "0 | 0 | 0"},
        {"+-5\n", "i4", 64, "0"},
    };
    run_cases(cases, std::size(cases));
}

// The limits of every signed width, 10- and 11-digit values, and the 18- and
// 19-digit runs either side of the one-pass conversion (gfortran agrees on
// the values; it also refuses the rows with an error, with its own number).
TEST(ListPlainValues, IntegerWidthsAndDigitCounts) {
    static const Case cases[] = {
        {"127 -128\n", "i1 i1", 0, "127 | -128"},
        {"128 1\n", "i1 i1", 64, "0 | -7"},
        {"-129 1\n", "i1 i1", 64, "0 | -7"},
        {"32767 -32768\n", "i2 i2", 0, "32767 | -32768"},
        {"32768 1\n", "i2 i2", 64, "0 | -7"},
        {"-32769 1\n", "i2 i2", 64, "0 | -7"},
        {"2147483647 -2147483648\n", "i4 i4", 0, "2147483647 | -2147483648"},
        {"2147483648 1\n", "i4 i4", 64, "0 | -7"},
        {"-2147483649 1\n", "i4 i4", 64, "0 | -7"},
        {"9999999999 1\n", "i4 i4", 64, "0 | -7"},
        {"99999999999 1\n", "i4 i4", 64, "0 | -7"},
        {"9999999999 -99999999999\n", "i8 i8", 0, "9999999999 | -99999999999"},
        {"2147483648 -2147483649\n", "i8 i8", 0, "2147483648 | -2147483649"},
        {"123456789012345678 1234567890123456789\n", "i8 i8", 0, "123456789012345678 | 1234567890123456789"},
        {"9223372036854775807 -9223372036854775808\n", "i8 i8", 0, "9223372036854775807 | -9223372036854775808"},
        {"9223372036854775808 1\n", "i8 i8", 64, "0 | -7"},
        {"-999999999999999999 1\n", "i8 i4", 0, "-999999999999999999 | 1"},
        {"123456789012345678 1\n", "i4 i4", 64, "0 | -7"},
    };
    run_cases(cases, std::size(cases));
}

TEST(ListPlainValues, LeadingZeros) {
    static const Case cases[] = {
        {"0000000042 -0000000001\n", "i4 i4", 0, "42 | -1"},
        {"000000000000000000001 2\n", "i1 i1", 0, "1 | 2"},
        {"-000000000000000128 +00000127\n", "i1 i1", 0, "-128 | 127"},
        {"00000000 -0\n", "i2 i8", 0, "0 | 0"},
        {"0000000000000000002147483647\n", "i4", 0, "2147483647"},
        {"00000000000000000000000000128\n", "i1", 64, "0"},
    };
    run_cases(cases, std::size(cases));
}

// Internal records are the user's storage: a value that ends at a record
// end is read without looking past the record, in records shorter and
// longer than eight characters.
TEST(ListPlainValues, InternalRecords) {
    struct InternalCase {
        std::vector<std::string> records;
        const char *items;
        const char *expected;
    };
    const InternalCase cases[] = {
        {{"7"}, "i4", "7"},
        {{"-1234567"}, "i4", "-1234567"},
        {{"12345678"}, "i4", "12345678"},
        {{"  -12345"}, "i8", "-12345"},
        {{"1 2", "3"}, "i4 i4 i4", "1 | 2 | 3"},
        {{"1 -", "2"}, "i4 i4", "1 | 0"},
        {{"      1.5", "-2"}, "r8 r8", "1.5 | -2"},
        {{"1,", ",3"}, "i4 i4 i4", "1 | -7 | 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.records[0]);
        auto r = read_internal(c.records, c.items);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.values, c.expected);
    }
}

}  // namespace
