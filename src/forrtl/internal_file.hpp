// The internal-file block: allocated with the LUB of unit -5 (one per
// internal READ/WRITE) and freed with it. Its leading nine words have the
// layout of the statement work block, so that the LUB's stmt_ctx can point
// at it; the formatted-transfer work adds its own fields after them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "forrtl/fmt_interp.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

struct Lub;
struct IoItem;

// flags bit: copied_buffer is a copy of the internal file owned by this
// block, freed when the unit is released.
inline constexpr uintptr_t kInternalOwnsCopy = uintptr_t{1} << 25;

struct InternalFile {
    Lub *lub;             // word 0: back to the LUB
    char *copied_buffer;  // word 1: owned copy of the internal file (kInternalOwnsCopy)
    uintptr_t work[6];    // words 2-7: as the statement work block
    uintptr_t flags;      // word 8: statement work block flags and kInternalOwnsCopy
    // Fields of the internal transfer follow here.
    FmtState fmt;  // format state of a formatted internal statement
};

// Internal files as record buffers, shared by the formatted and the
// list-directed internal statements (for_internal_file.cpp).
//
// for__internal_open makes the internal file described by `file` (the first
// item of an internal statement: a CHARACTER scalar, array or section, or a
// byte array for ENCODE/DECODE) the unit's record buffer: one record per
// element, record length = element length; it stores `name` as the unit's
// file name for messages. The file is gathered into a work buffer (a strided
// section element by element, never as consecutive bytes).
status_t for__internal_open(Lub *lub, const IoItem &file, bool output, const char *name);
// Moves to the next record: output blanks it; no record left is "too many
// records in I/O statement" (27) for output, "end-of-file during read" (24)
// for input.
status_t for__internal_next_record(Lub *lub, bool output);
// Ends the statement's use of the file: output scatters the work buffer back
// over the internal file (records never reached keep their contents); the
// work buffer is freed in both directions. Safe to call more than once.
void for__internal_close(Lub *lub, bool output);

static_assert(sizeof(void *) == sizeof(uintptr_t));
static_assert(offsetof(InternalFile, flags) == 8 * sizeof(uintptr_t));

}  // namespace tvkrmd::rtl
