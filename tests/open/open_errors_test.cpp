// OPEN failures: the numbers returned with IOSTAT= in both modes, the
// reports and exit codes without it, and the block a failed OPEN leaves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "open_support.hpp"
#include "tvkrmd/control_word.h"

namespace open_test {
namespace {

using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;
using tvkrmd::test::TempDir;

// Checks what a refused OPEN returns, prints and leaves behind. With IOSTAT the tests call
// open_unit in this process, compare the number, look at the unit block and then drop the unit,
// since a failed OPEN keeps its block. Without IOSTAT the error ends the process, so those cases
// run in a child whose output and exit code are compared. The options built here remove variables
// that the surrounding environment could use to alter the reports or the way the child ends.
ChildOptions clean_env() {
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    return o;
}

// An out-of-table value of each coded keyword: its own number in
// compatibility mode, 48 otherwise.
TEST(OpenErrors, BadKeywordValuesInBothModes) {
    struct Case {
        const char *name;
        int32_t keyword;
        int32_t compat_number;
    };
    // DISPOSE, RECORDTYPE and ORGANIZATION have no number of their own, so they return 48 in both
    // modes.
    const Case cases[] = {
        {"ACCESS", kw::kAccess, 572},       {"STATUS", kw::kStatus, 570},
        {"MODE", kw::kMode, 571},           {"FORM", kw::kForm, 574},
        {"BLANK", kw::kBlank, 573},         {"SHARE", kw::kShare, 575},
        {"ACTION", kw::kAction, 749},       {"DELIM", kw::kDelim, 751},
        {"PAD", kw::kPad, 753},             {"POSITION", kw::kPosition, 748},
        {"CARRIAGECONTROL", kw::kCarriageControl, 754},
        {"DISPOSE", kw::kDispose, 48},      {"RECORDTYPE", kw::kRecordType, 48},
        {"ORGANIZATION", kw::kOrganization, 48},
    };
    TempDir dir;
    for (const Case &c : cases) {
        for (bool compat : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compat ? " compat" : ""));
            Keywords k;
            // FILE is valid and 99 is in none of the tables, so the coded keyword is the one
            // reason for refusal.
            k.file(dir.file("values.dat")).number(c.keyword, 99);
            EXPECT_EQ(open_unit(21, TVKRMD_CTL_IOSTAT | (compat ? uint32_t{TVKRMD_CTL_COMPAT} : 0u), k),
                      compat ? c.compat_number : 48);
            rtl::Lub *lub = unit_block(21);
            // The block must still exist after the failure and carry its unit number. The
            // assertion protects the accesses that follow.
            ASSERT_NE(lub, nullptr);
            EXPECT_EQ(lub->flags1 & f1::kConnected, 0u) << "a failed OPEN leaves no connection";
            EXPECT_EQ(lub->unit_number, 21);
            drop_unit(21);
        }
    }
}

