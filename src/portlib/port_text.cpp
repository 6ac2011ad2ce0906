// The error number of the portability routines and their conversion of
// CHARACTER arguments.
#include "portlib/port_text.hpp"

#include <cstring>

#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::portlib {
namespace {

// Per thread, as the C library's errno is: one thread's failure does not
// change what another thread reads back.
thread_local int32_t t_port_error = 0;

}  // namespace

// Keeps the error number in a thread-local variable and moves text between blank-padded CHARACTER
// arguments and C strings. Failures reach the variable either through fail_from_os, which maps the
// platform's last error to one of four numbers, or from the CText constructor when storage runs
// out. Success does not clear it, so an earlier number stays readable.
int32_t last_port_error() { return t_port_error; }
void set_port_error(int32_t number) { t_port_error = number; }

int32_t port_error_from_os(uint32_t os_error) {
    switch (os_error) {
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
    case platform::kErrorInvalidDrive:
    case platform::kErrorNoMoreFiles: return kErrNoEntry;
    case platform::kErrorNotEnoughMemory: return kErrNoMemory;
    case platform::kErrorAccessDenied:
    case platform::kErrorSharingViolation:
    case platform::kErrorLockViolation:
    case platform::kErrorWriteProtect:
    case platform::kErrorDirNotEmpty:
    case platform::kErrorAlreadyExists:
    case platform::kErrorFileExists: return kErrAccess;
    default: return kErrInvalid;
    }
}

bool fail_from_os() {
    set_port_error(port_error_from_os(platform::last_error()));
    return false;
}

CText::CText(const char *chars, int32_t chars_length) {
    size_t n = chars != nullptr && chars_length > 0 ? static_cast<size_t>(chars_length) : 0;
    while (n > 0 && chars[n - 1] == ' ') --n;
    // The size passed on has 32 bits, so n is tested before n + 1 is narrowed. A null or all-blank
    // argument still obtains one byte and becomes an empty string, not a null one.
    if (n >= UINT32_MAX || rtl::get_vm(static_cast<uint32_t>(n + 1), &text) != kSuccess) {
        text = nullptr;
        set_port_error(kErrNoMemory);
        return;
    }
    if (n) std::memcpy(text, chars, n);
    text[n] = '\0';
    length = n;
}

CText::~CText() {
    if (text != nullptr) for_deallocate(text);
}

int32_t copy_out(const char *text, size_t length, char *out, int32_t out_length) {
    // With "abc", an argument of length 5 receives "abc" and two blanks, and one of length 2
    // receives "ab". Both calls return 3, so a result above out_length tells the caller that text
    // was cut.
    if (out != nullptr && out_length > 0) {
        const size_t room = static_cast<size_t>(out_length);
        const size_t n = length < room ? length : room;
        if (n) std::memcpy(out, text, n);
        if (n < room) std::memset(out + n, ' ', room - n);
    }
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

}  // namespace tvkrmd::portlib
