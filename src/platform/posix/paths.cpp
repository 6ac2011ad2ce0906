// File names: full path names, the current directory and temporary names.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

// The working directory into `out`; false with last_error set on failure.
bool working_directory(char *out, size_t size) {
    if (getcwd(out, size) != nullptr) return true;
    // ERANGE means the directory name does not fit in `size` bytes, so it is reported as a name
    // that is too long.
    return fail_with(errno == ERANGE ? kErrorFilenameExcedRange : error_from_errno(errno));
}

// Appends name components to `out` (holding `length` bytes, starting with
// '/'), dropping empty and "." components and letting ".." remove the one
// before it (never the root). Returns the new length, or 0 on overflow.
size_t append_collapsed(char *out, size_t length, size_t size, const char *name) {
    // With `out` holding "/a/b" (length 4) and `name` "../c", the ".." cuts back to "/a" (length
    // 2) and "c" then makes "/a/c".
    const char *p = name;
    while (*p != '\0') {
        while (*p == '/') ++p;
        const char *end = p;
        while (*end != '\0' && *end != '/') ++end;
        size_t n = static_cast<size_t>(end - p);
        // `n` is 0 when only slashes were left at the end of `name`.
        if (n == 0 || (n == 1 && p[0] == '.')) {
            // nothing to add
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            while (length > 1 && out[length - 1] != '/') --length;
            // At "/a" the loop above already stops at length 1, so this test keeps the root's own
            // slash.
            if (length > 1) --length;  // the separator before it
        } else {
            bool at_root = length == 1;
            // Stopping at `size` - 1 leaves room for the terminator written after the loop.
            if (length + (at_root ? 0 : 1) + n >= size) return 0;
            if (!at_root) out[length++] = '/';
            memcpy(out + length, p, n);
            length += n;
        }
        p = end;
    }
    out[length] = '\0';
    return length;
}

// A number for temporary names that differs between processes and calls.
uint32_t next_temp_number() {
    static volatile int32_t counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    uint32_t mix = static_cast<uint32_t>(now.tv_nsec) ^ (static_cast<uint32_t>(getpid()) << 12) ^
                   static_cast<uint32_t>(now.tv_sec);
    // The multiplier is odd, so different counter values still give different products modulo
    // 2^32; the unsigned arithmetic makes the wrap well defined.
    uint32_t n = mix + static_cast<uint32_t>(interlocked_add(&counter, 1)) * 0x9E3779B1u;
    // get_temp_file_name returns this number and uses 0 for failure, so 0 is never handed out.
    return n != 0 ? n : 1;
}

}  // namespace

bool absolute_name(const char *path, char *out, size_t size) {
    size_t length = strlen(path);
    if (path[0] == '/') {
        if (length >= size) return fail_with(kErrorFilenameExcedRange);
        memcpy(out, path, length + 1);
        return true;
    }
    if (!working_directory(out, size)) return false;
    size_t base = strlen(out);
    if (base + 1 + length >= size) return fail_with(kErrorFilenameExcedRange);
    // A working directory of "/" already ends in the separator; any other needs one.
    if (base > 1) out[base++] = '/';
    memcpy(out + base, path, length + 1);
    return true;
}

char path_separator() { return '/'; }
bool is_path_separator(char c) { return c == '/'; }
bool is_rooted_path(const char *name) { return name != nullptr && name[0] == '/'; }

