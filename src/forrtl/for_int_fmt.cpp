// Formatted internal READ and WRITE, ENCODE and DECODE: the first item of
// the list is the internal file (a CHARACTER scalar, array or section, or
// for ENCODE/DECODE a byte array), each of its elements one record.
#include "forrtl/diags.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_table.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::rtl {
namespace {

constexpr uint32_t bit(unsigned n) { return 1u << n; }

constexpr char kWriteStartName[] = "Internal Formatted Write or ENCODE";
constexpr char kReadStartName[] = "Internal Formatted Read or DECODE";

void set_name(Lub *lub, const char *name, size_t length) {
    lub->file_name = const_cast<char *>(name);
    lub->file_name_len = static_cast<uint16_t>(length);
}

// The statement is the internal unit's whole connection: its control word
// gives the unit's options.
void internal_options(Lub *lub, uint32_t ctl) {
    lub->flags1 |= f1::kConnected | f1::kFormatted | f1::kBlankNull;
    if (ctl & bit(0)) lub->flags1 |= f1::kHasIostatOrErr;
    if (ctl & bit(1)) lub->flags1 |= f1::kHasEnd;
    if (ctl & bit(7)) lub->flags1 |= f1::kConnectCtl7;
    if (ctl & bit(18)) lub->flags2 |= f2::kStandardMode;
    if (ctl & bit(22)) lub->flags2 |= bit(14);
    if (ctl & bit(23)) lub->flags2 |= bit(15);
    if (ctl & bit(24)) lub->flags2 |= f2::kRelaxedTypes;
    if (ctl & bit(25)) lub->flags2 |= f2::kReturnConversionErrors;
    if (ctl & bit(29)) lub->flags3 |= f3::kWideIntegers;
    if (ctl & bit(30)) lub->flags3 |= f3::kNonzeroIsTrue;
}

int32_t start(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args, const void *format,
              bool output) {
    Lub *lub = nullptr;
    const uint8_t code = output ? kStmtWrite : kStmtRead;
    if (status_t st = for_lub_acquire(kUnitInternal, &lub, sb, code)) {
        if (!(ctl & bit(0))) for__signal_error(st, 2, kUnitInternal, output ? kWriteStartName : kReadStartName);
        return static_cast<int16_t>(fortran_number(st));
    }
    stmt_clear_work(lub);
    internal_options(lub, ctl);
    if (output) set_name(lub, kWriteStartName, sizeof kWriteStartName - 1);
    else set_name(lub, kReadStartName, sizeof kReadStartName - 1);

    DescCursor cursor = desc_cursor(desc, args);
    IoItem file;
    if (status_t st = for__desc_item(&cursor, &file)) return fmt_stmt_fail(lub, st, st);
    if (type_ends_list(file.type_code) || type_ends_call(file.type_code))
        return fmt_stmt_fail(lub, kStatusInvalidArgument, kStatusInvalidArgument);
    const bool coded = file.type_code == kTypeInt1;  // ENCODE / DECODE
    const char *name = output ? (coded ? "ENCODE" : "Internal Formatted Write")
                              : (coded ? "DECODE" : "Internal Formatted Read");
    if (status_t st = for__internal_open(lub, file, output, name)) return fmt_stmt_fail(lub, st, st);
    const uint8_t family = output ? kFmtIntWrite : kFmtIntRead;
    FmtState *fs = nullptr;
    fmt_unit_state(lub, &fs);
    if (status_t st = fmt_stmt_start(lub, fs, family, ctl, format)) return fmt_stmt_fail(lub, st, st);
    if (!output) {
        lub->pad_overshoot = 0;
        // Standard-conforming internal input is padded with blanks.
        if (lub->flags2 & f2::kStandardMode) lub->flags2 |= f2::kPadRecords | f2::kPadThisStatement;
        else lub->flags2 &= ~(f2::kPadRecords | f2::kPadThisStatement);
    }
    return fmt_stmt_xmit(sb, cursor.desc, cursor.args);
}

}  // namespace
}  // namespace tvkrmd::rtl

using namespace tvkrmd::rtl;
using tvkrmd::status_t;

TVKRMD_API int32_t for_write_int_fmt(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args,
                                     const void *format) {
    return start(sb, ctl, desc, args, format, true);
}

TVKRMD_API int32_t for_read_int_fmt(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args,
                                    const void *format) {
    return start(sb, ctl, desc, args, format, false);
}

TVKRMD_API int32_t for_write_int_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}

TVKRMD_API int32_t for_read_int_fmt_xmit(uintptr_t *sb, const signed char *desc, const uint32_t *args) {
    return fmt_stmt_xmit(sb, desc, args);
}
