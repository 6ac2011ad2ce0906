// Directories and file-system names: creating and removing directories,
// renaming, wildcard searches, file times and attributes, and disk space.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

// Wildcards as the original platform matches them: '*' any run of
// characters (dots included), '?' one character; "*.*" matches every name.
bool wildcard_match(const char *pattern, const char *name) {
    if (strcmp(pattern, "*.*") == 0) return true;
    // Matches without recursion: star remembers the latest '*' in the pattern, and resume the
    // place in the name where the text after that '*' was last tried.
    const char *star = nullptr, *resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            // The '*' first stands for an empty run; it grows only when a later character fails to
            // match.
            star = pattern++;
            resume = name;
        } else if (star != nullptr) {
            // Lets the latest '*' take one more character and retries the rest. For "*ab" against
            // "aab", 'b' fails on the second 'a', so resume moves to index 1 and "ab" then
            // matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so the pattern must be too, apart from trailing stars: "a*" matches
    // "a", but "a?" does not.
    return *pattern == '\0';
}

// qsort passes pointers to the array elements, which are themselves char pointers, hence the extra
// dereference. The order is by byte value, so "B" sorts before "a".
int compare_names(const void *a, const void *b) {
    return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

void fill_find_data(const char *dir, const char *name, FindData *out) {
    memset(out, 0, sizeof *out);
    // One byte is held back so that the zero fill above always leaves a terminator; a longer name
    // is cut.
    size_t length = strnlen(name, sizeof out->name - 1);
    memcpy(out->name, name, length);
    char path[kMaxPath];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    FileStatus status{};
    // get_file_status follows symbolic links, so a dangling link fails here. The entry is still
    // reported, with its name and zeros in the other fields.
    if (get_file_status(path, &status)) {
        out->size = status.size;
        out->creation_time = status.creation_time;
        out->write_time = status.modify_time;
        out->access_time = status.access_time;
        out->attributes = status.attributes;
    }
    // Names beginning with a dot are the hidden files of this platform.
    if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
        // kAttributeNormal stands for the absence of other attributes, so it must go before the
        // hidden bit is added.
        if (out->attributes == kAttributeNormal) out->attributes = 0;
        out->attributes |= kAttributeHidden;
    }
}

}  // namespace

// State of one search, allocated by find_first_file and released by find_close. It owns the array
// and each name in it; next is the index of the entry to hand out and never exceeds count.
struct FindHandle {
    char dir[kMaxPath];
    char **names;  // sorted matches
    size_t count, next;
};

bool create_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    if (mkdir(path, 0777) != 0) {
        if (errno == EEXIST) return fail_with(kErrorAlreadyExists);
        uint32_t error = error_for_path(path, errno);
        // When mkdir finds something missing, it is a directory leading to the new one, so the
        // error names the path rather than the file.
        return fail_with(error == kErrorFileNotFound ? kErrorPathNotFound : error);
    }
    return true;
}

bool remove_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    if (rmdir(path) != 0) {
        if (errno == ENOTDIR) return fail_with(kErrorDirectory);
        if (errno == EEXIST) return fail_with(kErrorDirNotEmpty);
        return fail_with_path_errno(path);
    }
    return true;
}

bool rename_file(const char *from, const char *to) {
    if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return fail_with(kErrorFileNotFound);
    struct stat source;
    // lstat looks at a symbolic link itself, which is also what the rename moves, not its target.
    if (lstat(from, &source) != 0) return fail_with_path_errno(from);
    FileIdentity id = {static_cast<uint64_t>(source.st_dev), static_cast<uint64_t>(source.st_ino)};
    // Must come before the rename: a file that is open in a way that blocks deletion keeps its
    // name. Directories are exempt from this check.
    if (!S_ISDIR(source.st_mode) && delete_blocked_by_open(id)) return fail_with(kErrorSharingViolation);
    // The original refuses to replace an existing file.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // EINVAL and ENOSYS mean that the no-replace flag or the call itself may be unsupported, and
    // lead to the fallback below; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        if (errno == EEXIST) return fail_with(kErrorAlreadyExists);
        return fail_with_path_errno(to);
    }
    // A file system without the no-replace form: check, then rename.
    struct stat target;
    // With lstat, even a dangling symbolic link counts as an existing target.
    if (lstat(to, &target) == 0) return fail_with(kErrorAlreadyExists);
    if (rename(from, to) != 0) return fail_with_path_errno(to);
    return true;
}

bool get_file_status(const char *path, FileStatus *out) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    struct statx info;
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return fail_with_path_errno(path);
    out->device = (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    out->inode = info.stx_ino;
    out->mode = info.stx_mode;
    out->links = info.stx_nlink;
    out->uid = info.stx_uid;
    out->gid = info.stx_gid;
    out->size = static_cast<int64_t>(info.stx_size);
    out->access_time = info.stx_atime.tv_sec;
    out->modify_time = info.stx_mtime.tv_sec;
    out->change_time = info.stx_ctime.tv_sec;
    // Without a recorded birth time the last change of content stands in.
    out->creation_time = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    out->block_size = info.stx_blksize;
    // Counted in units of 512 bytes, not in units of block_size.
    out->blocks = static_cast<int64_t>(info.stx_blocks);
    uint32_t attributes = 0;
    if (S_ISDIR(info.stx_mode)) attributes |= kAttributeDirectory;
    // Read-only is a property of the file, not of who asks: a file nobody
    // may write is read-only even for a user whom permissions do not stop.
    if ((info.stx_mode & 0222) == 0 || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0)
        attributes |= kAttributeReadonly;
    out->attributes = attributes != 0 ? attributes : kAttributeNormal;
    return true;
}

