// Namelist READ: tables of accepted and refused input (each refusal with its
// error number), arrays with a lower bound other than 1, ranges, substrings,
// derived-type components, group skipping, the displays, and values and
// names far longer than any fixed buffer.
#include <cstdio>
#include <cstring>
#include <string>

#include "namelist/nml_support.hpp"
#include "support/child_process.hpp"

namespace tvkrmd::test {
namespace {

// Runs namelist READ on text given in the test and checks what reached memory or which error
// number came back. The usual path is: NmlUnit::open() places the text in a unit, Vars::group()
// describes the variables by address, read() fills them, and Vars::shown() turns them into one
// line. That line is compared with the line of untouched markers in which with() has replaced the
// expected fields, so a stray store into another variable also fails the test. Cases that would
// end the process or write to standard output run in a child process.
struct Point {
    int32_t k;
    float r[2];
};

// The variables of group G, each set to a marker before a READ.
struct Vars {
    int32_t i = -7;
    double x = -7;
    int32_t a[5] = {-7, -7, -7, -7, -7};  // A(0:4)
    char c[8];
    // The marker 5 differs from both results the tests expect, 0 for .false. and -1 for T, so an L
    // that was not stored is noticed.
    int32_t l = 5;
    int8_t b = -7;
    float z[2] = {-7, -7};
    Point s[2] = {{-7, {-7, -7}}, {-7, {-7, -7}}};  // S(0:1)
    uint16_t u = 7;
    Vars() { std::memset(c, '-', sizeof c); }

