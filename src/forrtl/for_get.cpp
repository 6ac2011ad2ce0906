// Input side of the record layer: reads the next sequential record of every
// record type through a read-ahead buffer, reads direct-access records by
// number, and drops read-ahead before a write.
//
// Read-ahead: rec_buf holds rd_avail unread bytes from next_rec on (valid
// while flags1 bit 29 is set). A record that is not wholly buffered has its
// start moved to the front of the buffer and the rest read behind it. Each
// read fills the buffer's whole capacity, which for sequential unformatted
// units on disk files is widened beyond buf_size at the first read, so that
// records of a few bytes do not cost a read per block.
// Record lengths taken from the file are computed in 64 bits and checked
// before any storage is requested, so a corrupt length can neither wrap the
// buffer size nor cause a huge allocation.
#include <cstring>

#include "forrtl/get.hpp"
#include "portlib/vm.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {
namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr uint32_t kMaxRecordLength = 0x7FFFFFFFu;

bool is_formatted(const Lub *lub) { return (lub->flags1 & f1::kFormatted) != 0; }

status_t read_failed(Lub *lub, uint32_t error) {
    lub->os_error = error;
    return kStatusReadError;
}

// Outcome of filling the buffer.
enum class Fill : uint8_t { Ok, End };

// Widens rec_buf to the unit's read-ahead window, keeping every pointer
// into it. Without the memory the unit reads through buf_size as before.
void widen_read_ahead(Lub *lub) {
    char *old_buf = lub->rec_buf;
    void *block = old_buf;
    if (for__resize_vm(lub->rd_window, &block) != kSuccess) {
        lub->rd_window = 0;
        return;
    }
    char *new_buf = static_cast<char *>(block);
    auto move = [&](char *&p) {
        if (p) p = new_buf + (p - old_buf);
    };
    move(lub->rec_pos);
    move(lub->rec_end);
    move(lub->rec_start);
    move(lub->next_rec);
    lub->rec_buf = new_buf;
    lub->rd_capacity = lub->rd_window;
}

// Makes the buffer hold the read-ahead (next_rec, rd_avail) valid: after a
// reposition or at the first read it is empty and starts at rec_buf.
void start_read_ahead(Lub *lub) {
    if (lub->rd_window > for__read_capacity(lub)) widen_read_ahead(lub);
    if (!(lub->flags1 & f1::kReadBufferValid) || !lub->next_rec) {
        lub->next_rec = lub->rec_buf;
        lub->rd_avail = 0;
        lub->flags1 |= f1::kReadBufferValid;
    }
}

// Moves the unread bytes to the front of the buffer.
void compact(Lub *lub) {
    const uint32_t shift = static_cast<uint32_t>(lub->next_rec - lub->rec_buf);
    if (shift == 0) return;
    std::memmove(lub->rec_buf, lub->next_rec, lub->rd_avail);
    lub->file_position += shift;
    lub->next_rec = lub->rec_buf;
}

// Gives buf_size `size` bytes; the widened read-ahead capacity already
// holds them when it is as large, and is never given back.
bool resize_buffer(Lub *lub, uint64_t size) {
    if (size > UINT32_MAX) return false;
    void *block = lub->rec_buf;
    char *old_buf = lub->rec_buf;
    if (size > lub->rd_capacity) {
        if (for__resize_vm(static_cast<uint32_t>(size), &block) != kSuccess) return false;
        lub->rd_capacity = 0;
    }
    lub->rec_buf = static_cast<char *>(block);
    lub->buf_size = static_cast<uint32_t>(size);
    lub->next_rec = lub->rec_buf + (lub->next_rec - old_buf);
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->rec_buf;
    return true;
}

