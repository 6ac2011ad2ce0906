// Input editing of one item part: picks the text conversion by the pair
// (descriptor, item type), passes it the field, the blank mode, d and the
// scale factor, and stores the result into the item, narrowed to the item's
// size. Every store is bounded by the part's length.
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_integer.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/edit_input.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::rtl {

namespace {

status_t from_result(cvt::result_t rc) { return rc == cvt::kCvtSuccess ? kSuccess : kStatusInputConversion; }

// Writes the low `size` bytes of a little-endian value into the part, never
// more bytes than the part has.
void store_bytes(const FmtPart *part, const void *value, int32_t size) {
    int32_t n = part->length < size ? part->length : size;
    if (n > 0) std::memcpy(part->address, value, static_cast<size_t>(n));
}

// Blank mode of the integer and radix conversions: BN unless BZ is set.
uint32_t blank_flags(const FmtState *fs) {
    return (fs->flags & fmt::kBZ) ? cvt::kInBlanksZero : cvt::kInBlanksNull;
}

bool fits_signed(int64_t value, int32_t size) {
    if (size >= 8) return true;
    const int64_t limit = int64_t{1} << (8 * size - 1);
    return value >= -limit && value < limit;
}

bool fits_unsigned(uint64_t value, int32_t size) { return size >= 8 || (value >> (8 * size)) == 0; }

// ---- A ---------------------------------------------------------------------

// The field fills the item from the left, blanks after it; a longer field
// gives its rightmost characters (its leftmost for a logical constant of
// list-directed input). memmove: an internal file may be read into itself.
status_t edit_character(const FmtState *fs, const char *field, const FmtPart *part) {
    const int32_t w = fs->w;
    const int32_t n = part->length;
    if (w < 0) return kStatusInputConversion;
    if (n <= 0) return kSuccess;
    char *item = static_cast<char *>(part->address);
    if (n >= w) {
        std::memmove(item, field, static_cast<size_t>(w));
        std::memset(item + w, ' ', static_cast<size_t>(n - w));
    } else {
        const char *from = (fs->flags & fmt::kLogicalConstant) ? field : field + (w - n);
        std::memmove(item, from, static_cast<size_t>(n));
    }
    return kSuccess;
}

// ---- I and L ---------------------------------------------------------------

// Signed and logical items read a logical constant as -1 or 0; unsigned
// items take only digits. A value outside the item's range stores 0.
status_t edit_integer(const FmtState *fs, const char *field, const FmtPart *part) {
    const int32_t t = part->type_code;
    if (!is_integral_type(t)) return kStatusTypeMismatch;
    const TypeInfo &info = type_info(t);
    cvt::result_t rc;
    if (info.is_unsigned) {
        uint64_t value = 0;
        rc = cvt::text_to_unsigned(field, fs->w, 10, blank_flags(fs), &value);
        if (rc == cvt::kCvtSuccess && !fits_unsigned(value, info.size)) {
            value = 0;
            rc = cvt::kCvtInputOverflow;
        }
        store_bytes(part, &value, info.size);
        return from_result(rc);
    }
    int64_t value = 0;
    if (fs->flags & fmt::kLogicalConstant) {
        int32_t truth = 0;
        rc = cvt::text_to_boolean(field, fs->w, cvt::kBoolLetter, &truth);
        value = truth;
    } else {
        rc = cvt::text_to_integer(field, fs->w, blank_flags(fs), &value);
    }
    if (rc == cvt::kCvtSuccess && !fits_signed(value, info.size)) {
        value = 0;
        rc = cvt::kCvtInputOverflow;
    }
    store_bytes(part, &value, info.size);
    return from_result(rc);
}

// True is every bit set, false 0, in the item's own size.
status_t edit_logical(const FmtState *fs, const char *field, const FmtPart *part) {
    const int32_t t = part->type_code;
    if (!is_integral_type(t)) return kStatusTypeMismatch;
    int32_t truth = 0;
    cvt::result_t rc = cvt::text_to_boolean(field, fs->w, cvt::kBoolLetter, &truth);
    int64_t value = truth;
    store_bytes(part, &value, type_info(t).size);
    return from_result(rc);
}

// ---- O, Z, B ---------------------------------------------------------------

// The digits fill every byte of the part, whatever its type: 8- and 16-byte
// items get all their bits, and a field with more digits than the item holds
// is an overflow, never a write past it.
status_t edit_radix(const FmtState *fs, const char *field, const FmtPart *part, int32_t radix) {
    const uint32_t flags = blank_flags(fs);
    if (part->length <= 0) {
        // An item without bytes holds only a zero value.
        uint8_t scratch = 0;
        cvt::result_t rc = cvt::text_to_data(field, fs->w, 1, radix, flags, &scratch);
        if (rc == cvt::kCvtSuccess && scratch != 0) rc = cvt::kCvtInputOverflow;
        return from_result(rc);
    }
    return from_result(cvt::text_to_data(field, fs->w, part->length, radix, flags, part->address));
}

// ---- D, E, F, EN, ES, G on reals -------------------------------------------

bool is_real_code(uint8_t code) { return fmt_is_real_edit(code); }

enum class RealKind { kNone, kSingle, kDouble };

// The IEEE single and double codes, real and complex, have readers; the
// other floating formats do not.
RealKind real_kind(int32_t t) {
    const FloatFormat format = float_format(t);
    if (format == kFloatIeeeDouble) return RealKind::kDouble;
    if (format == kFloatIeeeSingle) return RealKind::kSingle;
    return RealKind::kNone;
}

// Reader options from the blank mode and the list-directed bits.
uint32_t real_flags(const FmtState *fs) {
    struct Option {
        uint32_t format_bit;
        uint32_t reader_bit;
    };
    static constexpr Option kOptions[] = {
        {fmt::kBZ, CVT_IEEE_IN_BLANK_ZERO},
        {fmt::kBN, CVT_IEEE_IN_SKIP_BLANKS},
        {fmt::kInOnlyE, CVT_IEEE_IN_ONLY_E},
        {fmt::kInNoTrailingSign, CVT_IEEE_IN_NO_TRAILING_SIGN},
        {fmt::kInReportOverflow, CVT_IEEE_IN_REPORT_OVERFLOW},
        {fmt::kInScaleWithExp, CVT_IEEE_IN_SCALE_WITH_EXP},
        {fmt::kInReportUnderflow, CVT_IEEE_IN_REPORT_UNDERFLOW},
    };
    // Formatted input sets only the blank mode: that case is decided first.
    uint32_t flags = CVT_IEEE_IN_ALWAYS;
    if (fs->flags & fmt::kBZ) flags |= CVT_IEEE_IN_BLANK_ZERO;
    if (fs->flags & fmt::kBN) flags |= CVT_IEEE_IN_SKIP_BLANKS;
    constexpr uint32_t kListOptions = [] {
        uint32_t m = 0;
        for (const Option &o : kOptions) m |= o.format_bit;
        return m & ~(fmt::kBZ | fmt::kBN);
    }();
    if ((fs->flags & kListOptions) == 0) return flags;
    for (const Option &o : kOptions)
        if (fs->flags & o.format_bit) flags |= o.reader_bit;
    return flags;
}

template <typename Real>
void store_real(const FmtPart *part, Real value) {
    if (part->length >= static_cast<int32_t>(sizeof value)) std::memcpy(part->address, &value, sizeof value);
    else store_bytes(part, &value, static_cast<int32_t>(sizeof value));
}

// A logical constant met where a real is expected (list-directed input
// under relaxed type matching): false is 0.0, true is -1.0. The constant is
// read as a logical, so '.FALSE.' is false like 'F'.
status_t logical_as_real(const FmtState *fs, const char *field, const FmtPart *part, RealKind kind) {
    int32_t truth = 0;
    cvt::result_t rc = cvt::text_to_boolean(field, fs->w, cvt::kBoolLetter, &truth);
    if (kind == RealKind::kSingle) store_real(part, truth ? -1.0f : 0.0f);
    else store_real(part, truth ? -1.0 : 0.0);
    return from_result(rc);
}

status_t edit_real(const FmtState *fs, const char *field, const FmtPart *part) {
    const RealKind kind = real_kind(part->type_code);
    if (kind == RealKind::kNone) return kStatusTypeMismatch;
    if (fs->flags & fmt::kLogicalConstant) return logical_as_real(fs, field, part, kind);
    const uint32_t flags = real_flags(fs);
    uint32_t st = cvt::kReadOk;
    int32_t consumed = 0;
    if (kind == RealKind::kSingle) {
        float value = 0.0f;
        if (fs->w != 0) st = cvt::ieee_s_read(field, fs->w, fs->scale, fs->d, flags, value, consumed);
        store_real(part, value);
    } else {
        double value = 0.0;
        if (fs->w != 0) st = cvt::ieee_t_read(field, fs->w, fs->scale, fs->d, flags, value, consumed);
        store_real(part, value);
    }
    return st == cvt::kReadOk ? kSuccess : kStatusInputConversion;
}

// G takes the form of the item: integer, logical, character or real.
status_t edit_general(const FmtState *fs, const char *field, const FmtPart *part) {
    const int32_t t = part->type_code;
    if (is_integer_type(t)) return edit_integer(fs, field, part);
    if (is_logical_type(t)) return edit_logical(fs, field, part);
    if (is_character_type(t)) return edit_character(fs, field, part);
    return edit_real(fs, field, part);
}

}  // namespace

uint32_t for__real_input_options(const FmtState *fs) { return real_flags(fs); }

status_t for__edit_input(const FmtState *fs, const char *field, const FmtPart *part) {
    // The real descriptors first: they are the common case and one test.
    if (is_real_code(fs->code)) {
        // A REAL*8 part: edit_real's double path without its dispatch.
        if (part->type_code == kTypeReal8 && part->length >= 8 && fs->w != 0 && !(fs->flags & fmt::kLogicalConstant)) {
            double value = 0.0;
            int32_t consumed = 0;
            const uint32_t st = cvt::ieee_t_read(field, fs->w, fs->scale, fs->d, real_flags(fs), value, consumed);
            std::memcpy(part->address, &value, sizeof value);
            return st == cvt::kReadOk ? kSuccess : kStatusInputConversion;
        }
        return edit_real(fs, field, part);
    }
    switch (fs->code) {
    case fc::kA: case fc::kLiteral: case fc::kAw:
        return edit_character(fs, field, part);
    case fc::kD: case fc::kE: case fc::kF: case fc::kDwd: case fc::kEwd: case fc::kEwdEe: case fc::kFwd:
    case fc::kEN: case fc::kENwd: case fc::kENwdEe: case fc::kES: case fc::kESwd: case fc::kESwdEe:
        return edit_real(fs, field, part);
    case fc::kG: case fc::kGwd: case fc::kGwdEe:
        return edit_general(fs, field, part);
    case fc::kI: case fc::kIw: case fc::kIwm:
        return edit_integer(fs, field, part);
    case fc::kL: case fc::kLw:
        return edit_logical(fs, field, part);
    case fc::kO: case fc::kOw: case fc::kOwm:
        return edit_radix(fs, field, part, 8);
    case fc::kZ: case fc::kZw: case fc::kZwm:
        return edit_radix(fs, field, part, 16);
    case fc::kB: case fc::kBw: case fc::kBwm:
        return edit_radix(fs, field, part, 2);
    default:
        return kStatusInvalidArgument;
    }
}

}  // namespace tvkrmd::rtl