    // The descriptors point into this object, which must stay alive until the READ returns. The
    // bounds {0, 4, 4} give A a lower bound of 0, an upper bound of 4 and a stride of 4 bytes, so
    // A(1) is a[1].
    CallBuilder group() {
        CallBuilder g;
        g.chars("G").chars("I").ref(TVKRMD_TYPE_INT4, &i).chars("X").ref(TVKRMD_TYPE_REAL8, &x).chars("A").section(TVKRMD_TYPE_INT4, a, {{0, 4, 4}});
        g.chars("C").chars(c, 8).chars("L").ref(TVKRMD_TYPE_LOGICAL4, &l).chars("B").ref(TVKRMD_TYPE_INT1, &b).chars("Z").ref(TVKRMD_TYPE_COMPLEX8, z);
        g.chars("S").char_section(reinterpret_cast<char *>(s), sizeof(Point), {{0, 1, sizeof(Point)}});
        struct_begin(g, 2, 5);
        g.chars("K").ref(TVKRMD_TYPE_INT4, &s[0].k).chars("R").section(TVKRMD_TYPE_REAL4, s[0].r, {{1, 2, 4}});
        struct_end(g);
        g.chars("U").ref(TVKRMD_TYPE_UINT2, &u).end();
        return g;
    }
    // with() relies on this layout: one blank between fields and none inside a field that still
    // holds its marker. C has no terminator, hence the precision in %.8s.
    std::string shown() const {
        char out[400];
        std::snprintf(out, sizeof out, "I=%d X=%g A=%d,%d,%d,%d,%d C=[%.8s] L=%d B=%d Z=(%g,%g) S=%d:%g:%g,%d:%g:%g U=%u",
                      i, x, a[0], a[1], a[2], a[3], a[4], c, l, b, z[0], z[1], s[0].k, s[0].r[0], s[0].r[1],
                      s[1].k, s[1].r[0], s[1].r[1], u);
        return out;
    }
};

const std::string kUntouched = Vars().shown();

// `expected` lists the fields that differ from the markers: the shown text
// with them replaced.
std::string with(std::string shown, const std::string &field, const std::string &value) {
    // Finds the field by its name and the equals sign and replaces it up to the next blank. In
    // "I=-7 X=-7 A=...", field X starts at 5 and ends at 9, so those four characters become
    // "X=1.5". The field must exist in the text.
    const size_t at = shown.find(field + "=");
    // U is the last field, so no blank follows it and end is npos; replace() then cuts the length
    // at the end of the string.
    const size_t end = shown.find(' ', at);
    return shown.replace(at, end - at, field + "=" + value);
}

struct Accepted {
    const char *label;
    std::string input;
    bool standard;
    std::string field;  // the one field that changes
    std::string value;
};

TEST(NamelistRead, AcceptedInput) {
    // Elements not named and null values keep their marker: "2*, 9" skips A(0) and A(1) and stores
    // 9 in A(2). Strings are padded with blanks or cut to the target, so 'xyz' into C(2:3) stores
    // "xy". In the skip case, the slash inside the quotes of group H and the one after the
    // exclamation mark end nothing.
    const Accepted cases[] = {
        {"two variables in any order", " $G\r\n X = 1.5, I = 3\r\n $END\r\n", false, "I", "3"},
        {"group on one record", " $G I = 4 $END\r\n", false, "I", "4"},
        {"other group skipped", " $H\r\n I = 9\r\n $END\r\n $G\r\n I = 4\r\n $END\r\n", false, "I", "4"},
        {"names ignore case", " $g\r\n i = 2\r\n $end\r\n", false, "I", "2"},
        {"comment", " $G\r\n I = 5 ! I = 9\r\n $END\r\n", false, "I", "5"},
        {"element with lower bound 0", " $G\r\n A(1) = 7\r\n $END\r\n", false, "A", "-7,7,-7,-7,-7"},
        {"repeat count", " $G\r\n A = 3*0\r\n $END\r\n", false, "A", "0,0,0,-7,-7"},
        {"null value between commas", " $G\r\n A = 1, , 3\r\n $END\r\n", false, "A", "1,-7,3,-7,-7"},
        {"null value after =", " $G\r\n A = , 2\r\n $END\r\n", false, "A", "-7,2,-7,-7,-7"},
        {"repeated null values", " $G\r\n A = 2*, 9\r\n $END\r\n", false, "A", "-7,-7,9,-7,-7"},
        {"values from an element on", " $G\r\n A(3) = 1 2\r\n $END\r\n", false, "A", "-7,-7,-7,1,2"},
        {"range within the declared bounds", " $G\r\n A(0:1) = 2*5\r\n $END\r\n", false, "A", "5,5,-7,-7,-7"},
        {"range with bounds left out", " $G\r\n A(3:) = 8, 9\r\n $END\r\n", false, "A", "-7,-7,-7,8,9"},
        {"values over records", " $G\r\n A = 1,\r\n 2\r\n $END\r\n", false, "A", "1,2,-7,-7,-7"},
        {"quoted string", " $G\r\n C = 'it''s'\r\n $END\r\n", false, "C", "[it's    ]"},
        {"quoted string over records", " $G\r\n C = \"ab\r\n cd\"\r\n $END\r\n", false, "C", "[abcd    ]"},
        {"substring", " $G\r\n C(2:3) = 'xyz'\r\n $END\r\n", false, "C", "[-xy-----]"},
        {"empty string", " $G\r\n C = ''\r\n $END\r\n", false, "C", "[        ]"},
        {"empty string into a substring", " $G\r\n C(2:3) = \"\"\r\n $END\r\n", false, "C", "[-  -----]"},
        {"logical constant", " $G\r\n L = .false.\r\n $END\r\n", false, "L", "0"},
        {"logical word", " $G\r\n L = T\r\n $END\r\n", false, "L", "-1"},
        {"complex over records", " $G\r\n Z = (1.5,\r\n -2)\r\n $END\r\n", false, "Z", "(1.5,-2)"},
        {"lone number into complex", " $G\r\n Z = 3\r\n $END\r\n", false, "Z", "(3,0)"},
        {"exponent letters", " $G\r\n X = 2.5D2\r\n $END\r\n", false, "X", "250"},
        {"INTEGER*1 at its limit", " $G\r\n B = -128\r\n $END\r\n", false, "B", "-128"},
        {"unsigned 16-bit", " $G\r\n U = 65535\r\n $END\r\n", false, "U", "65535"},
        {"component of an element", " $G\r\n S(1)%K = 5\r\n $END\r\n", false, "S", "-7:-7:-7,5:-7:-7"},
        {"element of a component", " $G\r\n S(0)%R(2) = 4\r\n $END\r\n", false, "S", "-7:-7:4,-7:-7:-7"},
        {"standard style", "&G I=1 /\r\n", true, "I", "1"},
        {"standard style, $ group", " $G I=6 $END\r\n", true, "I", "6"},
        {"standard style, component", "&G\r\n S(0)%R = 1.5 2.5\r\n/\r\n", true, "S", "-7:1.5:2.5,-7:-7:-7"},
        {"standard style, skip and comment", "&H C='/' /\r\n&G ! /\r\n I=8\r\n/\r\n", true, "I", "8"},
        {"empty group", "&G /\r\n", true, "I", "-7"},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.label);
        NmlUnit unit;
        unit.open(c.input, {.standard = c.standard});
        Vars v;
        // A failed READ leaves the whole test here, so later rows are not tried; the trace names
        // the row.
        ASSERT_EQ(unit.read(v.group()), 0);
        std::string expected = with(kUntouched, c.field, c.value);
        // A row has room for one changed field, but the first case sets two. The second is added
        // by matching the label, so renaming that label in the table means changing it here too.
        if (std::string(c.label) == "two variables in any order") expected = with(expected, "X", "1.5");
        EXPECT_EQ(v.shown(), expected);
    }
}

struct Refused {
    const char *label;
    std::string body;  // the records between $G and $END
    int32_t error;
};

TEST(NamelistRead, RefusedInputWithItsErrorNumber) {
    // The numbers fall into four groups: 17 for text that does not parse, 18 for more values than
    // the target takes, 19 for names, subscripts or ranges that do not fit the group, and 64 for
    // values that cannot be converted to the variable's type. The unterminated string runs on past
    // $END to the end of the file and still gives 17, not the end-of-file result -1.
    const Refused cases[] = {
        {"value without =", " I 5\r\n", 17},
        {"second =", " I = 1 = 2\r\n", 17},
        {"slash outside standard mode", " I = 1 /\r\n", 17},
        {"closing parenthesis", " I = )\r\n", 17},
        {"negative repeat count", " A = -2*1\r\n", 17},
        {"unterminated string", " C = 'abc\r\n", 17},
        {"second value for a scalar", " I = 1, 2\r\n", 18},
        {"more values than elements", " A = 6*1\r\n", 18},
        {"past the last element", " A(4) = 1 2\r\n", 18},
        {"unknown name", " Q = 1\r\n", 19},
        {"subscript above the upper bound", " A(5) = 1\r\n", 19},
        {"subscript below the lower bound", " A(-1) = 1\r\n", 19},
        {"range below the lower bound", " A(-1:2) = 1\r\n", 19},
        {"range first above last", " A(3:1) = 1\r\n", 19},
        {"wrong number of subscripts", " A(1,1) = 1\r\n", 19},
        {"subscripted scalar", " I(1) = 2\r\n", 19},
        {"substring beyond the length", " C(0:2) = 'x'\r\n", 19},
        {"unknown component", " S(0)%Q = 1\r\n", 19},
        {"component of a non-structure", " I%K = 1\r\n", 19},
        {"out of range for INTEGER*1", " B = 300\r\n", 64},
        {"out of range for INTEGER*4", " I = 99999999999\r\n", 64},
        {"negative into unsigned", " U = -1\r\n", 64},
        {"real into an integer", " I = 1.5\r\n", 64},
        {"unquoted string", " C = abc\r\n", 64},
        {"string into a number", " I = 'x'\r\n", 64},
        {"malformed real", " X = 1.2.3\r\n", 64},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.label);
        NmlUnit unit;
        // The unit is opened in the older style, on which the slash case depends; in standard mode
        // a slash ends the group.
        unit.open(" $G\r\n" + c.body + " $END\r\n");
        Vars v;
        EXPECT_EQ(unit.read(v.group()), c.error);
    }
}

