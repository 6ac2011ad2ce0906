// REWRITE: replaces the record last read (or written) on a connected
// unit; for_rewrite_fmt for formatted units (sequential or direct),
// for_rewrite for unformatted direct units.
#include "forrtl/diags.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/get.hpp"
#include "forrtl/unformatted.hpp"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_unformatted.h"

namespace tvkrmd::rtl {
namespace {


// The checks of REWRITE, in their order; 0 when the statement may go on.
int32_t refuse(Lub *lub) {
    // The tests run from connection to access, and the first one that fails decides the status, so
    // their order is visible to the program: an unconnected unit reports no current record even if
    // other bits would also refuse it.
    const uint32_t fl1 = lub->flags1;
    if (!(fl1 & f1::kConnected)) return fmt_stmt_fail(lub, kStatusNoCurrentRecord, kStatusNoCurrentRecord);
    if (fl1 & f1::kReadOnly) return fmt_stmt_fail(lub, kStatusWriteToReadonly, kStatusWriteToReadonly);
    // The two statuses differ here: a formatted REWRITE on an unformatted unit passes one code for
    // the form mismatch and another for mixed access modes.
    if (!(fl1 & f1::kFormatted)) return fmt_stmt_fail(lub, kStatusFormattedToUnformatted, kStatusMixedAccessModes);
    if (fl1 & f1::kSequential) return fmt_stmt_fail(lub, kStatusMixedAccessModes, kStatusMixedAccessModes);
    return 0;
}

// A sequential record is replaced in place with its own length: the file
// pointer goes back to the record's start and the new text is cut to the
// old data length (blank-filled where shorter).
status_t position_sequential(Lub *lub) {
    // Needs a record still in the buffer with its bounds known. The last test also keeps the
    // unsigned subtraction below from wrapping.
    if (!(lub->flags1 & f1::kReadBufferValid) || !lub->next_rec || lub->rec_start > lub->rec_end)
        return kStatusNoCurrentRecord;
    const auto data = static_cast<uint32_t>(lub->rec_end - lub->rec_start);
    // Counts up to the next record, so it includes whatever lies between the data and that record.
    // With data ending at offset 80 and the next record at 82, data is 80 and total is 82.
    const auto total = static_cast<uint32_t>(lub->next_rec - lub->rec_start);
    // Widened before the minus sign: negating an unsigned 82 would give 4294967214 instead of -82.
    if (status_t st = for__reposition(lub, -int64_t(total))) return st;
    // The new record is built from the start of rec_buf, so the blank fill below must not run past
    // the buffer.
    if (data > lub->buf_size) return kStatusOutputOverflowsRecord;
    StmtWork *work = stmt_work(lub);
    // Both lengths are kept in the statement's work area because the record pointers they came
    // from are overwritten just below.
    work->family.formatted.rewrite_data = data;
    work->family.formatted.rewrite_total = total;
    fmt_stmt_bits(work) |= fsb::kSequentialRewrite;
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    // The end is set by the old data length, which is what limits the new text. Blanking the whole
    // range first means a shorter text needs no padding later.
    lub->rec_end = lub->rec_buf + data;
    fmt_blank(lub->rec_pos, lub->rec_end);
    lub->rec_hwm = 0;
    return kSuccess;
}

// Acquires the unit, copies the statement's options into it, runs the checks, steps back to the
// current record, prepares the format and the record buffer, then transfers the first items. Once
// the unit is acquired, each failure goes through fmt_stmt_fail.
int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args,
              const void *format) {
    Lub *lub = nullptr;
    // Without a unit there is no block to record the failure in, so it is signalled directly, or
    // only returned when the caller asked for IOSTAT.
    if (status_t st = for__acquire_program_unit(unit, &lub, sb, kStmtRewrite)) {
        if (!(ctl & TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, unit, "unknown");
        return static_cast<int16_t>(fortran_number(st));
    }
    // The unit block outlives the statement, so the option bits are cleared before being set from
    // ctl; otherwise an IOSTAT or END of an earlier statement would still count.
    lub->flags1 &= ~(f1::kHasIostatOrErr | f1::kHasEnd);
    if (ctl & TVKRMD_CTL_IOSTAT) lub->flags1 |= f1::kHasIostatOrErr;
    if (ctl & TVKRMD_CTL_END) lub->flags1 |= f1::kHasEnd;
    lub->flags2 &= ~(f2::kFormattedOption22 | f2::kFormattedOption23 | f2::kRelaxedTypes | f2::kReturnConversionErrors);
    if (ctl & TVKRMD_CTL_FORMATTED_OPTION_22) lub->flags2 |= f2::kFormattedOption22;
    if (ctl & TVKRMD_CTL_FORMATTED_OPTION_23) lub->flags2 |= f2::kFormattedOption23;
    if (ctl & TVKRMD_CTL_RELAXED_TYPES) lub->flags2 |= f2::kRelaxedTypes;
    if (ctl & TVKRMD_CTL_RETURN_CONVERSION_ERRORS) lub->flags2 |= f2::kReturnConversionErrors;
    stmt_clear_work(lub);
    if (int32_t refused = refuse(lub)) return refused;
    // rec_number is one past the record last read or written. After record 5 it holds 6 and goes
    // back to 5; a 1 stays 1, and anything lower is refused.
    if (lub->rec_number > 1) lub->rec_number -= 1;
    else if (lub->rec_number < 1)
        return fmt_stmt_fail(lub, kStatusRecordNumberOutOfRange, kStatusRecordNumberOutOfRange);
    FmtState *fs = nullptr;
    if (status_t st = fmt_unit_state(lub, &fs)) return fmt_stmt_fail(lub, st, st);
    // Comes before position_sequential, so a format that is refused here ends the statement before
    // that function moves the file pointer.
    if (status_t st = fmt_stmt_start(lub, fs, kFmtRewrite, ctl, format)) return fmt_stmt_fail(lub, st, st);
    if (lub->flags1 & f1::kDirect) {
        fmt_new_direct_record(lub);
    } else if (status_t st = position_sequential(lub)) {
        return fmt_stmt_fail(lub, st, st);
    }
    // Set only when nothing above has failed, just before the first items are transferred.
    lub->flags2 |= f2::kRewriteActive;
    return fmt_stmt_xmit(sb, desc, args);
}

// Unformatted REWRITE: the checks in their order, then the direct write of
// the current record.
int32_t start_unformatted(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                          const uint32_t *args) {
    Lub *lub = nullptr;
    if (status_t st = for_lub_acquire(unit, &lub, sb, kStmtRewrite)) {
        if (!(ctl & TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, unit, "unknown");
        return static_cast<int16_t>(fortran_number(st));
    }
    lub->flags1 &= ~(f1::kHasIostatOrErr | f1::kHasEnd);
    if (ctl & TVKRMD_CTL_IOSTAT) lub->flags1 |= f1::kHasIostatOrErr;
    if (ctl & TVKRMD_CTL_END) lub->flags1 |= f1::kHasEnd;
    // Unlike the formatted start, only the conversion-error option is copied from ctl; the
    // formatted options in flags2 stay as they were.
    lub->flags2 &= ~f2::kReturnConversionErrors;
    if (ctl & TVKRMD_CTL_RETURN_CONVERSION_ERRORS) lub->flags2 |= f2::kReturnConversionErrors;
    stmt_clear_work(lub);
    const uint32_t fl1 = lub->flags1;
    // Takes the status to report and the one for IOSTAT, and releases the unit, so each early
    // return below must go through it.
    auto fail = [lub](status_t reported, status_t iostat) { return stmt_fail(lub, reported, iostat, kIoRelease); };
    if (!(fl1 & f1::kConnected)) return fail(kStatusNoCurrentRecord, kStatusNoCurrentRecord);
    if (fl1 & f1::kReadOnly) return fail(kStatusWriteToReadonly, kStatusWriteToReadonly);
    if (fl1 & f1::kFormatted) return fail(kStatusUnformattedToFormatted, kStatusMixedAccessModes);
    if (fl1 & f1::kSequential) return fail(kStatusMixedAccessModes, kStatusMixedAccessModes);
    // Same step back as in the formatted start: 6 becomes 5, 1 stays 1, 0 fails.
    if (lub->rec_number > 1) lub->rec_number -= 1;
    else if (lub->rec_number < 1) return fail(kStatusRecordNumberOutOfRange, kStatusRecordNumberOutOfRange);
    unf_dir_start_write(lub, stmt_work(lub));
    lub->flags2 |= f2::kRewriteActive;
    // The first items take the same path as those of later for_rewrite_xmit calls.
    return unf_dir_write_xmit(sb, desc, args);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_rewrite_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                   const uint32_t *args, const void *format) {
    return start(sb, unit, ctl, desc, args, format);
}

// Continues a statement that for_rewrite_fmt began, with the same sb.
TVKRMD_API int32_t for_rewrite_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_rewrite(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                               const uint32_t *args) {
    return start_unformatted(sb, unit, ctl, desc, args);
}

// Continues a statement begun by for_rewrite; the checks and the step back are not repeated.
TVKRMD_API int32_t for_rewrite_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return unf_dir_write_xmit(sb, desc, args);
}
