// The PRINT and SUBMIT dispositions: the file reaches the started program
// as one argument (never through shell text), PRINT waits and keeps the
// file when the print failed, SUBMIT does not wait.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "close_support.hpp"

namespace tvkrmd::test {
namespace {

using namespace tvkrmd::rtl;

// A name a shell (or the command interpreter) would split, expand and run
// parts of.
#ifdef _WIN32
const char kAwkwardName[] = "my file & copy nul pwned & 'q' (x) ;.dat";
#else
const char kAwkwardName[] = "my file; $(touch pwned) 'q\" `x`.dat";
#endif

#ifdef _WIN32
// The print program: this test program, which writes the arguments it is
// given to `record` and exits with `status` (the variables are inherited by
// what the test starts, and taken away with the program).
struct PrintProgram {
    std::string path = this_program_path();
    PrintProgram(const TempDir &, const std::string &record, int status) {
        ::setenv(kArgumentsFileVariable, record.c_str(), 1);
        ::setenv(kArgumentsStatusVariable, std::to_string(status).c_str(), 1);
    }
    ~PrintProgram() {
        ::unsetenv(kArgumentsFileVariable);
        ::unsetenv(kArgumentsStatusVariable);
    }
};
// What the print program records of its one argument.
std::string recorded(const std::string &argument) { return argument + "|"; }
#else
// The print program: a script in `dir` that records its arguments in
// `record`.
struct PrintProgram {
    std::string path;
    PrintProgram(const TempDir &dir, const std::string &record, int status) : path(recorder(dir, record, status)) {}
};
std::string recorded(const std::string &argument) { return argument + "\n"; }
#endif

struct PrintDevice {
    explicit PrintDevice(const std::string &value) { ::setenv("FOR_DEFAULT_PRINT_DEVICE", value.c_str(), 1); }
    ~PrintDevice() { ::unsetenv("FOR_DEFAULT_PRINT_DEVICE"); }
};

ChildOptions print_device_options(const std::string &program) {
    ChildOptions options;
    options.env = {{"FOR_DEFAULT_PRINT_DEVICE", program}};
    return options;
}

// The root directory, where a case goes back to when it leaves its scratch
// directory (which must not stay the working directory to be removed).
#ifdef _WIN32
const char kRoot[] = "C:\\";
#else
const char kRoot[] = "/";
#endif

struct PrintCase {
    const char *name;
    const char *status;
    int program_status;  // exit status of the print program; -1: no such program
    uint32_t stale_os_error;  // left in the unit by an earlier failure
    int32_t result;
    bool file_kept;
    bool printed;
};

class Print : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Print, RunsTheDeviceProgramWithTheFileAsOneArgument) {
    const PrintCase &c = GetParam();
    TempDir dir;
    std::string record = dir.file("argv.txt");
    PrintProgram recorder(dir, record, c.program_status);
    PrintDevice device(c.program_status < 0 ? dir.file("no-such-program") : recorder.path);
    Connection conn;
    conn.path = dir.file(kAwkwardName);
    ASSERT_TRUE(connect(conn));
    with_unit(conn.unit, [&](Lub *lub) { lub->os_error = c.stale_os_error; });
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    EXPECT_EQ(close_with(conn.unit, c.status), c.result);
    EXPECT_EQ(exists(conn.path), c.file_kept);
    // Waited for: the program has finished when CLOSE returns.
    EXPECT_EQ(read_file(record), c.printed ? recorded(conn.path) : "");
    EXPECT_FALSE(exists(dir.file("pwned")));
    // A failed CLOSE leaves the unit's block behind, with its disposition
    // (the cases after this one in the same process must not meet it).
    EXPECT_EQ(close_with(conn.unit, nullptr), 0);
    ASSERT_EQ(::chdir(kRoot), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Close, Print,
    ::testing::Values(PrintCase{"Print", "PRINT", 0, 0, 0, true, true},
                      PrintCase{"PrintDelete", "PRINT/DELETE", 0, 0, 0, false, true},
                      PrintCase{"PrintDeleteAfterAnEarlierOsError", "PRINT/DELETE", 0, 5, 0, false, true},
                      PrintCase{"PrintDeleteFailedPrintKeepsTheFile", "PRINT/DELETE", 3, 0, 5, true, true},
                      PrintCase{"PrintNoProgramIsCloseError", "PRINT", -1, 0, 28, true, false},
                      PrintCase{"PrintDeleteNoProgramKeepsTheFile", "PRINT/DELETE", -1, 0, 5, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Print, RelativeNameIsNotLookedUpOnPath) {
    TempDir dir;
    std::string record = dir.file("argv.txt");
    PrintProgram recorder(dir, record, 0);
    PrintDevice device(recorder.path);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    Connection conn;
    conn.path = "-rf";  // would be an option without its "./"
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, "PRINT/DELETE"), 0);
    EXPECT_EQ(read_file(record), recorded(std::string(".") + kPathSeparator + "-rf"));
    EXPECT_FALSE(exists(dir.file("-rf")));
    ASSERT_EQ(::chdir(kRoot), 0);
}

TEST(Print, ToADeviceCopiesTheFile) {
    TempDir dir;
    PrintDevice device("nul");
    Connection conn;
    conn.path = dir.file("a.dat");
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, "PRINT/DELETE"), 0);
    EXPECT_FALSE(exists(conn.path));
}

