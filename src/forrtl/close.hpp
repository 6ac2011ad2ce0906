// Closing a unit: the CLOSE statement's processing, shared with the I/O
// error return (disposition 3) and termination.
#pragma once
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Closes the held unit with its disposition and releases it. after_error is
// set when the close follows a failed statement.
status_t for__close_unit(Lub *lub, bool after_error);

}  // namespace tvkrmd::rtl
