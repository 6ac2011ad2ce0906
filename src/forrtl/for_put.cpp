// Output side of the record layer: lays out the record buffer, frames a
// finished record by record type and carriage control and writes it with a
// single raw write, keeps the carriage-control line state of the shared file
// record, writes direct-access records and grows the output buffer.
//
// Framing is done in place: the record's data sit in rec_buf after room for
// a length word (VARIABLE, SEGMENTED) and, with FORTRAN carriage control,
// after a 5-byte area that receives the control prefix; suffixes (CR, LF,
// CR LF, the VARIABLE trailer, the SEGMENTED pad byte) are appended after
// the data. Prefix, data and suffix are then one contiguous range.
#include <cstring>

#include "forrtl/get.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {
namespace {

constexpr char kLf = 10;
constexpr char kCr = 13;
constexpr uint32_t kCarriageArea = 5;  // bytes reserved for the FORTRAN prefix
constexpr uint32_t kGrowStep = 512;
constexpr uint32_t kFramingTail = 8;   // room kept after rec_end for suffixes and trailers

OsWriteObserver g_write_observer = nullptr;

bool is_formatted(const Lub *lub) { return (lub->flags1 & f1::kFormatted) != 0; }
bool is_variable(uint8_t type) { return type == kRecVariable || type == kRecVariableDefault; }
bool is_stream_terminated(uint8_t type) { return type == kRecStreamLf || type == kRecStreamCr; }

// FIXED records of a FORMATTED DIRECT unit in the compatibility record
// format carry CR LF in their last two bytes.
bool compat_fixed(const Lub *lub) {
    return lub->rec_type == kRecFixed && (lub->flags2 & f2::kCompatRecordFormat) && is_formatted(lub) &&
           (lub->flags1 & f1::kDirect);
}

// Only a standard handle needs the look-up (a system call): a record for a
// file never pays for it.
bool writes_to_stdout(const Lub *lub) {
    return platform::is_std_handle(lub->os_handle) &&
           lub->os_handle == platform::get_std_handle(platform::StdStream::Output);
}

// Bytes of framing in front of the data area: the VARIABLE length word, or
// the SEGMENTED length (its control word belongs to the segment's data).
uint32_t frame_head(uint8_t type) {
    if (is_variable(type)) return 4;
    if (type == kRecSegmented) return 2;
    return 0;
}

void store_length32(char *at, uint32_t value, bool big_endian) {
    for (int i = 0; i < 4; ++i) {
        int shift = big_endian ? 8 * (3 - i) : 8 * i;
        at[i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

void rebase(Lub *lub, char *old_buf, char *new_buf) {
    auto move = [&](char *&p) {
        if (p) p = new_buf + (p - old_buf);
    };
    move(lub->rec_pos);
    move(lub->rec_end);
    move(lub->rec_start);
    move(lub->next_rec);
}

// Resizes rec_buf to `size` bytes, keeping every pointer into it valid.
bool resize_buffer(Lub *lub, uint64_t size) {
    if (size > UINT32_MAX) return false;
    // A buffer widened for read-ahead may hold the size already.
    if (size <= lub->rd_capacity) {
        lub->buf_size = static_cast<uint32_t>(size);
        return true;
    }
    void *block = lub->rec_buf;
    char *old_buf = lub->rec_buf;
    if (for__resize_vm(static_cast<uint32_t>(size), &block) != kSuccess) return false;
    lub->rec_buf = static_cast<char *>(block);
    lub->buf_size = static_cast<uint32_t>(size);
    lub->rd_capacity = 0;
    rebase(lub, old_buf, lub->rec_buf);
    return true;
}

// Makes the buffer hold `needed` bytes: 512 more bytes (or the shortfall,
// when larger), failing that exactly what is needed.
bool ensure_capacity(Lub *lub, uint64_t needed) {
    if (needed <= lub->buf_size) return true;
    uint64_t shortfall = needed - lub->buf_size;
    uint64_t step = shortfall > kGrowStep ? shortfall : kGrowStep;
    return resize_buffer(lub, lub->buf_size + step) || resize_buffer(lub, needed);
}

status_t write_failed(Lub *lub) {
    lub->os_error = platform::last_error();
    return kStatusWriteError;
}

// Writes bytes of the unit's file: through the write-behind block when the
// unit has one, else at once with one raw write.
status_t emit(Lub *lub, const char *bytes, uint32_t count) {
    if (lub->wb_capacity == 0) return for__write_os(lub->os_handle, bytes, count) < 0 ? write_failed(lub) : kSuccess;
    if (lub->wb_used + uint64_t(count) > lub->wb_capacity) {
        if (status_t s = for__flush_output(lub)) return s;
    }
    if (!lub->wb_buf && count < lub->wb_capacity) {
        // Without storage for the block, records are written one by one.
        if (get_vm(lub->wb_capacity, &lub->wb_buf) != kSuccess) lub->wb_capacity = 0;
    }
    if (lub->wb_capacity == 0 || count >= lub->wb_capacity)
        return for__write_os(lub->os_handle, bytes, count) < 0 ? write_failed(lub) : kSuccess;
    std::memcpy(lub->wb_buf + lub->wb_used, bytes, count);
    lub->wb_used += count;
    return kSuccess;
}

// What FORTRAN carriage control does around one record.
enum class LineAfter : uint8_t { Open, Prompt, AfterText };

struct CarriagePlan {
    const char *prefix;
    bool cr_suffix;
    bool keep_control;  // the control character is written as data
    LineAfter after;
};

const char *prefix_for(char control, bool open, bool compat) {
    switch (control) {
    case '0': return open ? (compat ? "\n\r\n" : "\n\n") : (compat ? "\r\n" : "\n");
    case '1': return compat ? (open ? "\n\f\r \r" : "\f\r \r") : "\f";
    case '+':
    case '\0': return "";
    default: return open ? "\n" : "";  // blank, '$' and every other character
    }
}

// The FORTRAN table, with the terminal variant for standard-conforming
// units on the standard output: a deferred record gets no CR and leaves
// text on the screen (after_text); the record after such text continues
// the screen line instead of starting a new one.
CarriagePlan fortran_plan(const Lub *lub, char control) {
    const SharedFile *sf = lub->console;
    const bool compat = (lub->flags2 & f2::kCompatRecordFormat) != 0;
    const bool terminal = sf && (lub->flags2 & f2::kStandardMode) && writes_to_stdout(lub);
    const bool deferred = terminal && sf->deferred && sf->deferred_owner == lub;
    const bool after_text = terminal && sf->after_text && !deferred;
    bool open = sf && (sf->line_open || sf->prompt_pending);
    const bool prompt = control == '$' || control == '\0';

    CarriagePlan plan{prefix_for(control, open || after_text, compat), !prompt, false,
                      prompt ? LineAfter::Prompt : LineAfter::Open};
    if (deferred) {
        plan.prefix = prefix_for(control, open, compat);
        plan.cr_suffix = false;
        plan.after = LineAfter::AfterText;
    } else if (after_text) {
        if (control == '+') {
            plan.prefix = "\r";
        } else if (control != '0' && control != '1' && !prompt) {
            plan.prefix = "";
            plan.keep_control = compat;
        }
    }
    return plan;
}

void apply_line_after(Lub *lub, LineAfter after) {
    SharedFile *sf = lub->console;
    if (!sf) return;
    sf->line_owner = lub;
    sf->line_open = after == LineAfter::Open;
    sf->prompt_pending = after == LineAfter::Prompt;
    sf->after_text = after == LineAfter::AfterText;
}

// The record as a contiguous range of rec_buf, as offsets (the buffer may
// move while suffixes are made room for).
struct Frame {
    uint32_t begin;  // first byte of the content (prefix or data)
    uint32_t end;    // one past the data
    char suffix[3];
    uint32_t suffix_len;
    bool fortran;
    CarriagePlan plan;
};

void add_suffix(Frame &f, const char *bytes) {
    for (; *bytes; ++bytes) f.suffix[f.suffix_len++] = *bytes;
}

// FIXED: pads the record to its length (blanks for formatted units, zero
// bytes otherwise), leaving room for the line terminator of the carriage
// control; the compatibility format puts CR LF in the last two bytes.
uint32_t pad_fixed(Lub *lub, uint32_t len) {
    uint32_t limit = lub->recl_bytes;
    const bool compat = compat_fixed(lub);
    if (compat)
        limit = limit >= 2 ? limit - 2 : 0;
    else if (lub->carriage != kCarriageNone && limit > 0)
        limit -= 1;
    if (limit > lub->buf_size) limit = lub->buf_size;
    if (len < limit) {
        std::memset(lub->rec_buf + len, is_formatted(lub) ? ' ' : 0, limit - len);
        len = limit;
    }
    return len;
}

// Writes the LF that an open line owes before a LIST record.
status_t settle_line_for_list(Lub *lub) {
    SharedFile *sf = lub->console;
    if (!sf || !(sf->line_open || sf->prompt_pending)) return kSuccess;
    if (!(sf->after_text && writes_to_stdout(lub))) {
        const char lf = kLf;
        if (status_t s = emit(lub, &lf, 1)) return s;
        lub->flags1 &= ~f1::kNoWriteSinceEof;
        lub->file_position += 1;
    }
    // Both marks are settled by that LF; a prompt left pending would give
    // every later LIST record an extra empty line.
    sf->line_open = 0;
    sf->prompt_pending = 0;
    return kSuccess;
}

// Decides prefix and suffixes and places the prefix in the reserved area.
status_t build_frame(Lub *lub, uint32_t len, Frame &f, bool deferred) {
    const uint8_t type = lub->rec_type;
    const uint32_t head = frame_head(type);
    f = Frame{head, len, {}, 0, false, {}};
    if (lub->carriage == kCarriageFortran && !compat_fixed(lub)) {
        const uint32_t control_at = head + kCarriageArea;
        const char control = len > control_at ? lub->rec_buf[control_at] : ' ';
        f.fortran = true;
        f.plan = fortran_plan(lub, control);
        const uint32_t data = f.plan.keep_control ? control_at : control_at + 1;
        if (f.end < data) f.end = data;
        const uint32_t prefix_len = static_cast<uint32_t>(std::strlen(f.plan.prefix));
        f.begin = data - prefix_len;
        std::memcpy(lub->rec_buf + f.begin, f.plan.prefix, prefix_len);
        if (f.plan.cr_suffix) add_suffix(f, "\r");
        return kSuccess;
    }
    const bool fixup = (lub->flags2 & f2::kPromptFixup) != 0;
    const bool terminate = !fixup && !deferred;
    if (compat_fixed(lub) && lub->carriage != kCarriageFortran) add_suffix(f, "\r\n");
    if (type == kRecStreamLf && terminate) add_suffix(f, "\r\n");
    if (type == kRecStreamCr && terminate) add_suffix(f, "\r");
    if (lub->carriage == kCarriageList) {
        status_t s = settle_line_for_list(lub);
        if (s) return s;
        if (!compat_fixed(lub) && type != kRecStreamLf && terminate) add_suffix(f, "\n");
        lub->flags2 &= ~f2::kPromptFixup;
    }
    return kSuccess;
}

// Appends suffixes and length fields; returns the offset of the first byte
// to write and its count.
status_t finish_frame(Lub *lub, Frame &f, uint32_t *first, uint32_t *count) {
    const uint8_t type = lub->rec_type;
    const uint64_t content = uint64_t(f.end - f.begin) + f.suffix_len;
    uint64_t tail = f.suffix_len;
    if (is_variable(type)) tail += 4;
    if (type == kRecSegmented) tail += content & 1;
    if (type == kRecSegmented && content > 0xFFFF) return kStatusOutputOverflowsRecord;
    if (!ensure_capacity(lub, uint64_t(f.end) + tail)) return kStatusOutputOverflowsRecord;
    char *buf = lub->rec_buf;
    std::memcpy(buf + f.end, f.suffix, f.suffix_len);
    uint32_t end = f.end + f.suffix_len;
    uint32_t begin = f.begin;
    if (is_variable(type)) {
        const bool big = (lub->flags2 & f2::kBigEndian) != 0;
        begin -= 4;
        store_length32(buf + begin, static_cast<uint32_t>(content), big);
        store_length32(buf + end, static_cast<uint32_t>(content), big);
        end += 4;
    } else if (type == kRecSegmented) {
        begin -= 2;
        buf[begin] = static_cast<char>(content & 0xFF);
        buf[begin + 1] = static_cast<char>(content >> 8);
        if (content & 1) buf[end++] = 0;
    }
    *first = begin;
    *count = end - begin;
    return kSuccess;
}

}  // namespace

status_t for__truncate_if_asked(Lub *lub) {
    if (!(lub->flags1 & f1::kTruncateAfterWrite)) return kSuccess;
    lub->flags1 &= ~f1::kTruncateAfterWrite;
    if (status_t s = for__flush_output(lub)) return s;
    if (!platform::set_end_of_file(lub->os_handle)) return write_failed(lub);
    return kSuccess;
}

status_t for__flush_output(Lub *lub) {
    if (lub->wb_used == 0) return kSuccess;
    const uint32_t count = lub->wb_used;
    lub->wb_used = 0;
    if (for__write_os(lub->os_handle, lub->wb_buf, count) < 0) return write_failed(lub);
    return kSuccess;
}

status_t for__release_output(Lub *lub) {
    status_t s = for__flush_output(lub);
    if (lub->wb_buf) for_deallocate(lub->wb_buf);
    lub->wb_buf = nullptr;
    lub->wb_capacity = 0;
    return s;
}

void for__set_os_write_observer(OsWriteObserver observer) { g_write_observer = observer; }

int32_t for__write_os(platform::handle_t handle, const void *bytes, uint32_t count) {
    if (g_write_observer) g_write_observer(handle, bytes, count);
    uint32_t done = 0;
    if (!platform::write_file(handle, bytes, count, &done)) return -1;
    return static_cast<int32_t>(done);
}

status_t for__write_bytes(Lub *lub, const void *bytes, uint32_t count) {
    if (status_t s = emit(lub, static_cast<const char *>(bytes), count)) return s;
    lub->flags1 &= ~f1::kNoWriteSinceEof;
    lub->file_position += count;
    return kSuccess;
}

status_t for__layout_output(Lub *lub) {
    if (lub->flags1 & f1::kReadBufferValid) {
        status_t s = for__reposition(lub, 0);
        if (s) return s;
    }
    const uint8_t type = lub->rec_type;
    char *buf = lub->rec_buf;
    char *pos = buf;
    char *end = buf + lub->recl_bytes;
    if (is_variable(type)) {
        pos = buf + 4;
        end -= 4;
    } else if (type == kRecSegmented) {
        if (is_formatted(lub)) return kStatusInconsistentRecordType;
        buf[2] = 1;  // control word of a first segment
        buf[3] = 0;
        pos = buf + 4;
    } else if (is_stream_terminated(type)) {
        end -= 1;
    } else if (compat_fixed(lub)) {
        end -= 2;
    }
    if (!compat_fixed(lub)) {
        if (lub->carriage == kCarriageList && !is_stream_terminated(type)) end -= 1;
        if (lub->carriage == kCarriageFortran) {
            if (!is_stream_terminated(type)) end -= 1;
            pos += kCarriageArea;
        }
    }
    if (end < pos) end = pos;
    // A record whose control column is never written counts as blank-controlled.
    if (lub->carriage == kCarriageFortran && !compat_fixed(lub) && pos < buf + lub->buf_size) *pos = ' ';
    lub->rec_pos = pos;
    lub->rec_start = pos;
    lub->rec_end = end;
    lub->rec_hwm = 0;
    return kSuccess;
}

char *for__carriage_char(Lub *lub) { return lub->rec_buf + frame_head(lub->rec_type) + kCarriageArea; }

void for__prompt_fixup(Lub *lub) {
    if (!(lub->flags2 & f2::kPromptFixup) || lub->carriage != kCarriageFortran) return;
    char *control = for__carriage_char(lub);
    if (*control == ' ')
        *control = '$';
    else if (*control == '+')
        *control = '\0';
    lub->flags2 &= ~f2::kPromptFixup;
}

status_t for__put_record(Lub *lub) {
    const uint8_t type = lub->rec_type;
    uint32_t len = lub->rec_hwm ? lub->rec_hwm : static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (len > lub->buf_size) return kStatusOutputOverflowsRecord;
    SharedFile *sf = lub->console;
    const bool to_stdout = writes_to_stdout(lub);
    const bool deferred = sf && sf->deferred && sf->deferred_owner == lub && to_stdout;
    if (type == kRecFixed) len = pad_fixed(lub, len);

    Frame frame;
    status_t s = build_frame(lub, len, frame, deferred);
    if (s) return s;
    uint32_t first = 0;
    uint32_t count = 0;
    s = finish_frame(lub, frame, &first, &count);
    if (s) return s;
    s = emit(lub, lub->rec_buf + first, count);
    if (s) return s;
    lub->flags1 &= ~f1::kNoWriteSinceEof;
    lub->file_position += count;

    if (frame.fortran) {
        apply_line_after(lub, frame.plan.after);
    } else if (sf && to_stdout) {
        sf->after_text = deferred && lub->carriage != kCarriageFortran;
    }
    s = for__truncate_if_asked(lub);
    for__layout_output(lub);
    return s;
}

status_t for__put_direct(Lub *lub) {
    if (lub->rec_number < 1) return kStatusRecordNumberOutOfRange;
    char *buf = lub->rec_buf;
    const uint32_t recl = lub->recl_bytes <= lub->buf_size ? lub->recl_bytes : lub->buf_size;
    char *end = buf + recl;
    char *from = lub->rec_pos;
    if (lub->rec_hwm && buf + lub->rec_hwm > from) from = buf + lub->rec_hwm;
    const bool compat = (lub->flags2 & f2::kCompatRecordFormat) && is_formatted(lub);
    if (from < end) {
        std::memset(from, is_formatted(lub) ? ' ' : 0, static_cast<size_t>(end - from));
        if (lub->carriage == kCarriageList && !compat) end[-1] = kLf;
    }
    if (compat && recl >= 2) {
        end[-2] = kCr;
        end[-1] = kLf;
    }
    const int64_t offset = int64_t(lub->rec_number - 1) * int64_t(lub->recl_bytes);
    if (status_t s = for__flush_output(lub)) return s;
    if (!platform::set_file_pointer(lub->os_handle, offset, platform::SeekFrom::Begin, nullptr))
        return write_failed(lub);
    // A direct write replaces whatever sequential read-ahead the buffer held.
    lub->rd_avail = 0;
    lub->next_rec = nullptr;
    lub->flags1 &= ~f1::kReadBufferValid;
    lub->file_position = offset;
    return for__write_bytes(lub, buf, recl);
}

status_t for__grow_output(Lub *lub, uint32_t needed) {
    // Counted in 64 bits, not as an address: on a 32-bit target rec_pos +
    // needed can pass the end of the address space and wrap below rec_end.
    const int64_t over = int64_t(lub->rec_pos - lub->rec_end) + int64_t(needed);
    if (over <= 0) return kSuccess;
    const uint64_t shortfall = uint64_t(over);
    const uint64_t step = shortfall > kGrowStep ? shortfall : kGrowStep;
    const uint64_t new_end = uint64_t(lub->rec_end - lub->rec_buf) + step;
    if (!ensure_capacity(lub, new_end + kFramingTail)) return kStatusOutputOverflowsRecord;
    lub->rec_end = lub->rec_buf + new_end;
    return kSuccess;
}

status_t for__end_open_line(Lub *lub, bool include_prompt) {
    SharedFile *sf = lub->console;
    if (!sf) return kSuccess;
    status_t s = kSuccess;
    if (sf->line_open || (include_prompt && sf->prompt_pending)) {
        Lub *owner = sf->line_owner ? sf->line_owner : lub;
        const char lf = kLf;
        s = emit(owner, &lf, 1);
        if (s) {
            lub->os_error = owner->os_error;
        } else {
            owner->flags1 &= ~f1::kNoWriteSinceEof;
            owner->file_position += 1;
        }
    }
    sf->line_open = 0;
    if (include_prompt) {
        sf->prompt_pending = 0;
        // A closing unit must not stay recorded as the owner of the line.
        if (sf->line_owner == lub) sf->line_owner = nullptr;
    }
    return s;
}

}  // namespace tvkrmd::rtl
