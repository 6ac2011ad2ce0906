// STOP and PAUSE.
//
// STOP writes its message as one record through the unit (0, or 6 in
// compatibility mode) the way a sequential formatted WRITE would, then runs
// the termination processing and ends the process. PAUSE prompts on
// standard output and runs each answer through the shell until an empty
// answer (or the end of the input) lets the program go on.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "forrtl/reentrancy.hpp"
#include "forrtl/stmt_frame.hpp"
#include "forrtl/termination.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/startup.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;

constexpr uint32_t kPauseLineMax = 1024;

constexpr char kCompatStopText[] = "Stop - Program terminated.";
constexpr char kReturnCodeText[] = "Return code ";
constexpr char kPausePrompt[] = "Fortran Pause - Enter command<CR> or <CR> to continue.\n";
constexpr char kPausePrefix[] = "Fortran Pause - ";

// Taken by the first STOP and never given back.
constinit volatile int32_t g_stop_guard = 0;

constexpr StatementFamily kStopFamily{kStmtStop, Access::Sequential, OpenStatus::Unknown, Form::Formatted, 0,
                                      ctlcopy::kFormattedOptions};

// Appends bytes to the output record, growing the buffer as needed.
status_t put_text(Lub *lub, const char *text, uint32_t length) {
    if (length == 0) return kSuccess;
    status_t st = for__grow_output(lub, length);
    if (st != kSuccess) return st;
    std::memcpy(lub->rec_pos, text, length);
    lub->rec_pos += length;
    return kSuccess;
}

// Writes the message as one record of the unit. Returns false with *result
// set when the unit could not be had and the caller asked for errors back.
bool write_stop_record(int32_t unit, uint32_t ctl, const char *prefix, const char *text, uint32_t length,
                       int32_t *result) {
    uintptr_t sb[3] = {0, 0, 0};
    Lub *lub = nullptr;
    if (!stmt_prologue(sb, unit, ctl, kStopFamily, 0, &lub, result)) return false;
    status_t st = for__layout_output(lub);
    if (st == kSuccess && lub->carriage == kCarriageFortran) {
        // The record's first byte is its control character: a blank.
        char *control = for__carriage_char(lub);
        *control = ' ';
        if (lub->rec_pos <= control) lub->rec_pos = control + 1;
    }
    if (st == kSuccess) st = put_text(lub, prefix, uint32_t(std::strlen(prefix)));
    if (st == kSuccess) st = put_text(lub, text, length);
    if (st == kSuccess) st = for__put_record(lub);
    if (st != kSuccess) {
        stmt_fail(lub, st, st, kIoRelease);
        return true;
    }
    stmt_complete(lub);
    return true;
}

bool all_digits(const char *text, int32_t length) {
    if (length <= 0) return false;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Before the prompt, an open FORTRAN line on standard output gets its line
// feed (the first of the units 6, -2, 0, -1 that owes one).
void finish_standard_output_line() {
    static constexpr int32_t kUnits[] = {6, -2, 0, -1};
    const pf::handle_t out = pf::get_std_handle(pf::StdStream::Output);
    for (int32_t unit : kUnits) {
        Lub *lub = nullptr;
        if (for_lub_acquire(unit, &lub, nullptr, kStmtPause) != kSuccess || lub == nullptr) continue;
        SharedFile *sf = lub->console;
        bool owes = (lub->flags1 & f1::kConnected) && sf != nullptr && lub->os_handle == out &&
                    (sf->line_open || sf->prompt_pending);
        if (owes) {
            uint32_t done = 0;
            if (!pf::write_file(out, "\n", 1, &done)) for__print_os_error("forrtl", pf::last_error());
            sf->line_open = 0;
            sf->prompt_pending = 0;
        }
        for_lub_release(unit);
        if (owes) return;
    }
}

// Reads one answer line (at most kPauseLineMax bytes) byte by byte, so that
// input after the line stays for the program. Returns the count read, 0 at
// the end of the input.
uint32_t read_answer(char *line) {
    const pf::handle_t in = pf::get_std_handle(pf::StdStream::Input);
    uint32_t n = 0;
    while (n < kPauseLineMax) {
        uint32_t got = 0;
        if (!pf::read_file(in, line + n, 1, &got) || got == 0) break;
        if (line[n++] == '\n') break;
    }
    line[n] = '\0';
    return n;
}

void write_prompt(const char *text, int32_t length) {
    const pf::handle_t out = pf::get_std_handle(pf::StdStream::Output);
    uint32_t done = 0;
    if (length <= 0) {
        pf::write_file(out, kPausePrompt, sizeof kPausePrompt - 1, &done);
        return;
    }
    if (all_digits(text, length)) pf::write_file(out, kPausePrefix, sizeof kPausePrefix - 1, &done);
    pf::write_file(out, text, uint32_t(length), &done);
    pf::write_file(out, "\n", 1, &done);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API void for_stop(const char *text, int32_t length) {
    for_stop_core(text, length, 0, 0, 0);
    __builtin_unreachable();
}

TVKRMD_API int32_t for_stop_core(const char *text, int32_t length, uint32_t ctl, int32_t code, int32_t has_code) {
    Lock *global = global_resource_lock();
    lock_take(global, true);
    // A second STOP waits above while the first ends the process (which
    // keeps the lock), so it can never replace the first one's exit code.
    if (platform::interlocked_exchange(&g_stop_guard, 1) != 0) {
        lock_release(global, true);
        platform::exit_process(0);
    }
    const uint32_t exit_code = has_code ? uint32_t(code) : 0u;
    const bool compat = (ctl & TVKRMD_CTL_COMPAT) != 0;
    if (length < 0 || text == nullptr) length = 0;
    if (length == 0 && !compat) end_program(exit_code);

    const char *prefix = "";
    const char *message = text;
    uint32_t message_length = uint32_t(length);
    if (compat && length == 0) {
        message = kCompatStopText;
        message_length = sizeof kCompatStopText - 1;
    } else if (compat && has_code) {
        prefix = kReturnCodeText;
    }
    int32_t result = 0;
    if (!write_stop_record(compat ? 6 : 0, ctl, prefix, message, message_length, &result)) {
        if (ctl & TVKRMD_CTL_IOSTAT) {
            platform::interlocked_exchange(&g_stop_guard, 0);
            lock_release(global, true);
            return result;
        }
    }
    end_program(exit_code);
}

TVKRMD_API void for_pause(const char *text, int32_t length) {
    if (text == nullptr) length = 0;
    finish_standard_output_line();
    char line[kPauseLineMax + 1];
    for (;;) {
        write_prompt(text, length);
        uint32_t n = read_answer(line);
        // The end of the input, or an empty answer, lets the program go on.
        if (n == 0 || line[0] == '\r' || line[0] == '\n') return;
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        uint32_t exit_code = 0;
        // The command may read the program's files: they get every byte first.
        for__flush_all_output();
        platform::run_shell_command(line, &exit_code);
    }
}
