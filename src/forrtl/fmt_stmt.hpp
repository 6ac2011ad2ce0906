// Formatted READ, WRITE and REWRITE statements: the state one statement
// keeps between its entry call and its _xmit calls, and the pieces every
// family shares (fmt_field.hpp): placing output fields and cutting input
// fields in the record, the statement's side of the format walk (FmtOps),
// ending records, completion and the error exit.
//
// A family entry (for_wseq_fmt, for_rseq_fmt, for_wdir_fmt, for_rdir_fmt,
// for_int_fmt, for_rewrite) holds the unit, makes its checks, sets up the
// first record and calls fmt_stmt_start and then fmt_stmt_xmit with the
// rest of its list; every _xmit entry calls fmt_stmt_xmit.
#pragma once
#include <cstdint>

#include "forrtl/desc_item.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/status.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {

enum FmtFamily : uint8_t {
    kFmtSeqWrite = 1,
    kFmtSeqRead,
    kFmtDirWrite,
    kFmtDirRead,
    kFmtIntWrite,
    kFmtIntRead,
    kFmtRewrite,
};

constexpr bool fmt_family_reads(uint8_t family) {
    return family == kFmtSeqRead || family == kFmtDirRead || family == kFmtIntRead;
}

// Statement bits (fmt_stmt_bits).
namespace fsb {
inline constexpr uintptr_t kNonAdvancing = 1u << 0;   // ADVANCE='NO'
inline constexpr uintptr_t kSequentialRewrite = 1u << 2;  // REWRITE of a record of a sequential file
}  // namespace fsb

// The statement's own words in the work block (FormattedWork).
inline uintptr_t &fmt_stmt_family(StmtWork *work) { return work->family.formatted.family; }
inline uintptr_t &fmt_stmt_bits(StmtWork *work) { return work->family.formatted.bits; }
inline FmtState *fmt_stmt_state(const StmtWork *work) { return work->family.formatted.state; }
inline void set_fmt_stmt_state(StmtWork *work, FmtState *fs) { work->family.formatted.state = fs; }

// The format state of the unit: an internal file's own; for an external
// unit, allocated at its first formatted statement when the connection did
// not provide one (kept in int_desc; CLOSE frees it). fmt_unit_state takes
// an external unit's existing state in line and leaves every other case to
// fmt_unit_state_first.
status_t fmt_unit_state_first(Lub *lub, FmtState **fs);
inline status_t fmt_unit_state(Lub *lub, FmtState **fs) {
    if (lub->unit_number == kUnitInternal || !lub->int_desc) return fmt_unit_state_first(lub, fs);
    *fs = static_cast<FmtState *>(lub->int_desc);
    return kSuccess;
}

// Prologue steps shared by every family once the unit is held: records the
// family, compiles a run-time format (ctl bit 3) and starts the format
// state, sets the initial blank mode of a READ. `format` is a
// tvkrmd_format_text* with ctl bit 3, else a compiled format.
status_t fmt_stmt_start(Lub *lub, FmtState *fs, uint8_t family, uint32_t ctl, const void *format);

// Transfers one call's items; completes the statement at the end of the
// list. Returns the entry's value.
int32_t fmt_stmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args);

// Ends the statement with an error: internal files are copied back, a
// run-time format is freed, the SIZE= variable is stored, the unit released.
int32_t fmt_stmt_fail(Lub *lub, status_t reported, status_t iostat);

// The ADVANCE= value at the head of a list (ctl bit 19): *no is true for
// 'NO'. The value is examined on a copy; anything but YES or NO is 48.
status_t fmt_parse_advance(DescCursor *cursor, bool *no);

// Record set-up.
void fmt_blank(char *from, const char *to);
// A new sequential output record: laid out by record type and carriage
// control. It is not blanked: the record's text is what its fields write
// up to rec_hwm, and a move of the position past rec_hwm blanks the columns
// it passes over (for__intrp_fmt).
status_t fmt_new_output_record(Lub *lub);
// A direct-access output record at rec_buf: blanked for recl_bytes.
void fmt_new_direct_record(Lub *lub);
// Reads the next sequential record (rec_number + 1, rec_start = rec_pos).
status_t fmt_next_input_record(Lub *lub);

// Stores `value` into an integer or logical variable of type 5..17 in its
// own width.
void fmt_store_integer(void *address, int32_t type_code, int64_t value);

}  // namespace tvkrmd::rtl
