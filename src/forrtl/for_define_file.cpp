// DEFINE FILE: prepares an unconnected unit for unformatted direct access
// with a record count, a record length in 16-bit words and an associated
// variable. The unit's first data-transfer statement (or FIND) connects it
// with these values.
#include "forrtl/position.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

status_t define_allowed(const Lub *lub, int32_t records, int32_t length) {
    if (lub->flags1 & f1::kConnected) return kStatusUnitAlreadyOpen;
    if (lub->flags1 & f1::kDefineFile) return kStatusDuplicateFileSpec;
    if (records < 1) return kStatusRecordNumberOutOfRange;
    if (int64_t(length) * 2 < 1 || int64_t(length) * 2 > INT32_MAX) return kStatusInconsistentRecordLength;
    return kSuccess;
}

int32_t define_file(Lub *lub, uint32_t ctl, int32_t records, int32_t length, void *variable, int32_t type) {
    if (ctl & TVKRMD_CTL_BLANK_ZERO) lub->flags1 |= f1::kConnectCtl7;
    if (status_t st = define_allowed(lub, records, length)) return aux_fail(lub, st, st);
    lub->flags1 |= f1::kDirect | f1::kUnformatted | f1::kDefineFile;
    lub->define_recl = uint32_t(length) * 2;
    lub->max_records = records;
    lub->assoc_var = variable;
    lub->assoc_type = uint8_t(type);
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_define_file(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t records, int32_t length,
                                   void *variable, int32_t variable_type) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtDefineFile, &lub, &result)) return result;
    return define_file(lub, ctl, records, length, variable, variable_type);
}
