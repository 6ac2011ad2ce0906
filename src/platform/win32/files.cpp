// Opening files with access rights, share modes and creation dispositions,
// and the operations on open file handles: the kernel's own calls, which
// enforce share modes and delete-on-close themselves.
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {
namespace {

bool valid_disposition(uint32_t creation) { return creation >= kCreateNew && creation <= kTruncateExisting; }

DWORD std_handle_id(handle_t h) {
    return h == kStdInputHandle ? STD_INPUT_HANDLE : h == kStdOutputHandle ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// Opens a name for its identity or attributes only: no access, every share
// mode, directories too.
HANDLE open_for_query(const char *path) {
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The access rights the kernel granted a handle, or false when it cannot
// tell (the object query of the kernel's native interface).
bool granted_access(HANDLE h, ACCESS_MASK *granted) {
    struct BasicInformation {
        ULONG attributes;
        ACCESS_MASK granted_access;
        ULONG handle_count, pointer_count;
        ULONG reserved[10];
    };
    using QueryObject = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
    static QueryObject query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    if (query == nullptr) return false;
    BasicInformation info = {};
    if (query(h, 0 /* basic information */, &info, sizeof info, nullptr) < 0) return false;
    *granted = info.granted_access;
    return true;
}

// A handle value the kernel would take for another one: it ignores the two
// low bits of a handle, so that 5 would act on handle 4. Handles of opened
// files are multiples of 4; the standard handles are recognised before this.
bool is_foreign_value(handle_t h) { return (static_cast<uint32_t>(h) & 3u) != 0; }

bool identity_of(HANDLE h, FileIdentity *id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return fail_with_os_error();
    id->device = info.dwVolumeSerialNumber;
    id->inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The checks on an existing file that the kernel makes for an open with
// write access, made here for every open that would write it, so that they
// hold on every implementation of the kernel call: emptying the file by
// the disposition is writing, even without write access (the other opens
// must share writing, else 32), and a read-only file is not opened to be
// written (5), whoever the user is. False with last_error set when the
// open must fail; a name that cannot be checked is left to the open itself.
bool may_open_existing(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation) {
    const bool empties = creation == kCreateAlways || creation == kTruncateExisting;
    if (creation == kCreateNew || (!empties && !(access & kGenericWrite))) return true;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    if (attributes & FILE_ATTRIBUTE_READONLY) return fail_with(kErrorAccessDenied);
    if (!empties || (access & kGenericWrite)) return true;
    HANDLE probe = CreateFileA(path, access | kGenericWrite, share_mode, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return true;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? fail_with(kErrorSharingViolation) : true;
}

}  // namespace

HANDLE os_handle(handle_t h) {
    if (is_std_handle(h)) {
        HANDLE std = GetStdHandle(std_handle_id(h));
        if (std == nullptr || std == INVALID_HANDLE_VALUE) {
            fail_with(kErrorInvalidHandle);
            return INVALID_HANDLE_VALUE;
        }
        return std;
    }
    if (h == kInvalidHandle || h == kNullHandle || is_foreign_value(h)) {
        fail_with(kErrorInvalidHandle);
        return INVALID_HANDLE_VALUE;
    }
    return kernel_handle(h);
}

bool is_std_handle(handle_t h) {
    return h == kStdInputHandle || h == kStdOutputHandle || h == kStdErrorHandle;
}

handle_t get_std_handle(StdStream which) {
    handle_t h = which == StdStream::Input    ? kStdInputHandle
                 : which == StdStream::Output ? kStdOutputHandle
                                              : kStdErrorHandle;
    // A process started without that stream has no such handle.
    if (os_handle(h) == INVALID_HANDLE_VALUE) return kInvalidHandle;
    return h;
}

handle_t create_file(const char *path, uint32_t access, uint32_t share_mode, uint32_t creation,
                     uint32_t attributes) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound), kInvalidHandle;
    if (strlen(path) >= kMaxPath) return fail_with(kErrorFilenameExcedRange), kInvalidHandle;
    if (!valid_disposition(creation)) return fail_with(kErrorInvalidParameter), kInvalidHandle;
    if (!may_open_existing(path, access, share_mode, creation)) return kInvalidHandle;
    // The handle is not inherited by programs this process starts.
    HANDLE h = CreateFileA(path, access, share_mode, nullptr, creation, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_with_os_error(), kInvalidHandle;
    DWORD found = GetLastError();
    // A handle value that reads as one of the fixed standard handles (or as
    // "none") is traded for another one.
    if (is_std_handle(interface_handle(h)) || interface_handle(h) == kNullHandle) {
        HANDLE other = nullptr;
        BOOL ok = DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &other, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS);
        CloseHandle(h);
        if (!ok) return fail_with_os_error(), kInvalidHandle;
        h = other;
    }
    // As the kernel call: "already exists" reports that an always-disposition
    // found the file, on success.
    bool always = creation == kCreateAlways || creation == kOpenAlways;
    set_last_error(always && found == ERROR_ALREADY_EXISTS ? kErrorAlreadyExists : kErrorSuccess);
    return interface_handle(h);
}

bool close_handle(handle_t h) {
    if (is_std_handle(h)) return true;  // the standard streams stay open
    if (h == kInvalidHandle || h == kNullHandle || is_foreign_value(h)) return fail_with(kErrorInvalidHandle);
    return CloseHandle(kernel_handle(h)) || fail_with_os_error();
}

bool read_file(handle_t h, void *buffer, uint32_t size, uint32_t *done) {
    if (done != nullptr) *done = 0;
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    if (!ReadFile(os, buffer, size, &got, nullptr)) {
        // The writer of a pipe has gone: that is the end of the data.
        if (GetLastError() == ERROR_BROKEN_PIPE) return true;
        return fail_with_os_error();
    }
    if (done != nullptr) *done = got;
    return true;
}

bool write_file(handle_t h, const void *buffer, uint32_t size, uint32_t *done) {
    if (done != nullptr) *done = 0;
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    const char *bytes = static_cast<const char *>(buffer);
    uint32_t written = 0;
    while (written < size) {
        DWORD put = 0;
        if (!WriteFile(os, bytes + written, size - written, &put, nullptr)) {
            if (done != nullptr) *done = written;
            return fail_with_os_error();
        }
        if (put == 0) {
            if (done != nullptr) *done = written;
            return fail_with(kErrorWriteFault);
        }
        written += put;
    }
    if (done != nullptr) *done = written;
    return true;
}

bool set_file_pointer(handle_t h, int64_t distance, SeekFrom from, int64_t *new_position) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    // A pipe or console has no position; the kernel would not say so.
    DWORD type = GetFileType(os) & ~FILE_TYPE_REMOTE, mode = 0;
    if (type == FILE_TYPE_PIPE || (type == FILE_TYPE_CHAR && GetConsoleMode(os, &mode))) return fail_with(kErrorSeek);
    LONG high = static_cast<LONG>(distance >> 32);
    DWORD method = from == SeekFrom::Begin ? FILE_BEGIN : from == SeekFrom::Current ? FILE_CURRENT : FILE_END;
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(os, static_cast<LONG>(static_cast<uint32_t>(distance)), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return fail_with_os_error();
    if (new_position != nullptr) *new_position = (static_cast<int64_t>(high) << 32) | low;
    return true;
}

bool set_end_of_file(handle_t h) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    // Changing the size is writing: a handle without write access is
    // refused with "access denied", as the kernel refuses it (some
    // implementations of the call say "invalid parameter" instead).
    ACCESS_MASK granted = 0;
    if (!is_std_handle(h) && granted_access(os, &granted) && !(granted & (FILE_WRITE_DATA | GENERIC_WRITE)))
        return fail_with(kErrorAccessDenied);
    // At the end already there is nothing to change. (This also spares the
    // call on a standard handle that Wine made from a host descriptor: it
    // refuses the call with "invalid handle" there.)
    LARGE_INTEGER here = {}, zero = {}, size = {};
    if (SetFilePointerEx(os, zero, &here, FILE_CURRENT) && GetFileSizeEx(os, &size) && here.QuadPart == size.QuadPart)
        return true;
    return SetEndOfFile(os) || fail_with_os_error();
}

bool get_file_size(handle_t h, int64_t *size) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(os, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return fail_with_os_error();
    if (size != nullptr) *size = (static_cast<int64_t>(high) << 32) | low;
    return true;
}

uint32_t get_file_type(handle_t h) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return kFileTypeUnknown;
    SetLastError(NO_ERROR);
    DWORD type = GetFileType(os) & ~FILE_TYPE_REMOTE;
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return fail_with_os_error(), kFileTypeUnknown;
    set_last_error(kErrorSuccess);
    return type;
}

bool is_terminal(handle_t h) {
    HANDLE os = os_handle(h);
    DWORD mode;
    return os != INVALID_HANDLE_VALUE && GetConsoleMode(os, &mode);
}

bool flush_file_buffers(handle_t h) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    // Pipes and consoles have nothing to flush to a medium.
    if ((GetFileType(os) & ~FILE_TYPE_REMOTE) != FILE_TYPE_DISK) return true;
    return FlushFileBuffers(os) || fail_with_os_error();
}

bool get_file_identity(handle_t h, FileIdentity *id) {
    HANDLE os = os_handle(h);
    if (os == INVALID_HANDLE_VALUE) return false;
    return identity_of(os, id);
}

bool get_file_identity_by_name(const char *path, FileIdentity *id) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    HANDLE h = open_for_query(path);
    if (h == INVALID_HANDLE_VALUE) return fail_with_os_error();
    bool ok = identity_of(h, id);
    CloseHandle(h);
    return ok;
}

uint32_t get_file_attributes(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound), kInvalidFileAttributes;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail_with_os_error(), kInvalidFileAttributes;
    // The archive bit says nothing the library asks about.
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
    return attributes != 0 ? attributes : kAttributeNormal;
}

bool delete_file(const char *path) {
    if (path == nullptr || *path == '\0') return fail_with(kErrorFileNotFound);
    return DeleteFileA(path) || fail_with_os_error();
}

// Delete-on-close files are the kernel's: it removes them at the last close
// of a handle, and the end of the process closes every handle.
void delete_pending_files() {}

}  // namespace tvkrmd::platform
