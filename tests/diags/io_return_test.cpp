// The I/O error return: the value a statement gives back for each
// combination of IOSTAT=/ERR=, END=, EOR= and status, the end-of-file flag,
// the reports (in a child), the open standard-output line, the last-error
// record read by ERRSNS, and the dispositions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "forrtl/diags.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/lub_mgt.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "report_support.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/errors.h"

namespace {

namespace rtl = tvkrmd::rtl;
namespace f1 = tvkrmd::rtl::f1;
namespace f2 = tvkrmd::rtl::f2;
using tvkrmd::status_t;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;
using tvkrmd::test::severe_exit_code;

// The top hex digit of a status carries its severity, C for severe and 8 for error, and the low 16
// bits carry the message number that each name ends in. For example 0xC0000265 & 0xFFFF is 613.
constexpr status_t kEof24 = 0xC0000018u;
constexpr status_t kTooMany27 = 0xC000001Bu;
constexpr status_t kNotFound29 = 0xC000001Du;
constexpr status_t kConv63 = 0x8000003Fu;
constexpr status_t kEor268 = 0xC000010Cu;
constexpr status_t kEof613 = 0xC0000265u;
constexpr status_t kEor758 = 0xC00002F6u;

ChildOptions clean_env() { return tvkrmd::test::clean_report_env(); }
using tvkrmd::test::is_internal_check_report;

// A unit block as a statement holds it: named, connected.
struct UnitFixture {
    // Value initialisation matters here: the tests set only the fields they are about and count on
    // zero in the others, such as flags2, os_error and the record pointers.
    rtl::Lub lub{};
    rtl::SharedFile console{};
    // Owns the bytes that lub.file_name points to, so the fixture has to outlive the call under
    // test. A copied fixture would still point at the name and console of the first one.
    std::string name;

