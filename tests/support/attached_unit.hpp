// Units connected without OPEN: a unit attached to an already open handle
// the way OPEN leaves it (connected, form, record type, carriage control,
// record buffer, shared file record), a unit on a scratch file built on
// that, and access to a unit's block. For tests of the statement frame and
// the transfer families that must not depend on OPEN itself.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "platform/platform.hpp"
#include "support/file_handle.hpp"
#include "support/scratch_files.hpp"

namespace tvkrmd::test {

// The records of a formatted file's bytes, split at CR LF; bytes after the
// last CR LF come last, marked "<unterminated>".
inline std::vector<std::string> split_records(const std::string &all) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(all.substr(at, end - at));
    if (at < all.size()) out.push_back("<unterminated>" + all.substr(at));
    return out;
}

struct UnitSetup {
    int32_t unit = 10;
    platform::handle_t handle = platform::kInvalidHandle;
    bool formatted = true;
    uint8_t rec_type = rtl::kRecStreamLf;
    uint8_t carriage = rtl::kCarriageList;
    uint32_t recl = 0;          // 0: a default record length of 1024
    uint32_t extra_flags1 = 0;  // e.g. f1::kReadOnly, f1::kDirect
    uint32_t extra_flags2 = 0;  // e.g. f2::kPadRecords, f2::kStandardMode
    std::string name = "test.dat";
};

// Returns 0 or the status of the failing step. The unit is released again.
tvkrmd::status_t attach_unit(const UnitSetup &setup);
// Closes the handle (unless it is a standard one), frees what attach_unit
// gave the unit and frees the unit.
void detach_unit(int32_t unit);

// The unit's block (created when the unit was never used), or null when it
// cannot be had. The pointer stays valid until the unit is freed.
rtl::Lub *unit_block(int32_t unit);
// Runs `f` on the unit's block while holding the unit.
void with_unit(int32_t unit, const std::function<void(rtl::Lub *)> &f);

// One unit attached to a file in its own scratch directory, detached again
// when it goes.
struct FileUnit {
    TempDir dir;
    std::string path;
    int32_t unit = 10;
    bool attached = false;

    explicit FileUnit(const std::string &name = "unit.dat") : path(dir.file(name)) {}
    ~FileUnit() { detach(); }
    FileUnit(const FileUnit &) = delete;
    FileUnit &operator=(const FileUnit &) = delete;

    // Writes `content` to the file, opens it with `access` and attaches the
    // unit with `setup` (its unit, handle and name are this unit's).
    void attach(const std::string &content, UnitSetup setup = {}, uint32_t access = kReadWrite,
                uint32_t creation = platform::kOpenAlways) {
        write_file(path, content);
        platform::handle_t h = open_file(path, access, kShareReadWrite, creation);
        ASSERT_NE(h, platform::kInvalidHandle);
        setup.unit = unit;
        setup.handle = h;
        setup.name = path;
        ASSERT_EQ(attach_unit(setup), 0u);
        attached = true;
    }
    void detach() {
        if (attached) detach_unit(unit);
        attached = false;
    }
    // The file's bytes up to now.
    std::string bytes() const { return read_file(path); }
    // The unit block, for fields only a connection sets (DEFINE FILE).
    rtl::Lub *lub() const { return unit_block(unit); }
};

}  // namespace tvkrmd::test
