// What every formatted READ, WRITE and REWRITE shares: the statement's side
// of the format walk (placing output fields, cutting input fields, literals,
// $ and Q, record ends), completion and the error exit.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "forrtl/diags.hpp"
#include "forrtl/edit_input.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/record_io.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint32_t bit(unsigned n) { return 1u << n; }

StmtWork *work_of(const FmtState *fs) { return stmt_work(fs->lub); }
uint8_t family_of(const FmtState *fs) { return static_cast<uint8_t>(fmt_stmt_family(work_of(fs))); }
bool standard_mode(const Lub *lub) { return (lub->flags2 & f2::kStandardMode) != 0; }

// The output record of this unit is left pending by a non-advancing WRITE.
bool own_pending_output(const Lub *lub) {
    const SharedFile *sf = lub->console;
    return sf && sf->deferred && sf->deferred_owner == lub;
}

void note_high_water(Lub *lub) {
    auto at = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (at > lub->rec_hwm) lub->rec_hwm = at;
}

// Columns past rec_end: padded input keeps them in pad_overshoot.
uint32_t *beyond_counter(FmtState *fs) {
    Lub *lub = fs->lub;
    if (fmt_family_reads(family_of(fs)) && (lub->flags2 & f2::kPadThisStatement)) return &lub->pad_overshoot;
    return &fs->beyond;
}

int64_t available(const Lub *lub) {
    // The position may lie past rec_end (A without width, a short record):
    // nothing is available there, never a negative count.
    return lub->rec_end > lub->rec_pos ? lub->rec_end - lub->rec_pos : 0;
}

// Room for w output columns at rec_pos: only an external sequential record
// grows; every other record is full at rec_end.
status_t make_room(FmtState *fs, int32_t w) {
    Lub *lub = fs->lub;
    if (w <= 0) return kSuccess;
    if (fs->beyond == 0 && lub->rec_end - lub->rec_pos >= w) return kSuccess;
    if (family_of(fs) == kFmtSeqWrite && lub->rec_type != kRecFixed && fs->beyond == 0) {
        if (for__grow_output(lub, static_cast<uint32_t>(w)) != kSuccess) return kStatusOutputOverflowsRecord;
        return kSuccess;
    }
    return kStatusOutputOverflowsRecord;
}

// ---------------------------------------------------------------- output

status_t put_field(FmtState *fs, const FmtPart *part, void *) {
    if (fs->code == fc::kQ) return kSuccess;  // the item is consumed, nothing is written
    if (status_t st = make_room(fs, fs->w)) return st;
    // The editor places the field at rec_pos and moves past it (also on an
    // output conversion error, which the walk keeps as deferred).
    return for__edit_output(fs, part);
}

void mark_prompt(Lub *lub) {
    if (!(lub->flags2 & f2::kCompatRecordFormat)) {
        lub->flags2 |= f2::kPromptFixup;
    } else if (lub->console) {
        lub->console->deferred = 1;
        lub->console->deferred_owner = lub;
    }
}

status_t put_control(FmtState *fs, void *) {
    Lub *lub = fs->lub;
    if (fs->code == fc::kDollar) {
        if (family_of(fs) == kFmtSeqWrite) mark_prompt(lub);
        return kSuccess;
    }
    if (status_t st = make_room(fs, fs->w)) return st;
    std::memcpy(lub->rec_pos, fs->literal, static_cast<size_t>(fs->w));
    lub->rec_pos += fs->w;
    note_high_water(lub);
    return kSuccess;
}

// Writes the current sequential record and lays out the next one.
status_t end_sequential_output(Lub *lub) {
    SharedFile *sf = lub->console;
    const bool pending = own_pending_output(lub);
    // The record is ended with its line end even when it was pending.
    if (pending) sf->deferred = 0;
    if ((lub->flags2 & f2::kPromptFixup) && lub->carriage == kCarriageFortran) {
        char *control = for__carriage_char(lub);
        if (*control == ' ') *control = '$';
        else if (*control == '+') *control = '\0';
        lub->flags2 &= ~f2::kPromptFixup;
    }
    status_t st = for__put_record(lub);
    if (pending) sf->deferred = 1;
    if (st != kSuccess) return st;
    lub->rec_number += 1;
    lub->flags2 &= ~f2::kRecordInProgress;
    return fmt_new_output_record(lub);
}

