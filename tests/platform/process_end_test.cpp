// Ending the process: exit codes, abort and the debug exception.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::run_in_child;

namespace {

// The exit code is the low byte of the given code on POSIX, the whole
// 32-bit value on Windows.
TEST(ExitProcess, CodeIsTheLowByteAndStdioIsFlushed) {
    struct Case {
        uint32_t code;
        int posix_expected;
    } cases[] = {{0, 0}, {3, 3}, {255, 255}, {256 + 7, 7}, {0xFFFFFF00u, 0}};
    for (const auto &c : cases) {
        auto result = run_in_child([&] {
            printf("pending");  // buffered: stdout is a pipe
            p::exit_process(c.code);
        });
#ifdef _WIN32
        const int expected = static_cast<int>(c.code);
#else
        const int expected = c.posix_expected;
#endif
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_code, expected) << c.code;
        EXPECT_EQ(result.out, "pending");
    }
}

TEST(AbortProcess, EndsWithSigabrtEvenWhenBlocked) {
    auto result = run_in_child([] {
        p::SignalMask saved{};
        p::block_interrupts(&saved);
        p::abort_process();
    });
    EXPECT_TRUE(tvkrmd::test::ended_by_abort(result)) << result.exit_code << " signal " << result.signal;
}

#ifndef _WIN32
TEST(DebugException, EndsTheProcessUnlessHandled) {
    auto unhandled = run_in_child([] { p::raise_debug_exception(0x80000003u); });
    EXPECT_EQ(unhandled.signal, SIGTRAP);

    auto handled = run_in_child([] {
        signal(SIGTRAP, [](int) { fputs("handler\n", stderr); });
        p::raise_debug_exception(0x80000003u);
        fputs("returned\n", stderr);
    });
    EXPECT_EQ(handled.exit_code, 0);
    EXPECT_EQ(handled.err, "handler\nreturned\n");
}
#else
TEST(DebugException, EndsTheProcessUnlessHandled) {
    GTEST_SKIP() << "needs POSIX signals (SIGTRAP)";
}
#endif

}  // namespace
