// TEMPORARY: internal files as record buffers, until the shared
// implementation lands (declared in forrtl/internal_file.hpp). Only what
// list-directed input needs: gather, step through the records, free.
// Delete this file when main has the real one.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {

// Copies an internal file into one contiguous buffer and presents it as fixed-length records, one
// per element. Opening sets the record window to the first element, each step slides it on by one,
// and closing frees the buffer. lub->int_desc must already point to an InternalFile, because
// opening stores the buffer and its ownership flag there.
status_t for__internal_open(Lub *lub, const IoItem &file, bool output, const char *name) {
    if (output || (!is_character_type(file.type_code) && file.type_code != kTypeInt1)) return kStatusInvalidArgument;
    const int64_t total = file.count * file.elem_size;
    if (total < 0 || total > 0x7FFFFFFF) return kStatusInvalidArgument;
    char *buffer = nullptr;
    if (status_t st = get_vm(static_cast<uint32_t>(total), &buffer)) return st;
    ElementWalk walk;
    walk_start(&walk, file);
    char *element = nullptr;
    // Packing the elements end to end puts record n at (n-1) * elem_size, which stepping relies
    // on.
    for (char *to = buffer; walk_next(&walk, &element); to += file.elem_size)
        std::memcpy(to, element, static_cast<size_t>(file.elem_size));
    auto *block = static_cast<InternalFile *>(lub->int_desc);
    block->copied_buffer = buffer;
    block->flags |= kInternalOwnsCopy;
    lub->rec_buf = lub->rec_pos = lub->rec_start = buffer;
    // With no elements the window is empty, so there is nothing to read.
    lub->rec_end = buffer + (file.count > 0 ? file.elem_size : 0);
    lub->recl_bytes = static_cast<uint32_t>(file.elem_size);
    lub->max_records = static_cast<int32_t>(file.count);
    lub->rec_number = 1;
    lub->int_file = file.address;
    lub->int_length = static_cast<uint32_t>(total);
    lub->file_name = const_cast<char *>(name);
    lub->file_name_len = static_cast<uint16_t>(std::strlen(name));
    return kSuccess;
}

status_t for__internal_next_record(Lub *lub, bool output) {
    // Numbers start at 1: with three records, the step from 3 fails and leaves the window unmoved.
    if (lub->rec_number >= lub->max_records) return output ? severe(27) : severe(24);
    ++lub->rec_number;
    // The old end is the next start: 0..80 becomes 80..160.
    lub->rec_pos = lub->rec_start = lub->rec_end;
    lub->rec_end += lub->recl_bytes;
    return kSuccess;
}

void for__internal_close(Lub *lub, bool) {
    auto *block = static_cast<InternalFile *>(lub->int_desc);
    if (block && (block->flags & kInternalOwnsCopy)) {
        for_deallocate(block->copied_buffer);
        block->copied_buffer = nullptr;
        // Clearing the flag keeps a second close from freeing again.
        block->flags &= ~kInternalOwnsCopy;
    }
    lub->rec_buf = lub->rec_pos = lub->rec_start = lub->rec_end = nullptr;
}

}  // namespace tvkrmd::rtl
