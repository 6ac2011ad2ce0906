// CLOSE: dispositions and their errors, keyword lists, what the record
// layer still owes, standard input's read-ahead, and the close after a
// failed statement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "close_support.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/get.hpp"

namespace tvkrmd::test {
namespace {

using namespace tvkrmd::rtl;
namespace cf = closeflags;

// The result and the fate of the file are separate expectations: a scratch file closed with KEEP
// gives error 46 and is deleted all the same, while DELETE on a read-only connection gives 46 and
// keeps the file.
struct DispositionCase {
    const char *name;
    uint32_t open_flags1;  // OPEN's DISPOSE bits
    uint32_t flags2;
    bool scratch;
    const char *status;  // CLOSE's STATUS=, nullptr: none
    int32_t result;
    bool file_kept;
};

class Dispositions : public ::testing::TestWithParam<DispositionCase> {};

TEST_P(Dispositions, ResultAndFile) {
    const DispositionCase &c = GetParam();
    TempDir dir;
    Connection conn;
    conn.path = dir.file("a.dat");
    conn.flags1 = c.open_flags1;
    conn.flags2 = c.flags2;
    conn.scratch = c.scratch;
    // Without a connection the checks below would mean nothing, since closing an unconnected unit
    // gives 0 and leaves the file alone.
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, c.status), c.result);
    EXPECT_EQ(exists(conn.path), c.file_kept);
    // The connection is over whatever the result was.
    EXPECT_FALSE(connected(conn.unit));
    EXPECT_EQ(close_with(conn.unit, nullptr), 0);  // frees a block left behind
}

