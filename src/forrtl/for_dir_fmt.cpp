// Formatted direct-access READ and WRITE: READ (u, fmt, REC=r) and
// WRITE (u, fmt, REC=r).
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/get.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::rtl {
namespace {

// Both start entries go through begin, which holds the unit, checks it against the statement
// family and starts the format. The write then sets up a new record, while the read fetches an
// existing one before any item moves. Items pass through fmt_stmt_xmit, and the _xmit entries
// carry on with the same statement block sb.
constexpr StatementFamily kDirectWrite{kStmtWrite, Access::Direct, OpenStatus::Unknown, Form::Formatted,
                                       check::kReadOnly | check::kKeyedDirect | check::kFormatted |
                                           check::kRecordNumber,
                                       ctlcopy::kFormattedOptions | ctlcopy::kConversionErrors};
constexpr StatementFamily kDirectRead{kStmtRead, Access::Direct, OpenStatus::Old, Form::Formatted,
                                      check::kKeyedDirect | check::kFormatted | check::kRecordNumber,
                                      ctlcopy::kFormattedOptions};

// Holds the unit and makes the checks both directions share.
bool begin(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record_number, const StatementFamily &family,
           uint8_t fmt_family, const void *format, Lub **out, int32_t *result) {
    Lub *lub = nullptr;
    // The prologue fills result itself on failure, so unlike the later exits this one does not
    // call fmt_stmt_fail.
    if (!stmt_prologue(sb, unit, ctl, family, record_number, &lub, result)) return false;
    // In the compatibility record format only a DIRECT unit takes direct
    // statements.
    if ((lub->flags2 & f2::kCompatRecordFormat) && !(lub->flags1 & f1::kDirect)) {
        *result = fmt_stmt_fail(lub, kStatusDirectIoInconsistent, kStatusDirectIoInconsistent);
        return false;
    }
    FmtState *fs = nullptr;
    status_t st = fmt_unit_state(lub, &fs);
    if (st == kSuccess) st = fmt_stmt_start(lub, fs, fmt_family, ctl, format);
    if (st != kSuccess) {
        *result = fmt_stmt_fail(lub, st, st);
        return false;
    }
    // The record routines that run next take only the unit, so the number has to be stored there
    // first.
    lub->rec_number = record_number;
    *out = lub;
    return true;
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_write_dir_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args, int32_t record_number, const void *format) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!begin(sb, unit, ctl, record_number, kDirectWrite, kFmtDirWrite, format, &lub, &result)) return result;
    fmt_new_direct_record(lub);
    return fmt_stmt_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_read_dir_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args, int32_t record_number, const void *format) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!begin(sb, unit, ctl, record_number, kDirectRead, kFmtDirRead, format, &lub, &result)) return result;
    if (status_t st = for__get_direct(lub)) return fmt_stmt_fail(lub, st, st);
    // Here the data starts at the second byte: with rec_end at rec_buf + 80, 79 bytes are left to
    // the format. The rec_end test keeps an empty record from starting past its own end.
    if ((lub->flags1 & f1::kConnectCtl7) && (lub->flags1 & f1::kDirect) && lub->rec_end > lub->rec_buf)
        lub->rec_pos = lub->rec_start = lub->rec_buf + 1;
    lub->pad_overshoot = 0;
    // Cleared first, so that padding left on by an earlier statement does not carry over when
    // kPadRecords is off.
    lub->flags2 &= ~f2::kPadThisStatement;
    if (lub->flags2 & f2::kPadRecords) lub->flags2 |= f2::kPadThisStatement;
    return fmt_stmt_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_write_dir_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}

// Fetches no record and resets no position or padding, so for_read_dir_fmt must have succeeded
// first.
TVKRMD_API int32_t for_read_dir_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}
