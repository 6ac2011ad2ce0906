// Standard error: written through the C stream so that a redirection of the
// stream (FORT0, or the host program's own) applies to the library too.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {

void stderr_write(const char *text, size_t length) {
    if (text == nullptr || length == 0) return;
    // The C stream is unbuffered; the flush keeps that true when a host
    // program made it buffered. An error is not reported to anyone: there
    // is nowhere left to report it.
    if (fwrite(text, 1, length, stderr) != length) clearerr(stderr);
    fflush(stderr);
}

void stderr_flush() { fflush(stderr); }

bool stderr_redirect_append(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    // Open first: a name that cannot be opened leaves standard error as it was.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return fail_with_path_errno(path);
    fflush(stderr);
    if (fd == STDERR_FILENO) {
        // Descriptor 2 was closed and the open reused it: keep it, inheritable.
        fcntl(fd, F_SETFD, 0);
        clearerr(stderr);
        return true;
    }
    int rc;
    do {
        rc = dup2(fd, STDERR_FILENO);
    } while (rc < 0 && errno == EINTR);
    bool ok = rc >= 0;
    if (!ok) fail_with_errno();
    close(fd);
    clearerr(stderr);
    return ok;
}

}  // namespace tvkrmd::platform
