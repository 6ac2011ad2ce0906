// Opening files with access rights, share modes and creation dispositions,
// and the operations on open file handles.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

struct DeviceName {
    const char *name;
    const char *path;
};

// Device names the library passes on as they stand (its device table has
// already cut any extension). The console names reach here only when no
// standard handle serves them.
constexpr DeviceName kDevices[] = {
    {"NUL", "/dev/null"},      {"CON", "/dev/tty"},        {"CONIN$", "/dev/tty"},
    {"CONOUT$", "/dev/tty"},   {"AUX", "/dev/ttyS0"},      {"COM1", "/dev/ttyS0"},
    {"COM2", "/dev/ttyS1"},    {"COM3", "/dev/ttyS2"},     {"COM4", "/dev/ttyS3"},
    {"PRN", "/dev/lp0"},       {"LPT1", "/dev/lp0"},       {"LPT2", "/dev/lp1"},
    {"LPT3", "/dev/lp2"},      {"LPT4", "/dev/lp3"},
};

const char *device_path(const char *name) {
    for (const auto &d : kDevices)
        if (strcasecmp(name, d.name) == 0) return d.path;
    return nullptr;
}

int access_flags(uint32_t access, uint32_t creation) {
    bool read = access & kGenericRead, write = access & kGenericWrite;
    if (read && write) return O_RDWR;
    if (write) return O_WRONLY;
    if (read) return O_RDONLY;
    // No access: enough to ask for identity and type, even of a file we may
    // not read; creating needs a real descriptor.
    return creation == kOpenExisting ? O_PATH : O_RDONLY;
}

struct Opened {
    int fd = -1;
    bool existed = false;   // the disposition found the file already there
    bool truncate = false;  // the disposition asks for an empty file
};

// Opens according to the disposition without truncating: the truncation
// waits until the share check has passed, so a refused open destroys nothing.
bool open_by_disposition(const char *path, int flags, uint32_t creation, mode_t mode, Opened *out) {
    bool try_create = creation == kCreateNew || creation == kCreateAlways || creation == kOpenAlways;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (try_create) {
            out->fd = open(path, flags | O_CREAT | O_EXCL, mode);
            if (out->fd >= 0 || errno != EEXIST || creation == kCreateNew) break;
        }
        out->fd = open(path, flags);
        if (out->fd >= 0) {
            out->existed = true;
            out->truncate = creation == kCreateAlways || creation == kTruncateExisting;
            break;
        }
        // Removed between the two calls: create it after all.
        if (errno != ENOENT || !try_create) break;
    }
    if (out->fd < 0) return fail_with_path_errno(path);
    return true;
}

bool empty_the_file(int fd, const char *path, uint32_t access) {
    int rc;
    do {
        rc = (access & kGenericWrite) ? ftruncate(fd, 0) : truncate(path, 0);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || fail_with_errno();
}

bool valid_disposition(uint32_t creation) { return creation >= kCreateNew && creation <= kTruncateExisting; }

}  // namespace

handle_t create_file(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation,
                     uint32_t attributes) {
    (void)load_time_setup_ran();  // SIGPIPE must be ignored before files are written
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound), kInvalidHandle;
    if (strlen(path) >= kMaxPath) return fail_with(kErrorFilenameExcedRange), kInvalidHandle;
    if (!valid_disposition(creation)) return fail_with(kErrorInvalidParameter), kInvalidHandle;
    if (strchr(path, '/') == nullptr)
        if (const char *device = device_path(path)) path = device;

    mode_t mode = (attributes & kAttributeReadonly) ? 0444 : 0666;
    int flags = access_flags(access, creation) | O_CLOEXEC | O_NOCTTY;
    Opened opened;
    if (!open_by_disposition(path, flags, creation, mode, &opened)) return kInvalidHandle;

    struct stat info;
    if (fstat(opened.fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(opened.fd);
        return fail_with(kErrorAccessDenied), kInvalidHandle;  // a directory is no file
    }
    // Only a regular file is ever removed: never a device, pipe or socket.
    bool delete_on_close = (attributes & kFlagDeleteOnClose) && S_ISREG(info.st_mode);
    char absolute[kMaxPath] = "";
    if (delete_on_close && !absolute_name(path, absolute, sizeof absolute)) {
        close(opened.fd);
        return kInvalidHandle;
    }
    OpenRequest request = {opened.fd,
                           {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)},
                           access & (kGenericRead | kGenericWrite),
                           share_mode,
                           delete_on_close,
                           opened.truncate && S_ISREG(info.st_mode),
                           absolute};
    uint32_t error = 0;
    handle_t h = add_handle(request, &error);
    if (h == kInvalidHandle) {
        close(opened.fd);
        return fail_with(error), kInvalidHandle;
    }
    if (opened.truncate && S_ISREG(info.st_mode) && !empty_the_file(opened.fd, path, access)) {
        uint32_t why = last_error();
        close_handle(h);
        return fail_with(why), kInvalidHandle;
    }
    // As the kernel call: "already exists" reports that an always-disposition
    // found the file, on success.
    bool always = creation == kCreateAlways || creation == kOpenAlways;
    set_last_error(always && opened.existed ? kErrorAlreadyExists : kErrorSuccess);
    return h;
}

