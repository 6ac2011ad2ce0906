// Text to binary integers: signed decimal (I editing) and unsigned in any
// radix from 2 to 16.
#include <limits>

#include "cvt/cvt_digits.hpp"
#include "cvt/cvt_integer.hpp"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::cvt {

using namespace detail;

namespace {

// Every accumulation is tested against this bound before it happens, since unsigned arithmetic
// would otherwise wrap without notice.
constexpr uint64_t kMaxUnsigned = std::numeric_limits<uint64_t>::max();
// 9223372036854775808, one more than the largest positive int64_t: a magnitude this large fits
// only with a minus sign.
constexpr uint64_t kMostNegativeMagnitude = uint64_t{1} << 63;

// Skips the blanks and tabs that lead a field (tabs only with kInSkipTabs).
// Returns false when a tab is not allowed.
bool skip_leading_space(const char *&at, const char *end, uint32_t flags) {
    // The cursor is the caller's own, so on return it stands at the first character that is
    // neither blank nor tab, or at end when there is none.
    for (; at < end; ++at) {
        uint8_t cls = char_class(*at);
        if (cls == kClassBlank) continue;
        if (cls != kClassTab) break;
        if ((flags & kInSkipTabs) == 0) return false;
    }
    return true;
}

// Reads [at, end) as an unsigned number in `radix`, after its leading blanks.
// Inside the number a blank is a zero (BZ), skipped (BN) or invalid; tabs and
// underscores are skipped when their flag allows, else invalid. Overflow of
// 64 bits is detected exactly, before each digit is accumulated.
result_t scan_unsigned(const char *at, const char *end, unsigned radix, uint32_t flags, uint64_t &value) {
    value = 0;
    if (!skip_leading_space(at, end, flags)) return kCvtInvalidCharacter;
    // The largest accumulator that can be multiplied by the radix without wrapping; for radix 10
    // it is 1844674407370955161.
    const uint64_t limit = kMaxUnsigned / radix;
    uint64_t acc = 0;
    for (; at < end; ++at) {
        // A digit's class is its value, so one comparison with the radix catches both digits too
        // large for it, such as 8 in octal, and the classes of blanks, tabs and other characters.
        unsigned digit = char_class(*at);
        if (digit >= radix) {
            if (digit == kClassBlank) {
                if ((flags & kInBlanksZero) != 0) {
                    digit = 0;
                } else if ((flags & kInBlanksNull) != 0) {
                    continue;
                } else {
                    return kCvtInvalidCharacter;
                }
            } else if (digit == kClassTab && (flags & kInSkipTabs) != 0) {
                continue;
            } else if (digit == kClassUnderscore && (flags & kInSkipUnderscores) != 0) {
                continue;
            } else {
                return kCvtInvalidCharacter;
            }
        }
        // The first test must come first, as it keeps the product in the second from wrapping. In
        // decimal with acc at 1844674407370955161, a 5 gives exactly 2^64 - 1 and is taken, while
        // a 6 is an overflow.
        if (acc > limit || acc * radix > kMaxUnsigned - digit) return kCvtInputOverflow;
        acc = acc * radix + digit;
    }
    value = acc;
    return kCvtSuccess;
}

}  // namespace

