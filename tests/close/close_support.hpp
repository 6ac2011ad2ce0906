// Helpers of the CLOSE tests: a unit connected to a real file the way OPEN
// leaves it, the CLOSE call as compiled code makes it, and a program that
// records the arguments it is handed.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "forrtl/close.hpp"
#include "platform/platform.hpp"
#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "support/file_handle.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"

namespace tvkrmd::test {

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
    platform::handle_t h = open_file(c.path, kReadWrite, kShareAll, platform::kOpenAlways, attributes);
    if (h == platform::kInvalidHandle) return false;
    platform::set_file_pointer(h, 0, platform::SeekFrom::End, nullptr);
    UnitSetup setup;
    setup.unit = c.unit;
    setup.handle = h;
    setup.carriage = c.carriage;
    setup.name = c.path;
    setup.extra_flags1 = c.flags1 | (c.scratch ? rtl::closeflags::kScratch : 0);
    if (attach_unit(setup) != 0) return false;
    bool held = false;
    with_unit(c.unit, [&](rtl::Lub *lub) {
        lub->flags2 |= c.flags2;
        held = true;
    });
    return held;
}

inline bool connected(int32_t unit) {
    bool yes = false;
    with_unit(unit, [&](rtl::Lub *lub) { yes = (lub->flags1 & rtl::f1::kConnected) != 0; });
    return yes;
}

// CLOSE (unit, STATUS=text) with IOSTAT= (ctl bit 0) unless ctl says otherwise.
inline int32_t close_with(int32_t unit, const char *status, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    CallBuilder b;
    if (status != nullptr) b.keyword_text(TVKRMD_KW_DISPOSE, status, uint32_t(std::char_traits<char>::length(status)));
    b.keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, ctl, b.d(), b.a());
}

// CLOSE (unit, STATUS=code) with the code passed as an INTEGER*4 value.
inline int32_t close_with_code(int32_t unit, int32_t code, int keyword = 12) {
    CallBuilder b;
    b.keyword(9, 1, keyword, 0).word(uint32_t(code)).keyword(1, 0, 0, 0);
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, TVKRMD_CTL_IOSTAT, b.d(), b.a());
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
