// TEMPORARY STUB until the platform layer's environment, standard error,
// process-exit, handle and file-write services land: just enough for the
// error reporter to link and run. Remove each function as the real one
// arrives.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

const char *environment_value(const char *name) { return getenv(name); }

void stderr_write(const char *text, size_t length) { fwrite(text, 1, length, stderr); }
void stderr_flush() { fflush(stderr); }

bool stderr_redirect_append(const char *path) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fflush(stderr);
    bool ok = dup2(fd, 2) >= 0;
    close(fd);
    return ok;
}

void exit_process(uint32_t code) { exit(int(code & 0xFF)); }
void abort_process() { abort(); }
void raise_debug_exception(uint32_t) {
    // Nothing is attached to catch it here: the default is to go on.
    struct sigaction old {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTRAP, &ignore, &old);
    raise(SIGTRAP);
    sigaction(SIGTRAP, &old, nullptr);
}
void delete_pending_files() {}

bool is_std_handle(handle_t h) {
    return h == kStdInputHandle || h == kStdOutputHandle || h == kStdErrorHandle;
}
handle_t get_std_handle(StdStream which) {
    return which == StdStream::Input ? kStdInputHandle
           : which == StdStream::Output ? kStdOutputHandle
                                        : kStdErrorHandle;
}

namespace {
int fd_of(handle_t h) {
    if (h == kStdInputHandle) return 0;
    if (h == kStdOutputHandle) return 1;
    if (h == kStdErrorHandle) return 2;
    return -1;
}
}  // namespace

bool write_file(handle_t h, const void *buffer, uint32_t size, uint32_t *done) {
    int fd = fd_of(h);
    uint32_t written = 0;
    if (fd < 0) {
        set_last_error(kErrorInvalidHandle);
        if (done) *done = 0;
        return false;
    }
    if (fd == 1) fflush(stdout);
    while (written < size) {
        ssize_t n = write(fd, static_cast<const char *>(buffer) + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_last_error(error_from_errno(errno));
            if (done) *done = written;
            return false;
        }
        written += uint32_t(n);
    }
    if (done) *done = written;
    return true;
}

bool close_handle(handle_t h) { return fd_of(h) >= 0 || h > 0; }

void yield() { sched_yield(); }
uint32_t current_thread_id() { return uint32_t(gettid()); }

}  // namespace tvkrmd::platform
