// Single keys from the keyboard: standard input read a byte at a time,
// with the terminal switched to unechoed, unbuffered input for the read.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {

bool console_read_key(char *key) {
    struct termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ssize_t got;
    do {
        got = read(STDIN_FILENO, key, 1);
    } while (got < 0 && errno == EINTR);
    int err = errno;
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (got < 0) return fail_with(error_from_errno(err));
    if (got == 0) return fail_with(kErrorHandleEof);
    return true;
}

bool console_key_waiting() {
    struct termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // A key typed without a line end is visible only in non-canonical mode.
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return ready > 0 && (fd.revents & POLLIN);
}

}  // namespace tvkrmd::platform
