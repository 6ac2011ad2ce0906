// GETFILEINFOQQ: a wildcard search that returns one match per call in a
// packed file information record, with the search kept between calls in a
// small table whose slot numbers are the handles the program holds.
//
// Handles: -1 starts a search, -2 means the search is over, -3 that the
// pattern could not be prepared; a started search has a handle from 1 up.
// A handle that names no open search is treated as one that is over.
#include <cstring>

#include "forrtl/reentrancy.hpp"
#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"

namespace tvkrmd::portlib {
namespace {

static_assert(sizeof(tvkrmd_file_info) == 4 * 4 + 2 + 255, "the file information record is packed, 273 bytes");

constexpr int32_t kStartSearch = -1;
constexpr int32_t kSearchOver = -2;
constexpr int32_t kPatternFailed = -3;

// Searches open at the same time (a program walks a few directories at
// most at once).
constexpr int32_t kSearchSlots = 64;

constinit volatile int32_t g_table_lock = 0;
constinit platform::FindHandle *g_searches[kSearchSlots] = {};

struct TableLock {
    bool taken;
    TableLock() : taken(rtl::word_lock_take(true, &g_table_lock) == kSuccess) {}
    ~TableLock() {
        if (taken) rtl::word_lock_release(&g_table_lock);
    }
};

// A handle for the search, or 0 when the table is full.
int32_t enter_search(platform::FindHandle *search) {
    TableLock lock;
    for (int32_t i = 0; i < kSearchSlots; ++i) {
        if (g_searches[i] == nullptr) {
            g_searches[i] = search;
            return i + 1;
        }
    }
    return 0;
}

platform::FindHandle *search_of(int32_t handle) {
    if (handle < 1 || handle > kSearchSlots) return nullptr;
    TableLock lock;
    return g_searches[handle - 1];
}

void close_search(int32_t handle) {
    platform::FindHandle *search = nullptr;
    {
        TableLock lock;
        search = g_searches[handle - 1];
        g_searches[handle - 1] = nullptr;
    }
    platform::find_close(search);
}

void reset_record(tvkrmd_file_info *info) {
    info->creation = info->last_write = info->last_access = info->length = -1;
    info->permit = -1;
    std::memset(info->name, ' ', sizeof info->name);
}

int32_t seconds32(int64_t t) { return static_cast<int32_t>(t); }

// Fills the record from a match; returns the name's length.
int32_t fill_record(const platform::FindData &found, tvkrmd_file_info *info) {
    info->creation = seconds32(found.creation_time);
    info->last_write = seconds32(found.write_time);
    info->last_access = seconds32(found.access_time);
    const uint64_t size = found.size > 0 ? static_cast<uint64_t>(found.size) : 0;
    info->length = static_cast<int32_t>(size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
    // Only the attribute bits a program can test: "normal" alone is none.
    const uint32_t attributes = found.attributes == platform::kAttributeNormal ? 0 : found.attributes;
    info->permit = static_cast<int16_t>(attributes & 0xFFFFu);
    return copy_out(found.name, std::strlen(found.name), info->name, sizeof info->name);
}

int32_t finished(tvkrmd_file_info *info, int32_t *handle) {
    reset_record(info);
    *handle = kSearchOver;
    return 0;
}

int32_t first_match(const char *pattern, int32_t pattern_length, tvkrmd_file_info *info, int32_t *handle) {
    CText text(pattern, pattern_length);
    if (!text.ok() || text.length == 0) {
        if (text.ok()) set_port_error(kErrInvalid);
        reset_record(info);
        *handle = kPatternFailed;
        return 0;
    }
    platform::FindData found{};
    platform::FindHandle *search = platform::find_first_file(text.c_str(), &found);
    // A failure that is not "no match" may be passing (a directory changed
    // under the search): one more try. A second failure ends the search
    // as one without a match does, with the failure's error number.
    if (search == nullptr && platform::last_error() != platform::kErrorFileNotFound)
        search = platform::find_first_file(text.c_str(), &found);
    if (search == nullptr) {
        fail_from_os();
        return finished(info, handle);
    }
    const int32_t slot = enter_search(search);
    if (slot == 0) {
        platform::find_close(search);
        set_port_error(kErrNoMemory);
        return finished(info, handle);
    }
    *handle = slot;
    return fill_record(found, info);
}

int32_t next_match(int32_t *handle, tvkrmd_file_info *info) {
    platform::FindHandle *search = search_of(*handle);
    if (search == nullptr) return finished(info, handle);
    platform::FindData found{};
    if (platform::find_next_file(search, &found)) return fill_record(found, info);
    close_search(*handle);
    return finished(info, handle);
}

}  // namespace
}  // namespace tvkrmd::portlib

using namespace tvkrmd::portlib;

TVKRMD_API int32_t TVKRMD_CALLEE_POPS GETFILEINFOQQ(const char *pattern, tvkrmd_file_info *info, int32_t *handle,
                                                    int32_t pattern_length) {
    switch (*handle) {
    case kStartSearch: return first_match(pattern, pattern_length, info, handle);
    case kSearchOver:
    case kPatternFailed: return finished(info, handle);
    default: return next_match(handle, info);
    }
}
