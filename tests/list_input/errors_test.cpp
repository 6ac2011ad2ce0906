// Inputs list-directed READ refuses, each with its error number, and what
// the items hold afterwards: the items before the failing one keep their new
// values, the failing one what its conversion left.
#include <gtest/gtest.h>

#include <string>

#include "lis_harness.hpp"

namespace {

using tvkrmd::test::ListFile;

struct Refused {
    const char *input;
    const char *items;
    int error;
    const char *expected;  // the items after the failed READ
};

void run_refused(const Refused *cases, size_t n, bool standard) {
    for (size_t i = 0; i < n; ++i) {
        const Refused &c = cases[i];
        SCOPED_TRACE(std::string("input <") + c.input + "> items " + c.items);
        ListFile file(c.input, standard);
        auto r = file.read(c.items);
        EXPECT_EQ(r.result, c.error);
        EXPECT_EQ(r.values, c.expected);
    }
}

// "list-directed I/O syntax error" (59). gfortran refuses every one of these
// inputs as well.
TEST(ListErrors, SyntaxErrors) {
    static const Refused cases[] = {
        {"1.2.3\n", "r8", 59, "-7"},
        {"1E2E3\n", "r8", 59, "-7"},
        {"1.2.3\n", "i4", 59, "-7"},
        {"E5\n", "r8", 59, "-7"},
        {"0x10\n", "r8", 59, "-7"},
        {"abc\n", "i4", 59, "-7"},
        {"12a 3\n", "i4 i4", 59, "-7 | -7"},
        {"0*5 1\n", "i4 i4", 59, "-7 | -7"},
        {"+3*5\n", "i4 i4", 59, "-7 | -7"},
        {"1*2*3\n", "i4 i4", 59, "-7 | -7"},
        {"*5\n", "i4", 59, "-7"},
        {"1.5*2\n", "r8", 59, "-7"},
        {"2.5) 1\n", "r8 r8", 59, "-7 | -7"},
        {"2.5x 1\n", "r8 r8", 59, "-7 | -7"},
        {"1.5e5e 1\n", "r8 r8", 59, "-7 | -7"},
        {"1 2 3 4)\n", "i4 i4 i4 i4", 59, "1 | 2 | 3 | -7"},
        {")\n", "i4", 59, "-7"},
        {"(1.5 2.0) 3\n", "z16 r8", 59, "(-7,-7) | -7"},
        {"(1.5,2.0 3\n", "z16 r8", 59, "(-7,-7) | -7"},
        {"(,2) 3\n", "z16 r8", 59, "(-7,-7) | -7"},
        {"((1,2),3) 3\n", "z16 r8", 59, "(-7,-7) | -7"},
        {"(1*2,3)\n", "z16", 59, "(-7,-7)"},
        {"(T,F)\n", "z16", 59, "(-7,-7)"},
        {"(1,2)x\n", "z16", 59, "(-7,-7)"},
        {"'abc'def x\n", "a6 a6", 59, "[------] | [------]"},
    };
    run_refused(cases, std::size(cases), false);
}

// Outside standard-conforming mode a CHARACTER item takes only a quoted
// string.
TEST(ListErrors, UnquotedTextForCharacterOutsideStandardMode) {
    static const Refused cases[] = {
        {"abc\n", "a4", 59, "[----]"},
        {"T\n", "a4", 59, "[----]"},
        {"12\n", "a4", 59, "[----]"},
        {"(1,2)\n", "a4", 59, "[----]"},
        {"'ok' no\n", "a4 a4", 59, "[ok  ] | [----]"},
    };
    run_refused(cases, std::size(cases), false);
}

// "input conversion error" (64): well-formed values the item cannot take.
// A value outside an integer item's range stores 0.
TEST(ListErrors, ConversionErrors) {
    static const Refused cases[] = {
        {"2147483648\n", "i4", 64, "0"},
        {"-2147483649\n", "i4", 64, "0"},
        {"9223372036854775808\n", "i8", 64, "0"},
        {"128\n", "i1", 64, "0"},
        {"-129\n", "i1", 64, "0"},
        {"32768\n", "i2", 64, "0"},
        {"256\n", "u1", 64, "0"},
        {"65536\n", "u2", 64, "0"},
        {"-1\n", "u4", 64, "0"},
        {"18446744073709551616\n", "u8", 64, "0"},
        {"+-5\n", "i4", 64, "0"},
        {"1+2\n", "i4", 64, "0"},
        {"99999999999*1\n", "i4", 64, "-7"},
        {"'5'\n", "i4", 64, "-7"},
        {"(1,2)\n", "i4", 64, "-7"},
        {"T\n", "u4", 64, "0"},
        {"1.5\n", "z8", 64, "(-7,-7)"},
        {"'1'\n", "r8", 64, "-7"},
        {"'abc'\n", "l4", 64, "0"},
        {"1e400\n", "r8", 64, "inf"},
        {"1e39\n", "r4", 64, "inf"},
        {"Nonsense\n", "r8", 64, "0"},
        {"1e999\n", "i4", 64, "-7"},
        {"2*(1,2)\n", "z8 r8", 64, "(1,2) | -7"},
    };
    run_refused(cases, std::size(cases), false);
}

// Reals other than the IEEE formats have no reader: "format/variable-type
// mismatch" (61).
TEST(ListErrors, RealsWithoutReader) {
    static const Refused cases[] = {
        {"1.5\n", "f4", 61, "fffffff9"},
        {"1.5\n", "q16", 61, "0000000000000000fffffffffffffff9"},
        {"(1,2)\n", "zf8", 61, "fffffffffffffff9"},
    };
    run_refused(cases, std::size(cases), false);
}

// Joins pieces of an input (keeps long inputs readable).
std::string join(std::initializer_list<std::string> pieces) {
    std::string out;
    for (const auto &p : pieces) out += p;
    return out;
}

// A value of more than 2048 characters is a syntax error, refused before
// anything is stored; 2048 characters are accepted.
TEST(ListErrors, ValueLengthLimit) {
    const std::string x2048(2048, 'x');
    const std::string unchanged_text = join({"[", std::string(2048, '-'), "]"});
    struct LengthCase {
        std::string input;
        const char *items;
        int error;
        std::string expected;
    } cases[] = {
        {join({"'", x2048, "'\n"}), "a2048", 0, join({"[", x2048, "]"})},
        {join({"'", x2048, "x'\n"}), "a2048", 59, unchanged_text},
        {join({"'", std::string(1000, 'x'), "\n", std::string(1049, 'x'), "'\n"}), "a2048", 59, unchanged_text},
        {join({"'", std::string(2047, 'x'), "'''\n"}), "a2048", 0, join({"[", std::string(2047, 'x'), "']"})},
        {join({"'", x2048, "'''\n"}), "a2048", 59, unchanged_text},
        {join({x2048, "x\n"}), "a2048", 59, unchanged_text},
        {join({std::string(2048, '1'), "\n"}), "r8", 64, "inf"},
        {join({std::string(2049, '1'), "\n"}), "r8", 59, "-7"},
        {join({"(", std::string(1024, '1'), ",", std::string(1025, '2'), ")\n"}), "z16", 59, "(-7,-7)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.size());
        ListFile file(c.input, true);
        auto r = file.read(c.items);
        EXPECT_EQ(r.result, c.error);
        EXPECT_EQ(r.values, c.expected);
    }
}

}  // namespace
