// Single keys from the keyboard: standard input read a byte at a time,
// with the terminal switched to unechoed, unbuffered input for the read,
// and the terminal bell.
//
// The terminal's previous mode is kept in one process-wide record while it
// is switched, so that it is put back on every way out: the normal return,
// a failed read, and the end of the process during the read (exit_process
// and abort_process restore it).
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

struct RawTerminal {
    struct termios saved;
    volatile sig_atomic_t active;
};
RawTerminal g_raw{};

// Switches standard input to unechoed, unbuffered input; false when it is
// not a terminal (nothing to switch).
bool enter_raw_mode(bool blocking) {
    struct termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    struct termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    if (blocking) {
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
    }
    g_raw.saved = saved;
    g_raw.active = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return true;
}

void leave_raw_mode() {
    if (!g_raw.active) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw.saved);
    g_raw.active = 0;
}

}  // namespace

void restore_console_mode() { leave_raw_mode(); }

bool console_read_key(char *key) {
    enter_raw_mode(true);
    ssize_t got;
    do {
        got = read(STDIN_FILENO, key, 1);
    } while (got < 0 && errno == EINTR);
    int err = errno;
    leave_raw_mode();
    if (got < 0) return fail_with(error_from_errno(err));
    if (got == 0) return fail_with(kErrorHandleEof);
    return true;
}

bool console_key_waiting() {
    // A key typed without a line end is visible only in non-canonical mode.
    enter_raw_mode(false);
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    leave_raw_mode();
    return ready > 0 && (fd.revents & POLLIN);
}

void beep(uint32_t, uint32_t duration_ms) {
    // The bell only where somebody hears it: a redirected standard error
    // gets no control character.
    if (isatty(STDERR_FILENO)) {
        const char bell = '\a';
        ssize_t ignored = write(STDERR_FILENO, &bell, 1);
        (void)ignored;
    }
    sleep_ms(duration_ms);
}

}  // namespace tvkrmd::platform
