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

// Reads record rec_number of a DIRECT unit into rec_buf: rec_pos = rec_start
// = rec_buf, rec_end = rec_buf + recl_bytes (less the CR LF of the
// compatibility format). Errors: 36 (no such record), 39, 25 (rec_number < 1).
status_t for__get_direct(Lub *lub);

// Drops read-ahead before a write: on a seekable unit the file pointer
// moves by offset minus the bytes still unread, so that it lands on the end
// of the current record (STREAM: on rec_pos) plus offset. Errors: 38.
status_t for__reposition(Lub *lub, int64_t offset);

// One raw read of the handle: exactly one platform call. Returns 0 or -1
// and stores the count read; on -1 the caller saves platform::last_error()
// in os_error.
int32_t for__read_os(platform::handle_t handle, void *buffer, uint32_t size, uint32_t *count);

}  // namespace tvkrmd::rtl
