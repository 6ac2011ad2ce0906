// OS error numbers: the mapping from errno to the Windows numbering the
// library reports (error_table.cpp keeps the number and the texts).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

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

}  // namespace

uint32_t error_from_errno(int err) {
    for (const auto &m : kErrnoMap)
        if (m.err == err) return m.code;
    return kErrorGenFailure;
}

bool fail_with_errno() { return fail_with(error_from_errno(errno)); }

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

bool fail_with_path_errno(const char *path) { return fail_with(error_for_path(path, errno)); }

// No message table on this system: the English texts are all there is.
const char *system_text(uint32_t code) { return detail::english_system_text(code); }

}  // namespace tvkrmd::platform
