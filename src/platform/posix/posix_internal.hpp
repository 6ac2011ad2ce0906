// Pieces shared by the sources of the POSIX backend.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

// Copies a string out with the size rule of the kernel calls: returns the
// length without NUL when it fits in `size` (NUL included), else the size
// needed including the NUL.
uint32_t copy_out_string(const char *text, size_t length, char *buffer, uint32_t size);

// Sets last_error() from errno and returns false, for one-line failures.
bool fail_with_errno();
bool fail_with(uint32_t code);
// The error of a failed call on `path`: as error_from_errno, except that a
// missing file whose directory is missing too is "path not found" (3).
uint32_t error_for_path(const char *path, int err);
bool fail_with_path_errno(const char *path);

// The descriptor behind a handle, or -1 (last_error 6) when the handle is
// not open.
int descriptor_of(handle_t h);

// True once the load-time function of the library has been linked in; a
// reference to it keeps that function in static links that use files only.
bool load_time_setup_ran();

}  // namespace tvkrmd::platform
