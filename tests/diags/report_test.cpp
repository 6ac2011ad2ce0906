// The report writer and the general error signal, seen from outside: the
// bytes on standard error, whether the program goes on, and how it ends
// (exit code, abort) for severe errors; FORT0; the second report format;
// the error entries of the mathematics routines; OS error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "forrtl/diags.hpp"
#include "platform/platform.hpp"
#include "report_support.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/errors.h"

namespace {

namespace rtl = tvkrmd::rtl;
using tvkrmd::status_t;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;

// Returns a new set of options on each call, so a test can add its own variables without touching
// those of another.
ChildOptions clean_env() { return tvkrmd::test::clean_report_env(); }
using tvkrmd::test::is_internal_check_report;

// Flushes at once so that the text gets out however the child ends. Tests of severe errors rely on
// this: empty output then really means that the call did not return.
void say(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// A severe status must print its message, must not return and must end by an ordinary exit. The
// number 256 is included because its low byte is 0, which must not make the failure look like
// success.
TEST(Report, SevereErrorPrintsOneLineAndExitsWithTheLowBitsOfTheStatus) {
    struct Case {
        const char *name;
        status_t status;
        bool io_args;  // pass unit 10 and file data.txt
        const char *err;
        // The message number, which severe_exit_code turns into the exit code that the parent
        // should see.
        int exit_code;
    };
    const Case cases[] = {
        {"file not found", 0xC000001Du, true, "forrtl: severe (29): file not found, unit 10, file data.txt\r\n", 29},
        {"no arguments", 0xC0000029u, false, "forrtl: severe (41): insufficient virtual memory\r\n", 41},
        {"low bits zero", 0xC0000100u, true,
         "forrtl: severe (256): unformatted I/O to unit open for formatted transfers, unit 10, file data.txt\r\n",
         256},
        {"number above 255", 0xC00002F7u, false, "forrtl: severe (759): Illegal subcript in namelist input record\r\n",
         759},
        {"absent from the catalog", 0xC0000003u, false, "forrtl: severe (3): Message not found\n", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                // The second argument counts the values that follow it. It must match them, since
                // a variadic call cannot find out by itself how many were passed.
                if (c.io_args)
                    rtl::for__signal_error(c.status, 2, 10, "data.txt");
                else
                    rtl::for__signal_error(c.status, 0);
                say("returned");
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // A signal of 0 separates the normal exit from the abort and the debug trap that the
        // switches tested further down can cause.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
    }
}

// The top two bits of the status choose the word after the prefix: 0x8 gives "error", 0x4 gives
// "info" and 0 gives no word at all, as in "forrtl (0)". In all of these cases control returns to
// the caller and the process ends with 0.
TEST(Report, LowerSeveritiesReturnAndTheProgramGoesOn) {
    struct Case {
        status_t status;
        // Selects one of the three calls below. The count cannot simply be passed on, because each
        // message needs real arguments of its own: unit and file for 63, a trap count for 297.
        int nargs;
        const char *err;
    };
    const Case cases[] = {
        {0x8000003Fu, 2, "forrtl: error (63): output conversion error, unit 6, file CONOUT$\r\n"},
        {0x40000129u, 1, "forrtl: info (297): 6 floating invalid traps\r\n"},
        {0x80000048u, 0, "forrtl: error (72): floating overflow\r\n"},
        {0x00000000u, 0, "forrtl (0): operation completed successfully\r\n"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_in_child(
            [&] {
                if (c.nargs == 2) rtl::for__signal_error(c.status, 2, 6, "CONOUT$");
                if (c.nargs == 1) rtl::for__signal_error(c.status, 1, 6);
                if (c.nargs == 0) rtl::for__signal_error(c.status, 0);
                say("continued");
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "continued");
        EXPECT_EQ(r.exit_code, 0);
    }
}

// The limit covers the text after the prefix, 395 bytes including the line end. Here 38 bytes go
// to the text before the name and 2 to the line end, so 355 of the 1000 letters are shown.
TEST(Report, AMessageLongerThanTheBufferIsCutButEndsItsLine) {
    std::string name(1000, 'n');
    ChildResult r = run_in_child([&] { rtl::for__signal_error(0x8000003Fu, 2, 7, name.c_str()); }, clean_env());
    const std::string head = "forrtl: error (63): ";
    ASSERT_EQ(r.err.size(), head.size() + 395);
    EXPECT_EQ(r.err.substr(0, head.size() + 40), head + "output conversion error, unit 7, file nn");
    // The cut falls inside the name and not on the line end, so the next report still starts on a
    // line of its own.
    EXPECT_EQ(r.err.substr(r.err.size() - 3), "n\r\n");
}

// The first letter of the value decides, so "Yes" counts as "y". The message must come out in
// every row, also when the process aborts right after it.
TEST(Report, DumpFlagsEndWithAbortAfterTheMessage) {
    struct Case {
        const char *f77;         // nullptr: unset
        const char *tarvikfort;  // nullptr: unset
        bool aborts;
    };
    const Case cases[] = {
        {"y", nullptr, true},  {"Yes", nullptr, true}, {nullptr, "Y", true},
        {"n", "y", false},     // the first variable decides when it is set
        {"1", nullptr, false}, // only Y or y asks for the dump
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.f77 ? c.f77 : "-") + "/" + (c.tarvikfort ? c.tarvikfort : "-"));
        ChildOptions o = clean_env();
        // A variable is added only when the row has a value for it. Being unset differs from being
        // set to "n": an f77_dump_flag of "n" stops the other variable from being looked at.
        if (c.f77) o.env.push_back({"f77_dump_flag", c.f77});
        if (c.tarvikfort) o.env.push_back({"tarvikfort_dump_flag", c.tarvikfort});
        ChildResult r = run_in_child([] { rtl::for__signal_error(0xC000001Du, 2, 10, "data.txt"); }, o);
        EXPECT_EQ(r.err, "forrtl: severe (29): file not found, unit 10, file data.txt\r\n");
        if (c.aborts) {
            // Asks the helper and not for one fixed signal, because how an abort looks to the
            // parent depends on the platform.
            EXPECT_TRUE(tvkrmd::test::ended_by_abort(r)) << r.signal << " " << r.exit_code;
        } else {
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_code, severe_exit_code(29));
        }
    }
}

#ifndef _WIN32
// With the switch on, the child dies from SIGTRAP after the message. With it off, the severe error
// ends in its usual exit. The last row has the switch on but uses status 169, which must take the
// usual exit as well.
TEST(Report, DebugExceptionSwitchRaisesTheDebugTrapAfterTheMessage) {
    struct Case {
        const char *value;
        status_t status;
        int signal;     // the trap ends the process when nothing is attached
        int exit_code;  // when it does not
    };
    const Case cases[] = {
        {"TRUE", 0xC000001Du, SIGTRAP, 0},
        {"1", 0xC000001Du, SIGTRAP, 0},
        {"0", 0xC000001Du, 0, 29},
        {"no", 0xC000001Du, 0, 29},
        {"Y", 0xC00000A9u, 0, 169},  // never for the noncontinuable exception itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ChildOptions o = clean_env();
        o.env.push_back({"FOR_GENERATE_DEBUG_EXCEPTION", c.value});
        ChildResult r = run_in_child([&] { rtl::for__signal_error(c.status, 2, 10, "data.txt"); }, o);
        // Only the 15 characters that the rows have in common are compared, since statuses 29 and
        // 169 have different texts. This is enough to show that the message came before the trap.
        EXPECT_EQ(r.err.substr(0, 15), "forrtl: severe ");
        EXPECT_EQ(r.signal, c.signal);
        if (c.signal == 0) {
            EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
        }
    }
}
#else
TEST(Report, DebugExceptionSwitchRaisesTheDebugTrapAfterTheMessage) {
    // Keeps the test name in the list on Windows, where it counts as skipped and does not silently
    // disappear.
    GTEST_SKIP() << "needs POSIX signals (SIGTRAP)";
}
#endif

// FORT0 redirects all three kinds of report used here: one that returns, an OS error text and a
// severe error that ends the process. The last one has to reach the file before the exit.
TEST(Report, Fort0AppendsReportsToTheNamedFile) {
    tvkrmd::test::TempDir dir;
    std::string path = dir.file("errors.log");
    // Existing content shows that the file is opened for appending. If it were truncated, this
    // line would be missing from the comparison below.
    tvkrmd::test::write_file(path, "earlier line\n");
    ChildOptions o = clean_env();
    o.env.push_back({"FORT0", path});
    ChildResult r = run_in_child(
        [] {
            rtl::for__signal_error(0x80000048u, 0);
            rtl::for__print_os_error("forrtl", 5);
            rtl::for__signal_error(0xC000001Du, 2, 10, "data.txt");
        },
        o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, severe_exit_code(29));
    EXPECT_EQ(tvkrmd::test::read_file(path),
              "earlier line\n"
              "forrtl: error (72): floating overflow\r\n"
              "forrtl: Access is denied.\r\n"
              "forrtl: severe (29): file not found, unit 10, file data.txt\r\n");
}

// The eight threads may all make the first report of the process, which is when the redirection is
// set up. The lines are identical, so the order of the threads does not matter, but a lost, mixed
// or misdirected line changes the result.
TEST(Report, Fort0IsSetUpOnceWhenThreadsReportTogether) {
    tvkrmd::test::TempDir dir;
    std::string path = dir.file("errors.log");
    ChildOptions o = clean_env();
    o.env.push_back({"FORT0", path});
    ChildResult r = run_in_child(
        [] {
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) threads.emplace_back([] { rtl::for__signal_error(0x80000048u, 0); });
            for (auto &t : threads) t.join();
        },
        o);
    EXPECT_EQ(r.err, "");
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += "forrtl: error (72): floating overflow\r\n";
    EXPECT_EQ(tvkrmd::test::read_file(path), expected);
}

TEST(Report, Fort0ThatCannotBeOpenedLeavesStandardErrorWorking) {
    tvkrmd::test::TempDir dir;
    // Two ways for the open to fail: a path whose directories do not exist, and a path that is
    // itself a directory.
    for (std::string bad : {dir.file("missing/dir/errors.log"), dir.path}) {
        SCOPED_TRACE(bad);
        ChildOptions o = clean_env();
        o.env.push_back({"FORT0", bad});
        ChildResult r = run_in_child(
            [] {
                // Two reports are made so that the second, which comes after the failed open, is
                // also shown to reach standard error.
                rtl::for__signal_error(0x80000048u, 0);
                rtl::for__signal_error(0xC000001Du, 2, 10, "data.txt");
            },
            o);
        EXPECT_EQ(r.err,
                  "forrtl: error (72): floating overflow\r\n"
                  "forrtl: severe (29): file not found, unit 10, file data.txt\r\n");
        EXPECT_EQ(r.exit_code, severe_exit_code(29));
    }
}

// The caller supplies text and number here in place of a catalog status. The second format has no
// severity word and puts a letter before the number, M for class 15 and F for the other classes
// shown. Classes 0 and 40 have no statement name.
TEST(Report, SecondFormatAndCallerTexts) {
    struct Case {
        const char *name;
        uint32_t severity;
        // Printed by the first format as a signed 16-bit number, so 0xFFFF appears as -1.
        uint32_t number;
        const char *text;
        int report_class;
        bool second;
        // Shown in parentheses after the statement name, as in OPEN(10). A null pointer leaves
        // them empty for class 6, and class 40 does not show the text at all.
        const char *extra;
        const char *err;
    };
    const Case cases[] = {
        {"class with line end", 2, 583, "array size zero or negative", 12, true, nullptr,
         "\r\nrun-time error F583: ALLOCATE\r\n-array size zero or negative\r\n"},
        {"math letter", 2, 6201, "sign: DOMAIN error", 15, true, nullptr,
         "\r\nrun-time error M6201: MATH\r\n-sign: DOMAIN error\r\n"},
        {"statement with extra", 2, 570, "illegal STATUS value", 6, true, "10",
         "\r\nrun-time error F570: OPEN(10)\r\n- illegal STATUS value\r\n"},
        {"empty message", 2, 1, "", 6, true, nullptr, "\r\nrun-time error F1: OPEN()\r\n\r\n"},
        {"class 0", 1, 5, "text", 0, true, nullptr, "\r\nrun-time error F5)\r\n- text\r\n"},
        {"class above 17", 1, 5, "text", 40, true, "ignored", "\r\nrun-time error F5\r\n-text\r\n"},
        {"first format, text without line end", 1, 6201, "sign: DOMAIN error", 15, false, nullptr,
         "forrtl: info (6201): sign: DOMAIN error\r\n"},
        {"first format, signed number", 2, 0xFFFF, "x\r\n", 0, false, nullptr, "forrtl: error (-1): x\r\n"},
        {"severity 0", 0, 7, "x\r\n", 0, false, nullptr, "forrtl (7): x\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                // The text may come with or without its own line end. In the first format "x\r\n"
                // is printed as it is, while the text without one gets a line end added, so both
                // finish with exactly one.
                rtl::for__report({.text = c.text,
                                  .severity = c.severity,
                                  .number_given = true,
                                  .number = c.number,
                                  .second_format = c.second,
                                  .report_class = c.report_class,
                                  .extra = c.extra});
                say("continued");
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "continued");
    }
}

TEST(Report, CatalogMessageInSecondFormatWithArgumentList) {
    ChildResult r = run_in_child(
        [] {
            // A variadic lambda is needed to get a va_list at all. The report receives a pointer
            // to it, so va_end may run only after for__report has returned.
            auto report = [](int nargs, ...) {
                va_list ap;
                va_start(ap, nargs);
                rtl::for__report({.status = 0x8000003Fu,
                                  .second_format = true,
                                  .report_class = 2,
                                  .extra = "6",
                                  .args = &ap,
                                  .nargs = nargs});
                va_end(ap);
            };
            report(2, 6, "out.txt");
        },
        clean_env());
    // The number 63 and the text both come from the status, and the list fills in unit and file.
    // The expected report closes with two line ends, where caller text without its own line end
    // closes with one.
    EXPECT_EQ(r.err, "\r\nrun-time error F63: WRITE(6)\r\n- output conversion error, unit 6, file out.txt\r\n\r\n");
}

// For n from 0 to 219 the message number is 540 + n: 117 gives 657 and 219 gives 759. The value -2
// stands outside this rule and gives 630.
TEST(MathErrors, FFErrorReportsTheCatalogMessageAndEnds) {
    struct Case {
        int32_t n;
        // Appears only in a message that has a place for it, here "(value 5)" for number 657. The
        // other rows pass 0 and show no value.
        int32_t arg;
        const char *err;
        int exit_code;
    };
    const Case cases[] = {
        {-2, 0, "forrtl: severe (630): direct record overflow\r\n", 630},
        {0, 0, "forrtl: severe (540): array or substring subscript expression out of range\r\n", 540},
        {170, 0, "forrtl: severe (710): Integer zero raised to a negative power\r\n", 710},
        {117, 5, "forrtl: severe (657): DIM argument to SIZE out of range (value 5)\r\n", 657},
        {219, 0, "forrtl: severe (759): Illegal subcript in namelist input record\r\n", 759},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        ChildResult r = run_in_child([&] { _FF_error(c.n, 16, c.arg); }, clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
    }
}

TEST(MathErrors, FFErrorOutsideTheRangeIsAnInternalConsistencyFailure) {
    // These values lie just outside what is accepted: -1 and -3 on both sides of the special -2,
    // 220 right after the last number, and one far away. None of them may be turned into 540 + n.
    for (int32_t n : {-1, -3, 220, 100000}) {
        SCOPED_TRACE(n);
        ChildResult r = run_in_child([&] { _FF_error(n, 16); }, clean_env());
        EXPECT_TRUE(is_internal_check_report(r.err, "forrtl/build/for_diags")) << r.err;
        EXPECT_EQ(r.exit_code, severe_exit_code(8));
    }
}

// The last argument is the report class and also picks the format: 15 gives the second format with
// the letter M, 0 the first one. Both calls end the process, although the second format does not
// show the severity.
TEST(MathErrors, FFPuterrIsSevereInEitherFormat) {
    ChildResult math = run_in_child([] { _FF_puterr(6201, "sign: DOMAIN error", 15); }, clean_env());
    EXPECT_EQ(math.err, "\r\nrun-time error M6201: MATH\r\n-sign: DOMAIN error\r\n");
    EXPECT_EQ(math.exit_code, severe_exit_code(6201));

    ChildResult plain = run_in_child([] { _FF_puterr(6203, "**: OVERFLOW error", 0); }, clean_env());
    EXPECT_EQ(plain.err, "forrtl: severe (6203): **: OVERFLOW error\r\n");
    EXPECT_EQ(plain.exit_code, severe_exit_code(6203));

    // A number whose low 8 bits are 0 still fails the process.
    ChildResult zero = run_in_child([] { _FF_puterr(6144, "x", 0); }, clean_env());
    // 6144 is 24 * 256, so an exit code cut to 8 bits would be 0 and look like success.
    EXPECT_EQ(zero.exit_code, severe_exit_code(6144));
}

// The call only prints and then returns, so the child ends with 0. A code without a system text,
// such as 99999, still yields a line that names the code, and the prefix is whatever the caller
// passes.
TEST(OsErrorText, SystemTextOrTheLookupFailure) {
    struct Case {
        const char *prefix;
        uint32_t code;
        const char *err;
    };
    const Case cases[] = {
        {"forrtl", 2, "forrtl: The system cannot find the file specified.\r\n"},
        {"forrtl", 32, "forrtl: The process cannot access the file because it is being used by another process.\r\n"},
        {"forrtl", 99999, "forrtl: FormatMessage failed for sysmem message number 99999\r\n"},
        {"prefix", 5, "prefix: Access is denied.\r\n"},
    };
    for (const auto &c : cases) {
        ChildResult r = run_in_child([&] { rtl::for__print_os_error(c.prefix, c.code); }, clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.exit_code, 0);
    }
}

// The directory after "src" becomes "<directory>/build/" and the file loses its extension. When
// "src" occurs twice the last one counts, so the third row gives "cvt" and not "x". Without a
// "src" only the bare file name remains.
TEST(InternalCheck, ReportsTheShortModuleNameAndLine) {
    struct Case {
        const char *path;
        const char *name;
    };
    const Case cases[] = {
        {"/work/tree/src/forrtl/for_open.cpp", "forrtl/build/for_open"},
        {"src/portlib/for_allocate.cpp", "portlib/build/for_allocate"},
        {"/home/src/x/src/cvt/cvt_int.cpp", "cvt/build/cvt_int"},
        {"/somewhere/else/module.cpp", "module"},
        {"plain", "plain"},
    };
    for (const auto &c : cases) {
        char out[64];
        rtl::module_name(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.name) << c.path;
    }
    // Eight bytes hold seven characters and the terminator. The name is cut to "forrtl/" and is
    // still a proper string.
    char tiny[8];
    rtl::module_name("src/forrtl/for_open.cpp", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "forrtl/");

    // Goes through the full report to show that the shortened name, and not the path passed in, is
    // what gets printed.
    ChildResult r = run_in_child([] { rtl::for__internal_check_failed("/t/src/forrtl/for_open.cpp", 1234); },
                                 clean_env());
    EXPECT_EQ(r.err, "forrtl: severe (8): internal consistency check failure, file forrtl/build/for_open, line 1234\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(8));
}

// A first letter of T or Y in either case is true. Otherwise the leading decimal number decides:
// "5abc" reads as 5 and is true, while "0x1" stops after the 0 and is false. Null, empty and other
// text count as false.
TEST(EnvironmentSwitch, TrueForTYOrANonzeroNumber) {
    struct Case {
        const char *value;
        bool on;
    };
    const Case cases[] = {
        {nullptr, false}, {"", false},   {"T", true},     {"t", true},   {"Y", true},  {"yes", true},
        {"TRUE", true},   {"F", false},  {"n", false},    {"0", false},  {"000", false}, {"1", true},
        {"12", true},     {"-3", true},  {" 7", true},    {"+0", false}, {"0x1", false}, {"abc", false},
        {"5abc", true},
    };
    for (const auto &c : cases) EXPECT_EQ(rtl::env_switch_is_true(c.value), c.on) << (c.value ? c.value : "null");
}

}  // namespace
