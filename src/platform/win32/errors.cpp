// OS error numbers: the "last error" of the interface taken from the
// kernel's at each failure (so that other calls in between cannot change
// it), and the system texts of the numbers beyond the English table of
// error_table.cpp.
#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

// Texts fetched from the system, kept for the rest of the run (the caller
// holds on to the pointer). A small fixed table: numbers beyond it are
// fetched into a per-thread buffer instead.
struct FetchedText {
    volatile LONG code_plus_one;  // 0: free slot
    char text[256];
};
FetchedText g_fetched[32];
thread_local char t_fetch_buffer[256];

// Asks the system's message table (English first, then the user's
// language) and cuts the line end. False when it has no text.
bool fetch_system_text(uint32_t code, char *out, DWORD size) {
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    DWORD n = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), out, size, nullptr);
    if (n == 0) n = FormatMessageA(flags, nullptr, code, 0, out, size, nullptr);
    if (n == 0) return false;
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n' || out[n - 1] == ' ')) --n;
    out[n] = '\0';
    return n > 0;
}

}  // namespace

// The interface's numbers are the kernel's; errno values come only from the
// C library, for the few calls this backend makes through it.
uint32_t error_from_errno(int err) {
    switch (err) {
        case ENOENT: return kErrorFileNotFound;
        case EMFILE: return kErrorTooManyOpenFiles;
        case EACCES: return kErrorAccessDenied;
        case EBADF: return kErrorInvalidHandle;
        case ENOMEM: return kErrorNotEnoughMemory;
        case EEXIST: return kErrorFileExists;
        case EINVAL: return kErrorInvalidParameter;
        case EPIPE: return kErrorBrokenPipe;
        case ENOSPC: return kErrorDiskFull;
        default: return kErrorGenFailure;
    }
}

bool fail_with_os_error() { return fail_with(GetLastError()); }

// The English table first, so that a message reads the same on every
// installation; other numbers ask the system.
const char *system_text(uint32_t code) {
    if (const char *text = detail::english_system_text(code)) return text;
    for (FetchedText &slot : g_fetched) {
        LONG seen = slot.code_plus_one;
        if (seen == static_cast<LONG>(code + 1)) return slot.text;
        if (seen != 0) continue;
        char text[sizeof slot.text];
        if (!fetch_system_text(code, text, sizeof text)) return nullptr;
        // Claim the slot; a thread that lost the race for it tries the next.
        if (InterlockedCompareExchange(&slot.code_plus_one, -1, 0) != 0) continue;
        memcpy(slot.text, text, sizeof text);
        InterlockedExchange(&slot.code_plus_one, static_cast<LONG>(code + 1));
        return slot.text;
    }
    return fetch_system_text(code, t_fetch_buffer, sizeof t_fetch_buffer) ? t_fetch_buffer : nullptr;
}

}  // namespace tvkrmd::platform