INSTANTIATE_TEST_SUITE_P(
    Close, Dispositions,
    ::testing::Values(
        DispositionCase{"Default", 0, 0, false, nullptr, 0, true},
        DispositionCase{"Keep", 0, 0, false, "KEEP", 0, true},
        DispositionCase{"SaveLowerCaseTrailingBlanks", 0, 0, false, "save  ", 0, true},
        DispositionCase{"Delete", 0, 0, false, "DELETE", 0, false},
        DispositionCase{"OpenDisposeDelete", cf::kDeleteAtClose, 0, false, nullptr, 0, false},
        DispositionCase{"OpenDisposeDeleteClosedKeep", cf::kDeleteAtClose, 0, false, "KEEP", 0, true},
        DispositionCase{"DeleteReadOnlyIs46", 0, cf::kReadAccessOnly, false, "DELETE", 46, true},
        DispositionCase{"ScratchDefault", 0, 0, true, nullptr, 0, false},
        DispositionCase{"ScratchKeepIs46AndGone", 0, 0, true, "KEEP", 46, false},
        DispositionCase{"ScratchPrintIs46", 0, 0, true, "PRINT", 46, false},
        DispositionCase{"ScratchSubmitDeleteIs46", 0, 0, true, "SUBMIT/DELETE", 46, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Errors in the keyword list (45 for the text, 48 for the code or keyword) leave the connection in
// place, in contrast to a disposition conflict (46), which still ends it.
TEST(CloseKeywords, BadListsLeaveTheUnitConnected) {
    struct Case {
        const char *name;
        std::function<int32_t(int32_t)> close;
        int32_t result;
    };
    const Case cases[] = {
        {"unknown text", [](int32_t u) { return close_with(u, "DISCARD"); }, 45},
        {"abbreviation", [](int32_t u) { return close_with(u, "DEL"); }, 45},
        {"code out of range", [](int32_t u) { return close_with_code(u, 9); }, 48},
        {"another keyword", [](int32_t u) { return close_with_code(u, 1, 26); }, 48},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Connection conn;
        conn.path = dir.file("a.dat");
        ASSERT_TRUE(connect(conn));
        EXPECT_EQ(c.close(conn.unit), c.result) << c.name;
        EXPECT_TRUE(connected(conn.unit)) << c.name;
        // The close with a valid code proves that the unit kept its file through the failed
        // attempt: it succeeds and the file disappears.
        EXPECT_EQ(close_with_code(conn.unit, kDispDelete), 0) << c.name;
        EXPECT_FALSE(exists(conn.path)) << c.name;
    }
}

TEST(CloseKeywords, NumericCodeIsTheDisposition) {
    TempDir dir;
    Connection conn;
    conn.path = dir.file("a.dat");
    ASSERT_TRUE(connect(conn));
    // The disposition goes in as a number under keyword 12, the helper's default, so no STATUS=
    // text is involved.
    EXPECT_EQ(close_with_code(conn.unit, kDispDelete), 0);
    EXPECT_FALSE(exists(conn.path));
}

TEST(Close, UnitNeverUsedAndUnitClosedTwice) {
    // A unit without a connection closes with result 0, even when DELETE is asked for.
    EXPECT_EQ(close_with(99, nullptr), 0);
    EXPECT_EQ(close_with(12345, "DELETE"), 0);
    TempDir dir;
    Connection conn;
    conn.path = dir.file("a.dat");
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, nullptr), 0);
    EXPECT_EQ(close_with(conn.unit, "DELETE"), 0);  // nothing connected: the file stays
    EXPECT_TRUE(exists(conn.path));
}

TEST(Close, ErrorWithoutIostatIsReported) {
    TempDir dir;
    // The directory and path belong to the parent, so the file can still be checked after the
    // child has ended.
    std::string path = dir.file("a.dat");
    ChildResult r = run_in_child([&] {
        Connection conn;
        conn.path = path;
        conn.flags2 = cf::kReadAccessOnly;
        // A setup failure gets its own exit status, so it cannot pass for the expected severe
        // exit.
        if (!connect(conn)) _exit(90);
        // With control word 0 there is no IOSTAT=, so the error is reported and ends the process
        // instead of being returned.
        close_with(conn.unit, "DELETE", 0);
    });
    // The connection (and its name) is gone when the error is reported.
    EXPECT_EQ(r.err, "forrtl: severe (46): inconsistent OPEN/CLOSE parameters, unit 10, file \"Unknown\"\r\n");
    EXPECT_EQ(r.exit_code, severe_exit_code(46));
    EXPECT_TRUE(exists(path));
}

// What the record layer owes is written before the handle closes.
TEST(Close, OwedLineFeedAndEndMarker) {
    struct Case {
        const char *name;
        uint8_t carriage;
        bool line_open;
        bool end_marker;
        std::string appended;
    };
    const Case cases[] = {
        {"open FORTRAN line", kCarriageFortran, true, false, "\n"},
        {"closed FORTRAN line", kCarriageFortran, false, false, ""},
        {"blocked end marker", kCarriageNone, false, true, "\x82"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Connection conn;
        conn.path = dir.file("a.dat");
        conn.carriage = c.carriage;
        ASSERT_TRUE(connect(conn));
        // The owed state is set directly in the unit's block, without a WRITE, so that only the
        // close can add the missing byte.
        with_unit(conn.unit, [&](Lub *lub) {
            lub->carriage = c.carriage;
            lub->console->line_open = c.line_open;
            if (c.end_marker) lub->flags3 |= f3::kEndMarkerOwed;
        });
        EXPECT_EQ(close_with(conn.unit, nullptr), 0) << c.name;
        // connect places the file pointer at the end, so an owed byte follows the content: an open
        // FORTRAN line turns "data\n" into "data\n\n", while a closed one adds nothing.
        EXPECT_EQ(read_file(conn.path), conn.content + c.appended) << c.name;
    }
}

TEST(Close, StandardInputGivesBackItsReadAhead) {
    TempDir dir;
    std::string path = dir.file("input.txt");
    write_file(path, "first\nsecond\nthird\n");
    ChildResult r = run_in_child([&] {
        int fd = ::open(path.c_str(), O_RDONLY);
        // The input file takes over descriptor 0, the one the plain read() at the end uses. The
        // exit statuses 90 to 94 tell which step failed.
        if (fd < 0 || ::dup2(fd, 0) < 0) _exit(90);
        UnitSetup setup;
        setup.unit = 5;
        setup.handle = platform::get_std_handle(platform::StdStream::Input);
        setup.name = "CONIN$";
        if (attach_unit(setup) != 0) _exit(91);
        Lub *lub = nullptr;
        if (for_lub_acquire(5, &lub, nullptr, kStmtRead) != 0) _exit(92);
        // Consumes only the record "first", though the record layer may have taken more of the
        // file from the descriptor.
        if (for__get_record(lub) != 0) _exit(93);
        for_lub_release(5);
        if (close_with(5, nullptr) != 0) _exit(94);
        char rest[64] = {};
        // Reads past the library, straight from the descriptor. If the whole 19-byte file had been
        // read ahead and not given back, nothing would be left here; after a correct close the
        // text resumes at "second".
        ssize_t n = ::read(0, rest, sizeof rest - 1);
        std::printf("%.*s", int(n > 0 ? n : 0), rest);
    });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "second\nthird\n");
}

// The I/O error return's disposition 3: the unit is closed with OPEN's
// disposition and its block freed; the statement's error is returned.
TEST(Close, AfterAFailedStatement) {
    TempDir dir;
    Connection conn;
    conn.path = dir.file("a.dat");
    // kDeleteAtClose stands for OPEN's disposition, the only one in play since no CLOSE statement
    // runs. The other flag marks a statement with IOSTAT= or ERR=, and 39 is expected as a return
    // value, not as a report.
    conn.flags1 = cf::kDeleteAtClose | f1::kHasIostatOrErr;
    ASSERT_TRUE(connect(conn));
    Lub *lub = nullptr;
    ASSERT_EQ(for_lub_acquire(conn.unit, &lub, nullptr, kStmtRead), 0u);
    // No for_lub_release follows, because this call also ends the hold taken above. The pointer
    // lub is stale from here until the next acquire sets it again.
    EXPECT_EQ(for__io_return(kIoClose, severe(39), severe(39), lub), 39);
    EXPECT_FALSE(exists(conn.path));
    EXPECT_FALSE(connected(conn.unit));
    // The unit is free for the next statement (not held, not connected).
    ASSERT_EQ(for_lub_acquire(conn.unit, &lub, nullptr, kStmtRead), 0u);
    // A null name shows that the acquire produced a block without traces of the old connection.
    EXPECT_EQ(lub->file_name, nullptr);
    for_lub_release(conn.unit);
    // The acquire above left an unconnected block behind; this close still gives 0.
    EXPECT_EQ(close_with(conn.unit, nullptr), 0);
}

}  // namespace
}  // namespace tvkrmd::test
