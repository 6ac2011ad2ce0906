// The report of a list-directed READ that fails on its input, external and
// internal: the error's line, then the input record with its number. With
// IOSTAT= nothing is shown, and an end of file has no record to show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lis_harness.hpp"

namespace {

using namespace tvkrmd::test;

ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

struct Case {
    const char *label;
    std::string input;
    const char *items;
    uint32_t ctl;
    int32_t error;        // 0: the READ returns with IOSTAT=
    std::string message;  // the first line up to ", unit"; empty: nothing is shown
    std::string shown;    // the second line without its CR LF; empty: no second line
};

TEST(ListReport, ExternalReadShowsTheRecord) {
    const Case cases[] = {
        {"syntax error", "1 2.5x 3\n", "i4 r8 i4", 0, 59, "forrtl: severe (59): list-directed I/O syntax error",
         "invalid text is \"1 2.5x 3\" in record number 1"},
        {"in the second record", "1\n2 abc\n", "i4 i4 i4", 0, 59,
         "forrtl: severe (59): list-directed I/O syntax error", "invalid text is \"2 abc\" in record number 2"},
        {"conversion error", "7, 300\r\n", "i4 i1", 0, 64, "forrtl: severe (64): input conversion error",
         "invalid text is \"7, 300\" in record number 1"},
        {"END= does not take a syntax error", "1.2.3\n", "r8", TVKRMD_CTL_END, 59,
         "forrtl: severe (59): list-directed I/O syntax error", "invalid text is \"1.2.3\" in record number 1"},
        {"IOSTAT= returns the number", "1.2.3\n", "r8", TVKRMD_CTL_IOSTAT, 0, "", ""},
        {"end of file shows no record", "1\n", "i4 i4", 0, 24, "forrtl: severe (24): end-of-file during read", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ListFile file(c.input);  // in the parent, whose scratch directory outlives the child's exit
        ChildResult r = run_in_child([&] { file.read(c.items, c.ctl); }, clean_env());
        std::string expected;
        if (!c.message.empty()) expected = c.message + ", unit 10, file " + file.path + "\r\n";
        if (!c.shown.empty()) expected += c.shown + "\r\n";
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.exit_code, severe_exit_code(static_cast<uint32_t>(c.error)));
    }
}

TEST(ListReport, InternalReadShowsTheElementAsTheRecord) {
    ChildResult r = run_in_child([] { read_internal({"1 2", "x"}, "i4 i4 i4", 0); }, clean_env());
    EXPECT_EQ(r.err,
              "forrtl: severe (59): list-directed I/O syntax error, unit -5, file Internal List-Directed Read\r\n"
              "invalid text is \"x  \" in record number 2\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(59));
}

}  // namespace
