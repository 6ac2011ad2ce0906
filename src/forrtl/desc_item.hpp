// I/O list items: the parser of the two-byte item descriptors and the
// argument words they own, and the enumeration of an item's elements.
//
// Compiled code passes every I/O list (and every OPEN/CLOSE/INQUIRE keyword
// list) as two parallel streams: `const signed char *desc`, two bytes per item
// (type code, item class), and `const uint32_t *args`, the words the items
// consume. A DescCursor holds one position in each; every statement or _xmit
// call starts a cursor on its own (desc, args) and parses items with
// for__desc_item until it meets type 2 (end of this call's items) or type 1
// (end of the list). Terminators are parsed without moving the cursor, so the
// next reader sees them again.
//
// A parsed item is one IoItem: its address, type, element and part lengths,
// element count and, for arrays and sections, the array description. An
// ElementWalk then hands out the element (or part) addresses in storage order,
// first subscript fastest, without allocating; item_block gives the whole
// item as one run of bytes when its elements are back to back.
//
// The loop of a statement entry or _xmit call:
//
//     DescCursor c = desc_cursor(desc, args);
//     for (;;) {
//         IoItem item;
//         if (status_t s = for__desc_item(&c, &item)) return <I/O error return with s>;
//         if (type_ends_call(item.type_code)) return 0;       // items continue in the next _xmit
//         if (type_ends_list(item.type_code)) return <complete the statement>;
//         ElementWalk w;
//         walk_start(&w, item);
//         for (char *part; walk_next_part(&w, &part);) <transfer item.elem_length bytes at part>;
//     }
#pragma once
#include <cstdint>
#include <cstring>

#include "tvkrmd/io_codes.h"

#include "forrtl/arg_stream.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Item class: byte 1 of a descriptor.
enum ItemClass : int32_t {
    kItemValue = TVKRMD_ITEM_VALUE,         // scalar passed in line: 1, 2 or 4 words of the value
    kItemReserved2 = TVKRMD_ITEM_RESERVED_2,     // not supported
    kItemRef = TVKRMD_ITEM_REF,           // scalar by address
    kItemCharRef = TVKRMD_ITEM_CHAR_REF,       // length, address
    kItemArray = TVKRMD_ITEM_ARRAY,         // byte length, address
    kItemCharArray = TVKRMD_ITEM_CHAR_ARRAY,     // byte length, address, element length
    kItemSection = TVKRMD_ITEM_SECTION,       // rank, base, then per dimension lower, upper, stride
    kItemCharSection = TVKRMD_ITEM_CHAR_SECTION,   // rank, base, element length, then the dimensions
    kItemReserved9 = TVKRMD_ITEM_RESERVED_9,     // not supported
    kItemRefAlt = TVKRMD_ITEM_REF_ALT,       // scalar by address (second code)
};

inline constexpr int32_t kMaxRank = TVKRMD_MAX_RANK;

// An item as it arrives: two descriptor bytes (type code, class), and in
// the keyword lists of OPEN, CLOSE and INQUIRE two more (the keyword code,
// a filler byte), four in all. A CHARACTER scalar (class 4) takes its
// length word and then its address from the argument words.
inline constexpr int kItemDescriptorBytes = 2;
inline constexpr int kKeywordCodeBytes = 2;
static_assert(kItemDescriptorBytes + kKeywordCodeBytes == 4, "a keyword takes four descriptor bytes");
inline constexpr int kCharRefWords = 1 + kAddressWords;
static_assert(kCharRefWords * sizeof(uint32_t) == layout_bytes(8, 12), "a CHARACTER scalar: length word, address");

// One dimension of a section, in the order the array record keeps them.
struct IoDim {
    int32_t upper;
    int32_t lower;
    int32_t stride;  // bytes between elements i and i+1 of this dimension
};

struct IoArrayInfo {
    int32_t item_class;
    int32_t rank;  // sections only; 0 otherwise
    char *base;    // sections only: address of the element at the lower bounds
    IoDim dims[kMaxRank];
};

