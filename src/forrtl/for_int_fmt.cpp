// Formatted internal READ and WRITE, ENCODE and DECODE: the first item of
// the list is the internal file (a CHARACTER scalar, array or section, or
// for ENCODE/DECODE a byte array), each of its elements one record.
#include "forrtl/diags.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "tvkrmd/io_formatted.h"

namespace tvkrmd::rtl {
namespace {

constexpr char kWriteStartName[] = "Internal Formatted Write or ENCODE";
constexpr char kReadStartName[] = "Internal Formatted Read or DECODE";

// The file names of messages once the file is known, by direction
// (input, output) and kind (CHARACTER, ENCODE/DECODE).
struct FileName {
    const char *text;
    size_t length;
};
constexpr FileName kFileNames[2][2] = {
    {{"Internal Formatted Read", 23}, {"DECODE", 6}},
    {{"Internal Formatted Write", 24}, {"ENCODE", 6}},
};
static_assert(__builtin_strlen("Internal Formatted Write") == 24 && __builtin_strlen("Internal Formatted Read") == 23);

void set_name(Lub *lub, const char *name, size_t length) {
    lub->file_name = const_cast<char *>(name);
    lub->file_name_len = static_cast<uint16_t>(length);
}

// The statement is the internal unit's whole connection: its control word
// gives the unit's options. Each option bit moves by a fixed distance to its
// flag, so the flags are composed without a test per bit.
void internal_options(Lub *lub, uint32_t ctl) {
    static_assert(f1::kHasIostatOrErr == TVKRMD_CTL_IOSTAT << 19 && f1::kHasEnd == TVKRMD_CTL_END << 19 &&
                  f1::kConnectCtl7 == TVKRMD_CTL_BLANK_ZERO << 15);
    static_assert(f2::kStandardMode == TVKRMD_CTL_STANDARD >> 10 &&
                  f2::kFormattedOption22 == TVKRMD_CTL_FORMATTED_OPTION_22 >> 8 &&
                  f2::kFormattedOption23 == TVKRMD_CTL_FORMATTED_OPTION_23 >> 8 &&
                  f2::kRelaxedTypes == TVKRMD_CTL_RELAXED_TYPES >> 8 &&
                  f2::kReturnConversionErrors == TVKRMD_CTL_RETURN_CONVERSION_ERRORS >> 5);
    static_assert(f3::kWideIntegers == TVKRMD_CTL_WIDE_INTEGERS >> 18 && f3::kNonzeroIsTrue == TVKRMD_CTL_NONZERO_TRUE >> 16);
    constexpr uint32_t kFormattedCtl =
        TVKRMD_CTL_FORMATTED_OPTION_22 | TVKRMD_CTL_FORMATTED_OPTION_23 | TVKRMD_CTL_RELAXED_TYPES;
    lub->flags1 |= f1::kConnected | f1::kFormatted | f1::kBlankNull |
                   ((ctl & (TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END)) << 19) | ((ctl & TVKRMD_CTL_BLANK_ZERO) << 15);
    lub->flags2 |= ((ctl & TVKRMD_CTL_STANDARD) >> 10) | ((ctl & kFormattedCtl) >> 8) |
                   ((ctl & TVKRMD_CTL_RETURN_CONVERSION_ERRORS) >> 5);
    lub->flags3 |= ((ctl & TVKRMD_CTL_WIDE_INTEGERS) >> 18) | ((ctl & TVKRMD_CTL_NONZERO_TRUE) >> 16);
}

int32_t start(uintptr_t *sb, uint32_t ctl, const signed char *desc, const uint32_t *args, const void *format,
              bool output) {
    Lub *lub = nullptr;
    const uint8_t code = output ? kStmtWrite : kStmtRead;
    if (status_t st = for_lub_acquire(kUnitInternal, &lub, sb, code)) {
        if (!(ctl & TVKRMD_CTL_IOSTAT)) for__signal_error(st, 2, kUnitInternal, output ? kWriteStartName : kReadStartName);
        return static_cast<int16_t>(fortran_number(st));
    }
    stmt_clear_work(lub);
    internal_options(lub, ctl);
    if (output) set_name(lub, kWriteStartName, sizeof kWriteStartName - 1);
    else set_name(lub, kReadStartName, sizeof kReadStartName - 1);

    DescCursor cursor = desc_cursor(desc, args);
    IoItem &file = *for__internal_file_item(lub);  // parsed in place: the open copies nothing
    if (status_t st = for__desc_item(&cursor, &file)) return fmt_stmt_fail(lub, st, st);
    if (type_ends_list(file.type_code) || type_ends_call(file.type_code))
        return fmt_stmt_fail(lub, kStatusInvalidArgument, kStatusInvalidArgument);
    const bool coded = file.type_code == kTypeInt1;  // ENCODE / DECODE
    const FileName &name = kFileNames[output][coded];
    if (status_t st = for__internal_open_named(lub, file, output, name.text, name.length))
        return fmt_stmt_fail(lub, st, st);
    const uint8_t family = output ? kFmtIntWrite : kFmtIntRead;
    // The internal unit's format state is its file block's.
    FmtState *fs = &static_cast<InternalFile *>(lub->int_desc)->fmt;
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
