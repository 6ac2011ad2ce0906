// The internal-file block: allocated with the LUB of unit -5 (one per
// internal READ/WRITE) and freed with it. Its leading nine words have the
// layout of the statement work block, so that the LUB's stmt_ctx can point
// at it; the formatted-transfer work adds its own fields after them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tvkrmd::rtl {

struct Lub;

// flags bit: copied_buffer is a copy of the internal file owned by this
// block, freed when the unit is released.
inline constexpr uintptr_t kInternalOwnsCopy = uintptr_t{1} << 25;

struct InternalFile {
    Lub *lub;             // word 0: back to the LUB
    char *copied_buffer;  // word 1: owned copy of the internal file (kInternalOwnsCopy)
    uintptr_t work[6];    // words 2-7: as the statement work block
    uintptr_t flags;      // word 8: statement work block flags and kInternalOwnsCopy
    // Fields of the internal transfer follow here.
};

static_assert(sizeof(void *) == sizeof(uintptr_t));
static_assert(offsetof(InternalFile, flags) == 8 * sizeof(uintptr_t));

}  // namespace tvkrmd::rtl
