// Single keys from the keyboard: the console's unechoed key reads, or one
// byte of standard input when it is not a console.
#include <conio.h>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }

bool is_console(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace

bool console_read_key(char *key) {
    HANDLE in = input_handle();
    if (is_console(in)) {
        *key = static_cast<char>(_getch());
        return true;
    }
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return fail_with(kErrorInvalidHandle);
    DWORD got = 0;
    if (!ReadFile(in, key, 1, &got, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) return fail_with_os_error();
        got = 0;
    }
    if (got == 0) return fail_with(kErrorHandleEof);
    return true;
}

bool console_key_waiting() {
    HANDLE in = input_handle();
    if (is_console(in)) return _kbhit() != 0;
    if ((GetFileType(in) & ~FILE_TYPE_REMOTE) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        return PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) && available > 0;
    }
    // A disk file always has its next byte (or its end) ready.
    return (GetFileType(in) & ~FILE_TYPE_REMOTE) == FILE_TYPE_DISK;
}

}  // namespace tvkrmd::platform
