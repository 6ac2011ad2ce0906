// Processes: starting programs with an argument vector, running a user's
// command through the shell, and ending this process.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

extern char **environ;

namespace tvkrmd::platform {
namespace {

// The child starts with default SIGPIPE (ignored here, and an ignored signal
// survives exec), default interrupts and an empty signal mask, whatever
// this process blocked around the call.
bool spawn(const char *file, char *const argv[], bool search_path, Process *out) {
    posix_spawnattr_t attr;
    int rc = posix_spawnattr_init(&attr);
    if (rc != 0) return fail_with(error_from_errno(rc));
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGABRT);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    fflush(nullptr);  // buffered output must not appear after the child's
    pid_t pid = -1;
    rc = search_path ? posix_spawnp(&pid, file, nullptr, &attr, argv, environ)
                     : posix_spawn(&pid, file, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return fail_with(error_from_errno(rc));
    out->pid = pid;
    return true;
}

}  // namespace

bool create_process(const char *const argv[], Process *out) {
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0' || out == nullptr)
        return fail_with(kErrorInvalidParameter);
    return spawn(argv[0], const_cast<char *const *>(argv), true, out);
}

bool wait_process(Process p, uint32_t *exit_code) {
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(p.pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return fail_with_errno();
    uint32_t code = 0;
    if (WIFEXITED(status))
        code = static_cast<uint32_t>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        code = 128u + static_cast<uint32_t>(WTERMSIG(status));
    if (exit_code != nullptr) *exit_code = code;
    return true;
}

bool create_background_process(const char *const argv[], Process *out) {
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] != '/' || out == nullptr)
        return fail_with(kErrorInvalidParameter);
    errno = 0;
    int current = getpriority(PRIO_PROCESS, 0);
    if (current == -1 && errno != 0) current = 0;
    const int lowered = current < 19 ? current + 1 : 19;
    // The child reports a failed exec through a close-on-exec pipe.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail_with_errno();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return fail_with_errno();
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: this process may have
        // other threads. The priority is set before the program starts, so
        // everything it starts in turn runs lowered as well.
        setpriority(PRIO_PROCESS, 0, lowered);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &dfl, nullptr);
        sigaction(SIGINT, &dfl, nullptr);
        sigaction(SIGABRT, &dfl, nullptr);
        sigset_t empty;
        sigemptyset(&empty);
        sigprocmask(SIG_SETMASK, &empty, nullptr);
        execve(argv[0], const_cast<char *const *>(argv), environ);
        int err = errno;
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int err = 0;
    ssize_t got;
    do {
        got = read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof err)) {
        waitpid(pid, nullptr, 0);
        return fail_with(error_from_errno(err));
    }
    out->pid = pid;
    return true;
}

bool run_shell_command(const char *command, uint32_t *exit_code) {
    if (command == nullptr) return fail_with(kErrorInvalidParameter);
    // Running the user's command line is the feature: it goes to the shell
    // as one argument, unchanged.
    const char *argv[] = {"sh", "-c", command, nullptr};
    Process p;
    if (!spawn("/bin/sh", const_cast<char *const *>(argv), false, &p)) return false;
    return wait_process(p, exit_code);
}

bool submit_command_file(const char *path, bool delete_after, Process *out) {
    if (path == nullptr || out == nullptr) return fail_with(kErrorInvalidParameter);
    // The name reaches the shell as "$1", never inside its command text.
    const char *run[] = {"/bin/sh", path, nullptr};
    const char *run_then_delete[] = {"/bin/sh", "-c", "/bin/sh \"$1\" && rm -f -- \"$1\"", "sh", path, nullptr};
    return create_background_process(delete_after ? run_then_delete : run, out);
}

uint32_t exit_code_of_status(uint32_t status) {
    uint32_t low = status & 0xFFu;
    return (low == 0 && status != 0) ? 255u : low;
}

void exit_process(uint32_t code) {
    restore_console_mode();
    fflush(nullptr);
    exit(static_cast<int>(code & 0xFFu));
}

void abort_process() {
    restore_console_mode();
    abort();
}

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

}  // namespace tvkrmd::platform
