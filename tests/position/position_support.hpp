// Helpers of the positioning and INQUIRE tests: units connected by OPEN on
// files in a scratch directory, formatted records written and read with
// '(A)' as compiled code does, unformatted records put and got through the
// record layer (the unformatted statements live elsewhere), and the calls of
// the statements themselves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "forrtl/get.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/position.hpp"
#include "open/open_support.hpp"
#include "support/attached_unit.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/inquire.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/position.h"

namespace position_test {

namespace rtl = tvkrmd::rtl;
namespace pf = tvkrmd::platform;
namespace f1 = tvkrmd::rtl::f1;
namespace f2 = tvkrmd::rtl::f2;
using open_test::Keywords;
using tvkrmd::test::CallBuilder;
using tvkrmd::test::read_file;
using tvkrmd::test::TempDir;
using tvkrmd::test::with_unit;
using tvkrmd::test::write_file;

constexpr uint32_t kIostat = TVKRMD_CTL_IOSTAT;

// OPEN (unit, FILE=path, more keywords); 0 or the IOSTAT value.
inline int32_t open_file(int32_t unit, const std::string &path, Keywords k = {}, uint32_t ctl = kIostat) {
    k.file(path);
    return open_test::open_unit(unit, ctl, k);
}

inline int32_t close_unit(int32_t unit) {
    uintptr_t sb[3] = {0, 0, 0};
    const signed char desc[] = {1, 0, 0, 0};
    return for_close(sb, unit, kIostat, desc, nullptr);
}

// WRITE (unit, '(A)') text
inline int32_t write_line(int32_t unit, const std::string &text, uint32_t ctl = kIostat) {
    static const tvkrmd_format_text kFormat{3, 0, "(A)"};
    CallBuilder b;
    b.chars(text.data(), int32_t(text.size())).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_seq_fmt(sb, unit, ctl | TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(), &kFormat);
}

// READ (unit, '(A)', IOSTAT=) line: the record's text without trailing
// blanks; *result the statement's value.
inline std::string read_line(int32_t unit, int32_t *result = nullptr) {
    static const tvkrmd_format_text kFormat{3, 0, "(A)"};
    char line[256];
    std::memset(line, ' ', sizeof line);
    CallBuilder b;
    b.chars(line, int32_t(sizeof line)).end();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_seq_fmt(sb, unit, kIostat | TVKRMD_CTL_END | TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(),
                                 &kFormat);
    if (result) *result = r;
    size_t n = sizeof line;
    while (n > 0 && line[n - 1] == ' ') --n;
    return r == 0 ? std::string(line, n) : std::string("<") + std::to_string(r) + ">";
}

// One unformatted sequential record written through the record layer, as
// the unformatted WRITE does it.
inline tvkrmd::status_t put_record(int32_t unit, const std::string &data) {
    tvkrmd::status_t st = 0;
    with_unit(unit, [&](rtl::Lub *lub) {
        st = rtl::for__layout_output(lub);
        if (st == 0) st = rtl::for__grow_output(lub, uint32_t(data.size()));
        if (st != 0) return;
        std::memcpy(lub->rec_pos, data.data(), data.size());
        lub->rec_pos += data.size();
        if (lub->rec_type == rtl::kRecSegmented) lub->rec_buf[2] = 3;  // first and last segment
        st = rtl::for__put_record(lub);
        lub->rec_number += 1;
        lub->flags2 &= ~f2::kRecordInProgress;
    });
    return st;
}

// The next sequential record's data as the record layer reads it, or
// "<status number>".
inline std::string get_record(int32_t unit) {
    std::string out;
    with_unit(unit, [&](rtl::Lub *lub) {
        tvkrmd::status_t st = rtl::for__get_record(lub);
        if (st != 0) {
            out = "<" + std::to_string(tvkrmd::fortran_number(st)) + ">";
            return;
        }
        out.assign(lub->rec_pos, size_t(lub->rec_end - lub->rec_pos));
        lub->rec_number += 1;
    });
    return out;
}

inline int32_t backspace(int32_t unit, uint32_t ctl = kIostat) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_backspace(sb, unit, ctl);
}
inline int32_t rewind_unit(int32_t unit, uint32_t ctl = kIostat) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_rewind(sb, unit, ctl);
}
inline int32_t endfile(int32_t unit, uint32_t ctl = kIostat) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_endfile(sb, unit, ctl);
}
inline int32_t eof(int32_t unit, uint32_t ctl = kIostat) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_eof(sb, unit, ctl);
}

inline int32_t rec_number(int32_t unit) {
    int32_t n = 0;
    with_unit(unit, [&](rtl::Lub *lub) { n = lub->rec_number; });
    return n;
}

// A VARIABLE record as it lies on disk (little-endian lengths).
inline std::string variable_record(const std::string &data) {
    char len[4];
    uint32_t n = uint32_t(data.size());
    for (int i = 0; i < 4; ++i) len[i] = char((n >> (8 * i)) & 0xFF);
    return std::string(len, 4) + data + std::string(len, 4);
}

// Closes the unit at the end of a scope.
struct Closer {
    int32_t unit;
    ~Closer() { close_unit(unit); }
};

}  // namespace position_test
