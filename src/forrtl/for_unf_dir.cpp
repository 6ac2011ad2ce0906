// Unformatted direct-access READ and WRITE: READ (u, REC=r) and
// WRITE (u, REC=r), the associated variable, and the record layout that
// unformatted REWRITE (for_rewrite.cpp) shares.
//
// A record never grows: an item that goes past its end fails (66 writing,
// 67 reading), except on FORM='BINARY' units, where the data goes on into
// the following records.
#include "forrtl/unformatted.hpp"
#include "forrtl/get.hpp"
#include "tvkrmd/io_unformatted.h"

namespace tvkrmd::rtl {
namespace {

// The write family adds the read-only check and copies the conversion-error option, which the read
// family leaves out. It also connects with status Unknown, where a read asks for Old.
constexpr StatementFamily kDirectWrite{kStmtWrite, Access::Direct, OpenStatus::Unknown, Form::Unformatted,
                                       check::kReadOnly | check::kKeyedDirect | check::kUnformatted |
                                           check::kRecordNumber,
                                       ctlcopy::kBigEndianConnect | ctlcopy::kConversionErrors};
constexpr StatementFamily kDirectRead{kStmtRead, Access::Direct, OpenStatus::Old, Form::Unformatted,
                                      check::kKeyedDirect | check::kUnformatted | check::kRecordNumber,
                                      ctlcopy::kBigEndianConnect};

// RELATIVE records of a unit connected with the blank-is-zero option carry
// a leading byte that says the record exists.
bool has_exists_byte(const Lub *lub) { return lub->organization == 2 && (lub->flags1 & f1::kConnectCtl7); }

// The exists byte counts towards the record length: with recl_bytes 20 it leaves 19 bytes for
// data. Items are then stored from rec_pos and may not pass rec_end.
void layout_record(Lub *lub) {
    lub->rec_pos = lub->rec_start = lub->rec_buf;
    lub->rec_end = lub->rec_buf + lub->recl_bytes;
    lub->rec_hwm = 0;
    if (has_exists_byte(lub) && lub->recl_bytes > 0) *lub->rec_pos++ = ' ';
}

// Input counterpart of the byte stored by layout_record. It has to run after each for__get_direct
// and before an item is taken, or the blank would be read as data.
void skip_exists_byte(Lub *lub) {
    if (has_exists_byte(lub) && lub->rec_end > lub->rec_pos) ++lub->rec_pos;
}

// The associated variable receives the next record number in its width.
status_t update_associated(Lub *lub) {
    if (!lub->assoc_var) return kSuccess;
    // Both finish routines have already stepped rec_number, so a one-record transfer with REC=5
    // stores 6 here.
    const int32_t next = lub->rec_number;
    switch (lub->assoc_type) {
    case kTypeInt1:
    case kTypeUInt1:
    case kTypeLogical1: *static_cast<int8_t *>(lub->assoc_var) = static_cast<int8_t>(next); return kSuccess;
    case kTypeInt2:
    case kTypeUInt2:
    case kTypeLogical2: {
        // A number too big for the variable keeps its low bits only: 40000 is stored as -25536 in
        // two bytes.
        const int16_t v = static_cast<int16_t>(next);
        __builtin_memcpy(lub->assoc_var, &v, 2);
        return kSuccess;
    }
    case kTypeInt4:
    case kTypeUInt4:
    case kTypeLogical4Alt:
    case kTypeLogical4: __builtin_memcpy(lub->assoc_var, &next, 4); return kSuccess;
    case kTypeInt8:
    case kTypeUInt8:
    case kTypeLogical8: {
        const int64_t v = next;
        __builtin_memcpy(lub->assoc_var, &v, 8);
        return kSuccess;
    }
    // By now the record has been transferred and rec_number stepped; only the variable stays
    // unset.
    default: return kStatusInvalidArgument;
    }
}

// The last record is still in the buffer when the item list ends, so it is put here. If that
// fails, neither the record number nor the associated variable moves on.
status_t finish_write(Lub *lub, StmtWork *) {
    if (status_t st = for__put_direct(lub)) return st;
    lub->rec_number += 1;
    return update_associated(lub);
}

// The record was fetched before its items were taken, so only the number is left to advance.
status_t finish_read(Lub *lub, StmtWork *) {
    lub->rec_number += 1;
    return update_associated(lub);
}

constexpr TransferOps kWriteOps{unf_write_item, finish_write};
constexpr TransferOps kReadOps{unf_read_item, finish_read};

// On false, *result already holds the statement's return value and *out is untouched, so callers
// must return at once.
bool begin(uintptr_t *sb, int32_t unit, uint32_t ctl, int32_t record_number, const StatementFamily &family,
           Lub **out, int32_t *result) {
    Lub *lub = nullptr;
    if (!stmt_prologue(sb, unit, ctl, family, record_number, &lub, result)) return false;
    lub->rec_number = record_number;
    lub->flags2 &= ~(f2::kReadDirect | f2::kWriteDirect);
    lub->empty_array = 0;
    *out = lub;
    return true;
}

}  // namespace

void unf_dir_start_write(Lub *lub, StmtWork *work) {
    unf_work(work).bits = ubits::kDirect | ((lub->flags2 & f2::kBinary) ? ubits::kSpanRecords : 0);
    layout_record(lub);
}

// The full record is put under its own number before the step to the next one. The limit is tested
// again because the prologue saw only the starting number: with max_records 10, a write that
// starts at record 10 and spills over puts record 10, then fails at 11.
status_t unf_dir_overflow(Lub *lub, StmtWork *work) {
    if (!(unf_work(work).bits & ubits::kSpanRecords)) return kStatusOutputOverflowsRecord;
    if (status_t st = for__put_direct(lub)) return st;
    lub->rec_number += 1;
    if (lub->max_records > 0 && lub->rec_number > lub->max_records) return kStatusRecordNumberOutOfRange;
    layout_record(lub);
    return kSuccess;
}

// The order is the reverse of output: the number steps first, since the current record is used up
// and the next must be fetched.
status_t unf_dir_underflow(Lub *lub, StmtWork *work) {
    if (!(unf_work(work).bits & ubits::kSpanRecords)) return kStatusInputTooMuchData;
    lub->rec_number += 1;
    if (status_t st = for__get_direct(lub)) return st;
    skip_exists_byte(lub);
    return kSuccess;
}

int32_t unf_dir_write_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kWriteOps);
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_write_dir(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                 const uint32_t *args, int32_t record_number) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!begin(sb, unit, ctl, record_number, kDirectWrite, &lub, &result)) return result;
    // The layout must come before the item walk, which stores from rec_pos.
    unf_dir_start_write(lub, stmt_work(lub));
    return unf_dir_write_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_read_dir(uintptr_t *sb, int32_t unit, uint32_t ctl, const signed char *desc,
                                const uint32_t *args, int32_t record_number) {
    Lub *lub = nullptr;
    int32_t result = 0;
    if (!begin(sb, unit, ctl, record_number, kDirectRead, &lub, &result)) return result;
    StmtWork *work = stmt_work(lub);
    unf_work(work).bits = ubits::kRead | ubits::kDirect | ((lub->flags2 & f2::kBinary) ? ubits::kSpanRecords : 0);
    // The fetch comes before the item list is looked at, so a READ without items still gets its
    // record and reports its errors.
    if (status_t st = for__get_direct(lub)) return stmt_fail(lub, st, st, kIoRelease);
    skip_exists_byte(lub);
    return stmt_transfer(sb, desc, args, kReadOps);
}

// Continues the statement for_write_dir began: the unit is found through sb, and neither the
// prologue nor the layout runs again, so data goes on at the current rec_pos.
TVKRMD_API int32_t for_write_dir_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return unf_dir_write_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_read_dir_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return stmt_transfer(sb, desc, args, kReadOps);
}
