// Splits a fuzzer's input into the parameters of one call: small integers
// taken from the front, the rest as text. Reading past the end yields zeros,
// so every input, however short, is a valid case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "portlib/vm.hpp"

// Run once by libFuzzer before the first input (each target is one source,
// so this header is included once per executable). A hostile size (a
// BLOCKSIZE of 2 GiB, a record length near the 32-bit limit) takes the
// library's out-of-memory path, as it would on a machine without the
// memory, instead of touching gigabytes under the sanitizers.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    tvkrmd::rtl::vm_limit_size(64u << 20);
    return 0;
}

namespace tvkrmd::fuzz {

struct Input {
    const uint8_t *data;
    size_t size;

    uint8_t byte() {
        if (size == 0) return 0;
        uint8_t b = *data++;
        --size;
        return b;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    // A value in [lo, hi], taken from one byte.
    int32_t range(int32_t lo, int32_t hi) { return lo + int32_t(byte() % uint32_t(hi - lo + 1)); }
    void bytes(void *out, size_t n) {
        auto *o = static_cast<uint8_t *>(out);
        for (size_t i = 0; i < n; ++i) o[i] = byte();
    }
    // The text up to the next NUL (consumed) or the end.
    std::string text_until_nul() {
        const void *nul = std::memchr(data, 0, size);
        size_t n = nul ? size_t(static_cast<const uint8_t *>(nul) - data) : size;
        std::string s(reinterpret_cast<const char *>(data), n);
        data += n;
        size -= n;
        if (nul) byte();
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(data), size);
        data += size;
        size = 0;
        return s;
    }
};

// A copy of `text` in storage of exactly its length, so that a read one
// byte past the field is caught by the address sanitizer.
struct ExactCopy {
    std::vector<char> storage;
    explicit ExactCopy(const std::string &text) : storage(text.begin(), text.end()) {}
    const char *data() const { return storage.empty() ? nullptr : storage.data(); }
    int32_t length() const { return int32_t(storage.size()); }
};

// Fails the run the way a sanitizer finding does: with a message and abort.
[[noreturn]] inline void finding(const char *what) {
    __builtin_printf("fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace tvkrmd::fuzz
