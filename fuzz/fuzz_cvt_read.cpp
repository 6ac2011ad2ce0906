// Every text-to-value reader on random fields: random lengths (the field
// lies in storage of exactly that length), scale factors, implied digits,
// radixes, result lengths and flags, including flags the readers refuse.
#include <cstdint>
#include <cstring>

#include "fuzz_input.hpp"
#include "tvkrmd/cvt_ieee.h"
#include "tvkrmd/cvt_integer.h"

using tvkrmd::fuzz::ExactCopy;
using tvkrmd::fuzz::Input;

namespace {

// The result lands in the middle of guard bytes: a reader stores its result
// and nothing around it.
struct Guarded {
    static constexpr int kGuard = 16;
    unsigned char bytes[kGuard + 32 + kGuard];
    Guarded() { std::memset(bytes, 0xA5, sizeof bytes); }
    void *at() { return bytes + kGuard; }
    void check(int32_t used) const {
        for (int i = 0; i < kGuard; ++i)
            if (bytes[i] != 0xA5) tvkrmd::fuzz::finding("a reader stored before its result");
        for (size_t i = size_t(kGuard + used); i < sizeof bytes; ++i)
            if (bytes[i] != 0xA5) tvkrmd::fuzz::finding("a reader stored past its result");
    }
};

void read_all_forms(uint8_t which, uint32_t flags, int32_t scale, int32_t digits, int32_t radix, int32_t result_length,
                    const ExactCopy &field) {
    const char *t = field.data();
    const int32_t n = field.length();
    Guarded g;
    int32_t used = 0;
    switch (which % 10) {
        case 0: cvt_text_to_integer(t, n, flags, static_cast<int32_t *>(g.at())), used = 4; break;
        case 1: cvt_text_to_integer64(t, n, flags, static_cast<int64_t *>(g.at())), used = 8; break;
        case 2: cvt_text_to_unsigned(t, n, radix, flags, static_cast<uint32_t *>(g.at())), used = 4; break;
        case 3: cvt_text_to_unsigned64(t, n, radix, flags, static_cast<uint64_t *>(g.at())), used = 8; break;
        case 4: cvt_text_to_boolean(t, n, flags, static_cast<int32_t *>(g.at())), used = 4; break;
        case 5: cvt_text_to_boolean64(t, n, flags, static_cast<int64_t *>(g.at())), used = 8; break;
        case 6:
            cvt_text_to_data(t, n, result_length, radix, flags, g.at());
            used = result_length > 0 ? result_length : 0;
            break;
        case 7:
            cvt_text_to_data64(t, n, result_length, radix, flags, g.at());
            used = result_length > 0 ? result_length : 0;
            break;
        case 8: cvt_text_to_ieee_s(t, n, scale, digits, flags, static_cast<float *>(g.at())), used = 4; break;
        case 9: cvt_text_to_ieee_t(t, n, scale, digits, flags, static_cast<double *>(g.at())), used = 8; break;
    }
    g.check(used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    const uint8_t which = in.byte();
    // Mostly the flags the readers know, now and then any word at all.
    uint32_t flags = in.u32();
    if (in.byte() & 1) flags &= 0x4000FFFFu;
    const int32_t scale = int32_t(int8_t(in.byte())) * (in.byte() & 1 ? 1 : 1000);
    const int32_t digits = in.range(-2, 40);
    const int32_t radix = in.range(0, 17);
    const int32_t result_length = in.range(-1, 32);
    ExactCopy field(in.rest());
    read_all_forms(which, flags, scale, digits, radix, result_length, field);
    return 0;
}
