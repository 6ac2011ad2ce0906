// BACKSPACE: the unit moves back to the start of the record before its
// position, for every record type.
//
// The unit's read buffer is used as a window on the file: the bytes
// [window.start, window.end) of the file sit at rec_buf[0..]. A walk inside
// the window costs no system call; a walk before it reloads the window with
// the buf_size bytes that end where the walk needs them. When the walk ends
// inside the window, the window becomes the unit's read-ahead (the file
// pointer is at its end), so the READ that usually follows is served from
// memory. Every offset is a 64-bit byte offset from the start of the file.
#include <cstring>

#include "forrtl/get.hpp"
#include "forrtl/open.hpp"
#include "forrtl/position.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint32_t kBlockedSequential = 7;  // file_kind of the blocked unformatted form
constexpr uint32_t kBinarySequential = 5;   // file_kind of FORM='BINARY' sequential
constexpr unsigned char kBlockContinued = 0x81;
constexpr unsigned char kBlockEndMarker = 0x82;
constexpr uint32_t kFullBlock = 128;
constexpr uint32_t kMaxVariableLength = 0x7FFFFFFFu;

struct Window {
    int64_t start;
    int64_t end;
};

// The outcome of a walk: where the previous record starts, or that there is
// nothing before the position (the unit stays where it is).
struct Walk {
    status_t status;
    int64_t start;
    bool nothing_before;
};

Walk found(int64_t start) { return Walk{kSuccess, start, false}; }
Walk failed(status_t st) { return Walk{st, 0, false}; }
Walk at_start() { return Walk{kSuccess, 0, true}; }

bool compat(const Lub *lub) { return compat_mode(lub); }
bool blocked(const Lub *lub) { return lub->file_kind == kBlockedSequential; }

status_t os_failed(Lub *lub) {
    lub->os_error = platform::last_error();
    return kStatusBackspaceError;
}

// Reads the file bytes [from, to) into rec_buf (to - from <= buf_size); the
// file pointer is left at `to`.
status_t load(Lub *lub, Window &w, int64_t from, int64_t to) {
    if (!platform::set_file_pointer(lub->os_handle, from, platform::SeekFrom::Begin, nullptr)) return os_failed(lub);
    const uint32_t want = static_cast<uint32_t>(to - from);
    uint32_t have = 0;
    while (have < want) {
        uint32_t got = 0;
        if (for__read_os(lub->os_handle, lub->rec_buf + have, want - have, &got) < 0) return os_failed(lub);
        if (got == 0) break;
        have += got;
    }
    // The read-ahead the buffer held is gone either way.
    lub->flags1 &= ~f1::kReadBufferValid;
    lub->next_rec = nullptr;
    lub->rd_avail = 0;
    w.start = from;
    w.end = from + have;
    if (have < want) return kStatusBackspaceError;  // the file is shorter than its records say
    return kSuccess;
}

// Makes the file bytes [at, at + n) part of the window, reloading it with
// the bytes that end at at + n (n <= buf_size) when they are not.
status_t need(Lub *lub, Window &w, int64_t at, uint32_t n) {
    if (at >= w.start && at + n <= w.end) return kSuccess;
    int64_t from = at + n - int64_t(lub->buf_size);
    if (from < 0) from = 0;
    return load(lub, w, from, at + n);
}

// As need(), reloading with the bytes that start at `at` and go on
// (forwards) up to `limit`.
status_t need_forward(Lub *lub, Window &w, int64_t at, uint32_t n, int64_t limit) {
    if (at >= w.start && at + n <= w.end) return kSuccess;
    int64_t to = at + int64_t(lub->buf_size);
    if (to > limit) to = limit;
    if (to < at + n) to = at + n;
    return load(lub, w, at, to);
}

const unsigned char *window_at(const Lub *lub, const Window &w, int64_t at) {
    return reinterpret_cast<const unsigned char *>(lub->rec_buf) + (at - w.start);
}

status_t byte_at(Lub *lub, Window &w, int64_t at, unsigned char *out) {
    if (status_t st = need(lub, w, at, 1)) return st;
    *out = *window_at(lub, w, at);
    return kSuccess;
}

