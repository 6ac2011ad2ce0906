// Console events sent to a running program by another process: control-C,
// control-BREAK and window-CLOSE report and end the program through EXIT
// with every unit closed; a program's own SIGINT handler still runs; a
// shut-down ends the program with its signal after the units are closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "exceptions_support.hpp"

namespace tvkrmd::test {
namespace {

// Hands `sig` to this process from another one once this one is ready (the
// handshake), then waits for it.
void wait_for_signal_from_outside(int sig) {
    int ready[2];
    if (pipe(ready) != 0) _exit(91);
    pid_t sender = fork();
    if (sender == 0) {
        close(ready[1]);
        char byte;
        if (read(ready[0], &byte, 1) == 1) kill(getppid(), sig);
        _exit(0);
    }
    close(ready[0]);
    if (write(ready[1], "r", 1) != 1) _exit(92);
    for (;;) pause();
}

TEST(ConsoleEvents, ReportCloseEveryUnitAndExitWithTheEventCode) {
    struct Case {
        int sig;
        const char *err;
        int exit_code;
    } cases[] = {
        {SIGINT, "forrtl: error (200): program aborting due to control-C event\r\n", 0},
        {SIGQUIT, "forrtl: error (200): program aborting due to control-BREAK event\r\n", 1},
        {SIGHUP, "forrtl: error (200): program aborting due to window-CLOSE event\r\n", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sig);
        TempDir dir;
        const std::string path = dir.file("before.txt");
        auto r = run_in_child(
            [&] {
                write_records(path, 500);
                wait_for_signal_from_outside(c.sig);
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(read_file(path), expected_records(500));
    }
}

TEST(ConsoleEvents, AProgramsOwnInterruptHandlerStillRuns) {
    auto r = run_in_child(
        [] {
            signal(SIGINT, [](int) {
                static const char text[] = "program's handler\n";
                platform::stderr_write(text, sizeof text - 1);
            });
            raise(SIGINT);
            std::printf("goes on\n");
        },
        clean_env());
    EXPECT_EQ(r.err, "program's handler\n");
    EXPECT_EQ(r.out, "goes on\n");
    EXPECT_EQ(r.exit_code, 0);
}

TEST(ConsoleEvents, AShutdownClosesTheUnitsAndEndsWithItsSignal) {
    TempDir dir;
    const std::string path = dir.file("before.txt");
    auto r = run_in_child(
        [&] {
            write_records(path, 500);
            wait_for_signal_from_outside(SIGTERM);
        },
        clean_env());
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(path), expected_records(500));
}

}  // namespace
}  // namespace tvkrmd::test
