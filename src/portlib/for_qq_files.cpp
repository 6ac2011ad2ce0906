// Drives, directories, path names and file attributes of the portability
// routines: GETDRIVESIZEQQ, GETDRIVESQQ, GETDRIVEDIRQQ, CHANGEDRIVEQQ,
// CHANGEDIRQQ, MAKEDIRQQ, DELDIRQQ, FULLPATHQQ, SPLITPATHQQ,
// SETFILETIMEQQ, SETFILEACCESSQQ, RENAMEFILEQQ, DELFILESQQ, FINDFILEQQ.
//
// The file system of this host has no drive letters: it is one pseudo-drive,
// C, whose current directory is the working directory. Every other letter
// names a drive that does not exist.
#include <cstring>

#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

constexpr char kPseudoDrive = 'C';
// The longest full path FULLPATHQQ returns.
constexpr uint32_t kMaxFullPath = 260;
// Attributes that keep DELFILESQQ from deleting a file: read-only, hidden,
// system, directory.
constexpr uint32_t kUndeletable = 0x17;
constexpr uint32_t kVolumeOrDirectory = 0x18;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

enum class Drive : uint8_t { Current, Missing, Invalid };

// The drive a letter names: blank (or none) and the pseudo-drive are the
// current drive, another letter a missing drive, anything else invalid.
Drive drive_of(const char *text, int32_t length) {
    const char c = text != nullptr && length > 0 ? upper(text[0]) : ' ';
    if (c == ' ' || c == kPseudoDrive) return Drive::Current;
    return c >= 'A' && c <= 'Z' ? Drive::Missing : Drive::Invalid;
}

// Sizes are 4-byte values: anything above 4 GiB - 1 is reported as that
// maximum rather than wrapped to a small number.
int32_t saturated(uint64_t bytes) {
    return static_cast<int32_t>(bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes));
}

bool drive_size(const char *drive, int32_t length, int32_t *total, int32_t *available) {
    switch (drive_of(drive, length)) {
    case Drive::Invalid: set_port_error(kErrInvalid); return false;
    case Drive::Missing: set_port_error(kErrNoEntry); return false;
    case Drive::Current: break;
    }
    uint64_t all = 0, free_bytes = 0;
    if (!platform::get_disk_space(nullptr, &all, &free_bytes)) {
        set_port_error(kErrNoEntry);
        return false;
    }
    *total = saturated(all);
    *available = saturated(free_bytes);
    return true;
}

int32_t current_directory(char *out, int32_t out_length) {
    char path[platform::kMaxPath];
    const uint32_t n = platform::get_current_directory(sizeof path, path);
    if (n == 0 || n >= sizeof path) return fail_from_os(), 0;
    return copy_out(path, n, out, out_length);
}

bool change_drive(const char *drive, int32_t length) {
    switch (drive_of(drive, length)) {
    case Drive::Invalid: set_port_error(kErrInvalid); return false;
    case Drive::Missing: set_port_error(kErrNoEntry); return false;
    case Drive::Current: return true;
    }
    return true;
}

template <bool (*Operation)(const char *)>
bool on_directory(const char *dir, int32_t length) {
    CText name(dir, length);
    if (!name.ok()) return false;
    return Operation(name.c_str()) || fail_from_os();
}

int32_t full_path(const char *name, int32_t name_length, char *out, int32_t out_length) {
    CText text(name, name_length);
    if (!text.ok()) return 0;
    char path[platform::kMaxPath];
    const uint32_t n = text.length != 0 ? platform::get_full_path_name(text.c_str(), sizeof path, path) : 0;
    if (n == 0 || n > kMaxFullPath) {
        set_port_error(kErrInvalid);
        return 0;
    }
    return copy_out(path, n, out, out_length);
}

struct SplitOut {
    char *drive, *dir, *name, *ext;
    int32_t drive_length, dir_length, name_length, ext_length;
};



size_t drive_prefix_length(const char *full) {
    return full[0] != '\0' && !platform::is_path_separator(full[0]) && full[1] == ':' ? 2 : 0;
}

