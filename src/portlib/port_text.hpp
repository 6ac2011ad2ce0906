// What the portability routines share: their error number (the value
// GETLASTERRORQQ returns), Fortran CHARACTER arguments turned into C
// strings and results copied back blank-filled, and LOGICAL results.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tvkrmd::portlib {

// The error numbers of the portability routines.
inline constexpr int32_t kErrNoEntry = 2;       // no such file or directory
inline constexpr int32_t kErrNoMemory = 12;     // not enough memory
inline constexpr int32_t kErrAccess = 13;       // permission denied
inline constexpr int32_t kErrInvalid = 22;      // invalid argument

// The calling thread's error number of the portability routines.
int32_t last_port_error();
void set_port_error(int32_t number);
// The portability error number for an OS error number of the platform.
int32_t port_error_from_os(uint32_t os_error);
// Sets the error from platform::last_error() and returns false.
bool fail_from_os();

inline constexpr int32_t kTrue = -1;
inline constexpr int32_t kFalse = 0;
inline int32_t logical(bool b) { return b ? kTrue : kFalse; }

// A Fortran CHARACTER argument as a NUL-terminated copy without its
// trailing blanks, released when the object goes. A failed allocation
// leaves c_str() null and the error 12 set.
struct CText {
    char *text = nullptr;
    size_t length = 0;
    CText(const char *chars, int32_t length);
    ~CText();
    CText(const CText &) = delete;
    CText &operator=(const CText &) = delete;
    const char *c_str() const { return text; }
    bool ok() const { return text != nullptr; }
};

// Copies `length` bytes of `text` into a CHARACTER argument: cut to its
// length, the rest blank-filled. Returns `length` (the full length).
int32_t copy_out(const char *text, size_t length, char *out, int32_t out_length);

}  // namespace tvkrmd::portlib
