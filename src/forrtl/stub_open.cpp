// TEMPORARY STUB until the item descriptor parser and the format state
// land: a keyword-item parser for the scalar classes, and a format state
// block of a fixed size. Delete with stub_open.hpp.
#include <cstring>

#include "forrtl/open.hpp"
#include "forrtl/stub_open.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

int32_t type_size(int32_t code) {
    switch (code) {
    case 5: case 6: case 14: return 1;
    case 7: case 8: case 15: return 2;
    case 9: case 10: case 13: case 16: case 26: return 4;
    case 11: case 12: case 17: case 28: case 29: case 48: return 8;
    case 40: case 44: case 50: return 16;
    case 56: return -1;
    default: return 0;
    }
}

uint32_t next_word(DescCursor *c) { return *c->args++; }
char *next_address(DescCursor *c) {
    uint64_t lo = c->args[0], hi = c->args[1];
    c->args += 2;
    return reinterpret_cast<char *>(static_cast<uintptr_t>(lo | (hi << 32)));
}

}  // namespace

status_t for__desc_item_kw(DescCursor *cursor, IoItem *item, int32_t *keyword) {
    std::memset(item, 0, sizeof *item);
    int32_t type = cursor->desc[0];
    int32_t cls = cursor->desc[1];
    item->type_code = type;
    *keyword = 0;
    if (type == 1 || type == 2 || type == 63) return kSuccess;
    int32_t size = type_size(type);
    if (size == 0) return severe(48);
    item->elem_size = size > 0 ? size : 1;
    switch (cls) {
    case 1:
        item->address = reinterpret_cast<char *>(const_cast<uint32_t *>(cursor->args));
        item->byte_length = size;
        cursor->args += (size + 3) / 4;
        break;
    case 3:
    case 10:
        item->address = next_address(cursor);
        item->byte_length = size;
        break;
    case 4:
        item->byte_length = next_word(cursor);
        item->address = next_address(cursor);
        break;
    default: return severe(48);
    }
    *keyword = cursor->desc[2];
    cursor->desc += 4;
    return kSuccess;
}

status_t for__alloc_format_state(Lub *lub) {
    void **state = nullptr;
    status_t st = get_vm(512, &state);
    if (st != kSuccess) return st;
    std::memset(state, 0, 512);
    state[0] = lub;
    lub->int_desc = state;
    lub->stmt_ctx = state;
    return kSuccess;
}

void for__free_format_state(Lub *lub) {
    if (lub->int_desc != nullptr) for_deallocate(lub->int_desc);
    lub->int_desc = nullptr;
    lub->stmt_ctx = nullptr;
}

}  // namespace tvkrmd::rtl
