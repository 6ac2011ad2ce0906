// Character access to units for the portability layer: reading and writing
// single characters, the OS handle, the byte position and repositioning,
// on the same unit blocks and buffers as the READ and WRITE statements, so
// that both can be used on one unit in turn.
//
// Where the bytes are: on input the unread bytes are those of the read
// buffer after the current record (next_rec, rd_avail), or for STREAM units
// the rest of the current record (rec_pos .. rec_end), which is where the
// next READ takes them from. On output a character goes to the file
// through the unit's write-behind block, after the records WRITE put there,
// so characters and records reach the file in the order they were written.
//
// Every entry holds the unit for the call with its own statement code and
// with errors returned to it (flags1 bit 19); a failure is a result plus
// the calling thread's portability error record, never a report.
#include <cstring>

#include "forrtl/connect.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/get.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/portlib.hpp"
#include "forrtl/put.hpp"
#include "platform/platform.hpp"
#include "portlib/port_text.hpp"
#include "tvkrmd/portlib.h"

namespace tvkrmd::rtl {
namespace {

constexpr int32_t kCharError = -1;
constexpr int32_t kCharEnd = -2;
// The record number of a unit whose position is no longer a record.
constexpr int32_t kRecordUndefined = INT32_MIN;
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The portability error record: status, error number, three zeros; copied
// until a read-back agrees, so a signal handler between two words cannot
// leave it torn.
void store_port_error(uint32_t status, uint32_t error_number) {
    ThreadBlock *block = nullptr;
    status_t st = thread_block(&block);
    if (st != kSuccess || block == nullptr) {
        for__signal_error(st != kSuccess ? st : kStatusNoMemory, 0);
        return;
    }
    const uint32_t record[5] = {status, error_number, 0, 0, 0};
    volatile uint32_t *to = block->last_error;
    for (;;) {
        for (int i = 0; i < 5; ++i) to[i] = record[i];
        bool same = true;
        for (int i = 0; i < 5; ++i) same = same && to[i] == record[i];
        if (same) return;
    }
}

// A unit held by one character-access call.
struct HeldUnit {
    Lub *lub = nullptr;
    int32_t unit = 0;
    uint32_t saved_return_flag = 0;