// REWRITE of a sequential record: the new text replaces the old record's
// data in place, with the same length, so the records after it stay intact.
status_t rewrite_sequential(Lub *lub) {
    uintptr_t lengths = fmt_rewrite_lengths(stmt_work(lub));
    auto data = static_cast<uint32_t>(lengths & 0xFFFFFFFFu);
    auto total = static_cast<uint32_t>(lengths >> 32);
    if (status_t st = for__write_bytes(lub, lub->rec_buf, data)) return st;
    status_t st = for__reposition(lub, int64_t(total) - int64_t(data));
    lub->rec_pos = lub->rec_start = lub->rec_end = lub->rec_buf;
    return st;
}

status_t end_direct_output(Lub *lub) {
    if (status_t st = for__put_direct(lub)) return st;
    lub->rec_number += 1;
    fmt_new_direct_record(lub);
    return kSuccess;
}

status_t put_next_record(FmtState *fs, FmtRecordCause cause, void *) {
    Lub *lub = fs->lub;
    switch (family_of(fs)) {
    case kFmtSeqWrite:
        // At a reversion a pending non-advancing record goes on.
        if (cause == kFmtRecordReversion && own_pending_output(lub)) return kSuccess;
        return end_sequential_output(lub);
    case kFmtIntWrite: return for__internal_next_record(lub, true);
    case kFmtRewrite:
        if (fmt_stmt_bits(stmt_work(lub)) & fsb::kSequentialRewrite) return kStatusOutputOverflowsRecord;
        return end_direct_output(lub);
    default: return end_direct_output(lub);
    }
}

// ---------------------------------------------------------------- input

// A field shorter than its width, filled up with blanks.
struct PaddedField {
    char local[256];
    char *text = local;
    ~PaddedField() {
        if (text != local) for_deallocate(text);
    }
    status_t fill(const char *from, int64_t found, int32_t w) {
        if (w > static_cast<int32_t>(sizeof local) && get_vm(static_cast<uint32_t>(w), &text) != kSuccess) {
            text = local;
            return kStatusNoMemory;
        }
        std::memcpy(text, from, static_cast<size_t>(found));
        std::memset(text + found, ' ', static_cast<size_t>(w - found));
        return kSuccess;
    }
};

status_t put_count(const FmtPart *part, int64_t value) {
    if (!is_integral_type(part->type_code)) return kStatusTypeMismatch;
    fmt_store_integer(part->address, part->type_code, value);
    return kSuccess;
}

// A field that the record (or the line) ends inside: padded with blanks
// when the statement pads, else shorter than its width or an error.
status_t cut_short_field(FmtState *fs, const FmtPart *part, int64_t found) {
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    const bool padded = (lub->flags2 & f2::kPadThisStatement) != 0;
    const bool non_advancing = (fmt_stmt_bits(stmt_work(lub)) & fsb::kNonAdvancing) != 0;
    if (!padded && standard_mode(lub)) return non_advancing ? kStatusEndOfRecordDuringRead : kStatusInputTooMuchData;

    PaddedField pad;
    const char *field = lub->rec_pos;
    int32_t length = static_cast<int32_t>(found);
    if (padded) {
        if (status_t st = pad.fill(lub->rec_pos, found, w)) return st;
        lub->pad_overshoot += static_cast<uint32_t>(w - found);
        field = pad.text;
        length = w;
    }
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(found);
    fs->w = length;
    status_t st = for__edit_input(fs, field, part);
    fs->w = w;
    lub->rec_pos += found;
    // A without width outside standard-conforming mode moves by the element
    // length even where the record is shorter.
    if (fs->code == fc::kA && !padded && !standard_mode(lub) && found < part->length)
        fs->beyond += static_cast<uint32_t>(part->length - found);
    if (st != kSuccess) return st;
    return non_advancing ? kStatusEndOfRecordDuringRead : kSuccess;
}

status_t cut_field(FmtState *fs, const FmtPart *part, void *) {
    Lub *lub = fs->lub;
    if (fs->code == fc::kQ) return put_count(part, available(lub));
    const int32_t w = fs->w;
    int64_t found = available(lub);
    if (found > w) found = w;
    if (found > 0 && fs->code != fc::kA && fs->code != fc::kAw) {
        // A comma ends a numeric or logical field early and is consumed.
        if (const void *at = std::memchr(lub->rec_pos, ',', static_cast<size_t>(found))) {
            found = static_cast<const char *>(at) - lub->rec_pos;
            if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(found + 1);
            fs->w = static_cast<int32_t>(found);
            status_t st = for__edit_input(fs, lub->rec_pos, part);
            fs->w = w;
            lub->rec_pos += found + 1;
            return st;
        }
    }
    if (found < w) return cut_short_field(fs, part, found);
    // The whole width lies in the record: the field is edited in place.
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
    status_t st = for__edit_input(fs, lub->rec_pos, part);
    lub->rec_pos += w;
    return st;
}