TEST(NamelistRead, EndOfFileBeforeTheGroupEnd) {
    // Three ways to run out of input: an empty file, a file with only another group, and the right
    // group without its end.
    const std::string inputs[] = {"", " $H\r\n I = 1\r\n $END\r\n", " $G\r\n I = 1\r\n"};
    for (const std::string &input : inputs) {
        NmlUnit unit;
        unit.open(input);
        Vars v;
        EXPECT_EQ(unit.read(v.group(), TVKRMD_CTL_END), -1) << input;
        // The first READ has already reached the end of its unit, so the second control option
        // gets a new unit with the same text.
        NmlUnit again;
        again.open(input);
        EXPECT_EQ(again.read(v.group(), TVKRMD_CTL_IOSTAT), -1) << input;
    }
}

TEST(NamelistRead, UnhandledErrorReportsAndEndsTheProgram) {
    NmlUnit unit;  // in the parent, whose scratch directory outlives the child's exit
    ChildResult r = run_in_child([&] {
        unit.open(" $G\r\n Q = 1\r\n $END\r\n");
        Vars v;
        // With no control option set, the error is not returned to the caller, so the result is
        // not checked here; the parent looks at the exit code and the message instead.
        unit.read(v.group(), 0);
    });
    EXPECT_EQ(r.exit_code, tvkrmd::test::severe_exit_code(19));
    EXPECT_NE(r.err.find("invalid reference to variable in NAMELIST input"), std::string::npos) << r.err;
}

