// The frame and the byte-position services of the statements that move a
// unit within its file or act on it without transferring data.
#include "forrtl/position.hpp"

#include "forrtl/connect.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/get.hpp"
#include "forrtl/lub_mgt.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/control_word.h"

namespace tvkrmd::rtl {
namespace {

// Keeps the low 16 bits and sign-extends them, so a number above 32767 comes back negative.
int32_t as_result(status_t st) { return static_cast<int16_t>(fortran_number(st)); }

status_t seek_failed(Lub *lub) {
    lub->os_error = platform::last_error();
    return kStatusWriteError;
}

}  // namespace

// On true the caller holds the unit and ends the statement through aux_finish or aux_fail. On
// false *out is left untouched and *result holds the error number.
bool aux_begin(uintptr_t *sb, int32_t unit, uint32_t ctl, uint8_t stmt_code, Lub **out, int32_t *result) {
    Lub *lub = nullptr;
    status_t st = for_lub_acquire(unit, &lub, sb, stmt_code);
    if (st != kSuccess) {
        if (!(ctl & TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, unit, "unknown");
        *result = as_result(st);
        return false;
    }
    // The old bits are cleared first so that an earlier statement's error handling doesn't carry
    // over. The shift relies on the two control bits lying exactly 19 places below their flags1
    // counterparts.
    lub->flags1 = (lub->flags1 & ~(f1::kHasIostatOrErr | f1::kHasEnd)) |
                  ((ctl & (TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END)) << 19);
    *out = lub;
    return true;
}

int32_t aux_finish(Lub *lub, uint32_t keep_flags1) {
    // Read while the unit is still held, since another thread may take the Lub once it is
    // released.
    uintptr_t *sb = lub->stmt_block;
    lub->flags1 = (lub->flags1 & ~f1::kStatementFlags) | keep_flags1;
    lub->flags2 &= ~f2::kStatementFlags;
    status_t st = for_lub_release(lub->unit_number);
    if (sb) sb[1] = 0;
    if (st != kSuccess) return for__io_return(kIoKeep, st, st, lub);
    return 0;
}

status_t aux_connect(Lub *lub, uint32_t ctl, bool direct) {
    stmt_copy_connection_options(lub, ctl);
    return for__open_default(lub, direct ? Access::Direct : Access::Sequential, OpenStatus::Unknown,
                             Form::Unformatted);
}

int32_t aux_fail(Lub *lub, status_t reported, status_t iostat) {
    uintptr_t *sb = lub->stmt_block;
    int32_t result = for__io_return(kIoRelease, reported, iostat, lub);
    if (sb) sb[1] = 0;
    return result;
}

// With valid read-ahead, file_position is the offset of rec_buf[0]: at 1000, with next_rec 80
// bytes in, the result is 1080. Otherwise pending output counts too: an OS pointer at 4096 with
// 100 buffered bytes gives 4196.
int64_t pos_here(Lub *lub) {
    if ((lub->flags1 & f1::kReadBufferValid) && lub->next_rec) {
        // A STREAM record is consumed as far as its items went.
        const char *at = lub->rec_type == kRecStream && lub->rec_pos < lub->rec_end ? lub->rec_pos : lub->next_rec;
        return lub->file_position + (at - lub->rec_buf);
    }
    int64_t here = 0;
    if (!platform::set_file_pointer(lub->os_handle, 0, platform::SeekFrom::Current, &here)) return lub->file_position;
    return here + lub->wb_used;
}

status_t pos_settle(Lub *lub) {
    // The record layer ends an open line, writes the block out and moves the
    // pointer back over unread read-ahead.
    status_t st = for__reposition(lub, 0);
    if (st != kSuccess) return st;
    // Dropped only after the reposition succeeds, because the read-ahead state tells how far to
    // move back.
    lub->next_rec = nullptr;
    lub->rd_avail = 0;
    lub->flags1 &= ~f1::kReadBufferValid;
    return kSuccess;
}

// Settling comes first, or buffered output would land at the new offset.
status_t pos_seek(Lub *lub, int64_t offset) {
    if (status_t st = pos_settle(lub)) return st;
    if (!platform::set_file_pointer(lub->os_handle, offset, platform::SeekFrom::Begin, nullptr))
        return seek_failed(lub);
    lub->file_position = offset;
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->rec_buf;
    return kSuccess;
}

// Cuts at the OS file pointer and flushes nothing, so the caller must settle or seek beforehand.
status_t pos_truncate(Lub *lub) {
    if (!platform::set_end_of_file(lub->os_handle)) return seek_failed(lub);
    return kSuccess;
}

// Flushes first so that the size includes write-behind bytes; either failure leaves its code in
// os_error.
bool pos_file_size(Lub *lub, int64_t *size) {
    if (for__flush_output(lub) != kSuccess) return false;
    if (platform::get_file_size(lub->os_handle, size)) return true;
    lub->os_error = platform::last_error();
    return false;
}

// A unit without an associated variable counts as success.
status_t pos_store_associated(Lub *lub) {
    if (!lub->assoc_var) return kSuccess;
    if (!is_integral_type(lub->assoc_type)) return kStatusInvalidArgument;
    fmt_store_integer(lub->assoc_var, lub->assoc_type, lub->rec_number);
    return kSuccess;
}

// A failed flush doesn't stop the walk; the first such error is returned at the end.
status_t for__flush_all_output() {
    status_t first = kSuccess;
    int32_t cursor = -1;
    for (;;) {
        Lub *lub = nullptr;
        status_t st = for_lub_next(&lub, &cursor, kStmtInquire);
        if (st == kStatusRecursiveIo) continue;  // held by this thread: skipped
        // A failing walk ends here, but an earlier flush error takes precedence over it.
        if (st != kSuccess) return first != kSuccess ? first : st;
        if (!lub) return first;
        if ((lub->flags1 & f1::kConnected) && lub->wb_used != 0) {
            status_t w = for__flush_output(lub);
            if (first == kSuccess) first = w;
        }
        for_lub_release(lub->unit_number);
    }
}

}  // namespace tvkrmd::rtl
