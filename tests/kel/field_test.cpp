// Bit fields of the string kernel, by the worked values and against a
// bit-by-bit reference; inserts leave every other bit as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tvkrmd/kel.h"

namespace {

bool bit_at(const unsigned char *p, int k) { return (p[k >> 3] >> (k & 7)) & 1; }

uint32_t naive_field(const unsigned char *p, int offset, int length) {
    uint32_t v = 0;
    for (int i = 0; i < length; ++i) v |= static_cast<uint32_t>(bit_at(p, offset + i)) << i;
    return v;
}

TEST(KelField, WorkedValues) {
    const unsigned char a[] = {0x00, 0x00, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(_KelFieldExtractSigned(a, 30, 4), 7);
    EXPECT_EQ(_KelFieldExtractSigned(a, 30, 3), -1);
    const unsigned char b[] = {0xFF, 0x00};
    EXPECT_EQ(_KelFieldExtractUnsigned(b, 4, 8), 0x0Fu);
    EXPECT_EQ(_KelFieldExtractUnsigned(b, 4, 0), 0u);
    const unsigned char c[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(_KelFieldExtractUnsigned(c, 0, 32), 0x12345678u);
    EXPECT_EQ(_KelFieldExtractSigned(c, 8, 32), static_cast<int32_t>(0xFF123456u));
}

TEST(KelField, ExtractAndInsertMatchTheBitReference) {
    std::mt19937 random(4);
    for (int trial = 0; trial < 20000; ++trial) {
        unsigned char data[16];
        for (auto &b : data) b = static_cast<unsigned char>(random());
        int length = static_cast<int>(random() % 33);
        int offset = static_cast<int>(random() % (16 * 8 - 32 - 24));
        // The base is any byte, aligned or not; the offset may pass several words.
        const unsigned char *base = data + (trial % 4);
        uint32_t expected = naive_field(base, offset, length);
        ASSERT_EQ(_KelFieldExtractUnsigned(base, offset, length), expected) << offset << "," << length;
        int32_t sign_extended = length == 0 ? 0
                                : length == 32 ? static_cast<int32_t>(expected)
                                : static_cast<int32_t>(expected << (32 - length)) >> (32 - length);
        ASSERT_EQ(_KelFieldExtractSigned(base, offset, length), sign_extended);

        unsigned char before[16];
        std::memcpy(before, data, sizeof data);
        uint32_t value = static_cast<uint32_t>(random());
        _KelFieldInsert(data + (trial % 4), offset, length, value);
        for (int k = 0; k < 16 * 8; ++k) {
            int rel = k - (trial % 4) * 8 - offset;
            bool expected_bit = rel >= 0 && rel < length ? (value >> rel) & 1 : bit_at(before, k);
            ASSERT_EQ(bit_at(data, k), expected_bit) << "bit " << k << " offset " << offset << " length " << length;
        }
    }
}

TEST(KelField, TouchesOnlyTheBytesOfTheField) {
    // A field inside one byte of a one-byte object: the aligned word around it
    // is not the caller's, and AddressSanitizer would see a wider access.
    unsigned char *one = new unsigned char[1]{0x00};
    _KelFieldInsert(one, 2, 3, 0x7);
    EXPECT_EQ(*one, 0x1C);
    EXPECT_EQ(_KelFieldExtractUnsigned(one, 2, 3), 7u);
    delete[] one;
}

}  // namespace