bool read_file(handle_t h, void *buffer, uint32_t size, uint32_t *done) {
    if (done != nullptr) *done = 0;
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    ssize_t got;
    do {
        got = read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail_with(errno == EBADF ? kErrorAccessDenied : error_from_errno(errno));
    if (done != nullptr) *done = static_cast<uint32_t>(got);
    return true;
}

bool write_file(handle_t h, const void *buffer, uint32_t size, uint32_t *done) {
    if (done != nullptr) *done = 0;
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    const char *bytes = static_cast<const char *>(buffer);
    uint32_t written = 0;
    while (written < size) {
        ssize_t put = write(fd, bytes + written, size - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (done != nullptr) *done = written;
            if (put == 0) return fail_with(kErrorWriteFault);
            return fail_with(errno == EBADF ? kErrorAccessDenied : error_from_errno(errno));
        }
        written += static_cast<uint32_t>(put);
    }
    if (done != nullptr) *done = written;
    return true;
}

bool set_file_pointer(handle_t h, int64_t distance, SeekFrom from, int64_t *new_position) {
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    off_t at = lseek(fd, static_cast<off_t>(distance), whence);
    if (at < 0) return fail_with(errno == EINVAL ? kErrorNegativeSeek : error_from_errno(errno));
    if (new_position != nullptr) *new_position = static_cast<int64_t>(at);
    return true;
}

bool set_end_of_file(handle_t h) {
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return fail_with_errno();
    int rc;
    do {
        rc = ftruncate(fd, at);
    } while (rc != 0 && errno == EINTR);
    // A descriptor not open for writing gives EINVAL or EBADF.
    if (rc != 0) return fail_with(errno == EINVAL || errno == EBADF ? kErrorAccessDenied : error_from_errno(errno));
    return true;
}

bool get_file_size(handle_t h, int64_t *size) {
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0) return fail_with_errno();
    if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
    return true;
}

uint32_t get_file_type(handle_t h) {
    int fd = descriptor_of(h);
    if (fd < 0) return kFileTypeUnknown;
    struct stat info;
    if (fstat(fd, &info) != 0) return fail_with_errno(), kFileTypeUnknown;
    set_last_error(kErrorSuccess);
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return kFileTypeDisk;
    if (S_ISCHR(info.st_mode)) return kFileTypeChar;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return kFileTypePipe;
    return kFileTypeUnknown;
}

bool is_terminal(handle_t h) {
    int fd = descriptor_of(h);
    return fd >= 0 && isatty(fd) == 1;
}

bool flush_file_buffers(handle_t h) {
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    // Pipes and terminals have nothing to flush to a medium.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail_with_errno();
    return true;
}

bool get_file_identity(handle_t h, FileIdentity *id) {
    int fd = descriptor_of(h);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0) return fail_with_errno();
    *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool get_file_identity_by_name(const char *path, FileIdentity *id) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    struct stat info;
    if (stat(path, &info) != 0) return fail_with_path_errno(path);
    *id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

uint32_t get_file_attributes(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound), kInvalidFileAttributes;
    struct stat info;
    if (stat(path, &info) != 0) return fail_with_path_errno(path), kInvalidFileAttributes;
    uint32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= kAttributeDirectory;
    if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) attributes |= kAttributeReadonly;
    return attributes != 0 ? attributes : kAttributeNormal;
}

bool delete_file(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISLNK(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) return fail_with(kErrorAccessDenied);
        FileIdentity id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
        // An open that does not share deletion keeps the file, as on the
        // original platform.
        if (delete_blocked_by_open(id)) return fail_with(kErrorSharingViolation);
    }
    if (unlink(path) != 0) return fail_with_path_errno(path);
    return true;
}

}  // namespace tvkrmd::platform
