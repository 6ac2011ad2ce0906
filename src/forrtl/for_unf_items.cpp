// The items of an unformatted statement: each item is moved as one block
// of bytes when its elements lie back to back and need no conversion,
// else run by run (contiguous items that convert) or element by element
// (sections). The byte moves make room in, or bring in more of, the record
// the way the statement and the record type allow.
#include <cstring>

#include "forrtl/unformatted.hpp"
#include "forrtl/put.hpp"

namespace tvkrmd::rtl {
namespace {

// Conversion output of the blocked form goes through a small staging area.
constexpr uint32_t kStageBytes = 4096;

uint64_t room_of(const Lub *lub) {
    return lub->rec_end > lub->rec_pos ? uint64_t(lub->rec_end - lub->rec_pos) : 0;
}

status_t make_room(Lub *lub, StmtWork *work, uint64_t wanted) {
    if (unf_work(work).bits & ubits::kDirect) return unf_dir_overflow(lub, work);
    return unf_seq_overflow(lub, work, wanted, false);
}

// A block of raw bytes: straight to the file when it is large and the
// record allows it, else through the record buffer.
status_t put_block(Lub *lub, StmtWork *work, const char *from, uint64_t count, bool last) {
    UnformattedWork &uw = unf_work(work);
    bool direct = false;
    if (!(uw.bits & (ubits::kDirect | ubits::kBlocked)) && count >= kDirectMoveBytes && count > room_of(lub)) {
        if (status_t st = unf_seq_direct_write(lub, work, count, last, &direct)) return st;
    }
    if (direct) {
        while (count > 0) {
            const uint32_t n = count > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(count);
            if (status_t st = for__write_bytes(lub, from, n)) return st;
            from += n;
            count -= n;
            uw.record_bytes += n;
            lub->spill_total += n;
        }
        return kSuccess;
    }
    return unf_put(lub, work, from, count);
}

// `parts` consecutive parts converted into the record.
status_t put_converted(Lub *lub, StmtWork *work, const UnfConversion &conv, const char *from, uint64_t parts) {
    const uint32_t n = conv.part;
    if (unf_work(work).bits & ubits::kBlocked) {
        char stage[kStageBytes];
        const uint64_t per_stage = kStageBytes / n;
        while (parts > 0) {
            const uint64_t k = parts < per_stage ? parts : per_stage;
            for__unf_convert_out(conv, from, stage, k);
            if (status_t st = unf_blocked_put(lub, work, stage, k * n)) return st;
            from += k * n;
            parts -= k;
        }
        return kSuccess;
    }
    while (parts > 0) {
        const uint64_t fit = room_of(lub) / n;
        if (fit == 0) {
            // A part that straddles the end of the room goes through unf_put.
            char one[16];
            for__unf_convert_out(conv, from, one, 1);
            if (status_t st = unf_put(lub, work, one, n)) return st;
            from += n;
            --parts;
            continue;
        }
        const uint64_t k = parts < fit ? parts : fit;
        for__unf_convert_out(conv, from, lub->rec_pos, k);
        lub->rec_pos += k * n;
        unf_work(work).record_bytes += static_cast<uint32_t>(k * n);
        from += k * n;
        parts -= k;
    }
    return kSuccess;
}

}  // namespace

status_t unf_put(Lub *lub, StmtWork *work, const char *from, uint64_t count) {
    UnformattedWork &uw = unf_work(work);
    if (uw.bits & ubits::kBlocked) return unf_blocked_put(lub, work, from, count);
    while (count > 0) {
        uint64_t room = room_of(lub);
        if (room == 0) {
            if (status_t st = make_room(lub, work, count)) return st;
            continue;
        }
        const uint64_t n = count < room ? count : room;
        std::memcpy(lub->rec_pos, from, size_t(n));
        lub->rec_pos += n;
        uw.record_bytes += static_cast<uint32_t>(n);
        from += n;
        count -= n;
    }
    return kSuccess;
}

status_t unf_take(Lub *lub, StmtWork *work, char *to, uint64_t count) {
    UnformattedWork &uw = unf_work(work);
    if (uw.bits & ubits::kBlocked) return for__unf_blocked_read(lub, work, to, count);
    while (count > 0) {
        const uint64_t avail = lub->rec_end > lub->rec_pos ? uint64_t(lub->rec_end - lub->rec_pos) : 0;
        if (avail == 0) {
            status_t st = (uw.bits & ubits::kDirect) ? unf_dir_underflow(lub, work)
                                                     : unf_seq_underflow(lub, work, &to, &count);
            if (st) return st;
            continue;
        }
        const uint64_t n = count < avail ? count : avail;
        std::memcpy(to, lub->rec_pos, size_t(n));
        lub->rec_pos += n;
        to += n;
        count -= n;
    }
    return kSuccess;
}

status_t unf_write_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor) {
    if (item.count <= 0 || item.elem_size <= 0) {
        lub->empty_array = 1;
        return kSuccess;
    }
    lub->empty_array = 0;
    const bool last = for__desc_at_end(cursor, 0) == 1;
    if (!(unf_work(work).bits & ubits::kDirect)) {
        if (status_t st = unf_seq_admit(lub, work, uint64_t(item.count) * uint64_t(item.elem_size))) return st;
    }
    const UnfConversion conv = for__unf_needs_convert(item, lub, false);
    char *start = nullptr;
    int64_t bytes = 0;
    if (item_block(item, &start, &bytes)) {
        if (!conv.active) return put_block(lub, work, start, uint64_t(bytes), last);
        return put_converted(lub, work, conv, start, uint64_t(bytes) / conv.part);
    }
    ElementWalk walk;
    walk_start(&walk, item);
    for (char *element; walk_next(&walk, &element);) {
        status_t st = conv.active ? put_converted(lub, work, conv, element, uint64_t(item.parts))
                                  : unf_put(lub, work, element, uint64_t(item.elem_size));
        if (st) return st;
    }
    return kSuccess;
}

status_t unf_read_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &) {
    if (item.count <= 0 || item.elem_size <= 0) {
        lub->empty_array = 1;
        return kSuccess;
    }
    lub->empty_array = 0;
    // A value passed in line is an expression, not a variable: its bytes
    // are taken from the record and dropped.
    const UnfConversion conv = for__unf_needs_convert(item, lub, true);
    char *start = nullptr;
    int64_t bytes = 0;
    if (item_block(item, &start, &bytes)) {
        if (status_t st = unf_take(lub, work, start, uint64_t(bytes))) return st;
        if (conv.active) for__unf_convert_in(conv, start, uint64_t(bytes) / conv.part);
        return kSuccess;
    }
    ElementWalk walk;
    walk_start(&walk, item);
    for (char *element; walk_next(&walk, &element);) {
        if (status_t st = unf_take(lub, work, element, uint64_t(item.elem_size))) return st;
        if (conv.active) for__unf_convert_in(conv, element, uint64_t(item.parts));
    }
    return kSuccess;
}

}  // namespace tvkrmd::rtl
