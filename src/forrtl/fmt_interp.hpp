// The format interpreter (for_intrp_fmt.cpp), the loop that drives it for
// formatted transfer (for_fmt_drive.cpp) and its item source over
// descriptor streams (for_fmt_items.cpp).
//
// Ownership. One FmtState per formatted LUB, allocated with the LUB's other
// blocks when the unit is connected FORMATTED (int_desc and stmt_ctx point at
// it) and living as long as the LUB. The statement owns its contents for the
// duration of one statement.
//
// One statement's walk:
//   1. for__fmt_begin(fs, lub, format, runtime_compiled) clears the state and
//      stores the LUB and the compiled format; the statement then sets the
//      blank mode bits (fmt::kBN / fmt::kBZ) for a READ.
//   2. Each call that carries items (the statement entry and every _xmit)
//      starts an FmtDescSource on its (desc, args) and runs
//      for__fmt_xmit(fs, ops, &src.source, &complete). It pairs item parts
//      with data edit descriptors until the call's items run out (returns 0,
//      complete false: return to the compiled code, everything persists) or
//      the list ends (complete true: finish the statement). A nonzero status
//      ends the statement through the I/O error return.
//   3. for__fmt_end(fs) releases a run-time compiled format. The statement
//      returns fs->deferred_status ("output conversion error") if set.
//
// The statement supplies FmtOps (what happens at a data edit descriptor, a
// literal, $ and a record boundary); the items come through an
// FmtItemSource (FmtDescSource for descriptor streams). A statement over a
// FmtDescSource may also supply FmtOps::run, its direct path: at a data edit
// descriptor with its width it takes the parts of every use of the repeat
// straight from the source, without a stop in the driver per part.
//
// Positioning (X, T, TL, TR) is done here on the LUB's rec_pos, rec_start
// and rec_end. A READ is a statement whose lub->stmt_code is kStmtRead or
// kStmtCharRead. An output record grows (for__grow_output, new columns
// blank) when the unit is external, the statement is a WRITE (codes 2, 38)
// and the record type is not FIXED; otherwise a position past rec_end is
// held in FmtState::beyond with rec_pos = rec_end.
#pragma once
#include <cstdint>
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Bits of FmtState::flags. Bits not named here belong to the editing
// routines and the list-directed and namelist callers.
namespace fmt {
inline constexpr uint32_t kBN = 1u << 0;  // blanks in numeric input are ignored
inline constexpr uint32_t kBZ = 1u << 1;  // blanks in numeric input are zeros
inline constexpr uint32_t kSP = 1u << 2;  // '+' for non-negative numbers
inline constexpr uint32_t kSS = 1u << 3;  // no optional '+'
inline constexpr uint32_t kS = 1u << 4;   // the default sign mode
inline constexpr uint32_t kDataSeen = 1u << 21;         // a data edit descriptor since the format (re)started
inline constexpr uint32_t kRuntimeCompiled = 1u << 25;  // the format is freed by for__fmt_end
inline constexpr uint32_t kVfeSeen = 1u << 28;          // an element with expressions met in this statement
inline constexpr uint32_t kCallItemsDone = 1u << 29;    // the current call has no item left
inline constexpr uint32_t kListDone = 1u << 30;         // the I/O list is exhausted
inline constexpr uint32_t kEmptyFormat = 1u << 31;      // the format is ()
}  // namespace fmt

inline constexpr int kFmtMaxDepth = 8;