// Reads the sign here and leaves the magnitude to scan_unsigned. The result is cleared first and
// set again only on success, so each failure returns 0 in it.
result_t text_to_integer(const char *text, int32_t length, uint32_t flags, int64_t *result) {
    *result = 0;
    if (length == 0) return kCvtSuccess;
    if (length < 0) return kCvtInvalidLength;
    if ((flags & ~kInIntegerFlagMask) != 0) return kCvtInvalidFlags;
    const char *at = text;
    const char *end = text + length;
    if (!skip_leading_space(at, end, flags)) return kCvtInvalidCharacter;
    // An all-blank field is 0; leaving here also keeps the sign test from reading past the field.
    if (at == end) return kCvtSuccess;
    bool negative = false;
    uint8_t cls = char_class(*at);
    if (cls == kClassPlus || cls == kClassMinus) {
        negative = cls == kClassMinus;
        ++at;
    }
    uint64_t magnitude;
    // The scan skips leading blanks again, so "- 5" reads as -5 whatever the blank flags, and a
    // sign with nothing after it reads as 0.
    result_t rc = scan_unsigned(at, end, 10, flags, magnitude);
    if (rc != kCvtSuccess) return rc;
    // "-9223372036854775808" passes and the same digits without the minus overflow. The negation
    // below is done unsigned because that magnitude has no positive int64_t.
    if (magnitude > kMostNegativeMagnitude || (magnitude == kMostNegativeMagnitude && !negative))
        return kCvtInputOverflow;
    *result = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
    return kCvtSuccess;
}

result_t text_to_integer32(const char *text, int32_t length, uint32_t flags, int32_t *result) {
    int64_t wide;
    // The 64-bit reader sets wide on every path, so only the narrower range remains to be checked
    // here.
    result_t rc = text_to_integer(text, length, flags, &wide);
    *result = 0;
    if (rc != kCvtSuccess) return rc;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return kCvtInputOverflow;
    *result = static_cast<int32_t>(wide);
    return kCvtSuccess;
}

// No sign is accepted: a plus or minus reaches the scan as an invalid character.
result_t text_to_unsigned(const char *text, int32_t length, int32_t radix, uint32_t flags, uint64_t *result) {
    *result = 0;
    // An empty field succeeds with 0 before the flags and radix are checked.
    if (length == 0) return kCvtSuccess;
    if (length < 0) return kCvtInvalidLength;
    if ((flags & ~kInIntegerFlagMask) != 0) return kCvtInvalidFlags;
    if (radix < 2 || radix > 16) return kCvtInvalidRadix;
    return scan_unsigned(text, text + length, static_cast<unsigned>(radix), flags, *result);
}

result_t text_to_unsigned32(const char *text, int32_t length, int32_t radix, uint32_t flags, uint32_t *result) {
    uint64_t wide;
    result_t rc = text_to_unsigned(text, length, radix, flags, &wide);
    *result = 0;
    if (rc != kCvtSuccess) return rc;
    // In radix 16, "FFFFFFFF" fits, while "100000000" sets bit 32 and overflows.
    if ((wide >> 32) != 0) return kCvtInputOverflow;
    *result = static_cast<uint32_t>(wide);
    return kCvtSuccess;
}

}  // namespace tvkrmd::cvt

using tvkrmd::cvt::detail::store_unaligned;

// The value goes through a local because the caller's result may be unaligned; it is stored on
// failure too, as 0.
TVKRMD_API uint32_t cvt_text_to_integer(const char *text, int32_t length, uint32_t flags, int32_t *result) {
    int32_t value;
    uint32_t rc = tvkrmd::cvt::text_to_integer32(text, length, flags, &value);
    store_unaligned(result, value);
    return rc;
}

TVKRMD_API uint32_t cvt_text_to_integer64(const char *text, int32_t length, uint32_t flags, int64_t *result) {
    int64_t value;
    uint32_t rc = tvkrmd::cvt::text_to_integer(text, length, flags, &value);
    store_unaligned(result, value);
    return rc;
}

TVKRMD_API uint32_t cvt_text_to_unsigned(const char *text, int32_t length, int32_t radix, uint32_t flags,
                                         uint32_t *result) {
    uint32_t value;
    uint32_t rc = tvkrmd::cvt::text_to_unsigned32(text, length, radix, flags, &value);
    store_unaligned(result, value);
    return rc;
}

TVKRMD_API uint32_t cvt_text_to_unsigned64(const char *text, int32_t length, int32_t radix, uint32_t flags,
                                           uint64_t *result) {
    uint64_t value;
    uint32_t rc = tvkrmd::cvt::text_to_unsigned(text, length, radix, flags, &value);
    store_unaligned(result, value);
    return rc;
}
