// UNLOCK: records are never locked in this library, so the statement only
// takes and gives back its unit (which also writes a deferred terminal
// record of another unit, as every statement does).
#include "forrtl/position.hpp"
#include "tvkrmd/position.h"

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_unlock(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtUnlock, &lub, &result)) return result;
    return aux_finish(lub);
}
