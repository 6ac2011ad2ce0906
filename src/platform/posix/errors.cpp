// OS error numbers: the per-thread "last error", the mapping from errno to
// the Windows numbering the library reports, and the English system texts.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

thread_local uint32_t t_last_error = 0;

struct ErrnoMapping {
    int err;
    uint32_t code;
};

constexpr ErrnoMapping kErrnoMap[] = {
    {ENOENT, kErrorFileNotFound},     {ENOTDIR, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles}, {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},     {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},     {ETXTBSY, kErrorSharingViolation},
    {EBADF, kErrorInvalidHandle},     {ENOMEM, kErrorNotEnoughMemory},
    {EROFS, kErrorWriteProtect},      {EEXIST, kErrorFileExists},
    {EINVAL, kErrorInvalidParameter}, {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},         {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorDiskFull},          {ENAMETOOLONG, kErrorFilenameExcedRange},
    {ENOTEMPTY, kErrorDirNotEmpty},   {EBUSY, kErrorBusy},
    {ESPIPE, kErrorSeek},             {ENXIO, kErrorFileNotFound},
    {ENODEV, kErrorFileNotFound},     {ELOOP, kErrorInvalidName},
    {EIO, kErrorGenFailure},          {EAGAIN, kErrorNoData},
    {ENOSYS, kErrorCallNotImplemented}, {EOPNOTSUPP, kErrorNotSupported},
    {EXDEV, kErrorNotSupported},      {ECHILD, kErrorInvalidHandle},      {E2BIG, kErrorInvalidParameter},
};

struct SystemText {
    uint32_t code;
    const char *text;
};

// English texts of the system's message table for the numbers this layer
// produces or the library may pass on.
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

}  // namespace

uint32_t last_error() { return t_last_error; }

void set_last_error(uint32_t code) { t_last_error = code; }

uint32_t error_from_errno(int err) {
    for (const auto &m : kErrnoMap)
        if (m.err == err) return m.code;
    return kErrorGenFailure;
}

bool fail_with_errno() {
    t_last_error = error_from_errno(errno);
    return false;
}

uint32_t error_for_path(const char *path, int err) {
    if (err != ENOENT || path == nullptr || *path == '\0') return error_from_errno(err);
    // A missing file is 2; a missing directory on the way to it is 3.
    const char *slash = strrchr(path, '/');
    if (slash == nullptr || slash == path) return kErrorFileNotFound;
    size_t length = static_cast<size_t>(slash - path);
    char parent[kMaxPath];
    if (length >= sizeof parent) return kErrorFilenameExcedRange;
    memcpy(parent, path, length);
    parent[length] = '\0';
    struct stat info;
    if (stat(parent, &info) != 0 || !S_ISDIR(info.st_mode)) return kErrorPathNotFound;
    return kErrorFileNotFound;
}

bool fail_with_path_errno(const char *path) {
    t_last_error = error_for_path(path, errno);
    return false;
}

bool fail_with(uint32_t code) {
    t_last_error = code;
    return false;
}

const char *system_text(uint32_t code) {
    for (const auto &t : kSystemTexts)
        if (t.code == code) return t.text;
    return nullptr;
}

}  // namespace tvkrmd::platform
