// Values accepted by list-directed READ and what the items receive: the
// separators, null values, repeat counts, slashes, every logical form,
// strings and complex values. Where gfortran accepts the same input the
// expected values are the ones it stores (checked with gfortran 12).
#include <gtest/gtest.h>

#include "lis_harness.hpp"

namespace {

using tvkrmd::test::ListFile;

struct Case {
    const char *input;  // the file's bytes
    const char *items;
    const char *expected;
};

void run_cases(const Case *cases, size_t n, bool standard) {
    for (size_t i = 0; i < n; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string("input <") + c.input + "> items " + c.items);
        ListFile file(c.input, standard);
        auto r = file.read(c.items);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.values, c.expected);
    }
}

// Integers: separators, nulls, repeat counts and slashes (gfortran agrees
// on every row).
TEST(ListValues, SeparatorsNullsRepeatsAndSlash) {
    static const Case cases[] = {
        {"1 2 3\n", "i4 i4 i4", "1 | 2 | 3"},
        {"1,2,3\n", "i4 i4 i4", "1 | 2 | 3"},
        {" 1\t2 ,  3 \n", "i4 i4 i4", "1 | 2 | 3"},
        {"1,,3,4\n", "i4 i4 i4 i4", "1 | -7 | 3 | 4"},
        {"1, ,3,4\n", "i4 i4 i4 i4", "1 | -7 | 3 | 4"},
        {",5 6 7\n", "i4 i4 i4 i4", "-7 | 5 | 6 | 7"},
        {"3*7 8\n", "i4 i4 i4 i4", "7 | 7 | 7 | 8"},
        {"2* 5 6\n", "i4 i4 i4 i4", "-7 | -7 | 5 | 6"},
        {"2*,5 6\n", "i4 i4 i4 i4", "-7 | -7 | 5 | 6"},
        {"1 2 /\n", "i4 i4 i4 i4", "1 | 2 | -7 | -7"},
        {"1 2 / 9\n", "i4 i4 i4 i4", "1 | 2 | -7 | -7"},
        {"1 2/\n", "i4 i4 i4 i4", "1 | 2 | -7 | -7"},
        {"1,2,3,4,\n", "i4 i4 i4 i4", "1 | 2 | 3 | 4"},
        {"1 2 3 4 abc\n", "i4 i4 i4 i4", "1 | 2 | 3 | 4"},
        {"2*3 4 5\n", "i4x3 i4", "3 3 4 | 5"},
        {"5*9\n", "i4x2 i4x2", "9 9 | 9 9"},
        {"1 2 3 4 5 6\n", "i4x2 i4x3", "1 2 | 3 4 5"},
        {"1 /\n", "i4x3", "1 -7 -7"},
        // Record ends are separators; a comma that begins the next record
        // belongs to the value before the record end.
        {"1\n,3 4\n", "i4 i4 i4", "1 | 3 | 4"},
        {"1,\n,3\n", "i4 i4 i4", "1 | -7 | 3"},
        {"1\n\n\n  2\n3\n", "i4 i4 i4", "1 | 2 | 3"},
        {"1\n  ,  ,3\n", "i4 i4 i4", "1 | -7 | 3"},
        {"2*\n5\n", "i4 i4 i4", "-7 | -7 | 5"},
        {"1 2 3\r\n", "i4 i4 i4", "1 | 2 | 3"},
        {"7", "i4", "7"},
    };
    run_cases(cases, std::size(cases), false);
}

// Every logical form (gfortran agrees).
TEST(ListValues, LogicalForms) {
    static const Case cases[] = {
        {"T F\n", "l4 l4", "-1 | 0"},
        {".TRUE. .false.\n", "l4 l4", "-1 | 0"},
        {".T .F\n", "l4 l4", "-1 | 0"},
        {"t f\n", "l4 l4", "-1 | 0"},
        {"true false\n", "l4 l4", "-1 | 0"},
        {".t. .f.\n", "l4 l4", "-1 | 0"},
        {"Fred Tom\n", "l4 l4", "0 | -1"},
        {"Txyz,F\n", "l4 l4", "-1 | 0"},
        {"2*T\n", "l4 l4", "-1 | -1"},
        {"T/\n", "l4 l4", "-1 | -7"},
        {"T F T F\n", "l1 l2 l4 l8", "-1 | 0 | -1 | 0"},
    };
    run_cases(cases, std::size(cases), false);
}

