// The run-time format compiler: translates the text of a format known only
// at run time into the compiled form of fmt_compiled.hpp. Implemented in
// for_fmt_comp.cpp.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"
#include "tvkrmd/abi.h"

namespace tvkrmd::rtl {

// Compiles the format text of `text_block` (length and address). On success
// *result is a newly allocated compiled format, owned by the caller, who
// releases it with for__fmt_free; returns 0. On failure returns the status
// ("syntax error in format" (62) after the informational message 58 where
// the offending character is known, or the allocation status) and leaves
// *result null: nothing stays allocated.
status_t for__fmt_compile(const tvkrmd_format_text *text_block, uint8_t **result);

// Releases a format made by for__fmt_compile (null is harmless).
void for__fmt_free(uint8_t *compiled);

}  // namespace tvkrmd::rtl