// A literal in input: the record's next w characters replace its text.
status_t get_control(FmtState *fs, void *) {
    if (fs->code == fc::kDollar) return kSuccess;
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    int64_t found = available(lub);
    if (found > w) found = w;
    std::memcpy(fs->literal, lub->rec_pos, static_cast<size_t>(found));
    std::memset(fs->literal + found, ' ', static_cast<size_t>(w - found));
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
    lub->rec_pos += found;
    if (found < w) *beyond_counter(fs) += static_cast<uint32_t>(w - found);
    return kSuccess;
}

// Positions a direct record read into rec_buf; the first byte is a marker on
// units connected with ctl bit 7.
void position_direct_input(Lub *lub) {
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && lub->rec_end > lub->rec_buf)
        lub->rec_pos = lub->rec_start = lub->rec_buf + 1;
}

status_t get_next_record(FmtState *fs, FmtRecordCause, void *) {
    Lub *lub = fs->lub;
    lub->pad_overshoot = 0;
    switch (family_of(fs)) {
    case kFmtSeqRead: return fmt_next_input_record(lub);
    case kFmtIntRead: return for__internal_next_record(lub, false);
    default: {
        lub->rec_number += 1;
        if (status_t st = for__get_direct(lub)) return st;
        position_direct_input(lub);
        return kSuccess;
    }
    }
}

// The direct path (FmtOps::run): parts taken straight from the call's
// descriptor source and handed to the field routine, for as many uses of the
// descriptor as its repeat count and the call's items allow.
// Every run shares this loop: a conversion error is kept for the end of the
// statement, and the repeat is counted down as the general loop counts it.
template <class Field>
[[gnu::always_inline]] inline status_t run_uses(FmtState *fs, FmtItemSource *items, int32_t *what, Field field) {
    FmtDescSource *source = static_cast<FmtDescSource *>(items->context);
    for (;;) {
        FmtPart part;
        if (status_t st = for__fmt_desc_next(source, &part, what)) return st;
        if (*what != kFmtPartPending) return kSuccess;
        const status_t st = field(part);
        if (st == kStatusOutputConversion) fs->deferred_status = st;
        else if (st != kSuccess) return st;
        if (fs->repeat_left < 2) return kSuccess;
        --fs->repeat_left;
    }
}

template <status_t (*Transfer)(FmtState *, const FmtPart *, void *)>
status_t transfer_run(FmtState *fs, FmtItemSource *items, void *, int32_t *what) {
    return run_uses(fs, items, what, [fs](const FmtPart &part) { return Transfer(fs, &part, nullptr); });
}

// Whether the n characters at p hold a comma. Fields of 16 characters or
// more are tested 16 at a time in line, the last 16 overlapping the ones
// before; shorter fields, and hosts without SSE2, ask memchr.
bool has_comma(const char *p, size_t n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i commas = _mm_set1_epi8(',');
        auto chunk_has = [&](const char *at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)) != 0;
        };
        for (size_t at = 0; at + 16 < n; at += 16)
            if (chunk_has(p + at)) return true;
        return chunk_has(p + n - 16);
    }
#endif
    return std::memchr(p, ',', n) != nullptr;
}

// The field at rec_pos has the whole width w in the record, without a
// comma: cut_field would edit it in place.
bool whole_field(const Lub *lub, int32_t w) {
    return lub->rec_end - lub->rec_pos >= w && !has_comma(lub->rec_pos, static_cast<size_t>(w));
}

bool plain_real(const FmtPart &part) {
    return (part.type_code == kTypeReal8 && part.length >= 8) || (part.type_code == kTypeReal4 && part.length >= 4);
}

// READ's direct path. A real descriptor is prepared once for the run, and
// REAL*8 and REAL*4 fields that lie whole in the record go straight to the
// reader; every other field, and every other descriptor, is cut_field's.
status_t read_run(FmtState *fs, FmtItemSource *items, void *context, int32_t *what) {
    RealInputPlan plan;
    if (!for__real_input_plan(fs, &plan))
        return transfer_run<cut_field>(fs, items, context, what);
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    return run_uses(fs, items, what, [&](const FmtPart &part) {
        if (!plain_real(part) || !whole_field(lub, w)) return cut_field(fs, &part, nullptr);
        if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
        const status_t st = for__edit_real_field(plan, lub->rec_pos, w, &part);
        lub->rec_pos += w;
        return st;
    });
}

