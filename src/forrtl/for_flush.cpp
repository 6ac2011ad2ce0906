// FLUSH: every byte the program wrote to the unit's file reaches the file,
// so that another program reading it now sees them all.
#include "forrtl/position.hpp"
#include "forrtl/put.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/position.h"

namespace tvkrmd::rtl {
namespace {

int32_t flush_unit(Lub *lub) {
    if (!(lub->flags1 & f1::kConnected)) return aux_finish(lub);
    if (status_t st = for__flush_output(lub)) return aux_fail(lub, st, st);
    return aux_finish(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_flush(uintptr_t *sb, int32_t unit, uint32_t ctl) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!aux_begin(sb, unit, ctl, kStmtFree, &lub, &result)) return result;
    return flush_unit(lub);
}
