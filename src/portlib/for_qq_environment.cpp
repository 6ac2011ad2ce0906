// The environment and process settings of the portability routines:
// GETENVQQ, SETENVQQ, GETLASTERRORQQ, SETERRORMODEQQ, SLEEPQQ, BEEPQQ,
// GETCONFIGQQ, the command-line arguments (NARGS, GETARG) and the
// floating-point words (SCWRQQ, LCWRQQ, SSWRQQ).
#include <cstring>

#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void to_upper(char *s, size_t n) {
    for (size_t i = 0; i < n; ++i) s[i] = upper(s[i]);
}

int32_t get_env(const char *name, int32_t name_length, char *value, int32_t value_length) {
    CText key(name, name_length);
    if (!key.ok()) return 0;
    to_upper(key.text, key.length);
    const char *found = key.length != 0 ? platform::environment_value(key.c_str()) : nullptr;
    if (found == nullptr) {
        set_port_error(kErrNoEntry);
        return 0;
    }
    return copy_out(found, std::strlen(found), value, value_length);
}

// NAME=value: the name is upper-cased; an empty value removes the variable.
// The name and value are handed over as two strings, so the environment
// holds copies and never a pointer into this routine's scratch text.
bool set_env(const char *text, int32_t length) {
    CText copy(text, length);
    if (!copy.ok()) return false;
    char *equals = std::strchr(copy.text, '=');
    if (equals == nullptr || equals == copy.text) {
        set_port_error(kErrInvalid);
        return false;
    }
    *equals = '\0';
    to_upper(copy.text, static_cast<size_t>(equals - copy.text));
    const char *value = equals[1] != '\0' ? equals + 1 : nullptr;
    if (!platform::set_environment_variable(copy.c_str(), value)) {
        set_port_error(kErrInvalid);
        return false;
    }
    return true;
}

void get_arg(int32_t n, char *buffer, int16_t *status, int32_t length) {
    const char *arg = n >= 0 && n < platform::argument_count() ? platform::argument(n) : nullptr;
    if (arg == nullptr) {
        if (status != nullptr) *status = -1;
        return;
    }
    const int32_t full = copy_out(arg, std::strlen(arg), buffer, length);
    if (status != nullptr) *status = static_cast<int16_t>(full > INT16_MAX ? INT16_MAX : full);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd;
using namespace tvkrmd::portlib;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETENVQQ(const char *name, char *value, int32_t name_length,
                                               int32_t value_length) {
    return get_env(name, name_length, value, value_length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETENVQQ(const char *text, int32_t length) {
    return logical(set_env(text, length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETLASTERRORQQ(void) { return last_port_error(); }

// False suppresses the critical-error dialogs (bit 0 of the error mode
// set), true restores them.
TVKRMD_API void TVKRMD_CALLEE_POPS SETERRORMODEQQ(const int32_t *prompt) {
    const uint32_t mode = platform::set_error_mode(0);
    const bool dialogs = prompt != nullptr && *prompt != 0;
    platform::set_error_mode(dialogs ? mode & ~1u : mode | 1u);
}

TVKRMD_API void TVKRMD_CALLEE_POPS SLEEPQQ(const int32_t *milliseconds) {
    if (milliseconds != nullptr && *milliseconds > 0) platform::sleep_ms(static_cast<uint32_t>(*milliseconds));
}

TVKRMD_API void TVKRMD_CALLEE_POPS BEEPQQ(const int32_t *frequency, const int32_t *duration) {
    const int32_t f = frequency != nullptr ? *frequency : 0;
    const int32_t d = duration != nullptr ? *duration : 0;
    platform::beep(f > 0 ? static_cast<uint32_t>(f) : 0, d > 0 ? static_cast<uint32_t>(d) : 0);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETCONFIGQQ(void) { return 0; }

TVKRMD_API int32_t TVKRMD_CALLEE_POPS NARGS(void) { return platform::argument_count(); }

TVKRMD_API void TVKRMD_CALLEE_POPS GETARG(const int16_t *n, char *buffer, int16_t *status, int32_t length) {
    get_arg(n != nullptr ? *n : -1, buffer, status, length);
}

TVKRMD_API void TVKRMD_CALLEE_POPS SCWRQQ(uint16_t *control) {
    if (control != nullptr) *control = platform::x87_control_word();
}

TVKRMD_API void TVKRMD_CALLEE_POPS LCWRQQ(const uint16_t *control) {
    if (control != nullptr) platform::set_x87_control_word(*control);
}

TVKRMD_API void TVKRMD_CALLEE_POPS SSWRQQ(uint16_t *status) {
    if (status != nullptr) *status = platform::x87_status_word();
}