    HeldUnit() = default;
    HeldUnit(const HeldUnit &) = delete;
    HeldUnit &operator=(const HeldUnit &) = delete;
    ~HeldUnit() {
        if (lub == nullptr) return;
        lub->flags1 = (lub->flags1 & ~f1::kHasIostatOrErr) | saved_return_flag;
        for_lub_release(unit);
    }
};

bool connects_implicitly(int32_t unit) { return unit == 0 || unit == 5 || unit == 6; }

// Acquires the unit and makes sure it is connected: units 0, 5 and 6 are
// connected as by a sequential formatted statement, other units must be
// connected already. False when the call cannot go on (the record tells).
bool hold_unit(int32_t unit, uint8_t stmt_code, HeldUnit *held) {
    Lub *lub = nullptr;
    status_t st = for_lub_acquire(unit, &lub, nullptr, stmt_code);
    if (st != kSuccess || lub == nullptr) {
        store_port_error(st != kSuccess ? st : kStatusInvalidUnitNumber, 0);
        return false;
    }
    held->lub = lub;
    held->unit = unit;
    held->saved_return_flag = lub->flags1 & f1::kHasIostatOrErr;
    lub->flags1 |= f1::kHasIostatOrErr;
    if (lub->flags1 & f1::kConnected) return true;
    if (!connects_implicitly(unit)) {
        store_port_error(kStatusInvalidArgument, 0);
        return false;
    }
    st = for__open_default(lub, Access::Sequential, OpenStatus::Unknown, Form::Formatted);
    if (st == kSuccess) return true;
    const uint32_t os_error = lub->os_error;
    // The failed connection is wiped and the unit released there.
    for__io_return(kIoConnectFailed, st, st, lub);
    held->lub = nullptr;
    store_port_error(0, static_cast<uint32_t>(portlib::port_error_from_os(os_error)));
    return false;
}

// The end marker a blocked unformatted file owes after its last write.
status_t settle_owed_marker(Lub *lub) {
    if (!(lub->flags3 & f3::kEndMarkerOwed)) return kSuccess;
    lub->flags3 &= ~f3::kEndMarkerOwed;
    const char marker = static_cast<char>(0x82);
    return for__write_bytes(lub, &marker, 1);
}

// ---------------------------------------------------------- reading --

bool is_stream(const Lub *lub) { return lub->rec_type == kRecStream; }

// The unread bytes of the buffer.
char *unread_begin(const Lub *lub) { return is_stream(lub) ? lub->rec_pos : lub->next_rec; }
uint32_t unread_count(const Lub *lub) {
    if (!(lub->flags1 & f1::kReadBufferValid) || lub->next_rec == nullptr) return 0;
    if (is_stream(lub)) return lub->rec_end > lub->rec_pos ? static_cast<uint32_t>(lub->rec_end - lub->rec_pos) : 0;
    return lub->rd_avail;
}

void consume(Lub *lub, uint32_t count) {
    if (is_stream(lub)) {
        lub->rec_pos += count;
    } else {
        lub->next_rec += count;
        lub->rd_avail -= count;
    }
}

// Moves the unread bytes to the front of the buffer and reads once behind
// them. Returns 0, kCharEnd or kCharError.
int32_t refill(Lub *lub) {
    const uint32_t keep = unread_count(lub);
    char *from = unread_begin(lub);
    if (!(lub->flags1 & f1::kReadBufferValid) || lub->next_rec == nullptr) {
        // The buffer held no read-ahead: file_position is the file pointer.
        from = lub->rec_buf;
    } else {
        lub->file_position += from - lub->rec_buf;
        if (keep) std::memmove(lub->rec_buf, from, keep);
    }
    uint32_t got = 0;
    const bool ok = keep < lub->buf_size &&
                    for__read_os(lub->os_handle, lub->rec_buf + keep, lub->buf_size - keep, &got) == 0;
    const uint32_t error = ok ? 0 : platform::last_error();
    lub->flags1 |= f1::kReadBufferValid;
    if (is_stream(lub)) {
        lub->rec_pos = lub->rec_start = lub->rec_buf;
        lub->rec_end = lub->rec_buf + keep + got;
        lub->next_rec = lub->rec_end;
        lub->rd_avail = 0;
    } else {
        lub->next_rec = lub->rec_buf;
        lub->rd_avail = keep + got;
        lub->rec_pos = lub->rec_start = lub->rec_end = lub->rec_buf;
    }
    if (ok && got > 0) return 0;
    lub->os_error = error;
    return !ok && error != platform::kErrorHandleEof ? kCharError : kCharEnd;
}

// CR LF is one LF on the console, on pipes and on formatted units opened
// for sequential access; elsewhere every byte is data.
bool translates_line_ends(const Lub *lub) {
    if (!(lub->flags1 & f1::kSeekable)) return true;
    return (lub->flags1 & f1::kFormatted) && (lub->flags1 & f1::kSequential);
}

status_t prepare_read(Lub *lub) {
    lub->rec_number = kRecordUndefined;
    lub->flags2 &= ~f2::kRecordInProgress;
    status_t st = settle_owed_marker(lub);
    if (st == kSuccess) st = for__flush_output(lub);
    if (st == kSuccess) st = for_lub_flush_pending(lub, kStmtCharRead);
    SharedFile *sf = lub->console;
    if (st == kSuccess && (lub->flags1 & f1::kFormatted) && sf != nullptr) {
        if (sf->line_open) st = for__end_open_line(lub, false);
        sf->prompt_pending = 0;
        sf->after_text = 0;
    }
    return st;
}

int32_t read_char(int32_t unit) {
    HeldUnit held;
    if (!hold_unit(unit, kStmtCharRead, &held)) return kCharError;
    Lub *lub = held.lub;
    if (status_t st = prepare_read(lub)) {
        store_port_error(st, 0);
        return kCharError;
    }
    if (unread_count(lub) == 0) {
        if (int32_t r = refill(lub)) {
            store_port_error(static_cast<uint32_t>(r), 0);
            return r;
        }
    }
    const unsigned char c = static_cast<unsigned char>(*unread_begin(lub));
    consume(lub, 1);
    if (c != kCr || !translates_line_ends(lub)) return c;
    // A CR that ends the buffer: the next byte decides, so read it first.
    if (unread_count(lub) == 0 && refill(lub) != 0) return c;
    if (*unread_begin(lub) != kLf) return c;
    consume(lub, 1);
    return kLf;
}

// ---------------------------------------------------------- writing --

// The bytes one character becomes: a line feed on a formatted unit ends the
// record as WRITE ends it on that record type.
uint32_t encode_char(const Lub *lub, char c, char out[2]) {
    if (c == kLf && (lub->flags1 & f1::kFormatted)) {
        if (lub->rec_type == kRecStreamLf) return out[0] = kCr, out[1] = kLf, 2;
        if (lub->rec_type == kRecStreamCr) return out[0] = kCr, 1;
    }
    out[0] = c;
    return 1;
}

int32_t write_char(int32_t unit, int32_t character) {
    HeldUnit held;
    if (!hold_unit(unit, kStmtWriteSeqFmt, &held)) return kCharError;
    Lub *lub = held.lub;
    status_t st = lub->rec_type == kRecSegmented ? kStatusInconsistentRecordType : kSuccess;
    if (st == kSuccess && (lub->flags1 & f1::kReadOnly)) st = kStatusWriteToReadonly;
    if (st == kSuccess) st = for_lub_flush_pending(lub, kStmtWriteSeqFmt);
    // Read-ahead goes: the character lands where the program has read to.
    if (st == kSuccess && (lub->flags1 & f1::kReadBufferValid)) st = for__reposition(lub, 0);
    SharedFile *sf = lub->console;
    if (st == kSuccess && sf != nullptr && sf->line_open) st = for__end_open_line(lub, false);
    if (st == kSuccess) {
        char bytes[2];
        const uint32_t n = encode_char(lub, static_cast<char>(character), bytes);
        st = for__write_bytes(lub, bytes, n);
        if (st == kSuccess) st = for__truncate_if_asked(lub);
        // The console shows a character at once, not at the next record.
        if (st == kSuccess && !(lub->flags1 & f1::kSeekable)) st = for__flush_output(lub);
    }
    if (st == kSuccess) return 0;
    store_port_error(st, 0);
    return kCharError;
}

// ------------------------------------------------- handle and position --

int32_t get_handle(int32_t unit, char *name, int32_t *length) {
    HeldUnit held;
    if (!hold_unit(unit, kStmtGetHandle, &held)) return kCharError;
    const Lub *lub = held.lub;
    if (name != nullptr && length != nullptr && lub->file_name != nullptr && lub->file_name_len < *length) {
        std::memcpy(name, lub->file_name, lub->file_name_len);
        name[lub->file_name_len] = '\0';
        *length = lub->file_name_len;
    }
    return lub->os_handle;
}

// The logical position: the file pointer less the bytes read ahead, after
// the output still in the write-behind block is written out.
bool logical_position(Lub *lub, int64_t *position) {
    if (for__flush_output(lub) != kSuccess) return false;
    int64_t here = 0;
    if (!platform::set_file_pointer(lub->os_handle, 0, platform::SeekFrom::Current, &here)) {
        lub->os_error = platform::last_error();
        return false;
    }
    if (lub->flags1 & f1::kReadBufferValid) here -= is_stream(lub) ? unread_count(lub) : lub->rd_avail;
    *position = here;
    return true;
}

int32_t current_position(int32_t unit) {
    HeldUnit held;
    if (!hold_unit(unit, kStmtPosition, &held)) return kCharError;
    int64_t position = 0;
    // A position a 32-bit result cannot hold is refused, not wrapped.
    if (!logical_position(held.lub, &position) || position > INT32_MAX) {
        store_port_error(kStatusSeekRequired, 0);
        return kCharError;
    }
    return static_cast<int32_t>(position);
}

int32_t seek(int32_t unit, int32_t offset, int32_t origin) {
    if (origin < 0 || origin > 2) {
        store_port_error(kStatusInvalidArgument, 0);
        return kCharError;
    }
    HeldUnit held;
    if (!hold_unit(unit, kStmtSeek, &held)) return kCharError;
    Lub *lub = held.lub;
    status_t st = settle_owed_marker(lub);
    if (st == kSuccess) st = for__flush_output(lub);
    if (st != kSuccess) {
        store_port_error(st, 0);
        return kCharError;
    }
    if (offset != 0 || origin != 1) {
        // Relative moves count from the logical position, not from the end
        // of the read-ahead.
        int64_t distance = offset;
        if (origin == 1 && (lub->flags1 & f1::kReadBufferValid))
            distance -= is_stream(lub) ? unread_count(lub) : lub->rd_avail;
        int64_t now = 0;
        if (!platform::set_file_pointer(lub->os_handle, distance, static_cast<platform::SeekFrom>(origin), &now)) {
            lub->os_error = platform::last_error();
            store_port_error(kStatusSeekRequired, 0);
            return kCharError;
        }
        lub->next_rec = nullptr;
        lub->rd_avail = 0;
        lub->flags1 &= ~f1::kReadBufferValid;
        lub->rec_pos = lub->rec_start = lub->rec_end = lub->rec_buf;
        lub->file_position = now;
        const bool direct = (lub->flags1 & f1::kDirect) != 0;
        lub->rec_number = direct && lub->recl_bytes != 0 ? static_cast<int32_t>(now / lub->recl_bytes) : kRecordUndefined;
    } else if (!(lub->flags1 & f1::kDirect)) {
        lub->rec_number = kRecordUndefined;
    }
    lub->flags2 &= ~f2::kRecordInProgress;
    if (!((lub->flags2 & f2::kCompatRecordFormat) && (lub->flags1 & f1::kDirect)))
        lub->flags1 |= f1::kTruncateAfterWrite;
    return 0;
}

// --------------------------------------------- the portability routines --

bool end_line_of(int32_t unit) {
    Lub *lub = nullptr;
    if (for_lub_acquire(unit, &lub, nullptr, kStmtInquire) != kSuccess || lub == nullptr) return false;
    SharedFile *sf = (lub->flags1 & f1::kConnected) ? lub->console : nullptr;
    const bool ended = sf != nullptr && sf->line_open;
    if (ended) for__end_open_line(lub, false);
    for_lub_release(unit);
    return ended;
}

}  // namespace

bool for__commit_unit(int32_t unit) {
    Lub *lub = nullptr;
    if (for_lub_acquire(unit, &lub, nullptr, kStmtFree) != kSuccess || lub == nullptr) return false;
    bool ok = (lub->flags1 & f1::kConnected) != 0;
    if (ok) ok = settle_owed_marker(lub) == kSuccess && for__flush_output(lub) == kSuccess;
    if (ok && platform::get_file_type(lub->os_handle) == platform::kFileTypeDisk)
        ok = platform::flush_file_buffers(lub->os_handle);
    for_lub_release(unit);
    return ok;
}

void for__end_console_line() {
    static constexpr int32_t kConsoleUnits[] = {6, -1};
    for (int32_t unit : kConsoleUnits)
        if (end_line_of(unit)) return;
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t __msportlib_d_readchar(int32_t unit) { return read_char(unit); }
TVKRMD_API int32_t __msportlib_d_writechar(int32_t unit, int32_t character) { return write_char(unit, character); }
TVKRMD_API int32_t __msportlib_d_gethandle(int32_t unit, char *name, int32_t *length) {
    return get_handle(unit, name, length);
}
TVKRMD_API int32_t __msportlib_d_curpos(int32_t unit) { return current_position(unit); }
TVKRMD_API int32_t __msportlib_d_fseek(int32_t unit, int32_t offset, int32_t origin) {
    return seek(unit, offset, origin);
}
