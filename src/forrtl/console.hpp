// The parts of the connection code that the close processing calls: the
// console table of shared file records and the format state of a FORMATTED
// unit. Implemented with the connection (OPEN).
#pragma once
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Drops the unit's reference to its shared file record; the record goes with
// the last one.
status_t for__console_detach(Lub *lub);
// Frees the format state of a FORMATTED unit (int_desc, stmt_ctx).
void for__free_format_state(Lub *lub);

}  // namespace tvkrmd::rtl
