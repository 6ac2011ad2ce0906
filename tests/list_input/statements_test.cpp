// Whole statements: records consumed per READ, lists continued in _xmit
// calls (repeat counts, slashes and copied values carried between calls),
// end of file with and without END= and IOSTAT=, the reports of errors that
// end the program, and internal files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forrtl/lub.hpp"
#include "lis_harness.hpp"
#include "platform/platform.hpp"
#include "support/attached_unit.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_list_input.h"

namespace {

using namespace tvkrmd::test;

TEST(ListStatements, EachReadStartsANewRecordAndIgnoresTheRest) {
    ListFile file("1 2 3\n4 5 6\n7\n");
    EXPECT_EQ(file.read("i4 i4").values, "1 | 2");
    EXPECT_EQ(file.read("i4").values, "4");
    EXPECT_EQ(file.read("").result, 0) << "an empty list skips a record";
    EXPECT_EQ(file.read("i4").result, -1);
}

// The items of one statement passed in several calls, with the scanner's
// state (repeat count, copied value, slash, owed separator) carried over.
TEST(ListStatements, ListContinuedInXmitCalls) {
    struct Case {
        const char *input;
        const char *first;    // items of the entry call
        const char *second;   // items of the _xmit call
        const char *expected; // first's values, then second's
        bool standard;
    } cases[] = {
        {"3*7\n", "i4", "i4 i4", "7 / 7 | 7", false},
        {"2*'it''s'\n", "a4", "a4", "[it's] / [it's]", false},
        {"2*(1,2)\n", "z8", "z8", "(1,2) / (1,2)", false},
        {"1 / 5\n", "i4", "i4 i4", "1 / -7 | -7", false},
        {"1\n,2\n", "i4", "i4", "1 / 2", false},
        {"1,\n,2\n", "i4", "i4 i4", "1 / -7 | 2", false},
        {"2*ab\n", "a2", "a2", "[ab] / [ab]", true},
        {"2*\n", "i4", "i4", "-7 / -7", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        ListFile file(c.input, c.standard);
        ListItems first(c.first), second(c.second);
        CallBuilder a, b;
        first.add_to(a);
        a.more();
        second.add_to(b);
        b.end();
        uintptr_t sb[3] = {0, 0, 0};
        ASSERT_EQ(for_read_seq_lis(sb, file.unit, TVKRMD_CTL_IOSTAT, a.d(), a.a()), 0);
        ASSERT_NE(sb[1], 0u) << "the unit stays held between calls";
        ASSERT_EQ(for_read_seq_lis_xmit(sb, b.d(), b.a()), 0);
        EXPECT_EQ(sb[1], 0u);
        EXPECT_EQ(first.shown() + " / " + second.shown(), c.expected);
    }
}

// End of file: -1 with END= or IOSTAT=, the items before it keep their new
// values; the next READ meets it again.
TEST(ListStatements, EndOfFileWithEndOrIostat) {
    struct Case {
        const char *input;
        const char *items;
        const char *expected;
    } cases[] = {
        {"", "i4", "-7"},
        {"1 2\n", "i4 i4 i4", "1 | 2 | -7"},
        {"1,\n", "i4 i4", "1 | -7"},
        {"1\n\n  \n", "i4 i4", "1 | -7"},
        {"'abc\n", "a3", "[---]"},
        {"(1.5,\n", "z8", "(-7,-7)"},
        {"2*5\n", "i4 i4 i4", "5 | 5 | -7"},
    };
    for (uint32_t ctl :
         std::initializer_list<uint32_t>{TVKRMD_CTL_END, TVKRMD_CTL_IOSTAT, TVKRMD_CTL_END | TVKRMD_CTL_IOSTAT}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.input) + " ctl " + std::to_string(ctl));
            ListFile file(c.input);
            auto r = file.read(c.items, ctl);
            EXPECT_EQ(r.result, -1);
            EXPECT_EQ(r.values, c.expected);
            EXPECT_EQ(file.read("i4", ctl).result, -1) << "a second READ at end of file";
        }
    }
}

// A slash or repeated nulls that satisfy the list read no further record.
TEST(ListStatements, ListSatisfiedBeforeEndOfFile) {
    for (const char *input : {"1 /", "1 2*", "1,,,"}) {
        SCOPED_TRACE(input);
        ListFile file(input);
        auto r = file.read("i4 i4 i4");
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.values, "1 | -7 | -7");
    }
}

