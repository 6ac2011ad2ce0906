// The unformatted transfer family: sequential and direct READ and WRITE,
// unformatted REWRITE, BINARY (stream) files and the blocked form, with the
// per-item conversion of byte order and floating formats that a unit's
// CONVERT option asks for.
//
// Sources: for_wseq.cpp (sequential WRITE), for_rseq.cpp (sequential READ),
// for_unf_dir.cpp (direct READ and WRITE, the associated variable; REWRITE
// enters it from for_rewrite.cpp), for_unf_items.cpp (the walk of the items
// and the byte moves shared by all of them), for_unf_blocked.cpp (the
// blocked form), for_unf_convert.cpp (conversion of one run of elements).
//
// Bytes on disk: the record layer frames VARIABLE, FIXED, SEGMENTED and
// STREAM records (put.hpp, get.hpp); this family fills the data area,
// splits SEGMENTED records into segments, grows records or writes them in
// pieces, and lays out the blocked form itself:
//   "K" once at the file start; per record a chain of blocks, each a
//   leading length byte L, L data bytes, a trailing byte L, where L = 0x81
//   is a full block of 128 bytes followed by another block of the record;
//   0x82 where a leading byte is due ends the file.
#pragma once
#include <cstdint>
#include <cstring>

#include "cvt/cvt_float.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {

// Statement bits (UnformattedWork::bits).
namespace ubits {
inline constexpr uint32_t kRead = bit(0);
inline constexpr uint32_t kDirect = bit(1);       // direct access: records by number
inline constexpr uint32_t kBlocked = bit(2);      // the blocked form
inline constexpr uint32_t kLongRecord = bit(3);   // input: a VARIABLE record longer than the buffer
inline constexpr uint32_t kSpanRecords = bit(4);  // direct BINARY: data goes on into the next records
inline constexpr uint32_t kRecordEnded = bit(5);  // blocked input: the record's last block is used up
inline constexpr uint32_t kLastSegment = bit(6);  // SEGMENTED input: the current segment is the record's last
}  // namespace ubits

inline UnformattedWork &unf_work(StmtWork *work) { return work->family.unformatted; }

// Largest data length of one VARIABLE record: its length words are signed
// 32-bit numbers for every reader of these files.
inline constexpr uint64_t kMaxVariableRecord = 0x7FFFFFFFu - 8;
// SEGMENTED: a segment's 16-bit length counts its control word and data.
inline constexpr uint32_t kMaxSegmentData = 0xFFFF - 2;
// Blocks of data at least this long move between the variable and the file
// without passing through the record buffer, where the record type allows.
inline constexpr uint64_t kDirectMoveBytes = 64 * 1024;
// A default-length record grows in memory up to this size; beyond it a
// seekable file receives it in pieces.
inline constexpr uint64_t kGrowLimit = 1024 * 1024;

// ---------------------------------------------------------- conversion --

// How the elements of one item are moved: `active` when every part goes
// through the conversion (else the bytes are copied as they are).
struct UnfConversion {
    cvt::foreign::FloatConvertFn routine;  // the floating-format routine, or null
    uint32_t part;                         // bytes of one part
    bool active;
    bool reverse;  // the bytes of each part are reversed (big-endian unit)
};

// The conversion of an item on this unit, decided once per item. Nothing
// converts unless the unit's conversion flag (flags2 bit 0) is set;
// CHARACTER never converts; on a little-endian unit integers and logicals
// never, and floating types only when the unit's CONVERT code has a routine
// for them.
UnfConversion for__unf_needs_convert(const IoItem &item, const Lub *lub, bool reading);

// Converts `parts` consecutive parts from memory form at `from` into file
// form at `to` (which may not overlap). A routine that fails signals the
// informational "floating point conversion failed" (95) and the transfer
// goes on with what it produced.
void for__unf_convert_out(const UnfConversion &conv, const char *from, char *to, uint64_t parts);
// Converts `parts` consecutive parts at `data` from file form to memory
// form in place.
void for__unf_convert_in(const UnfConversion &conv, char *data, uint64_t parts);

// ------------------------------------------------------------ transfer --

// Moves `count` bytes already in file form to the end of the output
// record, making room the way the statement and record type allow
// (growth, pieces, segments, the next direct BINARY record). 66 when the
// record cannot take them.
status_t unf_put(Lub *lub, StmtWork *work, const char *from, uint64_t count);
// Takes `count` bytes of the input record (continuing into segments,
// blocks, further stream data or direct BINARY records). 67 when the
// record holds fewer.
status_t unf_take(Lub *lub, StmtWork *work, char *to, uint64_t count);

// The item callbacks of the statement frame.
status_t unf_write_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor);
status_t unf_read_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor);

// Sequential output: refuses an item that would take a VARIABLE record past
// its largest length (66), before any byte of it is written; a record
// already partly in the file is taken back out of it.
status_t unf_seq_admit(Lub *lub, StmtWork *work, uint64_t bytes);
// Sequential output: makes room for more bytes of the record (for_wseq.cpp).
status_t unf_seq_overflow(Lub *lub, StmtWork *work, uint64_t wanted, bool last_item);
// Whether a block of `count` raw bytes may go straight to the file now
// (*direct; sequential pieces and streams); when it may, what the buffer
// holds is written out first.
status_t unf_seq_direct_write(Lub *lub, StmtWork *work, uint64_t count, bool last_item, bool *direct);
// Sequential input: brings in more of the record (for_rseq.cpp); *to and
// *count are advanced when bytes go straight into the variable.
status_t unf_seq_underflow(Lub *lub, StmtWork *work, char **to, uint64_t *count);
// Direct access (for_unf_dir.cpp): the next record of a BINARY unit.
status_t unf_dir_overflow(Lub *lub, StmtWork *work);
status_t unf_dir_underflow(Lub *lub, StmtWork *work);

