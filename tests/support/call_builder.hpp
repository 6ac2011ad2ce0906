// Builds the descriptor and argument streams of one statement call the way
// compiled code lays them out: two descriptor bytes per item (four per
// OPEN/CLOSE/INQUIRE keyword), a stream of 32-bit argument words in which an
// address takes one word on a 32-bit target and two (low half first) on a
// 64-bit host.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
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
        // One word per address on a 32-bit target, two (low first) on a 64-bit host.
        auto v = reinterpret_cast<uintptr_t>(p);
        return words(&v, sizeof v);
    }
    // A CHARACTER item: its length word, then its address.
    CallBuilder &text(const char *s, uint32_t len) { return word(len).addr(s); }

    // Typed items, one helper per item class. `type` is the type code.
    // One dimension of a section as the argument words carry it.
    struct Dim {
        int32_t lower;
        int32_t upper;
        int32_t stride;  // bytes
    };
    // Class 1: the value in line (1, 2 or 4 words).
    template <typename T>
    CallBuilder &value(int type, const T &v) {
        return item(type, 1).words(&v, sizeof v);
    }
    // Class 3: a scalar by address.
    CallBuilder &ref(int type, const void *p) { return item(type, 3).addr(p); }
    // Class 4: a CHARACTER scalar.
    CallBuilder &chars(const char *s, int32_t len) {
        return item(56, 4).word(static_cast<uint32_t>(len)).addr(s);
    }
    CallBuilder &chars(const char *s) { return chars(s, static_cast<int32_t>(std::strlen(s))); }
    // Class 5: a contiguous array of `byte_length` bytes.
    CallBuilder &array(int type, const void *p, int32_t byte_length) {
        return item(type, 5).word(static_cast<uint32_t>(byte_length)).addr(p);
    }
    // Class 6: a contiguous CHARACTER array.
    CallBuilder &char_array(const char *p, int32_t byte_length, int32_t elem_length) {
        return item(56, 6).word(static_cast<uint32_t>(byte_length)).addr(p).word(static_cast<uint32_t>(elem_length));
    }
    // Class 7: a section; the rank is the number of dimensions given.
    CallBuilder &section(int type, const void *base, std::initializer_list<Dim> dims) {
        item(type, 7).word(static_cast<uint32_t>(dims.size())).addr(base);
        return dimensions(dims);
    }
    // Class 8: a CHARACTER section.
    CallBuilder &char_section(const char *base, int32_t elem_length, std::initializer_list<Dim> dims) {
        item(56, 8).word(static_cast<uint32_t>(dims.size())).addr(base).word(static_cast<uint32_t>(elem_length));
        return dimensions(dims);
    }
    CallBuilder &dimensions(std::initializer_list<Dim> dims) {
        for (const Dim &d : dims)
            word(static_cast<uint32_t>(d.lower)).word(static_cast<uint32_t>(d.upper)).word(static_cast<uint32_t>(d.stride));
        return *this;
    }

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
