// Hardware exceptions and floating-point traps: the exception filter, the
// floating-point mode word and its trap counters, the pieces of start-up and
// termination that belong to them.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {

// What the filter decided, and the status it reported on the way (0 when
// none): the library's own handler ends the program with that status when
// the verdict is "run the program's handler".
struct FilterOutcome {
    int32_t verdict;  // platform::kExceptionContinueSearch / ExecuteHandler / ContinueExecution
    status_t status;
};

// The filter's decision for one exception. `frame` is the compiled
// program's argument (may be null), `context` the interrupted processor
// context (null for a software exception).
FilterOutcome filter_exception(void *frame, const platform::ExceptionRecord *record, void *context);

// Start-up: routes the hardware exceptions of the process to the filter,
// with the library standing in for the handler of the compiled main program
// (it ends the program with the status reported), and loads the
// floating-point control word from the mode.
void install_exception_handling();
void load_fp_control_word();

// Termination: the end-of-run trap report (once per process).
void report_trap_counts();

// The Pentium division check with the remainder already computed (a nonzero
// remainder means a flawed divider).
void check_divider_remainder(double remainder);

}  // namespace tvkrmd::rtl