// The format state. Positions, counts and offsets are 32-bit.
struct FmtState {
    Lub *lub;
    uint8_t *fmt_base;   // the format-start element in use (set when it executes)
    uint8_t *pc;         // the next element to execute
    int32_t repeat_left;  // uses left of the current descriptor, the current one included
    status_t deferred_status;  // "output conversion error" noted during the statement
    uint32_t group_count[kFmtMaxDepth + 1];  // by level 1..8: repeats left of the open group
    uint32_t group_body[kFmtMaxDepth + 1];   // by level: offset of the group's first inner element
    int32_t w;          // field width; T/TL/TR position or distance; literal length
    char *literal;      // text of the current literal (in the compiled format; input replaces it)
    int32_t d;          // digits after the point, or minimum digits m
    int32_t e;          // exponent digits (0 = not given)
    int8_t scale;       // scale factor set by P
    uint8_t level;      // current group nesting level (0 = outside any group)
    uint8_t code;       // effective code of the element at which the interpreter stopped
    uint8_t vfe_waiting;  // the element at pc waits for the next call to evaluate its expressions
    uint32_t reversion;   // offset from fmt_base where reversion resumes
    uint32_t flags;
    uint32_t flags_ext;   // bit 0: the unit's wide-integer flag (list-directed and namelist use)
    // Columns by which the position lies beyond rec_end where the position
    // was not materialised (output records that cannot grow; input records
    // that are not padded). rec_pos then equals rec_end: a field placed there
    // finds no room (output: "output statement overflows record") and no
    // characters (input). Padded input uses lub->pad_overshoot instead.
    uint32_t beyond;
    uint8_t *format;  // the compiled format as given (released by for__fmt_end when run-time compiled)
    // Elements with an effect beyond the format's own state executed so far:
    // data edit descriptors, output literals, slashes, and elements with
    // expressions (whose routines the program supplies). Input literals that
    // read from inside the record are counted apart: they repeat exactly
    // where the position repeats. A repetition of a group that adds none of
    // these can only move the position, so the interpreter need not walk the
    // rest of its repeat count one by one.
    uint32_t effects;
    uint32_t record_reads;
    uint32_t group_effects[kFmtMaxDepth + 1];  // by level: effects when the repetition began
    uint32_t group_reads[kFmtMaxDepth + 1];    // by level: record_reads when the repetition began
    int64_t group_position[kFmtMaxDepth + 1];  // by level: logical position when the repetition began
    int64_t group_advance[kFmtMaxDepth + 1];   // by level: position gained by the previous repetition (-1: none yet)
};

// One part of an I/O item: a scalar, an array element, or one half of a
// complex value.
struct FmtPart {
    void *address;
    int32_t type_code;  // data type code
    int32_t length;     // bytes of this part (element length; half of a complex)
};

// What follows in the current call's items (FmtItemSource::peek).
enum FmtLookahead : int32_t {
    kFmtPartPending = 0,  // the current item still has parts
    kFmtListEnd = 1,      // end of the statement's list (type 1) next
    kFmtCallEnd = 2,      // end of this call's items (type 2) next
    kFmtItemNext = 3,     // another item descriptor follows (possibly an empty array)
};

// The items of the current call. The statement implements it over its
// descriptor and argument streams.
struct FmtItemSource {
    void *context;
    // The next part: of the current item while it has parts, else of the
    // next item descriptor, skipping items with no parts. *what is
    // kFmtPartPending when a part was stored in *part, else kFmtListEnd or
    // kFmtCallEnd (the terminator stays unconsumed).
    status_t (*next)(FmtItemSource *src, FmtPart *part, int32_t *what);
    // What follows, without consuming anything.
    int32_t (*peek)(FmtItemSource *src);
    // Looks past empty arrays without consuming: kFmtListEnd, kFmtCallEnd,
    // or kFmtItemNext when a transferable item follows.
    int32_t (*at_end)(FmtItemSource *src);
    // Consumes empty items; *what is kFmtListEnd or kFmtCallEnd when only
    // empty items remained before that terminator, kFmtItemNext when a
    // transferable item remains.
    status_t (*skip_empty)(FmtItemSource *src, int32_t *what);
};

// The item source of one call over its descriptor and argument streams
// (parsed with for__desc_item, elements and complex halves enumerated in
// storage order). Start it with for__fmt_desc_source and pass &source to
// for__fmt_xmit; it holds the current item, so it must stay in place (not
// be copied) while the call runs.
struct FmtDescSource {
    FmtItemSource source;
    DescCursor cursor;
    IoItem item;
    ElementWalk walk;
    bool have_item;
};
// The source's FmtItemSource functions (context left null).
extern const FmtItemSource g_fmt_desc_source_ops;
inline void for__fmt_desc_source(FmtDescSource *src, const signed char *desc, const uint32_t *args) {
    src->source = g_fmt_desc_source_ops;
    src->source.context = src;
    src->cursor = desc_cursor(desc, args);
    src->have_item = false;
}

// The next part of a descriptor source, as its FmtItemSource::next gives it.
// for__fmt_desc_next takes the most common item, a real, integer or logical
// scalar by address, straight from the streams (no item record is kept: the
// source then has no parts left, as after such a scalar's one part); every
// other item, and the terminators, go through for__fmt_desc_next_item.
status_t for__fmt_desc_next_item(FmtDescSource *src, FmtPart *part, int32_t *what);

inline status_t for__fmt_desc_next(FmtDescSource *src, FmtPart *part, int32_t *what) {
    if (src->have_item && walk_parts_left(src->walk) > 0) return for__fmt_desc_next_item(src, part, what);
    const int32_t type = src->cursor.desc[0];
    const int32_t item_class = src->cursor.desc[1];
    if ((item_class != kItemRef && item_class != kItemRefAlt) || !type_code_valid(type))
        return for__fmt_desc_next_item(src, part, what);
    const TypeInfo &info = type_info(type);
    if (info.size <= 0 || info.family == kFamilyComplex) return for__fmt_desc_next_item(src, part, what);
    part->address = arg_address(src->cursor.args);
    part->type_code = type;
    part->length = info.size;
    src->cursor.args += kAddressWords;
    src->cursor.desc += 2;
    src->have_item = false;
    *what = kFmtPartPending;
    return kSuccess;
}

