// The bit intrinsics against a bit-by-bit reference: every position, length,
// shift and size of INTEGER*2 and INTEGER*4 over a set of value patterns,
// the INTEGER*2 objects passed to the INTEGER*4 entries, MVBITS across word
// boundaries, and the errors of the ISHFTC routine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/child_process.hpp"
#include "tvkrmd/bits.h"

namespace {

using tvkrmd::test::ChildOptions;
using tvkrmd::test::run_in_child;

// A word as its bits, bit 0 first.
using BitVector = std::array<int, 32>;

// Bit k is the quotient by 2^k, modulo 2. For w = 6, k = 1 gives 6 / 2 = 3 and 3 % 2 = 1, while k
// = 0 gives 0.
BitVector to_bits(uint32_t w) {
    BitVector b{};
    for (int k = 0; k < 32; ++k) b[k] = int((w / (uint64_t(1) << k)) % 2);
    return b;
}
// Bits from width upward are dropped, so a 16-bit result has a zero upper half.
uint32_t from_bits(const BitVector &b, int width) {
    uint64_t w = 0;
    for (int k = 0; k < width; ++k) w += uint64_t(b[k]) << k;
    return uint32_t(w);
}

// The references, on width-bit words held in uint32 (upper bits 0).
uint32_t ref_ibits(uint32_t i, int pos, int len, int width) {
    // A field that does not fit returns the value unchanged, not 0: position 30 with length 3 ends
    // at 33, past 32. Length 0 at a legal position does fit and gives 0.
    if (pos < 0 || len < 0 || pos >= width || pos + len > width) return i;
    BitVector in = to_bits(i), out{};
    // Moves the field down to bit 0 and leaves zeros above it. For 0xF0 with pos 4 and len 4, bits
    // 4 to 7 land in bits 0 to 3 and give 15.
    for (int k = 0; k < len; ++k) out[k] = in[pos + k];
    return from_bits(out, width);
}
uint32_t ref_set(uint32_t i, int pos, int width, int value) {
    // Unlike ref_ibits, a position outside the word gives 0 and loses the value: setting bit 32 of
    // 7 gives 0.
    if (pos < 0 || pos >= width) return 0;
    BitVector b = to_bits(i);
    b[pos] = value;
    return from_bits(b, width);
}
// The range checks come first, so the array is not indexed with a bad position.
bool ref_test(uint32_t i, int pos, int width) { return pos >= 0 && pos < width && to_bits(i)[pos] == 1; }
uint32_t ref_shift(uint32_t i, int shift, int width) {
    // The shift is widened before it is negated because the smallest int has no positive
    // counterpart. After this line its magnitude is below width, so k - shift cannot overflow.
    if (shift >= width || -int64_t(shift) >= width) return 0;
    BitVector in = to_bits(i), out{};
    for (int k = 0; k < width; ++k) {
        // A positive shift moves bits up. With shift 1, bit 0 would come from -1 and becomes 0;
        // with shift -1 the top bit would come from width and becomes 0, so the sign is not
        // propagated.
        int from = k - shift;
        out[k] = from >= 0 && from < width ? in[from] : 0;
    }
    return from_bits(out, width);
}
uint32_t ref_rotate(uint32_t i, int shift, int size, int width) {
    // An illegal size returns the value as it is, but a shift larger than size is not refused; it
    // wraps in the loop below.
    if (shift == 0 || shift == size || size < 1 || size > width) return i;
    BitVector in = to_bits(i), out = in;
    // The remainder of a negative number is negative in C++, hence the added size and second
    // remainder. With shift 1, size 3 and k = 0, -1 % 3 is -1, plus 3 is 2, so bit 0 comes from
    // bit 2. Bits at size and above keep their copy from in.
    for (int k = 0; k < size; ++k) out[k] = in[(((k - shift) % size) + size) % size];
    return from_bits(out, width);
}

// Beside the uniform and mixed patterns, 0x80000001 sets both end bits of the long word, and
// 0x00018000 sets bits 15 and 16, one on each side of the INTEGER*2 boundary.
const uint32_t kPatterns[] = {0u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu, 0x80000001u, 0x12345678u, 0xF0F00FF0u,
                              0x00018000u, 0xDEADBEEFu};

// Cuts patterns to INTEGER*2 and also masks the results of the 16-bit entries, so that a
// sign-extended upper half does not count as a difference.
uint32_t low16(uint32_t w) { return w & 0xFFFFu; }

TEST(BitIntrinsics, IbitsEveryPositionAndLength) {
    for (uint32_t v : kPatterns)
        for (int pos = -2; pos <= 34; ++pos)
            for (int len = -2; len <= 34; ++len) {
                // The entries take their arguments by address, so each value needs a variable of
                // the exact kind: INTEGER*4 here, INTEGER*2 for the 16-bit entry below.
                int32_t i4 = int32_t(v), p4 = pos, l4 = len;
                ASSERT_EQ(uint32_t(for_jibits(&i4, &p4, &l4)), ref_ibits(v, pos, len, 32)) << v << " " << pos << " " << len;
                int16_t i2 = int16_t(low16(v)), p2 = int16_t(pos), l2 = int16_t(len);
                ASSERT_EQ(low16(uint32_t(for_iibits(&i2, &p2, &l2))), ref_ibits(low16(v), pos, len, 16))
                    << v << " " << pos << " " << len;
            }
}

TEST(BitIntrinsics, SetClearAndTestEveryPosition) {
    for (uint32_t v : kPatterns)
        for (int pos = -3; pos <= 35; ++pos) {
            int32_t i4 = int32_t(v), p4 = pos;
            int16_t i2 = int16_t(low16(v)), p2 = int16_t(pos);
            ASSERT_EQ(uint32_t(for_jibset(&i4, &p4)), ref_set(v, pos, 32, 1)) << pos;
            ASSERT_EQ(uint32_t(for_jibclr(&i4, &p4)), ref_set(v, pos, 32, 0)) << pos;
            ASSERT_EQ(low16(uint32_t(for_iibset(&i2, &p2))), ref_set(low16(v), pos, 16, 1)) << pos;
            ASSERT_EQ(low16(uint32_t(for_iibclr(&i2, &p2))), ref_set(low16(v), pos, 16, 0)) << pos;
            // The two flavours of the test differ only in how true is represented: -1 here and 1
            // from the _msf entry. False is 0 in both.
            ASSERT_EQ(for_bjtest(&i4, &p4), ref_test(v, pos, 32) ? -1 : 0) << pos;
            ASSERT_EQ(for_bjtest_msf(&i4, &p4), ref_test(v, pos, 32) ? 1 : 0) << pos;
            ASSERT_EQ(for_bitest(&i2, &p2), ref_test(low16(v), pos, 16) ? -1 : 0) << pos;
            ASSERT_EQ(for_bitest_msf(&i2, &p2), ref_test(low16(v), pos, 16) ? 1 : 0) << pos;
        }
}

TEST(BitIntrinsics, ShiftEveryCount) {
    // The smallest int is written as a difference because 2147483648 does not fit an int. These
    // counts check that an entry does not simply reduce the shift modulo the word size.
    const int shifts_extra[] = {-2147483647 - 1, 2147483647, -100000, 100000};
    for (uint32_t v : kPatterns) {
        std::vector<int> shifts;
        for (int s = -40; s <= 40; ++s) shifts.push_back(s);
        for (int s : shifts_extra) shifts.push_back(s);
        for (int s : shifts) {
            int32_t i4 = int32_t(v), s4 = s;
            ASSERT_EQ(uint32_t(for_jishft(&i4, &s4)), ref_shift(v, s, 32)) << v << " " << s;
            // A count outside INTEGER*2 would change in the cast below, for example 100000 to
            // -31072, and entry and reference would then be given different shifts.
            if (s < -32768 || s > 32767) continue;
            int16_t i2 = int16_t(low16(v)), s2 = int16_t(s);
            ASSERT_EQ(low16(uint32_t(for_iishft(&i2, &s2))), ref_shift(low16(v), s, 16)) << v << " " << s;
        }
    }
}

TEST(BitIntrinsics, RotateEveryShiftAndSize) {
    // Shifts run beyond the size on purpose. With size 4, a shift of 5 must act like a shift of 1.
    for (uint32_t v : kPatterns)
        for (int size = -1; size <= 34; ++size)
            for (int s = -36; s <= 36; ++s) {
                int32_t i4 = int32_t(v), s4 = s, z4 = size;
                ASSERT_EQ(uint32_t(for_jishftc(&i4, &s4, &z4)), ref_rotate(v, s, size, 32)) << size << " " << s;
                int16_t i2 = int16_t(low16(v)), s2 = int16_t(s), z2 = int16_t(size);
                ASSERT_EQ(low16(uint32_t(for_iishftc(&i2, &s2, &z2))), ref_rotate(low16(v), s, size, 16))
                    << size << " " << s;
            }
}

// The general routine: every legal size and shift of the three kinds,
// against the field rotated one position at a time.
TEST(BitIntrinsics, GeneralIshftcEveryLegalShiftAndSize) {
    for (int kind : {8, 16, 32})
        for (uint32_t v : kPatterns)
            for (int size = 1; size <= kind; ++size)
                for (int s = -size; s <= size; ++s) {
                    // Shifting 1u by 32 is undefined, so the full word is handled separately.
                    uint32_t w = kind == 32 ? v : v & ((1u << kind) - 1u);
                    BitVector b = to_bits(w);
                    for (int step = 0; step < (s < 0 ? -s : s); ++step) {
                        // One step to the left: the top bit of the field is saved and goes to bit
                        // 0. The loop runs downward so that each bit is read before it is
                        // overwritten; the other direction runs upward for the same reason. Bits
                        // at size and above are not touched.
                        if (s > 0) {
                            int top = b[size - 1];
                            for (int k = size - 1; k > 0; --k) b[k] = b[k - 1];
                            b[0] = top;
                        } else {
                            int bottom = b[0];
                            for (int k = 0; k < size - 1; ++k) b[k] = b[k + 1];
                            b[size - 1] = bottom;
                        }
                    }
                    uint32_t expected = from_bits(b, kind);
                    // The routine returns an INTEGER*4, so a result of a smaller kind is
                    // sign-extended: with kind 8, 0x80 becomes 0xFFFFFF80, which is -128.
                    if (kind < 32 && (expected >> (kind - 1)) & 1u) expected |= ~((1u << kind) - 1u);
                    // The uncut pattern is passed, not w, so the routine itself has to ignore the
                    // bits above the kind.
                    int32_t value = int32_t(v), shift = s, sz = size, bits = kind;
                    ASSERT_EQ(uint32_t(ishftc(&value, &shift, &sz, &bits)), expected) << kind << " " << size << " " << s;
                }
}

TEST(BitIntrinsics, EdgeCasesOfTheEntries) {
    // These wrappers take values, so that constants can be given to entries that want addresses.
    auto jibits = [](int32_t i, int32_t p, int32_t l) { return for_jibits(&i, &p, &l); };
    auto jishft = [](int32_t i, int32_t s) { return for_jishft(&i, &s); };
    auto jishftc = [](int32_t i, int32_t s, int32_t z) { return for_jishftc(&i, &s, &z); };
    auto gen = [](int32_t v, int32_t s, int32_t z, int32_t b) { return ishftc(&v, &s, &z, &b); };
    EXPECT_EQ(jibits(-1, 1, 31), 0x7FFFFFFF);
    EXPECT_EQ(jibits(0xF0, 4, 4), 15);
    EXPECT_EQ(jibits(5, 30, 3), 5);
    EXPECT_EQ(jibits(-1, 0, 32), -1);
    EXPECT_EQ(jishft(-1, -1), 0x7FFFFFFF);
    EXPECT_EQ(jishft(1, 32), 0);
    int16_t m1 = -1, sm1 = -1;
    EXPECT_EQ(uint16_t(for_iishft(&m1, &sm1)), 0x7FFF);
    int32_t zero = 0, p31 = 31, seven = 7, p32 = 32, four = 4, two = 2;
    EXPECT_EQ(uint32_t(for_jibset(&zero, &p31)), 0x80000000u);
    EXPECT_EQ(for_jibset(&seven, &p32), 0);
    EXPECT_EQ(for_bjtest(&four, &two), -1);
    EXPECT_EQ(for_bjtest_msf(&four, &two), 1);
    EXPECT_EQ(jishftc(1, -1, 3), 4);
    // The only set bit is bit 4, just outside the field of bits 0 to 3, so it must stay in place.
    EXPECT_EQ(jishftc(0x10, 1, 4), 0x10);
    // Bit 7 leaves the field and returns as bit 0. In the next line bit 6 moves into bit 7, the
    // sign of an 8-bit value, and the result is -128.
    EXPECT_EQ(gen(0x80, 1, 8, 8), 1);
    EXPECT_EQ(gen(0x40, 1, 8, 8), -128);
}

// MVBITS as a copy between bit strings: the words of an array laid end to
// end, bit 0 of element 0 first.
void ref_mvbits(const std::vector<uint32_t> &from, int64_t fpos, int64_t len, std::vector<uint32_t> &to,
                int64_t tpos, int width, int64_t origin) {
    auto get = [&](const std::vector<uint32_t> &a, int64_t bit) {
        // origin is the index of the element passed as the argument, so negative positions reach
        // the words before it. With width 16 and origin 1, bit -1 becomes 15, the last bit of
        // element 0.
        int64_t b = bit + origin * width;
        return int((a[size_t(b / width)] >> (b % width)) & 1u);
    };
    // Source and target are separate vectors here, so the copying order does not matter. A
    // negative length copies nothing.
    for (int64_t k = 0; k < len; ++k) {
        int64_t b = tpos + k + origin * width;
        uint32_t &w = to[size_t(b / width)];
        uint32_t bit = 1u << (b % width);
        w = get(from, fpos + k) ? (w | bit) : (w & ~bit);
    }
}

TEST(BitIntrinsics, MvbitsEveryPlacementAcrossWords) {
    // Element 1 of three is the argument, so positions from -width up reach
    // the element before it.
    for (int width : {16, 32})
        for (int fpos = -width; fpos < 2 * width; fpos += 3)
            for (int tpos = -width; tpos < 2 * width; tpos += 5)
                for (int len = -1; len <= width + 4; ++len) {
                    // The argument is element 1 of three, so 2 * width bits remain from its start;
                    // a longer field would leave the array.
                    if (fpos + len > 2 * width || tpos + len > 2 * width) continue;
                    std::vector<uint32_t> from = {0x9ABC1234u, 0x0F0FA5A5u, 0x13579BDFu};
                    std::vector<uint32_t> to = {0x11111111u, 0x22222222u, 0x44444444u};
                    // The expected words are compared with uint16_t values below, so their upper
                    // halves must be zero.
                    if (width == 16)
                        for (auto *v : {&from, &to})
                            for (auto &w : *v) w &= 0xFFFFu;
                    std::vector<uint32_t> expected = to;
                    ref_mvbits(from, fpos, len, expected, tpos, width, 1);
                    if (width == 32) {
                        int32_t f[3], t[3];
                        for (int i = 0; i < 3; ++i) f[i] = int32_t(from[i]), t[i] = int32_t(to[i]);
                        int32_t fp = fpos, ln = len, tp = tpos;
                        for_jmvbits(&f[1], &fp, &ln, &t[1], &tp);
                        // All three words are compared, which also catches a write outside the
                        // target field.
                        for (int i = 0; i < 3; ++i) ASSERT_EQ(uint32_t(t[i]), expected[i]) << fpos << " " << tpos << " " << len;
                    } else {
                        int16_t f[3], t[3];
                        for (int i = 0; i < 3; ++i) f[i] = int16_t(from[i]), t[i] = int16_t(to[i]);
                        int16_t fp = int16_t(fpos), ln = int16_t(len), tp = int16_t(tpos);
                        for_imvbits(&f[1], &fp, &ln, &t[1], &tp);
                        for (int i = 0; i < 3; ++i) ASSERT_EQ(uint16_t(t[i]), expected[i]) << fpos << " " << tpos << " " << len;
                    }
                }
}

// An INTEGER*2 passed to an INTEGER*4 entry at an address that is not a
// multiple of four: the two bytes after it belong to someone else. The
// object is the last two bytes of a four-byte block (under the address
// sanitizer any read beyond it is caught) and, in the plain build, is
// followed by guard bytes that must neither leak into results nor change.
struct TwoByteObject {
    // The object owns this block and is built in place, not copied, because two destructors would
    // otherwise free the same memory.
    unsigned char *block;
    // malloc returns memory aligned for at least four bytes, so an offset of 2 is not a multiple
    // of four.
    int32_t *address() { return reinterpret_cast<int32_t *>(block + 2); }
    explicit TwoByteObject(int16_t v) {
        block = static_cast<unsigned char *>(std::malloc(4));
        std::memcpy(block + 2, &v, 2);
    }
    ~TwoByteObject() { std::free(block); }
};

TEST(BitIntrinsics, IntegerTwoObjectsAtUnalignedAddressesStayWithinTwoBytes) {
    for (int pos = 0; pos < 16; ++pos)
        for (int len = 0; pos + len <= 16; ++len) {
            TwoByteObject obj(int16_t(0xB6D3));
            int32_t p = pos, l = len;
            // Each field ends at bit 15 or below, so the expected value depends only on the
            // object's two bytes; the upper half of 0xFFFFB6D3 never enters it.
            EXPECT_EQ(for_jibits(obj.address(), &p, &l), ref_ibits(0xFFFFB6D3u, pos, len, 32));
        }
    for (int pos = 0; pos < 16; ++pos) {
        TwoByteObject obj(int16_t(0x0101));
        int32_t p = pos;
        // The full 32-bit result is compared. Setting bit 15 must give 0x00008101, with neither
        // neighbouring bytes nor a copied sign in the upper half.
        EXPECT_EQ(uint32_t(for_jibset(obj.address(), &p)), ref_set(0x0101u, pos, 32, 1));
        EXPECT_EQ(uint32_t(for_jibclr(obj.address(), &p)), ref_set(0x0101u, pos, 32, 0));
        EXPECT_EQ(for_bjtest(obj.address(), &p), ref_test(0x0101u, pos, 32) ? -1 : 0);
    }
    for (int size = 1; size <= 16; ++size) {
        TwoByteObject obj(int16_t(0x1234));
        int32_t s = 1, z = size;
        // With size 5 the field of 0x1234 is 10100, which rotates to 01001, and the result is
        // 0x1229.
        EXPECT_EQ(uint32_t(for_jishftc(obj.address(), &s, &z)), ref_rotate(0x1234u, 1, size, 32));
    }
    // MVBITS into the object with topos + len = 16 writes only its two bytes.
    for (int topos = 0; topos < 16; ++topos) {
        // The object 0x1234 lies at offset 2, low byte first, and the two 0xEE bytes right behind
        // it are the guard.
        unsigned char buffer[8] = {0, 0, 0x34, 0x12, 0xEE, 0xEE, 0, 0};
        int32_t from = -1, fp = 0, len = 16 - topos, tp = topos;
        for_jmvbits(&from, &fp, &len, reinterpret_cast<int32_t *>(buffer + 2), &tp);
        uint16_t got;
        std::memcpy(&got, buffer + 2, 2);
        // The copied ones fill the object from topos up to bit 15: with topos 8, 0x1234 becomes
        // 0xFF34.
        EXPECT_EQ(got, uint16_t(0x1234u | (0xFFFFu << topos))) << topos;
        EXPECT_EQ(buffer[4], 0xEE);
        EXPECT_EQ(buffer[5], 0xEE);
    }
}

TEST(BitIntrinsics, IshftcArgumentErrorsAreSevere) {
    struct Case {
        int32_t value, shift, size, bits;
        std::string err;
        int number;
    } cases[] = {
        {1, 1, 33, 32, "forrtl: severe (712): SIZE argument (33) to ISHFTC intrinsic out of range\r\n", 712},
        {1, 1, 0, 16, "forrtl: severe (712): SIZE argument (0) to ISHFTC intrinsic out of range\r\n", 712},
        {1, 5, 4, 32, "forrtl: severe (713): SHIFT argument (5) to ISHFTC intrinsic out of range\r\n", 713},
        {1, -9, 8, 8, "forrtl: severe (713): SHIFT argument (-9) to ISHFTC intrinsic out of range\r\n", 713},
    };
    ChildOptions o;
    o.unset_env = {"FORT0", "f77_dump_flag", "tarvikfort_dump_flag", "FOR_GENERATE_DEBUG_EXCEPTION"};
    for (auto &c : cases) {
        auto r = run_in_child([&] { ishftc(&c.value, &c.shift, &c.size, &c.bits); }, o);
        EXPECT_EQ(r.err, c.err);
        // An exit status keeps only the low eight bits of the error number, so 712 shows as 200
        // and 713 as 201.
        EXPECT_EQ(r.exit_code, c.number & 0xFF);
    }
}

}  // namespace
