// Unformatted sequential WRITE: WRITE (u) list on SEQUENTIAL units of every
// record type, BINARY (stream) files and the blocked form.
//
// A record is built in the unit's buffer. When it outgrows the buffer: a
// SEGMENTED record goes out segment by segment; a stream writes out what it
// has and goes on; a VARIABLE record of the default record length grows in
// memory up to kGrowLimit and beyond that (or when memory runs out) is
// written in pieces: its prefix first (with its final length when the last
// item is known to be the one being written, else patched at the end), the
// data as it comes, large blocks straight from the variable. With RECL=
// given, and for FIXED records, overflow is error 66.
#include <cstring>

#include "forrtl/unformatted.hpp"
#include "forrtl/get.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/io_unformatted.h"

namespace tvkrmd::rtl {
namespace {

constexpr StatementFamily kSequentialWrite{kStmtWrite, Access::Sequential, OpenStatus::Unknown, Form::Unformatted,
                                           check::kReadOnly | check::kNotDirect | check::kUnformatted,
                                           ctlcopy::kBigEndianConnect | ctlcopy::kConversionErrors};
// Staging area of a record written in pieces.
constexpr uint32_t kPieceStage = 256 * 1024;

bool is_variable(uint8_t type) { return type == kRecVariable || type == kRecVariableDefault; }
bool is_stream(uint8_t type) { return type == kRecStream || type == kRecStreamLf || type == kRecStreamCr; }
bool default_recl(const Lub *lub) { return (lub->flags1 & f1::kDefaultRecl) != 0; }
bool seekable(const Lub *lub) { return (lub->flags1 & f1::kSeekable) != 0; }

void store_length(char *at, uint32_t value, const Lub *lub) {
    unf_store32(at, (lub->flags2 & f2::kBigEndian) ? __builtin_bswap32(value) : value);
}

// A segment holds at most kMaxSegmentData bytes of data, whatever RECL says.
void cap_segment(Lub *lub) {
    char *cap = lub->rec_buf + 4 + kMaxSegmentData;
    if (lub->rec_end > cap) lub->rec_end = cap;
}

status_t layout(Lub *lub) {
    if (for__layout_output(lub) != kSuccess) return kStatusWriteError;
    if (lub->rec_type == kRecSegmented) cap_segment(lub);
    return kSuccess;
}

// Writes out what the buffer of a stream holds.
status_t write_out_stream(Lub *lub) {
    const uint32_t n = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (n != 0) {
        if (status_t st = for__write_bytes(lub, lub->rec_buf, n)) return st;
    }
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    return kSuccess;
}

// The staging area of a record in pieces is written out.
status_t write_out_stage(Lub *lub) {
    const uint32_t n = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (n != 0) {
        if (status_t st = for__write_bytes(lub, lub->rec_buf, n)) return st;
    }
    lub->spill_total += n;
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    return kSuccess;
}

// The VARIABLE record goes to the file in pieces from here on: its prefix
// (the final length when known) and the data so far, then the buffer is
// a staging area.
status_t enter_pieces(Lub *lub, bool final_known, uint64_t final_length) {
    lub->spill_start = lub->file_position;
    const uint32_t data = static_cast<uint32_t>(lub->rec_pos - lub->rec_start);
    store_length(lub->rec_buf, final_known ? static_cast<uint32_t>(final_length) : 0, lub);
    if (final_known) lub->flags2 |= f2::kPiecePrefixWritten;
    const uint32_t n = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (status_t st = for__write_bytes(lub, lub->rec_buf, n)) return st;
    lub->flags2 |= f2::kPieceWrite;
    lub->spill_total = data;
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    lub->rec_end = lub->rec_buf + (lub->recl_bytes > 8 ? lub->recl_bytes - 8 : 0);
    for__grow_output(lub, kPieceStage);  // a larger stage if memory allows; the small one works too
    return kSuccess;
}

// The last piece: the staged data, the length suffix and, unless it was
// written with its final value, the prefix at the record's start.
status_t finish_pieces(Lub *lub) {
    const uint64_t total = uint64_t(lub->spill_total) + uint64_t(lub->rec_pos - lub->rec_buf);
    store_length(lub->rec_pos, static_cast<uint32_t>(total), lub);
    lub->rec_pos += 4;
    const uint32_t n = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (status_t st = for__write_bytes(lub, lub->rec_buf, n)) return st;
    if (!(lub->flags2 & f2::kPiecePrefixWritten)) {
        if (status_t st = for__flush_output(lub)) return st;
        char prefix[4];
        store_length(prefix, static_cast<uint32_t>(total), lub);
        const int64_t end = lub->file_position;
        if (!platform::set_file_pointer(lub->os_handle, lub->spill_start, platform::SeekFrom::Begin, nullptr) ||
            for__write_os(lub->os_handle, prefix, 4) != 4 ||
            !platform::set_file_pointer(lub->os_handle, end, platform::SeekFrom::Begin, nullptr)) {
            lub->os_error = platform::last_error();
            return kStatusWriteError;
        }
    }
    lub->flags2 &= ~(f2::kPieceWrite | f2::kPiecePrefixWritten);
    if (status_t st = for__truncate_if_asked(lub)) return st;
    return layout(lub);
}

// A SEGMENTED record continues in a new segment (control word 0: neither
// first nor last).
status_t next_segment(Lub *lub) {
    if (status_t st = for__put_record(lub)) return st;
    lub->rec_buf[2] = 0;
    lub->rec_buf[3] = 0;
    cap_segment(lub);
    return kSuccess;
}

status_t finish(Lub *lub, StmtWork *work) {
    status_t st = kSuccess;
    const uint8_t type = lub->rec_type;
    if (unf_work(work).bits & ubits::kBlocked) {
        st = unf_blocked_finish_write(lub, work);
    } else if (lub->flags2 & f2::kPieceWrite) {
        st = finish_pieces(lub);
    } else if (lub->empty_array && lub->rec_pos == lub->rec_buf && (type == kRecFixed || is_stream(type))) {
        // Only an array without elements: no record at all.
    } else if (type == kRecStream && lub->rec_pos == lub->rec_buf) {
        // A stream has no record framing: nothing to write.
    } else {
        if (type == kRecSegmented) lub->rec_buf[2] |= 2;  // the last segment
        st = for__put_record(lub);
    }
    if (st) return st;
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    lub->flags3 &= ~f3::kBlockedAtStart;
    return kSuccess;
}

constexpr TransferOps kWriteOps{unf_write_item, finish};

int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kSequentialWrite, 0, &lub, &result)) return result;
    StmtWork *work = stmt_work(lub);
    UnformattedWork &uw = unf_work(work);
    lub->flags2 &= ~(f2::kPieceWrite | f2::kPiecePrefixWritten | f2::kReadDirect | f2::kWriteDirect);
    lub->flags2 |= f2::kDeferredRead;
    lub->spill_start = 0;
    lub->spill_total = 0;
    lub->empty_array = 0;
    if (status_t st = layout(lub)) return stmt_fail(lub, st, st, kIoRelease);
    if (lub->flags2 & f2::kBlocked) {
        uw.bits |= ubits::kBlocked;
        if (lub->flags3 & f3::kBlockedAtStart) *lub->rec_pos++ = 'K';
        lub->flags3 |= f3::kEndMarkerOwed;
        lub->block_left = static_cast<uint32_t>(-1);
        uw.lead_at = -1;
    }
    return stmt_transfer(sb, desc, args, kWriteOps);
}

}  // namespace

