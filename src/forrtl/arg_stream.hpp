// Reads of the argument stream (`const uint32_t *args`) of an I/O call.
//
// The stream is a run of 32-bit words with no alignment promised beyond
// that of a word: every read goes through memcpy. An address takes as many
// words as a pointer has (two on a 64-bit host, low half first; one on a
// 32-bit host). Every reader of an address, the general descriptor parser
// and the in-line fast paths alike, uses arg_address and steps by
// kAddressWords, so that the two hosts differ in this header alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tvkrmd::rtl {

// Words of the argument stream one address takes.
inline constexpr int kAddressWords = static_cast<int>(sizeof(void *) / sizeof(uint32_t));
static_assert(kAddressWords * sizeof(uint32_t) == sizeof(void *), "an address is a whole number of words");
static_assert(kAddressWords == 1 || kAddressWords == 2, "addresses of one or two words");

// A byte offset or size in a layout as it arrives from compiled code: the
// first with one-word (4-byte) addresses, as on a 32-bit target, the second
// with two-word (8-byte) addresses. The caller-owned layouts assert their
// fields with it, so that both columns are written out and checked.
constexpr size_t layout_bytes(size_t with_4_byte_addresses, size_t with_8_byte_addresses) {
    return kAddressWords == 1 ? with_4_byte_addresses : with_8_byte_addresses;
}

// The address at `at`.
inline char *arg_address(const uint32_t *at) {
    if constexpr (kAddressWords == 2) {
        uint32_t half[2];
        std::memcpy(half, at, sizeof half);
        const uint64_t value = static_cast<uint64_t>(half[0]) | (static_cast<uint64_t>(half[1]) << 32);
        return reinterpret_cast<char *>(static_cast<uintptr_t>(value));
    } else {
        uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return reinterpret_cast<char *>(static_cast<uintptr_t>(word));
    }
}

// The signed word at `at` (lengths, ranks, bounds, strides).
inline int32_t arg_int32(const uint32_t *at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace tvkrmd::rtl
