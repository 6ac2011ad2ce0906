// Internal files as record buffers: the CHARACTER variable (scalar, array or
// section) or the byte array of an internal statement becomes a sequence of
// records, one per element, that the transfer families read and write
// through the unit's rec_buf .. rec_end like the records of an external file.
//
// Each record goes through a buffer of its own: input copies the element in
// when the record is reached, output blanks the buffer and copies it back to
// the element when the statement leaves the record. A strided section is
// thus moved element by element at the element addresses its walk hands out;
// its bytes are never treated as one run.
#include <cstring>

#include "forrtl/internal_file.hpp"
#include "forrtl/lub.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

InternalFile *file_of(Lub *lub) { return static_cast<InternalFile *>(lub->int_desc); }

bool is_character_array(const IoItem &item) {
    return item.array.item_class == kItemCharArray || item.array.item_class == kItemCharSection;
}

// The record layout of the item: ENCODE/DECODE (a byte array) is one record
// of its byte length; a CHARACTER array or section has one record per
// element; anything else is one record of one element.
bool layout_records(InternalFile *f) {
    const IoItem &item = f->file;
    if (item.type_code == kTypeInt1) {
        const int64_t bytes_total = item.count * item.elem_size;
        if (bytes_total > int64_t{UINT32_MAX}) return false;  // no record buffer of that size
        f->record_length = static_cast<uint32_t>(bytes_total);
        f->record_count = 1;
        char *start = nullptr;
        int64_t bytes = 0;
        f->piecewise = !item_block(item, &start, &bytes);
        return true;
    }
    f->record_length = static_cast<uint32_t>(item.elem_length);
    if (is_character_array(item))
        f->record_count = item.elem_length > 0 ? item.count : 0;
    else
        f->record_count = item.count > 0 ? 1 : 0;
    f->piecewise = false;
    return true;
}

// Whole-item copies for the piecewise record, element by element.
void gather_piecewise(InternalFile *f) {
    ElementWalk walk;
    walk_start(&walk, f->file);
    char *to = f->record;
    for (char *element; walk_next(&walk, &element); to += f->file.elem_size)
        std::memcpy(to, element, static_cast<size_t>(f->file.elem_size));
}

void scatter_piecewise(InternalFile *f) {
    ElementWalk walk;
    walk_start(&walk, f->file);
    const char *from = f->record;
    for (char *element; walk_next(&walk, &element); from += f->file.elem_size)
        std::memcpy(element, from, static_cast<size_t>(f->file.elem_size));
}

// Blanking and copying of a record: most internal records are a few bytes
// long, which overlapping word stores move without a library call.
void blank_record(char *to, uint32_t n) {
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    if (n >= 8 && n <= 16) {
        std::memcpy(to, &kBlanks, 8);
        std::memcpy(to + n - 8, &kBlanks, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, &kBlanks, 4);
        std::memcpy(to + n - 4, &kBlanks, 4);
    } else {
        std::memset(to, ' ', n);
    }
}

void copy_record(char *to, const char *from, uint32_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else {
        std::memcpy(to, from, n);
    }
}

void scatter_current(InternalFile *f) {
    if (!f->dirty) return;
    f->dirty = false;
    if (f->piecewise)
        scatter_piecewise(f);
    else if (f->home)
        copy_record(f->home, f->record, f->record_length);
}

void point_at_record(Lub *lub, InternalFile *f) {
    lub->rec_buf = f->record;
    lub->rec_pos = f->record;
    lub->rec_start = f->record;
    lub->rec_end = f->record + (f->record_index < f->record_count ? f->record_length : 0);
    lub->rec_hwm = 0;
}

// Makes record f->record_index current: input copies it in, output blanks it.
void enter_record(Lub *lub, InternalFile *f) {
    if (f->piecewise) {
        f->home = nullptr;
    } else {
        char *element = nullptr;
        f->home = walk_next(&f->walk, &element) ? element : nullptr;
    }
    if (f->output) {
        blank_record(f->record, f->record_length);
        f->dirty = true;
    } else if (f->piecewise) {
        gather_piecewise(f);
    } else if (f->home) {
        copy_record(f->record, f->home, f->record_length);
    }
    point_at_record(lub, f);
}

// The commonest file, a CHARACTER scalar of at most the inline record's
// length: one record, in the inline buffer, its element the variable
// itself; the walk is left as walk_next leaves it after that element.
void open_scalar(Lub *lub, InternalFile *f, const IoItem &item) {
    IoItem &file = f->file;
    if (&item != &file) {
        file.address = item.address;
        file.byte_length = item.byte_length;
        file.type_code = item.type_code;
        file.elem_length = item.elem_length;
        file.elem_size = item.elem_size;
        file.parts = item.parts;
        file.count = item.count;
        file.by_value = false;
        file.array.item_class = item.array.item_class;
        file.array.rank = 0;
        file.array.base = item.array.base;
    }
    f->record_length = static_cast<uint32_t>(item.elem_length);
    f->record_count = 1;
    f->piecewise = false;
    f->record = f->inline_record;
    f->walk.item = &file;
    f->walk.address = reinterpret_cast<uintptr_t>(item.address);
    f->walk.left = 0;
    f->walk.started = true;
    f->walk.part_pending = false;
    f->home = item.address;
    if (f->output) {
        blank_record(f->record, f->record_length);
        f->dirty = true;
    } else {
        copy_record(f->record, f->home, f->record_length);
    }
    point_at_record(lub, f);
}