// Why a record ends (FmtOps::next_record).
enum FmtRecordCause : int32_t { kFmtRecordSlash = 0, kFmtRecordReversion = 1 };

// The statement's side of the walk.
struct FmtOps {
    void *context;
    bool input;  // READ: default widths for I and G on integers give d = e = 0
    // Transfers one part with the descriptor in fs (code, w, d, e, scale and
    // the mode flags). The width is already chosen; for Q (code 15) w is 0.
    // The part's type code is the mapped one under relaxed type matching.
    // Returning "output conversion error" (63, severity error) after placing
    // the field lets the walk go on; the driver keeps it in deferred_status.
    status_t (*transfer)(FmtState *fs, const FmtPart *part, void *context);
    // A literal (code 28: fs->literal, fs->w characters) or $ (code 16).
    status_t (*control)(FmtState *fs, void *context);
    // Ends the current record and makes the next one current (output: write
    // it and lay out the next; input: read the next). Called once per record
    // for r/ and at reversion.
    status_t (*next_record)(FmtState *fs, FmtRecordCause cause, void *context);
    // Optional: the direct path of a data edit descriptor. The driver calls
    // it instead of next + transfer when it stops at a data edit descriptor
    // that has its width (not Q, not a width chosen by the item's type)
    // under strict type matching; `items` is then a FmtDescSource. It
    // transfers the parts of the current use and, while repeat_left is at
    // least 2, of the next uses of the same descriptor (decrementing
    // repeat_left for each), exactly as the general loop would, and stops
    // where that loop would need more than this descriptor: *what is
    // kFmtPartPending when the uses it could make are done (repeat_left as
    // the loop leaves it), or, for the use that found no part, kFmtCallEnd
    // or kFmtListEnd as items->next reported it. A nonzero status ends the
    // statement; "output conversion error" is kept in deferred_status.
    status_t (*run)(FmtState *fs, FmtItemSource *items, void *context, int32_t *what) = nullptr;
};

// Clears the state for a new statement and stores the LUB and the format
// (in line: once per statement).
inline void for__fmt_begin(FmtState *fs, Lub *lub, uint8_t *format, bool runtime_compiled) {
    std::memset(static_cast<void *>(fs), 0, sizeof *fs);
    fs->lub = lub;
    fs->format = format;
    fs->pc = format;
    if (runtime_compiled) fs->flags |= fmt::kRuntimeCompiled;
}
// Releases a run-time compiled format (fmt::kRuntimeCompiled).
void for__fmt_end(FmtState *fs);

// Executes elements from pc up to the next element that needs the
// statement; leaves its effective code in code, its operands in
// repeat_left, w, d, e (or literal and w), pc on the following element.
status_t for__intrp_fmt(FmtState *fs);
// The same for the common elements alone: the format start and end and data
// edit descriptors without expressions. True when it stopped as
// for__intrp_fmt would; false, with nothing of the element at pc executed,
// when that element needs the full interpreter (which then goes on from pc).
// It does not look at the items, so the look-ahead flags are left as they
// were: only expressions read them, and those go through for__intrp_fmt.
bool for__intrp_fmt_plain(FmtState *fs);

// The value of one variable format expression of the statement whose block
// is `stmt_block` (word 2 addresses the expression table).
int32_t for__fmt_vfe_value(const uintptr_t *stmt_block, uint32_t index, uint32_t ref_class, uint32_t type);

// An evaluation routine of class 10: called with the table entry before it.
using FmtVfeRoutine = int32_t (*)(uintptr_t context);

// Drives the format for one call's items (see the top of this header).
status_t for__fmt_xmit(FmtState *fs, const FmtOps *ops, FmtItemSource *items, bool *complete);

// Width, digits and exponent digits for a descriptor given without a width
// (codes 19..27, 43, 46, 49), by the part's (mapped) type; 61 when the type
// does not fit the descriptor. Exposed for list-directed and namelist use.
status_t for__fmt_default_width(FmtState *fs, const FmtPart *part, bool input);

// The type code used for editing a part under relaxed type matching
// (flags2 kRelaxedTypes): integers as reals of their size for D, E, F, EN,
// ES; reals as integers for I and L.
int32_t for__fmt_relaxed_type(uint8_t code, int32_t type_code);

}  // namespace tvkrmd::rtl