uint32_t get_full_path_name(const char *name, uint32_t size, char *buffer) {
    if (name == nullptr || *name == '\0') return fail_with(kErrorInvalidName), 0;
    // Twice the limit, because a long working directory and name may still collapse to a short
    // result; the limit is applied to the collapsed length below.
    char full[2 * kMaxPath];
    size_t length = 1;
    full[0] = '/';
    full[1] = '\0';
    if (name[0] != '/') {
        char cwd[kMaxPath];
        if (!working_directory(cwd, sizeof cwd)) return 0;
        length = append_collapsed(full, length, sizeof full, cwd);
    }
    if (length != 0) length = append_collapsed(full, length, sizeof full, name);
    if (length == 0 || length >= kMaxPath) return fail_with(kErrorFilenameExcedRange), 0;
    // A trailing separator names a directory and stays.
    size_t name_length = strlen(name);
    // "dir/" under "/home" gives "/home/dir/", while a result that is just the root does not
    // become "//". The length was checked against kMaxPath, so the larger buffer has room for the
    // extra byte.
    if (name[name_length - 1] == '/' && length > 1) {
        full[length++] = '/';
        full[length] = '\0';
    }
    return copy_out_string(full, length, buffer, size);
}

uint32_t get_current_directory(uint32_t size, char *buffer) {
    char cwd[kMaxPath];
    if (!working_directory(cwd, sizeof cwd)) return 0;
    return copy_out_string(cwd, strlen(cwd), buffer, size);
}

bool set_current_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    if (chdir(path) != 0) {
        uint32_t error = error_for_path(path, errno);
        // The target must be a directory, so a missing last component is also reported as a
        // missing path.
        return fail_with(error == kErrorFileNotFound ? kErrorPathNotFound : error);
    }
    return true;
}

uint32_t get_temp_path(uint32_t size, char *buffer) {
    const char *dir = getenv("TMPDIR");
    // An empty value counts as unset, which also keeps `path[length - 1]` below inside the buffer.
    if (dir == nullptr || *dir == '\0') dir = "/tmp";
    char path[kMaxPath];
    size_t length = strlen(dir);
    // The 2 covers a separator that may be added and the terminator.
    if (length + 2 > sizeof path) return fail_with(kErrorFilenameExcedRange), 0;
    memcpy(path, dir, length);
    if (path[length - 1] != '/') path[length++] = '/';
    path[length] = '\0';
    return copy_out_string(path, length, buffer, size);
}

// A nonzero `unique` only forms the name: "/tmp", "report" and 31 give "/tmp/rep1f.tmp", and no
// file is created or looked for. With 0, numbers are tried until a new file can be created, which
// is left behind empty. `buffer` must hold kMaxPath bytes, and is emptied when forming or creating
// the name fails.
uint32_t get_temp_file_name(const char *dir, const char *prefix, uint32_t unique, char *buffer) {
    if (dir == nullptr || buffer == nullptr) return fail_with(kErrorInvalidParameter), 0;
    if (*dir == '\0') dir = ".";
    if (prefix == nullptr) prefix = "";
    size_t dir_length = strlen(dir);
    const char *separator = dir[dir_length - 1] == '/' ? "" : "/";
    int prefix_length = static_cast<int>(strnlen(prefix, 3));  // up to three characters, as the kernel call
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint32_t number = unique != 0 ? unique : next_temp_number();
        int n = snprintf(buffer, kMaxPath, "%s%s%.*s%x.tmp", dir, separator, prefix_length, prefix, number);
        if (n < 0 || static_cast<size_t>(n) >= kMaxPath) {
            buffer[0] = '\0';
            return fail_with(kErrorFilenameExcedRange), 0;
        }
        if (unique != 0) return unique;
        // Creating the file is what reserves the name.
        int fd = open(buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return number;
        }
        // Only a name already taken is worth another number; any other error would end the search.
        if (errno != EEXIST) {
            // Must come before the buffer is cleared, since it needs both errno and the name that
            // failed.
            fail_with_path_errno(buffer);
            uint32_t error = last_error();
            buffer[0] = '\0';
            bool missing = error == kErrorFileNotFound || error == kErrorPathNotFound;
            return fail_with(missing ? kErrorDirectory : error), 0;
        }
    }
    buffer[0] = '\0';
    return fail_with(kErrorFileExists), 0;
}

}  // namespace tvkrmd::platform