// The length of the drive and directory part of a path: up to and with its
// last separator (either one on Windows).
size_t directory_part_length(const char *path) {
    size_t end = drive_prefix_length(path);
    for (size_t i = end; path[i] != '\0'; ++i) {
        if (platform::is_path_separator(path[i])) end = i + 1;
    }
    return end;
}

// The full path split into drive (blank when there is none), directory
// (after the drive, with its final separator), name and extension (from the
// last '.' of the last component).
int32_t split_path(const char *path, int32_t path_length, const SplitOut &o) {
    CText text(path, path_length);
    if (!text.ok()) return 0;
    char full[platform::kMaxPath];
    const uint32_t n = text.length != 0 ? platform::get_full_path_name(text.c_str(), sizeof full, full) : 0;
    if (n == 0 || n >= sizeof full) {
        set_port_error(kErrInvalid);
        return 0;
    }
    const size_t drive_len = drive_prefix_length(full);
    const size_t end_of_dir = directory_part_length(full);
    const char *dir = full + drive_len;
    const size_t dir_len = end_of_dir - drive_len;
    const char *base = full + end_of_dir;
    const char *dot = std::strrchr(base, '.');
    const size_t base_len = std::strlen(base);
    const size_t name_len = dot != nullptr ? static_cast<size_t>(dot - base) : base_len;
    copy_out(full, drive_len, o.drive, o.drive_length);
    copy_out(dir, dir_len, o.dir, o.dir_length);
    copy_out(base, name_len, o.name, o.name_length);
    copy_out(base + name_len, base_len - name_len, o.ext, o.ext_length);
    return static_cast<int32_t>(dir_len);
}

bool set_file_time(const char *file, int32_t length, int32_t time) {
    CText name(file, length);
    if (!name.ok()) return false;
    // All ones (-1) stands for the current time.
    const int64_t when = time == -1 ? -1 : static_cast<int64_t>(static_cast<uint32_t>(time));
    return platform::set_file_times(name.c_str(), when, when) || fail_from_os();
}

bool set_file_access(const char *file, int32_t length, int32_t attributes) {
    CText name(file, length);
    if (!name.ok()) return false;
    if (static_cast<uint32_t>(attributes) & kVolumeOrDirectory) {
        set_port_error(kErrInvalid);
        return false;
    }
    if (platform::set_file_attributes(name.c_str(), static_cast<uint32_t>(attributes))) return true;
    set_port_error(kErrAccess);
    return false;
}

bool rename_file(const char *from, int32_t from_length, const char *to, int32_t to_length) {
    CText source(from, from_length);
    CText target(to, to_length);
    if (!source.ok() || !target.ok()) return false;
    return platform::rename_file(source.c_str(), target.c_str()) || fail_from_os();
}

// Deletes the ordinary files among the matches of the pattern; the
// pattern's directory part is put before each name found.
int32_t delete_files(const char *pattern, int32_t length) {
    CText text(pattern, length);
    if (!text.ok()) return 0;
    platform::FindData found{};
    platform::FindHandle *search = platform::find_first_file(text.c_str(), &found);
    if (search == nullptr) return fail_from_os(), 0;
    const size_t dir_len = directory_part_length(text.c_str());
    int32_t deleted = 0;
    char path[platform::kMaxPath];
    do {
        if (found.attributes & kUndeletable) continue;
        const size_t name_len = std::strlen(found.name);
        if (dir_len + name_len >= sizeof path) continue;
        std::memcpy(path, text.c_str(), dir_len);
        std::memcpy(path + dir_len, found.name, name_len + 1);
        if (platform::delete_file(path)) ++deleted;
    } while (platform::find_next_file(search, &found));
    platform::find_close(search);
    return deleted;
}

bool is_plain_file(const char *path) {
    const uint32_t a = platform::get_file_attributes(path);
    return a != platform::kInvalidFileAttributes && !(a & platform::kAttributeDirectory);
}