uint32_t length32(const unsigned char *p, bool big_endian) {
    if (big_endian) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// FIXED, and STREAM with a record length: one record of recl_bytes back.
Walk walk_fixed(Lub *lub, int64_t here) {
    if (here == 0) return at_start();
    const int64_t start = here - int64_t(lub->recl_bytes);
    return found(start < 0 ? 0 : start);
}

// VARIABLE: the length suffix before the position gives the record's start;
// the prefix there must hold the same length before anything moves.
Walk walk_variable(Lub *lub, Window &w, int64_t here) {
    if (here == 0) return at_start();
    if (here < 8) return failed(kStatusBackspaceError);
    const bool big = (lub->flags2 & f2::kBigEndian) != 0;
    if (status_t st = need(lub, w, here - 4, 4)) return failed(st);
    const uint32_t length = length32(window_at(lub, w, here - 4), big);
    if (length > kMaxVariableLength || int64_t(length) + 8 > here) return failed(kStatusBackspaceError);
    const int64_t start = here - int64_t(length) - 8;
    if (status_t st = need(lub, w, start, 4)) return failed(st);
    if (length32(window_at(lub, w, start), big) != length) return failed(kStatusBackspaceError);
    return found(start);
}

// Backwards for the terminator before `from` (exclusive); -1 when the file
// holds none before it.
Walk search_terminator(Lub *lub, Window &w, int64_t from, unsigned char terminator, int64_t *hit) {
    int64_t at = from;
    while (at > 0) {
        if (at <= w.start || at > w.end) {
            if (status_t st = need(lub, w, at - 1, 1)) return failed(st);
        }
        const unsigned char *base = reinterpret_cast<const unsigned char *>(lub->rec_buf);
        int64_t i = at - w.start;
        while (i > 0 && base[i - 1] != terminator) --i;
        if (i > 0) {
            *hit = w.start + i - 1;
            return found(0);
        }
        at = w.start;
    }
    *hit = -1;
    return found(0);
}

// STREAM_LF / STREAM_CR: the record before the position ends with its
// terminator (or, as the last line of a file, without one); it starts after
// the terminator before it, or at the start of the file.
Walk walk_line(Lub *lub, Window &w, int64_t here) {
    const unsigned char terminator = lub->rec_type == kRecStreamLf ? '\n' : '\r';
    if (here == 0) return at_start();
    int64_t end = here;
    unsigned char last = 0;
    // LIST output ends STREAM_CR records with CR LF; the LF belongs to the
    // terminator and is stepped over with it.
    if (terminator == '\r' && lub->carriage == kCarriageList) {
        if (status_t st = byte_at(lub, w, end - 1, &last)) return failed(st);
        if (last == '\n') --end;
    }
    if (end > 0) {
        if (status_t st = byte_at(lub, w, end - 1, &last)) return failed(st);
        if (last == terminator) --end;
    }
    int64_t hit = -1;
    Walk walk = search_terminator(lub, w, end, terminator, &hit);
    if (walk.status != kSuccess) return walk;
    int64_t start = hit + 1;
    // The record starts after the whole terminator before it, so that a
    // WRITE that follows keeps that terminator's LF.
    if (terminator == '\r' && lub->carriage == kCarriageList && hit >= 0 && start < here) {
        if (status_t st = byte_at(lub, w, start, &last)) return failed(st);
        if (last == '\n') ++start;
    }
    return found(start);
}

// The blocked unformatted form: step back over the blocks of the record
// before the position (the trailing byte of a block gives its size; 0x81 is
// a full block continued by the next one).
Walk walk_blocked(Lub *lub, Window &w, int64_t here) {
    int64_t at = here;
    unsigned char b = 0;
    if (at > 1) {
        if (status_t st = byte_at(lub, w, at - 1, &b)) return failed(st);
        if (b == kBlockEndMarker) --at;
    }
    if (at <= 1) return at_start();  // only the leading "K" is before it
    for (;;) {
        if (status_t st = byte_at(lub, w, at - 1, &b)) return failed(st);
        const uint32_t length = b == kBlockContinued ? kFullBlock : b;
        if (length > kFullBlock || int64_t(length) + 2 > at - 1) return failed(kStatusBackspaceError);
        at -= int64_t(length) + 2;
        if (at <= 1) return found(at);
        if (status_t st = byte_at(lub, w, at - 1, &b)) return failed(st);
        if (b != kBlockContinued) return found(at);
    }
}

bool ends_record(uint32_t control) { return control == 2 || control == 3 || control == 0x1A; }

// SEGMENTED: segments carry no link backwards, so the file is walked from
// its start to the last record that ends at or before the position.
Walk walk_segmented(Lub *lub, Window &w, int64_t here) {
    if (here == 0) return at_start();
    int64_t at = 0;
    int64_t record = 0;    // start of the record being walked
    int64_t previous = 0;  // start of the last whole record before the position
    while (at < here) {
        if (status_t st = need_forward(lub, w, at, 2, here)) return failed(st);
        const unsigned char *p = window_at(lub, w, at);
        const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        const uint32_t control_bytes = length < 2 ? length : 2;
        uint32_t control = 0;
        if (control_bytes > 0) {
            if (status_t st = need_forward(lub, w, at + 2, control_bytes, here)) return failed(st);
            const unsigned char *c = window_at(lub, w, at + 2);
            control = control_bytes == 2 ? (uint32_t(c[0]) | uint32_t(c[1]) << 8) : c[0];
        }
        const int64_t next = at + 2 + length + (length & 1);
        if (next > here) break;
        if (ends_record(control)) {
            previous = record;
            record = next;
        }
        at = next;
    }
    return found(previous);
}

// Makes `start` the unit's position: inside the window the window becomes
// the read-ahead, else the file pointer is moved there.
status_t take_position(Lub *lub, const Window &w, int64_t start) {
    if (start >= w.start && start <= w.end && w.end > w.start) {
        lub->file_position = w.start;
        lub->next_rec = lub->rec_buf + (start - w.start);
        lub->rd_avail = static_cast<uint32_t>(w.end - start);
        lub->flags1 |= f1::kReadBufferValid;
        lub->rec_pos = lub->rec_end = lub->rec_start = lub->next_rec;
        return kSuccess;
    }
    if (!platform::set_file_pointer(lub->os_handle, start, platform::SeekFrom::Begin, nullptr)) return os_failed(lub);
    lub->flags1 &= ~f1::kReadBufferValid;
    lub->next_rec = nullptr;
    lub->rd_avail = 0;
    lub->file_position = start;
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->rec_buf;
    return kSuccess;
}

// The window the unit's buffer already is, and the position in it.
status_t open_window(Lub *lub, Window *w, int64_t *here) {
    if ((lub->flags1 & f1::kReadBufferValid) && lub->next_rec) {
        *here = pos_here(lub);
        w->start = lub->file_position;
        w->end = lub->file_position + (lub->next_rec - lub->rec_buf) + lub->rd_avail;
        return kSuccess;
    }
    if (pos_settle(lub) != kSuccess) return kStatusBackspaceError;
    if (!platform::set_file_pointer(lub->os_handle, 0, platform::SeekFrom::Current, here)) return os_failed(lub);
    w->start = w->end = *here;
    return kSuccess;
}

Walk walk_back(Lub *lub, Window &w, int64_t here) {
    if (blocked(lub)) return walk_blocked(lub, w, here);
    switch (lub->rec_type) {
    case kRecVariable:
    case kRecVariableDefault: return walk_variable(lub, w, here);
    case kRecSegmented: return walk_segmented(lub, w, here);
    case kRecStreamLf:
    case kRecStreamCr: return walk_line(lub, w, here);
    case kRecStream:
        if ((lub->flags1 & f1::kDefaultRecl) && !(lub->file_kind == kBinarySequential && compat(lub)))
            return failed(kStatusBackspaceError);
        return walk_fixed(lub, here);
    default: return walk_fixed(lub, here);
    }
}

// Steps 2 to 5 for a connected unit that is not at its end of file.
int32_t backspace_connected(Lub *lub) {
    const bool direct_or_append = (lub->flags1 & (f1::kDirect | f1::kAppend)) != 0;
    if (lub->organization != 1 || (direct_or_append && !compat(lub)))
        return aux_fail(lub, kStatusBackspaceError, kStatusRequiresSequential);
    if (!(lub->flags1 & f1::kSeekable)) return aux_fail(lub, kStatusBackspaceError, kStatusRequiresDiskOrTape);
    if (lub->flags3 & f3::kEndMarkerOwed) {
        if (pos_settle(lub) != kSuccess) return aux_fail(lub, kStatusBackspaceError, kStatusBackspaceError);
        lub->flags3 &= ~f3::kEndMarkerOwed;
        const char marker = static_cast<char>(kBlockEndMarker);
        status_t st = for__write_bytes(lub, &marker, 1);
        if (st == kSuccess) st = for__flush_output(lub);
        if (st != kSuccess) return aux_fail(lub, st, st);
    }
    const uint32_t number = record_number_u(lub);
    if (number <= 1) return aux_finish(lub);
    uint32_t target = number == kRecordAtEnd ? kRecordAtEnd : number - 1;
    if (number == 2 && !blocked(lub) && lub->rec_type != kRecStream) {
        if (pos_seek(lub, 0) != kSuccess) return aux_fail(lub, kStatusBackspaceError, kStatusBackspaceError);
    } else {
        Window w{};
        int64_t here = 0;
        status_t st = open_window(lub, &w, &here);
        Walk walk = st != kSuccess ? failed(st) : walk_back(lub, w, here);
        if (walk.status != kSuccess) return aux_fail(lub, walk.status, walk.status);
        if (walk.nothing_before) return aux_finish(lub);
        if ((st = take_position(lub, w, walk.start)) != kSuccess) return aux_fail(lub, st, st);
    }
    lub->rec_number = static_cast<int32_t>(target);
    lub->flags2 &= ~f2::kRecordInProgress;
    if (!((lub->flags1 & f1::kDirect) && compat(lub))) lub->flags1 |= f1::kTruncateAfterWrite;
    return aux_finish(lub);
}

int32_t backspace_unit(Lub *lub) {
    if (!(lub->flags1 & f1::kConnected)) return aux_finish(lub);
    // At the end of the file the position is already just after the last
    // record: only the end-of-file state goes (with the statement flags).
    if ((lub->flags1 & f1::kAtEof) && !blocked(lub)) return aux_finish(lub);
    return backspace_connected(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_backspace(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtBackspace, &lub, &result)) return result;
    return backspace_unit(lub);
}
