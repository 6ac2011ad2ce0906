// The format interpreter: executes the elements of a compiled format that
// only change state (groups, modes, scale factor, tabbing and skipping) and
// stops at each element that needs the statement. Positions are computed
// as 64-bit offsets from rec_buf and kept inside the record buffer: a
// position beyond a record that cannot grow is held as a count of columns
// past rec_end.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/put.hpp"

namespace tvkrmd::rtl {

namespace {

constexpr int64_t kPositionMax = 0x7FFFFFFF;
constexpr uint32_t kGrowStep = 512;
constexpr int32_t kVfeLimit = 32767;

struct Operands {
    int32_t repeat;
    int32_t w;
    int32_t d;
    int32_t e;
};

uint16_t load_u16(const uint8_t *at) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

int32_t load_i32(const uint8_t *at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool is_data_code(uint8_t code) {
    return (code >= fc::kA && code <= fc::kZ) || (code >= fc::kAw && code <= fc::kESwdEe);
}

// The format start and end and the data edit descriptors: what the plain
// interpreter runs.
constexpr uint64_t kPlainCodes = [] {
    uint64_t m = bit64(fc::kFormatStart) | bit64(fc::kFormatEnd);
    for (uint8_t c = fc::kA; c <= fc::kZ; ++c) m |= bit64(c);
    for (uint8_t c = fc::kAw; c <= fc::kESwdEe; ++c) m |= bit64(c);
    return m;
}();
// Data edit descriptors that carry no m: their minimum digits (d) are 1.
constexpr uint64_t kMinimumOne = bit64(fc::kI) | bit64(fc::kL) | bit64(fc::kO) | bit64(fc::kZ) |
                                 bit64(fc::kIw) | bit64(fc::kOw) | bit64(fc::kZw) | bit64(fc::kB) |
                                 bit64(fc::kBw);
bool is_plain_code(uint8_t code) { return code < 64 && ((kPlainCodes >> code) & 1); }

bool is_input(const Lub *lub) { return lub->stmt_code == kStmtRead || lub->stmt_code == kStmtCharRead; }

// Loads the operands of the element at `el`; returns its size, 0 for an
// invalid layout.
uint32_t load_operands(const uint8_t *el, uint8_t layout, Operands *op) {
    *op = Operands{};
    switch (layout) {
    case kLayoutFull4: op->e = el[2]; [[fallthrough]];
    case kLayoutFull3: op->d = el[3]; [[fallthrough]];
    case kLayoutFull2: op->w = load_i32(el + 8); [[fallthrough]];
    case kLayoutFull1: op->repeat = load_i32(el + 4); [[fallthrough]];
    case kLayoutFull0: return el[1] != 0 ? kFmtVfeSize : kFmtFullSize;
    case kLayoutLiteral: op->w = load_u16(el + 2); return fmt_literal_size(static_cast<uint32_t>(op->w));
    case kLayoutCompactNone: return kFmtCompactSize;
    case kLayoutCompactCount: op->repeat = load_u16(el + 2); return kFmtCompactSize;
    case kLayoutCompactValue: op->w = load_u16(el + 2); return kFmtCompactSize;
    case kLayoutCompactCountWidth:
        op->repeat = el[1];
        op->w = load_u16(el + 2);
        return kFmtCompactSize;
    case kLayoutCompactCountWidthDigits:
        op->repeat = el[1];
        op->w = el[2];
        op->d = el[3];
        return kFmtCompactSize;
    default: return 0;
    }
}

bool out_of(int32_t value, int32_t low, int32_t high) { return value < low || value > high; }

// Evaluates the masked operands of an expression element. Values are range
// checked while list items remain.
status_t evaluate_expressions(FmtState *fs, const uint8_t *el, uint8_t code, Operands *op) {
    const uint8_t mask = el[1];
    const bool check = !(fs->flags & fmt::kListDone);
    int32_t *targets[4] = {&op->repeat, &op->w, &op->d, &op->e};
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        FmtVfeRef ref;
        std::memcpy(&ref, el + kFmtFullSize + 4 * i, sizeof ref);
        *targets[i] = for__fmt_vfe_value(fs->lub->stmt_block, ref.index, ref.ref_class, ref.type_code);
    }
    if (!check) return kSuccess;
    bool bad = false;
    if (mask & vfe::kRepeat) {
        int32_t low = (code == fc::kX || code == fc::kTL || code == fc::kTR) ? 0 : 1;
        bad |= out_of(op->repeat, low, kVfeLimit);
    }
    if ((mask & vfe::kW) && code != fc::kP) bad |= out_of(op->w, 0, kVfeLimit);
    if (mask & vfe::kD) bad |= op->d < 0;
    if (mask & vfe::kE) bad |= out_of(op->e, 0, 255);
    return bad ? kStatusFormatValueError : kSuccess;
}

// The element waits for the next call when this call has no items left:
// the first expression element of the statement, and later ones that are
// data edit descriptors.
bool defer_expressions(FmtState *fs, uint8_t code) {
    if (!(fs->flags & fmt::kVfeSeen)) {
        fs->flags |= fmt::kVfeSeen;
        return (fs->flags & fmt::kCallItemsDone) != 0;
    }
    return (fs->flags & fmt::kCallItemsDone) && is_data_code(code);
}

// ---- Positioning ----------------------------------------------------------

// The counter of columns beyond rec_end that applies to this statement.
uint32_t *beyond_counter(FmtState *fs) {
    Lub *lub = fs->lub;
    if (is_input(lub) && (lub->flags2 & f2::kPadThisStatement)) return &lub->pad_overshoot;
    return &fs->beyond;
}

// The current position as an offset from rec_buf, columns beyond the end included.
int64_t logical_position(FmtState *fs) {
    Lub *lub = fs->lub;
    return static_cast<int64_t>(lub->rec_pos - lub->rec_buf) + *beyond_counter(fs);
}

bool output_may_grow(const Lub *lub) {
    return lub->unit_number >= 0 && (lub->stmt_code == kStmtWrite || lub->stmt_code == kStmtWriteSeqFmt) &&
           lub->rec_type != kRecFixed;
}

// Grows an output record so that `target` lies inside it; the new columns
// are blanks.
status_t grow_to(Lub *lub, int64_t target) {
    int64_t pos = lub->rec_pos - lub->rec_buf;
    int64_t old_end = lub->rec_end - lub->rec_buf;
    int64_t want = target + 1 > old_end + kGrowStep ? target + 1 : old_end + kGrowStep;
    if (want - pos > kPositionMax) return kStatusOutputOverflowsRecord;
    if (for__grow_output(lub, static_cast<uint32_t>(want - pos)) != kSuccess) return kStatusOutputOverflowsRecord;
    int64_t new_end = lub->rec_end - lub->rec_buf;
    if (new_end <= target) return kStatusOutputOverflowsRecord;
    std::memset(lub->rec_buf + old_end, ' ', static_cast<size_t>(new_end - old_end));
    return kSuccess;
}

// Output: the columns from the high-water mark up to `target` become
// blanks, so that a record need not be blanked before its fields are
// written. Columns below the mark hold text already and keep it.
void blank_passed_columns(Lub *lub, int64_t target) {
    int64_t from = lub->rec_hwm;
    const int64_t start = lub->rec_start - lub->rec_buf;
    const int64_t end = lub->rec_end - lub->rec_buf;
    if (from < start) from = start;
    if (target > end) target = end;
    if (target > from) std::memset(lub->rec_buf + from, ' ', static_cast<size_t>(target - from));
}

// Moves the position to `target` (an offset from rec_buf, not before rec_start).
status_t move_to(FmtState *fs, int64_t target) {
    Lub *lub = fs->lub;
    int64_t end = lub->rec_end - lub->rec_buf;
    uint32_t *beyond = beyond_counter(fs);
    if (target > end && !is_input(lub) && output_may_grow(lub)) {
        // A record longer than 32-bit positions can address cannot be had.
        if (target > kPositionMax) return kStatusOutputOverflowsRecord;
        status_t s = grow_to(lub, target);
        if (s != kSuccess) return s;
        end = lub->rec_end - lub->rec_buf;
    }
    if (target > kPositionMax) target = kPositionMax;  // held beyond the end: no field fits there
    if (!is_input(lub)) blank_passed_columns(lub, target);
    if (target <= end) {
        lub->rec_pos = lub->rec_buf + target;
        *beyond = 0;
    } else {
        lub->rec_pos = lub->rec_end;
        *beyond = static_cast<uint32_t>(target - end);
    }
    return kSuccess;
}

status_t move_right(FmtState *fs, int32_t distance) {
    if (distance <= 0) return kSuccess;
    return move_to(fs, logical_position(fs) + distance);
}

status_t move_left(FmtState *fs, int32_t distance) {
    if (distance <= 0) return kSuccess;
    int64_t start = fs->lub->rec_start - fs->lub->rec_buf;
    int64_t target = logical_position(fs) - distance;
    return move_to(fs, target < start ? start : target);
}

status_t tab_to(FmtState *fs, int32_t column) {
    int64_t start = fs->lub->rec_start - fs->lub->rec_buf;
    return move_to(fs, column < 1 ? start : start + column - 1);
}

// ---- Executing elements ---------------------------------------------------

enum class Step { kContinue, kStop, kJumped };

void set_mode(FmtState *fs, uint8_t code) {
    uint32_t &f = fs->flags;
    switch (code) {
    case fc::kBN: f = (f | fmt::kBN) & ~fmt::kBZ; break;
    case fc::kBZ: f = (f | fmt::kBZ) & ~fmt::kBN; break;
    case fc::kSP: f = (f | fmt::kSP) & ~(fmt::kSS | fmt::kS); break;
    case fc::kSS: f = (f | fmt::kSS) & ~(fmt::kSP | fmt::kS); break;
    default: f = (f | fmt::kS) & ~(fmt::kSP | fmt::kSS); break;
    }
}

status_t start_format(FmtState *fs, uint8_t *el, uint32_t size) {
    fs->flags &= ~fmt::kDataSeen;
    fs->reversion = 0;
    fs->fmt_base = el;
    if (fmt_opcode_info(el[size]).code == fc::kFormatEnd) fs->flags |= fmt::kEmptyFormat;
    return kSuccess;
}

void mark_repetition(FmtState *fs) {
    fs->group_effects[fs->level] = fs->effects;
    fs->group_reads[fs->level] = fs->record_reads;
    fs->group_position[fs->level] = logical_position(fs);
}

status_t start_group(FmtState *fs, uint8_t *el, uint32_t size, int32_t repeat) {
    if (!fs->fmt_base || fs->level >= kFmtMaxDepth) return kStatusFormatSyntaxError;
    uint32_t offset = static_cast<uint32_t>(el - fs->fmt_base);
    ++fs->level;
    if (fs->level == 1) fs->reversion = offset;
    fs->group_body[fs->level] = offset + size;
    fs->group_count[fs->level] = repeat < 1 ? 1u : static_cast<uint32_t>(repeat);
    fs->group_advance[fs->level] = -1;
    mark_repetition(fs);
    return kSuccess;
}

// The end of one repetition of the open group. A repetition without
// effects that left the position where it was would be repeated exactly by
// every later one, so the group ends here. One that only moved the position
// right by the same distance as the repetition before it, and read no input
// literal from inside the record, moves it by that distance every time (the
// left margin no longer stops it), so the rest of the count becomes one
// move. Either way a repeat count of a million nested
// in another costs as much as one pass, and the result is the same as the
// walk one repetition at a time.
status_t end_group(FmtState *fs, uint32_t *size, Step *step) {
    if (fs->level == 0) return kStatusFormatSyntaxError;
    const int level = fs->level;
    if (fs->group_count[level] > 1) {
        const int64_t advance = logical_position(fs) - fs->group_position[level];
        if (fs->effects == fs->group_effects[level]) {
            if (advance == 0) {
                --fs->level;
                return kSuccess;
            }
            if (advance > 0 && advance == fs->group_advance[level] && fs->record_reads == fs->group_reads[level]) {
                const int64_t rest = static_cast<int64_t>(fs->group_count[level] - 1) * advance;
                --fs->level;
                return move_to(fs, logical_position(fs) + (rest > kPositionMax ? kPositionMax + 1 : rest));
            }
        }
        fs->group_advance[level] = advance;
        --fs->group_count[level];
        fs->pc = fs->fmt_base + fs->group_body[level];
        mark_repetition(fs);
        *step = Step::kJumped;
        *size = 0;
        return kSuccess;
    }
    --fs->level;
    return kSuccess;
}

// Executes one element; *step says whether the interpreter stops and
// whether pc was already moved.
status_t execute(FmtState *fs, uint8_t *el, uint32_t *size, const Operands &op, Step *step) {
    *step = Step::kContinue;
    switch (fs->code) {
    case fc::kFormatStart: return start_format(fs, el, *size);
    case fc::kFormatEnd:
        if (!fs->fmt_base) return kStatusFormatSyntaxError;
        fs->level = 0;
        fs->pc = fs->fmt_base + fs->reversion;
        *step = Step::kJumped;
        return kSuccess;
    case fc::kGroupStart: return start_group(fs, el, *size, op.repeat);
    case fc::kGroupEnd: return end_group(fs, size, step);
    case fc::kBN: case fc::kBZ: case fc::kSP: case fc::kSS: case fc::kS:
        set_mode(fs, fs->code);
        return kSuccess;
    case fc::kP: fs->scale = static_cast<int8_t>(op.w & 0xFF); return kSuccess;
    case fc::kX: return move_right(fs, op.repeat);
    case fc::kTR: return move_right(fs, op.w);
    case fc::kTL: return move_left(fs, op.w);
    case fc::kT: return tab_to(fs, op.w);
    case fc::kDollar: case fc::kColon:
        *step = Step::kStop;
        return kSuccess;
    case fc::kQ: case fc::kSlash:
        ++fs->effects;
        *step = Step::kStop;
        return kSuccess;
    case fc::kLiteral:
        // An input literal takes its text from the record at the position,
        // so it does the same again wherever the position is the same; past
        // the record end it reads only padding.
        if (!is_input(fs->lub)) ++fs->effects;
        else if (fs->lub->rec_pos < fs->lub->rec_end) ++fs->record_reads;
        fs->literal = reinterpret_cast<char *>(el + sizeof(FmtLiteralHead));
        *step = Step::kStop;
        return kSuccess;
    default:
        if (!is_data_code(fs->code)) return kStatusFormatSyntaxError;
        ++fs->effects;
        fs->flags |= fmt::kDataSeen;
        if ((kMinimumOne >> fs->code) & 1) fs->d = 1;
        *step = Step::kStop;
        return kSuccess;
    }
}

}  // namespace

void for__fmt_end(FmtState *fs) {
    if (fs->flags & fmt::kRuntimeCompiled) for__fmt_free(fs->format);
    fs->flags &= ~fmt::kRuntimeCompiled;
    fs->format = fs->pc = fs->fmt_base = nullptr;
}

status_t for__intrp_fmt(FmtState *fs) {
    for (;;) {
        uint8_t *el = fs->pc;
        FmtOpcodeInfo info = fmt_opcode_info(el[0]);
        fs->code = info.code;
        Operands op;
        uint32_t size = load_operands(el, info.layout, &op);
        if (size == 0) {
            TVKRMD_INTERNAL_CHECK_FAILED();
            return kStatusInternalCheckFailure;
        }
        const bool has_expressions = info.layout >= kLayoutFull0 && info.layout <= kLayoutFull4 && el[1] != 0;
        if (has_expressions) {
            if (defer_expressions(fs, info.code)) {
                fs->vfe_waiting = 1;
                return kSuccess;
            }
            status_t s = evaluate_expressions(fs, el, info.code, &op);
            if (s != kSuccess) return s;
            ++fs->effects;
        }
        fs->repeat_left = op.repeat;
        fs->w = op.w;
        fs->d = op.d;
        fs->e = op.e;
        Step step;
        status_t s = execute(fs, el, &size, op, &step);
        if (s != kSuccess) return s;
        if (step != Step::kJumped) fs->pc = el + size;
        if (step == Step::kStop || (step == Step::kJumped && info.code == fc::kFormatEnd)) {
            if (!has_expressions) fs->flags &= ~fmt::kCallItemsDone;
            return kSuccess;
        }
    }
}

bool for__intrp_fmt_plain(FmtState *fs) {
    for (;;) {
        uint8_t *el = fs->pc;
        const FmtOpcodeInfo info = fmt_opcode_info(el[0]);
        const uint8_t code = info.code;
        if (!is_plain_code(code)) return false;
        if (code == fc::kFormatEnd && !fs->fmt_base) return false;
        Operands op;
        uint32_t size;
        if (info.layout >= kLayoutFull0 && info.layout <= kLayoutFull4) {
            // A full element: its operands by count, without load_operands'
            // dispatch (the common form of compiled formats).
            if (el[1] != 0) return false;  // expressions
            const int count = info.layout - kLayoutFull0;
            op.repeat = count >= 1 ? load_i32(el + 4) : 0;
            op.w = count >= 2 ? load_i32(el + 8) : 0;
            op.d = count >= 3 ? el[3] : 0;
            op.e = count >= 4 ? el[2] : 0;
            size = kFmtFullSize;
        } else {
            size = load_operands(el, info.layout, &op);
            if (size == 0) return false;
        }
        fs->code = code;
        fs->repeat_left = op.repeat;
        fs->w = op.w;
        fs->d = op.d;
        fs->e = op.e;
        if (code == fc::kFormatStart) {
            start_format(fs, el, size);
            fs->pc = el + size;
            continue;
        }
        if (code == fc::kFormatEnd) {
            fs->level = 0;
            fs->pc = fs->fmt_base + fs->reversion;
        } else {
            // What execute does at a data edit descriptor.
            ++fs->effects;
            fs->flags |= fmt::kDataSeen;
            if ((kMinimumOne >> code) & 1) fs->d = 1;
            fs->pc = el + size;
        }
        fs->flags &= ~fmt::kCallItemsDone;
        return true;
    }
}

int32_t for__fmt_vfe_value(const uintptr_t *stmt_block, uint32_t index, uint32_t ref_class, uint32_t type) {
    if (type != vfe::kTypeInteger4 || !stmt_block || !stmt_block[2]) {
        TVKRMD_INTERNAL_CHECK_FAILED();
        return 0;
    }
    const uintptr_t *table = reinterpret_cast<const uintptr_t *>(stmt_block[2]);
    if (ref_class == vfe::kClassAddress) {
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const void *>(table[index]), sizeof value);
        return value;
    }
    if (ref_class == vfe::kClassRoutine) {
        auto routine = reinterpret_cast<FmtVfeRoutine>(table[index + 1]);
        return routine(table[index]);
    }
    TVKRMD_INTERNAL_CHECK_FAILED();
    return 0;
}

}  // namespace tvkrmd::rtl
