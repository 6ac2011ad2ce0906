// The value scanner of list-directed input: separators, record ends, null
// values, repeat counts, quoted strings across records, complex values and
// the tokens of numbers, logicals and undelimited strings.
//
// Separator rule: after a value, blanks are skipped; a comma there is the
// value's separator. When the record ends first, the record end is the
// separator and a comma that begins the next record (after blanks) belongs to
// it too. Any further comma before the next value is a null value. The
// separator after a value is only looked for when the next value is needed,
// so that a statement never reads a record it has no use for.
#include <array>
#include <bit>
#include <cstring>

#include "cvt/cvt_ieee.hpp"
#include "cvt/cvt_swar.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/list_input.hpp"
#include "forrtl/list_plain.hpp"
#include "forrtl/get.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/cvt_ieee.h"

namespace tvkrmd::rtl::lis {

using namespace bytes;

namespace {

// The first character in [p, end) of a class in `stop` (which holds only
// characters below '0'), or end.
inline char *scan_to(char *p, const char *end, uint16_t stop) {
    while (end - p >= 8) {
        const uint64_t mask = below_zero_digit(load8(p));
        if (mask == 0) {
            p += 8;
            continue;
        }
        p += first_byte(mask);
        if (class_of(*p) & stop) return p;
        ++p;  // a sign or a point
    }
    while (p < end && (class_of(*p) & stop) == 0) ++p;
    return p;
}

// The form of the token [start, stop) from the classes seen in it.
inline NumericForm judge_form(const char *start, const char *stop, uint32_t seen, uint32_t points,
                              uint32_t exponents) {
    if (seen & kOther) {
        const char *p = start;
        if (p < stop && (class_of(*p) & kSign)) ++p;
        const char c = p < stop ? *p : '\0';
        return c == 'I' || c == 'i' || c == 'N' || c == 'n' ? kFormWord : kFormInvalid;
    }
    if (points > 1 || exponents > 1 || start == stop || (class_of(*start) & kExponent)) return kFormInvalid;
    return points + exponents == 0 ? kFormInteger : kFormReal;
}

// Scans a numeric or logical token up to its terminator and judges its
// numeric form on the way.
inline char *scan_token(char *p, const char *end, NumericForm *form) {
    char *start = p;
    uint32_t seen = 0, points = 0, exponents = 0;
    for (; p < end; ++p) {
        const uint32_t c = class_of(*p);
        if (c & kEndsToken) break;
        seen |= c;
        points += (c >> kPointShift) & 1;
        exponents += (c >> kExponentShift) & 1;
    }
    *form = judge_form(start, p, seen, points, exponents);
    return p;
}

// ---- state in the work block ------------------------------------------------
//
// ListInputWork: the scratch buffer and the repeated value; flags bits 0-2
// the repeated value's kind, bits 4-6 its numeric form, bit 3 a separator
// is owed.

constexpr uint32_t kKindMask = 0x7;
constexpr unsigned kFormShift = 4;
constexpr uint32_t kFormMask = 0x7u << kFormShift;

char *scratch_of(const StmtWork *work) { return work->family.list_input.scratch; }

status_t ensure_scratch(StmtWork *work, char **out) {
    char *buffer = scratch_of(work);
    if (!buffer) {
        if (status_t st = get_vm(kScratchSize, &buffer)) return st;
        work->family.list_input.scratch = buffer;
    }
    *out = buffer;
    return kSuccess;
}

void save_repeat(StmtWork *work, const Value &value, uint32_t uses_left) {
    ListInputWork &words = work->family.list_input;
    words.repeat_text = value.text;
    words.repeat_left = uses_left;
    words.repeat_length = value.length;
    words.repeat_real_length = value.real_length;
    work->flags = (work->flags & ~(kKindMask | kFormMask)) | value.kind | (value.form << kFormShift);
}

void load_repeat(const StmtWork *work, Value *value) {
    value->kind = static_cast<ValueKind>(work->flags & kKindMask);
    value->form = static_cast<NumericForm>((work->flags & kFormMask) >> kFormShift);
    const ListInputWork &words = work->family.list_input;
    value->text = words.repeat_text;
    value->length = words.repeat_length;
    value->real_length = words.repeat_real_length;
    value->has_integer = false;
    value->has_real = false;
}

// ---- the record cursor ------------------------------------------------------

struct Scan {
    Lub *lub;
    StmtWork *work;
    char *p;
    char *end;

