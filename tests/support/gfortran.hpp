// Whether the comparisons with gfortran can run: they build a program with
// the host's gfortran and run it beside the library.
#pragma once
#include <cstdlib>

namespace tvkrmd::test {

// Why the comparisons with gfortran cannot run here, or null when they can.
// On Windows gfortran is a program of the build host, not of the target:
// the comparisons run on Linux.
inline const char *gfortran_unavailable() {
#ifdef _WIN32
    return "gfortran is a program of the build host, not of the Windows target: the comparison runs on Linux";
#else
    return std::system("command -v gfortran >/dev/null 2>&1") == 0 ? nullptr : "gfortran is not installed";
#endif
}

}  // namespace tvkrmd::test
