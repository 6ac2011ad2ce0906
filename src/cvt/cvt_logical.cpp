// Logical values to and from text: the digit form, the letter form T/F of L
// editing and the word form TRUE/FALSE.
#include "cvt/cvt_digits.hpp"
#include "cvt/cvt_integer.hpp"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::cvt {

using namespace detail;

namespace {

// One character right-justified after blanks.
result_t put_one_char(char *field, int32_t width, char c) {
    std::memset(field, ' ', static_cast<size_t>(width - 1));
    field[width - 1] = c;
    return kCvtSuccess;
}

// Letter-form truth: 'T'/'t' true, 'F'/'f' false, anything else no value.
enum class Letter { kTrue, kFalse, kNone };

Letter letter_of(char c) {
    if (c == 'T' || c == 't') return Letter::kTrue;
    if (c == 'F' || c == 'f') return Letter::kFalse;
    return Letter::kNone;
}

result_t read_digit_form(const char *at, const char *end, int32_t *result) {
    while (at < end && *at == ' ') ++at;
    if (at == end) return kCvtNoLogical;
    // The digit form is inverted: '0' reads as 1 and '1' as 0, the way the
    // digit form is written.
    if (*at == '0') {
        *result = 1;
        return kCvtSuccess;
    }
    if (*at == '1') return kCvtSuccess;
    return kCvtNoLogical;
}

// The first letter decides; '.' defers to the letter after it, so ".TRUE.",
// "T", "true" and "Fred" are all accepted. The rest of the field is not read.
result_t read_letter_form(const char *at, const char *end, uint32_t flags, int32_t *result) {
    for (; at < end; ++at) {
        char c = *at;
        if (c == ' ' || (c == '\t' && (flags & kInSkipTabs) != 0)) continue;
        if (c == '.') {
            ++at;
            if (at == end) return kCvtNoLogical;
            c = *at;
        }
        switch (letter_of(c)) {
        case Letter::kTrue: *result = -1; return kCvtSuccess;
        case Letter::kFalse: return kCvtSuccess;
        case Letter::kNone: return kCvtNoLogical;
        }
    }
    // An all-blank field is false.
    return kCvtSuccess;
}

}  // namespace

result_t boolean_to_text(int64_t value, int32_t width, uint32_t flags, char *field) {
    if (width == 0) return kCvtSuccess;
    if (width < 0) return kCvtInvalidLength;
    if (static_cast<int32_t>(flags) < 0) return kCvtInvalidFlags;
    if (flags == 0) return put_one_char(field, width, (value & 1) != 0 ? '0' : '1');
    if ((flags & kBoolLetter) != 0) {
        bool truth = (flags & kBoolAnyNonzeroTrue) != 0 ? value != 0 : (value & 1) != 0;
        return put_one_char(field, width, truth ? 'T' : 'F');
    }
    if ((flags & kBoolWord) != 0) {
        const char *word = value != 0 ? "TRUE" : "FALSE";
        int count = value != 0 ? 4 : 5;
        // A field too narrow for the word overflows like any other value.
        return lay_out_field(field, width, word, count, 0, '\0');
    }
    // No form selected: refuse the flags rather than leave the field unwritten.
    return kCvtInvalidFlags;
}

result_t text_to_boolean(const char *text, int32_t length, uint32_t flags, int32_t *result) {
    *result = 0;
    if (length == 0) return kCvtSuccess;
    if (length < 0) return kCvtInvalidLength;
    if (static_cast<int32_t>(flags) < 0) return kCvtInvalidFlags;
    if (flags == 0) return read_digit_form(text, text + length, result);
    if ((flags & (kBoolLetter | kBoolWord)) == 0) return kCvtSuccess;
    return read_letter_form(text, text + length, flags, result);
}

}  // namespace tvkrmd::cvt

using tvkrmd::cvt::detail::store_unaligned;

TVKRMD_API uint32_t cvt_boolean_to_text(int32_t value, int32_t width, uint32_t flags, char *field) {
    return tvkrmd::cvt::boolean_to_text(value, width, flags, field);
}

TVKRMD_API uint32_t cvt_boolean64_to_text(uint32_t value_low, uint32_t value_high, int32_t width,
                                          uint32_t flags, char *field) {
    auto value = static_cast<int64_t>((static_cast<uint64_t>(value_high) << 32) | value_low);
    return tvkrmd::cvt::boolean_to_text(value, width, flags, field);
}

TVKRMD_API uint32_t cvt_text_to_boolean(const char *text, int32_t length, uint32_t flags, int32_t *result) {
    int32_t value;
    uint32_t rc = tvkrmd::cvt::text_to_boolean(text, length, flags, &value);
    store_unaligned(result, value);
    return rc;
}

// The 64-bit result carries the 32-bit value in both of its words.
TVKRMD_API uint32_t cvt_text_to_boolean64(const char *text, int32_t length, uint32_t flags, int64_t *result) {
    int32_t value;
    uint32_t rc = tvkrmd::cvt::text_to_boolean(text, length, flags, &value);
    uint32_t words[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value)};
    std::memcpy(result, words, sizeof words);
    return rc;
}
