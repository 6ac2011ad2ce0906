// Unit services of the portability routines beyond the character-access
// entries (for_portlib.cpp): COMMITQQ and the line end the keyboard
// routines owe the console before they read.
#pragma once
#include <cstdint>

namespace tvkrmd::rtl {

// Writes out the unit's pending output and, for a disk file, asks the
// platform to flush its buffers. False when the unit is not connected or a
// step fails.
bool for__commit_unit(int32_t unit);

// Ends a console output line that FORTRAN carriage control left open on
// the standard output units, with one line feed.
void for__end_console_line();

}  // namespace tvkrmd::rtl
