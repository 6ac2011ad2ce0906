// Output editing of one item part: chooses the conversion by the pair (edit
// code, type code), hands it w, d, e, the scale factor and the option flags
// that the descriptor, the sign mode and the unit call for, and turns its
// result into a status. The digits themselves come from the conversion
// library; nothing here allocates or looks at the locale.
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_integer.hpp"
#include "forrtl/data_types.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/lub.hpp"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::rtl {

namespace {

// A conversion's result as the editing status: NaN and Infinity are values
// like any other; everything else that is not success means the field could
// not show the value.
status_t status_of(uint32_t result) {
    switch (result) {
    case cvt::kCvtSuccess:
    case CVT_IEEE_NAN_WRITTEN:
    case CVT_IEEE_INFINITY_WRITTEN: return kSuccess;
    case cvt::kCvtInputOverflow: return kStatusInputConversion;
    default: return kStatusOutputConversion;
    }
}

template <typename T>
T load(const void *address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

// The integral value of a part of 1, 2, 4 or 8 bytes, sign-extended.
int64_t signed_value(const void *address, int32_t size) {
    switch (size) {
    case 1: return load<int8_t>(address);
    case 2: return load<int16_t>(address);
    case 4: return load<int32_t>(address);
    default: return load<int64_t>(address);
    }
}

uint64_t unsigned_value(const void *address, int32_t size) {
    switch (size) {
    case 1: return load<uint8_t>(address);
    case 2: return load<uint16_t>(address);
    case 4: return load<uint32_t>(address);
    default: return load<uint64_t>(address);
    }
}

bool sign_plus(const FmtState *fs) { return (fs->flags & fmt::kSP) != 0; }

bool minimal(const FmtState *fs) { return (fs->flags & fmt::kEditMinimal) != 0; }

// A right-justified field of w characters moved to its start, the blanks
// that led it now trailing: the exact-length form of the minimal width.
void left_justify(char *field, int32_t w) {
    int32_t lead = 0;
    while (lead < w && field[lead] == ' ') ++lead;
    if (lead == 0 || lead == w) return;
    std::memmove(field, field + lead, static_cast<size_t>(w - lead));
    std::memset(field + (w - lead), ' ', static_cast<size_t>(lead));
}

// The result of an integral conversion, left-justified under the minimal width.
status_t justified(const FmtState *fs, uint32_t result, char *field) {
    if (minimal(fs) && result == cvt::kCvtSuccess) left_justify(field, fs->w);
    return status_of(result);
}

// A (and G on a character item): the item's bytes as characters, right-
// justified after blanks when the field is wider, else its first w bytes.
status_t copy_characters(const FmtPart *part, int32_t w, char *field) {
    const int32_t n = part->length > 0 ? part->length : 0;
    if (w > n) {
        std::memset(field, ' ', static_cast<size_t>(w - n));
        if (n > 0) std::memcpy(field + (w - n), part->address, static_cast<size_t>(n));
    } else if (w > 0) {
        std::memcpy(field, part->address, static_cast<size_t>(w));
    }
    return kSuccess;
}

// I (and G on an integer, with m = 1): signed types with the sign mode,
// unsigned types never signed. Logicals edit as the integers they hold.
status_t edit_integer(const FmtState *fs, const FmtPart *part, int32_t min_digits, char *field) {
    const TypeInfo &info = type_info(part->type_code);
    if (!is_integral_type(part->type_code)) return kStatusTypeMismatch;
    if (info.is_unsigned)
        return justified(fs, cvt::unsigned_to_text(unsigned_value(part->address, info.size), fs->w, 10, min_digits,
                                                   field), field);
    const uint32_t flags = sign_plus(fs) ? cvt::kOutPlusSign : 0;
    return justified(fs, cvt::integer_to_text(signed_value(part->address, info.size), fs->w, min_digits, flags, field),
                     field);
}

// L (and G on a logical): T or F after w - 1 blanks. Integers edit as the
// logical values they hold.
status_t edit_logical(const FmtState *fs, const FmtPart *part, char *field) {
    const TypeInfo &info = type_info(part->type_code);
    if (!is_integral_type(part->type_code)) return kStatusTypeMismatch;
    uint32_t flags = cvt::kBoolLetter;
    if (fs->lub != nullptr && (fs->lub->flags3 & f3::kNonzeroIsTrue) != 0) flags |= cvt::kBoolAnyNonzeroTrue;
    return status_of(cvt::boolean_to_text(signed_value(part->address, info.size), fs->w, flags, field));
}

// O, Z, B: every byte of the part as one little-endian unsigned number, so
// that the field shows the item as stored (8- and 16-byte reals and the
// parts of complex values included). A zero-length character item is 0.
status_t edit_radix(const FmtState *fs, const FmtPart *part, int32_t radix, char *field) {
    if (part->length <= 0) return justified(fs, cvt::unsigned_to_text(0, fs->w, radix, fs->d, field), field);
    return justified(fs, cvt::data_to_text(part->address, fs->w, part->length, radix, fs->d, field), field);
}

// The reals: IEEE single and double values (and the parts of complex
// values of those formats). ZEP formats and the 16-byte real have no text
// editing.
status_t edit_real(const FmtState *fs, const FmtPart *part, uint32_t flags, int32_t int_limit, char *field) {
    const int32_t t = part->type_code;
    if (!is_real_type(t) && !is_complex_type(t)) return kStatusTypeMismatch;
    if (sign_plus(fs)) flags |= CVT_IEEE_OUT_PLUS;
    const FloatFormat format = type_info(t).format;
    if (format == kFloatIeeeDouble)
        return status_of(cvt::ieee_t_to_field(load<double>(part->address), fs->w, fs->scale, fs->d, int_limit, fs->e,
                                              flags, field));
    if (format == kFloatIeeeSingle)
        return status_of(cvt::ieee_s_to_field(load<float>(part->address), fs->w, fs->scale, fs->d, int_limit, fs->e,
                                              flags, field));
    return kStatusTypeMismatch;
}

uint32_t minimal_flag(const FmtState *fs) { return minimal(fs) ? CVT_IEEE_OUT_MINIMAL : 0; }

// G on a real: the choice between F and E is the conversion's; the unit and
// the caller select its variants.
uint32_t g_real_flags(const FmtState *fs, bool exp_given) {
    uint32_t flags = exp_given ? CVT_IEEE_OUT_EXP_DIGITS : 0;
    const uint32_t f2 = fs->lub != nullptr ? fs->lub->flags2 : 0;
    const uint32_t f3 = fs->lub != nullptr ? fs->lub->flags3 : 0;
    if ((f2 & f2::kStandardMode) != 0 && (fs->flags & fmt::kEditListDirected) == 0) flags |= CVT_IEEE_OUT_G_ZERO_F;
    // List-directed and namelist callers carry the unit's wide mode in
    // flags_ext bit 0 (an internal file's LUB has no connection of its own).
    if ((f3 & f3::kWideIntegers) != 0 || (fs->flags_ext & 1u) != 0) flags |= CVT_IEEE_OUT_G_RANGE;
    return flags | minimal_flag(fs);
}

// G: by the family of the part's type.
status_t edit_general(const FmtState *fs, const FmtPart *part, char *field) {
    const int32_t t = part->type_code;
    if (is_integer_type(t)) return edit_integer(fs, part, 1, field);
    if (is_logical_type(t)) return edit_logical(fs, part, field);
    if (is_character_type(t)) return copy_characters(part, fs->w, field);
    return edit_real(fs, part, g_real_flags(fs, fs->code == fc::kGwdEe), fs->w, field);
}

}  // namespace

status_t for__edit_output_field(const FmtState *fs, const FmtPart *part, char *field) {
    switch (fs->code) {
    case fc::kQ: return kSuccess;
    case fc::kA:
    case fc::kLiteral:
    case fc::kAw: return copy_characters(part, fs->w, field);
    case fc::kD:
    case fc::kDwd: return edit_real(fs, part, CVT_IEEE_OUT_E | CVT_IEEE_OUT_LETTER_D, 0, field);
    case fc::kE:
    case fc::kEwd: return edit_real(fs, part, CVT_IEEE_OUT_E, 0, field);
    case fc::kEwdEe: return edit_real(fs, part, CVT_IEEE_OUT_E | CVT_IEEE_OUT_EXP_DIGITS, 0, field);
    case fc::kF:
    case fc::kFwd: return edit_real(fs, part, CVT_IEEE_OUT_F | minimal_flag(fs), fs->w, field);
    case fc::kG:
    case fc::kGwd:
    case fc::kGwdEe: return edit_general(fs, part, field);
    case fc::kI:
    case fc::kIw:
    case fc::kIwm: return edit_integer(fs, part, fs->d, field);
    case fc::kL:
    case fc::kLw: return edit_logical(fs, part, field);
    case fc::kO:
    case fc::kOw:
    case fc::kOwm: return edit_radix(fs, part, 8, field);
    case fc::kZ:
    case fc::kZw:
    case fc::kZwm: return edit_radix(fs, part, 16, field);
    case fc::kB:
    case fc::kBw:
    case fc::kBwm: return edit_radix(fs, part, 2, field);
    case fc::kEN:
    case fc::kENwd: return edit_real(fs, part, CVT_IEEE_OUT_EN, 0, field);
    case fc::kENwdEe: return edit_real(fs, part, CVT_IEEE_OUT_EN | CVT_IEEE_OUT_EXP_DIGITS, 0, field);
    case fc::kES:
    case fc::kESwd: return edit_real(fs, part, CVT_IEEE_OUT_ES, 0, field);
    case fc::kESwdEe: return edit_real(fs, part, CVT_IEEE_OUT_ES | CVT_IEEE_OUT_EXP_DIGITS, 0, field);
    default: return kStatusInvalidArgument;
    }
}

bool for__real_output_plan(const FmtState *fs, RealOutputPlan *plan) {
    uint32_t flags;
    int32_t int_limit = 0;
    switch (fs->code) {
    case fc::kD: case fc::kDwd: flags = CVT_IEEE_OUT_E | CVT_IEEE_OUT_LETTER_D; break;
    case fc::kE: case fc::kEwd: flags = CVT_IEEE_OUT_E; break;
    case fc::kEwdEe: flags = CVT_IEEE_OUT_E | CVT_IEEE_OUT_EXP_DIGITS; break;
    case fc::kF: case fc::kFwd:
        flags = CVT_IEEE_OUT_F | minimal_flag(fs);
        int_limit = fs->w;
        break;
    case fc::kEN: case fc::kENwd: flags = CVT_IEEE_OUT_EN; break;
    case fc::kENwdEe: flags = CVT_IEEE_OUT_EN | CVT_IEEE_OUT_EXP_DIGITS; break;
    case fc::kES: case fc::kESwd: flags = CVT_IEEE_OUT_ES; break;
    case fc::kESwdEe: flags = CVT_IEEE_OUT_ES | CVT_IEEE_OUT_EXP_DIGITS; break;
    default: return false;
    }
    if (sign_plus(fs)) flags |= CVT_IEEE_OUT_PLUS;
    *plan = RealOutputPlan{flags, fs->w, fs->scale, fs->d, fs->e, int_limit};
    return true;
}

status_t for__edit_real_output(const RealOutputPlan &plan, const FmtPart *part, char *field) {
    if (part->type_code == kTypeReal8)
        return status_of(cvt::ieee_t_to_field(load<double>(part->address), plan.w, plan.scale, plan.d, plan.int_limit,
                                              plan.e, plan.flags, field));
    return status_of(cvt::ieee_s_to_field(load<float>(part->address), plan.w, plan.scale, plan.d, plan.int_limit,
                                          plan.e, plan.flags, field));
}

status_t for__edit_output(FmtState *fs, const FmtPart *part) {
    if (fs->code == fc::kQ) return kSuccess;
    Lub *lub = fs->lub;
    status_t s;
    if ((fs->code == fc::kIw || fs->code == fc::kIwm) && part->type_code == kTypeInt4 && part->length >= 4) {
        // The most common integer field: edit_integer's signed path in line.
        const uint32_t flags = sign_plus(fs) ? cvt::kOutPlusSign : 0;
        s = status_of(cvt::integer_to_text(load<int32_t>(part->address), fs->w, fs->d, flags, lub->rec_pos));
    } else {
        s = for__edit_output_field(fs, part, lub->rec_pos);
    }
    if (s != kSuccess && s != kStatusOutputConversion) return s;
    lub->rec_pos += fs->w;
    const auto offset = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (offset > lub->rec_hwm) lub->rec_hwm = offset;
    return s;
}

}  // namespace tvkrmd::rtl
