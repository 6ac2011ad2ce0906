// Single keys from the keyboard: the console's unechoed key reads, or one
// byte of standard input when it is not a console, and the speaker.
//
// For a key read the console's input mode is switched to unechoed input
// without line editing; the previous mode is kept in one process-wide
// record while it is switched, so that it is put back on every way out: the
// normal return, and the end of the process during the read (exit_process
// and abort_process restore it).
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

struct RawConsole {
    HANDLE handle;
    DWORD saved;
    volatile LONG active;
};
RawConsole g_raw{nullptr, 0, 0};

void enter_raw_mode(HANDLE in) {
    DWORD mode;
    if (!GetConsoleMode(in, &mode)) return;
    g_raw.handle = in;
    g_raw.saved = mode;
    InterlockedExchange(&g_raw.active, 1);
    SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void leave_raw_mode() {
    if (InterlockedExchange(&g_raw.active, 0) == 0) return;
    SetConsoleMode(g_raw.handle, g_raw.saved);
}

}  // namespace

void restore_console_mode() { leave_raw_mode(); }

bool console_read_key(char *key) {
    HANDLE in = input_handle();
    if (is_console(in)) {
        enter_raw_mode(in);
        *key = static_cast<char>(_getch());
        leave_raw_mode();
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

void beep(uint32_t frequency, uint32_t duration_ms) {
    // The call returns after the sound; where the system's does not wait
    // (no speaker, a frequency it refuses), the rest of the time is waited.
    ULONGLONG start = GetTickCount64();
    Beep(frequency, duration_ms);
    ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed < duration_ms) Sleep(static_cast<DWORD>(duration_ms - elapsed));
}

}  // namespace tvkrmd::platform
