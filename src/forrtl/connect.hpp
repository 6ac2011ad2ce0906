// Connection of a unit to a file or device: the implicit connection that a
// data-transfer statement requests when its unit is not connected.
#pragma once
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {

// Connects an unconnected unit with the given access, status and form (as an
// implicit OPEN). Returns 0 or a status; the caller passes a failure to the
// I/O error return with the disposition that wipes the connection.
status_t for__open_default(Lub *lub, Access access, OpenStatus status, Form form);

}  // namespace tvkrmd::rtl
