// FIND: positions a direct-access unit on a record without reading it, and
// gives the associated variable its number.
#include "forrtl/diags.hpp"
#include "forrtl/position.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

int32_t find_record(Lub *lub, uint32_t ctl, int32_t record) {
    if (!(lub->flags1 & f1::kDirect))
        return aux_fail(lub, kStatusOpenOrDefineRequired, kStatusOpenOrDefineRequired);
    // A unit that DEFINE FILE prepared is connected by its first statement.
    if (!(lub->flags1 & f1::kConnected)) {
        if (status_t st = aux_connect(lub, ctl, true)) return for__io_return(kIoConnectFailed, st, st, lub);
    }
    if (record < 1 || (lub->max_records > 0 && record > lub->max_records))
        return aux_fail(lub, kStatusRecordNumberOutOfRange, kStatusRecordNumberOutOfRange);
    const int64_t offset = int64_t(record - 1) * int64_t(lub->recl_bytes);
    if (pos_seek(lub, offset) != kSuccess) return aux_fail(lub, kStatusFindError, kStatusFindError);
    lub->rec_number = record;
    lub->flags2 &= ~f2::kRecordInProgress;
    if (status_t st = pos_store_associated(lub)) return aux_fail(lub, st, st);
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_find(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtFind, &lub, &result)) return result;
    return find_record(lub, ctl, record);
}
