// Directories, renaming, file status and times, attributes, disk space and
// the wildcard search of a directory.
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

// File type bits in octal, as in a Unix st_mode; get_file_status adds the permission bits.
constexpr uint32_t kModeDirectory = 0040000, kModeRegular = 0100000;

struct FoundName {
    WIN32_FIND_DATAA data;
};

// Compares bytes, not letters of a language: "B.txt" sorts before "a.txt".
int compare_found(const void *a, const void *b) {
    return strcmp(static_cast<const FoundName *>(a)->data.cFileName, static_cast<const FoundName *>(b)->data.cFileName);
}

// The archive bit is hidden from callers. A file with no other bit reports kAttributeNormal, so
// the result is never 0.
uint32_t interface_attributes(DWORD attributes) {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
    return attributes != 0 ? attributes : kAttributeNormal;
}

// Widening the high half first keeps sizes from 4 GB up: high 1 and low 0 give 4294967296.
int64_t file_size(DWORD high, DWORD low) { return (static_cast<int64_t>(high) << 32) | low; }

void fill_find_data(const WIN32_FIND_DATAA &found, FindData *out) {
    memset(out, 0, sizeof *out);
    // At most one byte less than the field is copied, so the zero left by memset always ends the
    // name.
    size_t length = strnlen(found.cFileName, sizeof out->name - 1);
    memcpy(out->name, found.cFileName, length);
    out->attributes = interface_attributes(found.dwFileAttributes);
    out->size = file_size(found.nFileSizeHigh, found.nFileSizeLow);
    out->creation_time = unix_seconds(found.ftCreationTime);
    out->write_time = unix_seconds(found.ftLastWriteTime);
    out->access_time = unix_seconds(found.ftLastAccessTime);
}

}  // namespace

// A snapshot of the matches, owned by the caller until find_close. The entries from next up to
// count are still to be delivered.
struct FindHandle {
    FoundName *names;  // sorted matches
    size_t count, next;
};

// Makes one level only: the parent must exist, and an existing directory is a failure. The right
// side of || runs only on failure, so success leaves the last error alone.
bool create_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    return CreateDirectoryA(path, nullptr) || fail_with_os_error();
}

// The directory must be empty.
bool remove_directory(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorPathNotFound);
    return RemoveDirectoryA(path) || fail_with_os_error();
}

bool rename_file(const char *from, const char *to) {
    if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return fail_with(kErrorFileNotFound);
    // Without MOVEFILE_REPLACE_EXISTING an existing target stays (183).
    return MoveFileExA(from, to, 0) || fail_with_os_error();
}

bool get_file_status(const char *path, FileStatus *out) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    // Access 0 asks for metadata only, and full sharing keeps other openers from being disturbed.
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory could not be opened.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_with_os_error();
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info);
    // Recorded before CloseHandle, which could change the kernel's last error.
    if (!ok) fail_with_os_error();
    CloseHandle(h);
    if (!ok) return false;
    memset(out, 0, sizeof *out);
    out->device = info.dwVolumeSerialNumber;
    out->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    bool directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    bool read_only = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    // Permissions are made up from the read-only attribute, which clears the write bits: a file's
    // 0644 becomes 0444, a directory's 0755 becomes 0555.
    out->mode = (directory ? kModeDirectory | 0755 : kModeRegular | 0644) & (read_only ? ~0222u : ~0u);
    out->links = info.nNumberOfLinks;
    out->size = file_size(info.nFileSizeHigh, info.nFileSizeLow);
    out->access_time = unix_seconds(info.ftLastAccessTime);
    out->modify_time = unix_seconds(info.ftLastWriteTime);
    // The kernel's structure has no time of status change, so the write time is used.
    out->change_time = out->modify_time;
    out->creation_time = unix_seconds(info.ftCreationTime);
    out->block_size = 4096;
    // Units of 512 bytes, rounded up from the size and not from the space allocated: 0 bytes give
    // 0, 1 gives 1, 513 give 2.
    out->blocks = (out->size + 511) / 512;
    out->attributes = interface_attributes(info.dwFileAttributes);
    return true;
}