// WRITE's direct path. A real descriptor is prepared once for the run, and
// REAL*8 and REAL*4 fields that fit the record go straight to the
// conversion; every other field, and every other descriptor, is put_field's.
status_t write_run(FmtState *fs, FmtItemSource *items, void *context, int32_t *what) {
    RealOutputPlan plan;
    if (!fmt_is_real_edit(fs->code) || !for__real_output_plan(fs, &plan))
        return transfer_run<put_field>(fs, items, context, what);
    Lub *lub = fs->lub;
    const int32_t w = plan.w;
    return run_uses(fs, items, what, [&](const FmtPart &part) {
        if (!plain_real(part) || w <= 0 || fs->beyond != 0 || lub->rec_end - lub->rec_pos < w)
            return put_field(fs, &part, nullptr);
        // What for__edit_output does: the field is placed also when it shows
        // asterisks.
        const status_t st = for__edit_real_output(plan, &part, lub->rec_pos);
        if (st == kSuccess || st == kStatusOutputConversion) {
            lub->rec_pos += w;
            note_high_water(lub);
        }
        return st;
    });
}

constexpr FmtOps kOutputOps{nullptr, false, put_field, put_control, put_next_record, write_run};
constexpr FmtOps kInputOps{nullptr, true, cut_field, get_control, get_next_record, read_run};

// ---------------------------------------------------------------- completion

status_t store_associated(Lub *lub) {
    if (!lub->assoc_var) return kSuccess;
    if (!is_integral_type(lub->assoc_type)) return kStatusInvalidArgument;
    fmt_store_integer(lub->assoc_var, lub->assoc_type, lub->rec_number);
    return kSuccess;
}

void store_size(Lub *lub) {
    if (!(lub->flags2 & f2::kSizeActive)) return;
    fmt_store_integer(lub->size_var, lub->size_type, lub->size_count);
    lub->flags2 &= ~f2::kSizeActive;
}

// The last record and the associated variable, by family.
status_t finish_records(Lub *lub, uint8_t family) {
    switch (family) {
    case kFmtSeqWrite:
        if (own_pending_output(lub)) return kSuccess;
        return end_sequential_output(lub);
    case kFmtDirWrite:
        if (status_t st = for__put_direct(lub)) return st;
        lub->rec_number += 1;
        return store_associated(lub);
    case kFmtRewrite:
        if (fmt_stmt_bits(stmt_work(lub)) & fsb::kSequentialRewrite) return rewrite_sequential(lub);
        if (status_t st = for__put_direct(lub)) return st;
        lub->rec_number += 1;
        return store_associated(lub);
    case kFmtDirRead:
        // The associated variable names the record after the one read.
        lub->rec_number += 1;
        return store_associated(lub);
    case kFmtIntWrite: for__internal_close(lub, true); return kSuccess;
    case kFmtIntRead: for__internal_close(lub, false); return kSuccess;
    default: return kSuccess;
    }
}

int32_t complete(Lub *lub) {
    StmtWork *work = stmt_work(lub);
    FmtState *fs = fmt_stmt_state(work);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    if (status_t st = finish_records(lub, family)) return fmt_stmt_fail(lub, st, st);
    store_size(lub);
    const status_t deferred = fs->deferred_status;
    for__fmt_end(fs);
    if (deferred != kSuccess) {
        lub->flags2 &= ~(f2::kRewriteActive | f2::kPadThisStatement);
        return stmt_fail(lub, deferred, deferred, kIoRelease);
    }
    return stmt_complete(lub);
}

}  // namespace

void fmt_blank(char *from, const char *to) {
    if (to > from) std::memset(from, ' ', static_cast<size_t>(to - from));
}

status_t fmt_new_output_record(Lub *lub) {
    if (status_t st = for__layout_output(lub)) return st;
    lub->rec_hwm = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    return kSuccess;
}

void fmt_new_direct_record(Lub *lub) {
    const uint32_t recl = lub->recl_bytes <= lub->buf_size ? lub->recl_bytes : lub->buf_size;
    fmt_blank(lub->rec_buf, lub->rec_buf + recl);
    lub->rec_pos = lub->rec_buf;
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && recl > 0) lub->rec_pos += 1;
    lub->rec_end = lub->rec_buf + recl;
    if ((lub->flags2 & f2::kCompatRecordFormat) && (lub->flags1 & f1::kDirect) && recl >= 2) lub->rec_end -= 2;
    if (lub->rec_end < lub->rec_pos) lub->rec_end = lub->rec_pos;
    lub->rec_start = lub->rec_pos;
    lub->rec_hwm = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
}

