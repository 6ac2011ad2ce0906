// Builds the descriptor and argument streams of one statement call the way
// compiled code lays them out on a 64-bit host: two descriptor bytes per item
// (four per OPEN/CLOSE/INQUIRE keyword), a stream of 32-bit argument words in
// which an address takes two words (low half first).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tvkrmd::test {

struct CallBuilder {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;

    // Descriptor bytes of one I/O item.
    CallBuilder &item(int type, int flags) {
        desc.push_back(static_cast<signed char>(type));
        desc.push_back(static_cast<signed char>(flags));
        return *this;
    }
    // Descriptor bytes of one keyword (four bytes).
    CallBuilder &keyword(int b0, int b1, int b2, int b3) {
        for (int b : {b0, b1, b2, b3}) desc.push_back(static_cast<signed char>(b));
        return *this;
    }
    CallBuilder &word(uint32_t w) {
        args.push_back(w);
        return *this;
    }
    CallBuilder &words(const void *value, size_t bytes) {
        // A value passed in line takes 1, 2 or 4 words.
        size_t n = (bytes + 3) / 4;
        size_t at = args.size();
        args.resize(at + n, 0);
        std::memcpy(args.data() + at, value, bytes);
        return *this;
    }
    CallBuilder &addr(const void *p) {
        auto v = reinterpret_cast<uintptr_t>(p);
        args.push_back(static_cast<uint32_t>(v));
        args.push_back(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
        return *this;
    }
    // A CHARACTER item: its length word, then its address.
    CallBuilder &text(const char *s, uint32_t len) { return word(len).addr(s); }
    // End of the whole list (type 1), padded to four bytes.
    CallBuilder &end() {
        item(1, 0);
        while (desc.size() % 4) desc.push_back(0);
        return *this;
    }
    // End of this call's part of a list that continues in _xmit calls.
    CallBuilder &more() { return item(2, 0); }

    const signed char *d() const { return desc.data(); }
    const uint32_t *a() const { return args.empty() ? nullptr : args.data(); }
};

}  // namespace tvkrmd::test
