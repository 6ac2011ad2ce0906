// Start-up state kept for the rest of the library: the program's arguments
// (for the command-line routines), the saved exception area (filled by the
// exception filter) and the command-line splitter.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// The program's arguments as initialisation chose them: those the program
// passed to for_rtl_init_, else those the platform captured at start-up,
// else split from the command line.
int32_t for__arg_count();
const char *for__arg_value(int32_t index);  // nullptr outside 0..count-1

// Splits a command line into an argument vector: white space separates
// arguments; a double quote turns quoting on or off and is not copied;
// inside quotes white space is kept and two double quotes give one. The
// vector (ending with nullptr) and its strings are one block of storage
// from for__get_vm, freed with for_deallocate(*argv).
status_t split_command_line(const char *line, int32_t *argc, char ***argv);

// The saved exception area: copies of the last exception record and
// processor context, and the flag set when a floating-point error of error
// severity was reported. Null when it could not be created.
struct SavedExceptionArea {
    uint32_t *record;   // 20 words
    uint32_t *context;  // 51 words
    uint32_t *flag;     // 1 word
};
SavedExceptionArea *saved_exception_area();

}  // namespace tvkrmd::rtl
