// TEMPORARY stand-ins, until the storage primitives (src/portlib) and the
// POSIX platform file calls (src/platform/posix) reach main. Delete this
// file as soon as a merge of main brings either; they are built on the
// standard C and C++ libraries only, so that nothing here touches the OS
// interface directly.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "forrtl/stub_records.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {

// Provides heap blocks and basic file calls on top of the C and C++ libraries. File handles are
// indexes into a shared table of open streams, offset by a fixed base, while the standard handles
// map to stdin, stdout and stderr. create_file claims a slot, the transfer and positioning calls
// find the stream through it, and close_handle frees it. Failing file calls leave their reason in
// set_last_error.
status_t for__get_vm(uint32_t size, uint32_t, void **address) {
    *address = std::malloc(size == 0 ? 1 : size);
    // Zero sizes were raised to one byte, so null here can only mean that the heap gave nothing.
    return *address ? kSuccess : severe(41);
}

status_t for__resize_vm(uint32_t size, void **address) {
    // A realloc to size zero may free the block and return null, which would look like a failure;
    // one byte avoids that.
    void *p = std::realloc(*address, size == 0 ? 1 : size);
    if (!p) return severe(41);
    *address = p;
    return kSuccess;
}

void for__free_vm(void *address) { std::free(address); }

}  // namespace tvkrmd::rtl

namespace tvkrmd::platform {
namespace {

// A null file marks a free slot. The path is kept because size queries and truncation work by
// name, not through the stream.
struct StubFile {
    std::FILE *file;
    std::string path;
};

constexpr int kStubFiles = 64;
constexpr handle_t kFirstStubHandle = 16;
StubFile g_stub_files[kStubFiles];

std::FILE *stub_stream(handle_t h) {
    if (h == kStdInputHandle) return stdin;
    if (h == kStdOutputHandle) return stdout;
    if (h == kStdErrorHandle) return stderr;
    // Slot 3 has handle 19, for example; closed slots and numbers outside the table both yield
    // null.
    int i = h - kFirstStubHandle;
    if (i < 0 || i >= kStubFiles) return nullptr;
    return g_stub_files[i].file;
}

// Call it straight after the failing library call, before anything else can change errno.
bool fail_errno() {
    set_last_error(error_from_errno(errno));
    return false;
}

}  // namespace

handle_t get_std_handle(StdStream which) {
    switch (which) {
    case StdStream::Input: return kStdInputHandle;
    case StdStream::Output: return kStdOutputHandle;
    case StdStream::Error: return kStdErrorHandle;
    }
    return kInvalidHandle;
}

bool is_std_handle(handle_t h) {
    return h == kStdInputHandle || h == kStdOutputHandle || h == kStdErrorHandle;
}

handle_t create_file(const char *path, uint32_t access, uint32_t, uint32_t creation, uint32_t) {
    int slot = -1;
    for (int i = 0; i < kStubFiles && slot < 0; ++i)
        if (!g_stub_files[i].file) slot = i;
    if (slot < 0) {
        set_last_error(kErrorTooManyOpenFiles);
        return kInvalidHandle;
    }
    const bool writable = (access & kGenericWrite) != 0;
    std::FILE *f = nullptr;
    if (creation == kCreateAlways || creation == kTruncateExisting) {
        f = std::fopen(path, writable ? "w+b" : "rb");
    } else {
        // Tried first because "w+b" would empty an existing file; the fallback creates a missing
        // one.
        f = std::fopen(path, writable ? "r+b" : "rb");
        if (!f && (creation == kOpenAlways || creation == kCreateNew)) f = std::fopen(path, "w+b");
    }
    if (!f) {
        fail_errno();
        return kInvalidHandle;
    }
    // Must come before any other operation on the stream. Without buffering, written bytes are
    // already in the file when its size is asked for by path.
    std::setvbuf(f, nullptr, _IONBF, 0);
    g_stub_files[slot] = {f, path};
    return kFirstStubHandle + slot;
}

bool close_handle(handle_t h) {
    // Standard streams stay open, yet the caller sees success.
    if (is_std_handle(h)) return true;
    int i = h - kFirstStubHandle;
    if (i < 0 || i >= kStubFiles || !g_stub_files[i].file) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    std::fclose(g_stub_files[i].file);
    g_stub_files[i] = {nullptr, {}};
    return true;
}

bool read_file(handle_t h, void *buffer, uint32_t size, uint32_t *done) {
    std::FILE *f = stub_stream(h);
    *done = 0;
    if (!f) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // C requires a reposition between writing and reading on an update stream; a move by zero
    // satisfies it. stdin may be a pipe, so it is left out.
    if (f != stdin) std::fseek(f, 0, SEEK_CUR);
    size_t n = std::fread(buffer, 1, size, f);
    if (n == 0 && std::ferror(f)) return fail_errno();
    // Drops the end-of-file mark so that a later read tries again. End of file itself is success
    // with *done at 0.
    std::clearerr(f);
    *done = static_cast<uint32_t>(n);
    return true;
}

bool write_file(handle_t h, const void *buffer, uint32_t size, uint32_t *done) {
    std::FILE *f = stub_stream(h);
    *done = 0;
    if (!f) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // The same rule applies when turning from reading to writing.
    if (f != stdout && f != stderr) std::fseek(f, 0, SEEK_CUR);
    size_t n = std::fwrite(buffer, 1, size, f);
    std::fflush(f);
    *done = static_cast<uint32_t>(n);
    if (n != size) return fail_errno();
    return true;
}

bool set_file_pointer(handle_t h, int64_t distance, SeekFrom from, int64_t *new_position) {
    std::FILE *f = stub_stream(h);
    if (!f || is_std_handle(h)) {
        // A stream found here is a standard one, which is refused as unseekable; none at all means
        // a bad handle.
        set_last_error(f ? kErrorSeek : kErrorInvalidHandle);
        return false;
    }
    int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    if (std::fseek(f, static_cast<long>(distance), whence) != 0) {
        set_last_error(kErrorNegativeSeek);
        return false;
    }
    if (new_position) *new_position = std::ftell(f);
    return true;
}

bool set_end_of_file(handle_t h) {
    int i = h - kFirstStubHandle;
    if (i < 0 || i >= kStubFiles || !g_stub_files[i].file) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    std::fflush(g_stub_files[i].file);
    long pos = std::ftell(g_stub_files[i].file);
    std::error_code ec;
    // The current position becomes the length: at 100, a 300-byte file is cut and a 40-byte file
    // grows with zeros.
    std::filesystem::resize_file(g_stub_files[i].path, static_cast<uintmax_t>(pos), ec);
    if (ec) {
        set_last_error(error_from_errno(ec.value()));
        return false;
    }
    return true;
}

bool get_file_size(handle_t h, int64_t *size) {
    int i = h - kFirstStubHandle;
    if (i < 0 || i >= kStubFiles || !g_stub_files[i].file) {
        set_last_error(kErrorInvalidHandle);
        return false;
    }
    // Passing an error_code makes the library report failure here instead of throwing.
    std::error_code ec;
    auto n = std::filesystem::file_size(g_stub_files[i].path, ec);
    if (ec) {
        set_last_error(error_from_errno(ec.value()));
        return false;
    }
    *size = static_cast<int64_t>(n);
    return true;
}

// The table is not consulted, so even a closed handle counts as disk.
uint32_t get_file_type(handle_t h) { return is_std_handle(h) ? kFileTypeChar : kFileTypeDisk; }

}  // namespace tvkrmd::platform
