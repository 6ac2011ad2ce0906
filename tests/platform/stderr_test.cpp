// Standard error: writes through the C stream, and redirection that only
// happens when the target could be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

namespace {

// Library writes and C stream writes alternate, so a separate buffer for either would show up as
// text out of order. The null pointer with length 0 must add nothing.
TEST(StandardError, WritesGoToTheStream) {
    auto result = run_in_child([] {
        p::stderr_write("first ", 6);
        fputs("C ", stderr);
        p::stderr_write("second\n", 7);
        p::stderr_write(nullptr, 0);
        p::stderr_flush();
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "first C second\n");
}

TEST(StandardError, RedirectAppendsToTheFile) {
    TempDir dir;
    std::string path = dir.file("errors.log");
    write_file(path, "old\n");
    auto result = run_in_child([&] {
        p::stderr_write("before\n", 7);
        // Assertions made in the child would not reach the parent, so a failed redirection is
        // passed on as exit code 3.
        if (!p::stderr_redirect_append(path.c_str())) _exit(3);
        p::stderr_write("library\n", 8);
        fputs("stream\n", stderr);  // the C stream follows the redirection
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "before\n");
    // The old line must survive, and the text written before the redirection must not appear here.
    EXPECT_EQ(read_file(path), "old\nlibrary\nstream\n");
}

TEST(StandardError, UnopenableTargetLeavesStderrWorking) {
    TempDir dir;
    struct Case {
        std::string path;
        uint32_t error;
    } cases[] = {
        {dir.file("missing/dir/log"), p::kErrorPathNotFound},
        {dir.path, p::kErrorAccessDenied},  // a directory
        {"", p::kErrorFileNotFound},
    };
    for (const auto &c : cases) {
        auto result = run_in_child([&] {
            // The redirection is tried in a child, which keeps the stderr of the test program out
            // of it. The report is then written through the very stream that must have survived,
            // so its arrival proves that part, and its text carries the result and the error.
            bool ok = p::stderr_redirect_append(c.path.c_str());
            char text[64];
            int n = snprintf(text, sizeof text, "ok=%d error=%u\n", ok ? 1 : 0, p::last_error());
            p::stderr_write(text, static_cast<size_t>(n));
        });
        EXPECT_EQ(result.exit_code, 0) << c.path;
        EXPECT_EQ(result.err, "ok=0 error=" + std::to_string(c.error) + "\n") << c.path;
    }
}

}  // namespace
