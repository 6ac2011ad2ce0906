// The handle table: small integers standing for open descriptors, with what
// each open asked for (access, share mode, delete-on-close), so that share
// modes can be enforced within the process and delete-on-close files removed
// at their last close.
//
// Handles of opened files are multiples of 4 (slot i is 4 * (i + 1)); the
// standard handles are the odd values 3, 7 and 11, so the two never meet and
// neither is ever 0 or -1. Slots live in chunks that never move once
// allocated, so a lookup only needs the table lock for a moment.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

struct HandleEntry {
    int fd;                // -1 when the slot is free
    uint32_t access;       // kGenericRead / kGenericWrite bits
    uint32_t share;        // kShare* bits
    bool counts;           // takes part in share checks (asked for access)
    bool delete_access;    // opened delete-on-close
    FileIdentity id;
    char *delete_path;     // owned: remove this name at the identity's last close
    pid_t owner;           // the process that opened it; a forked child never deletes
};

constexpr size_t kChunkSlots = 256;
constexpr size_t kMaxChunks = 256;  // 65536 handles

HandleEntry *g_chunks[kMaxChunks];
size_t g_slots_made = 0;  // slots in allocated chunks
size_t g_free_hint = 0;   // no free slot below this index
pthread_mutex_t g_table_lock = PTHREAD_MUTEX_INITIALIZER;

struct TableLock {
    TableLock() { pthread_mutex_lock(&g_table_lock); }
    ~TableLock() { pthread_mutex_unlock(&g_table_lock); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
};

HandleEntry &slot(size_t index) { return g_chunks[index / kChunkSlots][index % kChunkSlots]; }

// The entry of an open file handle, or nullptr. Called with the lock held.
HandleEntry *entry_of(handle_t h) {
    if (h <= 0 || (h & 3) != 0) return nullptr;
    size_t index = static_cast<size_t>(h / 4 - 1);
    if (index >= g_slots_made) return nullptr;
    HandleEntry &e = slot(index);
    return e.fd >= 0 ? &e : nullptr;
}

bool same_identity(const FileIdentity &a, const FileIdentity &b) {
    return a.device == b.device && a.inode == b.inode;
}

// Windows rules: a new open conflicts with an existing one when either asks
// for an access the other's share mode does not grant. Delete-on-close
// counts as delete access.
bool conflicts(const HandleEntry &old, uint32_t access, uint32_t share, bool delete_access) {
    if ((access & kGenericRead) && !(old.share & kShareRead)) return true;
    if ((access & kGenericWrite) && !(old.share & kShareWrite)) return true;
    if (delete_access && !(old.share & kShareDelete)) return true;
    if ((old.access & kGenericRead) && !(share & kShareRead)) return true;
    if ((old.access & kGenericWrite) && !(share & kShareWrite)) return true;
    if (old.delete_access && !(share & kShareDelete)) return true;
    return false;
}

// A free slot index, allocating a chunk when all are taken; kMaxChunks *
// kChunkSlots when the table is full. Called with the lock held.
size_t free_slot(uint32_t *error) {
    for (size_t i = g_free_hint; i < g_slots_made; ++i)
        if (slot(i).fd < 0) return i;
    size_t chunk = g_slots_made / kChunkSlots;
    if (chunk >= kMaxChunks) {
        *error = kErrorTooManyOpenFiles;
        return kMaxChunks * kChunkSlots;
    }
    HandleEntry *made = static_cast<HandleEntry *>(calloc(kChunkSlots, sizeof(HandleEntry)));
    if (made == nullptr) {
        *error = kErrorNotEnoughMemory;
        return kMaxChunks * kChunkSlots;
    }
    for (size_t i = 0; i < kChunkSlots; ++i) made[i].fd = -1;
    g_chunks[chunk] = made;
    size_t first = g_slots_made;
    g_slots_made += kChunkSlots;
    return first;
}

// Removes `path` if it still names the file `id`: a file created later
// under the same name is not ours to delete.
void remove_if_same(const char *path, const FileIdentity &id, pid_t owner) {
    if (owner != getpid()) return;
    struct stat info;
    if (stat(path, &info) != 0) return;
    FileIdentity now = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    if (same_identity(now, id)) unlink(path);
}

// At the close of `closing`: hands its pending deletion to another open of
// the same file, or performs it when this was the last. Lock held.
void settle_deletion(HandleEntry &closing) {
    if (closing.delete_path == nullptr) return;
    for (size_t i = 0; i < g_slots_made; ++i) {
        HandleEntry &other = slot(i);
        if (&other == &closing || other.fd < 0 || !same_identity(other.id, closing.id)) continue;
        if (other.delete_path == nullptr) {
            other.delete_path = closing.delete_path;
        } else {
            free(closing.delete_path);
        }
        closing.delete_path = nullptr;
        return;
    }
    remove_if_same(closing.delete_path, closing.id, closing.owner);
    free(closing.delete_path);
    closing.delete_path = nullptr;
}

}  // namespace

