// Starting programs with an argument vector and running shell commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;

namespace {

// Folds each outcome into one number that the case tables can compare: the exit code itself, 1000
// plus the error if the start failed, 2000 plus the error if the wait failed, or 9999 if the wait
// succeeded without storing a code. Callers pass the arguments without the closing null pointer,
// which is added to a copy.
[[maybe_unused]] uint32_t run(const std::vector<const char *> &args) {
    std::vector<const char *> argv = args;
    argv.push_back(nullptr);
    p::Process process{};
    if (!p::create_process(argv.data(), &process)) return 1000 + p::last_error();
    uint32_t code = 9999;
    if (!p::wait_process(process, &code)) return 2000 + p::last_error();
    return code;
}

#ifndef _WIN32
// A child ended by a signal reports 128 plus the signal number, as a shell does: SIGTERM is 15 and
// gives 143.
TEST(CreateProcess, ExitCodesAndSignals) {
    struct Case {
        std::vector<const char *> argv;
        uint32_t expected;
    } cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "exit 255"}, 255},
        {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"sh", "-c", "kill -PIPE $$"}, 128 + SIGPIPE},  // SIGPIPE is back to default in children
        {{"/bin/sh", "-c", "exit 4"}, 4},                // a path is used as it stands
        {{"no-such-program-tvk"}, 1000 + p::kErrorFileNotFound},
        {{"/no/such/dir/prog"}, 1000 + p::kErrorFileNotFound},
    };
    for (const auto &c : cases) EXPECT_EQ(run(c.argv), c.expected) << c.argv.back();

    // A vector without even a program name is refused before anything is started.
    const char *none[] = {nullptr};
    p::Process process{};
    EXPECT_FALSE(p::create_process(none, &process));
    EXPECT_EQ(p::last_error(), p::kErrorInvalidParameter);
    // This process was never started by the test, so there is nothing to wait for.
    EXPECT_FALSE(p::wait_process(p::Process{999999}, nullptr));
    EXPECT_EQ(p::last_error(), p::kErrorInvalidHandle);
}
#else
TEST(CreateProcess, ExitCodesAndSignals) {
    GTEST_SKIP() << "needs POSIX signals and /proc";
}
#endif

#ifndef _WIN32
TEST(CreateProcess, ArgumentsPassVerbatimWithoutShell) {
    // The child is this test program, printing what it received; nothing in
    // the arguments may be expanded, split or unquoted.
    char self[PATH_MAX];
    // readlink does not terminate the text, so one byte is held back for the zero written below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    std::vector<const char *> argv = {self, "--gtest_filter=Arguments.ChildBody", "two words",
                                      "\"double\" 'single'", "", "$HOME;ls *", "back\\slash", nullptr};
    ChildOptions options;
    options.env = {{"TVK_DUMP_ARGUMENTS", "1"}};
    auto result = run_in_child(
        [&] {
            p::Process process{};
            // The codes 50 and 51 tell a failed start from a failed wait; otherwise the code of
            // the program is passed on.
            if (!p::create_process(argv.data(), &process)) _exit(50);
            uint32_t code = 0;
            if (!p::wait_process(process, &code)) _exit(51);
            _exit(static_cast<int>(code));
        },
        options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string expected;
    // Each argument, the program name included, is expected on a line of its own in brackets, the
    // empty one as "[]". An argument that was split, dropped or expanded changes these lines.
    for (size_t i = 0; argv[i] != nullptr; ++i) expected += std::string("[") + argv[i] + "]\n";
    EXPECT_EQ(result.err, expected + "end\n");
}
#else
TEST(CreateProcess, ArgumentsPassVerbatimWithoutShell) {
    GTEST_SKIP() << "needs POSIX signals and /proc";
}
#endif

// The command text is the platform's own: /bin/sh on POSIX, the Windows
// command interpreter there (whose "not found" status is 9009).
TEST(ShellCommand, RunsTheCommandLineAndReportsItsStatus) {
    TempDir dir;
    std::string out = dir.file("out.txt");
#ifdef _WIN32
    // With input from NUL, set /p prints its prompt and no line end, which gives the same text as
    // the printf in the other branch.
    std::string command = "<NUL set /p \"=a b|c|\" > \"" + out + "\" & exit 7";
    const char *missing = "no-such-command-tvk 2>NUL";
    const uint32_t not_found = 9009;
#else
    // printf repeats its format for each argument, so the output "a b|c|" shows that the quoted
    // pair stayed one argument; without the quotes it would be "a|b|c|".
    std::string command = "printf '%s|' \"a b\" c > '" + out + "'; exit 7";
    const char *missing = "no-such-command-tvk 2>/dev/null";
    const uint32_t not_found = 127;
#endif
    uint32_t code = 0;
    ASSERT_TRUE(p::run_shell_command(command.c_str(), &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(read_file(out), "a b|c|");
    // A command that is not found still counts as run: the call succeeds and the failure appears
    // only in the status.
    ASSERT_TRUE(p::run_shell_command(missing, &code));
    EXPECT_EQ(code, not_found);
    EXPECT_FALSE(p::run_shell_command(nullptr, &code));
}

#ifndef _WIN32
TEST(ShellCommand, ChildIsNotBlockedByTheCallersInterruptMask) {
    p::SignalMask saved{};
    p::block_interrupts(&saved);
    uint32_t code = 0;
    bool ok = p::run_shell_command("kill -INT $$", &code);
    // The mask is restored before the first assertion, because a failing ASSERT leaves the test at
    // once and would keep interrupts blocked for the tests after it.
    p::restore_interrupts(&saved);
    ASSERT_TRUE(ok);
    // With an inherited mask the signal would stay pending and the shell would end normally;
    // instead it dies of SIGINT, 128 + 2 = 130.
    EXPECT_EQ(code, 128u + SIGINT);
}
#else
TEST(ShellCommand, ChildIsNotBlockedByTheCallersInterruptMask) {
    GTEST_SKIP() << "needs POSIX signal masks, which a started program would inherit";
}
#endif

}  // namespace