// Looks for the file in each directory of the variable's list.
int32_t find_file(const char *name, int32_t name_length, const char *var, int32_t var_length, char *out,
                  int32_t out_length) {
    CText file(name, name_length);
    CText variable(var, var_length);
    if (!file.ok() || !variable.ok()) return 0;
    const char *list = variable.length != 0 ? platform::environment_value(variable.c_str()) : nullptr;
    char candidate[platform::kMaxPath], full[platform::kMaxPath];
    for (const char *p = list; p != nullptr && file.length != 0;) {
        const char *end = std::strchr(p, platform::kPathListSeparator);
        const size_t dir_len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        const bool needs_slash = dir_len > 0 && !platform::is_path_separator(p[dir_len - 1]);
        if (dir_len > 0 && dir_len + 1 + file.length < sizeof candidate) {
            std::memcpy(candidate, p, dir_len);
            size_t at = dir_len;
            if (needs_slash) candidate[at++] = '/';
            std::memcpy(candidate + at, file.c_str(), file.length + 1);
            if (is_plain_file(candidate)) {
                const uint32_t n = platform::get_full_path_name(candidate, sizeof full, full);
                if (n != 0 && n < sizeof full) return copy_out(full, n, out, out_length);
            }
        }
        p = end != nullptr ? end + 1 : nullptr;
    }
    set_port_error(kErrNoEntry);
    return 0;
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd;
using namespace tvkrmd::portlib;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETDRIVESIZEQQ(const char *drive, int32_t *total, int32_t *available,
                                                     int32_t drive_length) {
    return logical(drive_size(drive, drive_length, total, available));
}

TVKRMD_API void TVKRMD_CALLEE_POPS GETDRIVESQQ(char *drives, int32_t length) {
    for (int32_t i = 0; drives != nullptr && i < length; ++i) drives[i] = 'A' + i == kPseudoDrive ? kPseudoDrive : ' ';
}

// The first character names the drive (a character that is no letter: the
// current drive); its directory replaces the argument. A letter of a drive
// that does not exist gives 0 with error 2.
TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETDRIVEDIRQQ(char *drive_and_dir, int32_t length) {
    if (drive_of(drive_and_dir, length) == Drive::Missing) {
        set_port_error(kErrNoEntry);
        return 0;
    }
    return current_directory(drive_and_dir, length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS CHANGEDRIVEQQ(const char *drive, int32_t length) {
    return logical(change_drive(drive, length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS CHANGEDIRQQ(const char *dir, int32_t length) {
    return logical(on_directory<platform::set_current_directory>(dir, length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS MAKEDIRQQ(const char *dir, int32_t length) {
    return logical(on_directory<platform::create_directory>(dir, length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS DELDIRQQ(const char *dir, int32_t length) {
    return logical(on_directory<platform::remove_directory>(dir, length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS FULLPATHQQ(const char *name, char *path, int32_t name_length,
                                                 int32_t path_length) {
    return full_path(name, name_length, path, path_length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SPLITPATHQQ(const char *path, char *drive, char *dir, char *name, char *ext,
                                                  int32_t path_length, int32_t drive_length, int32_t dir_length,
                                                  int32_t name_length, int32_t ext_length) {
    return split_path(path, path_length, {drive, dir, name, ext, drive_length, dir_length, name_length, ext_length});
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETFILETIMEQQ(const char *file, const int32_t *time, int32_t length) {
    return logical(set_file_time(file, length, *time));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS SETFILEACCESSQQ(const char *file, const int32_t *attributes,
                                                      int32_t length) {
    return logical(set_file_access(file, length, *attributes));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS RENAMEFILEQQ(const char *from, const char *to, int32_t from_length,
                                                   int32_t to_length) {
    return logical(rename_file(from, from_length, to, to_length));
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS DELFILESQQ(const char *pattern, int32_t length) {
    return delete_files(pattern, length);
}

TVKRMD_API int32_t TVKRMD_CALLEE_POPS FINDFILEQQ(const char *name, const char *env_var, char *path,
                                                 int32_t name_length, int32_t env_var_length, int32_t path_length) {
    return find_file(name, name_length, env_var, env_var_length, path, path_length);
}
