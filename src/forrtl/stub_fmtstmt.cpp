// TEMPORARY: minimal output editing of one item part, until output editing
// lands. Just enough for the formatted statements and their tests.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/stub_fmtstmt.hpp"
#include "tvkrmd/cvt_ieee.h"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::rtl {
namespace {

// Edits one item part into a field of the width the format state gives. The edit code, and for G
// the item type, selects a branch: characters are copied, integers and reals go to the cvt
// routines, and logicals become one letter. The small helpers sort the codes into these groups and
// widen integers. The status separates a failed conversion from a code that does not suit the
// type.
constexpr status_t kOutConv = error_status(63);
constexpr status_t kMismatch = severe(61);

// Copies bytewise, so the address needs no alignment, and sign-extends: the single byte 0xFF
// yields -1. Sizes other than 1, 2 and 8 are read as four bytes.
int64_t load_integer(const FmtPart *part) {
    switch (type_size(part->type_code)) {
    case 1: { int8_t v; std::memcpy(&v, part->address, 1); return v; }
    case 2: { int16_t v; std::memcpy(&v, part->address, 2); return v; }
    case 8: { int64_t v; std::memcpy(&v, part->address, 8); return v; }
    default: { int32_t v; std::memcpy(&v, part->address, 4); return v; }
    }
}

bool is_a(uint8_t c) { return c == fc::kA || c == fc::kAw || c == fc::kLiteral; }
bool is_i(uint8_t c) { return c == fc::kI || c == fc::kIw || c == fc::kIwm; }
bool is_l(uint8_t c) { return c == fc::kL || c == fc::kLw; }

// Zero means the code is not a real one, which lets the caller test and choose in one step.
uint32_t real_form(uint8_t c) {
    switch (c) {
    case fc::kF: case fc::kFwd: return CVT_IEEE_OUT_F;
    case fc::kE: case fc::kEwd: case fc::kEwdEe: return CVT_IEEE_OUT_E;
    case fc::kD: case fc::kDwd: return CVT_IEEE_OUT_E | CVT_IEEE_OUT_LETTER_D;
    case fc::kES: case fc::kESwd: case fc::kESwdEe: return CVT_IEEE_OUT_ES;
    default: return 0;
    }
}

}  // namespace

status_t for__edit_output(const FmtPart *part, FmtState *fs, char *field) {
    const int32_t w = fs->w;
    const uint8_t c = fs->code;
    if (is_a(c)) {
        const int32_t n = part->length;
        // With w=5 and n=3 the text follows two blanks; with w=2 only its first two characters are
        // kept.
        if (w > n) {
            std::memset(field, ' ', static_cast<size_t>(w - n));
            std::memcpy(field + (w - n), part->address, static_cast<size_t>(n));
        } else {
            std::memcpy(field, part->address, static_cast<size_t>(w));
        }
        return kSuccess;
    }
    if (is_i(c) || (c == fc::kG && is_integral_type(part->type_code))) {
        if (!is_integral_type(part->type_code)) return kMismatch;
        int64_t v = load_integer(part);
        // Iw means the same as Iw.1, so fs->d counts only when the code carries an m.
        int32_t m = c == fc::kIwm ? fs->d : 1;
        uint32_t flags = (fs->flags & fmt::kSP) ? TVKRMD_CVT_OUT_PLUS_SIGN : 0;
        uint32_t r = cvt_integer64_to_text(static_cast<uint32_t>(v), static_cast<int32_t>(v >> 32), w, m, flags, field);
        return r == 0 ? kSuccess : kOutConv;
    }
    if (is_l(c)) {
        std::memset(field, ' ', static_cast<size_t>(w));
        // Only the low bit decides: 3 gives T, 2 gives F. A zero width must not write before the
        // field.
        if (w > 0) field[w - 1] = load_integer(part) & 1 ? 'T' : 'F';
        return kSuccess;
    }
    if (uint32_t form = real_form(c)) {
        uint32_t flags = form | ((fs->flags & fmt::kSP) ? CVT_IEEE_OUT_PLUS : 0) | (fs->e ? CVT_IEEE_OUT_EXP_DIGITS : 0);
        uint32_t r;
        if (part->type_code == kTypeReal8) {
            double v;
            std::memcpy(&v, part->address, 8);
            r = cvt_ieee_t_to_text(&v, w, fs->scale, fs->d, 0, fs->e, flags, field);
        } else if (part->type_code == kTypeReal4) {
            float v;
            std::memcpy(&v, part->address, 4);
            r = cvt_ieee_s_to_text(&v, w, fs->scale, fs->d, 0, fs->e, flags, field);
        } else {
            return kMismatch;
        }
        return r == CVT_IEEE_OVERFLOW || r == CVT_IEEE_NO_FORM ? kOutConv : kSuccess;
    }
    return kMismatch;
}

}  // namespace tvkrmd::rtl
