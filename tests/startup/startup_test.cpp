// PAUSE with piped answers, the environment switch test, initialisation and
// its arguments, and the command-line splitter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "forrtl/reentrancy.hpp"
#include "forrtl/startup.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/startup.h"

namespace tvkrmd::test {
namespace {

using namespace tvkrmd::rtl;

// The prompt for an empty PAUSE text. It comes back after each command, so a case that runs one
// command expects it twice.
const std::string kPrompt = "Fortran Pause - Enter command<CR> or <CR> to continue.\n";

// One PAUSE run. The text given to the library decides the first line printed, and the input is
// all the child finds on standard input.
struct PauseCase {
    const char *name;
    const char *text;
    std::string input;
    std::string out;  // PAUSE's prompts and the commands' output, then what the program read after it
};

class Pause : public ::testing::TestWithParam<PauseCase> {};

// Each case runs in a child because for_pause works on the process's own standard input and
// output, which the test replaces with its own text and a capture.
TEST_P(Pause, PromptsRunsAnswersAndReturns) {
    const PauseCase &c = GetParam();
    ChildOptions options;
    options.stdin_text = c.input;
    ChildResult r = run_in_child(
        [&] {
            for_pause(c.text, int32_t(std::strlen(c.text)));
            // The input after the answer that ended the pause is the program's.
            char rest[64] = {};
            // Reading descriptor 0 directly shows exactly how much for_pause consumed: had it read
            // ahead past the ending answer, those bytes would be missing here. End of input (0)
            // and a failed read (-1) both print as [].
            ssize_t n = ::read(0, rest, sizeof rest - 1);
            std::printf("[%.*s]", int(n > 0 ? n : 0), rest);
        },
        options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// The commands and what they print: POSIX shell text, or the command
// interpreter's on Windows (whose ECHO ends its line with CR LF). The
// answer that ends with CR LF shows that no CR reaches the command.
#ifdef _WIN32
const char *const kEchoHi = "echo hi", *const kEchoA = "echo a", *const kCrLfCommand = "echo [ok]";
const std::string kHiPrinted = "hi\r\n", kAPrinted = "a\r\n", kCrLfPrinted = "[ok]\r\n";
#else
const char *const kEchoHi = "echo hi", *const kEchoA = "echo a", *const kCrLfCommand = "printf '<%s>' ok";
const std::string kHiPrinted = "hi\n", kAPrinted = "a\n", kCrLfPrinted = "<ok>";
#endif

// CommandThenEmpty traced: the prompt, then "echo hi" runs and prints its line, then the prompt
// again; the empty second answer ends the pause and "rest" is left for the program. End of input
// ends a pause like an empty answer, but a last command without a newline still runs first. Digits
// get the "Fortran Pause - " prefix, while other text is printed as it stands, and neither is
// followed by the prompt.
INSTANTIATE_TEST_SUITE_P(
    Startup, Pause,
    ::testing::Values(PauseCase{"EmptyAnswer", "", "\nrest\n", kPrompt + "[rest\n]"},
                      PauseCase{"CarriageReturnAnswer", "", "\r\nrest", kPrompt + "[rest]"},
                      PauseCase{"CommandThenEmpty", "", std::string(kEchoHi) + "\n\nrest",
                                kPrompt + kHiPrinted + kPrompt + "[rest]"},
                      PauseCase{"CommandWithCrLf", "", std::string(kCrLfCommand) + "\r\n\n",
                                kPrompt + kCrLfPrinted + kPrompt + "[]"},
                      PauseCase{"EndOfInput", "", "", kPrompt + "[]"},
                      PauseCase{"CommandThenEndOfInput", "", kEchoA, kPrompt + kAPrinted + kPrompt + "[]"},
                      PauseCase{"Digits", "123", "\n", "Fortran Pause - 123\n[]"},
                      PauseCase{"Text", "Insert tape 2", "\n", "Insert tape 2\n[]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Switches, CheckEnvName) {
    struct Case {
        const char *value;  // nullptr: not set
        int32_t result;
    };
    // Words count by their first letter, T or Y in either case. A number must be digits throughout
    // and not zero: "007" gives 1 and "000" gives 0, while "1x", " 1" and "-1" give 0 because of
    // the extra character.
    const Case cases[] = {{nullptr, 0}, {"", 0},    {"T", 1},   {"true", 1}, {"y", 1}, {"Yes", 1},
                          {"F", 0},     {"no", 0},  {"1", 1},   {"007", 1},  {"0", 0}, {"000", 0},
                          {"1x", 0},    {" 1", 0},  {"-1", 0}};
    for (const Case &c : cases) {
        // Unset and empty are different states of the environment, so each is set up separately,
        // though both must give 0.
        if (c.value != nullptr)
            ::setenv("TVKRMD_TEST_SWITCH", c.value, 1);
        else
            ::unsetenv("TVKRMD_TEST_SWITCH");
        EXPECT_EQ(for_check_env_name("TVKRMD_TEST_SWITCH"), c.result) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("TVKRMD_TEST_SWITCH");
    EXPECT_EQ(for_check_env_name(nullptr), 0);
    EXPECT_EQ(for_active_processes(), 1);
}

TEST(Init, RunsOnceAtLoadAndKeepsTheProgramsArguments) {
    // The child keeps the replaced arguments out of the test process, and each exit code from 80
    // to 84 names the check that failed.
    ChildResult r = run_in_child([] {
        // The load-time initialisation took the platform's arguments.
        if (for__arg_count() < 1 || for__arg_value(0) == nullptr) _exit(80);
        // Static storage keeps the strings and the array valid until the process ends, whether the
        // library copies them or keeps the pointers.
        static char a0[] = "prog", a1[] = "in.dat";
        static char *argv[] = {a0, a1, nullptr};
        int32_t argc = 2;
        // Initialisation already ran at load, so this call reports contention; the next check
        // shows that its arguments are nevertheless taken over.
        if (uint32_t(for_rtl_init_(&argc, argv)) != kStatusContention) _exit(81);
        if (for__arg_count() != 2 || std::strcmp(for__arg_value(1), "in.dat") != 0) _exit(82);
        if (for__arg_value(2) != nullptr || for__arg_value(-1) != nullptr) _exit(83);
        if (saved_exception_area() == nullptr) _exit(84);
    });
    EXPECT_EQ(r.exit_code, 0);
}

TEST(CommandLine, Splitting) {
    struct Case {
        const char *line;
        std::vector<std::string> args;
    };
    // Blanks and tabs separate arguments only outside quotes, and quotes join to the text around
    // them, so x"y z"w is the one argument xy zw. A doubled quote inside quotes stands for one
    // quote, "" alone is an empty argument, and an unclosed quote runs to the end of the line.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"\"open quote  stays", {"open quote  stays"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
    };
    for (const Case &c : cases) {
        // Starting at -1 makes a call that never sets the count fail even for the blank lines,
        // where 0 is expected.
        int32_t argc = -1;
        char **argv = nullptr;
        ASSERT_EQ(split_command_line(c.line, &argc, &argv), 0u) << c.line;
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // argc.
        ASSERT_EQ(argc, int32_t(c.args.size())) << c.line;
        for (int32_t i = 0; i < argc; ++i) EXPECT_EQ(argv[i], c.args[size_t(i)]) << c.line;
        EXPECT_EQ(argv[argc], nullptr) << c.line;
        // One release gives back the whole result; the strings are not freed one by one.
        for_deallocate(argv);
    }
}

}  // namespace
}  // namespace tvkrmd::test
