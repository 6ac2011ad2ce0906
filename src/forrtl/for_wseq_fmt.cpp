// Formatted sequential WRITE: WRITE (u, fmt), PRINT fmt and TYPE fmt, with
// ADVANCE= and the $ descriptor.
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/get.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::rtl {
namespace {

constexpr StatementFamily kSequentialWrite{kStmtWriteSeqFmt, Access::Sequential, OpenStatus::Unknown,
                                           Form::Formatted,
                                           check::kReadOnly | check::kNotDirect | check::kFormatted,
                                           ctlcopy::kFormattedOptions | ctlcopy::kConversionErrors};

bool own_pending_output(const Lub *lub) {
    const SharedFile *sf = lub->console;
    return sf && sf->deferred && sf->deferred_owner == lub;
}

// A record read without advancing is dropped before writing (not on a
// terminal, where reading and writing are separate streams).
status_t drop_pending_input(Lub *lub) {
    SharedFile *sf = lub->console;
    if (!sf || !sf->input_pending || platform::get_file_type(lub->os_handle) == platform::kFileTypeChar)
        return kSuccess;
    sf->input_pending = 0;
    return for__reposition(lub, 0);
}

int32_t start(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc, const uint32_t *args,
              const void *format) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kSequentialWrite, 0, &lub, &result)) return result;
    // In the compatibility record format a direct unit takes sequential
    // WRITEs, except with FORTRAN carriage control.
    if ((lub->flags1 & f1::kDirect) && lub->carriage == kCarriageFortran)
        return fmt_stmt_fail(lub, kStatusSequentialToDirect, kStatusMixedAccessModes);
    FmtState *fs = nullptr;
    if (status_t st = fmt_unit_state(lub, &fs)) return fmt_stmt_fail(lub, st, st);
    if (status_t st = fmt_stmt_start(lub, fs, kFmtSeqWrite, ctl, format)) return fmt_stmt_fail(lub, st, st);
    if (lub->flags2 & f2::kStandardMode) {
        if (status_t st = drop_pending_input(lub)) return fmt_stmt_fail(lub, st, st);
    }
    DescCursor cursor = desc_cursor(desc, args);
    bool no_advance = false;
    if (ctl & TVKRMD_CTL_ADVANCE) {
        if (status_t st = fmt_parse_advance(&cursor, &no_advance)) return fmt_stmt_fail(lub, st, st);
    }
    // A record left pending by a non-advancing WRITE of this unit goes on.
    if (!own_pending_output(lub)) {
        if (status_t st = fmt_new_output_record(lub)) return fmt_stmt_fail(lub, st, st);
    }
    SharedFile *sf = lub->console;
    if (no_advance && sf) {
        sf->deferred = 1;
        sf->deferred_owner = lub;
        fmt_stmt_bits(stmt_work(lub)) |= fsb::kNonAdvancing;
    } else if (own_pending_output(lub)) {
        sf->deferred = 0;
    }
    return fmt_stmt_xmit(sb, cursor.desc, cursor.args);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_write_seq_fmt(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                     const uint32_t *args, const void *format) {
    return start(sb, unit, ctl, desc, args, format);
}

TVKRMD_API int32_t for_write_seq_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}
