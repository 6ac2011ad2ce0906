// Namelist statements: the group description shared by namelist WRITE
// (for_wseq_nml.cpp) and READ (for_rseq_nml.cpp), the field of each type, and
// the growable text buffer both use for qualified names and tokens.
//
// The group description is an item list (tvkrmd/io_namelist.h): the group
// name, then name and item of each variable (a derived-type variable: its
// storage item, the structure marker, its components, the end marker), then
// type 1. NmlCursor walks it one variable at a time; a derived type is
// handed out as one entry whose components a second cursor walks.
#pragma once
#include <cstdint>
#include <cstring>

#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/list_fields.hpp"
#include "forrtl/status.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/io_namelist.h"

namespace tvkrmd::rtl::nml {

// One variable (or component) of the group.
struct NmlEntry {
    const char *name;
    int32_t name_length;
    IoItem item;            // the variable; for a structure the storage item
    bool structure;         // a derived type: its components follow
    DescCursor components;  // structure: the first component's name
};

// The description as it arrives: names and the group name are CHARACTER
// scalars (a length word and an address: 2 words with 4-byte addresses, 3
// with 8-byte ones); the structure marker carries the two words of
// tvkrmd_nml_struct_words and its end marker none.
static_assert(kCharRefWords == layout_bytes(2, 3), "namelist: a name is a length word and an address");
static_assert(type_info(kTypeNmlStructBegin).words * sizeof(uint32_t) == sizeof(tvkrmd_nml_struct_words) &&
                  type_info(kTypeNmlStructEnd).words == 0,
              "namelist: the marker words");

// Parses the group name (the first item). 48 when it is not CHARACTER.
inline status_t parse_group_name(DescCursor *cursor, const char **name, int32_t *length) {
    IoItem item;
    if (status_t st = for__desc_item(cursor, &item)) return st;
    if (item.type_code != kTypeCharacter) return kStatusInvalidArgument;
    *name = item.address;
    *length = item.elem_length;
    return kSuccess;
}

// Moves the cursor past the components of a structure (just after its
// begin marker) and its end marker, nested structures included.
inline status_t skip_structure(DescCursor *cursor) {
    for (int depth = 1; depth > 0;) {
        const int32_t type = desc_peek_type(*cursor);
        if (type_ends_list(type) || type_ends_call(type)) return kStatusInvalidArgument;
        IoItem item;
        if (status_t st = for__desc_item(cursor, &item)) return st;
        if (item.type_code == kTypeNmlStructBegin) ++depth;
        if (item.type_code == kTypeNmlStructEnd) --depth;
    }
    return kSuccess;
}

// The next entry of a variable list (the group's, or a structure's
// components). False with *status 0 at the end of the list (type 1, or the
// structure's end marker, which is left for the caller); false with a
// status when the description is malformed.
inline bool next_entry(DescCursor *cursor, NmlEntry *entry, status_t *status) {
    *status = kSuccess;
    const int32_t type = desc_peek_type(*cursor);
    if (type_ends_list(type) || type == kTypeNmlStructEnd) return false;
    IoItem name;
    if ((*status = for__desc_item(cursor, &name)) != kSuccess) return false;
    if (name.type_code != kTypeCharacter) {
        *status = kStatusInvalidArgument;
        return false;
    }
    entry->name = name.address;
    entry->name_length = name.elem_length;
    if ((*status = for__desc_item(cursor, &entry->item)) != kSuccess) return false;
    const int32_t item_type = entry->item.type_code;
    if (type_ends_list(item_type) || type_ends_call(item_type) || type_family(item_type) == kFamilyNmlMarker) {
        *status = kStatusInvalidArgument;
        return false;
    }
    entry->structure = desc_peek_type(*cursor) == kTypeNmlStructBegin;
    if (!entry->structure) return true;
    IoItem marker;
    if ((*status = for__desc_item(cursor, &marker)) != kSuccess) return false;
    entry->components = *cursor;
    *status = skip_structure(cursor);
    return *status == kSuccess;
}

// Moves an item (a component described at the first element) to another
// element of its structure variable.
inline void move_item(IoItem *item, intptr_t distance) {
    item->address += distance;
    if (item->array.base) item->array.base += distance;
}

// Element count of an item (a complex element counts once).
inline int64_t element_count(const IoItem &item) { return item.count; }

// ---------------------------------------------------------------- fields

// The field of each type is the list-directed one (list_fields.hpp).
using list_fields::Field;
using list_fields::field_of;

// ---------------------------------------------------------------- names

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare exactly, or without regard to case.
inline bool same_name(const char *a, int32_t a_length, const char *b, int32_t b_length, bool exact) {
    if (a_length != b_length) return false;
    if (exact) return std::memcmp(a, b, static_cast<size_t>(a_length)) == 0;
    for (int32_t i = 0; i < a_length; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------- text buffer

// A text buffer in the library's storage that doubles when it fills, so that
// qualified names and tokens of any length are held or refused with 41,
// never written past the end.
struct TextBuffer {
    char *text = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
};

inline status_t text_reserve(TextBuffer *b, uint64_t more) {
    const uint64_t needed = uint64_t{b->length} + more;
    if (needed <= b->capacity) return kSuccess;
    uint64_t capacity = b->capacity ? b->capacity : 256;
    while (capacity < needed) capacity *= 2;
    if (capacity > 0x7FFFFFFFu) return kStatusNoMemory;
    if (status_t st = resize_vm(static_cast<uint32_t>(capacity), &b->text)) return st;
    b->capacity = static_cast<uint32_t>(capacity);
    return kSuccess;
}

inline status_t text_append(TextBuffer *b, const char *bytes, uint32_t n) {
    if (status_t st = text_reserve(b, n)) return st;
    std::memcpy(b->text + b->length, bytes, n);
    b->length += n;
    return kSuccess;
}

inline status_t text_push(TextBuffer *b, char c) {
    if (b->length == b->capacity)
        if (status_t st = text_reserve(b, 1)) return st;
    b->text[b->length++] = c;
    return kSuccess;
}

inline void text_free(TextBuffer *b) {
    if (b->text) for_deallocate(b->text);
    *b = TextBuffer{};
}

}  // namespace tvkrmd::rtl::nml
