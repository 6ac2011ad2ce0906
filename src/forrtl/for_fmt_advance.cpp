// The ADVANCE= value at the head of a formatted statement's item list.
#include "forrtl/fmt_stmt.hpp"

namespace tvkrmd::rtl {

status_t fmt_parse_advance(DescCursor *cursor, bool *no) {
    IoItem item;
    if (status_t st = for__desc_item(cursor, &item)) return st;
    if (item.type_code != kTypeCharacter || item.by_value) return kStatusInvalidArgument;
    // Examined in place on a copy of at most three characters: the value
    // belongs to the caller and is only read.
    int64_t n = item.byte_length;
    while (n > 1 && item.address[n - 1] == ' ') --n;
    if (n < 2 || n > 3) return kStatusInvalidArgument;
    char value[3];
    for (int64_t i = 0; i < n; ++i) {
        char c = item.address[i];
        value[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (n == 2 && value[0] == 'N' && value[1] == 'O') {
        *no = true;
        return kSuccess;
    }
    if (n == 3 && value[0] == 'Y' && value[1] == 'E' && value[2] == 'S') {
        *no = false;
        return kSuccess;
    }
    return kStatusInvalidArgument;
}

}  // namespace tvkrmd::rtl