status_t fmt_next_input_record(Lub *lub) {
    lub->pad_overshoot = 0;
    status_t st = for__get_record(lub);
    if (st != kSuccess) return st;
    lub->rec_number += 1;
    lub->rec_start = lub->rec_pos;
    return kSuccess;
}

void fmt_store_integer(void *address, int32_t type_code, int64_t value) {
    const int32_t size = type_size(type_code);
    if (size <= 0 || size > 8) return;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(value) >> (8 * i));
    std::memcpy(address, bytes, static_cast<size_t>(size));
}

status_t fmt_unit_state_first(Lub *lub, FmtState **out) {
    if (lub->unit_number == kUnitInternal) {
        *out = &static_cast<InternalFile *>(lub->int_desc)->fmt;
        return kSuccess;
    }
    if (!lub->int_desc) {
        FmtState *fs = nullptr;
        if (status_t st = get_vm(static_cast<uint32_t>(sizeof(FmtState)), &fs)) return st;
        std::memset(static_cast<void *>(fs), 0, sizeof *fs);
        fs->lub = lub;
        lub->int_desc = fs;
    }
    *out = static_cast<FmtState *>(lub->int_desc);
    return kSuccess;
}

status_t fmt_stmt_start(Lub *lub, FmtState *fs, uint8_t family, uint32_t ctl, const void *format) {
    StmtWork *work = stmt_work(lub);
    fmt_stmt_family(work) = family;
    set_fmt_stmt_state(work, fs);
    uint8_t *compiled = nullptr;
    const bool runtime = (ctl & bit(3)) != 0;
    if (runtime) {
        if (status_t st = for__fmt_compile(static_cast<const tvkrmd_format_text *>(format), &compiled)) return st;
    } else {
        compiled = static_cast<uint8_t *>(const_cast<void *>(format));
    }
    for__fmt_begin(fs, lub, compiled, runtime);
    if (fmt_family_reads(family)) {
        bool blank_null = lub->unit_number == kUnitInternal ? !(ctl & bit(7)) : (lub->flags1 & f1::kBlankNull) != 0;
        fs->flags |= blank_null ? fmt::kBN : fmt::kBZ;
    }
    return kSuccess;
}

int32_t fmt_stmt_fail(Lub *lub, status_t reported, status_t iostat) {
    StmtWork *work = stmt_work(lub);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    if (family == kFmtIntWrite) for__internal_close(lub, true);
    if (family == kFmtIntRead) for__internal_close(lub, false);
    if (FmtState *fs = fmt_stmt_state(work)) for__fmt_end(fs);
    store_size(lub);
    lub->flags2 &= ~(f2::kRewriteActive | f2::kPadThisStatement);
    return stmt_fail(lub, reported, iostat, kIoRelease);
}

int32_t fmt_stmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    Lub *lub = stmt_lub(sb);
    if (!lub) return static_cast<int16_t>(fortran_number(kStatusInvalidArgument));
    StmtWork *work = stmt_work(lub);
    FmtState *fs = fmt_stmt_state(work);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    FmtDescSource source;
    for__fmt_desc_source(&source, desc, args);
    bool done = false;
    status_t st = for__fmt_xmit(fs, fmt_family_reads(family) ? &kInputOps : &kOutputOps, &source.source, &done);
    if (st != kSuccess) {
        // An internal file without another record is the end of the file.
        if (family == kFmtIntRead && st == kStatusEndOfFileDuringRead)
            return fmt_stmt_fail(lub, st, kStatusInputTooMuchData);
        return fmt_stmt_fail(lub, st, st);
    }
    return done ? complete(lub) : 0;
}

status_t fmt_parse_advance(DescCursor *cursor, bool *no) {
    IoItem item;
    if (status_t st = for__desc_item(cursor, &item)) return st;
    if (item.type_code != kTypeCharacter || item.by_value) return kStatusInvalidArgument;
    // Examined in place on a copy of at most three characters: the value
    // belongs to the caller and is only read.
    int64_t n = item.byte_length;
    while (n > 1 && item.address[n - 1] == ' ') --n;
    if (n < 2 || n > 3) return kStatusInvalidArgument;
    char value[3];
    for (int64_t i = 0; i < n; ++i) {
        char c = item.address[i];
        value[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (n == 2 && value[0] == 'N' && value[1] == 'O') {
        *no = true;
        return kSuccess;
    }
    if (n == 3 && value[0] == 'Y' && value[1] == 'E' && value[2] == 'S') {
        *no = false;
        return kSuccess;
    }
    return kStatusInvalidArgument;
}

}  // namespace tvkrmd::rtl
