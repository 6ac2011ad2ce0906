// The data-transfer statement frame shared by every transfer family:
// prologue (acquire, options, implicit connection, consistency checks, work
// block), the item walk across the entry and _xmit calls, completion and
// the error exits. Families plug in through StatementFamily/TransferOps.
#include <cstring>

#include "forrtl/connect.hpp"
#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {
namespace {

// Control-word bits that hold for this statement only. Each option is one
// control-word bit copied to one flag bit: shifts and masks, no branch per
// option. In line: every external statement runs it.
[[gnu::always_inline]] inline void copy_statement_options(Lub *lub, uint32_t ctl, uint32_t copies) {
    static_assert(f1::kHasIostatOrErr == TVKRMD_CTL_IOSTAT << 19 && f1::kHasEnd == TVKRMD_CTL_END << 19);
    static_assert(f2::kHasEor == TVKRMD_CTL_EOR >> 9 && f2::kReturnConversionErrors == TVKRMD_CTL_RETURN_CONVERSION_ERRORS >> 5);
    static_assert(f2::kFormattedOption22 == TVKRMD_CTL_FORMATTED_OPTION_22 >> 8 &&
                  f2::kFormattedOption23 == TVKRMD_CTL_FORMATTED_OPTION_23 >> 8 &&
                  f2::kRelaxedTypes == TVKRMD_CTL_RELAXED_TYPES >> 8);
    constexpr uint32_t kFormattedCtl =
        TVKRMD_CTL_FORMATTED_OPTION_22 | TVKRMD_CTL_FORMATTED_OPTION_23 | TVKRMD_CTL_RELAXED_TYPES;
    constexpr uint32_t kFormattedFlags = f2::kFormattedOption22 | f2::kFormattedOption23 | f2::kRelaxedTypes;
    lub->flags1 = (lub->flags1 & ~(f1::kHasIostatOrErr | f1::kHasEnd)) |
                  ((ctl & (TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END)) << 19);
    uint32_t mask = 0, copied = 0;
    if (copies & ctlcopy::kEor) mask |= f2::kHasEor, copied |= (ctl & TVKRMD_CTL_EOR) >> 9;
    if (copies & ctlcopy::kFormattedOptions) mask |= kFormattedFlags, copied |= (ctl & kFormattedCtl) >> 8;
    if (copies & ctlcopy::kConversionErrors)
        mask |= f2::kReturnConversionErrors, copied |= (ctl & TVKRMD_CTL_RETURN_CONVERSION_ERRORS) >> 5;
    lub->flags2 = (lub->flags2 & ~mask) | copied;
}

// The conversion of an unformatted connection: the CONVERT code of bits
// 8-15 and BIG_ENDIAN, as OPEN takes them; either one turns conversion on.
void copy_conversion(Lub *lub, uint32_t ctl) {
    const uint32_t code = (ctl & TVKRMD_CTL_CONVERT_MASK) >> TVKRMD_CTL_CONVERT_SHIFT;
    const bool coded = code >= 1 && code <= 254;
    if (coded || (ctl & TVKRMD_CTL_BIG_ENDIAN)) {
        lub->flags2 |= f2::kConvert;
        lub->convert = coded ? uint8_t(code) : 0;
    }
    if (ctl & TVKRMD_CTL_BIG_ENDIAN) lub->flags2 |= f2::kBigEndian;
}

struct CheckFailure {
    status_t reported;
    status_t iostat;
};

// The consistency checks in their fixed order; false when one fails.
bool consistency_checks(const Lub *lub, uint32_t checks, int32_t record_number, CheckFailure *failure) {
    const uint32_t fl1 = lub->flags1;
    // The common case in one test: no flag that fails a check is set, and
    // the unit's form is the one the statement checks for.
    const uint32_t form_refused = (fl1 & f1::kFormatted) ? check::kUnformatted : check::kFormatted;
    if (!(fl1 & (f1::kReadOnly | f1::kKeyed | f1::kDirect)) && !(checks & (form_refused | check::kRecordNumber)))
        return true;
    auto fail = [&](status_t reported, status_t iostat) {
        *failure = {reported, iostat};
        return false;
    };
    if ((checks & check::kReadOnly) && (fl1 & f1::kReadOnly))
        return fail(kStatusWriteToReadonly, kStatusWriteToReadonly);
    if ((checks & check::kKeyedMixed) && (fl1 & f1::kKeyed))
        return fail(kStatusMixedAccessModes, kStatusMixedAccessModes);
    if ((checks & check::kKeyedDirect) && (fl1 & f1::kKeyed))
        return fail(kStatusDirectToKeyed, kStatusMixedAccessModes);
    if ((checks & check::kNotDirect) && (fl1 & f1::kDirect) && !(lub->flags2 & f2::kCompatRecordFormat))
        return fail(kStatusSequentialToDirect, kStatusMixedAccessModes);
    if ((checks & check::kFormatted) && !(fl1 & f1::kFormatted))
        return fail(kStatusFormattedToUnformatted, kStatusMixedAccessModes);
    if ((checks & check::kUnformatted) && (fl1 & f1::kFormatted))
        return fail(kStatusUnformattedToFormatted, kStatusMixedAccessModes);
    if ((checks & check::kRecordNumber) &&
        (record_number < 1 || (lub->max_records > 0 && record_number > lub->max_records)))
        return fail(kStatusRecordNumberOutOfRange, kStatusRecordNumberOutOfRange);
    return true;
}

}  // namespace

