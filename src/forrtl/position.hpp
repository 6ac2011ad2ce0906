// What the positioning and auxiliary statements share (for_position.cpp):
// the frame of a statement that transfers no data (acquire, copy the
// IOSTAT= bit, clear the statement flags and release), the unit's byte
// position, and the moves that settle the read-ahead and the write-behind
// block before the file pointer changes.
//
// REWIND, BACKSPACE, ENDFILE, EOF, DELETE, FIND, UNLOCK, DEFINE FILE and
// FLUSH each have their own source (for_<statement>.cpp); INQUIRE has
// for_inquire.cpp and for_common_inquire.cpp.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// A record number stored when the position is only known as the end of the
// file (after APPEND). Record numbers are compared as unsigned values so
// that it counts as "far from the first record".
inline constexpr uint32_t kRecordAtEnd = 0x80000000u;
inline uint32_t record_number_u(const Lub *lub) { return static_cast<uint32_t>(lub->rec_number); }

// Acquires the unit with the statement code and copies control-word bits 0
// and 1 to flags1 bits 19 and 20. True with *lub held; false with *result
// the value the entry returns (an acquisition failure is returned with
// IOSTAT=, else reported with the file name "unknown").
bool aux_begin(uintptr_t *sb, int32_t unit, uint32_t ctl, uint8_t stmt_code, Lub **lub, int32_t *result);

// Clears the statement flags, then sets `keep_flags1` (ENDFILE leaves the
// unit at its end of file), releases the unit and unlinks the statement
// block. Returns 0 or the release failure through the I/O error return.
int32_t aux_finish(Lub *lub, uint32_t keep_flags1 = 0);

// Connects an unconnected unit as its first statement would (the control
// word's connection options become the unit's). 0 or the connection's
// status; the caller leaves with disposition 2 on failure.
status_t aux_connect(Lub *lub, uint32_t ctl, bool direct);

// Leaves through the I/O error return: `reported` is shown, `iostat`
// returned, the unit released (disposition 1).
int32_t aux_fail(Lub *lub, status_t reported, status_t iostat);

// The byte offset in the file of the next record: the end of the current
// input record while read-ahead is buffered, else the file pointer plus
// what the write-behind block still holds.
int64_t pos_here(Lub *lub);

// Ends a FORTRAN line this unit left open on a disk file, writes out the
// write-behind block and drops the read-ahead, so that the file pointer
// stands at pos_here() and the buffer holds nothing. 0 or 38.
status_t pos_settle(Lub *lub);

// Settles the unit and moves the file pointer to `offset` from the start of
// the file. 0, or 38 with os_error saved.
status_t pos_seek(Lub *lub, int64_t offset);

// Truncates the file at the current file pointer (after pos_settle).
// 0, or 38 with os_error saved.
status_t pos_truncate(Lub *lub);

// The size of the unit's file, every byte written so far included. False
// with os_error saved when the platform cannot tell.
bool pos_file_size(Lub *lub, int64_t *size);

// Stores rec_number into the associated variable of DEFINE FILE or
// ASSOCIATEVARIABLE, in its own width. 0, or 48 for a type code that is no
// integer or logical type.
status_t pos_store_associated(Lub *lub);

// Writes out the write-behind block of every unit that the calling thread
// can take without waiting behind itself, so that a process started now, or
// any other reader, sees every byte the program wrote. Units the thread
// holds itself are skipped (their statement flushes them). Returns the
// first failure, 0 otherwise.
status_t for__flush_all_output();

}  // namespace tvkrmd::rtl