// CHARACTER items: quoted strings everywhere, undelimited strings in
// standard-conforming mode (gfortran agrees on every row).
TEST(ListValues, StringsInStandardMode) {
    static const Case cases[] = {
        {"abc def\n", "a6 a6", "[abc   ] | [def   ]"},
        {"'it''s' x\n", "a6 a6", "[it's  ] | [x     ]"},
        {"Fred T\n", "a6 a6", "[Fred  ] | [T     ]"},
        {".TRUE. 1\n", "a6 a6", "[.TRUE.] | [1     ]"},
        {"abcdefghij x\n", "a6 a6", "[abcdef] | [x     ]"},
        {"12 34\n", "a6 a6", "[12    ] | [34    ]"},
        {"2*xy\n", "a6 a6", "[xy    ] | [xy    ]"},
        {"3*\n", "a6 a6", "[------] | [------]"},
        {"(1,2) x\n", "a6 a6", "[(1    ] | [2)    ]"},
        {"a/b c\n", "a6 a6", "[a     ] | [------]"},
        {"'a,b' \"q\"\"r\"\n", "a6 a6", "[a,b   ] | [q\"r   ]"},
        {"ab'c d\n", "a6 a6", "[ab'c  ] | [d     ]"},
        {",x\n", "a6 a6", "[------] | [x     ]"},
        {"'abc\ndef'\n", "a12", "[abcdef      ]"},
        {"'ab''\n''cd' z\n", "a8 a1", "[ab''cd  ] | [z]"},
        {"'' x\n", "a3 a3", "[   ] | [x  ]"},
        {"'a/b' 'c d'\n", "a3 a3", "[a/b] | [c d]"},
        {"2*'it''s'\n", "a4 a4", "[it's] | [it's]"},
        {"x y z\n", "a1x3", "[x] [y] [z]"},
    };
    run_cases(cases, std::size(cases), true);
}

// Outside standard-conforming mode only quoted strings are character values.
TEST(ListValues, QuotedStringsOutsideStandardMode) {
    static const Case cases[] = {
        {"'abc' \"def\"\n", "a3 a3", "[abc] | [def]"},
        {"'it''s',,'x'\n", "a4 a4 a4", "[it's] | [----] | [x   ]"},
        {"3*'ab'\n", "a2 a2 a2", "[ab] | [ab] | [ab]"},
    };
    run_cases(cases, std::size(cases), false);
}

TEST(ListValues, Reals) {
    static const Case cases[] = {
        // gfortran agrees on these rows.
        {"1 2\n", "r8 r8", "1 | 2"},
        {".5 -.5\n", "r8 r8", "0.5 | -0.5"},
        {"1e2 1d2\n", "r8 r8", "100 | 100"},
        {"1q2 1E+2\n", "r8 r8", "100 | 100"},
        {"1.5-3 1+2\n", "r8 r8", "0.0015 | 100"},
        {"1e-400 1\n", "r8 r8", "0 | 1"},
        {"3.14159265358979323846264338327950288 1\n", "r8 r8", "3.1415926535897931 | 1"},
        {"NaN Infinity\n", "r8 r8", "nan | inf"},
        {"-Infinity 2*0.25\n", "r8 r8 r4", "-inf | 0.25 | 0.25"},
        {"0.1 0.1\n", "r4 r8", "0.100000001 | 0.10000000000000001"},
        {"1.17549435E-38 3.40282347E+38\n", "r4 r4", "1.17549435e-38 | 3.40282347e+38"},
        {"4.9406564584124654E-324\n", "r8", "4.9406564584124654e-324"},
        // A logical constant: 0.0 for false, -1.0 for true (gfortran refuses).
        {"T .FALSE. F\n", "r8 r8 r4", "-1 | 0 | 0"},
        // A token that begins like a number but is a logical constant, and
        // numbers ended by a separator, a slash or the record end.
        {".t. .5,-1.5/ 9\n", "r8 r8 r8 r8", "-1 | 0.5 | -1.5 | -7"},
        {"+7.\n2.5e1\n", "r8 r8", "7 | 25"},
    };
    run_cases(cases, std::size(cases), false);
}

// Complex values, with blanks and record ends around the parts (gfortran
// agrees).
TEST(ListValues, Complex) {
    static const Case cases[] = {
        {"(1.5,2.0) 3\n", "z16 r8", "(1.5,2) | 3"},
        {"( 1.5 , 2.0 ) 3\n", "z16 r8", "(1.5,2) | 3"},
        {"(1.5,\n 2.5)\n", "z8", "(1.5,2.5)"},
        {"(\n1\n,\n-2\n)\n", "z16", "(1,-2)"},
        {"2*(1,2) (3,4)\n", "z8x2 z8", "(1,2) (1,2) | (3,4)"},
        {"(1,2),,(5,6)\n", "z8 z8 z8", "(1,2) | (-7,-7) | (5,6)"},
        {"(1.5e3,-.25d0)/\n", "z16 z16", "(1500,-0.25) | (-7,-7)"},
    };
    run_cases(cases, std::size(cases), false);
}

}  // namespace