// Without END= and IOSTAT= the error is reported and ends the program with
// the error number as exit code.
TEST(ListStatements, ErrorsWithoutIostatAreReported) {
    struct Case {
        const char *input;
        const char *items;
        const char *message;
        int number;
        std::string record;  // the line that shows the input record, if any
    } cases[] = {
        {"1\n", "i4 i4", "end-of-file during read", 24, ""},
        {"1.2.3\n", "r8", "list-directed I/O syntax error", 59, "invalid text is \"1.2.3\" in record number 1\r\n"},
        {"300\n", "i1", "input conversion error", 64, "invalid text is \"300\" in record number 1\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        ListFile file(c.input);
        auto r = run_in_child([&] { file.read(c.items, 0); });
        EXPECT_EQ(r.err, "forrtl: severe (" + std::to_string(c.number) + "): " + c.message + ", unit 10, file " +
                             file.path + "\r\n" + c.record);
        EXPECT_EQ(r.exit_code, severe_exit_code(c.number));
    }
}

TEST(ListStatements, InternalFiles) {
    struct Case {
        std::vector<std::string> records;
        const char *items;
        uint32_t ctl;
        int result;
        const char *expected;
    } cases[] = {
        {{"1 2 3"}, "i4 i4 i4", TVKRMD_CTL_IOSTAT, 0, "1 | 2 | 3"},
        {{"1 2", "3"}, "i4x3", TVKRMD_CTL_IOSTAT, 0, "1 2 3"},
        {{"1, ", ",3"}, "i4 i4 i4", TVKRMD_CTL_IOSTAT, 0, "1 | -7 | 3"},
        {{"'ab", "cd'"}, "a4", TVKRMD_CTL_IOSTAT, 0, "[abcd]"},
        {{"1 2"}, "i4 i4 i4", TVKRMD_CTL_IOSTAT, -1, "1 | 2 | -7"},
        {{"1", "2"}, "i4 i4 i4", TVKRMD_CTL_END, -1, "1 | 2 | -7"},
        {{"Fred 2*x"}, "a4 a1 a1", TVKRMD_CTL_IOSTAT | TVKRMD_CTL_STANDARD, 0, "[Fred] | [x] | [x]"},
        {{"Fred"}, "a4", TVKRMD_CTL_IOSTAT, 59, "[----]"},
        {{"(1.5,", " 2.5) T"}, "z16 l4", TVKRMD_CTL_IOSTAT, 0, "(1.5,2.5) | -1"},
        {{""}, "i4", TVKRMD_CTL_IOSTAT, -1, "-7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.records[0]);
        auto r = read_internal(c.records, c.items, c.ctl);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.values, c.expected);
    }
}

TEST(ListStatements, InternalFileIsNotChanged) {
    char text[] = "'it''s' 2*7";
    const std::string before = text;
    char s[4];
    int32_t a = 0, b = 0;
    CallBuilder call;
    call.chars(text, static_cast<int32_t>(std::strlen(text))).chars(s, 4).ref(TVKRMD_TYPE_INT4, &a).ref(TVKRMD_TYPE_INT4, &b).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_int_lis(sb, TVKRMD_CTL_IOSTAT, call.d(), call.a()), 0);
    EXPECT_EQ(std::string(s, 4), "it's");
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(std::string(text), before);
}

TEST(ListStatements, InternalEndOfFileIsReported) {
    auto r = run_in_child([] { read_internal({"1"}, "i4 i4", 0); });
    EXPECT_EQ(r.err, "forrtl: severe (24): end-of-file during read, unit -5, file Internal List-Directed Read\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(24));
}

// An internal READ done between two calls of an external READ (a function
// in the list) leaves the external statement's state alone.
TEST(ListStatements, InternalReadBetweenXmitCalls) {
    ListFile file("2*'it''s' 5\n");
    ListItems first("a4"), second("a4 i4");
    CallBuilder a, b;
    first.add_to(a);
    a.more();
    second.add_to(b);
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_read_seq_lis(sb, file.unit, TVKRMD_CTL_IOSTAT, a.d(), a.a()), 0);
    auto inner = read_internal({"'xy''z' 3*9"}, "a4 i4 i4 i4");
    EXPECT_EQ(inner.values, "[xy'z] | 9 | 9 | 9");
    ASSERT_EQ(for_read_seq_lis_xmit(sb, b.d(), b.a()), 0);
    EXPECT_EQ(first.shown() + " / " + second.shown(), "[it's] / [it's] | 5");
}

}  // namespace

namespace {

using namespace tvkrmd::test;

// The consistency checks of a list-directed READ: the report names the
// first status, IOSTAT= receives 31.
TEST(ListStatements, UnitsThatListDirectedReadRefuses) {
    struct Case {
        const char *what;
        bool formatted;
        uint32_t flags1;
        int reported;
        const char *message;
    } cases[] = {
        {"unformatted unit", false, 0, 257, "formatted I/O to unit open for unformatted transfers"},
        {"keyed unit", true, tvkrmd::rtl::f1::kKeyed, 258, "direct-access I/O to unit open for keyed access"},
        {"direct unit", true, tvkrmd::rtl::f1::kDirect, 259, "sequential-access I/O to unit open for direct access"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("u.dat");
        write_file(path, "1\n");
        UnitSetup setup;
        setup.unit = 11;
        setup.handle = open_file(path, tvkrmd::platform::kGenericRead, tvkrmd::platform::kShareRead,
                                 tvkrmd::platform::kOpenExisting);
        setup.formatted = c.formatted;
        setup.extra_flags1 = c.flags1;
        setup.name = path;
        ASSERT_EQ(attach_unit(setup), 0u);
        int32_t n = -7;
        CallBuilder call;
        call.ref(TVKRMD_TYPE_INT4, &n).end();
        uintptr_t sb[3] = {0, 0, 0};
        EXPECT_EQ(for_read_seq_lis(sb, 11, TVKRMD_CTL_IOSTAT, call.d(), call.a()), 31);
        EXPECT_EQ(n, -7);
        auto r = run_in_child([&] {
            uintptr_t child_sb[3] = {0, 0, 0};
            for_read_seq_lis(child_sb, 11, 0, call.d(), call.a());
        });
        EXPECT_EQ(r.err, "forrtl: severe (" + std::to_string(c.reported) + "): " + c.message + ", unit 11, file " +
                             path + "\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(c.reported));
        detach_unit(11);
    }
}

// An item passed by value has no storage: it is refused, never written.
TEST(ListStatements, ItemPassedByValueIsRefused) {
    ListFile file("5\n");
    CallBuilder call;
    call.value(TVKRMD_TYPE_INT4, int32_t{3}).end();
    const std::vector<uint32_t> before = call.args;
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_read_seq_lis(sb, file.unit, TVKRMD_CTL_IOSTAT, call.d(), call.a()), 48);
    EXPECT_EQ(call.args, before);
}

}  // namespace
