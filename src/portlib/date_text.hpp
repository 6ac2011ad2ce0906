// Digits and fields of the date and time texts, written without the C
// library's formatted output.
#pragma once
#include <cstdint>
#include <cstring>

namespace tvkrmd::portlib {

// `width` decimal digits of a value in 0..10^width-1 (the low digits of a
// larger one, as %02i would show only for values below 100).
inline char *put_digits(char *out, int64_t value, int width) {
    uint64_t v = static_cast<uint64_t>(value < 0 ? -value : value);
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return out + width;
}

// Copies the first min(length, count) characters of text into an argument
// of `length` characters and, when `pad` is set, blanks the rest of it.
inline void store_text(char *arg, int32_t length, const char *text, int32_t count, bool pad) {
    if (arg == nullptr || length <= 0) return;
    int32_t copied = length < count ? length : count;
    std::memcpy(arg, text, static_cast<size_t>(copied));
    if (pad && length > copied) std::memset(arg + copied, ' ', static_cast<size_t>(length - copied));
}

}  // namespace tvkrmd::portlib
