// The I/O error return: every I/O statement leaves through here. It records
// the last error for ERRSNS, decides between giving a value back to the
// program (IOSTAT=, ERR=, END=, EOR=) and reporting, finishes an open line
// on standard output before a report, takes the record of a READ that
// failed on its text for the report, and disposes of the unit.
#include <cstddef>
#include <cstring>

#include "forrtl/close.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/reentrancy.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/errors.h"

namespace tvkrmd::rtl {
namespace {

constexpr size_t kNameBufferSize = 260;
constexpr char kUnknownName[] = "\"Unknown\"";

constexpr int32_t kResultEnd = -1;
constexpr int32_t kResultEor = -2;

// The record is copied word by word and compared with its source until both
// agree, so that a signal handler running between two words cannot leave a
// torn record.
void copy_record(volatile uint32_t *to, const volatile uint32_t *from) {
    for (;;) {
        for (int i = 0; i < 5; ++i) to[i] = from[i];
        bool same = true;
        for (int i = 0; i < 5; ++i) same = same && to[i] == from[i];
        if (same) return;
    }
}

void store_last_error(status_t iostat_status, uint32_t os_error, int32_t unit) {
    ThreadBlock *block = nullptr;
    status_t st = thread_block(&block);
    if (st != kSuccess || block == nullptr) {
        for__signal_error(st != kSuccess ? st : kStatusNoMemory, 0);
        return;
    }
    const uint32_t record[5] = {iostat_status, os_error, 0, uint32_t(unit), 0};
    copy_record(block->last_error, record);
}

void copy_name(const Lub *lub, char *out) {
    if (lub->file_name == nullptr || lub->file_name_len == 0) {
        std::memcpy(out, kUnknownName, sizeof kUnknownName);
        return;
    }
    size_t n = lub->file_name_len < kNameBufferSize - 1 ? lub->file_name_len : kNameBufferSize - 1;
    const void *nul = std::memchr(lub->file_name, '\0', n);
    if (nul != nullptr) n = size_t(static_cast<const char *>(nul) - lub->file_name);
    std::memcpy(out, lub->file_name, n);
    out[n] = '\0';
}

bool is_end_of_file(status_t s) { return s == kStatusEndOfFileDuringRead || s == kStatusEndOfFileEncountered; }
bool is_end_of_record(status_t s) { return s == kStatusEndOfRecordDuringRead || s == kStatusEndOfRecordEncountered; }

int32_t returned_value(status_t status, status_t iostat_status) {
    if (is_end_of_file(status)) return kResultEnd;
    if (is_end_of_record(status)) return kResultEor;
    return int32_t(iostat_status);
}

// Gives the unit's open standard-output line its LF; true when this unit
// was the one that owed it.
bool finish_line(Lub *lub) {
    SharedFile *sf = lub->console;
    if ((lub->flags1 & f1::kConnected) == 0 || sf == nullptr) return false;
    if (!sf->line_open && !sf->prompt_pending) return false;
    platform::handle_t out = platform::get_std_handle(platform::StdStream::Output);
    if (lub->os_handle != out) return false;
    uint32_t done = 0;
    if (!platform::write_file(out, "\n", 1, &done)) for__print_os_error("forrtl", platform::last_error());
    sf->line_open = 0;
    sf->prompt_pending = 0;
    return true;
}

// Before a report: the first of the units 6, -2, 0, -1 whose line on
// standard output is open gets its line end, so the message starts on a
// new line. The failing unit is already held; the others are acquired.
void finish_standard_output_line(Lub *failing) {
    static constexpr int32_t kUnits[] = {6, -2, 0, -1};
    for (int32_t unit : kUnits) {
        if (unit == failing->unit_number) {
            if (finish_line(failing)) return;
            continue;
        }
        Lub *other = nullptr;
        if (for_lub_acquire(unit, &other, nullptr, kStmtInquire) != kSuccess || other == nullptr) continue;
        bool done = finish_line(other);
        for_lub_release(unit);
        if (done) return;
    }
}

// Errors in the text of an input record: their report shows the record.
bool is_input_text_error(status_t s) {
    return s == kStatusNmlSyntaxError || s == kStatusNmlTooManyValues || s == kStatusNmlBadReference ||
           s == kStatusListSyntaxError || s == kStatusInputConversion;
}

// The number of the record a READ is in, or 0 when it has none. A
// sequential unit's rec_number is that of the next record (1 at the start
// of the file), a direct unit's that of the record being read; an internal
// file counts its records itself.
int32_t current_record_number(const Lub *lub) {
    if (lub->unit_number == kUnitInternal) {
        const auto *file = static_cast<const InternalFile *>(lub->int_desc);
        if (file == nullptr || !file->open || file->record_index >= file->record_count) return 0;
        return file->record_index < INT32_MAX ? int32_t(file->record_index + 1) : 0;
    }
    if ((lub->flags1 & f1::kDirect) != 0) return lub->rec_number > 0 ? lub->rec_number : 0;
    return lub->rec_number > 1 ? lub->rec_number - 1 : 0;
}

// The current record of a formatted, list-directed or namelist READ that
// failed on its text, rendered for the report. Taken before the unit is
// disposed of, which may free the record buffer. False when there is no
// record to show.
bool take_input_record(const Lub *lub, status_t status, char *out) {
    if (!is_input_text_error(status) || lub->stmt_code != kStmtRead || (lub->flags1 & f1::kFormatted) == 0)
        return false;
    const char *begin = lub->rec_start;
    const char *end = lub->rec_end;
    if (lub->rec_buf == nullptr || begin == nullptr || end == nullptr || begin < lub->rec_buf || end <= begin)
        return false;
    render_input_record(begin, end, lub->rec_pos, out);
    return true;
}

void close_internal_input(Lub *lub) {
    const auto *file = static_cast<const InternalFile *>(lub->int_desc);
    if (file != nullptr && file->open && !file->output) for__internal_close(lub, false);
}

void update_end_flag(Lub *lub) {
    if ((lub->flags1 & f1::kNoWriteSinceEof) == 0 && (lub->flags1 & f1::kConnectCtl7) != 0)
        lub->flags1 &= ~f1::kAtEof;
    else
        lub->flags1 |= f1::kAtEof;
}

// Disposition 2: the connection failed. The block's storage goes, its OS
// handle is closed (a standard handle is never closed: it stays in use by
// the process), and the block is cleared for the next attempt.
void wipe_failed_connection(Lub *lub) {
    for_deallocate(lub->int_desc);
    for_deallocate(lub->rec_buf);
    for_deallocate(lub->wb_buf);
    if (lub->file_name_len != 0) for_deallocate(lub->file_name);
    platform::handle_t h = lub->os_handle;
    if (h != platform::kNullHandle && h != platform::kInvalidHandle && !platform::is_std_handle(h))
        platform::close_handle(h);

    const int32_t unit = lub->unit_number;
    for_lub_wipe(lub);
    for_lub_release(unit);
}

}  // namespace

int32_t for__io_return(int disposition, status_t status, status_t iostat_status, Lub *lub) {
    if (lub == nullptr) TVKRMD_INTERNAL_CHECK_FAILED();
    char name[kNameBufferSize];
    copy_name(lub, name);
    int32_t unit = lub->unit_number;

    if ((lub->flags1 & f1::kFormatted) != 0 && status != kStatusOutputConversion && lub->console != nullptr) {
        lub->console->deferred = 0;
        lub->console->input_pending = 0;
    }
    store_last_error(iostat_status, lub->os_error, unit);

    bool report = false;
    char input_text[kInputTextSize];
    bool shows_input = false;
    int32_t record = 0;
    int32_t result;
    if ((lub->flags1 & f1::kHasIostatOrErr) != 0 ||
        (status == kStatusOutputConversion && (lub->flags2 & f2::kReturnConversionErrors) != 0)) {
        lub->os_error = 0;
        result = returned_value(status, iostat_status);
    } else if ((lub->flags1 & f1::kHasEnd) != 0 && (is_end_of_file(status) || status == kStatusTooManyRecords)) {
        lub->os_error = 0;
        result = kResultEnd;
    } else if ((lub->flags2 & f2::kHasEor) != 0 && is_end_of_record(status)) {
        lub->os_error = 0;
        result = kResultEor;
    } else {
        report = true;
        shows_input = take_input_record(lub, status, input_text);
        record = current_record_number(lub);
        result = int32_t(status);
        finish_standard_output_line(lub);
        if (lub->os_error != 0) {
            for__print_os_error("forrtl", lub->os_error);
            lub->os_error = 0;
        }
    }
    if (result == kResultEnd || result == kResultEor) update_end_flag(lub);
    // An internal READ keeps its file open until here, so that its record
    // can be shown; the file is closed before the unit goes.
    if (lub->unit_number == kUnitInternal) close_internal_input(lub);

    switch (disposition) {
    case kIoKeep: break;
    case kIoRelease: for_lub_release(unit); break;
    case kIoConnectFailed: wipe_failed_connection(lub); break;
    case kIoClose: for__close_unit(lub, true); break;
    default: TVKRMD_INTERNAL_CHECK_FAILED();
    }

    if (report) for__signal_io_error(status, unit, name, shows_input ? input_text : nullptr, record);
    return int32_t(int16_t(uint16_t(uint32_t(result) & 0xFFFFu)));
}

namespace {

// ERRSNS: the record is read consistently, handed out and cleared.
void read_and_clear_last_error(uint32_t record[5]) {
    ThreadBlock *block = nullptr;
    if (thread_block(&block) != kSuccess || block == nullptr) {
        for (int i = 0; i < 5; ++i) record[i] = 0;
        return;
    }
    copy_record(record, block->last_error);
    static const uint32_t kZeros[5] = {0, 0, 0, 0, 0};
    copy_record(block->last_error, kZeros);
}

}  // namespace

}  // namespace tvkrmd::rtl

TVKRMD_API void TVKRMD_CALLEE_POPS for_errsns(int32_t *p1, int32_t *p2, int32_t *p3, int32_t *p4, int32_t *p5) {
    uint32_t r[5];
    tvkrmd::rtl::read_and_clear_last_error(r);
    int32_t *out[5] = {p1, p2, p3, p4, p5};
    for (int i = 0; i < 5; ++i)
        if (out[i] != nullptr) *out[i] = int32_t(r[i]);
}

TVKRMD_API void TVKRMD_CALLEE_POPS for_errsns_w(int16_t *p1, int16_t *p2, int16_t *p3, int16_t *p4, int16_t *p5) {
    uint32_t r[5];
    tvkrmd::rtl::read_and_clear_last_error(r);
    int16_t *out[5] = {p1, p2, p3, p4, p5};
    for (int i = 0; i < 5; ++i)
        if (out[i] != nullptr) *out[i] = int16_t(uint16_t(r[i] & 0xFFFFu));
}
