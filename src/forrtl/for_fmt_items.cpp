// The items of one formatted transfer call, part by part, over the
// descriptor and argument streams of the call: the item source that the
// format driver takes.
#include "forrtl/fmt_interp.hpp"

namespace tvkrmd::rtl {

namespace {

FmtDescSource &self(FmtItemSource *src) { return *static_cast<FmtDescSource *>(src->context); }

int64_t parts_left(const FmtDescSource &s) { return s.have_item ? walk_parts_left(s.walk) : 0; }

// An item that transfers nothing: an array without elements, a marker.
bool is_empty(const IoItem &item) { return item.count <= 0; }

int32_t terminator_of(int32_t type_code) { return type_ends_call(type_code) ? kFmtCallEnd : kFmtListEnd; }

bool is_terminator(int32_t type_code) { return type_ends_call(type_code) || type_ends_list(type_code); }

// Whether the current item has parts left: parts_left(s) > 0, without its
// multiplication (an element has one or two parts).
bool has_parts(const FmtDescSource &s) { return s.have_item && (s.walk.left > 0 || s.walk.part_pending); }

status_t next_part(FmtItemSource *src, FmtPart *part, int32_t *what) {
    return for__fmt_desc_next(&self(src), part, what);
}

}  // namespace

status_t for__fmt_desc_next_item(FmtDescSource *src, FmtPart *part, int32_t *what) {
    FmtDescSource &s = *src;
    if (!has_parts(s)) {
        s.have_item = false;
        for (;;) {
            // A terminator is told by its type code; it stays unconsumed.
            const int32_t type = desc_peek_type(s.cursor);
            if (is_terminator(type)) {
                *what = terminator_of(type);
                return kSuccess;
            }
            status_t st = for__desc_item(&s.cursor, &s.item);
            if (st != kSuccess) return st;
            if (!is_empty(s.item)) break;
        }
        walk_start(&s.walk, s.item);  // at least one element: parts are left now
        s.have_item = true;
    }
    char *address = nullptr;
    walk_next_part(&s.walk, &address);
    part->address = address;
    part->type_code = s.item.type_code;
    part->length = s.item.elem_length;
    *what = kFmtPartPending;
    return kSuccess;
}

namespace {

int32_t peek(FmtItemSource *src) {
    FmtDescSource &s = self(src);
    if (parts_left(s) > 0) return kFmtPartPending;
    int32_t type = desc_peek_type(s.cursor);
    return is_terminator(type) ? terminator_of(type) : kFmtItemNext;
}

// Looks past empty items on a copy of the cursor. A descriptor that fails
// to parse counts as an item, so that taking it reports the failure.
int32_t at_end(FmtItemSource *src) {
    FmtDescSource &s = self(src);
    if (parts_left(s) > 0) return kFmtItemNext;
    DescCursor ahead = s.cursor;
    for (;;) {
        IoItem item;
        if (for__desc_item(&ahead, &item) != kSuccess) return kFmtItemNext;
        if (is_terminator(item.type_code)) return terminator_of(item.type_code);
        if (!is_empty(item)) return kFmtItemNext;
    }
}

status_t skip_empty(FmtItemSource *src, int32_t *what) {
    FmtDescSource &s = self(src);
    *what = kFmtItemNext;
    if (parts_left(s) > 0) return kSuccess;
    for (;;) {
        DescCursor before = s.cursor;
        IoItem item;
        status_t st = for__desc_item(&s.cursor, &item);
        if (st != kSuccess) return st;
        if (is_terminator(item.type_code)) {
            *what = terminator_of(item.type_code);
            return kSuccess;
        }
        if (!is_empty(item)) {
            s.cursor = before;  // left for next_part to take
            return kSuccess;
        }
    }
}

}  // namespace

const FmtItemSource g_fmt_desc_source_ops{nullptr, next_part, peek, at_end, skip_empty};

}  // namespace tvkrmd::rtl
