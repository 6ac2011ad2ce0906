// List-directed output: WRITE (u,*) and PRINT * on external units, WRITE
// (c,*) on internal files. Each value goes into a field whose form follows
// from its type; records fill up to the line width and a value that does not
// fit starts the next record (a long CHARACTER value is split instead).
//
// The work block of the statement holds, besides the frame's words, the
// line width, the mode bits (kMode...), the delimiter and the deferred
// "output conversion error" (ListOutputWork).
// Each value is edited straight into the record buffer: no allocation and no
// per-character call per value; a record is written with one write.
#include <cstring>

#include "forrtl/data_types.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/list_fields.hpp"
#include "forrtl/put.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/io_list.h"

namespace tvkrmd::rtl {
namespace {

constexpr char kInternalName[] = "Internal List-Directed Write";

// Mode bits of the statement (ListOutputWork::mode).
constexpr uintptr_t kModeInternal = 1u << 0;
constexpr uintptr_t kModeFortran = 1u << 1;    // FORTRAN carriage control: one column less
constexpr uintptr_t kModeHardEnd = 1u << 2;    // records cannot grow past rec_end
constexpr uintptr_t kModeWide = 1u << 3;       // the wide field table
constexpr uintptr_t kModeStandard = 1u << 4;   // standard-conforming blanks and delimiters
constexpr uintptr_t kModeNoCharBlank = 1u << 5;  // no blank before CHARACTER after another type


using list_fields::Field;
using list_fields::kFields;
using list_fields::Place;

// ---------------------------------------------------------------- state

struct ListState {
    Lub *lub;
    StmtWork *work;
    uintptr_t mode;
    int64_t width;
};

ListState state_of(Lub *lub, StmtWork *work) {
    const ListOutputWork &words = work->family.list_output;
    return ListState{lub, work, words.mode, static_cast<int64_t>(words.width)};
}

bool has(const ListState &s, uintptr_t bit) { return (s.mode & bit) != 0; }

// Columns left in the current record.
int64_t space_left(const ListState &s) {
    const Lub *lub = s.lub;
    int64_t left = s.width - (lub->rec_pos - lub->rec_buf) - (has(s, kModeFortran) ? 1 : 0);
    if (has(s, kModeHardEnd) && lub->rec_end - lub->rec_pos < left) left = lub->rec_end - lub->rec_pos;
    return left > 0 ? left : 0;
}

// Columns a new record offers.
int64_t record_capacity(const ListState &s) {
    const Lub *lub = s.lub;
    int64_t cap = s.width - (lub->rec_start - lub->rec_buf) - (has(s, kModeFortran) ? 1 : 0);
    if (has(s, kModeHardEnd) && lub->rec_end - lub->rec_start < cap) cap = lub->rec_end - lub->rec_start;
    return cap > 0 ? cap : 0;
}

bool record_fresh(const ListState &s) { return (s.work->flags & kWorkRecordFresh) != 0; }

void value_placed(const ListState &s, int32_t type) {
    s.work->flags &= ~kWorkRecordFresh;
    s.lub->prev_type = static_cast<uint32_t>(type);
}

// Writes the current record and starts the next one.
status_t next_record(const ListState &s) {
    Lub *lub = s.lub;
    status_t st = has(s, kModeInternal) ? for__internal_next_record(lub, true) : for__put_record(lub);
    if (st == kStatusTooManyRecords) st = kStatusOutputOverflowsRecord;
    lub->prev_type = 0;
    lub->empty_ok = 0;
    s.work->flags |= kWorkRecordFresh;
    return st;
}

// Makes `bytes` more bytes addressable at rec_pos (external records grow).
status_t reserve(const ListState &s, int64_t bytes) {
    Lub *lub = s.lub;
    if (lub->rec_end - lub->rec_pos >= bytes) return kSuccess;
    if (has(s, kModeHardEnd)) return kStatusOutputOverflowsRecord;
    return for__grow_output(lub, static_cast<uint32_t>(bytes));
}

// Room for a field of `w` columns: the next record when this one is too
// full. A field wider than a whole record cannot be placed at all.
status_t room_for(const ListState &s, int64_t w) {
    if (space_left(s) >= w) return reserve(s, w);
    if (record_capacity(s) < w) return kStatusOutputOverflowsRecord;
    if (status_t st = next_record(s)) return st;
    if (space_left(s) < w) return kStatusOutputOverflowsRecord;
    return reserve(s, w);
}

void put_bytes(const ListState &s, const char *bytes, int64_t n) {
    std::memcpy(s.lub->rec_pos, bytes, static_cast<size_t>(n));
    s.lub->rec_pos += n;
}

void put_blanks(const ListState &s, int64_t n) {
    std::memset(s.lub->rec_pos, ' ', static_cast<size_t>(n));
    s.lub->rec_pos += n;
}

// Editing statuses: "output conversion error" is kept for the end of the
// statement; any other failure ends it.
status_t edit_status(const ListState &s, status_t st) {
    if (st != kStatusOutputConversion) return st;
    status_t &first = s.work->family.list_output.conversion_error;
    if (first == 0) first = st;
    return kSuccess;
}

// The descriptor of a field for the output editor: the fields it reads
// (the rest of the state is no concern of list-directed output).
void describe(const ListState &s, const Field &f, uint32_t flags, FmtState *fs) {
    fs->lub = s.lub;
    fs->scale = 0;
    fs->code = f.code;
    fs->w = f.w;
    fs->d = f.d;
    fs->e = f.e;
    fs->flags = fmt::kEditListDirected | flags;
    fs->flags_ext = has(s, kModeWide) ? 1u : 0u;
}

// ---------------------------------------------------------------- numbers

// One number into a field of f.w columns at the end of the record.
inline status_t put_number(const ListState &s, const FmtState &fs, const FmtPart &part) {
    const int64_t w = fs.w;
    if (space_left(s) < w || s.lub->rec_end - s.lub->rec_pos < w) {
        if (status_t st = room_for(s, w)) return st;
    }
    const status_t edited = for__edit_output_field(&fs, &part, s.lub->rec_pos);
    if (edited != kSuccess && edited != kStatusOutputConversion) return edited;
    s.lub->rec_pos += w;
    value_placed(s, part.type_code);
    if (edited != kSuccess) edit_status(s, edited);
    return kSuccess;
}

status_t put_numbers(const ListState &s, const IoItem &item, const Field &f) {
    FmtState fs;
    describe(s, f, 0, &fs);
    FmtPart part{item.address, item.type_code, item.elem_length};
    // A single element needs no walk.
    if (item.count == 1 && item.array.rank == 0) return put_number(s, fs, part);
    ElementWalk walk;
    walk_start(&walk, item);
    for (char *element; walk_next(&walk, &element);) {
        part.address = element;
        if (status_t st = put_number(s, fs, part)) return st;
    }
    return kSuccess;
}

// ---------------------------------------------------------------- complex

// One part, left-justified at its exact length in a blank-filled area.
struct EditedPart {
    char text[64];
    int64_t length;
};

status_t edit_part(const FmtState &fs, const FmtPart &part, EditedPart *out) {
    std::memset(out->text, ' ', sizeof out->text);
    const status_t st = for__edit_output_field(&fs, &part, out->text);
    const void *blank = std::memchr(out->text, ' ', static_cast<size_t>(fs.w));
    out->length = blank ? static_cast<const char *>(blank) - out->text : fs.w;
    return st;
}

// "(re,im)" after its blanks; the value goes to the next record when it does
// not fit, and is broken after the comma when no record can hold it whole.
status_t put_complex_value(const ListState &s, const Field &f, const EditedPart &re, const EditedPart &im) {
    int64_t blanks = 1;
    if (has(s, kModeWide)) {
        blanks = (2 * int64_t{f.w} + 3) - (re.length + im.length + 4);
        if (blanks < 0) blanks = 0;
        // The first column of a FORTRAN record is its control character.
        if (blanks == 0 && has(s, kModeFortran) && s.lub->rec_pos == s.lub->rec_start) blanks = 1;
    }
    const int64_t head = blanks + 1 + re.length + 1;  // up to and including the comma
    const int64_t tail = im.length + 1;
    const int64_t capacity = record_capacity(s);
    if (head + tail <= capacity) {
        if (status_t st = room_for(s, head + tail)) return st;
        put_blanks(s, blanks);
        put_bytes(s, "(", 1);
        put_bytes(s, re.text, re.length);
        put_bytes(s, ",", 1);
        put_bytes(s, im.text, im.length);
        put_bytes(s, ")", 1);
        return kSuccess;
    }
    if (head > capacity || tail + 1 > capacity) return kStatusOutputOverflowsRecord;
    if (status_t st = room_for(s, head)) return st;
    put_blanks(s, blanks);
    put_bytes(s, "(", 1);
    put_bytes(s, re.text, re.length);
    put_bytes(s, ",", 1);
    if (status_t st = next_record(s)) return st;
    if (status_t st = room_for(s, tail + 1)) return st;
    put_blanks(s, 1);
    put_bytes(s, im.text, im.length);
    put_bytes(s, ")", 1);
    return kSuccess;
}

[[gnu::noinline]] status_t put_complexes(const ListState &s, const IoItem &item, const Field &f) {
    FmtState fs;
    describe(s, f, fmt::kEditMinimal, &fs);
    ElementWalk walk;
    walk_start(&walk, item);
    for (char *element; walk_next(&walk, &element);) {
        EditedPart re, im;
        const FmtPart real_part{element, item.type_code, item.elem_length};
        const FmtPart imaginary_part{element + item.elem_length, item.type_code, item.elem_length};
        const status_t r1 = edit_part(fs, real_part, &re);
        if (r1 != kSuccess && r1 != kStatusOutputConversion) return r1;
        const status_t r2 = edit_part(fs, imaginary_part, &im);
        if (r2 != kSuccess && r2 != kStatusOutputConversion) return r2;
        if (status_t st = put_complex_value(s, f, re, im)) return st;
        value_placed(s, item.type_code);
        edit_status(s, r1);
        edit_status(s, r2);
    }
    return kSuccess;
}

// ---------------------------------------------------------------- characters

// Copies `n` bytes, breaking records where the line is full. A piece that
// must stay whole (a doubled delimiter) goes to the next record when it does
// not fit. Every new record takes at least one byte, so this always ends.
status_t put_split(const ListState &s, const char *bytes, int64_t n, bool whole) {
    while (n > 0) {
        int64_t left = space_left(s);
        if (left == 0 || (whole && left < n)) {
            if (status_t st = next_record(s)) return st;
            if (has(s, kModeFortran)) {
                // The first column of the new record is its control character.
                if (status_t st = reserve(s, 1)) return st;
                put_blanks(s, 1);
            }
            left = space_left(s);
            if (left == 0 || (whole && left < n)) return kStatusOutputOverflowsRecord;
        }
        const int64_t take = left < n ? left : n;
        if (status_t st = reserve(s, take)) return st;
        put_bytes(s, bytes, take);
        bytes += take;
        n -= take;
    }
    return kSuccess;
}

// The value between delimiters, each delimiter inside it doubled.
status_t put_delimited(const ListState &s, const char *text, int64_t n, char delim, bool direct) {
    const char pair[2] = {delim, delim};
    auto put = [&](const char *bytes, int64_t count, bool whole) -> status_t {
        if (direct) {
            put_bytes(s, bytes, count);
            return kSuccess;
        }
        return put_split(s, bytes, count, whole);
    };
    if (status_t st = put(pair, 1, true)) return st;
    while (n > 0) {
        const void *hit = std::memchr(text, delim, static_cast<size_t>(n));
        const int64_t run = hit ? static_cast<const char *>(hit) - text : n;
        if (status_t st = put(text, run, false)) return st;
        if (!hit) break;
        if (status_t st = put(pair, 2, true)) return st;
        text += run + 1;
        n -= run + 1;
    }
    return put(pair, 1, true);
}

int64_t delimited_length(const char *text, int64_t n, char delim) {
    int64_t length = n + 2;
    for (const char *p = text, *end = text + n; p < end;) {
        const void *hit = std::memchr(p, delim, static_cast<size_t>(end - p));
        if (!hit) break;
        ++length;
        p = static_cast<const char *>(hit) + 1;
    }
    return length;
}

status_t put_character(const ListState &s, const char *text, int64_t n) {
    const char delim = has(s, kModeStandard) ? static_cast<char>(s.work->family.list_output.delimiter) : 0;
    const int64_t length = delim ? delimited_length(text, n, delim) : n;
    if (delim && !(s.lub->flags1 & f1::kDefaultRecl) && !has(s, kModeInternal) &&
        length >= static_cast<int64_t>(s.lub->recl_bytes))
        return kStatusWriteError;
    auto separator = [&]() -> int64_t {
        if (record_fresh(s) || delim) return 1;
        if (has(s, kModeStandard) && !has(s, kModeNoCharBlank) && s.lub->prev_type != kTypeCharacter) return 1;
        return 0;
    };
    int64_t blank = separator();
    if (blank + length > space_left(s) && !record_fresh(s) && !has(s, kModeWide)) {
        // The value goes to the next record, which it may fill and overrun.
        if (status_t st = next_record(s)) return st;
        blank = separator();
    }
    if (blank + length <= space_left(s)) {
        if (status_t st = reserve(s, blank + length)) return st;
        put_blanks(s, blank);
        if (delim) return put_delimited(s, text, n, delim, true);
        put_bytes(s, text, length);
        return kSuccess;
    }
    // Split over as many records as it needs.
    if (s.width < 2) return kStatusOutputOverflowsRecord;
    if (blank && space_left(s) > 1) {
        if (status_t st = reserve(s, 1)) return st;
        put_blanks(s, 1);
    }
    if (delim) return put_delimited(s, text, n, delim, false);
    return put_split(s, text, n, false);
}

[[gnu::noinline]] status_t put_characters(const ListState &s, const IoItem &item) {
    ElementWalk walk;
    walk_start(&walk, item);
    for (char *element; walk_next(&walk, &element);) {
        if (status_t st = put_character(s, element, item.elem_length)) return st;
        value_placed(s, kTypeCharacter);
    }
    return kSuccess;
}

// ---------------------------------------------------------------- items

status_t list_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &) {
    const ListState s = state_of(lub, work);
    const int32_t code = type_code_valid(item.type_code) ? item.type_code : 0;
    const Field &f = (has(s, kModeWide) ? kFields.wide : kFields.normal)[code];
    switch (f.place) {
    case Place::NoEntry: return kStatusInvalidArgument;
    case Place::Rejected: return kStatusWriteError;
    default: break;
    }
    if (item.count <= 0) {
        // An array without elements: in standard-conforming mode a record
        // holding nothing else is not written.
        if (has(s, kModeStandard)) lub->empty_ok = 1;
        return kSuccess;
    }
    switch (f.place) {
    case Place::Complex: return put_complexes(s, item, f);
    case Place::Character: return put_characters(s, item);
    default: return put_numbers(s, item, f);
    }
}

status_t list_finish(Lub *lub, StmtWork *work) {
    const ListState s = state_of(lub, work);
    const bool empty = lub->rec_pos == lub->rec_start && lub->rec_hwm == 0;
    status_t st = kSuccess;
    if (lub->empty_ok && empty) {
        // Nothing but empty items: no record.
    } else if (empty && has(s, kModeWide) && record_fresh(s)) {
        if (s.width < 2) return kStatusOutputOverflowsRecord;
        if ((st = reserve(s, 1)) != kSuccess) return st;
        put_blanks(s, 1);
    }
    if (!has(s, kModeInternal) && !(lub->empty_ok && empty)) st = for__put_record(lub);
    lub->prev_type = 0;
    lub->empty_ok = 0;
    work->flags &= ~kWorkRecordFresh;
    if (st == kSuccess) st = work->family.list_output.conversion_error;
    return st;
}

// Internal files: the record written so far goes back to the variable on
// every way out of the statement.
status_t internal_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &cursor) {
    status_t st = list_item(lub, work, item, cursor);
    if (st != kSuccess) for__internal_close(lub, true);
    return st;
}

