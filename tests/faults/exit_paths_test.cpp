// Every way a program ends writes out what its units accepted: STOP, EXIT,
// a severe error, control-C, the end of the main program through
// for_rtl_finish_, and exit() called directly. Each child writes records
// that still sit in the unit's write-behind block when the end comes; the
// file must hold all of them, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <functional>
#include <string>

#include "fault_support.hpp"
#include "support/child_process.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/startup.h"

namespace tvkrmd::test {
namespace {

constexpr int kRecords = 200;  // a few kilobytes: well inside one write-behind block

struct ExitCase {
    const char *name;
    std::function<void()> end;  // ends the program (or returns, for for_rtl_finish_)
    int exit_code;
    bool posix_signal = false;  // raises a POSIX signal
};

// Control-C as the POSIX systems raise it: the signal, then a wait for the
// handler to end the program.
void control_c() {
#ifndef _WIN32
    raise(SIGINT);
    pause();
#endif
}

void severe_error() {
    // An internal READ of a letter into an INTEGER without IOSTAT=.
    static const tvkrmd_format_text kFormat{4, 0, "(I3)"};
    char text[4] = "abc";
    int32_t n = 0;
    CallBuilder b;
    b.chars(text, 3).ref(9, &n).end();
    uintptr_t sb[3] = {0, 0, 0};
    for_read_int_fmt(sb, TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(), &kFormat);
}

const ExitCase kExitCases[] = {
    {"Stop", [] { for_stop(nullptr, 0); }, 0},
    {"Exit", [] { int32_t code = 3; for_exit(&code); }, 3},
    {"SevereError", severe_error, severe_exit_code(64)},  // input conversion error
    // Control-C ends the program through EXIT with the event's code, 0.
    {"ControlC", control_c, 0, true},
    {"EndOfProgram", [] { for_rtl_finish_(); }, 0},
    {"CLibraryExit", [] { std::exit(5); }, 5},
};

class ExitPath : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitPath, EveryAcceptedRecordIsOnDisk) {
    const ExitCase &c = GetParam();
#ifdef _WIN32
    if (c.posix_signal)
        GTEST_SKIP() << "control-C is raised as SIGINT, a POSIX signal; on Windows it is a console event, which Wine "
                        "does not deliver to a process without a console";
#endif
    TempDir dir;
    const std::string path = dir.file("out.dat");
    ChildOptions options;
    options.cwd = dir.path;
    auto result = run_in_child(
        [&] {
            if (io::open(30, path, "NEW") != 0) _exit(90);
            for (int i = 1; i <= kRecords; ++i)
                if (io::write_line(30, "record " + std::to_string(i)) != 0) _exit(91);
            // Not all of them are on disk yet: the later ones wait in the block.
            if (read_file(path).size() >= io::numbered_records(1, kRecords).size()) _exit(92);
            c.end();
        },
        options);
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(read_file(path), io::numbered_records(1, kRecords));
}

INSTANTIATE_TEST_SUITE_P(Ends, ExitPath, ::testing::ValuesIn(kExitCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvkrmd::test
