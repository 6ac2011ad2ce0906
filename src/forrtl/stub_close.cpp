// TEMPORARY: weak stand-ins for the console table and the format state until
// the connection code (OPEN) lands; its definitions replace these. Delete this
// file when main has them.
#include "forrtl/console.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {

__attribute__((weak)) status_t for__console_detach(Lub *lub) {
    SharedFile *record = lub->console;
    lub->console = nullptr;
    if (record != nullptr && --record->ref_count <= 0) {
        for_deallocate(record->key);
        for_deallocate(record);
    }
    return kSuccess;
}

__attribute__((weak)) void for__free_format_state(Lub *lub) {
    if (lub->int_desc != nullptr) for_deallocate(lub->int_desc);
    lub->int_desc = nullptr;
    lub->stmt_ctx = nullptr;
}

}  // namespace tvkrmd::rtl