handle_t add_handle(const OpenRequest &request, uint32_t *error) {
    TableLock lock;
    bool counts = request.access != 0 || request.delete_on_close;
    uint32_t checked_access = request.access | (request.truncating ? kGenericWrite : 0);
    if (checked_access != 0 || request.delete_on_close) {
        for (size_t i = 0; i < g_slots_made; ++i) {
            const HandleEntry &e = slot(i);
            if (e.fd < 0 || !e.counts || !same_identity(e.id, request.id)) continue;
            if (conflicts(e, checked_access, request.share, request.delete_on_close)) {
                *error = kErrorSharingViolation;
                return kInvalidHandle;
            }
        }
    }
    size_t index = free_slot(error);
    if (index >= kMaxChunks * kChunkSlots) return kInvalidHandle;
    char *path_copy = nullptr;
    if (request.delete_on_close) {
        path_copy = strdup(request.delete_path);
        if (path_copy == nullptr) {
            *error = kErrorNotEnoughMemory;
            return kInvalidHandle;
        }
    }
    HandleEntry &e = slot(index);
    e = HandleEntry{request.fd, request.access, request.share, counts, request.delete_on_close, request.id,
                    path_copy, getpid()};
    g_free_hint = index + 1;
    return static_cast<handle_t>((index + 1) * 4);
}

int descriptor_of(handle_t h) {
    switch (h) {
        case kStdInputHandle: return STDIN_FILENO;
        case kStdOutputHandle: return STDOUT_FILENO;
        case kStdErrorHandle: return STDERR_FILENO;
        default: break;
    }
    int fd = -1;
    {
        TableLock lock;
        if (const HandleEntry *e = entry_of(h)) fd = e->fd;
    }
    if (fd < 0) set_last_error(kErrorInvalidHandle);
    return fd;
}

bool is_std_handle(handle_t h) {
    return h == kStdInputHandle || h == kStdOutputHandle || h == kStdErrorHandle;
}

handle_t get_std_handle(StdStream which) {
    handle_t h = which == StdStream::Input    ? kStdInputHandle
                 : which == StdStream::Output ? kStdOutputHandle
                                              : kStdErrorHandle;
    // A process started with that descriptor closed has no such stream.
    if (fcntl(descriptor_of(h), F_GETFD) < 0) {
        set_last_error(kErrorInvalidHandle);
        return kInvalidHandle;
    }
    return h;
}

bool close_handle(handle_t h) {
    if (is_std_handle(h)) return true;  // the standard streams stay open
    int fd = -1;
    {
        TableLock lock;
        HandleEntry *e = entry_of(h);
        if (e == nullptr) return fail_with(kErrorInvalidHandle);
        fd = e->fd;
        // Close before a deletion so the name disappears with the last
        // descriptor, as the kernel call does it.
        close(fd);
        settle_deletion(*e);
        e->fd = -1;
        size_t index = static_cast<size_t>(h / 4 - 1);
        if (index < g_free_hint) g_free_hint = index;
    }
    return true;
}

bool delete_blocked_by_open(const FileIdentity &id) {
    TableLock lock;
    for (size_t i = 0; i < g_slots_made; ++i) {
        const HandleEntry &e = slot(i);
        if (e.fd >= 0 && e.counts && same_identity(e.id, id) && !(e.share & kShareDelete)) return true;
    }
    return false;
}

void delete_pending_files() {
    TableLock lock;
    for (size_t i = 0; i < g_slots_made; ++i) {
        HandleEntry &e = slot(i);
        if (e.fd < 0 || e.delete_path == nullptr) continue;
        remove_if_same(e.delete_path, e.id, e.owner);
        free(e.delete_path);
        e.delete_path = nullptr;
    }
}

namespace {
// Unloading the library (or exit without the library's own termination)
// still removes the delete-on-close files.
void remove_pending_at_unload() { delete_pending_files(); }
__attribute__((section(".fini_array"), used)) void (*const g_unload_entry)() = remove_pending_at_unload;
}  // namespace

}  // namespace tvkrmd::platform