TEST(OpenErrors, ConflictsAndLimits) {
    TempDir dir;
    const std::string existing = dir.file("there.dat");
    // Needed by the two NEW cases. Its content is compared at the end, so a refused OPEN that
    // truncated the file would be noticed.
    tvkrmd::test::write_file(existing, "x\r\n");
    struct Case {
        const char *name;
        uint32_t ctl;
        int32_t expected;
        // A plain function pointer accepts only lambdas without captures, which is why the
        // directory is passed as a parameter.
        void (*keywords)(Keywords &, const std::string &dir);
    };
    // Cases that differ only in the compatibility flag show the two numbers of one error, such as
    // 37 and 577 for a missing RECL. The last case fills the name up to 257 characters, one over
    // the limit: with a directory of 20 characters, 20 + 1 for the separator + 236 times "n".
    const Case cases[] = {
        {"APPEND with NEW", 0, 46,
         [](Keywords &k, const std::string &d) { k.file(d + "/a.dat").text(kw::kAccess, "APPEND").status("NEW"); }},
        {"READ with SCRATCH", 0, 46, [](Keywords &k, const std::string &) { k.text(kw::kAction, "READ").status("SCRATCH"); }},
        {"READONLY with WRITE", 0, 46,
         [](Keywords &k, const std::string &d) { k.file(d + "/b.dat").number(kw::kReadonly, 1).text(kw::kAction, "WRITE"); }},
        {"READONLY with DELETE", 0, 46,
         [](Keywords &k, const std::string &d) { k.file(d + "/b.dat").number(kw::kReadonly, 1).text(kw::kDispose, "DELETE"); }},
        {"KEEP of a scratch file", 0, 46,
         [](Keywords &k, const std::string &) { k.status("SCRATCH").text(kw::kDispose, "KEEP"); }},
        {"SEGMENTED on a formatted unit", 0, 46,
         [](Keywords &k, const std::string &d) { k.file(d + "/c.dat").text(kw::kRecordType, "SEGMENTED"); }},
        {"DIRECT without RECL", 0, 37,
         [](Keywords &k, const std::string &d) { k.file(d + "/d.dat").text(kw::kAccess, "DIRECT"); }},
        {"DIRECT without RECL, compat", TVKRMD_CTL_COMPAT, 577,
         [](Keywords &k, const std::string &d) { k.file(d + "/d.dat").text(kw::kAccess, "DIRECT"); }},
        {"RECL below 1", 0, 37, [](Keywords &k, const std::string &d) { k.file(d + "/e.dat").number(kw::kRecl, -4); }},
        {"RECL below 1, compat", TVKRMD_CTL_COMPAT, 581,
         [](Keywords &k, const std::string &d) { k.file(d + "/e.dat").number(kw::kRecl, -4); }},
        {"DELIM on unformatted", 0, 46,
         [](Keywords &k, const std::string &d) { k.file(d + "/f.dat").text(kw::kForm, "UNFORMATTED").text(kw::kDelim, "QUOTE"); }},
        {"DELIM on unformatted, compat", TVKRMD_CTL_COMPAT, 750,
         [](Keywords &k, const std::string &d) { k.file(d + "/f.dat").text(kw::kForm, "UNFORMATTED").text(kw::kDelim, "QUOTE"); }},
        {"PAD on unformatted, compat", TVKRMD_CTL_COMPAT, 752,
         [](Keywords &k, const std::string &d) { k.file(d + "/f.dat").text(kw::kForm, "UNFORMATTED").text(kw::kPad, "NO"); }},
        {"POSITION with DIRECT", 0, 46,
         [](Keywords &k, const std::string &d) {
             // RECL is given so that the missing record length, error 37, cannot be the reason; 46
             // has to come from POSITION.
             k.file(d + "/g.dat").text(kw::kAccess, "DIRECT").number(kw::kRecl, 8).text(kw::kPosition, "APPEND");
         }},
        {"IOFOCUS", 0, 562, [](Keywords &k, const std::string &d) { k.file(d + "/h.dat").number(kw::kIofocus, 1); }},
        {"TITLE", 0, 564, [](Keywords &k, const std::string &d) { k.file(d + "/h.dat").text(kw::kTitle, "window"); }},
        {"DIRECT on a device", 0, 51,
         [](Keywords &k, const std::string &) { k.file("NUL").text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }},
        {"DIRECT on a device, compat", TVKRMD_CTL_COMPAT, 553,
         [](Keywords &k, const std::string &) { k.file("NUL").text(kw::kAccess, "DIRECT").number(kw::kRecl, 4); }},
        {"OLD file missing", 0, 29, [](Keywords &k, const std::string &d) { k.file(d + "/none.dat").status("OLD"); }},
        {"OLD file missing, compat", TVKRMD_CTL_COMPAT, 602,
         [](Keywords &k, const std::string &d) { k.file(d + "/none.dat").status("OLD"); }},
        {"OLD file in a missing directory", 0, 29,
         [](Keywords &k, const std::string &d) { k.file(d + "/no/such.dat").status("OLD"); }},
        {"NEW file exists", 0, 10, [](Keywords &k, const std::string &d) { k.file(d + "/there.dat").status("NEW"); }},
        {"NEW file exists, compat", TVKRMD_CTL_COMPAT, 601,
         [](Keywords &k, const std::string &d) { k.file(d + "/there.dat").status("NEW"); }},
        {"abbreviated value", 0, 45, [](Keywords &k, const std::string &d) { k.file(d + "/i.dat").text(kw::kAccess, "DIR"); }},
        {"name of 257 characters", 0, 43,
         [](Keywords &k, const std::string &d) { k.file(d + "/" + std::string(257 - d.size() - 1, 'n')); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keywords k;
        c.keywords(k, dir.path);
        EXPECT_EQ(open_unit(22, TVKRMD_CTL_IOSTAT | c.ctl, k), c.expected);
        EXPECT_EQ(unit_block(22)->flags1 & f1::kConnected, 0u);
        // The next case uses the same unit and must not find the block of this failure.
        drop_unit(22);
    }
    // This has to be checked before the OPEN below, which creates a file of the same name.
    EXPECT_FALSE(exists(dir.file("a.dat"))) << "nothing is created by a refused OPEN";
    // Compatibility mode allows a new file to be opened for appending.
    Keywords compat_append;
    // The same keywords as the first case, which returned 46. Only the mode differs, and now the
    // file is created.
    compat_append.file(dir.file("a.dat")).text(kw::kAccess, "APPEND").status("NEW");
    EXPECT_EQ(open_unit(22, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_COMPAT, compat_append), 0);
    drop_unit(22);
    EXPECT_TRUE(exists(dir.file("a.dat")));
    EXPECT_EQ(tvkrmd::test::read_file(existing), "x\r\n");
}

TEST(OpenErrors, RefusedScratchLeavesNoFile) {
    TempDir dir;
    Keywords k;
    // PRINT is refused for a scratch file. DEFAULTFILE puts the scratch file into the test's own
    // directory, where a leftover would be found.
    k.status("SCRATCH").text(kw::kDefaultFile, dir.path).text(kw::kDispose, "PRINT");
    EXPECT_EQ(open_unit(23, TVKRMD_CTL_IOSTAT, k), 46);
    drop_unit(23);
    std::string listing;
    // Joining the names into one string makes a failure show which file was left.
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) listing += e.path().filename().string() + " ";
    EXPECT_EQ(listing, "") << "the scratch name's file is removed again";
}

TEST(OpenErrors, DefineFileGivenIsDuplicate) {
    // The flag is set by hand on a block that has no connection, so 21 must come from the flag
    // alone and not from a unit already open.
    rtl::Lub *lub = unit_block(24);
    lub->flags1 |= f1::kDefineFile;
    Keywords k;
    k.file("/tmp/never-opened.dat");
    EXPECT_EQ(open_unit(24, TVKRMD_CTL_IOSTAT, k), 21);
    drop_unit(24);
}

TEST(OpenErrors, ReportsAndExitCodesWithoutIostat) {
    TempDir dir;
    // The empty file is there for the NEW case, which must find it and report error 10.
    tvkrmd::test::write_file(dir.file("there.dat"), "");
    struct Case {
        const char *name;
        void (*keywords)(Keywords &, const std::string &dir);
        uint32_t ctl;
        std::string err;
        int exit_code;
    };
    // The report shows how far OPEN got. A bad value stops it while the keywords are read, so the
    // file is "Unknown" although FILE was given earlier. A conflict is found later, when the full
    // name is available. The compatibility number 575 is reported without unit or file.
    const Case cases[] = {
        {"file not found", [](Keywords &k, const std::string &d) { k.file(d + "/missing.dat").status("OLD"); }, 0,
         "forrtl: The system cannot find the file specified.\r\n"
         "forrtl: severe (29): file not found, unit 10, file " + dir.file("missing.dat") + "\r\n",
         29},
        {"file exists", [](Keywords &k, const std::string &d) { k.file(d + "/there.dat").status("NEW"); }, 0,
         "forrtl: The file exists.\r\n"
         "forrtl: severe (10): cannot overwrite existing file, unit 10, file " + dir.file("there.dat") + "\r\n",
         10},
        {"bad value", [](Keywords &k, const std::string &d) { k.file(d + "/v.dat").text(kw::kForm, "FORMATED"); }, 0,
         "forrtl: severe (45): keyword value error in OPEN statement, unit 10, file \"Unknown\"\r\n", 45},
        {"conflict", [](Keywords &k, const std::string &d) { k.file(d + "/w.dat").number(kw::kReadonly, 1).status("NEW"); },
         0, "forrtl: severe (46): inconsistent OPEN/CLOSE parameters, unit 10, file " + dir.file("w.dat") + "\r\n", 46},
        {"compat number", [](Keywords &k, const std::string &d) { k.file(d + "/x.dat").number(kw::kShare, 9); },
         TVKRMD_CTL_COMPAT, "forrtl: severe (575): illegal SHARE value\r\n", 575},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                Keywords k;
                c.keywords(k, dir.path);
                open_unit(10, c.ctl, k);
                // Reached only if OPEN comes back. The check for empty output therefore proves
                // that the error ended the process.
                std::printf("returned");
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        // A POSIX parent receives only eight bits of an exit status, too few for 575, so the
        // expected value goes through severe_exit_code instead of being compared directly.
        EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
        EXPECT_EQ(r.out, "");
    }
}

TEST(OpenErrors, InvalidUnitReportedAsUnknownFile) {
    // Some negative units, -1 to -4, are valid for the standard streams, but -7 is not. The report
    // then says "file unknown", without the quotes and capital of the bad-value report.
    ChildResult r = run_in_child(
        [] {
            Keywords k;
            k.file("/tmp/x");
            open_unit(-7, 0, k);
        },
        clean_env());
    EXPECT_EQ(r.err, "forrtl: severe (32): invalid logical unit number, unit -7, file unknown\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(32));
    Keywords k;
    k.file("/tmp/x");
    // With IOSTAT the same error is returned, so this call can run in the test process itself.
    EXPECT_EQ(open_unit(-7, TVKRMD_CTL_IOSTAT, k), 32);
}

}  // namespace
}  // namespace open_test
