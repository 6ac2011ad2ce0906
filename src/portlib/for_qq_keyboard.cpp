// The keyboard routines (GETCHARQQ, PEEKCHARQQ, GETSTRQQ) and COMMITQQ,
// which work on the console and on units.
#include "forrtl/portlib.hpp"
#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

constexpr int32_t kLineMax = 127;
constexpr int32_t kInputUnit = 5;

int32_t get_line(char *buffer, int32_t length) {
    char line[kLineMax];
    int32_t n = 0;
    while (n < kLineMax) {
        const int32_t c = __msportlib_d_readchar(kInputUnit);
        if (c < 0 || c == '\n') break;
        line[n++] = static_cast<char>(c);
    }
    return copy_out(line, static_cast<size_t>(n), buffer, length);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd;
using namespace tvkrmd::portlib;

TVKRMD_API void TVKRMD_CALLEE_POPS GETCHARQQ(char *result, int32_t result_length) {
    // The key must not appear at the end of a line the program left open.
    rtl::for__end_console_line();
    char key = '\0';
    if (!platform::console_read_key(&key)) key = '\0';
    copy_out(&key, 1, result, result_length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS PEEKCHARQQ(void) { return logical(platform::console_key_waiting()); }

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETSTRQQ(char *buffer, int32_t length) { return get_line(buffer, length); }

TVKRMD_API int32_t TVKRMD_CALLEE_POPS COMMITQQ(const int32_t *unit) {
    return logical(unit != nullptr && rtl::for__commit_unit(*unit));
}
