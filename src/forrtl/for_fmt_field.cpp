// The field work of formatted statements that is not done in line
// (fmt_field.hpp): literals and $ in output, output fields of the minimal
// width, literals in input, input fields that the record ends inside, and
// the count Q stores.
#include <cstring>

#include "forrtl/edit_input.hpp"
#include "forrtl/fmt_field.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

bool standard_mode(const Lub *lub) { return (lub->flags2 & f2::kStandardMode) != 0; }

// Columns past rec_end: padded input keeps them in pad_overshoot.
uint32_t *beyond_counter(FmtState *fs) {
    Lub *lub = fs->lub;
    if (fmt_family_reads(fmt_family_of(fs)) && (lub->flags2 & f2::kPadThisStatement)) return &lub->pad_overshoot;
    return &fs->beyond;
}

void mark_prompt(Lub *lub) {
    if (!(lub->flags2 & f2::kCompatRecordFormat)) {
        lub->flags2 |= f2::kPromptFixup;
    } else if (lub->console) {
        lub->console->deferred = 1;
        lub->console->deferred_owner = lub;
    }
}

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

// A work area for one edited field: in the frame up to its size, else
// from the library's allocator.
struct ScratchField {
    char local[1024];
    char *text = local;
    ~ScratchField() {
        if (text != local) for_deallocate(text);
    }
    status_t reserve(int64_t w) {
        if (w <= static_cast<int64_t>(sizeof local)) return kSuccess;
        if (w > 0x7FFFFFFF || get_vm(static_cast<uint32_t>(w), &text) != kSuccess) {
            text = local;
            return kStatusNoMemory;
        }
        return kSuccess;
    }
};

// The width that holds every value a minimal-width descriptor can show:
// the digits of the widest integer or of every bit of the item, or the
// integer digits of the largest double and the d fraction digits; with
// room for a sign, a point, a leading zero and the minimum digits m.
int64_t minimal_scratch_width(const FmtState *fs, const FmtPart *part) {
    const int64_t d = fs->d > 0 ? fs->d : 0;
    switch (fs->code) {
    case fc::kFwd: return d + 320;
    case fc::kIw: case fc::kIwm: return (d > 22 ? d : 22) + 2;
    default: {
        const int64_t bits = part->length > 0 ? int64_t{part->length} * 8 : 32;
        return (d > bits ? d : bits) + 2;
    }
    }
}

// How many of the blanks that pad a field past the record end the editor
// must see to give what the whole padding gives; more change nothing, so a
// width far beyond the record costs no more than the record itself. A keeps
// at most the item's length of the field's right end. Digits beyond what an
// item holds (blanks are zeros under BZ) overflow whatever their number:
// 8 bits a byte bound the binary digits of O, Z and B, and 64 blanks cover
// the 20 digits of any integer, a logical's letter and the 27 significant
// digits and the saturating exponent of a real.
int64_t pad_that_matters(const FmtState *fs, const FmtPart *part) {
    const int64_t n = part->length > 0 ? part->length : 0;
    switch (fs->code) {
    case fc::kA: case fc::kAw: case fc::kLiteral: return n;
    case fc::kO: case fc::kOw: case fc::kOwm:
    case fc::kZ: case fc::kZw: case fc::kZwm:
    case fc::kB: case fc::kBw: case fc::kBwm: return 8 * n + 8;
    default: return n > 64 ? n : 64;  // G may edit a CHARACTER item
    }
}

// Under BZ the padding of a real field of digits alone (no point, no
// exponent) multiplies it by ten per blank. True when the field, after its
// leading blanks and sign, holds only digits and blanks: each blank of the
// padding that is left out then counts as one digit less after the implied
// point, which keeps the value exact.
bool padding_scales_digits(const FmtState *fs, const char *field, int64_t found) {
    if (!(fs->flags & fmt::kBZ)) return false;
    int64_t i = 0;
    while (i < found && field[i] == ' ') ++i;
    if (i < found && (field[i] == '+' || field[i] == '-')) ++i;
    for (; i < found; ++i)
        if (field[i] != ' ' && (field[i] < '0' || field[i] > '9')) return false;
    return true;
}

}  // namespace

