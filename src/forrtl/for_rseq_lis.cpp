// List-directed READ: the sequential entries (READ (u,*), READ *) and the
// internal-file entries (READ (c,*)). The frame does acquisition, checks, the
// walk of the list and completion; this module positions the first record,
// asks the scanner for one value per element and assigns it.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/diags.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/list_input.hpp"
#include "forrtl/list_plain.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/get.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/io_list_input.h"

namespace tvkrmd::rtl {
namespace {


constexpr char kInternalName[] = "Internal List-Directed Read";

constexpr StatementFamily kListRead{kStmtRead,
                                    Access::Sequential,
                                    OpenStatus::Old,
                                    Form::Formatted,
                                    check::kKeyedDirect | check::kNotDirect | check::kFormatted,
                                    0};

bool is_internal(const Lub *lub) { return lub->unit_number == kUnitInternal; }

// Releases what the statement holds besides the unit: the scratch buffer and
// an internal file's work buffer.
void end_statement_storage(Lub *lub, StmtWork *work) {
    lis::scan_end(work);
    if (is_internal(lub)) for__internal_close(lub, false);
}

// The same when an item fails: an internal file stays open for the I/O
// error return, which shows its record in the report and then closes it.
void end_failed_statement_storage(StmtWork *work) { lis::scan_end(work); }

// What the item that wants the next value is, for the scanner.
lis::ItemWants wants_of(const Lub *lub, const IoItem &item) {
    const TypeInfo &info = type_info(edit_type_code(item.type_code));
    const bool signed_integer = info.family == kFamilyInteger && !info.is_unsigned;
    const bool real8 = info.family == kFamilyReal && info.format == kFloatIeeeDouble;
    return lis::ItemWants{is_character_type(item.type_code), (lub->flags2 & f2::kStandardMode) != 0, signed_integer,
                          real8};
}

// One element by the general path: 0 with the element assigned or left
// alone (a null value, a slash), or the status that ends the statement.
[[gnu::noinline]] status_t read_element_general(Lub *lub, StmtWork *work, const IoItem &item, char *element) {
    const lis::ItemWants wants = wants_of(lub, item);
    lis::Value value;
    status_t st = lis::next_value(lub, work, wants, &value);
    if (st != kSuccess || value.kind == lis::kValueNull) return st;
    if (value.has_integer) return lis::store_scanned_integer(value.integer, item.elem_size, element);
    if (value.has_real) {
        std::memcpy(element, &value.real, sizeof value.real);
        return kSuccess;
    }
    return lis::assign_value(value, item, element, wants.standard);
}

// The fast path an item's elements try first.
enum class FastPath { None, SignedInteger, Real8 };

inline FastPath fast_path_of(int32_t type) {
    if (type == kTypeReal8) return FastPath::Real8;
    // kTypeInt1, kTypeInt2, kTypeInt4, kTypeInt8: the odd codes from 5 to 11.
    if (type >= kTypeInt1 && type <= kTypeInt8 && (type & 1)) return FastPath::SignedInteger;
    return FastPath::None;
}

inline status_t read_element(Lub *lub, StmtWork *work, const IoItem &item, char *element, FastPath fast) {
    status_t st = lis::kNotPlain;
    if (fast == FastPath::SignedInteger) st = lis::read_plain_integer(lub, work, item.elem_size, element);
    else if (fast == FastPath::Real8) st = lis::read_plain_real8(lub, work, element);
    return st != lis::kNotPlain ? st : read_element_general(lub, work, item, element);
}

[[gnu::noinline]] status_t read_array(Lub *lub, StmtWork *work, const IoItem &item, FastPath fast) {
    status_t st = kSuccess;
    ElementWalk walk;
    walk_start(&walk, item);
    char *element = nullptr;
    while (st == kSuccess && (work->flags & kWorkOver) == 0 && walk_next(&walk, &element))
        st = read_element(lub, work, item, element, fast);
    return st;
}

// Every item but a scalar signed integer whose value took the fast path;
// `plain` is what that path returned for a scalar signed integer (an error,
// or kNotPlain), kNotPlain for every other item.
[[gnu::noinline]] status_t read_other_item(Lub *lub, StmtWork *work, const IoItem &item, status_t plain) {
    // An item passed by value has no storage to read into.
    if (item.by_value) return kStatusInvalidArgument;
    const FastPath fast = fast_path_of(item.type_code);
    status_t st = plain;
    if (is_array_class(item.array.item_class))
        st = read_array(lub, work, item, fast);
    else if (fast != FastPath::SignedInteger)
        st = read_element(lub, work, item, item.address, fast);
    else if (st == lis::kNotPlain)  // the fast path did not take the value
        st = read_element_general(lub, work, item, item.address);
    if (st != kSuccess) end_failed_statement_storage(work);
    return st;
}

// A scalar REAL*8.
[[gnu::noinline]] status_t read_real8_scalar(Lub *lub, StmtWork *work, const IoItem &item) {
    status_t st = lis::read_plain_real8(lub, work, item.address);
    if (st == kSuccess) return st;
    st = read_element_general(lub, work, item, item.address);
    if (st != kSuccess) end_failed_statement_storage(work);
    return st;
}

// A scalar signed integer, the most common item, takes its fast path here
// without a frame of its own; the other items go on to functions of their own.
status_t read_item(Lub *lub, StmtWork *work, const IoItem &item, DescCursor &) {
    status_t plain = lis::kNotPlain;
    if (!item.by_value && !is_array_class(item.array.item_class)) {
        const FastPath fast = fast_path_of(item.type_code);
        if (fast == FastPath::SignedInteger) {
            plain = lis::read_plain_integer(lub, work, item.elem_size, item.address);
            if (plain == kSuccess) return kSuccess;
        } else if (fast == FastPath::Real8) {
            return read_real8_scalar(lub, work, item);
        }
    }
    return read_other_item(lub, work, item, plain);
}

// After the last item the rest of the record is ignored.
status_t finish_read(Lub *lub, StmtWork *work) {
    end_statement_storage(lub, work);
    return kSuccess;
}

constexpr TransferOps kListReadOps{read_item, finish_read};

// The first record of an external READ: a terminal record read earlier and
// left pending is used again, otherwise the next record is read.
status_t first_record(Lub *lub) {
    SharedFile *shared = lub->console;
    if (shared && shared->input_pending) {
        shared->input_pending = 0;
        lub->rec_pos = lub->rec_start;
        return kSuccess;
    }
    if (status_t st = for__get_record(lub)) return st;
    ++lub->rec_number;
    lub->flags2 &= ~(f2::kRecordInProgress | f2::kListReadSpare26);
    return kSuccess;
}

// Per-statement and connection options of an internal READ: its unit block
// is new for every statement.
void internal_options(Lub *lub, uint32_t ctl) {
    lub->flags1 |= f1::kConnected | f1::kFormatted | f1::kBlankNull;
    lub->file_name = const_cast<char *>(kInternalName);
    lub->file_name_len = sizeof kInternalName - 1;
    if (ctl & TVKRMD_CTL_IOSTAT) lub->flags1 |= f1::kHasIostatOrErr;
    if (ctl & TVKRMD_CTL_END) lub->flags1 |= f1::kHasEnd;
    if (ctl & TVKRMD_CTL_BLANK_ZERO) lub->flags1 |= f1::kConnectCtl7;
    if (ctl & TVKRMD_CTL_STANDARD) lub->flags2 |= f2::kStandardMode;
    if (ctl & TVKRMD_CTL_WIDE_INTEGERS) lub->flags3 |= f3::kWideIntegers | f3::kBlockedDefault;
    if (ctl & TVKRMD_CTL_NONZERO_TRUE) lub->flags3 |= f3::kNonzeroIsTrue;
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API int32_t for_read_seq_lis(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                    const uint32_t *args) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!stmt_prologue(sb, unit, ctl, kListRead, 0, &lub, &result)) return result;
    if (status_t st = first_record(lub)) return stmt_fail(lub, st, st, kIoRelease);
    lis::scan_start(stmt_work(lub));
    return stmt_transfer(sb, desc, args, kListReadOps);
}

TVKRMD_API int32_t for_read_seq_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kListReadOps);
}

TVKRMD_API int32_t for_read_int_lis(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args) {
    Lub *lub = nullptr;
    if (status_t st = for_lub_acquire(kUnitInternal, &lub, sb, kStmtRead)) {
        if ((ctl & TVKRMD_CTL_IOSTAT) == 0) for__signal_error(st, 2, kUnitInternal, "unknown");
        return static_cast<int16_t>(fortran_number(st));
    }
    internal_options(lub, ctl);
    stmt_clear_work(lub);
    DescCursor cursor = desc_cursor(desc, args);
    IoItem file;
    status_t st = for__desc_item(&cursor, &file);
    if (st == kSuccess) st = for__internal_open(lub, file, false, kInternalName);
    if (st != kSuccess) {
        for__internal_close(lub, false);
        return stmt_fail(lub, st, st, kIoRelease);
    }
    lis::scan_start(stmt_work(lub));
    return stmt_transfer(sb, cursor.desc, cursor.args, kListReadOps);
}

TVKRMD_API int32_t for_read_int_lis_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kListReadOps);
}