// The blocked form (for_unf_blocked.cpp).
status_t unf_blocked_put(Lub *lub, StmtWork *work, const char *from, uint64_t count);
status_t unf_blocked_finish_write(Lub *lub, StmtWork *work);
status_t unf_blocked_start_read(Lub *lub, StmtWork *work);
// The blocked-form reader: takes `count` bytes of the record into `to`; a
// null `to` at completion skips the rest of the record.
status_t for__unf_blocked_read(Lub *lub, StmtWork *work, char *to, uint64_t count);
// Writes the end marker a blocked file owes (CLOSE, REWIND, BACKSPACE).
status_t for__unf_end_marker(Lub *lub);

// Direct WRITE and REWRITE: lays out record rec_number for output.
void unf_dir_start_write(Lub *lub, StmtWork *work);
// The _xmit walks of the statements (the entries of every family).
int32_t unf_write_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
int32_t unf_read_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);
int32_t unf_dir_write_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

// ------------------------------------------------------ the quick path --

// One item of the quick statements (for_wseq.cpp, for_rseq.cpp): a scalar
// of a fixed-size type by address, a CHARACTER scalar, or a whole array of
// either (classes 5 and 6), of at least one byte; for WRITE also a scalar
// passed in line. *from is its first byte and *bytes its size, as the
// general parse and item_block give them, and *args steps past its words.
// False for every other descriptor, terminators included: the statement
// is then the general path's.
[[gnu::always_inline]] inline bool unf_quick_item(const signed char *desc, const uint32_t **args, bool reading,
                                                  char **from, uint32_t *bytes) {
    const int32_t type = desc[0];
    const int32_t item_class = desc[1];
    if (!type_code_valid(type)) return false;
    const TypeInfo &info = type_info(type);
    const uint32_t *at = *args;
    const bool character = type == kTypeCharacter;
    switch (item_class) {
    case kItemRef:
    case kItemRefAlt:
        if (info.size <= 0) return false;
        *from = arg_address(at);
        *bytes = static_cast<uint32_t>(info.size);
        *args = at + kAddressWords;
        return true;
    case kItemValue:
        if (reading || info.size <= 0 || info.words == 0) return false;
        *from = const_cast<char *>(reinterpret_cast<const char *>(at));
        *bytes = static_cast<uint32_t>(info.size);
        *args = at + info.words;
        return true;
    case kItemCharRef: {
        const int32_t length = arg_int32(at);
        if (!character || length <= 0) return false;
        *from = arg_address(at + 1);
        *bytes = static_cast<uint32_t>(length);
        *args = at + 1 + kAddressWords;
        return true;
    }
    case kItemArray:
    case kItemCharArray: {
        const bool char_array = item_class == kItemCharArray;
        if (char_array ? !character : info.size <= 0) return false;
        const int32_t length = arg_int32(at);
        const int32_t elem = char_array ? arg_int32(at + 1 + kAddressWords) : info.size;
        if (length <= 0 || elem <= 0) return false;
        // Whole elements only. The sizes of the fixed-size types are powers
        // of two but for a few: those need no division per statement.
        const uint32_t total = static_cast<uint32_t>(length);
        const uint32_t size = static_cast<uint32_t>(elem);
        const uint32_t whole = (size & (size - 1)) == 0 ? total & ~(size - 1) : total / size * size;
        if (whole == 0) return false;
        *from = arg_address(at + 1);
        *bytes = whole;
        *args = at + 1 + kAddressWords + (char_array ? 1 : 0);
        return true;
    }
    default: return false;
    }
}

// Copies the bytes of one quick item: the short ones with a few word moves,
// not a library call.
[[gnu::always_inline]] inline void unf_quick_copy(char *to, const char *from, uint32_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t a, b;
        __builtin_memcpy(&a, from, 8);
        __builtin_memcpy(&b, from + n - 8, 8);
        __builtin_memcpy(to, &a, 8);
        __builtin_memcpy(to + n - 8, &b, 8);
    } else if (n > 16 && n <= 32) {
        uint64_t a[2], b[2];
        __builtin_memcpy(a, from, 16);
        __builtin_memcpy(b, from + n - 16, 16);
        __builtin_memcpy(to, a, 16);
        __builtin_memcpy(to + n - 16, b, 16);
    } else if (n >= 4 && n < 8) {
        uint32_t a, b;
        __builtin_memcpy(&a, from, 4);
        __builtin_memcpy(&b, from + n - 4, 4);
        __builtin_memcpy(to, &a, 4);
        __builtin_memcpy(to + n - 4, &b, 4);
    } else {
        std::memcpy(to, from, n);
    }
}

// ----------------------------------------------- unaligned load/store --

inline uint16_t unf_load16(const void *at) {
    uint16_t v;
    __builtin_memcpy(&v, at, 2);
    return v;
}
inline uint32_t unf_load32(const void *at) {
    uint32_t v;
    __builtin_memcpy(&v, at, 4);
    return v;
}
inline uint64_t unf_load64(const void *at) {
    uint64_t v;
    __builtin_memcpy(&v, at, 8);
    return v;
}
inline void unf_store32(void *at, uint32_t v) { __builtin_memcpy(at, &v, 4); }
inline void unf_store64(void *at, uint64_t v) { __builtin_memcpy(at, &v, 8); }

}  // namespace tvkrmd::rtl
