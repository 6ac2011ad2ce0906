// Runs code that may end the process in a child, with its own standard
// input, environment and captured standard output and error.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Children mostly run in a scratch directory and leave files to read back.
#include "support/scratch_files.hpp"

namespace tvkrmd::test {

struct ChildResult {
    int exit_code = -1;      // exit status, or -1 when killed by a signal
    int signal = 0;          // the signal that killed the child, 0 when none
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error
};

struct ChildOptions {
    std::string stdin_text;                                   // fed to standard input
    std::vector<std::pair<std::string, std::string>> env;     // set in the child
    std::vector<std::string> unset_env;                       // removed in the child
    std::string cwd;                                          // working directory, empty = same
    int timeout_seconds = 60;
};

// Forks; the child runs `body` and exits with 0 when it returns.
ChildResult run_in_child(const std::function<void()> &body, const ChildOptions &options = {});

// The exit code of a process that a status value (an exception code) ends:
// on POSIX its low 8 bits (255 when they are 0, so that no failure exits
// with 0), on Windows the whole value.
inline int status_exit_code(uint32_t status) {
#ifdef _WIN32
    return static_cast<int>(status);
#else
    return (status & 0xFF) != 0 ? static_cast<int>(status & 0xFF) : 255;
#endif
}

// The exit code of a process that a severe error ends, from the error's
// number: that of the status value 0xC0000000 | number (on POSIX the low 8
// bits of the number). 0 stays 0: the process ended normally.
inline int severe_exit_code(uint32_t number) { return number == 0 ? 0 : status_exit_code(0xC0000000u | number); }

// True when the process ended through abort(): killed by SIGABRT on POSIX;
// on Windows abort() ends the process with exit code 3.
inline bool ended_by_abort(const ChildResult &r) {
#ifdef _WIN32
    return r.signal == 0 && r.exit_code == 3;
#else
    return r.signal == 6;
#endif
}

// Starts a program (argv[0] is a path) with the options and waits for it.
ChildResult run_program(const std::vector<std::string> &argv, const ChildOptions &options = {});

#ifdef _WIN32
// A test program started with this variable set (and not as a test run: its
// first argument is no --gtest_filter) writes the arguments after its name,
// each followed by '|', to the file the variable names, and exits before
// any test runs, with the status kArgumentsStatusVariable gives (0 when it
// is not set): a program of known behaviour that Windows tests can start
// (where POSIX tests use a shell script).
inline constexpr const char *kArgumentsFileVariable = "TVKRMD_ARGUMENTS_FILE";
inline constexpr const char *kArgumentsStatusVariable = "TVKRMD_ARGUMENTS_STATUS";
// The path of the running test program.
std::string this_program_path();
#endif

}  // namespace tvkrmd::test
