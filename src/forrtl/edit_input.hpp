// Input editing of one item part (for_edit_input.cpp).
//
// for__edit_input converts one input field into one item part with the data
// edit descriptor held in the format state. The caller has cut the field
// from the record (commas, padding and the record end are its business) and
// put the field's length into fs->w; the descriptor's code, d and scale
// factor and the mode bits come from fs as the interpreter (or a
// list-directed / namelist caller) left them. Nothing in fs is changed.
//
// Formatted READ calls it from its FmtOps::transfer; list-directed and
// namelist input call it with a state they fill themselves:
//
//     fs->code = fc::kFwd; fs->w = length; fs->d = 0; fs->scale = 0;
//     fs->flags = fmt::kBN | fmt::kInOnlyE ...;
//     status_t s = for__edit_input(fs, text, &part);
//
// Returns 0, "input conversion error" (64; the item then holds what the
// conversion left, 0 where a value did not fit), "format/variable-type
// mismatch" (61) or "invalid argument to FORTRAN Run-Time Library" (48, a
// code that is not a data edit descriptor). Any nonzero status ends the
// statement. No allocation, no locale; no byte beyond part->length bytes at
// part->address is ever written. For A the field may overlap the item.
#pragma once
#include <cstdint>
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "tvkrmd/cvt_ieee.h"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/status.hpp"

namespace tvkrmd::rtl {

// Bits of FmtState::flags that only list-directed and namelist callers set.
namespace fmt {
inline constexpr uint32_t kInOnlyE = 1u << 14;            // only E/e begins a real's exponent
inline constexpr uint32_t kInNoTrailingSign = 1u << 15;   // a sign after a real's digits is an error
inline constexpr uint32_t kInReportOverflow = 1u << 16;   // real overflow is an error
inline constexpr uint32_t kInScaleWithExp = 1u << 18;     // the scale factor applies with an exponent too
inline constexpr uint32_t kInReportUnderflow = 1u << 19;  // real underflow is an error
inline constexpr uint32_t kLogicalConstant = 1u << 26;    // the value is a logical constant
}  // namespace fmt

// Edits the field (fs->w characters at `field`) into `part` with the
// descriptor fs->code.
status_t for__edit_input(const FmtState *fs, const char *field, const FmtPart *part);

// A real descriptor prepared once for the fields of a run of its uses (the
// direct path of formatted READ): the reader's options, the scale factor
// and d do not change while one descriptor is in use.
struct RealInputPlan {
    uint32_t flags;
    int32_t scale;
    int32_t d;
};

// True, with *plan, when fs holds D, E, F, EN or ES with a nonzero width and
// no list-directed logical constant is being read. Formatted input sets only
// the blank mode, which is mapped in line; the list-directed options go
// through for__real_input_options.
uint32_t for__real_input_options(const FmtState *fs);

inline bool for__real_input_plan(const FmtState *fs, RealInputPlan *plan) {
    constexpr uint32_t kListOptions =
        fmt::kInOnlyE | fmt::kInNoTrailingSign | fmt::kInReportOverflow | fmt::kInScaleWithExp | fmt::kInReportUnderflow;
    if (!fmt_is_real_edit(fs->code) || fs->w == 0 || (fs->flags & fmt::kLogicalConstant)) return false;
    uint32_t flags = CVT_IEEE_IN_ALWAYS;
    if (fs->flags & fmt::kBZ) flags |= CVT_IEEE_IN_BLANK_ZERO;
    if (fs->flags & fmt::kBN) flags |= CVT_IEEE_IN_SKIP_BLANKS;
    if (fs->flags & kListOptions) flags = for__real_input_options(fs);
    *plan = RealInputPlan{flags, fs->scale, fs->d};
    return true;
}

// Edits a field of w characters into a part of type kTypeReal8 or
// kTypeReal4 of its full length, exactly as for__edit_input does with the
// descriptor the plan was made from.
inline status_t for__edit_real_field(const RealInputPlan &plan, const char *field, int32_t w, const FmtPart *part) {
    int32_t consumed = 0;
    uint32_t st;
    if (part->type_code == kTypeReal8) {
        double value = 0.0;
        st = cvt::ieee_t_read(field, w, plan.scale, plan.d, plan.flags, value, consumed);
        std::memcpy(part->address, &value, sizeof value);
    } else {
        float value = 0.0f;
        st = cvt::ieee_s_read(field, w, plan.scale, plan.d, plan.flags, value, consumed);
        std::memcpy(part->address, &value, sizeof value);
    }
    return st == cvt::kReadOk ? kSuccess : kStatusInputConversion;
}

}  // namespace tvkrmd::rtl
