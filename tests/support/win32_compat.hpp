// The few POSIX calls the test sources use that the Windows C library
// names differently; included ahead of every test source on Windows.
#pragma once
#ifdef _WIN32
// M_PI and its kin, which the C library gives only on request.
#define _USE_MATH_DEFINES
#include <direct.h>

#include <cstdlib>
#include <ctime>

// Declared here rather than through <windows.h>, whose macros (near, far,
// ERROR, ...) would rename words of the test sources.
extern "C" __declspec(dllimport) int __stdcall SetEnvironmentVariableA(const char *name, const char *value);

// The process environment and the C library's copy, kept in step as the
// library's own environment calls keep them.
inline int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && getenv(name) != nullptr) return 0;
    // The C library removes a variable given an empty value, from the
    // process's environment too: the process's own call comes last so that
    // an empty value stays set there.
    int rc = _putenv_s(name, value);
    SetEnvironmentVariableA(name, value);
    return rc;
}
inline int unsetenv(const char *name) {
    SetEnvironmentVariableA(name, nullptr);
    return _putenv_s(name, "");
}
// No user is all-powerful here: the tests that need an ordinary user run.
inline unsigned geteuid() { return 1000; }
inline struct tm *gmtime_r(const time_t *t, struct tm *out) { return gmtime_s(out, t) == 0 ? out : nullptr; }
inline struct tm *localtime_r(const time_t *t, struct tm *out) { return localtime_s(out, t) == 0 ? out : nullptr; }
inline time_t timegm(struct tm *parts) { return _mkgmtime(parts); }
inline int mkdir(const char *path, int) { return _mkdir(path); }
#endif
