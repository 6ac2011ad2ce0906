// The environment and the program's arguments, split from the process's
// command line by the rules of the C start-up code of the platform.
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

int g_argc = 0;
char **g_argv = nullptr;
INIT_ONCE g_arguments_once = INIT_ONCE_STATIC_INIT;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program name: up to the closing quote when it starts with one, else
// up to the first blank; backslashes are taken as they stand.
const char *split_program_name(const char *p, char *out, size_t *length) {
    size_t n = 0;
    if (*p == '"') {
        for (++p; *p != '\0' && *p != '"'; ++p) out[n++] = *p;
        if (*p == '"') ++p;
    } else {
        for (; *p != '\0' && !is_blank(*p); ++p) out[n++] = *p;
    }
    *length = n;
    return p;
}

// One later argument: 2n backslashes before a quote give n backslashes and
// the quote opens or closes a quoted part; 2n+1 give n and a literal quote;
// a doubled quote inside a quoted part is a literal quote; backslashes not
// before a quote stand as they are.
const char *split_argument(const char *p, char *out, size_t *length) {
    size_t n = 0;
    bool quoted = false;
    while (*p != '\0' && (quoted || !is_blank(*p))) {
        size_t backslashes = 0;
        while (*p == '\\') ++backslashes, ++p;
        if (*p == '"') {
            for (size_t i = 0; i < backslashes / 2; ++i) out[n++] = '\\';
            if (backslashes % 2 == 1) {
                out[n++] = '"';
            } else if (quoted && p[1] == '"') {
                out[n++] = '"';
                ++p;
            } else {
                quoted = !quoted;
            }
            ++p;
        } else {
            for (size_t i = 0; i < backslashes; ++i) out[n++] = '\\';
            if (*p != '\0' && (quoted || !is_blank(*p))) out[n++] = *p++;
        }
    }
    *length = n;
    return p;
}

// Splits the command line into one block: the vector, then the strings (no
// argument is longer than the line itself).
BOOL CALLBACK capture_arguments(PINIT_ONCE, PVOID, PVOID *) {
    const char *line = GetCommandLineA();
    if (line == nullptr) return TRUE;
    size_t line_length = strlen(line);
    size_t most = line_length / 2 + 2;  // arguments are separated by blanks
    size_t bytes = sizeof(char *) * (most + 1) + 2 * (line_length + 1) + most;
    char **vector = static_cast<char **>(malloc(bytes));
    if (vector == nullptr) return TRUE;
    char *text = reinterpret_cast<char *>(vector + most + 1);
    int count = 0;
    size_t length = 0;
    const char *p = split_program_name(line, text, &length);
    text[length] = '\0';
    vector[count++] = text;
    text += length + 1;
    for (;;) {
        while (is_blank(*p)) ++p;
        if (*p == '\0' || static_cast<size_t>(count) >= most) break;
        p = split_argument(p, text, &length);
        text[length] = '\0';
        vector[count++] = text;
        text += length + 1;
    }
    vector[count] = nullptr;
    g_argc = count;
    g_argv = vector;
    return TRUE;
}

void ensure_arguments() { InitOnceExecuteOnce(&g_arguments_once, capture_arguments, nullptr, nullptr); }

}  // namespace

uint32_t get_environment_variable(const char *name, char *buffer, uint32_t size) {
    if (name == nullptr) return fail_with(kErrorEnvvarNotFound), 0;
    SetLastError(NO_ERROR);
    DWORD n = GetEnvironmentVariableA(name, buffer, buffer != nullptr ? size : 0);
    if (n == 0 && GetLastError() != NO_ERROR) return fail_with_os_error(), 0;
    // An empty value returns 0 as a missing one does; the cleared last
    // error tells them apart.
    set_last_error(kErrorSuccess);
    return n;
}

// The C library's copy of the environment: set_environment_variable keeps
// it in step with the process's.
const char *environment_value(const char *name) { return name != nullptr ? getenv(name) : nullptr; }

bool set_environment_variable(const char *name, const char *value) {
    if (name == nullptr || *name == '\0' || strchr(name, '=') != nullptr) return fail_with(kErrorInvalidParameter);
    // The C library first: it removes a variable given an empty value, from
    // its copy and from the process's, so that the process's own call comes
    // last and an empty value stays set there (the C library's copy cannot
    // hold one).
    if (_putenv_s(name, value != nullptr ? value : "") != 0) return fail_with(kErrorNotEnoughMemory);
    if (!SetEnvironmentVariableA(name, value)) return fail_with_os_error();
    return true;
}

int argument_count() {
    ensure_arguments();
    return g_argc;
}

const char *argument(int index) {
    ensure_arguments();
    if (index < 0 || index >= g_argc) return nullptr;
    return g_argv[index];
}

}  // namespace tvkrmd::platform
