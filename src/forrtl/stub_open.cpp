// TEMPORARY STUB until the close processing lands: the part of it a
// re-OPEN on another file needs (the connection ends and the block is
// wiped; no disposition is carried out). Delete when for__close_connection
// arrives with CLOSE.
#include <cstddef>
#include <cstring>

#include "forrtl/close.hpp"
#include "forrtl/open.hpp"
#include "platform/platform.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {

status_t for__close_connection(uint32_t, Lub *lub) {
    for__console_detach(lub);
    platform::handle_t h = lub->os_handle;
    if (h != platform::kNullHandle && h != platform::kInvalidHandle && !platform::is_std_handle(h))
        platform::close_handle(h);
    for__free_format_state(lub);
    for_deallocate(lub->rec_buf);
    if (lub->file_name_len != 0) for_deallocate(lub->file_name);
    Lub *next = lub->next_lub;
    uint32_t keep = lub->reset_keep;
    size_t from = offsetof(Lub, next_lub);
    std::memset(reinterpret_cast<char *>(lub) + from, 0, sizeof(Lub) - from);
    lub->next_lub = next;
    lub->reset_keep = keep;
    return kSuccess;
}

}  // namespace tvkrmd::rtl
