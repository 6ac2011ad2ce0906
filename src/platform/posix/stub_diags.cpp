// TEMPORARY STUB until the platform layer's handle and file services land:
// just enough for the I/O error return to link and run (the standard
// handles only). Remove each function as the real one arrives.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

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

}  // namespace tvkrmd::platform