status_t unf_seq_admit(Lub *lub, StmtWork *work, uint64_t bytes) {
    UnformattedWork &uw = unf_work(work);
    if ((uw.bits & ubits::kBlocked) || !is_variable(lub->rec_type)) return kSuccess;
    if (uint64_t(uw.record_bytes) + bytes <= kMaxVariableRecord) return kSuccess;
    if (lub->flags2 & f2::kPieceWrite) {
        // The pieces already written are taken back: no part of the record stays.
        lub->flags2 &= ~(f2::kPieceWrite | f2::kPiecePrefixWritten);
        if (status_t st = for__flush_output(lub)) return st;
        if (!platform::set_file_pointer(lub->os_handle, lub->spill_start, platform::SeekFrom::Begin, nullptr) ||
            !platform::set_end_of_file(lub->os_handle)) {
            lub->os_error = platform::last_error();
            return kStatusWriteError;
        }
        lub->file_position = lub->spill_start;
    }
    return kStatusOutputOverflowsRecord;
}

status_t unf_seq_overflow(Lub *lub, StmtWork *work, uint64_t wanted, bool last_item) {
    (void)work;
    const uint8_t type = lub->rec_type;
    if (type == kRecSegmented) return next_segment(lub);
    if (type == kRecFixed || !default_recl(lub)) return kStatusOutputOverflowsRecord;
    if (is_stream(type)) return write_out_stream(lub);
    if (lub->flags2 & f2::kPieceWrite) return write_out_stage(lub);
    const uint64_t used = uint64_t(lub->rec_pos - lub->rec_start);
    if (used + wanted <= kGrowLimit || !seekable(lub)) {
        const uint64_t step = wanted > 0x7FFFFFFFu ? 0x7FFFFFFFu : wanted;
        if (for__grow_output(lub, static_cast<uint32_t>(step)) == kSuccess) return kSuccess;
        if (!seekable(lub)) return kStatusOutputOverflowsRecord;
    }
    return enter_pieces(lub, last_item, used + wanted);
}

status_t unf_seq_direct_write(Lub *lub, StmtWork *work, uint64_t count, bool last_item, bool *direct) {
    (void)work;
    *direct = false;
    const uint8_t type = lub->rec_type;
    if (!default_recl(lub)) return kSuccess;
    if (is_stream(type)) {
        *direct = true;
        return write_out_stream(lub);
    }
    if (!is_variable(type)) return kSuccess;
    if (lub->flags2 & f2::kPieceWrite) {
        *direct = true;
        return write_out_stage(lub);
    }
    if (!seekable(lub) && !last_item) return kSuccess;
    *direct = true;
    return enter_pieces(lub, last_item, uint64_t(lub->rec_pos - lub->rec_start) + count);
}

int32_t unf_write_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kWriteOps);
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_write_seq(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                 const uint32_t *args) {
    return start(sb, unit, ctl, desc, args);
}

TVKRMD_API int32_t for_write_seq_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return unf_write_xmit(sb, desc, args);
}