// One read behind the buffered bytes (the unread bytes start at rec_buf),
// of at most `limit` bytes.
status_t read_more(Lub *lub, Fill *fill, uint32_t limit = UINT32_MAX) {
    uint32_t got = 0;
    uint32_t room = for__read_capacity(lub) - lub->rd_avail;
    if (room > limit) room = limit;
    if (for__read_os(lub->os_handle, lub->rec_buf + lub->rd_avail, room, &got) < 0) {
        const uint32_t error = platform::last_error();
        if (error == platform::kErrorHandleEof) {
            *fill = Fill::End;
            return kSuccess;
        }
        if (error == platform::kErrorOperationAborted) platform::yield();
        return read_failed(lub, error);
    }
    *fill = got == 0 ? Fill::End : Fill::Ok;
    lub->rd_avail += got;
    return kSuccess;
}

// Makes at least `need` bytes available from next_rec. `need` must not be
// above the read capacity (the callers grow the buffer or refuse first).
status_t fill_to(Lub *lub, uint64_t need, Fill *fill) {
    *fill = Fill::Ok;
    if (lub->rd_avail >= need) return kSuccess;
    compact(lub);
    while (lub->rd_avail < need) {
        status_t s = read_more(lub, fill);
        if (s || *fill == Fill::End) return s;
    }
    return kSuccess;
}

// The record [data, data + length) followed by `skip` more bytes becomes
// current.
void take_record(Lub *lub, uint32_t lead, uint64_t length, uint32_t trail) {
    char *data = lub->next_rec + lead;
    lub->rec_pos = lub->rec_start = data;
    lub->rec_end = data + length;
    const uint32_t used = static_cast<uint32_t>(lead + length + trail);
    lub->next_rec += used;
    lub->rd_avail -= used;
}

uint32_t load_length32(const char *at, bool big_endian) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t byte = static_cast<unsigned char>(at[i]);
        v |= byte << (big_endian ? 8 * (3 - i) : 8 * i);
    }
    return v;
}

// Bytes the file still holds after what has been read, or -1 when unknown.
int64_t bytes_left_in_file(Lub *lub) {
    if (!(lub->flags1 & f1::kSeekable)) return -1;
    int64_t size = 0;
    int64_t here = 0;
    if (!platform::get_file_size(lub->os_handle, &size) ||
        !platform::set_file_pointer(lub->os_handle, 0, platform::SeekFrom::Current, &here))
        return -1;
    return size > here ? size - here : 0;
}

status_t end_or_truncated(Lub *lub) { return lub->rd_avail == 0 ? kStatusEndOfFileDuringRead : read_failed(lub, 0); }

status_t get_fixed(Lub *lub) {
    const uint32_t n = lub->recl_bytes;
    if (n > lub->buf_size) return kStatusInputRecordTooLong;
    Fill fill;
    status_t s = fill_to(lub, n, &fill);
    if (s) return s;
    if (fill == Fill::End) return end_or_truncated(lub);
    take_record(lub, 0, n, 0);
    if ((lub->flags2 & f2::kCompatRecordFormat) && is_formatted(lub) && (lub->flags1 & f1::kDirect) &&
        n >= 2)
        lub->rec_end -= 2;
    return kSuccess;
}

status_t get_variable(Lub *lub) {
    Fill fill;
    status_t s = fill_to(lub, 4, &fill);
    if (s) return s;
    if (fill == Fill::End) return end_or_truncated(lub);
    const uint32_t length = load_length32(lub->next_rec, (lub->flags2 & f2::kBigEndian) != 0);
    // A length with the sign bit set cannot have been written by this
    // library; it is a corrupt file, not a request for 2 GB or more.
    if (length > kMaxRecordLength) return read_failed(lub, 0);
    const uint64_t total = uint64_t(length) + 8;
    if (total > for__read_capacity(lub)) {
        const int64_t left = bytes_left_in_file(lub);
        if (left >= 0 && total > uint64_t(lub->rd_avail) + uint64_t(left)) return read_failed(lub, 0);
        compact(lub);
        if (!resize_buffer(lub, total)) return kStatusInputRecordTooLong;
    }
    s = fill_to(lub, total, &fill);
    if (s) return s;
    if (fill == Fill::End) return read_failed(lub, 0);
    // A trailer that disagrees with the prefix is a damaged file: reading
    // on would take the wrong bytes for the next record.
    if (load_length32(lub->next_rec + 4 + length, (lub->flags2 & f2::kBigEndian) != 0) != length)
        return read_failed(lub, 0);
    take_record(lub, 4, length, 4);
    return kSuccess;
}

