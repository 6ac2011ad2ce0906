// The item descriptor parser and the enumeration of array elements.
//
// Everything read from the streams is untrusted in the sense that a bad
// descriptor must give a status, never a wild length: negative lengths and
// extents count as zero, and every size or address span of a section is
// computed in 64 bits and refused when it cannot be represented.
#include "forrtl/desc_item.hpp"

#include <cstddef>
#include <cstring>

#include "forrtl/diags.hpp"

namespace tvkrmd::rtl {

namespace {

// Largest address span an item may have: what a pointer difference can
// express.
constexpr int64_t kMaxSpan = PTRDIFF_MAX;

// Reads the argument stream word by word (arg_stream.hpp).
struct ArgReader {
    const uint32_t *at;

    int32_t next_int() { return arg_int32(at++); }
    // A length word: a negative length means an empty object.
    int32_t next_length() {
        int32_t v = next_int();
        return v < 0 ? 0 : v;
    }
    char *next_address() {
        char *address = arg_address(at);
        at += kAddressWords;
        return address;
    }
};

int64_t extent_of(const IoDim &d) {
    int64_t e = static_cast<int64_t>(d.upper) - d.lower + 1;
    return e < 0 ? 0 : e;
}

// Element count of a section, its byte length, and a check that every
// element offset from the base fits a pointer difference. The byte length
// itself may go past that (a stride of 0 repeats one element): only a
// contiguous section is moved as one block, and its bytes lie within the
// span.
status_t size_section(IoItem *item) {
    const IoArrayInfo &a = item->array;
    item->count = 0;
    item->byte_length = 0;
    if (item->elem_size == 0) return kSuccess;  // zero-length elements: nothing to move
    int64_t count = 1;
    for (int32_t d = 0; d < a.rank; ++d)
        if (extent_of(a.dims[d]) == 0) return kSuccess;
    int64_t span = 0;
    for (int32_t d = 0; d < a.rank; ++d) {
        int64_t extent = extent_of(a.dims[d]);
        int64_t stride = a.dims[d].stride;
        int64_t reach = (extent - 1) * (stride < 0 ? -stride : stride);  // < 2^32 x 2^31
        if (__builtin_mul_overflow(count, extent, &count) || __builtin_add_overflow(span, reach, &span) ||
            span > kMaxSpan)
            return kStatusInvalidArgument;
    }
    int64_t bytes;
    if (__builtin_mul_overflow(count, static_cast<int64_t>(item->elem_size), &bytes)) return kStatusInvalidArgument;
    item->count = count;
    item->byte_length = bytes;
    return kSuccess;
}

// Classes 7 and 8: rank, base, [element length], then per dimension lower,
// upper, stride.
status_t parse_section(ArgReader &in, IoItem *item, bool character) {
    int32_t rank = in.next_int();
    if (rank < 0 || rank > kMaxRank) return kStatusInvalidArgument;
    item->array.rank = rank;
    item->array.base = item->address = in.next_address();
    if (character) item->elem_size = in.next_length();
    for (int32_t d = 0; d < rank; ++d) {
        IoDim &dim = item->array.dims[d];
        dim.lower = in.next_int();
        dim.upper = in.next_int();
        dim.stride = in.next_int();
    }
    return size_section(item);
}

// The class-specific words of a typed item; `size` is the type's size.
status_t parse_by_class(ArgReader &in, IoItem *item, int32_t item_class, int32_t size) {
    const bool character = size < 0;
    switch (item_class) {
        case kItemValue:
            if (character) return kStatusInvalidArgument;
            item->by_value = true;
            item->address = const_cast<char *>(reinterpret_cast<const char *>(in.at));
            std::memset(item->value, 0, sizeof item->value);
            std::memcpy(item->value, in.at, static_cast<size_t>(type_info(item->type_code).words) * 4);
            in.at += type_info(item->type_code).words;
            item->count = 1;
            item->byte_length = size;
            return kSuccess;
        case kItemRef:
        case kItemRefAlt:
            if (character) return kStatusInvalidArgument;
            item->address = in.next_address();
            item->count = 1;
            item->byte_length = size;
            return kSuccess;
        case kItemCharRef:
            item->elem_size = in.next_length();
            item->address = in.next_address();
            item->count = 1;
            item->byte_length = item->elem_size;
            return kSuccess;
        case kItemArray:
        case kItemCharArray:
            if (character && item_class == kItemArray) return kStatusInvalidArgument;
            item->byte_length = in.next_length();
            item->address = in.next_address();
            if (item_class == kItemCharArray) item->elem_size = in.next_length();
            item->count = item->elem_size > 0 ? item->byte_length / item->elem_size : 0;
            return kSuccess;
        case kItemSection:
        case kItemCharSection:
            if (character && item_class == kItemSection) return kStatusInvalidArgument;
            return parse_section(in, item, item_class == kItemCharSection);
        case kItemReserved2:
        case kItemReserved9:
            TVKRMD_INTERNAL_CHECK_FAILED();
        default:
            return kStatusInvalidArgument;
    }
}

// Namelist markers: type 60 takes two words, 61 and 62 none.
void parse_marker(ArgReader &in, IoItem *item) {
    if (item->type_code == kTypeNmlStructBegin) {
        item->byte_length = in.next_int();
        item->elem_length = in.next_int();
    }
}

// Clears what every reader of an item looks at. The in-line value and the
// dimensions are written by the classes that carry them (and read only for
// those classes): clearing the whole item per descriptor costs more than the
// parse of a scalar.
void reset_item(IoItem *item, int32_t type, int32_t item_class) {
    item->address = nullptr;
    item->byte_length = 0;
    item->type_code = type;
    item->elem_length = 0;
    item->elem_size = 0;
    item->parts = 1;
    item->count = 0;
    item->by_value = false;
    item->array.item_class = item_class;
    item->array.rank = 0;
    item->array.base = nullptr;
}

}  // namespace

status_t for__desc_item_general(DescCursor *cursor, IoItem *item) {
    const int32_t type = cursor->desc[0];
    const int32_t item_class = cursor->desc[1];
    reset_item(item, type, item_class);
    if (!type_code_valid(type)) return kStatusInvalidArgument;

    const int32_t size = type_size(type);
    if (size == kSizeTerminator) return kSuccess;  // seen again by the next reader
    if (size == kSizeUnsupported) TVKRMD_INTERNAL_CHECK_FAILED();

    ArgReader in{cursor->args};
    if (size == kSizeNmlStruct || size == kSizeNmlMarker) {
        parse_marker(in, item);
    } else {
        item->elem_size = size > 0 ? size : 0;
        status_t status = parse_by_class(in, item, item_class, size);
        if (status != kSuccess) {
            reset_item(item, type, item_class);
            return status;
        }
        item->parts = is_complex_type(type) ? 2 : 1;
        item->elem_length = item->elem_size / item->parts;
    }
    cursor->args = in.at;
    cursor->desc += 2;
    return kSuccess;
}

void item_copy(IoItem *to, const IoItem &from) {
    to->address = from.address;
    to->byte_length = from.byte_length;
    to->type_code = from.type_code;
    to->elem_length = from.elem_length;
    to->elem_size = from.elem_size;
    to->parts = from.parts;
    to->count = from.count;
    to->by_value = from.by_value;
    if (from.by_value) std::memcpy(to->value, from.value, sizeof to->value);
    to->array.item_class = from.array.item_class;
    to->array.rank = from.array.rank;
    to->array.base = from.array.base;
    for (int32_t d = 0; d < from.array.rank; ++d) to->array.dims[d] = from.array.dims[d];
}

status_t for__desc_item_kw(DescCursor *cursor, IoItem *item, int32_t *keyword) {
    *keyword = 0;
    status_t status = for__desc_item(cursor, item);
    if (status != kSuccess || type_size(item->type_code) == kSizeTerminator) return status;
    *keyword = cursor->desc[0];
    cursor->desc += kKeywordCodeBytes;
    return kSuccess;
}

namespace {

bool is_empty_array(const IoItem &item) { return is_array_class(item.array.item_class) && item.count == 0; }

}  // namespace

int for__desc_at_end(const DescCursor &cursor, int64_t parts_left) {
    DescCursor ahead = cursor;
    IoItem item;
    for (;;) {
        if (for__desc_item(&ahead, &item) != kSuccess) return 1;
        if (type_ends_call(item.type_code)) return 2;
        if (type_ends_list(item.type_code)) return parts_left <= 1 ? 1 : 0;
        if (!is_empty_array(item)) return 0;
    }
}

int for__desc_skip_empty(DescCursor *cursor, IoItem *item, int64_t parts_left) {
    for (;;) {
        if (for__desc_item(cursor, item) != kSuccess) return 1;
        if (type_ends_call(item->type_code)) return 1;
        if (type_ends_list(item->type_code)) return parts_left <= 1 ? 1 : 0;
        if (!is_empty_array(*item)) return 0;
    }
}

bool for__array_next_index(int32_t first_dim, int32_t *subscripts, const IoArrayInfo &array) {
    for (int32_t d = first_dim < 0 ? 0 : first_dim; d < array.rank; ++d) {
        if (subscripts[d] < array.dims[d].upper) {
            ++subscripts[d];
            return true;
        }
        subscripts[d] = array.dims[d].lower;
    }
    return false;
}

namespace {

bool is_section(const IoItem &item) {
    return item.array.item_class == kItemSection || item.array.item_class == kItemCharSection;
}

// A section whose elements follow each other in ascending order: each
// dimension with more than one element steps by the bytes of all lower
// dimensions.
bool section_is_contiguous(const IoItem &item) {
    int64_t step = item.elem_size;
    for (int32_t d = 0; d < item.array.rank; ++d) {
        int64_t extent = extent_of(item.array.dims[d]);
        if (extent > 1 && item.array.dims[d].stride != step) return false;
        step *= extent;  // bounded by byte_length, checked at parse time
    }
    return true;
}

}  // namespace

bool item_block(const IoItem &item, char **start, int64_t *bytes) {
    if (is_section(item) && item.count > 1 && !section_is_contiguous(item)) return false;
    *start = item.address;
    *bytes = item.count * item.elem_size;
    return true;
}

namespace {

// Moves a section walk to the next element: the address follows the
// subscripts, so no multiplication per element except at a wrap.
void advance_section(ElementWalk *walk) {
    const IoArrayInfo &a = walk->item->array;
    for (int32_t d = 0; d < a.rank; ++d) {
        const IoDim &dim = a.dims[d];
        if (walk->subscripts[d] < dim.upper) {
            ++walk->subscripts[d];
            walk->address += static_cast<uintptr_t>(static_cast<int64_t>(dim.stride));
            return;
        }
        int64_t back = (static_cast<int64_t>(walk->subscripts[d]) - dim.lower) * dim.stride;
        walk->address -= static_cast<uintptr_t>(back);
        walk->subscripts[d] = dim.lower;
    }
}

}  // namespace

void walk_start_section(ElementWalk *walk) {
    const IoArrayInfo &a = walk->item->array;
    for (int32_t d = 0; d < a.rank; ++d) walk->subscripts[d] = a.dims[d].lower;
}

void walk_advance_section(ElementWalk *walk) { advance_section(walk); }

uint32_t item_value_word(const IoItem &item) {
    uint32_t size = item.elem_size > 0 ? uint32_t(item.elem_size) : 4u;
    if (size >= 4) {
        uint32_t w;
        std::memcpy(&w, item.address, 4);
        return w;
    }
    if (size == 2) {
        int16_t h;
        std::memcpy(&h, item.address, 2);
        return uint32_t(int32_t(h));
    }
    return uint32_t(int32_t(static_cast<signed char>(item.address[0])));
}

}  // namespace tvkrmd::rtl