    status_t next_record() {
        lub->rec_pos = p;
        status_t st;
        if (lub->unit_number == kUnitInternal) {
            st = for__internal_next_record(lub, false);
        } else {
            st = for__get_record(lub);
            if (st == kSuccess) ++lub->rec_number;
        }
        p = lub->rec_pos;
        end = lub->rec_end;
        work->flags |= kWorkRecordFresh;
        return st;
    }

    void skip_blanks() { p = skip_blank_run(p, end); }

    // Skips blanks and record ends up to the next character.
    status_t skip_to_character() {
        for (;;) {
            skip_blanks();
            if (p < end) return kSuccess;
            if (status_t st = next_record()) return st;
        }
    }

    void owe_separator() { work->flags |= kNeedSeparator; }
};

// Text copied into the scratch buffer, with the length limit checked before
// anything is stored.
struct Copy {
    char *buffer = nullptr;
    int32_t length = 0;

    status_t append(StmtWork *work, const char *from, ptrdiff_t count) {
        if (count > kMaxValueLength - length) return kStatusListSyntaxError;
        if (!buffer) {
            if (status_t st = ensure_scratch(work, &buffer)) return st;
        }
        std::memcpy(buffer + length, from, static_cast<size_t>(count));
        length += static_cast<int32_t>(count);
        return kSuccess;
    }
};

// ---- value forms ------------------------------------------------------------

// A quoted string: a doubled delimiter stands for one, and the string goes on
// over record ends with nothing inserted for them. Stays in the record unless
// it has to be copied.
status_t scan_quoted(Scan &s, Value *value) {
    const char delimiter = *s.p++;
    char *piece = s.p;
    Copy copy;
    bool copying = false;
    for (;;) {
        auto *close = static_cast<char *>(std::memchr(s.p, delimiter, static_cast<size_t>(s.end - s.p)));
        if (close && close + 1 < s.end && close[1] == delimiter) {
            if (status_t st = copy.append(s.work, piece, close + 1 - piece)) return st;
            copying = true;
            s.p = close + 2;
            piece = s.p;
            continue;
        }
        if (close) {
            if (copying) {
                if (status_t st = copy.append(s.work, piece, close - piece)) return st;
                *value = {kValueQuoted, kFormUnchecked, copy.buffer, copy.length, 0};
            } else {
                if (close - piece > kMaxValueLength) return kStatusListSyntaxError;
                *value = {kValueQuoted, kFormUnchecked, piece, static_cast<int32_t>(close - piece), 0};
            }
            s.p = close + 1;
            if (s.p < s.end && (class_of(*s.p) & kFollows) == 0) return kStatusListSyntaxError;
            s.owe_separator();
            return kSuccess;
        }
        if (status_t st = copy.append(s.work, piece, s.end - piece)) return st;
        copying = true;
        if (status_t st = s.next_record()) return st;
        piece = s.p;
    }
}

// One part of a complex value, copied after what the copy holds.
status_t scan_complex_part(Scan &s, Copy &copy) {
    if (status_t st = s.skip_to_character()) return st;
    char *start = s.p;
    NumericForm form;
    char *stop = scan_token(start, s.end, &form);
    if (form == kFormInvalid) return kStatusListSyntaxError;
    if (status_t st = copy.append(s.work, start, stop - start)) return st;
    s.p = stop;
    return kSuccess;
}

status_t expect(Scan &s, char c) {
    if (status_t st = s.skip_to_character()) return st;
    if (*s.p != c) return kStatusListSyntaxError;
    ++s.p;
    return kSuccess;
}

// "(" real "," imaginary ")", with blanks and record ends around the parts.
status_t scan_complex(Scan &s, Value *value) {
    ++s.p;
    Copy copy;
    if (status_t st = scan_complex_part(s, copy)) return st;
    const int32_t real_length = copy.length;
    if (status_t st = expect(s, ',')) return st;
    if (status_t st = scan_complex_part(s, copy)) return st;
    if (status_t st = expect(s, ')')) return st;
    if (s.p < s.end && (class_of(*s.p) & kFollows) == 0) return kStatusListSyntaxError;
    *value = {kValueComplex, kFormReal, copy.buffer, copy.length, real_length};
    s.owe_separator();
    return kSuccess;
}

status_t scan_form(Scan &s, ItemWants wants, Value *value, bool after_repeat);

// "r*value" or "r*" (r null values); digits is the text before the '*'.
status_t scan_repeat(Scan &s, ItemWants wants, const char *digits, char *star, Value *value) {
    if (digits == star) return kStatusListSyntaxError;
    uint64_t count = 0;
    for (const char *d = digits; d < star; ++d) {
        if ((class_of(*d) & kDigit) == 0) return kStatusListSyntaxError;
        count = count * 10 + static_cast<uint64_t>(*d - '0');
        if (count > 0x7FFFFFFFu) return kStatusInputConversion;
    }
    if (count == 0) return kStatusListSyntaxError;
    s.p = star + 1;
    if (s.p == s.end || (class_of(*s.p) & kFollows)) {
        // r null values; a comma right after them is their separator.
        *value = {kValueNull, kFormUnchecked, nullptr, 0, 0};
        if (s.p < s.end && *s.p == ',') ++s.p;
        else s.owe_separator();
    } else if (status_t st = scan_form(s, wants, value, true)) {
        return st;
    }
    save_repeat(s.work, *value, static_cast<uint32_t>(count - 1));
    return kSuccess;
}

// An integer token read while it is scanned: an optional sign and 1 to 18
// digits up to a character that ends a token (not '*' or ')') or the record
// end. False, with nothing consumed, for any other token.
inline bool scan_integer(Scan &s, Value *value) {
    char *start = s.p;
    char *p = start;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    char *digits = p;
    uint64_t magnitude = 0;
    if (s.end - p >= 8) {  // the leading digits of the next eight bytes at once
        unsigned n;
        magnitude = cvt::swar::leading_digits(load8(p), n);
        p += n;
    }
    for (; p < s.end; ++p) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    if (p == digits || p - digits > 18) return false;
    if (p < s.end && ((class_of(*p) & kEndsToken) == 0 || *p == '*' || *p == ')')) return false;
    const auto length = static_cast<int32_t>(p - start);
    const int64_t signed_value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    *value = {kValueNumeric, kFormInteger, start, length, 0, true, signed_value};
    s.p = p;
    s.owe_separator();
    return true;
}

// A numeric token for a REAL*8 item read as it is scanned: a plain number
// (digits, sign, point, exponent; none of them ends a token) that a token
// terminator other than '*' or ')' or the record end follows is the whole
// token, and the reader takes it as real input editing would (with its
// flags). False, with nothing consumed, for anything else: the general path
// then decides.
inline bool scan_real8(Scan &s, Value *value) {
    char *start = s.p;
    const char first = *start;
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')) return false;
    double x = 0.0;
    int32_t length = 0;
    uint32_t status = 0;
    if (!cvt::ieee_t_read_plain_prefix(start, static_cast<int32_t>(s.end - start), CVT_IEEE_IN_ALWAYS, x, length,
                                       status) ||
        status != cvt::kReadOk || length > kMaxValueLength)
        return false;
    char *stop = start + length;
    if (stop < s.end && ((class_of(*stop) & kEndsToken) == 0 || *stop == '*' || *stop == ')')) return false;
    *value = {kValueNumeric, kFormUnchecked, start, length, 0};
    value->has_real = true;
    value->real = x;
    s.p = stop;
    s.owe_separator();
    return true;
}

// A value that begins at s.p (not a separator) in the form the item reads.
status_t scan_form(Scan &s, ItemWants wants, Value *value, bool after_repeat) {
    const char first = *s.p;
    if (first == '\'' || first == '"') return scan_quoted(s, value);
    char *start = s.p;
    if (wants.character && wants.standard) {
        // An undelimited string, unless the digits that begin it are a repeat count.
        if (class_of(first) & kDigit) {
            char *d = start;
            while (d < s.end && (class_of(*d) & kDigit)) ++d;
            if (d < s.end && *d == '*') {
                if (after_repeat) return kStatusListSyntaxError;
                return scan_repeat(s, wants, start, d, value);
            }
        }
        char *stop = scan_to(start, s.end, kEndsString);
        if (stop == start || stop - start > kMaxValueLength) return kStatusListSyntaxError;
        *value = {kValueUndelimited, kFormUnchecked, start, static_cast<int32_t>(stop - start), 0};
        s.p = stop;
        s.owe_separator();
        return kSuccess;
    }
    if (first == '(') return scan_complex(s, value);
    // The token's numeric form is judged when an item needs it: the common
    // forms are checked on the way by the conversions themselves.
    char *stop = scan_to(start, s.end, kEndsToken);
    if (stop < s.end && *stop == '*') {
        if (after_repeat) return kStatusListSyntaxError;
        return scan_repeat(s, wants, start, stop, value);
    }
    if (stop == start || (stop < s.end && *stop == ')') || stop - start > kMaxValueLength)
        return kStatusListSyntaxError;
    const auto length = static_cast<int32_t>(stop - start);
    if (looks_logical(start, length)) *value = {kValueLogical, kFormUnchecked, start, length, 0};
    else *value = {kValueNumeric, kFormUnchecked, start, length, 0};
    s.p = stop;
    s.owe_separator();
    return kSuccess;
}

status_t take_value(Scan &s, ItemWants wants, Value *value) {
    if (s.work->flags & kNeedSeparator) {
        s.work->flags &= ~kNeedSeparator;
        s.skip_blanks();
        if (s.p == s.end) {
            if (status_t st = s.skip_to_character()) return st;
        }
        // Past the blanks s.p is at a character: only after a comma may
        // blanks or the record end come before the value.
        if (*s.p == ',') {
            ++s.p;
            if (s.p == s.end || (class_of(*s.p) & kBlank)) {
                if (status_t st = s.skip_to_character()) return st;
            }
        }
    } else if (s.p == s.end || (class_of(*s.p) & kBlank)) {  // mostly the value is there already
        if (status_t st = s.skip_to_character()) return st;
    }
    s.work->flags &= ~kWorkRecordFresh;
    const char first = *s.p;
    if (first == ',') {
        ++s.p;
        *value = {kValueNull, kFormUnchecked, nullptr, 0, 0};
        return kSuccess;
    }
    if (first == '/') {
        // Consumed with the statement it ends: on a STREAM file the next
        // READ goes on from here and must not meet the same slash again.
        ++s.p;
        s.work->flags |= kWorkOver;
        *value = {kValueNull, kFormUnchecked, nullptr, 0, 0};
        return kSuccess;
    }
    if (wants.integer && scan_integer(s, value)) return kSuccess;
    if (wants.real8 && scan_real8(s, value)) return kSuccess;
    return scan_form(s, wants, value, false);
}

}  // namespace

status_t read_plain_real8(Lub *lub, StmtWork *work, char *element) {
    if (work->family.list_input.repeat_left != 0) return kNotPlain;
    const char *end = lub->rec_end;
    char *p = value_start_in_record(lub->rec_pos, end, work->flags);
    if (!p) return kNotPlain;
    const char first = *p;
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')) return kNotPlain;
    double x = 0.0;
    int32_t length = 0;
    uint32_t status = 0;
    if (!cvt::ieee_t_read_plain_prefix(p, static_cast<int32_t>(end - p), CVT_IEEE_IN_ALWAYS, x, length, status) ||
        status != cvt::kReadOk || length > kMaxValueLength || !ends_plain_value(p + length, end))
        return kNotPlain;
    took_value(lub, work, p + length);
    std::memcpy(element, &x, sizeof x);
    return kSuccess;
}

bool looks_logical(const char *text, int32_t length) {
    if (length <= 0) return false;
    char c = text[0];
    if (c == '.') {
        if (length < 2) return false;
        c = text[1];
    }
    return c == 'T' || c == 't' || c == 'F' || c == 'f';
}

NumericForm numeric_form(const char *text, int32_t length) {
    NumericForm form;
    const char *stop = scan_token(const_cast<char *>(text), text + length, &form);
    return stop == text + length ? form : kFormInvalid;
}

void scan_start(StmtWork *work) { work->flags |= kWorkRecordFresh; }

status_t next_value(Lub *lub, StmtWork *work, ItemWants wants, Value *value) {
    if (work->family.list_input.repeat_left > 0) {
        --work->family.list_input.repeat_left;
        load_repeat(work, value);
        return kSuccess;
    }
    Scan s{lub, work, lub->rec_pos, lub->rec_end};
    status_t st = take_value(s, wants, value);
    lub->rec_pos = s.p;
    return st;
}

void free_scratch(StmtWork *work) {
    if (char *buffer = scratch_of(work)) {
        for_deallocate(buffer);
        work->family.list_input.scratch = nullptr;
    }
}

}  // namespace tvkrmd::rtl::lis