// A VARIABLE record longer than the buffer, once its prefix is buffered:
// the buffered data bytes become current and the rest stays in the file.
status_t get_variable_part(Lub *lub, uint32_t length, uint32_t *in_file) {
    const int64_t left = bytes_left_in_file(lub);
    if (left >= 0 && uint64_t(length) + 8 > uint64_t(lub->rd_avail) + uint64_t(left)) return read_failed(lub, 0);
    const uint32_t buffered = lub->rd_avail - 4;
    const uint32_t data = buffered < length ? buffered : length;
    take_record(lub, 4, data, 0);
    *in_file = length - data;
    return kSuccess;
}

status_t get_segment(Lub *lub) {
    Fill fill;
    status_t s = fill_to(lub, 2, &fill);
    if (s) return s;
    if (fill == Fill::End) return end_or_truncated(lub);
    const uint32_t length = static_cast<unsigned char>(lub->next_rec[0]) |
                            uint32_t(static_cast<unsigned char>(lub->next_rec[1])) << 8;
    const uint64_t total = 2 + uint64_t(length) + (length & 1);
    if (total > lub->buf_size) return kStatusInputRecordTooLong;
    s = fill_to(lub, total, &fill);
    if (s) return s;
    if (fill == Fill::End) return read_failed(lub, 0);
    take_record(lub, 2, length, length & 1);
    return kSuccess;
}

status_t get_stream(Lub *lub, bool was_buffered) {
    if (was_buffered && lub->rec_pos < lub->rec_end) return kSuccess;  // data read last time is still unread
    lub->next_rec += lub->rd_avail;
    lub->rd_avail = 0;
    compact(lub);
    Fill fill;
    status_t s = read_more(lub, &fill);
    if (s) return s;
    if (fill == Fill::End) return kStatusEndOfFileDuringRead;
    take_record(lub, 0, lub->rd_avail, 0);
    return kSuccess;
}

// STREAM_LF / STREAM_CR: a record ends at its terminator; without one the
// buffer is refilled, and doubled when full.
status_t get_line(Lub *lub) {
    const char terminator = lub->rec_type == kRecStreamLf ? '\n' : '\r';
    if (terminator == '\r' && lub->carriage == kCarriageList) {
        // LIST output ends STREAM_CR records with CR LF: the LF belongs to
        // the terminator of the record before, not to this record's data.
        Fill fill;
        status_t s = fill_to(lub, 1, &fill);
        if (s) return s;
        if (fill == Fill::End) return kStatusEndOfFileDuringRead;
        if (*lub->next_rec == '\n') {
            ++lub->next_rec;
            --lub->rd_avail;
        }
    }
    uint32_t scanned = 0;
    for (;;) {
        const void *hit = std::memchr(lub->next_rec + scanned, terminator, lub->rd_avail - scanned);
        if (hit) {
            const uint32_t length = static_cast<uint32_t>(static_cast<const char *>(hit) - lub->next_rec);
            take_record(lub, 0, length, 1);
            if (terminator == '\n' && lub->rec_end > lub->rec_pos && lub->rec_end[-1] == '\r') --lub->rec_end;
            return kSuccess;
        }
        scanned = lub->rd_avail;
        compact(lub);
        if (lub->rd_avail >= for__read_capacity(lub) && !resize_buffer(lub, uint64_t(lub->rd_avail) * 2))
            return kStatusInputRecordTooLong;
        Fill fill;
        status_t s = read_more(lub, &fill);
        if (s) return s;
        if (fill == Fill::End) {
            if (lub->rd_avail == 0) return kStatusEndOfFileDuringRead;
            take_record(lub, 0, lub->rd_avail, 0);  // the last line lacks its terminator
            return kSuccess;
        }
    }
}

