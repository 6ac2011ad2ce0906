// Conversions of list-directed values into every item type: integers by I
// editing over their whole range, real values truncated toward zero into
// integer and logical items (with the x87 rule for values out of range),
// logical constants into integers and reals, quoted strings into logicals.
#include <gtest/gtest.h>

#include "lis_harness.hpp"

namespace {

using tvkrmd::test::ListFile;

struct Case {
    const char *input;
    const char *items;
    const char *expected;
};

void run_cases(const Case *cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("input <") + c.input + "> items " + c.items);
        ListFile file(c.input);
        auto r = file.read(c.items);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.values, c.expected);
    }
}

// The limits of every integer width (gfortran agrees for the signed types).
TEST(ListConversions, IntegersOverTheirRange) {
    static const Case cases[] = {
        {"127 -128\n", "i1 i1", "127 | -128"},
        {"255 0\n", "u1 u1", "255 | 0"},
        {"32767 -32768\n", "i2 i2", "32767 | -32768"},
        {"65535\n", "u2", "65535"},
        {"2147483647 -2147483648 +12\n", "i4 i4 i4", "2147483647 | -2147483648 | 12"},
        {"4294967295\n", "u4", "4294967295"},
        {"9223372036854775807 -9223372036854775808\n", "i8 i8", "9223372036854775807 | -9223372036854775808"},
        {"18446744073709551615\n", "u8", "18446744073709551615"},
        {"000000000000000000000000000042 -0\n", "i4 i4", "42 | 0"},
    };
    run_cases(cases, std::size(cases));
}

// Signed integer tokens are converted while they are scanned when they are
// a sign and up to 18 digits; longer ones, and tokens that go on, take the
// general path. Both must agree at the edges.
TEST(ListConversions, IntegerTokensAtTheEdgesOfTheScan) {
    static const Case cases[] = {
        {"999999999999999999 -999999999999999999\n", "i8 i8", "999999999999999999 | -999999999999999999"},
        {"1000000000000000000 +0000000000000000001\n", "i8 i8", "1000000000000000000 | 1"},
        {"12,-3\t+4/ 9\n", "i4 i4 i4 i4", "12 | -3 | 4 | -7"},
        {"2*5 6\n", "i4 i4 i4", "5 | 5 | 6"},
        {"7 2.5 -8e1\n", "i2 i4 i8", "7 | 2 | -80"},
        {"-12\n34\n", "i4 i4", "-12 | 34"},
    };
    run_cases(cases, std::size(cases));
}

// A value with a point or an exponent is read as a REAL*8 and truncated
// toward zero. Items of up to 4 bytes convert at 32 bits, 8-byte items at 64
// bits; a NaN or a value outside that range gives the integer indefinite
// value (the minimum of the conversion width) and the item keeps the low
// bytes of the result.
TEST(ListConversions, RealValuesTruncatedIntoIntegers) {
    static const Case cases[] = {
        {"2.9 -2.9 1e3 -0.5\n", "i4 i4 i4 i4", "2 | -2 | 1000 | 0"},
        {"2147483647.9 -2147483648.9\n", "i4 i4", "2147483647 | -2147483648"},
        {"2147483648.0 -2147483649.0\n", "i4 i4", "-2147483648 | -2147483648"},
        {"3e9 NaN -Infinity\n", "i4 i4 i4", "-2147483648 | -2147483648 | -2147483648"},
        {"300.7 -129.5 1e10\n", "i1 i1 i1", "44 | 127 | 0"},
        {"70000.5 1e10\n", "i2 i2", "4464 | 0"},
        {"9.2233720368547748E18 -9.2233720368547758E18\n", "i8 i8", "9223372036854774784 | -9223372036854775808"},
        {"1e19 NaN\n", "i8 i8", "-9223372036854775808 | -9223372036854775808"},
        {"4e9 3e9\n", "u4 u4", "2147483648 | 2147483648"},
        {"1e19 12.5\n", "u8 u8", "9223372036854775808 | 12"},
        {"255.9 2.5e2\n", "u1 u2", "255 | 250"},
    };
    run_cases(cases, std::size(cases));
}

// Logical items: logical constants by L editing (true is all bits set),
// numbers truncated like reals, a quoted string read as an INTEGER*4.
TEST(ListConversions, LogicalItems) {
    static const Case cases[] = {
        {"1 0 2.7\n", "l4 l4 l4", "1 | 0 | 2"},
        {"'5' '-1' ' 7'\n", "l4 l1 l8", "5 | -1 | 7"},
        {"T T\n", "l8 l1", "-1 | -1"},
        {"NaN 1e10\n", "l4 l2", "-2147483648 | 0"},
    };
    run_cases(cases, std::size(cases));
}

// The second type codes of LOGICAL*4 and of the complex types read like the first.
TEST(ListConversions, SecondTypeCodes) {
    static const Case cases[] = {
        {"T (1,2) (3.5,-4)\n", "l4alt z8alt z16alt", "-1 | (1,2) | (3.5,-4)"},
    };
    run_cases(cases, std::size(cases));
}

// A sign or a point alone is an empty number and reads as zero, as an I or
// F field of that text does (gfortran refuses these tokens).
TEST(ListConversions, SignOrPointAloneReadsAsZero) {
    static const Case cases[] = {
        {"+ - .\n", "i4 i4 i4", "0 | 0 | 0"},
        {"+ - .\n", "r8 r8 r8", "0 | 0 | 0"},
    };
    run_cases(cases, std::size(cases));
}

// Logical constants into signed integers (true is all bits set).
TEST(ListConversions, LogicalConstantsIntoIntegers) {
    static const Case cases[] = {
        {"T F\n", "i4 i4", "-1 | 0"},
        {".TRUE. .f.\n", "i1 i8", "-1 | 0"},
        {"t\n", "i2", "-1"},
    };
    run_cases(cases, std::size(cases));
}

}  // namespace