struct IoItem {
    // First byte of the item (of its first element). For a value passed in
    // line (class 1) it points into the argument stream and is read-only.
    char *address;
    // Bytes of the whole item: element count x element size for sections,
    // the length word for the other array classes (negative words read as 0).
    int64_t byte_length;
    int32_t type_code;
    // Bytes of one part: a complex element has two parts of half its size,
    // every other element one part of elem_size bytes.
    int32_t elem_length;
    int32_t elem_size;  // bytes of one element
    int32_t parts = 1;  // parts per element: 2 for complex, else 1
    int64_t count;      // elements to transfer; 0 transfers nothing
    bool by_value;      // class 1
    // Copy of a value passed in line, suitably aligned for any type.
    alignas(16) unsigned char value[16];
    IoArrayInfo array;
};

// Namelist structure marker (type 60): its two words land in byte_length
// (first) and elem_length (second, the number of descriptors that describe
// the structure). Markers 61 and 62 take no words. Markers have count 0.

struct DescCursor {
    const signed char *desc;
    const uint32_t *args;
};

inline DescCursor desc_cursor(const signed char *desc, const uint32_t *args) { return DescCursor{desc, args}; }

// The type code of the next descriptor, without parsing it.
inline int32_t desc_peek_type(const DescCursor &cursor) { return cursor.desc[0]; }

// The parse of any descriptor, out of line (for__desc_item below takes the
// two commonest descriptors in line and leaves the rest to it).
status_t for__desc_item_general(DescCursor *cursor, IoItem *item);

// Parses the next descriptor and the argument words it owns into *item and
// advances both streams past them. A terminator (types 1, 2, 63) is
// returned with the cursor unchanged. Returns 0, or 48 (cursor unchanged) for
// a type code outside 0..63, a class outside 1..10, a rank outside 0..7, a
// character type in a class that carries no length, or a section whose size
// or address span cannot be represented. An unsupported type code or class 2
// or 9 is reported as an internal consistency failure, which ends the
// program.
//
// A scalar of a fixed-size type by address and a CHARACTER scalar (length,
// address) are most items of most statements: they are filled here, in the
// caller, without the general parse's clearing and dispatch.
inline status_t for__desc_item(DescCursor *cursor, IoItem *item) {
    const int32_t type = cursor->desc[0];
    const int32_t item_class = cursor->desc[1];
    const uint32_t *at = cursor->args;
    if (item_class == kItemRef || item_class == kItemRefAlt) {
        if (!type_code_valid(type)) return for__desc_item_general(cursor, item);
        const TypeInfo &info = type_info(type);
        const int32_t size = info.size;
        if (size <= 0) return for__desc_item_general(cursor, item);
        const bool complex = info.family == kFamilyComplex;
        item->address = arg_address(at);
        item->elem_length = complex ? size / 2 : size;
        item->parts = complex ? 2 : 1;
        item->byte_length = size;
        item->elem_size = size;
        cursor->args = at + kAddressWords;
    } else if (item_class == kItemCharRef && type == kTypeCharacter) {
        int32_t length = arg_int32(at);
        if (length < 0) length = 0;  // a negative length is an empty object
        item->address = arg_address(at + 1);
        item->elem_length = length;
        item->parts = 1;
        item->byte_length = length;
        item->elem_size = length;
        cursor->args = at + kCharRefWords;
    } else {
        return for__desc_item_general(cursor, item);
    }
    item->type_code = type;
    item->count = 1;
    item->by_value = false;
    item->array.item_class = item_class;
    item->array.rank = 0;
    item->array.base = nullptr;
    cursor->desc += kItemDescriptorBytes;
    return kSuccess;
}

// As for__desc_item, then reads the keyword code from the next two
// descriptor bytes (byte 0 is the code, byte 1 a filler) and moves past them.
// At a terminator the cursor stays and *keyword is 0.
status_t for__desc_item_kw(DescCursor *cursor, IoItem *item, int32_t *keyword);