// A record holding just Ctrl-Z is an end-of-file record.
bool is_end_of_file_record(const Lub *lub) {
    if (lub->rec_end - lub->rec_pos != 1 || static_cast<unsigned char>(*lub->rec_pos) != kCtrlZ) return false;
    if (lub->rec_type == kRecSegmented) return true;
    if (is_formatted(lub)) return !(lub->flags1 & f1::kCtzNotEof);
    return lub->rec_type == kRecVariableDefault;
}

// Before terminal input the line left open by FORTRAN output is ended.
status_t settle_line_for_input(Lub *lub) {
    SharedFile *sf = lub->console;
    if (!is_formatted(lub) || !sf) return kSuccess;
    // Without an open line there is nothing to end: the call is saved.
    status_t s = sf->line_open ? for__end_open_line(lub, false) : kSuccess;
    sf->prompt_pending = 0;
    sf->after_text = 0;
    return s;
}

status_t write_owed_end_marker(Lub *lub) {
    if (!(lub->flags3 & f3::kEndMarkerOwed)) return kSuccess;
    lub->flags3 &= ~f3::kEndMarkerOwed;
    const char marker = static_cast<char>(0x82);
    return for__write_bytes(lub, &marker, 1);
}

}  // namespace

uint32_t for__read_ahead_window(uint32_t blocksize, uint32_t buf_size) {
    if (blocksize == 0) return 0;
    const uint64_t window = (uint64_t(kReadAheadSize) + blocksize - 1) / blocksize * blocksize;
    return window > buf_size && window <= 0x7FFFFFFFu ? static_cast<uint32_t>(window) : 0;
}

int32_t for__read_os(platform::handle_t handle, void *buffer, uint32_t size, uint32_t *count) {
    *count = 0;
    return platform::read_file(handle, buffer, size, count) ? 0 : -1;
}

status_t for__get_record(Lub *lub) {
    status_t s = write_owed_end_marker(lub);
    if (!s && lub->wb_used != 0) s = for__flush_output(lub);
    if (s) return s;
    s = settle_line_for_input(lub);
    if (s) return s;
    const bool was_buffered = (lub->flags1 & f1::kReadBufferValid) && lub->next_rec;
    start_read_ahead(lub);
    switch (lub->rec_type) {
    case kRecFixed: s = get_fixed(lub); break;
    case kRecVariable:
    case kRecVariableDefault: s = get_variable(lub); break;
    case kRecSegmented: s = get_segment(lub); break;
    case kRecStreamLf:
    case kRecStreamCr: s = get_line(lub); break;
    default: s = get_stream(lub, was_buffered); break;
    }
    if (s) return s;
    if (is_end_of_file_record(lub)) {
        ++lub->rec_number;
        return kStatusEndOfFileDuringRead;
    }
    return kSuccess;
}

status_t for__get_long_record(Lub *lub, uint32_t *length, uint32_t *in_file) {
    *in_file = 0;
    if (lub->rec_type != kRecVariable && lub->rec_type != kRecVariableDefault) {
        status_t s = for__get_record(lub);
        *length = static_cast<uint32_t>(lub->rec_end - lub->rec_pos);
        return s;
    }
    status_t s = write_owed_end_marker(lub);
    if (!s && lub->wb_used != 0) s = for__flush_output(lub);
    if (s) return s;
    start_read_ahead(lub);
    Fill fill;
    s = fill_to(lub, 4, &fill);
    if (s) return s;
    if (fill == Fill::End) return end_or_truncated(lub);
    const uint32_t n = load_length32(lub->next_rec, (lub->flags2 & f2::kBigEndian) != 0);
    if (n > kMaxRecordLength) return read_failed(lub, 0);
    *length = n;
    // A record the buffer can hold, or whose data it holds already (only
    // part of the trailer is missing), is taken whole; a longer one is
    // read in parts, and its first part never reaches its last data byte,
    // so that the rest of it, and the trailer, are always still to come.
    if (uint64_t(n) + 8 <= for__read_capacity(lub) || uint64_t(lub->rd_avail) >= uint64_t(n) + 4) {
        s = get_variable(lub);
        if (s) return s;
        if (is_end_of_file_record(lub)) {
            ++lub->rec_number;
            return kStatusEndOfFileDuringRead;
        }
        return kSuccess;
    }
    compact(lub);
    if (lub->rd_avail < n + 3) {
        s = read_more(lub, &fill, n + 3 - lub->rd_avail);
        if (s) return s;
    }
    return get_variable_part(lub, n, in_file);
}