    explicit UnitFixture(int32_t unit, const char *file = "data.txt") : name(file) {
        lub.unit_number = unit;
        lub.flags1 = f1::kConnected;
        lub.file_name = name.data();
        // The length leaves out the terminator, so "data.txt" is stored as 8.
        lub.file_name_len = uint16_t(name.size());
        lub.console = &console;
        // The unit starts without an open file. Tests about closing or about the standard output
        // line put a handle of their own here.
        lub.os_handle = tvkrmd::platform::kNullHandle;
    }
};

// Each row is handled by a specifier or flag, so no report may appear. That is why the calls run
// in the test process itself: a severe status that went unhandled would end the whole test
// program. End of file gives -1, end of record gives -2 and other statuses give their number.
// Status 27 depends on the specifier: 27 under IOSTAT=, but -1 when only END= is present.
TEST(IoReturn, ReturnedValuesWithoutAReport) {
    struct Case {
        const char *name;
        uint32_t flags1;
        uint32_t flags2;
        status_t status;
        int32_t result;
    };
    const Case cases[] = {
        {"IOSTAT, end of file 24", f1::kHasIostatOrErr, 0, kEof24, -1},
        {"IOSTAT, end of file 613", f1::kHasIostatOrErr, 0, kEof613, -1},
        {"IOSTAT, end of record 268", f1::kHasIostatOrErr, 0, kEor268, -2},
        {"IOSTAT, end of record 758", f1::kHasIostatOrErr, 0, kEor758, -2},
        {"IOSTAT, other error", f1::kHasIostatOrErr, 0, kNotFound29, 29},
        {"IOSTAT, too many records", f1::kHasIostatOrErr, 0, kTooMany27, 27},
        {"IOSTAT, conversion error", f1::kHasIostatOrErr, 0, kConv63, 63},
        {"conversion errors returned", 0, f2::kReturnConversionErrors, kConv63, 63},
        {"END=, end of file 24", f1::kHasEnd, 0, kEof24, -1},
        {"END=, end of file 613", f1::kHasEnd, 0, kEof613, -1},
        {"END=, too many records", f1::kHasEnd, 0, kTooMany27, -1},
        {"EOR=, end of record 268", 0, f2::kHasEor, kEor268, -2},
        {"EOR=, end of record 758", 0, f2::kHasEor, kEor758, -2},
        {"END= and EOR=, end of record", f1::kHasEnd, f2::kHasEor, kEor268, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnitFixture u(10);
        // Added with |= because the fixture has already set kConnected. kNoWriteSinceEof is the
        // same in every row, so the flag check at the end depends on the result alone.
        u.lub.flags1 |= c.flags1 | f1::kNoWriteSinceEof;
        u.lub.flags2 = c.flags2;
        // A nonzero start value is needed, or the check that the call resets os_error to 0 would
        // prove nothing.
        u.lub.os_error = 5;
        EXPECT_EQ(rtl::for__io_return(rtl::kIoKeep, c.status, c.status, &u.lub), c.result);
        EXPECT_EQ(u.lub.os_error, 0u);
        // Both negative results set kAtEof, so end of record marks the unit just as end of file
        // does. The flag starts clear, so for a positive result this checks that it was not set.
        EXPECT_EQ((u.lub.flags1 & f1::kAtEof) != 0, c.result < 0);
    }
}

// The second and third arguments differ here on purpose, to separate the status that is classified
// from the value that is handed back. In the other tests of this file they are equal.
TEST(IoReturn, ResultIsTheIostatValueAsSigned16Bits) {
    UnitFixture u(10);
    u.lub.flags1 |= f1::kHasIostatOrErr;
    // The status decides the kind of result, the iostat value is what is returned.
    EXPECT_EQ(rtl::for__io_return(rtl::kIoKeep, kNotFound29, 0xC0000030u, &u.lub), 48);
    // The low word 0xFFFE is 65534 unsigned and -2 as a signed 16-bit number. This -2 comes from
    // the value itself and not from an end-of-record status.
    EXPECT_EQ(rtl::for__io_return(rtl::kIoKeep, kNotFound29, 0xC000FFFEu, &u.lub), -2);
    // An end-of-file status fixes the result at -1, so the 29 in the iostat value is not used.
    EXPECT_EQ(rtl::for__io_return(rtl::kIoKeep, kEof24, kNotFound29, &u.lub), -1);
}

// After an end of file the flag ends up clear only when kConnectCtl7 is set and kNoWriteSinceEof
// is not. Either change to that pair, adding the second flag or dropping the first, leaves it set.
// The fourth row starts with kAtEof already set, which shows that the flag is really cleared and
// not just left unset.
TEST(IoReturn, EndOfFileFlagIsClearedForAFreshControlZUnit) {
    struct Case {
        uint32_t flags1;
        bool at_eof;
    };
    const Case cases[] = {
        {f1::kNoWriteSinceEof, true},
        {f1::kConnectCtl7, false},
        {f1::kConnectCtl7 | f1::kNoWriteSinceEof, true},
        {f1::kAtEof | f1::kConnectCtl7, false},
        {0, true},
    };
    for (const auto &c : cases) {
        UnitFixture u(10);
        u.lub.flags1 |= c.flags1 | f1::kHasIostatOrErr;
        EXPECT_EQ(rtl::for__io_return(rtl::kIoKeep, kEof24, kEof24, &u.lub), -1);
        EXPECT_EQ((u.lub.flags1 & f1::kAtEof) != 0, c.at_eof) << std::hex << c.flags1;
    }
    // Other results leave the flag as it was.
    UnitFixture u(10);
    // These are the flags that lose kAtEof in the table above. With status 29 the flag must
    // survive, so the clearing belongs to the end-of-file result and not to the flags alone.
    u.lub.flags1 |= f1::kHasIostatOrErr | f1::kAtEof | f1::kConnectCtl7;
    rtl::for__io_return(rtl::kIoKeep, kNotFound29, kNotFound29, &u.lub);
    EXPECT_NE(u.lub.flags1 & f1::kAtEof, 0u);
}

// The loop runs the same formatted unit through two statuses. Error 29 resets both console fields
// to 0, while conversion error 63 leaves both at 1. The last block repeats error 29 without
// kFormatted and expects the field to stay.
TEST(IoReturn, FormattedUnitDropsPendingTerminalStateExceptForConversionErrors) {
    for (status_t status : {kNotFound29, kConv63}) {
        UnitFixture u(6);
        // kFormatted is what makes the reset apply, and the IOSTAT flag keeps the severe status 29
        // from ending the test program.
        u.lub.flags1 |= f1::kFormatted | f1::kHasIostatOrErr;
        u.console.deferred = 1;
        u.console.input_pending = 1;
        rtl::for__io_return(rtl::kIoKeep, status, status, &u.lub);
        bool kept = status == kConv63;
        EXPECT_EQ(u.console.deferred, kept ? 1 : 0);
        EXPECT_EQ(u.console.input_pending, kept ? 1 : 0);
    }
    // Only the missing kFormatted sets this unit apart from the first pass of the loop, so a
    // changed field here would mean that the format check is gone.
    UnitFixture unformatted(6);
    unformatted.lub.flags1 |= f1::kHasIostatOrErr;
    unformatted.console.deferred = 1;
    rtl::for__io_return(rtl::kIoKeep, kNotFound29, kNotFound29, &unformatted.lub);
    EXPECT_EQ(unformatted.console.deferred, 1);
}

// for__io_return leaves a record behind even when the statement handles the error, and for_errsns
// reads and empties it. The five outputs are here the full status, the OS error, 0, the unit
// number and 0.
TEST(Errsns, ReturnsTheLastErrorRecordOnceThenZeros) {
    UnitFixture u(10);
    u.lub.flags1 |= f1::kHasIostatOrErr;
    u.lub.os_error = 2;
    rtl::for__io_return(rtl::kIoKeep, kNotFound29, kNotFound29, &u.lub);

    // The start value -7 is none of the expected results, so an output that the call failed to
    // write shows up, also where 0 is expected.
    int32_t w[5] = {-7, -7, -7, -7, -7};
    for_errsns(&w[0], &w[1], &w[2], &w[3], &w[4]);
    // Compared as unsigned because 0xC000001D does not fit a positive int32_t and arrives as a
    // negative number.
    EXPECT_EQ(uint32_t(w[0]), kNotFound29);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 10);
    EXPECT_EQ(w[4], 0);
    // The first read has emptied the record, so all five outputs must now be overwritten with 0.
    for_errsns(&w[0], &w[1], &w[2], &w[3], &w[4]);
    for (int v : w) EXPECT_EQ(v, 0);

    // The 16-bit form, with omitted arguments.
    UnitFixture v(-1);
    v.lub.flags1 |= f1::kHasIostatOrErr;
    // This value needs more than 16 bits, so it shows what the short form does with a wide one:
    // 0x10005 comes back as its low word, 5.
    v.lub.os_error = 0x10005;
    rtl::for__io_return(rtl::kIoKeep, kEof24, kEof24, &v.lub);
    int16_t h1 = 0, h2 = 0, h4 = 0;
    for_errsns_w(&h1, &h2, nullptr, &h4, nullptr);
    // The short form cuts the status to its low word as well: 0xC0000018 becomes 0x18, which is
    // 24. The severity bits are lost.
    EXPECT_EQ(h1, 24);
    EXPECT_EQ(h2, 5);
    EXPECT_EQ(h4, -1);
    for_errsns(nullptr, nullptr, nullptr, nullptr, nullptr);  // all omitted is harmless
    // The 16-bit read above has already consumed the record. The output must therefore change from
    // -7 to 0 and not show end of file again.
    int32_t again = -7;
    for_errsns(&again, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(again, 0);
}

// The order of the two reads matters. The other thread reads first and must get 0, and its read
// must not empty the record of this thread, which still holds status 29 afterwards.
TEST(Errsns, RecordIsPerThread) {
    UnitFixture u(10);
    u.lub.flags1 |= f1::kHasIostatOrErr;
    rtl::for__io_return(rtl::kIoKeep, kNotFound29, kNotFound29, &u.lub);
    int32_t other = -7;
    // Joining in the same statement makes sure that the result is written before it is checked,
    // and that the captured reference stays valid for the life of the thread.
    std::thread([&] { for_errsns(&other, nullptr, nullptr, nullptr, nullptr); }).join();
    EXPECT_EQ(other, 0);
    int32_t mine = 0;
    for_errsns(&mine, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(uint32_t(mine), kNotFound29);
}

// Nothing in these rows handles the status, and END= does not cover an end of record, nor EOR=
// status 27. Severe statuses end the process, so each row runs in a child and is judged by its
// standard error and exit code.
TEST(IoReturn, UnhandledErrorsAreReported) {
    struct Case {
        const char *name;
        uint32_t flags1;
        uint32_t flags2;
        status_t status;
        uint32_t os_error;
        const char *file;  // nullptr: the unit has no name
        const char *err;
        int exit_code;  // -1: the program continues
    };
    const Case cases[] = {
        {"end of file without END=", 0, 0, kEof24, 0, "in.dat",
         "forrtl: severe (24): end-of-file during read, unit 5, file in.dat\r\n", 24},
        {"end of record with END= only", f1::kHasEnd, 0, kEor268, 0, "in.dat",
         "forrtl: severe (268): end of record during read, unit 5, file in.dat\r\n", 268},
        {"too many records with EOR= only", 0, f2::kHasEor, kTooMany27, 0, "in.dat",
         "forrtl: severe (27): too many records in I/O statement, unit 5, file in.dat\r\n", 27},
        {"OS error shown first", 0, 0, kNotFound29, 2, "gone.txt",
         "forrtl: The system cannot find the file specified.\r\n"
         "forrtl: severe (29): file not found, unit 5, file gone.txt\r\n",
         29},
        {"no name", 0, 0, kNotFound29, 0, nullptr, "forrtl: severe (29): file not found, unit 5, file \"Unknown\"\r\n",
         29},
        {"error severity continues", 0, 0, kConv63, 0, "out.txt",
         "forrtl: error (63): output conversion error, unit 5, file out.txt\r\n", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                // The fixture builds a std::string, which cannot be made from a null pointer. A
                // row without a name therefore passes "" and the next line sets the pointer itself
                // to null.
                UnitFixture u(5, c.file ? c.file : "");
                if (!c.file) u.lub.file_name = nullptr;
                u.lub.flags1 |= c.flags1;
                u.lub.flags2 = c.flags2;
                u.lub.os_error = c.os_error;
                int32_t v = rtl::for__io_return(rtl::kIoKeep, c.status, c.status, &u.lub);
                // Reached only when the call returns. The severe rows expect empty output, so this
                // text appearing there would show that the program went on after the report.
                std::printf("returned %d os_error %u", v, u.lub.os_error);
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        if (c.exit_code < 0) {
            EXPECT_EQ(r.exit_code, 0);
            // Even without IOSTAT= the conversion error hands back its number, 63, and the OS
            // error is cleared after the report just as on the silent paths.
            EXPECT_EQ(r.out, "returned 63 os_error 0");
        } else {
            EXPECT_EQ(r.exit_code, severe_exit_code(c.exit_code));
            EXPECT_EQ(r.out, "");
        }
    }
}

// Which reports show the input record: errors in the text of a record that
// a formatted READ holds. A sequential unit's rec_number is that of the
// next record; without a record number the shorter message is used.
TEST(IoReturn, InputTextErrorsOfAFormattedReadShowTheRecord) {
    constexpr status_t kNmlSyntax17 = 0xC0000011u, kListSyntax59 = 0xC000003Bu, kConv64 = 0xC0000040u;
    struct Case {
        const char *name;
        status_t status;
        uint8_t stmt_code;
        uint32_t flags1;
        // For a sequential unit the report shows this value less one, so 4 is printed as record 3.
        // The value 1 would give record 0, so no number is printed. A direct unit shows the value
        // itself, 7 as 7.
        int32_t rec_number;
        const char *record;
        const char *line;  // the line after the message, "" for none
    };
    const Case cases[] = {
        {"namelist syntax", kNmlSyntax17, rtl::kStmtRead, f1::kFormatted, 4, " I = )",
         "invalid text is \" I = )\" in record number 3\r\n"},
        {"list syntax", kListSyntax59, rtl::kStmtRead, f1::kFormatted, 2, "1.2.3",
         "invalid text is \"1.2.3\" in record number 1\r\n"},
        {"direct record", kConv64, rtl::kStmtRead, f1::kFormatted | f1::kDirect, 7, "12x",
         "invalid text is \"12x\" in record number 7\r\n"},
        {"no record number", kConv64, rtl::kStmtRead, f1::kFormatted, 1, "12x", "invalid text is \"12x\"\r\n"},
        {"append position", kConv64, rtl::kStmtRead, f1::kFormatted, rtl::kRecordUnknown, "12x",
         "invalid text is \"12x\"\r\n"},
        {"not an input text error", kEof24, rtl::kStmtRead, f1::kFormatted, 2, "12x", ""},
        {"not a READ", kConv64, rtl::kStmtWrite, f1::kFormatted, 2, "12x", ""},
        {"unformatted", kConv64, rtl::kStmtRead, f1::kUnformatted, 2, "12x", ""},
        {"empty record", kConv64, rtl::kStmtRead, f1::kFormatted, 2, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                UnitFixture u(5, "in.dat");
                char buffer[16];
                // Only the text is copied, without its terminator, so the end of the record is
                // known from rec_end alone. The records must fit the 16 bytes of the buffer; the
                // longest one here has 6.
                const size_t length = std::strlen(c.record);
                std::memcpy(buffer, c.record, length);
                u.lub.stmt_code = c.stmt_code;
                u.lub.flags1 |= c.flags1;
                u.lub.rec_number = c.rec_number;
                u.lub.rec_buf = u.lub.rec_start = buffer;
                // For the empty record this makes rec_start and rec_end equal, and then the line
                // with the invalid text is left out altogether.
                u.lub.rec_end = u.lub.rec_pos = buffer + length;
                rtl::for__io_return(rtl::kIoKeep, c.status, c.status, &u.lub);
            },
            clean_env());
        const std::string message = rtl::catalog_message(c.status);
        // The catalog text goes on with placeholders for unit and file. It is cut at ", unit" so
        // that the real values can be put in below, which keeps the wording itself out of the
        // table.
        const std::string head = message.substr(0, message.find(", unit"));
        EXPECT_EQ(r.err, "forrtl: severe (" + std::to_string(c.status & 0xFFFF) + "): " + head +
                             ", unit 5, file in.dat\r\n" + c.line);
        EXPECT_EQ(r.exit_code, severe_exit_code(c.status & 0xFFFF));
    }
}

TEST(IoReturn, FileNameInTheMessageIsBounded) {
    struct Case {
        std::string stored;
        // Given apart from the string so that it can disagree with the text. It is 7 for a name
        // that ends after "abc", where the terminator decides, and 3 for "abcdef", where the
        // length does.
        uint16_t length;
        std::string shown;
    };
    const Case cases[] = {
        {"abc\0def", 7, "abc"},                         // stops at a NUL
        {"abcdef", 3, "abc"},                           // at most the stored length
        {std::string(300, 'q'), 300, std::string(259, 'q')},  // never more than 259
    };
    for (const auto &c : cases) {
        ChildResult r = run_in_child(
            [&] {
                UnitFixture u(5);
                // A local copy gives the block a writable pointer, which the const table row
                // cannot supply. It lives until the call has returned.
                std::string stored = c.stored;
                u.lub.file_name = stored.data();
                u.lub.file_name_len = c.length;
                rtl::for__io_return(rtl::kIoKeep, kConv63, kConv63, &u.lub);
            },
            clean_env());
        EXPECT_EQ(r.err, "forrtl: error (63): output conversion error, unit 5, file " + c.shown + "\r\n");
    }
}

// The LF is written only if three things hold together: the unit is connected, its handle is
// standard output, and a line is open or a prompt is pending. The last two rows each break one of
// the first two conditions while a line is open.
TEST(IoReturn, OpenStandardOutputLineIsFinishedBeforeTheReport) {
    using tvkrmd::platform::kStdOutputHandle;
    struct Case {
        const char *name;
        bool connected;
        bool line_open;
        bool prompt_pending;
        tvkrmd::platform::handle_t handle;
        bool lf;
    };
    const Case cases[] = {
        {"line open", true, true, false, kStdOutputHandle, true},
        {"prompt pending", true, false, true, kStdOutputHandle, true},
        {"nothing open", true, false, false, kStdOutputHandle, false},
        {"not connected", false, true, false, kStdOutputHandle, false},
        {"another handle", true, true, false, tvkrmd::platform::kStdErrorHandle, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = run_in_child(
            [&] {
                UnitFixture u(6, "CONOUT$");
                // Clearing the whole word is enough, as kConnected is the only flag that the
                // fixture sets.
                if (!c.connected) u.lub.flags1 = 0;
                u.lub.os_handle = c.handle;
                u.console.line_open = c.line_open;
                u.console.prompt_pending = c.prompt_pending;
                uint32_t done = 0;
                // Leaves the cursor behind unfinished text. It is written through the platform
                // call and not through stdio, so it is already out before the report starts and
                // the LF can only follow it.
                tvkrmd::platform::write_file(kStdOutputHandle, " VALUE", 6, &done);
                rtl::for__io_return(rtl::kIoKeep, kConv63, kConv63, &u.lub);
                // Status 63 lets the program go on, so the console fields can be printed as the
                // report left them.
                std::printf("[%d%d]", u.console.line_open, u.console.prompt_pending);
            },
            clean_env());
        EXPECT_EQ(r.err, "forrtl: error (63): output conversion error, unit 6, file CONOUT$\r\n");
        // Without an LF both fields must be as the row set them. The row "not connected" therefore
        // prints [10], while rows with an LF print [00] because the debt has been paid.
        std::string kept = std::string("[") + char('0' + c.line_open) + char('0' + c.prompt_pending) + "]";
        EXPECT_EQ(r.out, c.lf ? std::string(" VALUE\n[00]") : " VALUE" + kept);
    }
}

// The line owed on standard output may belong to another unit than the
// failing one: the units 6, -2, 0, -1 are looked at in this order and only
// the first that owes it writes the LF.
TEST(IoReturn, LineOfAnotherStandardOutputUnitIsFinished) {
    using tvkrmd::platform::kStdOutputHandle;
    ChildResult r = run_in_child(
        [] {
            // One console is shared by units 0 and -1, as both write to standard output. When unit
            // 0 has written the LF and cleared line_open, unit -1 has nothing left to finish.
            rtl::SharedFile console{};
            console.line_open = 1;
            for (int32_t unit : {0, -1}) {
                rtl::Lub *l = nullptr;
                // A setup failure leaves at once with code 90, so that it cannot be mistaken for a
                // wrong report: the test expects exit code 0.
                if (rtl::for_lub_acquire(unit, &l, nullptr, rtl::kStmtOpen) != 0) std::_Exit(90);
                l->flags1 = f1::kConnected;
                l->os_handle = kStdOutputHandle;
                l->console = &console;
                rtl::for_lub_release(unit);
            }
            uint32_t done = 0;
            tvkrmd::platform::write_file(kStdOutputHandle, " VALUE", 6, &done);
            // The failing unit has a console of its own and no standard output handle, so the LF
            // can only come from a search through the other units.
            UnitFixture u(10);
            rtl::for__io_return(rtl::kIoKeep, kConv63, kConv63, &u.lub);
            std::printf("[%d]", console.line_open);
            rtl::for__io_return(rtl::kIoKeep, kConv63, kConv63, &u.lub);  // nothing owed any more
        },
        clean_env());
    EXPECT_EQ(r.exit_code, 0);
    // A single LF is expected although two units were set up and two errors were reported.
    EXPECT_EQ(r.out, " VALUE\n[0]");
    EXPECT_EQ(r.err, "forrtl: error (63): output conversion error, unit 10, file data.txt\r\n"
                     "forrtl: error (63): output conversion error, unit 10, file data.txt\r\n");
}

// The block is filled with values in many fields and then compared byte by byte with a zeroed
// block that has only four fields set: next_lub, reset_keep, unit_number and stmt_block. A field
// that should survive a failed connection has to be added to the expected block too.
TEST(IoReturn, FailedConnectionWipesTheBlockButKeepsItsIdentity) {
    UnitFixture u(12);
    u.lub.flags1 |= f1::kHasIostatOrErr;
    uintptr_t stmt_block[3] = {0, 0, 0};
    rtl::Lub neighbour{};
    u.lub.next_lub = &neighbour;
    u.lub.reset_keep = 0xABCD;
    u.lub.stmt_block = stmt_block;
    // The buffers and the name come from get_vm, so the block holds allocated storage as a real
    // unit would, and not the fixture's std::string.
    ASSERT_EQ(rtl::get_vm(64, &u.lub.rec_buf), 0u);
    ASSERT_EQ(rtl::get_vm(32, &u.lub.int_desc), 0u);
    char *name = nullptr;
    ASSERT_EQ(rtl::get_vm(8, &name), 0u);
    std::memcpy(name, "data.txt", 8);
    u.lub.file_name = name;
    u.lub.file_name_len = 8;
    u.lub.os_handle = tvkrmd::platform::kStdOutputHandle;  // a standard handle must stay open
    u.lub.recl_bytes = 80;
    u.lub.flags2 = f2::kActionWrite;

    EXPECT_EQ(rtl::for__io_return(rtl::kIoConnectFailed, kNotFound29, kNotFound29, &u.lub), 29);

    rtl::Lub expected{};
    expected.next_lub = &neighbour;
    expected.reset_keep = 0xABCD;
    expected.unit_number = 12;
    expected.stmt_block = stmt_block;
    // The comparison runs from next_lub to the end of the structure. Fields before it are not
    // checked, while a field added after it is covered without any change here.
    const size_t from = offsetof(rtl::Lub, next_lub);
    EXPECT_EQ(std::memcmp(reinterpret_cast<char *>(&u.lub) + from, reinterpret_cast<char *>(&expected) + from,
                          sizeof(rtl::Lub) - from),
              0);
    uint32_t done = 0;
    // A write of zero bytes tells whether the handle is still open and adds nothing to the output
    // of the test program.
    EXPECT_TRUE(tvkrmd::platform::write_file(tvkrmd::platform::kStdOutputHandle, "", 0, &done));
}

// Counterpart of the standard handle case above: a handle that belongs to an ordinary file is
// closed, and the field in the block becomes 0.
TEST(IoReturn, FailedConnectionClosesAFileHandle) {
    namespace pf = tvkrmd::platform;
    tvkrmd::test::TempDir dir;
    pf::handle_t h = pf::create_file(dir.file("f.dat").c_str(), pf::kGenericWrite, 0, pf::kCreateAlways,
                                     pf::kAttributeNormal);
    ASSERT_NE(h, pf::kInvalidHandle);
    UnitFixture u(12);
    u.lub.flags1 |= f1::kHasIostatOrErr;
    u.lub.file_name_len = 0;  // the name is not the block's own storage here
    u.lub.os_handle = h;
    EXPECT_EQ(rtl::for__io_return(rtl::kIoConnectFailed, kNotFound29, kNotFound29, &u.lub), 29);
    EXPECT_EQ(u.lub.os_handle, 0);
    uint32_t done = 0;
    // The local copy h still has the old value, so a failing write shows that the file itself was
    // closed and not merely forgotten by the block.
    EXPECT_FALSE(pf::write_file(h, "x", 1, &done));  // the handle is gone
}

// The disposition says what happens to the unit afterwards and does not alter the result, which is
// 29 for all three. Each pass builds a new fixture, because the earlier disposition may have
// changed the block.
TEST(IoReturn, OtherDispositionsAndAnUnknownOne) {
    for (int disposition : {rtl::kIoKeep, rtl::kIoRelease, rtl::kIoClose}) {
        UnitFixture u(10);
        u.lub.flags1 |= f1::kHasIostatOrErr;
        if (disposition == rtl::kIoClose) {
            // The close frees what the unit owns: this block owns nothing.
            u.lub.file_name = nullptr;
            u.lub.file_name_len = 0;
            u.lub.console = nullptr;
        }
        EXPECT_EQ(rtl::for__io_return(disposition, kNotFound29, kNotFound29, &u.lub), 29) << disposition;
    }
    ChildResult r = run_in_child(
        [] {
            UnitFixture u(10);
            u.lub.flags1 |= f1::kHasIostatOrErr;
            // 7 is none of the known dispositions. The IOSTAT flag is set, yet the internal check
            // still ends the process with message 8, so the statement cannot catch this kind of
            // failure.
            rtl::for__io_return(7, kNotFound29, kNotFound29, &u.lub);
        },
        clean_env());
    EXPECT_TRUE(is_internal_check_report(r.err, "forrtl/build/for_io_return")) << r.err;
    EXPECT_EQ(r.exit_code, severe_exit_code(8));
}

}  // namespace
