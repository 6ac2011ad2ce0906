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
#include "forrtl/lub_mgt.hpp"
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

// The quick READ: the whole list in this call, of items unf_quick_item
// takes, from a VARIABLE record that lies whole in the read-ahead of a
// connected unit without conversion, and that holds the items. The items
// are copied straight out of the buffer, and the unit is left as the
// general path leaves it. False, with the unit unchanged, when the
// statement is the general path's (which also reports every error: the
// end of the file, a damaged record, a record too short for the items).
[[gnu::always_inline]] inline bool quick_read(Lub *lub, const signed char *desc, const uint32_t *args) {
    constexpr uint32_t kRefused1 = f1::kFormatted | f1::kKeyed | f1::kDirect;
    const uint32_t fl1 = lub->flags1;
    const uint32_t fl2 = lub->flags2;
    char *next = lub->next_rec;
    const uint32_t avail = lub->rd_avail;
    if ((fl1 & (kRefused1 | f1::kConnected | f1::kReadBufferValid)) != (f1::kConnected | f1::kReadBufferValid) ||
        (fl2 & (f2::kConvert | f2::kBlocked)) || (lub->flags3 & f3::kEndMarkerOwed) || lub->wb_used != 0 ||
        !next || avail < 8)
        return false;
    const uint8_t type = lub->rec_type;
    if (type != kRecVariable && type != kRecVariableDefault) return false;
    const bool big = (fl2 & f2::kBigEndian) != 0;
    uint32_t length = unf_load32(next);
    if (big) length = __builtin_bswap32(length);
    if (length > avail - 8) return false;
    uint32_t trailer = unf_load32(next + 4 + length);
    if (big) trailer = __builtin_bswap32(trailer);
    if (trailer != length) return false;
    char *record = next + 4;
    // A record of just Ctrl-Z ends a file of the default VARIABLE form.
    if (length == 1 && type == kRecVariableDefault && static_cast<unsigned char>(record[0]) == 26) return false;
    uint32_t taken = 0;
    while (desc[0] != kTypeEndList) {
        char *to = nullptr;
        uint32_t bytes = 0;
        if (!unf_quick_item(desc, &args, true, &to, &bytes) || bytes > length - taken) return false;
        unf_quick_copy(to, record + taken, bytes);
        taken += bytes;
        desc += 2;
    }
    lub->rec_start = record;
    lub->rec_pos = record + taken;
    lub->rec_end = record + length;
    lub->next_rec = next + length + 8;
    lub->rd_avail = avail - length - 8;
    lub->rec_number += 1;
    lub->flags1 = fl1 & ~f1::kStatementFlags;
    lub->flags2 = fl2 & ~(f2::kReadDirect | f2::kWriteDirect | f2::kRecordInProgress | f2::kStatementFlags);
    lub->empty_array = 0;
    lub->empty_ok = 0;
    lub->prev_type = 0;
    lub->stmt_ctx = lub->work_words;
    return true;
}

int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = lub_acquire_quick(unit, sb, kStmtRead);
    int32_t result = 0;
    if (lub) {
        if (quick_read(lub, desc, args)) {
            lub_release_quick(unit, lub);
            return 0;
        }
        if (!stmt_prologue_held(ctl, kSequentialRead, 0, lub, &lub, &result)) return result;
    } else if (!stmt_prologue(sb, unit, ctl, kSequentialRead, 0, &lub, &result)) {
        return result;
    }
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
