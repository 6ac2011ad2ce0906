// Termination processing shared by every way a program ends (STOP, EXIT,
// a severe error, the console handler, the end of the main program).
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Runs the termination processing once per process; later calls return at
// once. Pending output is flushed and delete-on-close files are removed.
void run_termination();

// The process exit code for a status value that ends the process: its low
// 8 bits (the Fortran number below 256), or 255 when those bits are 0 but
// the status is not, so that a failure never exits with 0.
constexpr uint32_t process_exit_code(status_t status) {
    uint32_t low = status & 0xFFu;
    return (low == 0 && status != 0) ? 255u : low;
}

}  // namespace tvkrmd::rtl
