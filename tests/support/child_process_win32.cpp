// Child-process runner on Windows. There is no fork: the test program is
// started again with a filter that selects the running test, and with the
// number of the run_in_child call it is to carry out. The child runs the
// test from its start; the calls before that one give back the results the
// parent recorded for them (so the child takes the same path), the chosen
// call runs its body with the real standard handles and ends the process.
// The scratch directories the test made are handed over by name so that
// the child works in the same ones. Until the body runs, the child's own
// test output goes to NUL.
#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"

namespace tvkrmd::test {
namespace {

constexpr const char *kCallVariable = "TVKRMD_CHILD_CALL";
constexpr const char *kResultsVariable = "TVKRMD_CHILD_RESULTS";
constexpr const char *kDirsVariable = "TVKRMD_CHILD_DIRS";

// What this process is in the scheme: the parent, or the child that is to
// carry out call number `call` of the selected test.
struct ChildRole {
    bool is_child = false;
    int call = -1;
    int saved_out = -1, saved_err = -1;        // descriptors of the real stdout, stderr
};
ChildRole g_role;

// The calls and scratch directories of the running test, counted from its start.
struct TestProgress {
    const ::testing::TestInfo *test = nullptr;
    int calls = 0, dirs = 0;
    std::vector<ChildResult> results;  // parent: what each call gave
    std::vector<std::string> dir_paths;
};
TestProgress g_progress;

// Scratch directories of the running test that went out of scope after it
// started a child. They stay until the test ends: a later child runs the
// test again from its start and reads what the earlier iterations left.
struct DeferredRemoval {
    std::vector<std::string> paths;
    void remove_all() {
        for (const auto &path : paths) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        paths.clear();
    }
    ~DeferredRemoval() { remove_all(); }
};
DeferredRemoval g_deferred;

TestProgress &progress() {
    const ::testing::TestInfo *now = ::testing::UnitTest::GetInstance()->current_test_info();
    if (now != g_progress.test) {
        g_deferred.remove_all();
        g_progress = TestProgress{};
        g_progress.test = now;
    }
    return g_progress;
}

std::string env_string(const char *name) {
    const char *v = getenv(name);
    return v != nullptr ? v : "";
}

// The child keeps its real standard output and error aside and sends what
// the test framework writes before the body runs to NUL.
struct ChildStartup {
    ChildStartup() {
        std::string call = env_string(kCallVariable);
        if (call.empty()) return;
        g_role.is_child = true;
        g_role.call = atoi(call.c_str());
        g_role.saved_out = _dup(1);
        g_role.saved_err = _dup(2);
        int nul = _open("NUL", _O_WRONLY | _O_BINARY);
        _dup2(nul, 1);
        _dup2(nul, 2);
        _close(nul);
        HANDLE nul_handle = reinterpret_cast<HANDLE>(_get_osfhandle(1));
        SetStdHandle(STD_OUTPUT_HANDLE, nul_handle);
        SetStdHandle(STD_ERROR_HANDLE, nul_handle);
    }
} g_child_startup;

// A program started with kArgumentsFileVariable set only writes its
// arguments, as the C start-up code split them, to that file. A test run of
// this program (the child of run_in_child) inherits the variable from the
// test that wants its own started program to write them.
struct ArgumentsDump {
    ArgumentsDump() {
        std::string file = env_string(kArgumentsFileVariable);
        if (file.empty() || (__argc > 1 && std::strncmp(__argv[1], "--gtest_filter=", 15) == 0)) return;
        std::string text;
        for (int i = 1; i < __argc; ++i) text += std::string(__argv[i]) + "|";
        write_file(file, text);
        std::exit(atoi(env_string(kArgumentsStatusVariable).c_str()));
    }
} g_arguments_dump;

void restore_std_streams() {
    fflush(stdout);
    fflush(stderr);
    _dup2(g_role.saved_out, 1);
    _dup2(g_role.saved_err, 2);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    // The descriptors now hold new kernel handles of the same pipes.
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
}

void put_word(std::string &out, uint32_t w) { out.append(reinterpret_cast<const char *>(&w), sizeof w); }
uint32_t get_word(const std::string &in, size_t &at) {
    uint32_t w = 0;
    if (at + sizeof w <= in.size()) memcpy(&w, in.data() + at, sizeof w);
    at += sizeof w;
    return w;
}

std::string encode_results(const std::vector<ChildResult> &results) {
    std::string out;
    for (const ChildResult &r : results) {
        put_word(out, static_cast<uint32_t>(r.exit_code));
        put_word(out, static_cast<uint32_t>(r.signal));
        put_word(out, static_cast<uint32_t>(r.out.size()));
        out += r.out;
        put_word(out, static_cast<uint32_t>(r.err.size()));
        out += r.err;
    }
    return out;
}

// The recorded result of an earlier call, in the child.
ChildResult recorded_result(int index) {
    std::string bytes = read_file(env_string(kResultsVariable));
    size_t at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        ChildResult r;
        r.exit_code = static_cast<int>(get_word(bytes, at));
        r.signal = static_cast<int>(get_word(bytes, at));
        uint32_t n = get_word(bytes, at);
        r.out = bytes.substr(at, n);
        at += n;
        n = get_word(bytes, at);
        r.err = bytes.substr(at, n);
        at += n;
        if (i == index) return r;
    }
    return {};
}

// Quotes one argument by the rules the C start-up code splits a command
// line with.
void append_quoted(std::string &line, const std::string &arg) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

// This process's environment with the options applied, as a block for
// CreateProcess.
std::string environment_block(const ChildOptions &options, const std::vector<std::pair<std::string, std::string>> &more) {
    std::vector<std::pair<std::string, std::string>> vars;
    char *block = GetEnvironmentStringsA();
    for (const char *p = block; *p != '\0'; p += strlen(p) + 1) {
        const char *eq = strchr(p + 1, '=');  // names may begin with '=' (drive directories)
        if (eq == nullptr) continue;
        vars.emplace_back(std::string(p, eq), std::string(eq + 1));
    }
    FreeEnvironmentStringsA(block);
    auto set = [&](const std::string &name, const std::string *value) {
        for (size_t i = 0; i < vars.size(); ++i) {
            if (_stricmp(vars[i].first.c_str(), name.c_str()) != 0) continue;
            if (value == nullptr) vars.erase(vars.begin() + static_cast<long>(i));
            else vars[i].second = *value;
            return;
        }
        if (value != nullptr) vars.emplace_back(name, *value);
    };
    for (const auto &name : options.unset_env) set(name, nullptr);
    for (const auto &[name, value] : options.env) set(name, &value);
    for (const auto &[name, value] : more) set(name, &value);
    std::string out;
    for (const auto &[name, value] : vars) out += name + "=" + value + '\0';
    out += '\0';
    return out;
}

// Reads a pipe to its end on a thread of its own.
void drain(HANDLE pipe, std::string *into) {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) into->append(buf, got);
}

