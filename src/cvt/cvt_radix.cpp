// Raw bytes to and from text in radix 2, 8 or 16 (O, Z and B editing): the
// bytes are one unsigned little-endian number of any length. Digits are
// produced and consumed by masks and shifts only.
#include <bit>

#include "cvt/cvt_digits.hpp"
#include "cvt/cvt_integer.hpp"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::cvt {

using namespace detail;

namespace {

// Bits a digit holds in radix 2, 8 or 16; 0 for any other radix.
unsigned bits_per_digit(int32_t radix) {
    switch (radix) {
    case 2: return 1;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
    }
}

// Writes the `count` low digits of the number, right to left before `end`,
// taking the bytes from the lowest address up. The top digit may want bits
// above the last byte; those are zero.
void put_data_digits(const uint8_t *bytes, size_t byte_count, int64_t count, unsigned shift, char *end) {
    if (shift == 4) {
        // Two digits a byte; only the top byte may give a single digit.
        char *at = end;
        for (size_t next = 0; count >= 2; ++next, count -= 2) {
            at -= 2;
            std::memcpy(at, &kHexPairs[2 * bytes[next]], 2);
        }
        if (count == 1) *--at = kDigitChars[bytes[byte_count - 1] & 15];
        return;
    }
    const uint32_t mask = (1u << shift) - 1;
    uint32_t acc = 0;
    unsigned held = 0;
    size_t next = 0;
    char *at = end;
    for (; count > 0; --count) {
        if (held < shift) {
            if (next < byte_count) acc |= static_cast<uint32_t>(bytes[next++]) << held;
            held += 8;
        }
        *--at = kDigitChars[acc & mask];
        acc >>= shift;
        held -= shift;
    }
}

// Where the digits of a text_to_data field are gathered into result bytes.
struct ByteSink {
    uint8_t *out;
    size_t size;
    size_t used = 0;
    uint32_t acc = 0;
    unsigned held = 0;

    // Places a digit above the bits already gathered; stores each complete
    // byte. A nonzero byte beyond the result is an overflow.
    bool add(unsigned digit, unsigned shift) {
        acc |= digit << held;
        held += shift;
        if (held < 8) return true;
        auto byte = static_cast<uint8_t>(acc);
        acc >>= 8;
        held -= 8;
        return put(byte);
    }
    bool put(uint8_t byte) {
        if (used < size) {
            out[used++] = byte;
            return true;
        }
        return byte == 0;
    }
    bool finish() { return held == 0 || acc == 0 || put(static_cast<uint8_t>(acc)); }
};

}  // namespace

result_t data_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix, int32_t min_digits,
                      char *field) {
    if (width == 0) return kCvtSuccess;
    if (width < 0 || min_digits < 0 || data_length < 1) return kCvtInvalidLength;
    if (radix < 2 || radix > 16) return kCvtInvalidRadix;
    unsigned shift = bits_per_digit(radix);
    // Other radixes cannot be produced from raw data; the field reports the
    // overflow like any other, rather than being left unwritten.
    if (shift == 0) return overflow_field(field, width);

    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t significant = static_cast<size_t>(data_length);
    while (significant > 0 && bytes[significant - 1] == 0) --significant;
    int64_t count = 0;
    if (significant > 0) {
        int64_t bits = static_cast<int64_t>(significant - 1) * 8 + std::bit_width(bytes[significant - 1]);
        count = (bits + shift - 1) / shift;
    }
    if (count > width) return overflow_field(field, width);

    // Zeros up to m digits, as far as the field reaches, then blanks.
    int64_t shown = count;
    if (shown < min_digits) shown = min_digits < width ? min_digits : width;
    char *end = field + width;
    put_data_digits(bytes, significant, count, shift, end);
    std::memset(end - shown, '0', static_cast<size_t>(shown - count));
    std::memset(field, ' ', static_cast<size_t>(width - shown));
    return kCvtSuccess;
}

result_t text_to_data(const char *text, int32_t length, int32_t result_length, int32_t radix, uint32_t flags,
                      void *result) {
    if (result_length > 0) std::memset(result, 0, static_cast<size_t>(result_length));
    if (length == 0) return kCvtSuccess;
    if (length < 0 || result_length < 1) return kCvtInvalidLength;
    if (flags > kInDataFlagsMax) return kCvtInvalidFlags;
    unsigned shift = bits_per_digit(radix);
    if (shift == 0) return kCvtInvalidRadix;

    // Leading blanks (and tabs, where allowed) carry no digit.
    const char *first = text;
    const char *at = text + length;
    for (; first < at; ++first) {
        uint8_t cls = char_class(*first);
        if (cls == kClassBlank) continue;
        if (cls != kClassTab) break;
        if ((flags & kInSkipTabs) == 0) return kCvtInvalidCharacter;
    }

    const auto radix_limit = static_cast<unsigned>(radix);
    ByteSink sink{static_cast<uint8_t *>(result), static_cast<size_t>(result_length)};
    while (at > first) {
        unsigned digit = char_class(*--at);
        if (digit >= radix_limit) {
            if (digit == kClassBlank && (flags & kInBlanksZero) != 0) {
                digit = 0;
            } else if ((digit == kClassBlank && (flags & kInBlanksNull) != 0) ||
                       (digit == kClassTab && (flags & kInSkipTabs) != 0) ||
                       (digit == kClassUnderscore && (flags & kInSkipUnderscores) != 0)) {
                continue;
            } else {
                return kCvtInvalidCharacter;
            }
        }
        if (!sink.add(digit, shift)) return kCvtInputOverflow;
    }
    return sink.finish() ? kCvtSuccess : kCvtInputOverflow;
}

}  // namespace tvkrmd::cvt

TVKRMD_API uint32_t cvt_data_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix,
                                     int32_t min_digits, char *field) {
    return tvkrmd::cvt::data_to_text(data, width, data_length, radix, min_digits, field);
}

TVKRMD_API uint32_t cvt_data64_to_text(const void *data, int32_t width, int32_t data_length, int32_t radix,
                                       int32_t min_digits, char *field) {
    return tvkrmd::cvt::data_to_text(data, width, data_length, radix, min_digits, field);
}

TVKRMD_API uint32_t cvt_text_to_data(const char *text, int32_t length, int32_t result_length, int32_t radix,
                                     uint32_t flags, void *result) {
    return tvkrmd::cvt::text_to_data(text, length, result_length, radix, flags, result);
}

TVKRMD_API uint32_t cvt_text_to_data64(const char *text, int32_t length, int32_t result_length, int32_t radix,
                                       uint32_t flags, void *result) {
    return cvt_text_to_data(text, length, result_length, radix, flags, result);
}