// The descriptor edits left-justified (the minimal-width flag) into a
// field wide enough for any value; the record receives its characters up
// to the first blank, or one blank for a field of blanks only (a zero
// under I0.0).
status_t fmt_put_minimal_field(FmtState *fs, const FmtPart *part) {
    const int64_t wide = minimal_scratch_width(fs, part);
    ScratchField scratch;
    if (status_t st = scratch.reserve(wide)) return st;
    FmtState edit = *fs;
    edit.w = static_cast<int32_t>(wide);
    edit.flags |= fmt::kEditMinimal;
    const status_t edited = for__edit_output_field(&edit, part, scratch.text);
    if (edited != kSuccess && edited != kStatusOutputConversion) return edited;
    const void *blank = std::memchr(scratch.text, ' ', static_cast<size_t>(wide));
    int32_t length = blank ? static_cast<int32_t>(static_cast<const char *>(blank) - scratch.text) : edit.w;
    if (length == 0) length = 1;
    if (status_t st = fmt_make_room(fs, length)) return st;
    Lub *lub = fs->lub;
    std::memcpy(lub->rec_pos, scratch.text, static_cast<size_t>(length));
    lub->rec_pos += length;
    fmt_note_high_water(lub);
    return edited;
}

status_t fmt_put_control(FmtState *fs, void *) {
    Lub *lub = fs->lub;
    if (fs->code == fc::kDollar) {
        if (fmt_family_of(fs) == kFmtSeqWrite) mark_prompt(lub);
        return kSuccess;
    }
    if (status_t st = fmt_make_room(fs, fs->w)) return st;
    std::memcpy(lub->rec_pos, fs->literal, static_cast<size_t>(fs->w));
    lub->rec_pos += fs->w;
    fmt_note_high_water(lub);
    return kSuccess;
}

status_t fmt_put_count(const FmtPart *part, int64_t value) {
    if (!is_integral_type(part->type_code)) return kStatusTypeMismatch;
    fmt_store_integer(part->address, part->type_code, value);
    return kSuccess;
}

status_t fmt_cut_short_field(FmtState *fs, const FmtPart *part, int64_t found) {
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    const bool padded = (lub->flags2 & f2::kPadThisStatement) != 0;
    const bool non_advancing = (fmt_stmt_bits(stmt_work(lub)) & fsb::kNonAdvancing) != 0;
    if (!padded && standard_mode(lub)) return non_advancing ? kStatusEndOfRecordDuringRead : kStatusInputTooMuchData;

    PaddedField pad;
    const char *field = lub->rec_pos;
    int32_t length = static_cast<int32_t>(found);
    const int32_t d = fs->d;
    if (padded) {
        const int64_t blanks = w - found;
        const int64_t kept = blanks < pad_that_matters(fs, part) ? blanks : pad_that_matters(fs, part);
        if (status_t st = pad.fill(lub->rec_pos, found, static_cast<int32_t>(found + kept))) return st;
        if (kept < blanks && padding_scales_digits(fs, lub->rec_pos, found))
            fs->d = static_cast<int32_t>(d - (blanks - kept));
        lub->pad_overshoot += static_cast<uint32_t>(blanks);
        field = pad.text;
        length = static_cast<int32_t>(found + kept);
    }
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(found);
    fs->w = length;
    status_t st = for__edit_input(fs, field, part);
    fs->w = w;
    fs->d = d;
    lub->rec_pos += found;
    // A without width outside standard-conforming mode moves by the element
    // length even where the record is shorter.
    if (fs->code == fc::kA && !padded && !standard_mode(lub) && found < part->length)
        fs->beyond += static_cast<uint32_t>(part->length - found);
    if (st != kSuccess) return st;
    return non_advancing ? kStatusEndOfRecordDuringRead : kSuccess;
}

status_t fmt_get_control(FmtState *fs, void *) {
    if (fs->code == fc::kDollar) return kSuccess;
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    int64_t found = fmt_available(lub);
    if (found > w) found = w;
    std::memcpy(fs->literal, lub->rec_pos, static_cast<size_t>(found));
    std::memset(fs->literal + found, ' ', static_cast<size_t>(w - found));
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
    lub->rec_pos += found;
    if (found < w) *beyond_counter(fs) += static_cast<uint32_t>(w - found);
    return kSuccess;
}

}  // namespace tvkrmd::rtl
