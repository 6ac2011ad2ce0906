// Output editing of one item part: the value of a part (of an I/O item:
// a scalar, an element, one half of a complex value) turned into exactly w
// characters by the data edit descriptor held in the format state
// (for_edit_output*.cpp).
//
// Callers: formatted WRITE and REWRITE (once per item part, from their
// FmtOps::transfer), list-directed and namelist output (after filling the
// format state with the descriptor their field table gives for the type).
//
// What the editor reads:
//   fs->code     effective code of the descriptor (fc::kA .. fc::kESwdEe, fc::kQ)
//   fs->w        field width, already chosen (for__fmt_default_width for the
//                codes given without a width); w >= 0
//   fs->d        digits after the point, or the minimum digits m (I, O, Z, B:
//                the interpreter stores 1 when the descriptor has no m)
//   fs->e        exponent digits (0 = not given)
//   fs->scale    scale factor of the reals
//   fs->flags    fmt::kSP (the only sign mode that writes anything: SS and S
//                both leave non-negative values unsigned), fmt::kEditMinimal,
//                fmt::kEditListDirected
//   fs->flags_ext bit 0: wide mode carried by list-directed and namelist
//                callers (as the unit's f3::kWideIntegers)
//   fs->lub      flags2 f2::kStandardMode; flags3 f3::kWideIntegers (G on a
//                real takes the alternative rule: F form for 1 <= |x| < 10^7),
//                f3::kNonzeroIsTrue (L: every nonzero value is true)
//   part         address (any alignment), type code (the mapped one under
//                relaxed type matching), length in bytes of this part
//
// List-directed and namelist output use a FmtState of their own (zeroed,
// lub set): code, w, d (at least 1 for I), e and scale from their field
// table, flags = fmt::kEditListDirected (plus fmt::kEditMinimal for the
// left-justified parts of complex values) and flags_ext bit 0 = the unit's
// wide mode; then for__edit_output into the record, or
// for__edit_output_field into a scratch area.
//
// The format state is never modified: descriptors that edit as another one
// (G on an integer as Iw.1, G on a logical as Lw, G on a character as Aw)
// pass the derived operands to the conversion directly.
//
// Statuses:
//   0                     the field holds the value (also "NaN"/"Infinity")
//   63 (severity error)   "output conversion error": the field is placed and
//                         holds what the conversion left (asterisks when the
//                         value does not fit); the caller keeps it as the
//                         statement's deferred status and goes on
//   64 (severe)           "input conversion error": a conversion answered
//                         "input overflow" (no output conversion does)
//   61 (severe)           "format/variable-type mismatch": the descriptor
//                         cannot edit the part's type; the field is untouched
//   48 (severe)           "invalid argument to FORTRAN Run-Time Library": the
//                         code is not a data edit descriptor or Q
// Any status other than 0 and 63 ends the statement.
#pragma once
#include <cstdint>

#include "forrtl/fmt_interp.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

namespace fmt {
// Format-state flag bits set by the list-directed and namelist callers (and
// kEditMinimal by formatted output for a width of 0).
inline constexpr uint32_t kEditMinimal = 1u << 6;        // NaN/Infinity without the leading blank; F, G, I,
                                                         // O, Z and B fields left-justified at their exact
                                                         // length, blanks after
inline constexpr uint32_t kEditListDirected = 1u << 27;  // list-directed or namelist edit: G writes zero in
                                                         // E form even in standard-conforming mode
}  // namespace fmt

// Edits `part` into the fs->w bytes at `field`. The caller provides the w
// bytes (they may lie outside any record: list-directed output edits complex
// parts into a scratch area). Writes nothing for w = 0 and for Q. Returns one
// of the statuses above; bytes outside [field, field + w) are never touched.
status_t for__edit_output_field(const FmtState *fs, const FmtPart *part, char *field);

// Edits `part` into the record of fs->lub at rec_pos.
// The caller guarantees: rec_pos + fs->w <= rec_end (it has grown the buffer
// or reported "output statement overflows record" before calling).
// On 0 and 63: the w characters at rec_pos are the field, rec_pos += w and
// rec_hwm = max(rec_hwm, rec_pos - rec_buf) (a byte offset from rec_buf).
// Q (fc::kQ) consumes the part and leaves the record and both fields alone.
// On any other status rec_pos, rec_hwm and the record are unchanged.
status_t for__edit_output(FmtState *fs, const FmtPart *part);

// A real descriptor prepared once for the fields of a run of its uses (the
// direct path of formatted WRITE): the conversion's options, width, digits,
// exponent digits and scale factor do not change while one descriptor is in
// use.
struct RealOutputPlan {
    uint32_t flags;
    int32_t w;
    int32_t scale;
    int32_t d;
    int32_t e;
    int32_t int_limit;
};

// True, with *plan, when fs holds D, E, F, EN or ES.
bool for__real_output_plan(const FmtState *fs, RealOutputPlan *plan);

// Writes the field of a part of type kTypeReal8 or kTypeReal4 at `field`
// (plan.w columns), exactly as for__edit_output_field does with the
// descriptor the plan was made from.
status_t for__edit_real_output(const RealOutputPlan &plan, const FmtPart *part, char *field);

}  // namespace tvkrmd::rtl
