// DELETE of a direct-access record: the record of a RELATIVE file is
// overwritten with blanks or zero bytes (its first byte an at sign when the
// connection marks deleted records), and the associated variable receives
// the number of the next record.
#include <cstring>

#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint8_t kRelative = 2;
constexpr char kDeletedMark = 0x40;

// Step 2. Deleting the current record is a keyed-file operation that this
// library does not have: it is refused for every access, so that no seek is
// ever made with a record number the statement did not give.
status_t delete_allowed(const Lub *lub, uint32_t ctl, int32_t record) {
    if (ctl & TVKRMD_CTL_CURRENT_RECORD) return kStatusDeleteError;
    if (lub->organization != kRelative) return kStatusDeleteError;
    if (!(lub->flags1 & f1::kDirect)) return kStatusOpenOrDefineRequired;
    if (record < 1 || (lub->max_records > 0 && record > lub->max_records)) return kStatusRecordNumberOutOfRange;
    return kSuccess;
}

// Steps 3 and 4: the blank record written in place.
status_t overwrite_record(Lub *lub, int32_t record) {
    const int64_t offset = int64_t(record - 1) * int64_t(lub->recl_bytes);
    if (pos_seek(lub, offset) != kSuccess) return kStatusDeleteError;
    lub->rec_number = record;
    lub->flags2 &= ~f2::kRecordInProgress;
    if (lub->recl_bytes > lub->buf_size) return kStatusDeleteError;
    std::memset(lub->rec_buf, (lub->flags1 & f1::kFormatted) ? ' ' : 0, lub->recl_bytes);
    if (lub->flags1 & f1::kConnectCtl7) lub->rec_buf[0] = kDeletedMark;
    if (for__write_bytes(lub, lub->rec_buf, lub->recl_bytes) != kSuccess) return kStatusDeleteError;
    if (for__flush_output(lub) != kSuccess) return kStatusDeleteError;
    return kSuccess;
}

int32_t delete_record(Lub *lub, uint32_t ctl, int32_t record) {
    if (lub->flags1 & f1::kReadOnly) return aux_fail(lub, kStatusWriteToReadonly, kStatusWriteToReadonly);
    if (!(lub->flags1 & f1::kConnected)) return aux_fail(lub, kStatusOpenOrDefineRequired, kStatusOpenOrDefineRequired);
    if (status_t st = delete_allowed(lub, ctl, record)) return aux_fail(lub, st, st);
    if (status_t st = overwrite_record(lub, record)) return aux_fail(lub, st, st);
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    if (status_t st = pos_store_associated(lub)) return aux_fail(lub, st, st);
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_delete(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtDelete, &lub, &result)) return result;
    return delete_record(lub, ctl, record);
}