// Reads `count` bytes of the file straight into `to`, behind everything
// the buffer held (which must all have been taken: rd_avail is 0). The
// buffer is left empty at the new file position.
static status_t read_exact(Lub *lub, char *to, uint32_t count) {
    lub->file_position += lub->next_rec - lub->rec_buf;
    lub->next_rec = lub->rec_buf;
    uint32_t have = 0;
    while (have < count) {
        uint32_t got = 0;
        if (for__read_os(lub->os_handle, to + have, count - have, &got) < 0) {
            const uint32_t error = platform::last_error();
            if (error != platform::kErrorHandleEof) {
                lub->file_position += have;
                return read_failed(lub, error);
            }
            got = 0;
        }
        if (got == 0) {
            lub->file_position += have;
            return read_failed(lub, 0);  // the file ends inside the record
        }
        have += got;
    }
    lub->file_position += have;
    return kSuccess;
}

status_t for__read_record_rest(Lub *lub, void *to, uint32_t count, uint32_t *in_file) {
    if (count > *in_file || lub->rd_avail != 0) return read_failed(lub, 0);
    status_t s = read_exact(lub, static_cast<char *>(to), count);
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->rec_buf;
    if (s) return s;
    *in_file -= count;
    return kSuccess;
}

status_t for__refill_record(Lub *lub, uint32_t *in_file) {
    if (lub->rd_avail != 0) return read_failed(lub, 0);
    const uint32_t capacity = for__read_capacity(lub);
    const uint32_t count = *in_file < capacity ? *in_file : capacity;
    status_t s = read_exact(lub, lub->rec_buf, count);
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    lub->rec_end = lub->rec_buf + (s ? 0 : count);
    lub->next_rec = lub->rec_end;
    if (s) return s;
    *in_file -= count;
    return kSuccess;
}

status_t for__read_stream(Lub *lub, void *to, uint32_t count, uint32_t *got) {
    *got = 0;
    if (lub->rd_avail != 0) return read_failed(lub, 0);
    lub->file_position += lub->next_rec - lub->rec_buf;
    lub->next_rec = lub->rec_buf;
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->rec_buf;
    char *at = static_cast<char *>(to);
    while (*got < count) {
        uint32_t n = 0;
        if (for__read_os(lub->os_handle, at + *got, count - *got, &n) < 0) {
            const uint32_t error = platform::last_error();
            if (error != platform::kErrorHandleEof) {
                lub->file_position += *got;
                return read_failed(lub, error);
            }
            n = 0;
        }
        if (n == 0) break;
        *got += n;
    }
    lub->file_position += *got;
    return kSuccess;
}

status_t for__end_long_record(Lub *lub, uint32_t length, uint32_t in_file) {
    if (in_file != 0) {
        if (lub->rd_avail != 0) return read_failed(lub, 0);
        lub->file_position += lub->next_rec - lub->rec_buf;
        lub->next_rec = lub->rec_buf;
        int64_t now = 0;
        if (!(lub->flags1 & f1::kSeekable)) {
            while (in_file != 0) {
                uint32_t part = in_file < lub->buf_size ? in_file : lub->buf_size;
                if (status_t s = read_exact(lub, lub->rec_buf, part)) return s;
                in_file -= part;
            }
        } else if (!platform::set_file_pointer(lub->os_handle, in_file, platform::SeekFrom::Current, &now)) {
            return read_failed(lub, platform::last_error());
        } else {
            lub->file_position = now;
        }
    }
    Fill fill;
    status_t s = fill_to(lub, 4, &fill);
    if (s) return s;
    if (fill == Fill::End) return read_failed(lub, 0);
    if (load_length32(lub->next_rec, (lub->flags2 & f2::kBigEndian) != 0) != length) return read_failed(lub, 0);
    lub->next_rec += 4;
    lub->rd_avail -= 4;
    lub->rec_pos = lub->rec_end = lub->rec_start = lub->next_rec;
    return kSuccess;
}