status_t get_record_buffer(InternalFile *f) {
    f->record = f->inline_record;
    if (f->record_length <= sizeof f->inline_record) return kSuccess;
    char *buffer = nullptr;
    status_t st = get_vm(f->record_length, &buffer);
    if (st != kSuccess) return st;
    f->copied_buffer = buffer;
    f->flags |= kInternalOwnsCopy;
    f->record = buffer;
    return kSuccess;
}

// Any other file: the layout of its records, a record buffer of its own
// when the inline one is too small, and the walk of its elements.
[[gnu::noinline]] status_t open_laid_out(Lub *lub, InternalFile *f, const IoItem &item, bool output) {
    if (&item != &f->file) item_copy(&f->file, item);
    f->home = nullptr;
    status_t st = layout_records(f) ? get_record_buffer(f) : kStatusNoMemory;
    if (st != kSuccess) {
        f->record_count = 0;
        f->record = f->inline_record;
        point_at_record(lub, f);
        return st;
    }
    walk_start(&f->walk, f->file);
    if (f->record_count == 0) {
        point_at_record(lub, f);
        return output ? kSuccess : kStatusEndOfFileDuringRead;
    }
    enter_record(lub, f);
    return kSuccess;
}

}  // namespace

status_t for__internal_open_named(Lub *lub, const IoItem &item, bool output, const char *name, size_t name_length) {
    InternalFile *f = file_of(lub);
    f->output = output;
    f->dirty = false;
    f->open = true;
    f->record_index = 0;
    lub->file_name = const_cast<char *>(name);
    lub->file_name_len = static_cast<uint16_t>(name_length);
    lub->flags1 |= f1::kConnected | f1::kFormatted | f1::kBlankNull;
    if (item.array.item_class == kItemCharRef && item.type_code == kTypeCharacter && item.count == 1 &&
        item.elem_length > 0 && static_cast<uint32_t>(item.elem_length) <= sizeof f->inline_record) {
        open_scalar(lub, f, item);
        return kSuccess;
    }
    return open_laid_out(lub, f, item, output);
}

status_t for__internal_next_record(Lub *lub, bool output) {
    InternalFile *f = file_of(lub);
    if (output) scatter_current(f);
    if (f->record_index < f->record_count) ++f->record_index;
    if (f->record_index >= f->record_count) {
        point_at_record(lub, f);
        return output ? kStatusTooManyRecords : kStatusEndOfFileDuringRead;
    }
    enter_record(lub, f);
    return kSuccess;
}

void for__internal_reuse(Lub *lub) {
    // The record, the statement's links and options, the per-statement
    // state of the transfer families and what an error return records.
    lub->next_lub = nullptr;
    lub->rec_buf = nullptr;
    lub->rec_pos = nullptr;
    lub->rec_end = nullptr;
    lub->rec_start = nullptr;
    lub->rec_hwm = 0;
    lub->next_rec = nullptr;
    lub->file_name = nullptr;
    lub->file_name_len = 0;
    lub->stmt_block = nullptr;
    lub->stmt_code = 0;
    lub->rd_avail = 0;
    lub->rec_number = 0;
    lub->os_error = 0;
    lub->buf_size = 0;
    lub->empty_ok = 0;
    lub->prev_type = 0;
    lub->flags1 = 0;
    lub->flags2 = 0;
    lub->flags3 = 0;
    lub->pad_overshoot = 0;
    lub->size_count = 0;
    lub->size_var = nullptr;
    lub->size_type = 0;
    lub->file_position = 0;
    // The file block: the statement work words are cleared by every
    // statement entry, the layout and the walk are set by
    // for__internal_open, the format state by the start of the format;
    // what is read before those (by a statement that fails early, or by
    // the release) is put back here.
    InternalFile *f = file_of(lub);
    f->copied_buffer = nullptr;
    f->flags = 0;
    f->home = nullptr;
    f->record = f->inline_record;
    f->record_count = 0;
    f->record_index = 0;
    f->record_length = 0;
    f->output = false;
    f->piecewise = false;
    f->dirty = false;
    f->open = false;
}

void for__internal_close(Lub *lub, bool output) {
    InternalFile *f = file_of(lub);
    if (!f || !f->open) return;
    if (output && f->dirty) {
        if (f->home && !f->piecewise) {
            f->dirty = false;
            copy_record(f->home, f->record, f->record_length);
        } else {
            scatter_current(f);
        }
    }
    f->open = false;
    if (f->flags & kInternalOwnsCopy) {
        for_deallocate(f->copied_buffer);
        f->copied_buffer = nullptr;
        f->flags &= ~kInternalOwnsCopy;
    }
    f->record = f->inline_record;
    f->record_index = f->record_count;
    point_at_record(lub, f);
}

}  // namespace tvkrmd::rtl
