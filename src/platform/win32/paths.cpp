// Names: full path names, the working directory, temporary file names, and
// the conversions between kernel file times and seconds since 1970.
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;
// FILETIME counts in 100 ns units, ten million to the second.
constexpr int64_t kUnitsPerSecond = 10000000LL;

}  // namespace

int64_t unix_seconds(const FILETIME &time) {
    int64_t units = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Negative before 1970. One unit before it gives -1, and -((1 + 9999999) / 10000000) is -1,
    // where plain division would truncate to 0.
    int64_t since = units - kEpochDifference;
    // Floor division, for times before 1970.
    return since >= 0 ? since / kUnitsPerSecond : -((-since + kUnitsPerSecond - 1) / kUnitsPerSecond);
}

// Inverse of unix_seconds for whole seconds. -11644473600 maps to zero units, so earlier times
// have no valid FILETIME.
FILETIME file_time(int64_t seconds) {
    uint64_t units = static_cast<uint64_t>(seconds * kUnitsPerSecond + kEpochDifference);
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(units);
    t.dwHighDateTime = static_cast<DWORD>(units >> 32);
    return t;
}

// A drive letter counts only with a separator after the colon: "C:\x" passes, "C:x" does not. The
// tests run left to right and stop at the terminator, so short names are not read past their end.
bool is_absolute_path(const char *path) {
    if (path == nullptr) return false;
    if (path[0] == '\\' || path[0] == '/') return true;
    return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

char path_separator() { return '\\'; }
bool is_path_separator(char c) { return c == '\\' || c == '/'; }
// Looser than is_absolute_path: "C:x" is accepted too.
bool is_rooted_path(const char *name) {
    if (name == nullptr) return false;
    if (is_path_separator(name[0])) return true;
    // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61); no non-letter lands in a to z.
    const char drive = static_cast<char>(name[0] | 0x20);
    return drive >= 'a' && drive <= 'z' && name[1] == ':';
}

// A result of size or more means the buffer was too small, and is the size needed, terminator
// included.
uint32_t get_full_path_name(const char *name, uint32_t size, char *buffer) {
    if (name == nullptr || *name == '\0') return fail_with(kErrorInvalidName), 0;
    DWORD n = GetFullPathNameA(name, size, buffer, nullptr);
    if (n == 0) return fail_with_os_error(), 0;
    return n;
}

uint32_t get_current_directory(uint32_t size, char *buffer) {
    DWORD n = GetCurrentDirectoryA(size, buffer);
    if (n == 0) return fail_with_os_error(), 0;
    return n;
}

bool set_current_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    if (SetCurrentDirectoryA(path)) return true;
    DWORD error = GetLastError();
    // A missing directory gives the same error as an empty name.
    return fail_with(error == ERROR_FILE_NOT_FOUND ? kErrorPathNotFound : error);
}

uint32_t get_temp_path(uint32_t size, char *buffer) {
    DWORD n = GetTempPathA(size, buffer);
    if (n == 0) return fail_with_os_error(), 0;
    return n;
}

// With unique 0 the system picks a number and creates the file; otherwise it only builds the name.
uint32_t get_temp_file_name(const char *dir, const char *prefix, uint32_t unique, char *buffer) {
    if (dir == nullptr || buffer == nullptr) return fail_with(kErrorInvalidParameter), 0;
    if (*dir == '\0') dir = ".";
    if (prefix == nullptr) prefix = "";
    // The kernel call writes up to MAX_PATH bytes; the buffer holds kMaxPath.
    UINT number = GetTempFileNameA(dir, prefix, unique, buffer);
    if (number == 0) {
        buffer[0] = '\0';
        return fail_with_os_error(), 0;
    }
    return number;
}

}  // namespace tvkrmd::platform
