// The report of a namelist READ that fails on its input: the whole text on
// standard error is the error's line and then the line that shows the input
// record and its number, cut around the point reached when the record is
// long, with bytes that are not printable ASCII written as \xHH. With
// IOSTAT= nothing is shown.
#include <cstring>
#include <string>

#include "namelist/nml_support.hpp"
#include "support/child_process.hpp"

namespace tvkrmd::test {
namespace {

struct Vars {
    int32_t i = 0;
    double x = 0;
    int32_t a[3] = {0, 0, 0};
    char c[8];
    Vars() { std::memset(c, ' ', sizeof c); }

    CallBuilder group() {
        CallBuilder g;
        g.chars("G").chars("I").ref(TVKRMD_TYPE_INT4, &i).chars("X").ref(TVKRMD_TYPE_REAL8, &x);
        g.chars("A").array(TVKRMD_TYPE_INT4, a, sizeof a).chars("C").chars(c, 8).end();
        return g;
    }
};

ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

struct Refused {
    const char *label;
    std::string input;
    int32_t error;
    std::string message;  // the catalog text before ", unit"
    std::string shown;    // the second line, without its CR LF
};

TEST(NamelistReport, RefusedInputIsShownWithItsRecord) {
    const std::string zs(152, 'z'), cs(300, 'c');
    const Refused cases[] = {
        {"bad group name", " $G# I = 1\r\n $END\r\n", 17, "syntax error in NAMELIST input",
         "invalid text is \" $G# I = 1\" in record number 1"},
        {"unknown variable", " $G\r\n I = 1\r\n Q = 2\r\n $END\r\n", 19,
         "invalid reference to variable in NAMELIST input", "invalid text is \" Q = 2\" in record number 3"},
        {"bad value", " $G\r\n X = 1.2.3\r\n $END\r\n", 64, "input conversion error",
         "invalid text is \" X = 1.2.3\" in record number 2"},
        {"too many values", " $G I = 1, 2 $END\r\n", 18, "too many values for NAMELIST variable",
         "invalid text is \" $G I = 1, 2 $END\" in record number 1"},
        {"subscript out of range", " $G\r\n A(4) = 1\r\n $END\r\n", 19,
         "invalid reference to variable in NAMELIST input", "invalid text is \" A(4) = 1\" in record number 2"},
        {"long record: the text before the error", " $G\r\n C = '" + cs + "' Q = 1\r\n $END\r\n", 19,
         "invalid reference to variable in NAMELIST input",
         "invalid text is ...\"" + std::string(153, 'c') + "' Q = 1\" in record number 2"},
        {"long record: the text after the error", " $G Q = 1 !" + std::string(300, 'z') + "\r\n $END\r\n", 19,
         "invalid reference to variable in NAMELIST input",
         "invalid text is \" $G Q = 1 !" + std::string(149, 'z') + "\"... in record number 1"},
        {"string open at the end of the file", " $G\r\n I = 1\r\n C = 'abc\r\n", 17, "syntax error in NAMELIST input",
         "invalid text is \" C = 'abc\" in record number 3"},
        {"tab and control bytes", " $G\r\n I =\t\x01 5 \xff\r\n $END\r\n", 17, "syntax error in NAMELIST input",
         "invalid text is \" I =\\x09\\x01 5 \\xFF\" in record number 2"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.label);
        NmlUnit unit;  // in the parent, whose scratch directory outlives the child's exit
        ChildResult r = run_in_child(
            [&] {
                unit.open(c.input);
                Vars v;
                unit.read(v.group(), 0);
            },
            clean_env());
        EXPECT_EQ(r.err, "forrtl: severe (" + std::to_string(c.error) + "): " + c.message + ", unit 10, file " +
                             unit.path + "\r\n" + c.shown + "\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(static_cast<uint32_t>(c.error)));
    }
}

TEST(NamelistReport, IostatAndEndOfFileShowNoRecord) {
    struct Case {
        const char *label;
        std::string input;
        uint32_t ctl;
        std::string err;  // after "forrtl: severe (24): end-of-file during read, unit 10, file <path>"
        int32_t exit_code;
    };
    const Case cases[] = {
        {"IOSTAT= or ERR=: unknown variable", " $G\r\n Q = 1\r\n $END\r\n", TVKRMD_CTL_IOSTAT, "", 0},
        {"IOSTAT= or ERR=: bad value", " $G\r\n I = x\r\n $END\r\n", TVKRMD_CTL_IOSTAT, "", 0},
        {"end of file has no record", " $G\r\n I = 1\r\n", 0, "forrtl: severe (24): end-of-file during read", 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        NmlUnit unit;
        ChildResult r = run_in_child(
            [&] {
                unit.open(c.input);
                Vars v;
                unit.read(v.group(), c.ctl);
            },
            clean_env());
        EXPECT_EQ(r.err, c.err.empty() ? "" : c.err + ", unit 10, file " + unit.path + "\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(static_cast<uint32_t>(c.exit_code)));
    }
}

}  // namespace
}  // namespace tvkrmd::test
