// Statements as compiled code calls them, for the fault-injection, exit-path
// and stress tests: OPEN of a named file, a formatted WRITE or READ of one
// CHARACTER record with a run-time format, list-directed WRITE, CLOSE. Each
// returns the statement's IOSTAT value (all run with IOSTAT= unless asked
// otherwise).
#pragma once
#include <cstdint>
#include <string>

#include "support/call_builder.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/open.h"

namespace tvkrmd::test::io {

inline constexpr int32_t kKwFile = 13;
inline constexpr int32_t kKwStatus = 26;
inline constexpr int32_t kKwDisposition = 12;
inline constexpr int32_t kKwAction = 58;

// OPEN (unit, FILE=path, STATUS=status [, ACTION=action]).
inline int32_t open(int32_t unit, const std::string &path, const std::string &status = "UNKNOWN",
                    const std::string &action = "", uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    CallBuilder b;
    b.keyword(56, 4, kKwFile, 0).text(path.data(), uint32_t(path.size()));
    b.keyword(56, 4, kKwStatus, 0).text(status.data(), uint32_t(status.size()));
    if (!action.empty()) b.keyword(56, 4, kKwAction, 0).text(action.data(), uint32_t(action.size()));
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_open(sb, unit, ctl, b.d(), b.a());
}

// WRITE (unit, '(A)') text.
inline int32_t write_line(int32_t unit, const std::string &text, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    static const tvkrmd_format_text kFormat{3, 0, "(A)"};
    CallBuilder b;
    b.chars(text.data(), int32_t(text.size())).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_seq_fmt(sb, unit, ctl | TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(), &kFormat);
}

// WRITE (unit, *) n, text.
inline int32_t write_list(int32_t unit, int32_t n, const std::string &text, uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    CallBuilder b;
    b.ref(9, &n).chars(text.data(), int32_t(text.size())).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_seq_lis(sb, unit, ctl, b.d(), b.a());
}

// READ (unit, '(A)') record, into a CHARACTER*length; the text read back.
inline int32_t read_line(int32_t unit, std::string *record, int32_t length = 80,
                         uint32_t ctl = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END) {
    static const tvkrmd_format_text kFormat{3, 0, "(A)"};
    std::string buffer(size_t(length), '\0');
    CallBuilder b;
    b.chars(buffer.data(), length).end();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_seq_fmt(sb, unit, ctl | TVKRMD_CTL_RUNTIME_FORMAT, b.d(), b.a(), &kFormat);
    while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
    *record = buffer;
    return r;
}

// CLOSE (unit [, STATUS=status]).
inline int32_t close(int32_t unit, const std::string &status = "", uint32_t ctl = TVKRMD_CTL_IOSTAT) {
    CallBuilder b;
    if (!status.empty()) b.keyword(56, 4, kKwDisposition, 0).text(status.data(), uint32_t(status.size()));
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_close(sb, unit, ctl, b.d(), b.a());
}

// The records `first`..`last` as write_line writes them, each with its line
// end (CR LF, the text files of this system).
inline std::string numbered_records(int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i) out += "record " + std::to_string(i) + "\r\n";
    return out;
}

}  // namespace tvkrmd::test::io
