// The blocked unformatted form of sequential files: "K" at the start of the
// file; each record a chain of blocks (leading length byte L, L data bytes,
// trailing byte L; L = 0x81 is a full block of 128 bytes that another block
// of the record follows; a record's last block has L = 0..128); 0x82 where
// a leading byte is due ends the file.
//
// Output builds the blocks in the record buffer and writes the buffer out
// whenever it fills; the open block's leading byte is patched once its
// length is known, in the buffer or, when it has already been written, in
// the file. Input reads the file as a stream and checks every control byte:
// a damaged file is error 605, never a short or misplaced record.
#include <cstring>

#include "forrtl/unformatted.hpp"
#include "forrtl/get.hpp"
#include "platform/platform.hpp"

namespace tvkrmd::rtl {
namespace {

constexpr unsigned char kFullBlock = 0x81;
constexpr unsigned char kEndOfFile = 0x82;
constexpr unsigned char kNoBlock = 0x83;
constexpr uint32_t kBlockData = 128;
constexpr uint32_t kNoneOpen = 0xFFFFFFFFu;

status_t write_failed(Lub *lub) {
    lub->os_error = platform::last_error();
    return kStatusWriteError;
}

// Writes out what the buffer holds; an open block's leading byte that goes
// with it is remembered by its file offset.
status_t write_out(Lub *lub, UnformattedWork &uw) {
    const uint32_t n = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (lub->block_left != kNoneOpen && uw.lead_at >= 0) {
        lub->spill_start = lub->file_position + uw.lead_at;
        uw.lead_at = -1;
    }
    if (n != 0) {
        if (status_t st = for__write_bytes(lub, lub->rec_buf, n)) return st;
    }
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    lub->flags3 &= ~f3::kBlockedAtStart;
    return kSuccess;
}

status_t ensure_room(Lub *lub, UnformattedWork &uw, uint32_t bytes) {
    if (lub->rec_end - lub->rec_pos >= static_cast<ptrdiff_t>(bytes)) return kSuccess;
    return write_out(lub, uw);
}

status_t open_block(Lub *lub, UnformattedWork &uw) {
    if (status_t st = ensure_room(lub, uw, 2)) return st;
    uw.lead_at = static_cast<int32_t>(lub->rec_pos - lub->rec_buf);
    *lub->rec_pos++ = static_cast<char>(kFullBlock);
    lub->block_left = kBlockData;
    return kSuccess;
}

// The leading byte of the open block becomes `length`.
status_t patch_lead(Lub *lub, UnformattedWork &uw, unsigned char length) {
    if (uw.lead_at >= 0) {
        lub->rec_buf[uw.lead_at] = static_cast<char>(length);
        return kSuccess;
    }
    if (status_t st = write_out(lub, uw)) return st;
    if (status_t st = for__flush_output(lub)) return st;
    const int64_t end = lub->file_position;
    if (!platform::set_file_pointer(lub->os_handle, lub->spill_start, platform::SeekFrom::Begin, nullptr) ||
        for__write_os(lub->os_handle, &length, 1) != 1 ||
        !platform::set_file_pointer(lub->os_handle, end, platform::SeekFrom::Begin, nullptr))
        return write_failed(lub);
    return kSuccess;
}

// Input: the next byte of the file (the buffer is refilled as needed).
status_t next_byte(Lub *lub, unsigned char *byte) {
    if (lub->rec_pos >= lub->rec_end) {
        if (status_t st = for__get_record(lub)) return st;
        if (lub->rec_pos >= lub->rec_end) return kStatusEndOfFileDuringRead;
    }
    *byte = static_cast<unsigned char>(*lub->rec_pos++);
    return kSuccess;
}

// Inside a record the file may not end.
status_t next_byte_inside(Lub *lub, unsigned char *byte) {
    status_t st = next_byte(lub, byte);
    return st == kStatusEndOfFileDuringRead ? kStatusIllegalUnformattedStructure : st;
}

status_t take_lead(Lub *lub, unsigned char lead) {
    if (lead == kFullBlock) {
        lub->block_left = kBlockData;
    } else if (lead <= kBlockData) {
        lub->block_left = lead;
    } else {
        return kStatusIllegalUnformattedStructure;
    }
    lub->block_lead = lead;
    return kSuccess;
}

// The current block is used up: its trailing byte, then the next block of
// the record, or the record's end (*ended).
status_t end_of_block(Lub *lub, bool *ended) {
    unsigned char trail = 0;
    if (status_t st = next_byte_inside(lub, &trail)) return st;
    if (trail != lub->block_lead) return kStatusIllegalUnformattedStructure;
    if (lub->block_lead != kFullBlock) {
        lub->block_lead = kNoBlock;
        *ended = true;
        return kSuccess;
    }
    unsigned char lead = 0;
    if (status_t st = next_byte_inside(lub, &lead)) return st;
    if (lead == kEndOfFile) return kStatusEndOfFileEncountered;
    *ended = false;
    return take_lead(lub, lead);
}

}  // namespace

status_t unf_blocked_put(Lub *lub, StmtWork *work, const char *from, uint64_t count) {
    UnformattedWork &uw = unf_work(work);
    while (count > 0) {
        if (lub->block_left == kNoneOpen) {
            if (status_t st = open_block(lub, uw)) return st;
        } else if (lub->block_left == 0) {
            // A full block closes with 0x81 only once more data follows it.
            if (status_t st = ensure_room(lub, uw, 1)) return st;
            *lub->rec_pos++ = static_cast<char>(kFullBlock);
            lub->block_left = kNoneOpen;
            continue;
        }
        if (status_t st = ensure_room(lub, uw, 1)) return st;
        uint64_t n = lub->block_left;
        if (count < n) n = count;
        const uint64_t room = uint64_t(lub->rec_end - lub->rec_pos);
        if (room < n) n = room;
        std::memcpy(lub->rec_pos, from, size_t(n));
        lub->rec_pos += n;
        lub->block_left -= static_cast<uint32_t>(n);
        from += n;
        count -= n;
    }
    return kSuccess;
}

status_t unf_blocked_finish_write(Lub *lub, StmtWork *work) {
    UnformattedWork &uw = unf_work(work);
    if (lub->block_left == kNoneOpen) {
        if (status_t st = open_block(lub, uw)) return st;
    }
    const unsigned char length = static_cast<unsigned char>(kBlockData - lub->block_left);
    if (status_t st = ensure_room(lub, uw, 1)) return st;
    *lub->rec_pos++ = static_cast<char>(length);
    if (status_t st = patch_lead(lub, uw, length)) return st;
    lub->block_left = kNoneOpen;
    if (status_t st = write_out(lub, uw)) return st;
    return for__truncate_if_asked(lub);
}

status_t unf_blocked_start_read(Lub *lub, StmtWork *work) {
    unf_work(work).bits &= ~ubits::kRecordEnded;
    lub->block_lead = kNoBlock;
    lub->block_left = 0;
    // Without read-ahead the buffer holds nothing of the file.
    if (!(lub->flags1 & f1::kReadBufferValid)) lub->rec_pos = lub->rec_end = lub->rec_buf;
    unsigned char byte = 0;
    if (lub->flags3 & f3::kBlockedAtStart) {
        if (status_t st = next_byte(lub, &byte)) return st;
        if (byte != 'K') return kStatusIllegalUnformattedStructure;
        lub->flags3 &= ~f3::kBlockedAtStart;
    }
    if (status_t st = next_byte(lub, &byte)) return st;
    if (byte == kEndOfFile) {
        --lub->rec_pos;  // the file stays at its end marker
        return kStatusEndOfFileDuringRead;
    }
    return take_lead(lub, byte);
}

status_t for__unf_blocked_read(Lub *lub, StmtWork *work, char *to, uint64_t count) {
    UnformattedWork &uw = unf_work(work);
    const bool finishing = to == nullptr;
    while (finishing || count > 0) {
        if (uw.bits & ubits::kRecordEnded) return finishing ? kSuccess : kStatusTooManyBytesRead;
        if (lub->block_left == 0) {
            bool ended = false;
            if (status_t st = end_of_block(lub, &ended)) return st;
            if (ended) uw.bits |= ubits::kRecordEnded;
            continue;
        }
        if (lub->rec_pos >= lub->rec_end) {
            status_t st = for__get_record(lub);
            if (st == kStatusEndOfFileDuringRead) return kStatusIllegalUnformattedStructure;
            if (st) return st;
            continue;
        }
        uint64_t n = lub->block_left;
        const uint64_t avail = uint64_t(lub->rec_end - lub->rec_pos);
        if (avail < n) n = avail;
        if (!finishing) {
            if (count < n) n = count;
            std::memcpy(to, lub->rec_pos, size_t(n));
            to += n;
            count -= n;
        }
        lub->rec_pos += n;
        lub->block_left -= static_cast<uint32_t>(n);
    }
    return kSuccess;
}

status_t for__unf_end_marker(Lub *lub) {
    if (!(lub->flags3 & f3::kEndMarkerOwed)) return kSuccess;
    lub->flags3 &= ~f3::kEndMarkerOwed;
    const char marker = static_cast<char>(kEndOfFile);
    return for__write_bytes(lub, &marker, 1);
}

}  // namespace tvkrmd::rtl
