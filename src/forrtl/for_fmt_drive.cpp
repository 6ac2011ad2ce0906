// The loop that every formatted transfer runs for each call's items: pairs
// item parts with data edit descriptors, applies repeat counts, reverts the
// format, stops at ':' when the list is exhausted, detects formats that can
// never consume an item, and holds back variable format expressions until
// the call that needs them. Also chooses widths for descriptors given
// without one.
#include "forrtl/fmt_interp.hpp"

namespace tvkrmd::rtl {

namespace {

// What the loop does after acting on a stop.
enum class Next { kContinue, kReturn, kComplete };

// An integer or logical type's default width, by its size.
int32_t integer_width(int32_t t) {
    const int32_t size = type_size(t);
    return size <= 2 ? 7 : size == 4 ? 12 : 23;
}

// A real or complex type's default width, digits and exponent digits, by
// the size of one number.
void set_real_width(FmtState *fs, int32_t t) {
    const uint8_t kind = type_info(t).kind;
    if (kind == 4) fs->w = 15, fs->d = 7, fs->e = 2;
    else if (kind == 8) fs->w = 25, fs->d = 16, fs->e = 2;
    else fs->w = 42, fs->d = 33, fs->e = 3;
}

int32_t clamp_width(int64_t w) { return w > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(w); }

// O, Z and B: by the part's size, character items by their length.
int32_t radix_width(const FmtPart *part, int32_t per_char, int32_t minimum, const int32_t by_size[4]) {
    if (is_character_type(part->type_code)) {
        int64_t w = static_cast<int64_t>(per_char) * part->length;
        return clamp_width(w < minimum ? minimum : w);
    }
    int32_t n = part->length;
    return n <= 2 ? by_size[0] : n <= 4 ? by_size[1] : n <= 8 ? by_size[2] : by_size[3];
}

bool is_real_edit(uint8_t code) {
    switch (code) {
    case fc::kD: case fc::kE: case fc::kF: case fc::kEN: case fc::kES:
    case fc::kDwd: case fc::kEwd: case fc::kEwdEe: case fc::kFwd:
    case fc::kENwd: case fc::kENwdEe: case fc::kESwd: case fc::kESwdEe:
        return true;
    default: return false;
    }
}

bool is_integer_edit(uint8_t code) {
    return code == fc::kI || code == fc::kL || code == fc::kIw || code == fc::kIwm || code == fc::kLw;
}

// Sets of effective codes (all below 64) as bit masks: one test per part.
constexpr uint64_t code_range(uint8_t first, uint8_t last) {
    return (last >= 63 ? ~uint64_t{0} : (bit64(last) << 1) - 1) & ~(bit64(first) - 1);
}
constexpr uint64_t kNeedsWidth = code_range(fc::kA, fc::kZ) | bit64(fc::kB) | bit64(fc::kEN) | bit64(fc::kES);
constexpr uint64_t kDataCodes = code_range(fc::kA, fc::kZ) | code_range(fc::kAw, fc::kESwdEe);
static_assert(fc::kESwdEe < 64 && fc::kQ < 64, "codes fit the masks");

bool needs_width(uint8_t code) { return code < 64 && (kNeedsWidth >> code) & 1; }
bool is_data_code(uint8_t code) { return code < 64 && (kDataCodes >> code) & 1; }

void set_ahead_flags(FmtState *fs, int32_t ahead) {
    fs->flags &= ~(fmt::kCallItemsDone | fmt::kListDone);
    if (ahead == kFmtCallEnd) fs->flags |= fmt::kCallItemsDone;
    if (ahead == kFmtListEnd) fs->flags |= fmt::kListDone;
}

// The same stop acts again in the next call, with that call's items.
Next wait_for_next_call(FmtState *fs) {
    fs->repeat_left = 2;
    return Next::kReturn;
}

// Reverts at the format end: items remain.
status_t revert(FmtState *fs, const FmtOps *ops, FmtItemSource *items, Next *next) {
    *next = Next::kContinue;
    if (!(fs->flags & fmt::kDataSeen)) {
        // No data edit descriptor since the format (re)started: the items can
        // never be consumed, unless a () format meets only empty arrays.
        bool empty_format_ok = (fs->flags & fmt::kEmptyFormat) && (fs->lub->flags2 & f2::kStandardMode);
        if (!empty_format_ok) return kStatusInfiniteFormatLoop;
        int32_t what = kFmtItemNext;
        status_t s = items->skip_empty(items, &what);
        if (s != kSuccess) return s;
        if (what == kFmtListEnd) *next = Next::kComplete;
        else if (what == kFmtCallEnd) *next = wait_for_next_call(fs);
        else return kStatusInfiniteFormatLoop;
        return kSuccess;
    }
    // Zero-size arrays are not items: only a transferable item makes the
    // format revert and end the record.
    int32_t ahead = items->at_end(items);
    if (ahead == kFmtListEnd) {
        *next = Next::kComplete;
        return kSuccess;
    }
    if (ahead == kFmtCallEnd) {
        *next = wait_for_next_call(fs);
        return kSuccess;
    }
    fs->flags &= ~fmt::kDataSeen;
    status_t s = ops->next_record(fs, kFmtRecordReversion, ops->context);
    fs->beyond = 0;
    return s;
}

status_t at_format_end(FmtState *fs, const FmtOps *ops, FmtItemSource *items, Next *next) {
    int32_t ahead = items->peek(items);
    if (ahead == kFmtListEnd) {
        *next = Next::kComplete;
        return kSuccess;
    }
    if (ahead == kFmtCallEnd) {
        *next = wait_for_next_call(fs);
        return kSuccess;
    }
    return revert(fs, ops, items, next);
}

Next at_colon(FmtState *fs, FmtItemSource *items) {
    int32_t ahead = items->peek(items);
    if (ahead == kFmtPartPending) return Next::kContinue;
    if (ahead == kFmtItemNext) ahead = items->at_end(items);
    if (ahead == kFmtListEnd) return Next::kComplete;
    if (ahead == kFmtCallEnd) return wait_for_next_call(fs);
    return Next::kContinue;
}

// The uses left after a call ended on a use that found no item: the next
// call makes that use again. A count at the largest repeat saturates there
// (one use fewer of 2147483647, never a wrapped, negative count).
int32_t use_again(int32_t left) {
    if (left < 1) return 2;
    return left == INT32_MAX ? INT32_MAX : left + 1;
}

// A data edit descriptor or Q: the next item part is transferred with it.
status_t at_data(FmtState *fs, const FmtOps *ops, FmtItemSource *items, Next *next) {
    *next = Next::kContinue;
    FmtPart part{};
    int32_t what = kFmtPartPending;
    status_t s = items->next(items, &part, &what);
    if (s != kSuccess) return s;
    if (what == kFmtCallEnd) {
        fs->repeat_left = use_again(fs->repeat_left);
        *next = Next::kReturn;
        return kSuccess;
    }
    if (what == kFmtListEnd) {
        *next = Next::kComplete;
        return kSuccess;
    }
    if (fs->code == fc::kQ) {
        // Q consumes an item: the format makes progress.
        fs->flags |= fmt::kDataSeen;
        fs->w = 0;
    } else {
        if (fs->lub->flags2 & f2::kRelaxedTypes) part.type_code = for__fmt_relaxed_type(fs->code, part.type_code);
        if (needs_width(fs->code)) {
            s = for__fmt_default_width(fs, &part, ops->input);
            if (s != kSuccess) return s;
        }
    }
    s = ops->transfer(fs, &part, ops->context);
    // An output conversion error does not end the statement: it is returned
    // when the statement completes.
    if (s == kStatusOutputConversion) {
        fs->deferred_status = s;
        return kSuccess;
    }
    return s;
}

// A data edit descriptor on the statement's direct path; `what` as at_data
// acts on the use that found no part.
status_t at_data_run(FmtState *fs, const FmtOps *ops, FmtItemSource *items, Next *next) {
    *next = Next::kContinue;
    int32_t what = kFmtPartPending;
    status_t s = ops->run(fs, items, ops->context, &what);
    if (s != kSuccess) return s;
    if (what == kFmtCallEnd) {
        fs->repeat_left = use_again(fs->repeat_left);
        *next = Next::kReturn;
    } else if (what == kFmtListEnd) {
        *next = Next::kComplete;
    }
    return kSuccess;
}

bool takes_run(const FmtState *fs, const FmtOps *ops) {
    return ops->run && !needs_width(fs->code) && !(fs->lub->flags2 & f2::kRelaxedTypes);
}

status_t act_on_stop(FmtState *fs, const FmtOps *ops, FmtItemSource *items, Next *next) {
    *next = Next::kContinue;
    switch (fs->code) {
    case fc::kFormatEnd: return at_format_end(fs, ops, items, next);
    case fc::kColon: *next = at_colon(fs, items); return kSuccess;
    case fc::kSlash: {
        status_t s = ops->next_record(fs, kFmtRecordSlash, ops->context);
        fs->beyond = 0;
        return s;
    }
    case fc::kLiteral: case fc::kDollar: return ops->control(fs, ops->context);
    case fc::kQ: return at_data(fs, ops, items, next);
    default:
        if (is_data_code(fs->code)) return at_data(fs, ops, items, next);
        return kStatusFormatSyntaxError;
    }
}

}  // namespace

int32_t for__fmt_relaxed_type(uint8_t code, int32_t type_code) {
    if (is_real_edit(code)) return relaxed_real_code(type_code);
    if (is_integer_edit(code)) return relaxed_integer_code(type_code);
    return type_code;
}

status_t for__fmt_default_width(FmtState *fs, const FmtPart *part, bool input) {
    static constexpr int32_t kOctalHex[4] = {7, 12, 23, 44};
    static constexpr int32_t kBinary[4] = {17, 33, 65, 129};
    const int32_t t = part->type_code;
    switch (fs->code) {
    case fc::kA: fs->w = part->length; return kSuccess;
    case fc::kL:
        if (!is_integral_type(t)) return kStatusTypeMismatch;
        fs->w = 2;
        return kSuccess;
    case fc::kO: case fc::kZ: fs->w = radix_width(part, 3, 7, kOctalHex); return kSuccess;
    case fc::kB: fs->w = radix_width(part, 8, 17, kBinary); return kSuccess;
    case fc::kI: case fc::kG:
        if (is_integral_type(t)) {
            fs->w = integer_width(t);
            if (input) fs->d = fs->e = 0;
            return kSuccess;
        }
        if (fs->code == fc::kI || !is_real_or_complex_type(t)) return kStatusTypeMismatch;
        set_real_width(fs, t);
        return kSuccess;
    default:  // D, E, F, EN, ES
        if (!is_real_or_complex_type(t)) return kStatusTypeMismatch;
        set_real_width(fs, t);
        return kSuccess;
    }
}

status_t for__fmt_xmit(FmtState *fs, const FmtOps *ops, FmtItemSource *items, bool *complete) {
    *complete = false;
    for (;;) {
        // The next use of a repeated descriptor needs nothing of the
        // interpreter: the repeat count is kept in the state across calls.
        if (fs->repeat_left >= 2 && !fs->vfe_waiting) {
            --fs->repeat_left;
        } else if (fs->vfe_waiting || !for__intrp_fmt_plain(fs)) {
            set_ahead_flags(fs, items->peek(items));
            fs->vfe_waiting = 0;
            status_t s = for__intrp_fmt(fs);
            if (s != kSuccess) return s;
            // An element holding expressions waits for the next call.
            if (fs->vfe_waiting) return kSuccess;
        }
        Next next;
        // Data edit descriptors first: they are most of the stops.
        status_t s;
        if (!is_data_code(fs->code)) s = act_on_stop(fs, ops, items, &next);
        else if (takes_run(fs, ops)) s = at_data_run(fs, ops, items, &next);
        else s = at_data(fs, ops, items, &next);
        if (s != kSuccess) return s;
        if (next == Next::kReturn) return kSuccess;
        if (next == Next::kComplete) {
            *complete = true;
            return kSuccess;
        }
    }
}

}  // namespace tvkrmd::rtl