status_t internal_finish(Lub *lub, StmtWork *work) {
    status_t st = list_finish(lub, work);
    for__internal_close(lub, true);
    return st;
}

constexpr TransferOps kExternalOps{list_item, list_finish};
constexpr TransferOps kInternalOps{internal_item, internal_finish};

constexpr StatementFamily kSequentialWrite{kStmtWriteSeqFmt,
                                           Access::Sequential,
                                           OpenStatus::Unknown,
                                           Form::Formatted,
                                           check::kReadOnly | check::kKeyedMixed | check::kNotDirect |
                                               check::kFormatted,
                                           ctlcopy::kConversionErrors};
constexpr StatementFamily kInternalWrite{kStmtWrite,         Access::Sequential, OpenStatus::Unknown,
                                         Form::Formatted,    0,                  ctlcopy::kConversionErrors};

// The work block for a new statement: width, mode and a fresh record.
void start_statement(Lub *lub, bool internal, int64_t width) {
    StmtWork *work = stmt_work(lub);
    uintptr_t mode = 0;
    if (internal) mode |= kModeInternal | kModeHardEnd;
    if (!internal && lub->carriage == kCarriageFortran) mode |= kModeFortran;
    // A FIXED record cannot grow past its length; other records grow with
    // their buffer.
    if (!internal && lub->rec_type == kRecFixed) mode |= kModeHardEnd;
    if (lub->flags3 & f3::kWideIntegers) mode |= kModeWide;
    if (lub->flags2 & f2::kStandardMode) mode |= kModeStandard;
    if (lub->flags2 & f2::kNoLeadingBlank) mode |= kModeNoCharBlank;
    ListOutputWork &words = work->family.list_output;
    words.width = static_cast<uint32_t>(width);
    words.mode = mode;
    words.delimiter = internal ? 0 : lub->delim_char;
    words.conversion_error = 0;
    work->flags |= kWorkRecordFresh;
}