// Reads and sorts all matching names up front, then fills out with the first. On success the
// caller owns the handle and must pass it to find_close; on failure the result is null and nothing
// stays allocated.
FindHandle *find_first_file(const char *pattern, FindData *out) {
    if (pattern == nullptr || *pattern == '\0') return fail_with(kErrorFileNotFound), nullptr;
    FindHandle *find = static_cast<FindHandle *>(calloc(1, sizeof(FindHandle)));
    if (find == nullptr) return fail_with(kErrorNotEnoughMemory), nullptr;
    const char *slash = strrchr(pattern, '/');
    const char *name_pattern = slash != nullptr ? slash + 1 : pattern;
    // Without a slash the directory is ".", and a slash in first place keeps the root "/"; both
    // have length 1. For "src/a*" the length is 3, which leaves out the slash.
    size_t dir_length = slash == nullptr ? 1 : slash == pattern ? 1 : static_cast<size_t>(slash - pattern);
    if (dir_length >= sizeof find->dir) return free(find), fail_with(kErrorFilenameExcedRange), nullptr;
    memcpy(find->dir, slash == nullptr ? "." : pattern, dir_length);
    find->dir[dir_length] = '\0';
    DIR *dir = opendir(find->dir);
    if (dir == nullptr) {
        // Worked out before free, which may change errno.
        uint32_t error = errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : error_from_errno(errno);
        return free(find), fail_with(error), nullptr;
    }
    size_t capacity = 0;
    bool ok = true;
    while (struct dirent *entry = readdir(dir)) {
        // The entries "." and ".." are not filtered out, so "*" returns them as well.
        if (!wildcard_match(name_pattern, entry->d_name)) continue;
        if (find->count == capacity) {
            // Grows 16, 32, 64 and so on, which keeps the number of reallocations small.
            capacity = capacity ? capacity * 2 : 16;
            char **grown = static_cast<char **>(realloc(find->names, capacity * sizeof(char *)));
            // A failed realloc leaves the old array valid and still held by find->names, so
            // find_close below can free it.
            if (grown == nullptr) {
                ok = false;
                break;
            }
            find->names = grown;
        }
        char *copy = strdup(entry->d_name);
        if (copy == nullptr) {
            ok = false;
            break;
        }
        find->names[find->count++] = copy;
    }
    closedir(dir);
    if (!ok || find->count == 0) {
        find_close(find);
        return fail_with(ok ? kErrorFileNotFound : kErrorNotEnoughMemory), nullptr;
    }
    qsort(find->names, find->count, sizeof(char *), compare_names);
    // Cannot run out here, since count is at least 1; it leaves next at 1 for the caller's
    // following call.
    find_next_file(find, out);
    return find;
}

bool find_next_file(FindHandle *find, FindData *out) {
    if (find == nullptr) return fail_with(kErrorInvalidHandle);
    // The end of the list leaves out untouched and the handle open; the caller still has to close
    // it.
    if (find->next >= find->count) return fail_with(kErrorNoMoreFiles);
    fill_find_data(find->dir, find->names[find->next++], out);
    return true;
}

void find_close(FindHandle *find) {
    if (find == nullptr) return;
    // Also works for a search that broke off while collecting: count covers only names already
    // stored, and names is null if none were.
    for (size_t i = 0; i < find->count; ++i) free(find->names[i]);
    free(find->names);
    free(find);
}

bool set_file_times(const char *path, int64_t access_time, int64_t modify_time) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(access_time);
    // A negative time means the current time, and tv_sec is then ignored. Times before 1970
    // therefore cannot be set.
    times[0].tv_nsec = access_time < 0 ? UTIME_NOW : 0;
    times[1].tv_sec = static_cast<time_t>(modify_time);
    times[1].tv_nsec = modify_time < 0 ? UTIME_NOW : 0;
    if (utimensat(AT_FDCWD, path, times, 0) != 0) return fail_with_path_errno(path);
    return true;
}

bool set_file_attributes(const char *path, uint32_t attributes) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    struct stat info;
    if (stat(path, &info) != 0) return fail_with_path_errno(path);
    // Only the read-only bit has a meaning here: it takes away every write
    // permission; clearing it gives the owner write permission back.
    mode_t mode = info.st_mode & 07777;
    // Setting and then clearing read-only need not give back the old mode: 0664 becomes 0444 and
    // then 0644, without the group's write permission.
    mode = (attributes & kAttributeReadonly) ? (mode & ~0222) : (mode | 0200);
    if (chmod(path, mode) != 0) return fail_with_path_errno(path);
    return true;
}

bool get_disk_space(const char *path, uint64_t *total_bytes, uint64_t *available_bytes) {
    struct statvfs info;
    if (statvfs(path != nullptr && *path != '\0' ? path : ".", &info) != 0) return fail_with_path_errno(path);
    if (total_bytes != nullptr) *total_bytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    // f_bavail leaves out blocks reserved for privileged users. Both counts are in units of
    // f_frsize: 1000 blocks of 4096 give 4096000 bytes.
    if (available_bytes != nullptr) *available_bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

}  // namespace tvkrmd::platform
