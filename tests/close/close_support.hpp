// Helpers of the CLOSE tests: a unit connected to a real file, the CLOSE
// call as compiled code makes it, and access to a unit's block.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "forrtl/close.hpp"
#include "forrtl/lub_table.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/close.h"
#include "support/unit_fixture.hpp"

namespace tvkrmd::test {

inline constexpr uint32_t kCtlIostat = 1u;

struct Connection {
    int32_t unit = 10;
    std::string path;
    std::string content = "data\n";
    uint32_t flags1 = 0;  // e.g. closeflags::kDeleteAtClose (OPEN's DISPOSE)
    uint32_t flags2 = 0;  // e.g. closeflags::kReadAccessOnly
    uint8_t carriage = rtl::kCarriageList;
    bool scratch = false;  // delete-on-close handle, flags1 bit 4
};

// Creates the file with its content, opens it and connects the unit to it.
inline bool connect(const Connection &c) {
    if (!c.content.empty() || !c.scratch) write_file(c.path, c.content);
    uint32_t attributes = platform::kAttributeNormal | (c.scratch ? platform::kFlagDeleteOnClose : 0);
    platform::handle_t h =
        platform::create_file(c.path.c_str(), platform::kGenericRead | platform::kGenericWrite,
                              platform::kShareRead | platform::kShareWrite | platform::kShareDelete,
                              platform::kOpenAlways, attributes);
    if (h == platform::kInvalidHandle) return false;
    platform::set_file_pointer(h, 0, platform::SeekFrom::End, nullptr);
    UnitSetup setup;
    setup.unit = c.unit;
    setup.handle = h;
    setup.carriage = c.carriage;
    setup.name = c.path;
    setup.extra_flags1 = c.flags1 | (c.scratch ? rtl::closeflags::kScratch : 0);
    if (attach_unit(setup) != 0) return false;
    rtl::Lub *lub = nullptr;
    if (rtl::for_lub_acquire(c.unit, &lub, nullptr, rtl::kStmtInquire) != 0) return false;
    lub->flags2 |= c.flags2;
    rtl::for_lub_release(c.unit);
    return true;
}

// Runs `f` on the unit's block while holding the unit.
inline void with_unit(int32_t unit, const std::function<void(rtl::Lub *)> &f) {
    rtl::Lub *lub = nullptr;
    if (rtl::for_lub_acquire(unit, &lub, nullptr, rtl::kStmtInquire) != 0) return;
    f(lub);
    rtl::for_lub_release(unit);
}

inline bool connected(int32_t unit) {
    bool yes = false;
    with_unit(unit, [&](rtl::Lub *lub) { yes = (lub->flags1 & rtl::f1::kConnected) != 0; });
    return yes;
}

// CLOSE (unit, STATUS=text) with IOSTAT= (ctl bit 0) unless ctl says otherwise.
inline int32_t close_with(int32_t unit, const char *status, uint32_t ctl = kCtlIostat) {
    CallBuilder b;
    if (status != nullptr) b.keyword(56, 4, 12, 0).text(status, uint32_t(std::char_traits<char>::length(status)));
    b.keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, ctl, b.d(), b.a());
}

// CLOSE (unit, STATUS=code) with the code passed as an INTEGER*4 value.
inline int32_t close_with_code(int32_t unit, int32_t code, int keyword = 12) {
    CallBuilder b;
    b.keyword(9, 1, keyword, 0).word(uint32_t(code)).keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, kCtlIostat, b.d(), b.a());
}

inline bool exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A program that records its arguments, one a line, in `record` and exits
// with `status`.
inline std::string recorder(const TempDir &dir, const std::string &record, int status = 0) {
    std::string path = dir.file("recorder.sh");
    write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\nexit " + std::to_string(status) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

}  // namespace tvkrmd::test
