// REWIND: the unit goes back to the start of its file. The next WRITE cuts
// the file after itself, so that REWIND followed by WRITE leaves one record.
#include "forrtl/open.hpp"
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint32_t kBlockedSequential = 7;  // file_kind of the blocked unformatted form
constexpr char kBlockedEndMarker = static_cast<char>(0x82);

bool sequential(const Lub *lub) { return (lub->flags1 & (f1::kAppend | f1::kSequential)) != 0; }
bool direct_compat(const Lub *lub) { return (lub->flags1 & f1::kDirect) && compat_mode(lub); }

int32_t rewind_unit(Lub *lub) {
    if (!(lub->flags1 & f1::kConnected)) return aux_finish(lub);
    if (!sequential(lub) && !direct_compat(lub)) return aux_fail(lub, kStatusRewindError, kStatusRewindError);
    if (pos_settle(lub) != kSuccess) return aux_fail(lub, kStatusRewindError, kStatusRewindError);
    if (lub->flags3 & f3::kEndMarkerOwed) {
        lub->flags3 &= ~f3::kEndMarkerOwed;
        status_t st = for__write_bytes(lub, &kBlockedEndMarker, 1);
        if (st == kSuccess) st = for__flush_output(lub);
        if (st != kSuccess) return aux_fail(lub, st, st);
    }
    if (pos_seek(lub, 0) != kSuccess) return aux_fail(lub, kStatusRewindError, kStatusRewindError);
    lub->rec_number = 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    lub->flags1 &= ~f1::kAppend;
    if (lub->file_kind == kBlockedSequential) lub->flags3 |= f3::kBlockedAtStart;
    if (!direct_compat(lub)) lub->flags1 |= f1::kTruncateAfterWrite;
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_rewind(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtRewind, &lub, &result)) return result;
    return rewind_unit(lub);
}
