// The record layer, input side (for_get.cpp): reads the next sequential
// record of every record type, reads direct-access records and drops
// read-ahead before a write. The buffer conventions are in put.hpp, the
// output side.
#pragma once
#include <cstdint>

#include "forrtl/put.hpp"

namespace tvkrmd::rtl {

// Makes the next sequential input record current. Errors: 24 (end of file,
// also a Ctrl-Z end-of-file record, which counts in rec_number), 39 (read
// failure, truncated or impossible record), 22 (record too long), 38 (the
// owed line feed could not be written).
status_t for__get_record(Lub *lub);

// Unformatted sequential input, where a VARIABLE record may be longer than
// the buffer: as for__get_record, and *length is the record's data length.
// A VARIABLE record that does not fit the buffer is not brought in whole:
// its buffered first bytes are current (rec_pos..rec_end) and *in_file
// counts the data bytes still in the file; the three functions below take
// them and finish the record. The prefix and the file size are checked
// before anything is read: a length beyond the file is error 39.
status_t for__get_long_record(Lub *lub, uint32_t *length, uint32_t *in_file);
// Reads `count` of the *in_file bytes straight into `to` (the current
// buffered bytes must have been taken). Error 39 (truncated file).
status_t for__read_record_rest(Lub *lub, void *to, uint32_t count, uint32_t *in_file);
// Reads the next buffer-full of the *in_file bytes into the buffer and
// makes it current.
status_t for__refill_record(Lub *lub, uint32_t *in_file);
// Skips the in_file bytes not taken and checks the record's trailer against
// its prefix (39 when they disagree); the next record follows.
status_t for__end_long_record(Lub *lub, uint32_t length, uint32_t in_file);

// STREAM input straight into a variable, once the buffered bytes have been
// taken: reads up to `count` bytes, fewer (*got) only at the end of the
// file.
status_t for__read_stream(Lub *lub, void *to, uint32_t count, uint32_t *got);

// Reads record rec_number of a DIRECT unit into rec_buf: rec_pos = rec_start
// = rec_buf, rec_end = rec_buf + recl_bytes (less the CR LF of the
// compatibility format). Errors: 36 (no such record), 39, 25 (rec_number < 1).
status_t for__get_direct(Lub *lub);

// Drops read-ahead before a write: on a seekable unit the file pointer
// moves by offset minus the bytes still unread, so that it lands on the end
// of the current record (STREAM: on rec_pos) plus offset. Errors: 38.
status_t for__reposition(Lub *lub, int64_t offset);

// Read-ahead window of sequential unformatted units on disk files opened by
// name (not SHARED): whole blocks of at least this many bytes, so a file of
// small records costs few reads. Set at OPEN, taken at the first read.
inline constexpr uint32_t kReadAheadSize = 128 * 1024;
// The window OPEN gives a unit whose blocks are `blocksize` bytes and whose
// buffer is buf_size bytes: 0 when the buffer is as large already.
uint32_t for__read_ahead_window(uint32_t blocksize, uint32_t buf_size);
// Bytes the read-ahead may fill: rd_capacity once widened, else buf_size.
inline uint32_t for__read_capacity(const Lub *lub) {
    return lub->rd_capacity > lub->buf_size ? lub->rd_capacity : lub->buf_size;
}

// One raw read of the handle: exactly one platform call. Returns 0 or -1
// and stores the count read; on -1 the caller saves platform::last_error()
// in os_error.
int32_t for__read_os(platform::handle_t handle, void *buffer, uint32_t size, uint32_t *count);

}  // namespace tvkrmd::rtl
