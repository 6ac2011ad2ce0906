// OS error numbers: the per-thread "last error" of the interface (taken from
// the kernel's at each failure, so that other calls in between cannot
// change it) and the system texts of the numbers.
#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

thread_local uint32_t t_last_error = 0;

struct SystemText {
    uint32_t code;
    const char *text;
};

// The English texts of the system's message table for the numbers the
// library reports most. They are taken from here first so that a message
// reads the same on every installation (whatever its language) and under
// every implementation of the message table; other numbers ask the system.
constexpr SystemText kSystemTexts[] = {
    {kErrorSuccess, "The operation completed successfully."},
    {kErrorInvalidFunction, "Incorrect function."},
    {kErrorFileNotFound, "The system cannot find the file specified."},
    {kErrorPathNotFound, "The system cannot find the path specified."},
    {kErrorTooManyOpenFiles, "The system cannot open the file."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "Not enough storage is available to process this command."},
    {kErrorInvalidDrive, "The system cannot find the drive specified."},
    {kErrorWriteProtect, "The media is write protected."},
    {kErrorNotReady, "The device is not ready."},
    {kErrorSeek, "The drive cannot locate a specific area or track on the disk."},
    {kErrorWriteFault, "The system cannot write to the specified device."},
    {kErrorReadFault, "The system cannot read from the specified device."},
    {kErrorGenFailure, "A device attached to the system is not functioning."},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by another process."},
    {kErrorLockViolation,
     "The process cannot access the file because another process has locked a portion of the file."},
    {kErrorHandleEof, "Reached the end of the file."},
    {kErrorHandleDiskFull, "The disk is full."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorFileExists, "The file exists."},
    {kErrorInvalidParameter, "The parameter is incorrect."},
    {kErrorBrokenPipe, "The pipe has been ended."},
    {kErrorDiskFull, "There is not enough space on the disk."},
    {kErrorCallNotImplemented, "This function is not supported on this system."},
    {kErrorInsufficientBuffer, "The data area passed to a system call is too small."},
    {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
    {kErrorNegativeSeek, "An attempt was made to move the file pointer before the beginning of the file."},
    {kErrorDirNotEmpty, "The directory is not empty."},
    {kErrorBusy, "The requested resource is in use."},
    {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
    {kErrorEnvvarNotFound, "The system could not find the environment option that was entered."},
    {kErrorFilenameExcedRange, "The filename or extension is too long."},
    {kErrorNoData, "The pipe is being closed."},
    {kErrorDirectory, "The directory name is invalid."},
};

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

uint32_t last_error() { return t_last_error; }

void set_last_error(uint32_t code) { t_last_error = code; }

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

bool fail_with_os_error() {
    t_last_error = GetLastError();
    return false;
}

bool fail_with(uint32_t code) {
    t_last_error = code;
    return false;
}

const char *system_text(uint32_t code) {
    for (const auto &t : kSystemTexts)
        if (t.code == code) return t.text;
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
