// The course of every formatted READ, WRITE and REWRITE once its family
// entry holds the unit: the format state and the start, each call's items,
// completion and the error exit.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/fmt_field.hpp"
#include "forrtl/internal_file.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/control_word.h"

namespace tvkrmd::rtl {
namespace {

// Callers advance rec_number first, so the variable receives the number of the record after the
// one transferred. A statement without an associated variable succeeds, and a variable of a
// non-integral type gets an error and is left unchanged.
status_t store_associated(Lub *lub) {
    if (!lub->assoc_var) return kSuccess;
    if (!is_integral_type(lub->assoc_type)) return kStatusInvalidArgument;
    fmt_store_integer(lub->assoc_var, lub->assoc_type, lub->rec_number);
    return kSuccess;
}

// Both complete and fmt_stmt_fail come here, so a failed statement also delivers the count reached
// so far. Clearing the flag keeps a later call from storing through the same size_var again.
void store_size(Lub *lub) {
    if (!(lub->flags2 & f2::kSizeActive)) return;
    fmt_store_integer(lub->size_var, lub->size_type, lub->size_count);
    lub->flags2 &= ~f2::kSizeActive;
}

// The last record and the associated variable, by family.
status_t finish_records(Lub *lub, uint8_t family) {
    switch (family) {
    case kFmtSeqWrite:
        // A pending non-advancing record stays open: it is neither written nor counted in
        // rec_number here.
        if (fmt_own_pending_output(lub)) return kSuccess;
        return fmt_end_sequential_output(lub);
    case kFmtDirWrite:
        // The number moves on only after a successful write; a failure leaves rec_number and the
        // associated variable as they were.
        if (status_t st = for__put_direct(lub)) return st;
        lub->rec_number = next_direct_record(lub->rec_number);
        return store_associated(lub);
    case kFmtRewrite:
        if (fmt_stmt_bits(stmt_work(lub)) & fsb::kSequentialRewrite) return fmt_rewrite_sequential(lub);
        if (status_t st = for__put_direct(lub)) return st;
        lub->rec_number = next_direct_record(lub->rec_number);
        return store_associated(lub);
    case kFmtDirRead:
        // The associated variable names the record after the one read.
        lub->rec_number = next_direct_record(lub->rec_number);
        return store_associated(lub);
    case kFmtIntWrite: for__internal_close(lub, true); return kSuccess;
    case kFmtIntRead: for__internal_close(lub, false); return kSuccess;
    default: return kSuccess;
    }
}

// Records are finished before the format state ends. A conversion error kept in deferred_status
// does not stop the last record from being written; it is reported only afterwards.
int32_t complete(Lub *lub) {
    StmtWork *work = stmt_work(lub);
    FmtState *fs = fmt_stmt_state(work);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    // fmt_stmt_fail stores the size and ends the format state itself, so this exit must come
    // before both steps below.
    if (status_t st = finish_records(lub, family)) return fmt_stmt_fail(lub, st, st);
    store_size(lub);
    const status_t deferred = fs->deferred_status;
    for__fmt_end(fs);
    if (deferred != kSuccess) {
        // The state has already ended and an internal file is already closed, so this path repeats
        // only the flag clearing of fmt_stmt_fail and goes straight to stmt_fail.
        lub->flags2 &= ~(f2::kRewriteActive | f2::kPadThisStatement);
        return stmt_fail(lub, deferred, deferred, kIoRelease);
    }
    return stmt_complete(lub);
}

}  // namespace

// Stores the low bytes first and drops the high ones without an overflow check: 300 (0x12C)
// becomes 2C 01 in two bytes, but 2C, or 44, in one. A type size outside 1 to 8 stores nothing.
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
    // For other units int_desc holds the FmtState itself, allocated and zeroed at first use and
    // then reused by later statements. It is set only after get_vm succeeds, so a failed
    // allocation leaves it null.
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
    // Family and state are recorded before the format is compiled, because the error exit reads
    // both from the work area.
    fmt_stmt_family(work) = family;
    set_fmt_stmt_state(work, fs);
    uint8_t *compiled = nullptr;
    const bool runtime = (ctl & TVKRMD_CTL_RUNTIME_FORMAT) != 0;
    if (runtime) {
        if (status_t st = for__fmt_compile(static_cast<const tvkrmd_format_text *>(format), &compiled)) return st;
    } else {
        compiled = static_cast<uint8_t *>(const_cast<void *>(format));
    }
    for__fmt_begin(fs, lub, compiled, runtime);
    if (fmt_family_reads(family)) {
        // The two sources have opposite senses: an internal file treats blanks as null unless the
        // control bit asks for zeros, while an external unit follows its connection flag.
        bool blank_null = lub->unit_number == kUnitInternal ? !(ctl & TVKRMD_CTL_BLANK_ZERO)
                                                            : (lub->flags1 & f1::kBlankNull) != 0;
        fs->flags |= blank_null ? fmt::kBN : fmt::kBZ;
    }
    return kSuccess;
}

int32_t fmt_stmt_fail(Lub *lub, status_t reported, status_t iostat) {
    StmtWork *work = stmt_work(lub);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    // An internal READ's file stays open: the I/O error return shows its
    // record in the report and then closes it.
    if (family == kFmtIntWrite) for__internal_close(lub, true);
    if (FmtState *fs = fmt_stmt_state(work)) for__fmt_end(fs);
    store_size(lub);
    lub->flags2 &= ~(f2::kRewriteActive | f2::kPadThisStatement);
    return stmt_fail(lub, reported, iostat, kIoRelease);
}

// A statement may take several calls. The FmtState carries the position between them, while the
// item source lives only for this call; 0 is returned until the list ends.
int32_t fmt_stmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    Lub *lub = stmt_lub(sb);
    if (!lub) return static_cast<int16_t>(fortran_number(kStatusInvalidArgument));
    StmtWork *work = stmt_work(lub);
    FmtState *fs = fmt_stmt_state(work);
    const auto family = static_cast<uint8_t>(fmt_stmt_family(work));
    FmtDescSource source;
    for__fmt_desc_source(&source, desc, args);
    bool done = false;
    const FmtOps *ops = fmt_family_reads(family) ? &g_fmt_input_ops : &g_fmt_output_ops;
    status_t st = for__fmt_xmit(fs, ops, &source.source, &done);
    if (st != kSuccess) {
        // An internal file without another record is the end of the file.
        if (family == kFmtIntRead && st == kStatusEndOfFileDuringRead)
            return fmt_stmt_fail(lub, st, kStatusInputTooMuchData);
        return fmt_stmt_fail(lub, st, st);
    }
    return done ? complete(lub) : 0;
}

}  // namespace tvkrmd::rtl