// Look-ahead on a copy of the cursor. `parts_left` is the number of parts of
// the current item still to transfer. Skipping arrays without elements:
// 2 when the next descriptor is type 2; at type 1, 1 when parts_left is at
// most 1 and 0 otherwise; 0 when a transferable item follows; 1 when parsing
// fails.
int for__desc_at_end(const DescCursor &cursor, int64_t parts_left);

// Parses forward past arrays without elements (including arrays of
// zero-length elements). 0: *item holds the next transferable item and the
// cursor is past it. 1: a parse failure, or type 2. At type 1: 1 when
// parts_left is at most 1, else 0.
int for__desc_skip_empty(DescCursor *cursor, IoItem *item, int64_t parts_left);

// Advances subscripts[first_dim..rank-1] to the next element, first
// dimension fastest; false (all reset to the lower bounds) after the last.
bool for__array_next_index(int32_t first_dim, int32_t *subscripts, const IoArrayInfo &array);

// The 32-bit value of a non-CHARACTER keyword item (OPEN, CLOSE, INQUIRE):
// only the item's own bytes are read (a LOGICAL*1 flag is one byte),
// sign-extended for 1- and 2-byte integers.
uint32_t item_value_word(const IoItem &item);

// Copies what a parse filled: the item without the unused dimensions and,
// unless the item was passed in line, without the value copy.
void item_copy(IoItem *to, const IoItem &from);

// True for the array classes 5 to 8.
constexpr bool is_array_class(int32_t item_class) { return item_class >= kItemArray && item_class <= kItemCharSection; }

// The item's elements as one run of bytes, when they lie back to back in
// ascending order (scalars, classes 5 and 6, sections whose strides equal the
// products of the lower extents). *bytes is count x elem_size.
bool item_block(const IoItem &item, char **start, int64_t *bytes);

// Enumerates the elements (or parts) of one item. The item must outlive the
// walk. Interleaving walk_next and walk_next_part on one walk is not
// supported.
struct ElementWalk {
    const IoItem *item;
    uintptr_t address;   // the element handed out last (or the first one)
    int64_t left;        // elements not handed out yet
    bool started;
    bool part_pending;   // walk_next_part: the second part of the current element is due
    int32_t subscripts[kMaxRank];  // sections: subscripts of the element handed out last
};

// The walk's steps through a section (out of line: the subscripts).
void walk_start_section(ElementWalk *walk);
void walk_advance_section(ElementWalk *walk);

inline bool walk_is_section(const IoItem &item) {
    return item.array.item_class == kItemSection || item.array.item_class == kItemCharSection;
}

inline void walk_start(ElementWalk *walk, const IoItem &item) {
    walk->item = &item;
    walk->address = reinterpret_cast<uintptr_t>(item.address);
    walk->left = item.count;
    walk->started = false;
    walk->part_pending = false;
    if (item.array.rank > 0) walk_start_section(walk);
}

// The next element's address; false when the item is exhausted.
inline bool walk_next(ElementWalk *walk, char **element) {
    if (walk->left <= 0) return false;
    if (walk->started) {
        if (walk_is_section(*walk->item))
            walk_advance_section(walk);
        else
            walk->address += static_cast<uintptr_t>(walk->item->elem_size);
    }
    walk->started = true;
    --walk->left;
    *element = reinterpret_cast<char *>(walk->address);
    return true;
}

// The next part's address (both parts of a complex element in turn, real
// part first; elem_length bytes each); false when the item is exhausted.
inline bool walk_next_part(ElementWalk *walk, char **part) {
    if (walk->part_pending) {
        walk->part_pending = false;
        *part = reinterpret_cast<char *>(walk->address) + walk->item->elem_length;
        return true;
    }
    if (!walk_next(walk, part)) return false;
    walk->part_pending = walk->item->parts == 2;
    return true;
}

// Parts not handed out yet.
inline int64_t walk_parts_left(const ElementWalk &walk) {
    return walk.left * walk.item->parts + (walk.part_pending ? 1 : 0);
}

}  // namespace tvkrmd::rtl
