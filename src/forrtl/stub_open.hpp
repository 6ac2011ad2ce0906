// TEMPORARY STUB until the item descriptor parser (desc_item.hpp) and the
// statement frame (stmt_frame.hpp, connect.hpp) land: the declarations OPEN
// uses from them, with the same names and shapes. Delete with stub_open.cpp.
#pragma once
#include <cstdint>

#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

struct IoItem {
    char *address;
    int64_t byte_length;
    int32_t type_code;
    int32_t elem_length;
    int32_t elem_size;
    int32_t parts;
    int64_t count;
    bool by_value;
    alignas(16) unsigned char value[16];
};

struct DescCursor {
    const signed char *desc;
    const uint32_t *args;
};

inline DescCursor desc_cursor(const signed char *desc, const uint32_t *args) { return DescCursor{desc, args}; }

status_t for__desc_item_kw(DescCursor *cursor, IoItem *item, int32_t *keyword);

enum class Access : uint8_t { Sequential, Direct };
enum class OpenStatus : uint8_t { Old, Unknown };
enum class Form : uint8_t { Formatted, Unformatted };

status_t for__open_default(Lub *lub, Access access, OpenStatus status, Form form);

}  // namespace tvkrmd::rtl
