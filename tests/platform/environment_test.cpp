// Environment variables, the captured program arguments and the load-time
// set-up (SIGPIPE ignored).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::run_program;

namespace {

// Checks how the platform layer reads and changes environment variables, keeps the program's
// arguments and sets up signals at load time. The variable tests work in this process on names of
// their own. The argument test starts this same executable again, using self_path, with a filter
// that selects Arguments.ChildBody, and compares the child's dump of its arguments with the list
// it was given.
std::string self_path() {
#ifdef _WIN32
    return _pgmptr != nullptr ? _pgmptr : "";
#else
    char path[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length; a
    // failure yields an empty string.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
#endif
}

TEST(Environment, SizeRulesOfTheCopy) {
    setenv("TVK_PLATFORM_VAR", "abc", 1);
    // If the value and its null fit, the result is the length without the null; otherwise it is
    // the size needed, null included. For "abc", size 4 just fits and gives 3, while size 3 gives
    // 4 and leaves the buffer alone.
    struct Case {
        uint32_t size;
        uint32_t expected;
        const char *content;  // nullptr: buffer left alone
    } cases[] = {
        {10, 3, "abc"}, {4, 3, "abc"}, {3, 4, nullptr}, {1, 4, nullptr}, {0, 4, nullptr},
    };
    for (const auto &c : cases) {
        char buffer[16] = "untouched";
        EXPECT_EQ(p::get_environment_variable("TVK_PLATFORM_VAR", buffer, c.size), c.expected) << c.size;
        EXPECT_STREQ(buffer, c.content ? c.content : "untouched") << c.size;
    }
    // A null buffer of size 0 asks for the size to allocate.
    EXPECT_EQ(p::get_environment_variable("TVK_PLATFORM_VAR", nullptr, 0), 4u);
    EXPECT_STREQ(p::environment_value("TVK_PLATFORM_VAR"), "abc");
}

TEST(Environment, MissingAndEmptyVariables) {
    unsetenv("TVK_PLATFORM_MISSING");
    char buffer[8];
    p::set_last_error(0);
    EXPECT_EQ(p::get_environment_variable("TVK_PLATFORM_MISSING", buffer, sizeof buffer), 0u);
    EXPECT_EQ(p::last_error(), p::kErrorEnvvarNotFound);
    EXPECT_EQ(p::environment_value("TVK_PLATFORM_MISSING"), nullptr);

    setenv("TVK_PLATFORM_EMPTY", "", 1);
    // A result of 0 alone does not say whether the variable exists, so the last error decides.
    // Starting from 99 shows that the call itself resets it to 0.
    p::set_last_error(99);
    EXPECT_EQ(p::get_environment_variable("TVK_PLATFORM_EMPTY", buffer, sizeof buffer), 0u);
    EXPECT_EQ(p::last_error(), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(Environment, SetAndRemove) {
    ASSERT_TRUE(p::set_environment_variable("TVK_PLATFORM_SET", "x y"));
    EXPECT_STREQ(getenv("TVK_PLATFORM_SET"), "x y");
    // A null value removes the variable.
    ASSERT_TRUE(p::set_environment_variable("TVK_PLATFORM_SET", nullptr));
    EXPECT_EQ(getenv("TVK_PLATFORM_SET"), nullptr);
    // The equals sign separates name and value in the environment, so a name can't contain one.
    EXPECT_FALSE(p::set_environment_variable("BAD=NAME", "v"));
    EXPECT_EQ(p::last_error(), p::kErrorInvalidParameter);
}

// Run by the test below in a child of this executable: prints the captured
// arguments one per line, bracketed.
TEST(Arguments, ChildBody) {
    if (getenv("TVK_DUMP_ARGUMENTS") == nullptr) GTEST_SKIP() << "runs only as the child of Arguments.CapturedVerbatim";
    std::string text;
    for (int i = 0; i < p::argument_count(); ++i) text += std::string("[") + p::argument(i) + "]\n";
    // The index just past the last argument must give null, like argv[argc].
    text += p::argument(p::argument_count()) == nullptr ? "end\n" : "no end\n";
    // The platform's stream writes the bytes as they are (the C stream's
    // text mode on Windows would add carriage returns).
    p::stderr_write(text.data(), text.size());
}

TEST(Arguments, CapturedVerbatim) {
    // The program path and the filter are part of the expected dump as well, although GoogleTest
    // takes the flags it recognises out of main's argv.
    std::vector<std::string> argv = {self_path(), "--gtest_filter=Arguments.ChildBody",
                                     "two words", "\"quoted\" 'single'", "", "back\\slash"};
    ChildOptions options;
    // Without this variable ChildBody skips itself and nothing is dumped.
    options.env = {{"TVK_DUMP_ARGUMENTS", "1"}};
    auto result = run_program(argv, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::string expected;
    for (const auto &a : argv) expected += "[" + a + "]\n";
    EXPECT_EQ(result.err, expected + "end\n");
}

TEST(Arguments, InThisProcess) {
    ASSERT_GE(p::argument_count(), 1);
    EXPECT_EQ(p::argument(-1), nullptr);
    std::string first = p::argument(0);
    EXPECT_NE(first.find("test_platform"), std::string::npos) << first;
}

#ifndef _WIN32
TEST(LoadTime, BrokenPipesAreIgnored) {
    struct sigaction current;
    // A null new action only queries the current one. While SIGPIPE is ignored, writing to a
    // closed pipe returns an error instead of ending the process.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}
#else
TEST(LoadTime, BrokenPipesAreIgnored) {
    GTEST_SKIP() << "needs POSIX signal dispositions and /proc";
}
#endif

}  // namespace