status_t for__get_direct(Lub *lub) {
    if (lub->rec_number < 1) return kStatusRecordNumberOutOfRange;
    if (lub->recl_bytes > lub->buf_size) return kStatusInputRecordTooLong;
    if (status_t s = for__flush_output(lub)) return s;
    // The read replaces the buffer's content: no read-ahead survives it.
    lub->rd_avail = 0;
    lub->next_rec = nullptr;
    lub->flags1 &= ~f1::kReadBufferValid;
    const int64_t offset = int64_t(lub->rec_number - 1) * int64_t(lub->recl_bytes);
    if (!platform::set_file_pointer(lub->os_handle, offset, platform::SeekFrom::Begin, nullptr))
        return read_failed(lub, platform::last_error());
    lub->file_position = offset;
    uint32_t have = 0;
    while (have < lub->recl_bytes) {
        uint32_t got = 0;
        if (for__read_os(lub->os_handle, lub->rec_buf + have, lub->recl_bytes - have, &got) < 0) {
            const uint32_t error = platform::last_error();
            if (error != platform::kErrorHandleEof) return read_failed(lub, error);
            got = 0;
        }
        if (got == 0) break;
        have += got;
    }
    lub->file_position = offset + have;
    if (have == 0) return kStatusNonexistentRecord;
    // A record cut short by the end of the file reads as padded.
    std::memset(lub->rec_buf + have, is_formatted(lub) ? ' ' : 0, lub->recl_bytes - have);
    const unsigned char first = static_cast<unsigned char>(lub->rec_buf[0]);
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && (first == 0 || first == 64))
        return kStatusNonexistentRecord;
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    lub->rec_end = lub->rec_buf + lub->recl_bytes;
    if ((lub->flags2 & f2::kCompatRecordFormat) && is_formatted(lub) && lub->recl_bytes >= 2) lub->rec_end -= 2;
    return kSuccess;
}

status_t for__reposition(Lub *lub, int64_t offset) {
    // A FORTRAN line this unit left open on a disk file is ended before the
    // file pointer moves; written later it would land inside the file.
    SharedFile *sf = lub->console;
    if (sf && sf->line_owner == lub && (sf->line_open || sf->prompt_pending) && (lub->flags1 & f1::kSeekable)) {
        status_t s = for__end_open_line(lub, true);
        if (s) return s;
    }
    if (status_t s = for__flush_output(lub)) return s;
    const bool buffered = (lub->flags1 & f1::kReadBufferValid) != 0;
    if (!buffered && offset == 0) return kSuccess;
    uint32_t unread = lub->rd_avail;
    if (buffered && lub->rec_type == kRecStream && lub->rec_end > lub->rec_pos)
        unread = static_cast<uint32_t>(lub->rec_end - lub->rec_pos);
    if (!buffered) unread = 0;
    if (lub->flags1 & f1::kSeekable) {
        int64_t now = 0;
        if (!platform::set_file_pointer(lub->os_handle, offset - int64_t(unread), platform::SeekFrom::Current, &now)) {
            lub->os_error = platform::last_error();
            return kStatusWriteError;
        }
        lub->file_position = now;
    }
    lub->next_rec = nullptr;
    lub->rd_avail = 0;
    lub->flags1 &= ~f1::kReadBufferValid;
    lub->rec_pos = lub->rec_end = lub->rec_buf;
    return kSuccess;
}

}  // namespace tvkrmd::rtl