// Reads all matches before it returns the first, so later changes to the directory do not show. A
// non-null result must go to find_close.
FindHandle *find_first_file(const char *pattern, FindData *out) {
    if (pattern == nullptr || *pattern == '\0') return fail_with(kErrorFileNotFound), nullptr;
    FindHandle *find = static_cast<FindHandle *>(calloc(1, sizeof(FindHandle)));
    if (find == nullptr) return fail_with(kErrorNotEnoughMemory), nullptr;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        // Taken before free, which could change it. "No more files" becomes "file not found" here,
        // so that the former keeps meaning the end of a list in find_next_file.
        DWORD error = GetLastError();
        free(find);
        return fail_with(error == ERROR_NO_MORE_FILES ? kErrorFileNotFound : error), nullptr;
    }
    // The matches are gathered and sorted by name so that every file
    // system gives them in the same order.
    size_t capacity = 0;
    bool ok = true;
    do {
        if (find->count == capacity) {
            // Grows 16, 32, 64 and so on. The first realloc gets the null pointer left by calloc
            // and acts as malloc.
            capacity = capacity ? capacity * 2 : 16;
            auto *grown = static_cast<FoundName *>(realloc(find->names, capacity * sizeof(FoundName)));
            // A failed realloc leaves the old block in find->names, and find_close below frees it.
            if (grown == nullptr) {
                ok = false;
                break;
            }
            find->names = grown;
        }
        find->names[find->count++].data = found;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    if (!ok) {
        find_close(find);
        return fail_with(kErrorNotEnoughMemory), nullptr;
    }
    qsort(find->names, find->count, sizeof(FoundName), compare_found);
    // At least one match was stored, so this call succeeds: it fills out and moves next to 1.
    find_next_file(find, out);
    return find;
}

// Past the last match each further call fails the same way, with out untouched.
bool find_next_file(FindHandle *find, FindData *out) {
    if (find == nullptr) return fail_with(kErrorInvalidHandle);
    if (find->next >= find->count) return fail_with(kErrorNoMoreFiles);
    fill_find_data(find->names[find->next++].data, out);
    return true;
}

void find_close(FindHandle *find) {
    if (find == nullptr) return;
    free(find->names);
    free(find);
}

// A negative time means now; 0 is the start of 1970. The null argument of SetFileTime leaves the
// creation time as it is.
bool set_file_times(const char *path, int64_t access_time, int64_t modify_time) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    HANDLE h = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_with_os_error();
    FILETIME now;
    // Read once, so that both times are equal when both are now.
    GetSystemTimeAsFileTime(&now);
    FILETIME access = access_time < 0 ? now : file_time(access_time);
    FILETIME modify = modify_time < 0 ? now : file_time(modify_time);
    bool ok = SetFileTime(h, nullptr, &access, &modify);
    if (!ok) fail_with_os_error();
    CloseHandle(h);
    return ok;
}

// Only the read-only bit is acted on; the file's other attributes stay, whatever the caller
// passes.
bool set_file_attributes(const char *path, uint32_t attributes) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    DWORD current = GetFileAttributesA(path);
    if (current == INVALID_FILE_ATTRIBUTES) return fail_with_os_error();
    DWORD wanted = (attributes & kAttributeReadonly) ? current | FILE_ATTRIBUTE_READONLY
                                                     : current & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (wanted == current) return true;
    return SetFileAttributesA(path, wanted) || fail_with_os_error();
}

bool get_disk_space(const char *path, uint64_t *total_bytes, uint64_t *available_bytes) {
    // With a null or empty path the system call gets null and reports on the disk of the current
    // directory.
    const char *where = path != nullptr && *path != '\0' ? path : nullptr;
    char directory[kMaxPath];
    // The kernel call wants a directory: a file name asks about its own.
    if (where != nullptr) {
        DWORD attributes = GetFileAttributesA(where);
        if (attributes == INVALID_FILE_ATTRIBUTES) return fail_with_os_error();
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DWORD n = GetFullPathNameA(where, sizeof directory, directory, nullptr);
            // When the buffer is too small the call returns the size it needs, so n >= sizeof
            // directory means there is no usable path.
            if (n == 0 || n >= sizeof directory) return fail_with(kErrorFilenameExcedRange);
            // Cuts after the last backslash and keeps it: C:\a.txt becomes C:\, the root, where C:
            // alone would mean the drive's current directory.
            char *slash = strrchr(directory, '\\');
            if (slash != nullptr) slash[1] = '\0';
            where = directory;
        }
    }
    // The available figure is what the calling user may use, which a quota can make less than the
    // free space.
    ULARGE_INTEGER available, total;
    if (!GetDiskFreeSpaceExA(where, &available, &total, nullptr)) return fail_with_os_error();
    if (total_bytes != nullptr) *total_bytes = total.QuadPart;
    if (available_bytes != nullptr) *available_bytes = available.QuadPart;
    return true;
}

}  // namespace tvkrmd::platform
