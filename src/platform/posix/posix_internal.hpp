// Pieces shared by the sources of the POSIX backend.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/backend.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::platform {

// Sets last_error() from errno and returns false, for one-line failures
// (fail_with, backend.hpp, sets a given number).
bool fail_with_errno();
// The error of a failed call on `path`: as error_from_errno, except that a
// missing file whose directory is missing too is "path not found" (3).
uint32_t error_for_path(const char *path, int err);
bool fail_with_path_errno(const char *path);

// What an open asked for, recorded in the handle table.
struct OpenRequest {
    int fd;
    FileIdentity id;
    uint32_t access;           // kGenericRead / kGenericWrite bits, 0 for none
    uint32_t share;            // kShare* bits
    bool delete_on_close;
    bool truncating;           // the open empties the file: checked as a writer
    const char *delete_path;   // absolute name to remove, when delete_on_close
};
// Enters an open descriptor in the table after the share check against the
// other opens of the same file. Returns the handle, or kInvalidHandle with
// *error = 32 (sharing violation), 4 (table full) or 8; the caller still
// owns fd then.
handle_t add_handle(const OpenRequest &request, uint32_t *error);
// True when an open of the file does not allow it to be deleted.
bool delete_blocked_by_open(const FileIdentity &id);

// `path` made absolute against the working directory, as the kernel will
// resolve it (no lexical clean-up, so symbolic links keep their meaning).
bool absolute_name(const char *path, char *out, size_t size);

// The descriptor behind a handle, or -1 (last_error 6) when the handle is
// not open.
int descriptor_of(handle_t h);

// Puts the terminal back in the mode it had before a keyboard read that is
// still under way switched it; every way of ending the process calls it.
void restore_console_mode();

// True once the load-time function of the library has been linked in; a
// reference to it keeps that function in static links that use files only.
bool load_time_setup_ran();

}  // namespace tvkrmd::platform
