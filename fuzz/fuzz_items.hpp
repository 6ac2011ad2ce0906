// A mixed I/O list for the transfer targets: the input picks up to twelve
// items, in any order, from scalars of every type class, a small INTEGER
// array and a CHARACTER array. Each item lives in storage of exactly its
// size, so that a transfer writing past an item is caught.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "support/call_builder.hpp"

namespace tvkrmd::fuzz {

struct ItemKind {
    int type;      // type code
    int32_t size;  // bytes of one element
    int32_t count; // elements (1: a scalar)
};

inline constexpr ItemKind kItemKinds[] = {
    {5, 1, 1},  {7, 2, 1},   {9, 4, 1},   {11, 8, 1}, {6, 1, 1},  {12, 8, 1},  {14, 1, 1}, {16, 4, 1},
    {17, 8, 1}, {26, 4, 1},  {48, 8, 1},  {50, 16, 1}, {28, 8, 1}, {40, 16, 1}, {56, 7, 1}, {56, 1, 1},
    {9, 4, 3},  {56, 5, 2},  {48, 8, 2},  {25, 4, 1}, {45, 8, 1},
};
inline constexpr int kItemKindCount = int(sizeof kItemKinds / sizeof kItemKinds[0]);

struct ItemList {
    std::vector<std::unique_ptr<unsigned char[]>> storage;

    // Takes a count and that many kind bytes from the input and appends the
    // items to the call (without the terminator).
    void add(Input &in, test::CallBuilder &call) {
        const int n = in.range(0, 12);
        for (int i = 0; i < n; ++i) {
            const ItemKind &k = kItemKinds[in.byte() % kItemKindCount];
            const int32_t bytes = k.size * k.count;
            storage.emplace_back(new unsigned char[size_t(bytes)]);
            unsigned char *p = storage.back().get();
            in.bytes(p, size_t(bytes));  // values to write come from the input too
            if (k.type == 56 && k.count == 1)
                call.chars(reinterpret_cast<char *>(p), k.size);
            else if (k.type == 56)
                call.char_array(reinterpret_cast<char *>(p), bytes, k.size);
            else if (k.count == 1)
                call.ref(k.type, p);
            else
                call.array(k.type, p, bytes);
        }
    }
};

// The records of an internal file: `count` elements of `length` bytes, in
// one block of exactly that size.
struct InternalFile {
    int32_t length;
    int32_t count;
    std::unique_ptr<char[]> bytes;
    InternalFile(int32_t len, int32_t n, const std::string &text = "")
        : length(len), count(n), bytes(new char[size_t(len) * size_t(n) + 1]) {
        const size_t total = size_t(len) * size_t(n);
        for (size_t i = 0; i < total; ++i) bytes[i] = i < text.size() ? text[i] : ' ';
    }
    // The internal file as the first item of the statement.
    void add(test::CallBuilder &call) const {
        if (count == 1)
            call.chars(bytes.get(), length);
        else
            call.char_array(bytes.get(), length * count, length);
    }
};

// Records separated by line feeds laid out as the elements of an internal
// file (each blank-padded or cut to the element length).
inline std::string as_records(const std::string &text, int32_t length, int32_t count) {
    std::string out;
    size_t at = 0;
    for (int32_t r = 0; r < count; ++r) {
        size_t nl = text.find('\n', at);
        std::string rec = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        rec.resize(size_t(length), ' ');
        out += rec;
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
}

}  // namespace tvkrmd::fuzz
