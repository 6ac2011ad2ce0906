// Unformatted sequential READ: READ (u) list on SEQUENTIAL units of every
// record type, BINARY (stream) files and the blocked form.
//
// A VARIABLE record longer than the buffer is not brought into memory
// whole: its start is buffered and the rest is read as the items ask for
// it, large blocks straight into the variable. A SEGMENTED record is read
// segment by segment. Whatever the items leave of the record is skipped at
// completion, and its trailer checked.
#include "forrtl/unformatted.hpp"
#include "forrtl/get.hpp"
#include "tvkrmd/io_unformatted.h"

namespace tvkrmd::rtl {
namespace {

constexpr StatementFamily kSequentialRead{kStmtRead, Access::Sequential, OpenStatus::Old, Form::Unformatted,
                                          check::kNotDirect | check::kUnformatted, ctlcopy::kBigEndianConnect};
constexpr uint16_t kSegmentFirst = 1;
constexpr uint16_t kSegmentLast = 2;
constexpr uint16_t kSegmentCtrlZ = 0x1A;  // a last segment, as older writers marked it

// Takes the control word of the current segment: a record's first segment
// must say so (1 or 3), a continuation must not (0, 2 or 0x1A).
status_t segment_control(Lub *lub, StmtWork *work, bool first) {
    if (lub->rec_end - lub->rec_pos < 2) return kStatusSegmentedRecordFormat;
    const uint16_t control = static_cast<uint16_t>(static_cast<unsigned char>(lub->rec_pos[0]) |
                                                   static_cast<unsigned char>(lub->rec_pos[1]) << 8);
    lub->rec_pos += 2;
    const bool says_first = control == kSegmentFirst || control == (kSegmentFirst | kSegmentLast);
    const bool continuation = control == 0 || control == kSegmentLast || control == kSegmentCtrlZ;
    if (first ? !says_first : !continuation) return kStatusSegmentedRecordFormat;
    UnformattedWork &uw = unf_work(work);
    if (control == kSegmentLast || control == (kSegmentFirst | kSegmentLast) || control == kSegmentCtrlZ)
        uw.bits |= ubits::kLastSegment;
    return kSuccess;
}

status_t next_segment(Lub *lub, StmtWork *work) {
    status_t st = for__get_record(lub);
    // The file ending inside a record is a broken record, not an end of file.
    if (st == kStatusEndOfFileDuringRead) return kStatusSegmentedRecordFormat;
    if (st) return st;
    return segment_control(lub, work, false);
}

status_t read_first(Lub *lub, StmtWork *work) {
    UnformattedWork &uw = unf_work(work);
    if (uw.bits & ubits::kBlocked) return unf_blocked_start_read(lub, work);
    if (status_t st = for__get_long_record(lub, &uw.length, &uw.in_file)) return st;
    if (uw.in_file != 0) uw.bits |= ubits::kLongRecord;
    if (lub->rec_type == kRecSegmented) return segment_control(lub, work, true);
    return kSuccess;
}

// Skips what the items left of the record.
status_t finish(Lub *lub, StmtWork *work) {
    UnformattedWork &uw = unf_work(work);
    if (uw.bits & ubits::kBlocked) return for__unf_blocked_read(lub, work, nullptr, 0);
    if (lub->rec_type == kRecSegmented) {
        while (!(uw.bits & ubits::kLastSegment)) {
            if (status_t st = next_segment(lub, work)) return st;
        }
        return kSuccess;
    }
    if (uw.bits & ubits::kLongRecord) {
        uw.bits &= ~ubits::kLongRecord;
        return for__end_long_record(lub, uw.length, uw.in_file);
    }
    return kSuccess;
}

// An item that fails leaves the file at the start of the next record, as
// a completed statement would.
status_t read_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor) {
    status_t st = unf_read_item(lub, work, item, cursor);
    if (st && st != kStatusEndOfFileDuringRead && (unf_work(work).bits & ubits::kLongRecord)) finish(lub, work);
    return st;
}

constexpr TransferOps kReadOps{read_item, finish};

int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kSequentialRead, 0, &lub, &result)) return result;
    StmtWork *work = stmt_work(lub);
    UnformattedWork &uw = unf_work(work);
    uw.bits = ubits::kRead | ((lub->flags2 & f2::kBlocked) ? ubits::kBlocked : 0);
    lub->flags2 &= ~(f2::kReadDirect | f2::kWriteDirect);
    lub->empty_array = 0;
    if (status_t st = read_first(lub, work)) return stmt_fail(lub, st, st, kIoRelease);
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    return stmt_transfer(sb, desc, args, kReadOps);
}

}  // namespace

status_t unf_seq_underflow(Lub *lub, StmtWork *work, char **to, uint64_t *count) {
    UnformattedWork &uw = unf_work(work);
    switch (lub->rec_type) {
    case kRecVariable:
    case kRecVariableDefault:
        if (uw.in_file == 0) return kStatusInputTooMuchData;
        if (*count >= kDirectMoveBytes) {
            const uint32_t n = *count < uw.in_file ? static_cast<uint32_t>(*count) : uw.in_file;
            if (status_t st = for__read_record_rest(lub, *to, n, &uw.in_file)) return st;
            *to += n;
            *count -= n;
            return kSuccess;
        }
        return for__refill_record(lub, &uw.in_file);
    case kRecSegmented:
        if (uw.bits & ubits::kLastSegment) return kStatusInputTooMuchData;
        return next_segment(lub, work);
    case kRecStream:
        if (*count >= kDirectMoveBytes) {
            const uint32_t n = *count > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(*count);
            uint32_t got = 0;
            if (status_t st = for__read_stream(lub, *to, n, &got)) return st;
            if (got == 0) return kStatusEndOfFileDuringRead;
            *to += got;
            *count -= got;
            return kSuccess;
        }
        return for__get_record(lub);
    default: return kStatusInputTooMuchData;
    }
}

int32_t unf_read_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kReadOps);
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_read_seq(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                const uint32_t *args) {
    return start(sb, unit, ctl, desc, args);
}

TVKRMD_API int32_t for_read_seq_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return unf_read_xmit(sb, desc, args);
}
