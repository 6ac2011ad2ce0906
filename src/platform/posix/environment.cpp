// The environment and the program's arguments, and the load-time set-up of
// the process that the library needs before any program code runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

// Captured by the load-time function; the C start-up keeps argv alive for
// the whole run.
int g_argc = 0;
char **g_argv = nullptr;
pthread_once_t g_cmdline_once = PTHREAD_ONCE_INIT;

// A closed pipe must be a write error the library reports, not a death.
// A handler or disposition the program set itself is left alone.
void ignore_broken_pipes() {
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO))
        signal(SIGPIPE, SIG_IGN);
}

// Keeps a private copy of the vector and its strings: a main program may
// rearrange or overwrite its argv (option parsers do) before the library
// asks for the arguments.
void copy_arguments(int argc, char **argv) {
    size_t bytes = sizeof(char *) * (static_cast<size_t>(argc) + 1);
    for (int i = 0; i < argc; ++i) bytes += argv[i] != nullptr ? strlen(argv[i]) + 1 : 1;
    char **vector = static_cast<char **>(malloc(bytes));
    if (vector == nullptr) return;
    char *text = reinterpret_cast<char *>(vector + argc + 1);
    for (int i = 0; i < argc; ++i) {
        size_t length = argv[i] != nullptr ? strlen(argv[i]) : 0;
        if (length) memcpy(text, argv[i], length);
        text[length] = '\0';
        vector[i] = text;
        text += length + 1;
    }
    vector[argc] = nullptr;
    g_argc = argc;
    g_argv = vector;
}

// glibc calls the functions of .init_array with (argc, argv, envp), both in
// a shared object and in the executable.
void load_time_setup(int argc, char **argv, char **) {
    if (argc > 0 && argv != nullptr) copy_arguments(argc, argv);
    ignore_broken_pipes();
}

__attribute__((section(".init_array"), used)) void (*const g_load_time_entry)(int, char **, char **) =
    load_time_setup;

// Reads the whole of /proc/self/cmdline into one NUL-separated block.
char *read_cmdline(size_t *length) {
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    size_t capacity = 4096, used = 0;
    char *text = static_cast<char *>(malloc(capacity + 1));
    while (text != nullptr) {
        if (used == capacity) {
            char *grown = static_cast<char *>(realloc(text, capacity * 2 + 1));
            if (grown == nullptr) break;
            text = grown;
            capacity *= 2;
        }
        ssize_t got = read(fd, text + used, capacity - used);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    close(fd);
    if (text != nullptr) text[used] = '\0';
    *length = used;
    return text;
}

// Fallback when the load-time function saw no arguments (e.g. a loader that
// does not pass them): split /proc/self/cmdline at its NULs.
void capture_from_proc() {
    if (g_argv != nullptr) return;
    size_t length = 0;
    char *text = read_cmdline(&length);
    if (text == nullptr || length == 0) {
        free(text);
        return;
    }
    int count = 0;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '\0') ++count;
    if (text[length - 1] != '\0') ++count;
    char **vector = static_cast<char **>(malloc(sizeof(char *) * (static_cast<size_t>(count) + 1)));
    if (vector == nullptr) {
        free(text);
        return;
    }
    int n = 0;
    for (size_t start = 0; start < length && n < count; ++n) {
        vector[n] = text + start;
        start += strlen(text + start) + 1;
    }
    vector[n] = nullptr;
    g_argc = n;
    g_argv = vector;
}

void ensure_arguments() {
    if (g_argv == nullptr) pthread_once(&g_cmdline_once, capture_from_proc);
}

}  // namespace

bool load_time_setup_ran() {
    // Reading the pointer through a volatile keeps the reference, and with it
    // the load-time function, in every link that uses this backend.
    void (*const volatile entry)(int, char **, char **) = g_load_time_entry;
    return entry != nullptr;
}

uint32_t get_environment_variable(const char *name, char *buffer, uint32_t size) {
    const char *value = name != nullptr ? getenv(name) : nullptr;
    if (value == nullptr) {
        set_last_error(kErrorEnvvarNotFound);
        return 0;
    }
    // An empty value returns 0 as a missing one does; the cleared last
    // error tells them apart.
    set_last_error(kErrorSuccess);
    return copy_out_string(value, strlen(value), buffer, size);
}

const char *environment_value(const char *name) { return name != nullptr ? getenv(name) : nullptr; }

bool set_environment_variable(const char *name, const char *value) {
    int rc = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    if (rc != 0) set_last_error(error_from_errno(errno));
    return rc == 0;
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