int32_t list_write_external(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                            const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kSequentialWrite, 0, &lub, &result)) return result;
    if (status_t st = for__layout_output(lub)) return stmt_fail(lub, st, st, kIoRelease);
    start_statement(lub, false, lub->output_width ? lub->output_width : 80);
    return stmt_transfer(sb, desc, args, kExternalOps);
}

int32_t list_write_internal(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue_internal(sb, ctl, kInternalWrite, &lub, &result)) return result;
    DescCursor cursor = desc_cursor(desc, args);
    IoItem file;
    status_t st = for__desc_item(&cursor, &file);
    if (st == kSuccess && (type_ends_call(file.type_code) || type_ends_list(file.type_code)))
        st = kStatusInvalidArgument;
    if (st == kSuccess) st = for__internal_open(lub, file, true, kInternalName);
    if (st != kSuccess) {
        for__internal_close(lub, true);
        return stmt_fail(lub, st, st, kIoRelease);
    }
    const auto *f = static_cast<const InternalFile *>(lub->int_desc);
    start_statement(lub, true, f->record_length);
    return stmt_transfer(sb, cursor.desc, cursor.args, kInternalOps);
}

}  // namespace
}  // namespace tvkrmd::rtl

TVKRMD_API int32_t for_write_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args) {
    return tvkrmd::rtl::list_write_external(sb, unit, ctl, desc, args);
}

TVKRMD_API int32_t for_write_seq_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return tvkrmd::rtl::stmt_transfer(sb, desc, args, tvkrmd::rtl::kExternalOps);
}

TVKRMD_API int32_t for_write_int_lis(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    return tvkrmd::rtl::list_write_internal(sb, ctl, desc, args);
}

TVKRMD_API int32_t for_write_int_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return tvkrmd::rtl::stmt_transfer(sb, desc, args, tvkrmd::rtl::kInternalOps);
}