TEST(NamelistRead, OneHundredThousandCharacterValue) {
    // The value spans 100 records of 1000 characters; the token buffer grows.
    std::string input = " $G\r\n T = '";
    std::string value;
    // The alphabet repeats every 26 characters while records hold 1000, which is 38 alphabets and
    // 12 letters. Each record therefore starts at a different letter from the one before, and a
    // lost or repeated record shows in the comparison.
    for (int k = 0; k < 100000; ++k) value += static_cast<char>('a' + k % 26);
    // Each record after the first begins with a blank that is not part of the value; if the reader
    // kept it, the text would no longer match.
    for (size_t at = 0; at < value.size(); at += 1000) input += value.substr(at, 1000) + "\r\n ";
    input += "'\r\n $END\r\n";
    // The target has exactly the length of the value and is filled with dashes, so missing
    // characters stay visible.
    std::string text(100000, '-');
    CallBuilder g;
    g.chars("G").chars("T").chars(text.data(), static_cast<int32_t>(text.size())).end();
    NmlUnit unit;
    unit.open(input);
    ASSERT_EQ(unit.read(g), 0);
    EXPECT_EQ(text, value);
}

TEST(NamelistRead, FiveThousandCharacterNames) {
    const std::string name(5000, 'N');
    int32_t n = 0;
    CallBuilder g;
    g.chars("G").chars(name.c_str()).ref(TVKRMD_TYPE_INT4, &n).end();
    NmlUnit unit;
    unit.open(" $G\r\n " + name + " = 5\r\n $END\r\n");
    ASSERT_EQ(unit.read(g), 0);
    EXPECT_EQ(n, 5);
    // A qualified name of 5000 characters that names nothing.
    NmlUnit other;
    // The prefix S(0) is valid, so the lookup gets as far as the component and must refuse the
    // long name with 19.
    other.open(" $G\r\n S(0)%" + name + " = 5\r\n $END\r\n");
    Vars v;
    EXPECT_EQ(other.read(v.group()), 19);
}

TEST(NamelistRead, QuestionMarksDisplayTheGroupOnStandardOutput) {
    ChildResult r = run_in_child([] {
        NmlUnit unit;
        // The lone question mark comes before the group and lists names; the one with an equals
        // sign comes inside it and lists values. It stands ahead of I = 3, so the display shows
        // the old value 1.
        unit.open(" ?\r\n $G\r\n =?\r\n I = 3\r\n $END\r\n");
        int32_t i = 1;
        CallBuilder g;
        g.chars("G").chars("I").ref(TVKRMD_TYPE_INT4, &i).end();
        // The child reports its own failure through exit code 3, which the parent sees as
        // different from 0.
        if (unit.read(g) != 0 || i != 3) std::_Exit(3);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, " $G\r\n I       =\r\n $END\r\n $G\r\n I       =           1\r\n $END\r\n");
}

}  // namespace
}  // namespace tvkrmd::test