void stmt_copy_connection_options(Lub *lub, uint32_t ctl) {
    if (ctl & TVKRMD_CTL_BLANK_ZERO) lub->flags1 |= f1::kConnectCtl7;
    if (ctl & TVKRMD_CTL_STANDARD) lub->flags2 |= f2::kStandardMode;
    if (ctl & TVKRMD_CTL_NO_LEADING_BLANK) lub->flags2 |= f2::kNoLeadingBlank;
    if (ctl & TVKRMD_CTL_COMPAT) {
        lub->flags2 |= f2::kCompatRecordFormat | f2::kCompatMode;
        lub->flags3 |= f3::kCompatNames;
    }
    if (ctl & TVKRMD_CTL_PROMPT_NAMES) lub->flags3 |= f3::kPromptNames;
    if (ctl & TVKRMD_CTL_WIDE_INTEGERS) lub->flags3 |= f3::kWideIntegers | f3::kBlockedDefault;
    if (ctl & TVKRMD_CTL_NONZERO_TRUE) lub->flags3 |= f3::kNonzeroIsTrue;
}

void stmt_clear_work(Lub *lub) {
    if (lub->unit_number != kUnitInternal) lub->stmt_ctx = lub->work_words;
    auto *work = stmt_work(lub);
    std::memset(work, 0, sizeof(StmtWork));
    work->lub = lub;
    lub->empty_ok = 0;
    lub->prev_type = 0;
}

bool stmt_prologue(uintptr_t *sb, int32_t unit, uint32_t ctl, const StatementFamily &family,
                   int32_t record_number, Lub **out, int32_t *result) {
    Lub *lub = nullptr;
    status_t st = for__acquire_program_unit(unit, &lub, sb, family.stmt_code);
    if (st != 0) {
        if (ctl & TVKRMD_CTL_IOSTAT) {
            *result = static_cast<int16_t>(fortran_number(st));
            return false;
        }
        for__signal_error(st, 2, unit, "unknown");
        *result = static_cast<int16_t>(fortran_number(st));
        return false;
    }
    copy_statement_options(lub, ctl, family.ctl_copies);
    if (!(lub->flags1 & f1::kConnected)) {
        stmt_copy_connection_options(lub, ctl);
        if (family.ctl_copies & ctlcopy::kBigEndianConnect) copy_conversion(lub, ctl);
        st = for__open_default(lub, family.access, family.status, family.form);
        if (st != 0) {
            *result = for__io_return(kIoConnectFailed, st, st, lub);
            return false;
        }
    }
    CheckFailure failure{};
    if (!consistency_checks(lub, family.checks, record_number, &failure)) {
        *result = for__io_return(kIoRelease, failure.reported, failure.iostat, lub);
        return false;
    }
    stmt_clear_work(lub);
    *out = lub;
    return true;
}

bool stmt_prologue_internal(uintptr_t *sb, uint32_t ctl, const StatementFamily &family, Lub **out,
                            int32_t *result) {
    Lub *lub = nullptr;
    status_t st = for_lub_acquire(kUnitInternal, &lub, sb, family.stmt_code);
    if (st != 0) {
        if (!(ctl & TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, kUnitInternal, "unknown");
        *result = static_cast<int16_t>(fortran_number(st));
        return false;
    }
    copy_statement_options(lub, ctl, family.ctl_copies);
    stmt_copy_connection_options(lub, ctl);
    stmt_clear_work(lub);
    *out = lub;
    return true;
}

int32_t stmt_fail(Lub *lub, status_t reported, status_t iostat, int disposition) {
    return for__io_return(disposition, reported, iostat, lub);
}

int32_t stmt_complete(Lub *lub) {
    uintptr_t *sb = lub->stmt_block;
    const int32_t unit = lub->unit_number;
    status_t st;
    if (unit == kUnitInternal) {
        // The block goes back to its thread, which makes it new before the
        // next statement, or is freed: its per-statement flags are not kept.
        st = for__internal_release(lub);
    } else {
        lub->flags1 &= ~f1::kStatementFlags;
        lub->flags2 &= ~f2::kStatementFlags;
        st = for_lub_release(unit);
    }
    if (sb) sb[1] = 0;
    return static_cast<int16_t>(fortran_number(st));
}

int32_t stmt_transfer(uintptr_t *sb, const signed char *desc, const uint32_t *args, const TransferOps &ops) {
    Lub *lub = stmt_lub(sb);
    if (!lub) return static_cast<int16_t>(fortran_number(kStatusInvalidArgument));
    StmtWork *work = stmt_work(lub);
    work->deferred = 0;
    DescCursor cursor = desc_cursor(desc, args);
    for (;;) {
        // The terminators (types 1, 2 and 63) are known by their type code
        // alone; the parse would leave the cursor on them anyway.
        const int32_t type = desc_peek_type(cursor);
        if (type_ends_list(type)) break;
        if (type_ends_call(type)) {
            // The statement goes on in a later _xmit call; an editing error
            // of this call is returned now, the unit stays held.
            return work->deferred ? stmt_fail(lub, work->deferred, work->deferred, kIoKeep) : 0;
        }
        IoItem item;
        status_t st = for__desc_item(&cursor, &item);
        if (st != 0) return stmt_fail(lub, st, st, kIoRelease);
        if (work->flags & kWorkOver) continue;
        st = ops.item(lub, work, item, cursor);
        if (st != 0) return stmt_fail(lub, st, st, kIoRelease);
    }
    if (work->deferred) return stmt_fail(lub, work->deferred, work->deferred, kIoRelease);
    if (ops.finish) {
        status_t st = ops.finish(lub, work);
        if (st != 0) return stmt_fail(lub, st, st, kIoRelease);
    }
    return stmt_complete(lub);
}

}  // namespace tvkrmd::rtl
