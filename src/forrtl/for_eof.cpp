// The EOF function: whether a unit stands at or after the end of its file.
// The answer counts every byte written so far (the write-behind block is
// written out first) and leaves the file pointer where it was.
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint32_t kTerminalKind = 1;  // file_kind of a formatted unit on a terminal device

int32_t true_value(const Lub *lub) { return (lub->flags3 & f3::kNonzeroIsTrue) ? 1 : -1; }

// Step 3: the position the program has reached, less what is read ahead,
// against the size of the file.
status_t past_end(Lub *lub, bool *at_end) {
    int64_t size = 0;
    if (!pos_file_size(lub, &size)) return kStatusReadError;
    *at_end = pos_here(lub) >= size;
    return kSuccess;
}

int32_t eof_of(Lub *lub) {
    if (!(lub->flags1 & f1::kConnected)) return aux_fail(lub, kStatusUnknownUnitNumber, kStatusUnknownUnitNumber);
    if (lub->file_kind == kTerminalKind)
        return aux_fail(lub, kStatusEofIllegalOnTerminal, kStatusEofIllegalOnTerminal);
    bool at_end = (lub->flags1 & f1::kAtEof) != 0;
    if (!at_end) {
        if (status_t st = past_end(lub, &at_end)) return aux_fail(lub, st, st);
    }
    const int32_t value = at_end ? true_value(lub) : 0;
    // The end-of-file state is the unit's, not this function's: it stays.
    const uint32_t keep = lub->flags1 & f1::kAtEof;
    if (int32_t failure = aux_finish(lub, keep)) return failure;
    return value;
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_eof(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtEof, &lub, &result)) return result;
    return eof_of(lub);
}
