// Conversion of unformatted data between memory and file form: byte order
// and the floating formats of other machines, one run of parts at a time.
// The routine is chosen once per item; the loops below only apply it.
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/unformatted.hpp"

namespace tvkrmd::rtl {
namespace {

namespace fx = cvt::foreign;

// The memory format class of a floating type code; -1 for the others.
int memory_class(int32_t type) {
    switch (type) {
    case kTypeZepF:
    case kTypeComplexZepF: return fx::kMemoryZepF;
    case kTypeZepD:
    case kTypeComplexZepD: return fx::kMemoryZepD;
    case kTypeZepG:
    case kTypeComplexZepG: return fx::kMemoryZepG;
    case 47: return fx::kMemoryZepH;
    case kTypeReal4:
    case kTypeComplex8:
    case kTypeComplex8Alt: return fx::kMemoryIeeeSingle;
    case kTypeReal8:
    case kTypeComplex16:
    case kTypeComplex16Alt: return fx::kMemoryIeeeDouble;
    default: return -1;
    }
}

void reverse_bytes(const char *from, char *to, uint32_t n) {
    switch (n) {
    case 2: {
        const uint16_t v = unf_load16(from);
        const uint16_t r = static_cast<uint16_t>((v >> 8) | (v << 8));
        std::memcpy(to, &r, 2);
        return;
    }
    case 4: unf_store32(to, __builtin_bswap32(unf_load32(from))); return;
    case 8: unf_store64(to, __builtin_bswap64(unf_load64(from))); return;
    default: {
        char tmp[16];
        for (uint32_t i = 0; i < n && i < sizeof tmp; ++i) tmp[i] = from[n - 1 - i];
        std::memcpy(to, tmp, n < sizeof tmp ? n : sizeof tmp);
    }
    }
}

// A failed floating conversion is reported and the transfer goes on.
void conversion_failed() { for__signal_error(kStatusFloatConversionFailed, 0); }

}  // namespace

UnfConversion for__unf_needs_convert(const IoItem &item, const Lub *lub, bool reading) {
    UnfConversion conv{nullptr, static_cast<uint32_t>(item.elem_length), false, false};
    if (!(lub->flags2 & f2::kConvert) || is_character_type(item.type_code)) return conv;
    const bool big_endian = (lub->flags2 & f2::kBigEndian) != 0;
    if (is_integral_type(item.type_code)) {
        conv.active = conv.reverse = big_endian && conv.part > 1;
        return conv;
    }
    const int cls = memory_class(item.type_code);
    if (cls >= 0) {
        conv.routine = reading ? fx::float_reader(lub->convert, cls) : fx::float_writer(lub->convert, cls);
        conv.reverse = big_endian && lub->convert == fx::kConvertNone;
    }
    // Types without a class (the 16-byte real) are moved unchanged.
    conv.active = conv.routine != nullptr || conv.reverse;
    return conv;
}

void for__unf_convert_out(const UnfConversion &conv, const char *from, char *to, uint64_t parts) {
    const uint32_t n = conv.part;
    if (!conv.routine) {
        if (!conv.reverse) {
            std::memcpy(to, from, size_t(parts) * n);
            return;
        }
        if (n == 8) {
            for (uint64_t i = 0; i < parts; ++i) unf_store64(to + 8 * i, __builtin_bswap64(unf_load64(from + 8 * i)));
        } else if (n == 4) {
            for (uint64_t i = 0; i < parts; ++i) unf_store32(to + 4 * i, __builtin_bswap32(unf_load32(from + 4 * i)));
        } else {
            for (uint64_t i = 0; i < parts; ++i) reverse_bytes(from + n * i, to + n * i, n);
        }
        return;
    }
    for (uint64_t i = 0; i < parts; ++i) {
        alignas(8) char source[16];
        alignas(8) char result[16] = {};
        std::memcpy(source, from + n * i, n);
        if (conv.routine(source, 0, result) != fx::kFloatNormal) conversion_failed();
        if (conv.reverse)
            reverse_bytes(result, to + n * i, n);
        else
            std::memcpy(to + n * i, result, n);
    }
}

void for__unf_convert_in(const UnfConversion &conv, char *data, uint64_t parts) {
    const uint32_t n = conv.part;
    if (!conv.routine) {
        if (conv.reverse) for__unf_convert_out(conv, data, data, parts);  // a swap in place is safe part by part
        return;
    }
    for (uint64_t i = 0; i < parts; ++i) {
        alignas(8) char source[16];
        alignas(8) char result[16] = {};
        char *at = data + n * i;
        if (conv.reverse)
            reverse_bytes(at, source, n);
        else
            std::memcpy(source, at, n);
        if (conv.routine(source, 0, result) != fx::kFloatNormal) conversion_failed();
        std::memcpy(at, result, n);
    }
}

}  // namespace tvkrmd::rtl
