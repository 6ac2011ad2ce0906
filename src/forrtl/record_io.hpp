// The record layer: lays out a unit's record buffer, frames and writes
// records of every record type and carriage control, reads records back,
// positions direct-access records. Implemented in for_put.cpp and
// for_get.cpp; every transfer family goes through it.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Sets rec_pos, rec_start and rec_end for a new output record.
status_t for__layout_output(Lub *lub);
// Frames and writes the current sequential record, then truncates when asked.
status_t for__put_record(Lub *lub);
// Completes and writes the current direct-access record (record rec_number).
status_t for__put_direct(Lub *lub);
// Makes the next input record current.
status_t for__get_record(Lub *lub);
// Reads direct-access record rec_number into rec_buf.
status_t for__get_direct(Lub *lub);
// Drops read-ahead before a write.
status_t for__reposition(Lub *lub, int64_t offset);
// Ensures the output buffer has room for `needed` more bytes after rec_pos.
status_t for__grow_output(Lub *lub, uint32_t needed);
// One raw write / read of the handle; -1 on failure (the caller saves the
// OS error in os_error).
int32_t for__write_os(platform::handle_t handle, const void *bytes, uint32_t count);
int32_t for__read_os(platform::handle_t handle, void *buffer, uint32_t size, uint32_t *count);

}  // namespace tvkrmd::rtl
