// TEMPORARY: output editing of one item part, until it lands with its own
// header. Minimal forms for the formatted statements and their tests: A, I,
// L, F, E, ES and D.
#pragma once
#include "forrtl/fmt_interp.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Edits `part` into exactly fs->w characters at `field`: 0, "output
// conversion error" (63, the field holds asterisks) or another status.
status_t for__edit_output(const FmtPart *part, FmtState *fs, char *field);

}  // namespace tvkrmd::rtl
