// Processes: starting programs with an argument vector (turned into a
// command line quoted by the rules the C start-up code splits it with),
// running a user's command through the command interpreter, and ending
// this process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

// A growing command line in storage of its own.
struct CommandLine {
    char *text = nullptr;
    size_t length = 0, capacity = 0;
    bool failed = false;
    ~CommandLine() { free(text); }
    CommandLine() = default;
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    void put(char c, size_t count = 1) {
        if (failed) return;
        if (length + count + 1 > capacity) {
            size_t wanted = (length + count + 1) * 2;
            char *grown = static_cast<char *>(realloc(text, wanted));
            if (grown == nullptr) {
                failed = true;
                return;
            }
            text = grown;
            capacity = wanted;
        }
        memset(text + length, c, count);
        length += count;
        text[length] = '\0';
    }
    void put(const char *s) {
        while (*s != '\0') put(*s++);
    }
};

bool needs_quotes(const char *arg) { return *arg == '\0' || strpbrk(arg, " \t\n\v\"") != nullptr; }

// One argument, so that the child's start-up code gives it back unchanged:
// inside quotes, backslashes before a quote (or before the closing quote)
// are doubled and the quote is escaped; other backslashes stand as they are.
void append_argument(CommandLine &line, const char *arg) {
    if (!needs_quotes(arg)) {
        line.put(arg);
        return;
    }
    line.put('"');
    for (const char *p = arg;; ++p) {
        size_t backslashes = 0;
        while (*p == '\\') ++backslashes, ++p;
        if (*p == '\0') {
            line.put('\\', backslashes * 2);
            break;
        }
        if (*p == '"') {
            line.put('\\', backslashes * 2 + 1);
            line.put('"');
        } else {
            line.put('\\', backslashes);
            line.put(*p);
        }
    }
    line.put('"');
}

// The program name goes in quotes without escapes: the start-up code takes
// it up to the next quote as it stands (a name holds no quote).
bool build_command_line(const char *const argv[], CommandLine &line) {
    if (strchr(argv[0], '"') != nullptr) return fail_with(kErrorInvalidName);
    line.put('"');
    line.put(argv[0]);
    line.put('"');
    for (int i = 1; argv[i] != nullptr; ++i) {
        line.put(' ');
        append_argument(line, argv[i]);
    }
    if (line.failed) return fail_with(kErrorNotEnoughMemory);
    return true;
}

// The child gets this process's standard handles and nothing else of its
// own: files the library opens are not inheritable.
bool start(const char *application, char *command_line, DWORD creation_flags, Process *out) {
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE *slots[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (int i = 0; i < 3; ++i) {
        HANDLE h = GetStdHandle(ids[i]);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        *slots[i] = h;
    }
    fflush(nullptr);  // buffered output must not appear after the child's
    PROCESS_INFORMATION info;
    if (!CreateProcessA(application, command_line, nullptr, nullptr, TRUE, creation_flags, nullptr, nullptr, &startup,
                        &info))
        return fail_with_os_error();
    CloseHandle(info.hThread);
    // The process handle stands for the process until it is waited for.
    out->pid = interface_handle(info.hProcess);
    return true;
}

}  // namespace

bool create_process(const char *const argv[], Process *out) {
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0' || out == nullptr)
        return fail_with(kErrorInvalidParameter);
    CommandLine line;
    if (!build_command_line(argv, line)) return false;
    // No application name: the kernel looks the program up on the path.
    return start(nullptr, line.text, 0, out);
}

bool wait_process(Process p, uint32_t *exit_code) {
    HANDLE h = kernel_handle(p.pid);
    if (WaitForSingleObject(h, INFINITE) == WAIT_FAILED) return fail_with_os_error();
    DWORD code = 0;
    if (!GetExitCodeProcess(h, &code)) return fail_with_os_error();
    CloseHandle(h);
    if (exit_code != nullptr) *exit_code = code;
    return true;
}

bool create_background_process(const char *const argv[], Process *out) {
    if (argv == nullptr || argv[0] == nullptr || !is_absolute_path(argv[0]) || out == nullptr)
        return fail_with(kErrorInvalidParameter);
    CommandLine line;
    if (!build_command_line(argv, line)) return false;
    // One priority class below this process's, from its first instruction.
    return start(argv[0], line.text, BELOW_NORMAL_PRIORITY_CLASS, out);
}

// The command interpreter: ComSpec, else cmd.exe in the system directory.
bool find_interpreter(char (&interpreter)[kMaxPath]) {
    DWORD n = GetEnvironmentVariableA("ComSpec", interpreter, sizeof interpreter);
    if (n == 0 || n >= sizeof interpreter) {
        n = GetSystemDirectoryA(interpreter, sizeof interpreter - 9);
        if (n == 0 || n >= sizeof interpreter - 9) return fail_with(kErrorFileNotFound);
        strcpy(interpreter + n, "\\cmd.exe");
    }
    return true;
}

bool run_shell_command(const char *command, uint32_t *exit_code) {
    if (command == nullptr) return fail_with(kErrorInvalidParameter);
    char interpreter[kMaxPath];
    if (!find_interpreter(interpreter)) return false;
    // Running the user's command line is the feature: it follows /c as the
    // interpreter's own text, unchanged.
    CommandLine line;
    line.put('"');
    line.put(interpreter);
    line.put("\" /c ");
    line.put(command);
    if (line.failed) return fail_with(kErrorNotEnoughMemory);
    Process p;
    if (!start(interpreter, line.text, 0, &p)) return false;
    return wait_process(p, exit_code);
}

bool submit_command_file(const char *path, bool delete_after, Process *out) {
    if (path == nullptr || out == nullptr) return fail_with(kErrorInvalidParameter);
    // Inside quotes the interpreter takes & | < > ( ) ^ as they stand; a
    // quote would end the quoted name and % would expand a variable there.
    if (strpbrk(path, "\"%") != nullptr) return fail_with(kErrorInvalidName);
    char interpreter[kMaxPath];
    if (!find_interpreter(interpreter)) return false;
    // /c drops the first and the last quote of what follows it, so the whole
    // text is quoted once more: ""name"" or ""name" && del "name"".
    CommandLine line;
    line.put('"');
    line.put(interpreter);
    line.put("\" /c \"\"");
    line.put(path);
    line.put('"');
    if (delete_after) {
        line.put(" && del \"");
        line.put(path);
        line.put('"');
    }
    line.put('"');
    if (line.failed) return fail_with(kErrorNotEnoughMemory);
    return start(interpreter, line.text, BELOW_NORMAL_PRIORITY_CLASS, out);
}

uint32_t exit_code_of_status(uint32_t status) { return status; }

void exit_process(uint32_t code) {
    restore_console_mode();
    fflush(nullptr);
    exit(static_cast<int>(code));  // the whole 32-bit value is the exit code
}

void abort_process() {
    restore_console_mode();
    abort();
}

uint32_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace tvkrmd::platform
