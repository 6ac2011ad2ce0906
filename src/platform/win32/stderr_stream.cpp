// Standard error: the C library's descriptor 2, so that a redirection of it
// (FORT0, or the host program's own) applies to the library too. The bytes
// go to its kernel handle as they are: the C stream's text mode would add a
// carriage return before every line end.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {
// Writes from several threads go one after the other: an appending handle
// is not guaranteed to place simultaneous writes without overlap (Wine
// loses some), and a report's pieces stay together.
SRWLOCK g_stderr_lock = SRWLOCK_INIT;

struct StderrLock {
    StderrLock() { AcquireSRWLockExclusive(&g_stderr_lock); }
    ~StderrLock() { ReleaseSRWLockExclusive(&g_stderr_lock); }
};
}  // namespace

void stderr_write(const char *text, size_t length) {
    if (text == nullptr || length == 0) return;
    StderrLock lock;
    fflush(stderr);  // what the program wrote through the stream comes first
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(2));
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
    // An error is not reported to anyone: there is nowhere left to report it.
    while (length > 0) {
        DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length), put = 0;
        if (!WriteFile(h, text, chunk, &put, nullptr) || put == 0) return;
        text += put;
        length -= put;
    }
}

void stderr_flush() { fflush(stderr); }

bool stderr_redirect_append(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    // Open first: a name that cannot be opened leaves standard error as it was.
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_with_os_error();
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return fail_with(kErrorTooManyOpenFiles);
    }
    fflush(stderr);
    bool ok = _dup2(fd, 2) == 0;
    _close(fd);
    if (!ok) return fail_with(kErrorInvalidHandle);
    // Programs started later and the kernel's idea of the standard error
    // follow the descriptor.
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    clearerr(stderr);
    return true;
}

}  // namespace tvkrmd::platform
