// Closing a unit. First version: releases the unit only; the full close
// processing (dispositions, freeing the unit) replaces it.
#include "forrtl/close.hpp"
#include "forrtl/lub_table.hpp"

namespace tvkrmd::rtl {

status_t for__close_unit(Lub *lub, bool after_error) {
    (void)after_error;
    if (lub == nullptr) return kSuccess;
    return for_lub_release(lub->unit_number);
}

}  // namespace tvkrmd::rtl
