// Namelist WRITE: WRITE (u, NML=group). The group's header ('&' or '$' and
// the group name), then one record per variable (NAME = values), then the end
// marker ('/' or "$END"). Column 1 of every record is blank. Values are
// edited by the output editor with the list-directed field of their type,
// straight into the record buffer; arrays of sections use repeat counts for
// runs of equal values. Derived types write each component under its
// qualified name (S(2)%K), built in the unit's qualified-name buffer.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/namelist.hpp"
#include "forrtl/put.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/io_namelist.h"

namespace tvkrmd::rtl {
namespace {

using nml::Field;
using nml::NmlEntry;

struct Writer {
    Lub *lub;
    StmtWork *work;
    uint32_t ctl;
    int64_t width;      // the line width in columns
    bool standard;      // '&' ... '/', the unit's DELIM
    bool compat;        // the compatibility record format: blanks separate values
    bool wide;          // the wide field table
    bool fortran;       // FORTRAN carriage control: the control column is not ours
    bool hard_end;      // FIXED records cannot grow
    bool exact;         // names as given
    bool names_only;
    bool separator_owed;  // the variable last written wants its ',' before the next one
    char delimiter;       // of CHARACTER values (0: none)
    nml::TextBuffer *prefix;  // the qualified prefix of the components being written
};

bool has_room(const Writer &w, int64_t columns);

// Columns left in the current record.
int64_t space_left(const Writer &w) {
    int64_t left = w.width - (w.lub->rec_pos - w.lub->rec_buf) - (w.fortran ? 1 : 0);
    if (w.hard_end && w.lub->rec_end - w.lub->rec_pos < left) left = w.lub->rec_end - w.lub->rec_pos;
    return left > 0 ? left : 0;
}

// Blanks `n` columns at rec_pos (the buffer has room) and moves past them.
void put_blanks(Writer &w, int64_t n) {
    std::memset(w.lub->rec_pos, ' ', static_cast<size_t>(n));
    w.lub->rec_pos += n;
}

void put_bytes(Writer &w, const char *bytes, int64_t n) {
    std::memcpy(w.lub->rec_pos, bytes, static_cast<size_t>(n));
    w.lub->rec_pos += n;
}

// Makes `bytes` addressable at rec_pos (external records grow).
status_t reserve(Writer &w, int64_t bytes) {
    Lub *lub = w.lub;
    if (lub->rec_end - lub->rec_pos >= bytes) return kSuccess;
    if (w.hard_end) return kStatusOutputOverflowsRecord;
    return for__grow_output(lub, static_cast<uint32_t>(bytes));
}

// A new record: column 1 stays blank (and the control column with FORTRAN
// carriage control). `continuation` starts a delimited string's next piece
// in standard-conforming mode in column 1, so that no blank joins the value.
status_t start_record(Writer &w, bool continuation = false) {
    if (status_t st = for__layout_output(w.lub)) return st;
    int64_t skip = continuation && w.standard ? 0 : 1;
    if (w.fortran) ++skip;
    if (status_t st = reserve(w, skip + 1)) return st;
    put_blanks(w, skip);
    return kSuccess;
}

status_t end_record(Writer &w, bool continuation = false) {
    if (status_t st = for__put_record(w.lub)) return st;
    ++w.lub->rec_number;
    w.lub->flags2 &= ~f2::kRecordInProgress;
    return start_record(w, continuation);
}

bool has_room(const Writer &w, int64_t columns) { return space_left(w) >= columns; }

// Room for `n` columns in this record, or in the next one; 66 when even an
// empty record cannot hold them.
status_t room_for(Writer &w, int64_t n) {
    if (!has_room(w, n)) {
        if (status_t st = end_record(w)) return st;
        if (!has_room(w, n)) return kStatusOutputOverflowsRecord;
    }
    return reserve(w, n);
}

// "output conversion error" is kept as the statement's deferred status.
status_t edit_status(Writer &w, status_t st) {
    if (st != kStatusOutputConversion) return st;
    if (w.work->deferred == 0) w.work->deferred = st;
    return kSuccess;
}

void describe(const Writer &w, const Field &f, uint32_t flags, FmtState *fs) {
    std::memset(fs, 0, sizeof *fs);
    fs->lub = w.lub;
    fs->scale = 1;
    fs->code = f.code;
    fs->w = f.w;
    fs->d = f.d ? f.d : 1;
    fs->e = f.e;
    fs->flags = fmt::kEditListDirected | flags;
    fs->flags_ext = w.wide ? 1u : 0u;
}

// ---------------------------------------------------------------- names

// The group name, a variable name or the end marker, upper-cased unless
// names are written as given.
status_t put_name(Writer &w, const char *name, int32_t n) {
    if (status_t st = reserve(w, n)) return st;
    for (int32_t i = 0; i < n; ++i) w.lub->rec_pos[i] = w.exact ? name[i] : nml::upper(name[i]);
    w.lub->rec_pos += n;
    return kSuccess;
}

// The qualified prefix of a component, broken across records only after a
// '%' or a ')'.
status_t put_prefix(Writer &w) {
    const char *text = w.prefix->text;
    int64_t left = w.prefix->length;
    while (left > 0) {
        const int64_t room = space_left(w);
        int64_t take = 0;
        if (left <= room) {
            take = left;
        } else {
            for (int64_t i = room; i > 0; --i)
                if (text[i - 1] == '%' || text[i - 1] == ')') {
                    take = i;
                    break;
                }
        }
        if (take == 0) {
            if (w.lub->rec_pos == w.lub->rec_start + 1 + (w.fortran ? 1 : 0)) return kStatusOutputOverflowsRecord;
            if (status_t st = end_record(w)) return st;
            continue;
        }
        if (status_t st = reserve(w, take)) return st;
        put_bytes(w, text, take);
        text += take;
        left -= take;
    }
    return kSuccess;
}

// NAME, blanks to the next multiple of 8 above the name's length, '='.
status_t put_variable_name(Writer &w, const char *name, int32_t n) {
    if (w.prefix->length)
        if (status_t st = put_prefix(w)) return st;
    const int64_t pad = 8 - n % 8;
    const int64_t columns = n + pad + 1;
    if (!has_room(w, columns)) return kStatusOutputOverflowsRecord;
    if (status_t st = put_name(w, name, n)) return st;
    if (status_t st = reserve(w, pad + 1)) return st;
    put_blanks(w, pad);
    put_bytes(w, "=", 1);
    return kSuccess;
}

// ---------------------------------------------------------------- values

// The separator between two values; a new record first when there is no room.
status_t put_value_separator(Writer &w) {
    if (status_t st = room_for(w, 1)) return st;
    put_bytes(w, w.compat ? " " : ",", 1);
    return kSuccess;
}

// A repeat count " r*", edited as an INTEGER*4 without its leading blanks.
status_t put_repeat(Writer &w, int64_t count) {
    char digits[24];
    int n = 0;
    for (uint64_t v = static_cast<uint64_t>(count); v; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    if (status_t st = room_for(w, n + 2)) return st;
    put_bytes(w, " ", 1);
    for (int i = n - 1; i >= 0; --i) *w.lub->rec_pos++ = digits[i];
    put_bytes(w, "*", 1);
    return kSuccess;
}

// A number or logical in its field; after a repeat count without its
// leading blanks.
status_t put_number(Writer &w, const FmtState &fs, const FmtPart &part, bool repeated) {
    char field[64];
    const status_t st = for__edit_output_field(&fs, &part, field);
    if (st != kSuccess && st != kStatusOutputConversion) return st;
    int64_t skip = 0;
    if (repeated)
        while (skip < fs.w - 1 && field[skip] == ' ') ++skip;
    const int64_t n = fs.w - skip;
    if (status_t r = room_for(w, n)) return r;
    put_bytes(w, field + skip, n);
    return edit_status(w, st);
}

// One part of a complex value, left-justified at its exact length.
status_t edit_part(const FmtState &fs, const FmtPart &part, char *text, int64_t *length) {
    std::memset(text, ' ', 64);
    const status_t st = for__edit_output_field(&fs, &part, text);
    const void *blank = std::memchr(text, ' ', static_cast<size_t>(fs.w));
    *length = blank ? static_cast<const char *>(blank) - text : fs.w;
    return st;
}

// "(re,im)": room is made for both parts, 2w + 3 columns and the blank.
status_t put_complex(Writer &w, const FmtState &fs, char *element, int32_t type, int32_t part_length,
                     bool repeated) {
    char re[64], im[64];
    int64_t re_length = 0, im_length = 0;
    const FmtPart real_part{element, type, part_length};
    const FmtPart imaginary_part{element + part_length, type, part_length};
    const status_t r1 = edit_part(fs, real_part, re, &re_length);
    if (r1 != kSuccess && r1 != kStatusOutputConversion) return r1;
    const status_t r2 = edit_part(fs, imaginary_part, im, &im_length);
    if (r2 != kSuccess && r2 != kStatusOutputConversion) return r2;
    const int64_t blank = repeated ? 0 : 1;
    if (status_t st = room_for(w, blank + 2 * int64_t{fs.w} + 3)) return st;
    put_blanks(w, blank);
    put_bytes(w, "(", 1);
    put_bytes(w, re, re_length);
    put_bytes(w, ",", 1);
    put_bytes(w, im, im_length);
    put_bytes(w, ")", 1);
    if (status_t st = edit_status(w, r1)) return st;
    return edit_status(w, r2);
}

// Copies bytes, continuing in new records when the line fills.
status_t put_split(Writer &w, const char *bytes, int64_t n) {
    while (n > 0) {
        int64_t left = space_left(w);
        if (left == 0) {
            if (status_t st = end_record(w, true)) return st;
            left = space_left(w);
            if (left == 0) return kStatusOutputOverflowsRecord;
        }
        const int64_t take = left < n ? left : n;
        if (status_t st = reserve(w, take)) return st;
        put_bytes(w, bytes, take);
        bytes += take;
        n -= take;
    }
    return kSuccess;
}

// A CHARACTER value: delimited with each delimiter doubled, or as it is.
status_t put_character(Writer &w, const char *text, int64_t n, bool repeated, bool after_undelimited) {
    if (!repeated && !after_undelimited)
        if (status_t st = room_for(w, 1)) return st;
    if (!repeated && !after_undelimited) put_blanks(w, 1);
    const char delim = w.delimiter;
    if (!delim) return put_split(w, text, n);
    const char pair[2] = {delim, delim};
    if (status_t st = room_for(w, 1)) return st;
    put_bytes(w, pair, 1);
    while (n > 0) {
        const void *hit = std::memchr(text, delim, static_cast<size_t>(n));
        const int64_t run = hit ? static_cast<const char *>(hit) - text : n;
        if (status_t st = put_split(w, text, run)) return st;
        if (!hit) break;
        // A doubled delimiter stays in one record.
        if (space_left(w) < 2)
            if (status_t st = end_record(w, true)) return st;
        if (status_t st = put_split(w, pair, 2)) return st;
        text += run + 1;
        n -= run + 1;
    }
    return put_split(w, pair, 1);
}

// Consecutive elements equal to the one at `walk`'s current element: the
// walk is moved past them and their number returned (1: no repeat).
int64_t count_equal(ElementWalk *walk, const char *element, int32_t size) {
    int64_t count = 1;
    ElementWalk ahead = *walk;
    for (char *next; walk_next(&ahead, &next);) {
        if (std::memcmp(next, element, static_cast<size_t>(size)) != 0) break;
        ++count;
        *walk = ahead;
    }
    return count;
}

status_t put_values(Writer &w, const IoItem &item) {
    const int32_t type = edit_type_code(item.type_code);
    const Field &f = nml::field_of(type, w.wide);
    // A type list-directed output refuses or has no field for is refused
    // here alike, as a write error.
    if (f.place == list_fields::Place::NoEntry || f.place == list_fields::Place::Rejected) return kStatusWriteError;
    const bool character = type == kTypeCharacter;
    const bool complex = is_complex_type(type);
    FmtState fs;
    describe(w, f, complex ? fmt::kEditMinimal : 0, &fs);
    const bool sections = walk_is_section(item);
    const bool repeats = sections && (!character || !w.standard || w.delimiter != 0);
    ElementWalk walk;
    walk_start(&walk, item);
    bool first = true, undelimited = false;
    for (char *element; walk_next(&walk, &element);) {
        if (!first && !undelimited)
            if (status_t st = put_value_separator(w)) return st;
        first = false;
        const int64_t count = repeats ? count_equal(&walk, element, item.elem_size) : 1;
        if (count > 1)
            if (status_t st = put_repeat(w, count)) return st;
        status_t st;
        if (character) {
            st = put_character(w, element, item.elem_length, count > 1, undelimited);
            undelimited = w.delimiter == 0;
        } else if (complex) {
            st = put_complex(w, fs, element, type, item.elem_length, count > 1);
        } else {
            st = put_number(w, fs, FmtPart{element, type, item.elem_length}, count > 1);
        }
        if (st != kSuccess) return st;
    }
    w.separator_owed = !undelimited;
    return kSuccess;
}

// ---------------------------------------------------------------- variables

// The separator owed by the variable before: ',' at the end of its record
// (a blank in the compatibility record format), then a new record.
status_t close_variable(Writer &w) {
    if (w.separator_owed) {
        if (status_t st = room_for(w, 1)) return st;
        put_bytes(w, w.compat ? " " : ",", 1);
    }
    w.separator_owed = false;
    return end_record(w);
}

status_t write_entry(Writer &w, const NmlEntry &entry, bool in_structure);

// The subscripts of element `index` (0-based, first dimension fastest) of a
// structure variable, "(i,j)", appended to the prefix.
status_t append_subscripts(Writer &w, const IoItem &storage, int64_t index) {
    const IoArrayInfo &a = storage.array;
    const int32_t rank = walk_is_section(storage) ? a.rank : 1;
    if (status_t st = nml::text_push(w.prefix, '(')) return st;
    for (int32_t d = 0; d < rank; ++d) {
        const int64_t lower = walk_is_section(storage) ? a.dims[d].lower : 1;
        const int64_t extent = walk_is_section(storage) ? a.dims[d].upper - a.dims[d].lower + 1 : storage.count;
        const int64_t subscript = lower + (extent > 0 ? index % extent : 0);
        if (extent > 0) index /= extent;
        char digits[24];
        int n = 0;
        uint64_t v = subscript < 0 ? static_cast<uint64_t>(-subscript) : static_cast<uint64_t>(subscript);
        do digits[n++] = static_cast<char>('0' + v % 10);
        while (v /= 10);
        if (subscript < 0) digits[n++] = '-';
        if (d > 0)
            if (status_t st = nml::text_push(w.prefix, ',')) return st;
        for (int i = n - 1; i >= 0; --i)
            if (status_t st = nml::text_push(w.prefix, digits[i])) return st;
    }
    return nml::text_push(w.prefix, ')');
}

// Each element of a derived-type variable: its components under the
// prefix NAME(i,j)%, their addresses moved by the element's distance.
status_t write_structure(Writer &w, const NmlEntry &entry) {
    const IoItem &storage = entry.item;
    if (storage.count <= 0 || storage.elem_size <= 0) return kSuccess;
    const uint32_t outer = w.prefix->length;
    const bool array = is_array_class(storage.array.item_class);
    ElementWalk walk;
    walk_start(&walk, storage);
    int64_t index = 0;
    for (char *element; walk_next(&walk, &element); ++index) {
        w.prefix->length = outer;
        for (int32_t i = 0; i < entry.name_length; ++i)
            if (status_t st = nml::text_push(w.prefix, w.exact ? entry.name[i] : nml::upper(entry.name[i]))) return st;
        if (array)
            if (status_t st = append_subscripts(w, storage, index)) return st;
        if (status_t st = nml::text_push(w.prefix, '%')) return st;
        const intptr_t distance = element - storage.address;
        DescCursor components = entry.components;
        NmlEntry component;
        status_t st = kSuccess;
        while (nml::next_entry(&components, &component, &st)) {
            nml::move_item(&component.item, distance);
            if (status_t r = write_entry(w, component, true)) return r;
        }
        if (st != kSuccess) return st;
    }
    w.prefix->length = outer;
    return kSuccess;
}

status_t write_entry(Writer &w, const NmlEntry &entry, bool in_structure) {
    if (entry.structure) return write_structure(w, entry);
    const IoItem &item = entry.item;
    if (item.by_value) return kStatusInvalidArgument;
    if (w.standard && !in_structure && (item.byte_length == 0 || item.elem_length == 0)) return kSuccess;
    if (w.separator_owed || w.lub->rec_pos != w.lub->rec_start + 1 + (w.fortran ? 1 : 0))
        if (status_t st = close_variable(w)) return st;
    if (status_t st = put_variable_name(w, entry.name, entry.name_length)) return st;
    w.separator_owed = true;
    if (w.names_only || item.count <= 0) return kSuccess;
    return put_values(w, item);
}

// ---------------------------------------------------------------- statement

status_t write_group(Writer &w, DescCursor cursor) {
    const char *group = nullptr;
    int32_t group_length = 0;
    if (status_t st = nml::parse_group_name(&cursor, &group, &group_length)) return st;
    if (status_t st = start_record(w)) return st;
    if (!has_room(w, group_length + 1)) return kStatusOutputOverflowsRecord;
    if (status_t st = reserve(w, 1)) return st;
    put_bytes(w, w.standard ? "&" : "$", 1);
    if (status_t st = put_name(w, group, group_length)) return st;
    if (status_t st = end_record(w)) return st;
    NmlEntry entry;
    status_t st = kSuccess;
    while (nml::next_entry(&cursor, &entry, &st))
        if (status_t r = write_entry(w, entry, false)) return r;
    if (st != kSuccess) return st;
    if (w.lub->rec_pos != w.lub->rec_start + 1 + (w.fortran ? 1 : 0)) {
        w.separator_owed = false;
        if (status_t r = end_record(w)) return r;
    }
    const char *marker = w.standard ? "/" : (w.exact ? "$end" : "$END");
    const int64_t n = w.standard ? 1 : 4;
    if (!has_room(w, n)) return kStatusOutputOverflowsRecord;
    if (status_t r = reserve(w, n)) return r;
    put_bytes(w, marker, n);
    if (status_t r = for__put_record(w.lub)) return r;
    ++w.lub->rec_number;
    w.lub->flags2 &= ~f2::kRecordInProgress;
    return kSuccess;
}

constexpr StatementFamily kNamelistWrite{kStmtWrite,
                                         Access::Sequential,
                                         OpenStatus::Unknown,
                                         Form::Formatted,
                                         check::kReadOnly | check::kNotDirect | check::kFormatted,
                                         ctlcopy::kConversionErrors};

int32_t namelist_write(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kNamelistWrite, 0, &lub, &result)) return result;
    StmtWork *work = stmt_work(lub);
    nml::TextBuffer prefix;
    Writer w{};
    w.lub = lub;
    w.work = work;
    w.ctl = ctl;
    w.width = lub->output_width ? lub->output_width : 80;
    w.standard = (lub->flags2 & f2::kStandardMode) != 0;
    w.compat = (lub->flags2 & f2::kCompatRecordFormat) != 0;
    w.wide = (lub->flags3 & f3::kWideIntegers) != 0;
    w.fortran = lub->carriage == kCarriageFortran && !(lub->flags1 & f1::kConnectCtl7);
    w.hard_end = lub->rec_type == kRecFixed;
    w.exact = (ctl & TVKRMD_CTL_NML_EXACT_NAMES) != 0;
    w.names_only = (ctl & TVKRMD_CTL_NML_NAMES_ONLY) != 0;
    w.delimiter = w.standard ? static_cast<char>(lub->delim_char) : '\'';
    w.prefix = &prefix;
    NamelistWork &words = work->family.namelist;
    words.names = &prefix;
    status_t st = write_group(w, desc_cursor(desc, args));
    nml::text_free(&prefix);
    words.names = nullptr;
    if (st != kSuccess) return stmt_fail(lub, st, st, kIoRelease);
    if (work->deferred) return stmt_fail(lub, work->deferred, work->deferred, kIoRelease);
    return stmt_complete(lub);
}

}  // namespace
}  // namespace tvkrmd::rtl

TVKRMD_API int32_t for_write_seq_nml(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args) {
    return tvkrmd::rtl::namelist_write(sb, unit, ctl, desc, args);
}