ChildResult run_command_line(std::string line, const std::string &environment, const ChildOptions &options) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return {};
    CreatePipe(&out_read, &out_write, &inherit, 0);
    CreatePipe(&err_read, &err_write, &inherit, 0);
    for (HANDLE own : {in_write, out_read, err_read}) SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION info = {};
    fflush(stdout);
    fflush(stderr);
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                  const_cast<char *>(environment.c_str()),
                                  options.cwd.empty() ? nullptr : options.cwd.c_str(), &startup, &info);
    for (HANDLE child_side : {in_read, out_write, err_write}) CloseHandle(child_side);
    ChildResult result;
    if (!started) {
        for (HANDLE h : {in_write, out_read, err_read}) CloseHandle(h);
        return result;
    }
    std::thread feeder([&] {
        DWORD put = 0;
        if (!options.stdin_text.empty())
            WriteFile(in_write, options.stdin_text.data(), static_cast<DWORD>(options.stdin_text.size()), &put, nullptr);
        CloseHandle(in_write);
    });
    std::thread err_reader(drain, err_read, &result.err);
    drain(out_read, &result.out);
    err_reader.join();
    feeder.join();
    if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000) == WAIT_TIMEOUT) {
        TerminateProcess(info.hProcess, 0xDEAD);
        WaitForSingleObject(info.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return result;
}

std::string own_program() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

std::string joined(const std::vector<std::string> &parts) {
    std::string out;
    for (const auto &p : parts) out += p + '\n';
    return out;
}

}  // namespace

ChildResult run_in_child(const std::function<void()> &body, const ChildOptions &options) {
    TestProgress &p = progress();
    const int index = p.calls++;
    if (g_role.is_child) {
        if (index < g_role.call) return recorded_result(index);
        restore_std_streams();
        body();
        fflush(nullptr);
        ExitProcess(0);
    }
    const ::testing::TestInfo *test = p.test;
    std::string filter = std::string("--gtest_filter=") + (test != nullptr ? test->test_suite_name() : "*") + "." +
                         (test != nullptr ? test->name() : "*");
    std::string line;
    append_quoted(line, own_program());
    append_quoted(line, filter);
    // The results so far go to a file of their own (not a TempDir: the
    // child counts those).
    char base[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof base, base);
    GetTempFileNameA(base, "tvk", 0, name);
    std::string results_file = name;
    write_file(results_file, encode_results(p.results));
    std::string environment = environment_block(
        options, {{kCallVariable, std::to_string(index)}, {kResultsVariable, results_file}, {kDirsVariable, joined(p.dir_paths)}});
    ChildResult result = run_command_line(line, environment, options);
    DeleteFileA(results_file.c_str());
    p.results.push_back(result);
    return result;
}

std::string this_program_path() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n < sizeof path ? n : 0);
}

ChildResult run_program(const std::vector<std::string> &argv, const ChildOptions &options) {
    std::string line;
    for (const auto &a : argv) append_quoted(line, a);
    return run_command_line(line, environment_block(options, {}), options);
}

TempDir::TempDir() {
    TestProgress &p = progress();
    const int index = p.dirs++;
    if (g_role.is_child) {
        // The parent's directory of the same number.
        std::string list = env_string(kDirsVariable);
        size_t at = 0;
        for (int i = 0; at < list.size(); ++i) {
            size_t end = list.find('\n', at);
            if (i == index) {
                path = list.substr(at, end - at);
                return;
            }
            at = end + 1;
        }
    }
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof base, base);
    static int counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = std::string(base, n) + "tvkrmd-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) path = ".";
    p.dir_paths.push_back(path);
}

TempDir::~TempDir() {
    if (g_role.is_child || path == ".") return;  // the parent's to remove
    if (progress().calls > 0) {
        g_deferred.paths.push_back(path);
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace tvkrmd::test
#endif
