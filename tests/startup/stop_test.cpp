// STOP, EXIT and the termination processing, each in a child process:
// messages, exit codes, and every unit closed with its disposition however
// the program ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "forrtl/close.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/termination.hpp"
#include "platform/platform.hpp"
#include "support/attached_unit.hpp"
#include "support/child_process.hpp"
#include "support/file_handle.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/startup.h"

namespace tvkrmd::test {
namespace {

using namespace tvkrmd::rtl;
namespace cf = closeflags;

// Units 0 and 6 on standard output, as their implicit connection would
// leave them (text records end with CR LF).
void attach_message_units() {
    // Both units share one handle, so a message is captured in the same place whichever of the two
    // the library picks.
    for (int32_t unit : {0, 6}) {
        UnitSetup setup;
        setup.unit = unit;
        setup.handle = platform::get_std_handle(platform::StdStream::Output);
        setup.name = "CONOUT$";
        // _exit leaves at once without termination processing, and the codes 90 to 93 tell a
        // failed set-up from a result of the code under test.
        if (attach_unit(setup) != 0) _exit(90);
    }
}

// A unit on a file of the directory, with OPEN's disposition bits.
void attach_file_unit(int32_t unit, const std::string &path, uint32_t flags1, bool scratch = false,
                      uint8_t carriage = kCarriageList) {
    // The one byte of content makes later output recognisable as appended: "finished" must give
    // "xfinished".
    write_file(path, "x");
    // A scratch unit is marked twice, by delete-on-close on the handle here and by the scratch
    // disposition in the unit's flags below.
    platform::handle_t h = open_file(path, kReadWrite, kShareAll, platform::kOpenExisting,
                                     platform::kAttributeNormal | (scratch ? platform::kFlagDeleteOnClose : 0));
    if (h == platform::kInvalidHandle) _exit(91);
    // Without the move to the end, the first write would overwrite the "x".
    platform::set_file_pointer(h, 0, platform::SeekFrom::End, nullptr);
    UnitSetup setup;
    setup.unit = unit;
    setup.handle = h;
    setup.name = path;
    setup.carriage = carriage;
    setup.extra_flags1 = flags1 | (scratch ? cf::kScratch : 0);
    if (attach_unit(setup) != 0) _exit(92);
}

// One call of for_stop_core. The code counts only when has_code is nonzero, and it is independent
// of the text: "CodeWithoutText" prints nothing and still exits with 4.
struct StopCase {
    const char *name;
    const char *text;
    uint32_t ctl;
    int32_t code;
    int32_t has_code;
    std::string out;
    int exit_code;
};

class Stop : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stop, MessageAndExitCode) {
    const StopCase &c = GetParam();
    ChildResult r = run_in_child([&] {
        attach_message_units();
        for_stop_core(c.text, int32_t(std::strlen(c.text)), c.ctl, c.code, c.has_code);
        // The call must not return; if it did, this line would turn up in the captured output and
        // fail the comparison.
        std::printf("returned\n");
    });
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
}

// The compatibility flag changes the wording, not the exit code: code 7 with text "7" prints
// "Return code 7", where code 3 without the flag prints just "3". With no text it prints a fixed
// sentence instead of nothing, and text without a code is printed unchanged in both modes.
INSTANTIATE_TEST_SUITE_P(
    Startup, Stop,
    ::testing::Values(StopCase{"NoText", "", 0, 0, 0, "", 0},
                      StopCase{"Text", "All done", 0, 0, 0, "All done\r\n", 0},
                      StopCase{"Code", "3", 0, 3, 1, "3\r\n", 3},
                      StopCase{"CodeWithoutText", "", 0, 4, 1, "", 4},
                      StopCase{"CompatNoText", "", TVKRMD_CTL_COMPAT, 0, 0, "Stop - Program terminated.\r\n", 0},
                      StopCase{"CompatCode", "7", TVKRMD_CTL_COMPAT, 7, 1, "Return code 7\r\n", 7},
                      StopCase{"CompatText", "bye", TVKRMD_CTL_COMPAT, 0, 0, "bye\r\n", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Unit 0 is connected to a file here, so the message must follow the connection: nothing reaches
// standard output, and the file holds the "x" followed by the record.
TEST(Stop, PlainEntryWritesThroughUnitZero) {
    TempDir dir;
    std::string log = dir.file("unit0.txt");
    ChildResult r = run_in_child([&] {
        attach_file_unit(0, log, 0);
        for_stop("finished", 8);
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(log), "xfinished\r\n");
}

// Without a connection, the message unit is connected as a WRITE would
// connect it: unit 0 on standard error, unit 6 (compatibility mode, FORTRAN
// carriage control) on standard output.
TEST(Stop, ConnectsTheMessageUnitImplicitly) {
    struct Case {
        uint32_t ctl;
        const char *text;
        std::string out, err;
        int exit_code;
    };
    // The expected exit code doubles as the STOP code, and a 0 means that no code is passed. Only
    // one of the two streams may receive text in each case.
    for (const Case &c : {Case{0, "done", "", "done\r\n", 5},
                          Case{TVKRMD_CTL_COMPAT, "", "Stop - Program terminated.\r\n", "", 0},
                          Case{TVKRMD_CTL_COMPAT, "9", "Return code 9\r\n", "", 9}}) {
        ChildResult r = run_in_child(
            [&] { for_stop_core(c.text, int32_t(std::strlen(c.text)), c.ctl, c.exit_code, c.exit_code != 0); });
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.text;
    }
}

// Two threads stop at once: the process ends with one of their codes, never
// with the 0 of the STOP that came second.
TEST(Stop, ConcurrentStopsEndWithTheFirstOnesCode) {
    // Which thread gets ahead depends on scheduling, so the race is repeated and either code is
    // accepted.
    for (int round = 0; round < 5; ++round) {
        ChildResult r = run_in_child([] {
            std::atomic<int> ready{0};
            // Each thread counts itself and then spins until both have arrived, so that the two
            // calls overlap instead of running one after the other.
            auto stop = [&ready](int32_t code) {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                for_stop_core("", 0, 0, code, 1);
            };
            std::thread a(stop, 3), b(stop, 4);
            // The joins keep the lambda from ending the child by itself while the stops are still
            // under way.
            a.join();
            b.join();
        });
        EXPECT_TRUE(r.exit_code == 3 || r.exit_code == 4) << r.exit_code;
    }
}

// The status is passed by address, and a null pointer stands for 0. Standard output that is not a
// terminal is normally buffered in full, so finding "before" also shows that for_exit lets the C
// library flush it.
TEST(Exit, StatusAndNullPointer) {
    ChildResult seven = run_in_child([] {
        int32_t status = 7;
        for_exit(&status);
    });
    EXPECT_EQ(seven.exit_code, 7);
    ChildResult zero = run_in_child([] {
        std::printf("before\n");
        for_exit(nullptr);
    });
    EXPECT_EQ(zero.exit_code, 0);
    EXPECT_EQ(zero.out, "before\n");
}

// Every way of ending closes every unit with its disposition.
TEST(Termination, UnitsClosedHoweverTheProgramEnds) {
    struct Case {
        const char *name;
        std::function<void()> end;
        int exit_code;
        std::string err;
    };
    // The endings take different routes: for_rtl_finish_ is called directly, and std::exit relies
    // on what the library does at process exit. Only the severe error expects a message and a
    // nonzero code that the program did not choose itself.
    const Case cases[] = {
        {"STOP", [] { for_stop(nullptr, 0); }, 0, ""},
        {"EXIT", [] {
             int32_t s = 2;
             for_exit(&s);
         }, 2, ""},
        {"finish", [] { for_rtl_finish_(); }, 0, ""},
        {"end of main", [] { std::exit(0); }, 0, ""},
        {"severe error", [] { for__signal_error(severe(29), 2, 3, "x.dat"); }, severe_exit_code(29),
         "forrtl: severe (29): file not found, unit 3, file x.dat\r\n"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string scratch = dir.file("scratch.tmp"), doomed = dir.file("doomed.dat"), owed = dir.file("owed.dat");
        ChildResult r = run_in_child([&] {
            // The three units cover three duties of a close: a scratch file disappears, a file
            // marked for deletion disappears, and an unfinished FORTRAN line gets its line feed.
            attach_file_unit(10, scratch, 0, true);
            attach_file_unit(200, doomed, cf::kDeleteAtClose);
            attach_file_unit(11, owed, 0, false, kCarriageFortran);
            Lub *lub = nullptr;
            if (for_lub_acquire(11, &lub, nullptr, kStmtInquire) != 0) _exit(93);
            lub->console->line_open = 1;  // a FORTRAN line owes its line feed
            // The unit is released before the ending runs, so termination does not meet a unit
            // still held by this set-up.
            for_lub_release(11);
            c.end();
        });
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_FALSE(exists(scratch)) << c.name;
        EXPECT_FALSE(exists(doomed)) << c.name;
        // The line feed is written when the unit is closed, and without a carriage return, so "x"
        // becomes "x\n".
        EXPECT_EQ(read_file(owed), "x\n") << c.name;
    }
}

// A unit that fails to close is reported; the others are still closed and
// the process ends with the failure.
TEST(Termination, FailingCloseDoesNotStopTheOthers) {
    TempDir dir;
    std::string first = dir.file("first.dat"), second = dir.file("second.dat");
    ChildOptions options;
    // The print device lies in a directory that does not exist, which makes the print disposition
    // of unit 10 fail.
    options.env = {{"FOR_DEFAULT_PRINT_DEVICE", dir.file("no-such-printer")}};
    ChildResult r = run_in_child(
        [&] {
            attach_file_unit(10, first, cf::kPrintAtClose);
            attach_file_unit(20, second, cf::kDeleteAtClose);
            for_stop(nullptr, 0);
        },
        options);
    EXPECT_EQ(r.err,
              "forrtl: The system cannot find the file specified.\r\n"
              "forrtl: severe (28): CLOSE error, unit 10, file " +
                  first + "\r\n");
    // The close failure replaces the 0 that this STOP would otherwise end with.
    EXPECT_EQ(r.exit_code, severe_exit_code(28));
    // A file whose printing failed is kept, while the deletion on unit 20 is still carried out.
    EXPECT_TRUE(exists(first));
    EXPECT_FALSE(exists(second));
}

TEST(Termination, RunsOnceAndNotAtAllWithoutUnits) {
    ChildResult none = run_in_child([] {
        // With no unit ever connected the call returns and the program goes on. A failed
        // expectation in the child prints to its standard output, so the comparison of none.out
        // catches it too.
        EXPECT_EQ(for_rtl_finish_(), 0);
        std::printf("still running\n");
    });
    EXPECT_EQ(none.out, "still running\n");
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.exit_code, 0);

    TempDir dir;
    std::string owed = dir.file("owed.dat");
    // Several threads end the program at once: the units are closed once.
    ChildResult racing = run_in_child([&] {
        // The owed line feed serves as a counter: one closing pass leaves "x\n", and a second line
        // feed would show that the work was done twice.
        attach_file_unit(11, owed, 0, false, kCarriageFortran);
        Lub *lub = nullptr;
        if (for_lub_acquire(11, &lub, nullptr, kStmtInquire) != 0) _exit(93);
        lub->console->line_open = 1;
        for_lub_release(11);
        std::thread threads[4];
        for (auto &t : threads) t = std::thread([] { for_rtl_finish_(); });
        for (auto &t : threads) t.join();
        // A further call after the joins must find the work done and add nothing.
        for_rtl_finish_();
    });
    EXPECT_EQ(racing.exit_code, 0) << racing.err;
    EXPECT_EQ(read_file(owed), "x\n");
}

TEST(Termination, ControlCWithoutAHandlerReportsAndCloses) {
#ifdef _WIN32
    GTEST_SKIP() << "control-C is raised as SIGINT, a POSIX signal; on Windows it is a console event, which Wine "
                    "does not deliver to a process without a console";
#endif
    TempDir dir;
    std::string doomed = dir.file("doomed.dat");
    ChildResult r = run_in_child([&] {
        // raise delivers the signal to the calling thread before it returns, so the line after it
        // runs only if the process survives.
        attach_file_unit(10, doomed, cf::kDeleteAtClose);
        ::raise(SIGINT);
        std::printf("not reached\n");
    });
    EXPECT_EQ(r.err, "forrtl: error (200): program aborting due to control-C event\r\n");
    EXPECT_EQ(r.out, "");
    // The report carries number 200, yet the process is expected to end with 0.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(exists(doomed));
}

}  // namespace
}  // namespace tvkrmd::test
