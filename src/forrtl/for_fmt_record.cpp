// The records of formatted statements: ending the current record at a
// slash, at reversion and at completion (output: written; input: the next
// one read), and laying out new output records.
#include <cstring>

#include "forrtl/get.hpp"
#include "forrtl/fmt_field.hpp"
#include "forrtl/internal_file.hpp"

namespace tvkrmd::rtl {
namespace {

status_t end_direct_output(Lub *lub) {
    if (status_t st = for__put_direct(lub)) return st;
    lub->rec_number = next_direct_record(lub->rec_number);
    fmt_new_direct_record(lub);
    return kSuccess;
}

// Positions a direct record read into rec_buf; the first byte is a marker on
// units connected with ctl bit 7.
void position_direct_input(Lub *lub) {
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && lub->rec_end > lub->rec_buf)
        lub->rec_pos = lub->rec_start = lub->rec_buf + 1;
}

}  // namespace

status_t fmt_end_sequential_output(Lub *lub) {
    SharedFile *sf = lub->console;
    const bool pending = fmt_own_pending_output(lub);
    // The record is ended with its line end even when it was pending.
    if (pending) sf->deferred = 0;
    for__prompt_fixup(lub);
    status_t st = for__put_record(lub);
    if (pending) sf->deferred = 1;
    if (st != kSuccess) return st;
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    return fmt_new_output_record(lub);
}

status_t fmt_rewrite_sequential(Lub *lub) {
    const FormattedWork &work = stmt_work(lub)->family.formatted;
    const uint32_t data = work.rewrite_data;
    const uint32_t total = work.rewrite_total;
    if (status_t st = for__write_bytes(lub, lub->rec_buf, data)) return st;
    status_t st = for__reposition(lub, int64_t(total) - int64_t(data));
    lub->rec_pos = lub->rec_start = lub->rec_end = lub->rec_buf;
    return st;
}

status_t fmt_put_next_record(FmtState *fs, FmtRecordCause cause, void *) {
    Lub *lub = fs->lub;
    switch (fmt_family_of(fs)) {
    case kFmtSeqWrite:
        // At a reversion a pending non-advancing record goes on.
        if (cause == kFmtRecordReversion && fmt_own_pending_output(lub)) return kSuccess;
        return fmt_end_sequential_output(lub);
    case kFmtIntWrite: return for__internal_next_record(lub, true);
    case kFmtRewrite:
        if (fmt_stmt_bits(stmt_work(lub)) & fsb::kSequentialRewrite) return kStatusOutputOverflowsRecord;
        return end_direct_output(lub);
    default: return end_direct_output(lub);
    }
}

status_t fmt_get_next_record(FmtState *fs, FmtRecordCause, void *) {
    Lub *lub = fs->lub;
    lub->pad_overshoot = 0;
    switch (fmt_family_of(fs)) {
    case kFmtSeqRead: return fmt_next_input_record(lub);
    case kFmtIntRead: return for__internal_next_record(lub, false);
    default: {
        lub->rec_number = next_direct_record(lub->rec_number);
        if (status_t st = for__get_direct(lub)) return st;
        position_direct_input(lub);
        return kSuccess;
    }
    }
}

void fmt_blank(char *from, const char *to) {
    if (to > from) std::memset(from, ' ', static_cast<size_t>(to - from));
}

status_t fmt_new_output_record(Lub *lub) {
    if (status_t st = for__layout_output(lub)) return st;
    lub->rec_hwm = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    return kSuccess;
}

void fmt_new_direct_record(Lub *lub) {
    const uint32_t recl = lub->recl_bytes <= lub->buf_size ? lub->recl_bytes : lub->buf_size;
    fmt_blank(lub->rec_buf, lub->rec_buf + recl);
    lub->rec_pos = lub->rec_buf;
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && recl > 0) lub->rec_pos += 1;
    lub->rec_end = lub->rec_buf + recl;
    if ((lub->flags2 & f2::kCompatRecordFormat) && (lub->flags1 & f1::kDirect) && recl >= 2) lub->rec_end -= 2;
    if (lub->rec_end < lub->rec_pos) lub->rec_end = lub->rec_pos;
    lub->rec_start = lub->rec_pos;
    lub->rec_hwm = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
}

status_t fmt_next_input_record(Lub *lub) {
    lub->pad_overshoot = 0;
    status_t st = for__get_record(lub);
    if (st != kSuccess) return st;
    lub->rec_number += 1;
    lub->rec_start = lub->rec_pos;
    return kSuccess;
}

}  // namespace tvkrmd::rtl
