// Formatted sequential READ: READ (u, fmt), READ fmt and ACCEPT fmt, with
// ADVANCE=, SIZE= and EOR=.
#include "forrtl/diags.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::rtl {
namespace {

// stmt_prologue gets its checks and the ctl bits to copy from here, which is why start() does not
// test access or form itself.
constexpr StatementFamily kSequentialRead{kStmtRead, Access::Sequential, OpenStatus::Old, Form::Formatted,
                                          check::kNotDirect | check::kFormatted,
                                          ctlcopy::kFormattedOptions | ctlcopy::kEor};

// The SIZE= variable: an integer or logical of any width, by address.
struct SizeVariable {
    void *address;
    int32_t type_code;
};

// Takes one descriptor off the list and moves the cursor past it. An item passed by value has no
// storage for the count, so it fails the internal check.
status_t take_size_item(DescCursor *cursor, SizeVariable *size) {
    IoItem item;
    if (status_t st = for__desc_item(cursor, &item)) return st;
    if (!is_integral_type(item.type_code) || item.by_value) TVKRMD_INTERNAL_CHECK_FAILED();
    size->address = item.address;
    size->type_code = item.type_code;
    return kSuccess;
}

int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args,
              const void *format) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kSequentialRead, 0, &lub, &result)) return result;
    FmtState *fs = nullptr;
    if (status_t st = fmt_unit_state(lub, &fs)) return fmt_stmt_fail(lub, st, st);
    if (status_t st = fmt_stmt_start(lub, fs, kFmtSeqRead, ctl, format)) return fmt_stmt_fail(lub, st, st);
    // The ADVANCE= and SIZE= items lead the list, in that order. Each is consumed through this
    // cursor, so what remains at the end is the READ's own items.
    DescCursor cursor = desc_cursor(desc, args);
    bool no_advance = false;
    SizeVariable size{nullptr, 0};
    bool has_size = false;
    if (ctl & TVKRMD_CTL_ADVANCE) {
        if (status_t st = fmt_parse_advance(&cursor, &no_advance)) return fmt_stmt_fail(lub, st, st);
        if (ctl & TVKRMD_CTL_SIZE) {
            if (status_t st = take_size_item(&cursor, &size)) return fmt_stmt_fail(lub, st, st);
            has_size = true;
        }
    }
    // What a non-advancing READ left of its record is read first.
    SharedFile *sf = lub->console;
    // With input pending, the record and the position in it stay as they are. Without a shared
    // file there is nothing to be pending, and a new record is read.
    if (!(sf && sf->input_pending)) {
        if (status_t st = fmt_next_input_record(lub)) return fmt_stmt_fail(lub, st, st);
    }
    // The padding choice is set afresh for each statement from the connection's setting.
    lub->flags2 &= ~f2::kPadThisStatement;
    if (lub->flags2 & f2::kPadRecords) lub->flags2 |= f2::kPadThisStatement;
    // Must follow the test above, which needs the value left by the previous statement. An
    // advancing READ stores 0, so the next one starts on a new record.
    if (sf) sf->input_pending = no_advance ? 1 : 0;
    if (no_advance) {
        fmt_stmt_bits(stmt_work(lub)) |= fsb::kNonAdvancing;
        if (has_size) {
            // The variable holds 0 before any item is transferred.
            fmt_store_integer(size.address, size.type_code, 0);
            lub->size_count = 0;
            // Address and type are kept in the unit because later transfer calls receive only sb
            // and their items, not the SIZE= variable.
            lub->size_var = size.address;
            lub->size_type = static_cast<uint8_t>(size.type_code);
            lub->flags2 |= f2::kSizeActive;
        }
    }
    // Passes the cursor's pointers, not desc and args, which still begin with the ADVANCE= and
    // SIZE= items.
    return fmt_stmt_xmit(sb, cursor.desc, cursor.args);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_read_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args, const void *format) {
    return start(sb, unit, ctl, desc, args, format);
}

// Carries on with further items of the same statement; the control items were already consumed by
// the first call.
TVKRMD_API int32_t for_read_seq_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}