TEST(Print, FailedPrintWithoutIostatIsAnInformationAndTheProgramGoesOn) {
    TempDir dir;
    std::string path = dir.file("a.dat");
    PrintProgram recorder(dir, dir.file("argv.txt"), 1);
    ChildResult r = run_in_child(
        [&] {
            Connection conn;
            conn.path = path;
            if (!connect(conn)) _exit(90);
            int32_t result = close_with(conn.unit, "PRINT/DELETE", 0);
            std::printf("returned %d\n", result);
        },
        print_device_options(recorder.path));
    EXPECT_EQ(r.err,
              "forrtl: info (5): requested disposition modified, file not deleted, unit 10, file \"Unknown\"\r\n");
    EXPECT_EQ(r.out, "returned 5\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(exists(path));
}

bool wait_for(const std::function<bool()> &done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A command file that waits for `gate`, then writes "ran" (on POSIX with its
// scheduling priority) to `done`; and one that starts, then fails.
#ifdef _WIN32
const char kAwkwardCommandFile[] = "my file & copy nul pwned & 'q' (x) ;.bat";
std::string waiting_command_file(const std::string &gate, const std::string &done) {
    return "@echo off\r\n:wait\r\nif not exist \"" + gate + "\" goto wait\r\necho ran> \"" + done + "\"\r\n";
}
std::string expected_ran() { return "ran\r\n"; }
std::string failing_command_file(const std::string &started) {
    return "@echo started> \"" + started + "\"\r\n@exit 4\r\n";
}
const char kFailingCommandFile[] = "job.bat";
#else
const char kAwkwardCommandFile[] = "my file; $(touch pwned) 'q\" `x`.dat";
std::string waiting_command_file(const std::string &gate, const std::string &done) {
    return "while [ ! -e '" + gate + "' ]; do sleep 0.01; done\necho ran $(nice) > '" + done + "'\n";
}
// It runs one step below our priority.
std::string expected_ran() { return "ran " + std::to_string(::getpriority(PRIO_PROCESS, 0) + 1) + "\n"; }
std::string failing_command_file(const std::string &started) {
    return "echo started > '" + started + "'\nexit 4\n";
}
const char kFailingCommandFile[] = "job.sh";
#endif

TEST(Submit, RunsTheFileAsACommandFileWithoutWaiting) {
    struct Case {
        const char *status;
        bool deleted;
    };
    for (const Case &c : {Case{"SUBMIT", false}, Case{"SUBMIT/DELETE", true}}) {
        TempDir dir;
        std::string done = dir.file("done.txt");
        std::string gate = dir.file("gate");
        Connection conn;
        conn.path = dir.file(kAwkwardCommandFile);
        // The command file waits for the gate: CLOSE must return before it ends.
        conn.content = waiting_command_file(gate, done);
        ASSERT_TRUE(connect(conn));
        ASSERT_EQ(::chdir(dir.path.c_str()), 0);
        EXPECT_EQ(close_with(conn.unit, c.status), 0) << c.status;
        EXPECT_FALSE(exists(done)) << c.status;
        write_file(gate, "");
        EXPECT_TRUE(wait_for([&] { return read_file(done) == expected_ran(); })) << c.status << read_file(done);
        if (c.deleted)
            EXPECT_TRUE(wait_for([&] { return !exists(conn.path); })) << c.status;
        else
            EXPECT_TRUE(exists(conn.path)) << c.status;
        EXPECT_FALSE(exists(dir.file("pwned"))) << c.status;
        ASSERT_EQ(::chdir(kPathSeparator == '/' ? "/" : "\\"), 0);
    }
}

TEST(Submit, FailingCommandFileIsNotDeleted) {
    TempDir dir;
    Connection conn;
    conn.path = dir.file(kFailingCommandFile);
    conn.content = failing_command_file(dir.file("started"));
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, "SUBMIT/DELETE"), 0);
    EXPECT_TRUE(wait_for([&] { return exists(dir.file("started")); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(exists(conn.path));
}

#ifdef _WIN32
// A name the interpreter's quotes cannot hold (% expands a variable even
// inside them) is not started: CLOSE reports the failure, the file stays.
TEST(Submit, NameThatQuotesCannotHoldIsNotStarted) {
    TempDir dir;
    Connection conn;
    conn.path = dir.file("100%PATH%.bat");
    conn.content = failing_command_file(dir.file("started"));
    ASSERT_TRUE(connect(conn));
    EXPECT_EQ(close_with(conn.unit, "SUBMIT/DELETE", TVKRMD_CTL_IOSTAT), 28);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(exists(dir.file("started")));
    EXPECT_TRUE(exists(conn.path));
}
#endif

}  // namespace
}  // namespace tvkrmd::test
