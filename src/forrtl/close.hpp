// Closing a unit: the CLOSE statement's processing, shared with the I/O
// error return (disposition 3) and termination.
#pragma once
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Closes the held unit with its disposition and releases it. after_error is
// set when the close follows a failed statement.
status_t for__close_unit(Lub *lub, bool after_error);

// The close processing of CLOSE with the given disposition (0: the one
// OPEN gave), neither releasing nor freeing the unit. With flags2 bit 3 the
// unit is left unconnected; without it (a re-OPEN on another file, flags3
// bit 8 set) the block is wiped from next_lub to its end except next_lub
// and reset_keep, and the caller restores the unit number. Returns the last
// failure of the steps, or 0.
status_t for__close_connection(uint32_t disposition, Lub *lub);

}  // namespace tvkrmd::rtl
