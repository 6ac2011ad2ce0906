// The window routines of a windowed application. This library never runs
// in windowed mode, so each of them is refused with "Using Lumen is illegal
// in console application" (655, severe), which ends the program; only
// GETHWNDQQ answers, with no window (0).
#include "platform/platform.hpp"
#include "tvkrmd/errors.h"
#include "tvkrmd/portlib.h"

namespace {

// 655 is the intrinsic and portability error 540 + 115.
constexpr int32_t kNoWindowsError = 115;

[[noreturn]] void no_windows() {
    _FF_error(kNoWindowsError, 0);
    // The error is severe and its report ends the process; should it ever
    // return, the program still ends with the status's exit code.
    tvkrmd::platform::exit_process(540 + kNoWindowsError);
}

}  // namespace

TVKRMD_API int32_t TVKRMD_CALLEE_POPS FOCUSQQ(const int32_t *) { no_windows(); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS INQFOCUSQQ(int32_t *) { no_windows(); }
TVKRMD_API intptr_t TVKRMD_CALLEE_POPS GETHANDLEQQ(const int32_t *) { no_windows(); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETUNITQQ(const intptr_t *) { no_windows(); }
TVKRMD_API intptr_t TVKRMD_CALLEE_POPS GETHWNDQQ(const int32_t *) { return 0; }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETWSIZEQQ(const int32_t *, void *) { no_windows(); }
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETWSIZEQQ(const int32_t *, const int32_t *, void *) { no_windows(); }
TVKRMD_API void TVKRMD_CALLEE_POPS FQclearscreen(const int16_t *) { no_windows(); }
TVKRMD_API int16_t TVKRMD_CALLEE_POPS FQdisplaycursor(const int16_t *) { no_windows(); }
TVKRMD_API void TVKRMD_CALLEE_POPS fq_outtext(const char *, int32_t) { no_windows(); }
TVKRMD_API void TVKRMD_CALLEE_POPS FQscrolltextwindow(const int16_t *) { no_windows(); }
TVKRMD_API void TVKRMD_CALLEE_POPS fq_gettextposition(void *) { no_windows(); }
TVKRMD_API void TVKRMD_CALLEE_POPS fq_settextposition(const int16_t *, const int16_t *, void *) { no_windows(); }
