// Termination processing shared by every way a program ends (STOP, EXIT,
// a severe error, the console handler, the end of the main program), and
// the library-active flag that says whether there is anything to close.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {

// Runs the termination processing once per process: every connected unit is
// closed with its disposition (pending output and owed line ends written),
// delete-on-close files are removed and the lock tables destroyed. A unit
// that fails to close is reported and the others are still closed. Later
// calls, and calls made while it runs on the same thread, return at once;
// a call from another thread waits until it has finished. Returns the first
// severe failure of a close (0 when none), which the caller ends the
// process with.
status_t run_termination();

// Marks the library active: the connection code calls it whenever it
// connects a unit. Termination closes units only when it is set.
void for__set_library_active();

// Ends the process after termination: with the first severe close failure
// when there was one, else with `code`.
[[noreturn]] void end_program(uint32_t code);

// The process exit code for a status value that ends the process, by the
// platform's rule (the whole value where exit codes have 32 bits).
inline uint32_t process_exit_code(status_t status) { return platform::exit_code_of_status(status); }

}  // namespace tvkrmd::rtl
