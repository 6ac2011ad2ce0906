// The record layer, output side (for_put.cpp): lays out a unit's record
// buffer, frames and writes records of every record type and carriage
// control, writes direct-access records and keeps the line state that units
// on one file or terminal share. The input side is get.hpp (for_get.cpp);
// every transfer family goes through the two. The buffer conventions below
// hold for both.
//
// Buffer conventions (all pointers point into rec_buf):
// - Output: rec_pos is the next free byte, rec_end the end of the usable
//   area, rec_start the first data byte. rec_hwm is the high-water mark as
//   a byte offset from rec_buf (0 = none); the record's length is rec_hwm
//   when nonzero, else rec_pos - rec_buf. With FORTRAN carriage control the
//   first 5 bytes of the data area are reserved for the control prefix and
//   the byte after them (for__carriage_char) is the record's control
//   character; the written record never contains that character.
// - Input: rec_pos/rec_start = first data byte of the current record,
//   rec_end = its end (the terminator position), next_rec = the following
//   record, rd_avail = bytes buffered after the current record. flags1 bit
//   29 says that next_rec/rd_avail are valid. file_position is the file
//   offset of rec_buf[0] while bit 29 is set, and the file pointer itself
//   while it is clear (kept up to date by every call of this layer).
// - Every function returns 0 or a status; an OS failure leaves the OS error
//   number in os_error.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Sets rec_pos, rec_start and rec_end for a new output record by record
// type and carriage control, rec_hwm = 0; an unformatted SEGMENTED record
// gets the first-segment control word (1, 0) in bytes 2-3. Read-ahead still
// in the buffer is dropped first (for__reposition(lub, 0)). Formatted
// SEGMENTED: "inconsistent record type" (44).
status_t for__layout_output(Lub *lub);

// The control character of the current FORTRAN-carriage-control output
// record (the byte after the reserved prefix area).
char *for__carriage_char(Lub *lub);

// The prompt fix-up of a record that $ ended (flags2 kPromptFixup), done
// just before the record is written: under FORTRAN carriage control a blank
// control character becomes '$' and '+' becomes NUL, so the record goes out
// as a prompt, without its CR; the flag is then cleared. Under other
// carriage control the flag stays for the framing to see.
void for__prompt_fixup(Lub *lub);

// Frames and writes the current sequential record with ONE write (for
// SEGMENTED: the current segment; the caller sets its control word), then
// truncates the file when flags1 bit 31 asks for it and lays the buffer
// out for the next record. Does not change rec_number.
// Errors: 38 (write, truncate), 66 (buffer cannot hold the framing).
status_t for__put_record(Lub *lub);

// Truncates the file at the current position when flags1 bit 31 asks for
// it (after a physical write) and clears the bit. Error: 38.
status_t for__truncate_if_asked(Lub *lub);

// Pads the current direct-access record to recl_bytes and writes it at
// record rec_number (1-based). Errors: 38. Does not change rec_number.
status_t for__put_direct(Lub *lub);

// Ensures rec_pos + needed <= rec_end for a growing output record: the
// buffer grows by at least 512 bytes (at least the shortfall) and rec_end
// moves with it. Error: 66 when the memory cannot be had.
status_t for__grow_output(Lub *lub, uint32_t needed);

// Writes the line feed owed by an open FORTRAN line (line_open, and also
// prompt_pending when include_prompt) to the handle of the record's
// line_owner (or this unit's), and clears the marks it settled. CLOSE calls
// it with include_prompt = true. Error: 38 (os_error saved in lub).
status_t for__end_open_line(Lub *lub, bool include_prompt);

// Writes bytes to the unit's handle with one raw write and clears flags1 bit
// 26; for records written in pieces. Error: 38 (os_error saved).
status_t for__write_bytes(Lub *lub, const void *bytes, uint32_t count);

// Writes out what the write-behind block holds (one raw write) and frees
// nothing. Every operation that reads, seeks, truncates or closes the file
// calls it first, so the file is always what the program wrote when another
// party can look at it. Error: 38 (os_error saved).
status_t for__flush_output(Lub *lub);
// Flushes and releases the write-behind block (CLOSE).
status_t for__release_output(Lub *lub);
// Size of the write-behind block the connection gives sequential units on
// disk files opened by name.
inline constexpr uint32_t kWriteBehindSize = 64 * 1024;
// Unformatted sequential units gather four times as much: their records
// are often a few bytes each, and the system's cost per byte written falls
// as its writes grow.
inline constexpr uint32_t kUnformattedWriteBehindSize = 256 * 1024;

// One raw write of the handle: exactly one platform call. Returns the count
// written or -1 on failure; on -1 the caller saves platform::last_error() in
// os_error.
int32_t for__write_os(platform::handle_t handle, const void *bytes, uint32_t count);

// Test support: an observer called with every raw write before it is made
// (nullptr: none). Not for production use.
using OsWriteObserver = void (*)(platform::handle_t handle, const void *bytes, uint32_t count);
void for__set_os_write_observer(OsWriteObserver observer);

}  // namespace tvkrmd::rtl
