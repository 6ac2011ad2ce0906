// Pieces shared by the sources of the Windows backend.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/backend.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::platform {

// A handle of the interface and the kernel's handle: the same bits. The
// three standard handles are fixed small values that stand for whatever
// the process's standard handles are at the time of the call.
inline HANDLE kernel_handle(handle_t h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
inline handle_t interface_handle(HANDLE h) { return static_cast<handle_t>(reinterpret_cast<intptr_t>(h)); }
// The kernel handle behind an interface handle (a standard handle is looked
// up now), or INVALID_HANDLE_VALUE with last_error 6.
HANDLE os_handle(handle_t h);

// Sets last_error() from the kernel's last error and returns false, for
// one-line failures (fail_with, backend.hpp, sets a given number).
bool fail_with_os_error();

// Seconds since 1970 of a kernel file time (100 ns units since 1601), and back.
int64_t unix_seconds(const FILETIME &time);
FILETIME file_time(int64_t unix_seconds);

// Puts back the console's input mode when a key read has switched it (the
// process is ending during the read).
void restore_console_mode();

// True for a name with a drive or a root ("C:\x", "\x", "/x", "\\server\x").
bool is_absolute_path(const char *path);

}  // namespace tvkrmd::platform
