// Builds the two streams of one statement call the way compiled code lays
// them out, so that a C++ program can call the statement entries without
// writing descriptor bytes by hand (docs/binary-interface.md describes the
// streams):
//
//   - the descriptor stream: two bytes per I/O item (type code, item class),
//     four per OPEN/CLOSE/INQUIRE keyword (type code, item class, keyword
//     code, 0), ended by TVKRMD_TYPE_END_LIST and padded to four bytes;
//   - the argument stream: 32-bit words; a value in line takes 1, 2 or 4
//     words, an address takes one word per 32 bits of a pointer (two on a
//     64-bit host, low half first).
//
// A builder also holds the statement block of its call. Example, WRITE (10,
// '(I4, F10.4)') N, X:
//
//     tvkrmd::CallBuilder w;
//     w.ref(&n).ref(&x).end();
//     const tvkrmd_format_text fmt = tvkrmd::format_text("(I4, F10.4)");
//     for_write_seq_fmt(w.sb, 10, TVKRMD_CTL_RUNTIME_FORMAT, w.d(), w.a(), &fmt);
//
// The builder keeps addresses, not copies: every variable, text and format
// it names must outlive the call.
#pragma once
#include <complex>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "tvkrmd/abi.h"
#include "tvkrmd/io_codes.h"

namespace tvkrmd {

// Argument words one address takes on this host.
inline constexpr int kAddressWords = static_cast<int>(sizeof(void *) / sizeof(uint32_t));

// The type code of a C++ scalar type (0 for a type that has none).
template <typename T>
constexpr int type_code_of() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, int8_t>) return TVKRMD_TYPE_INT1;
    else if constexpr (std::is_same_v<U, uint8_t>) return TVKRMD_TYPE_UINT1;
    else if constexpr (std::is_same_v<U, int16_t>) return TVKRMD_TYPE_INT2;
    else if constexpr (std::is_same_v<U, uint16_t>) return TVKRMD_TYPE_UINT2;
    else if constexpr (std::is_same_v<U, int32_t>) return TVKRMD_TYPE_INT4;
    else if constexpr (std::is_same_v<U, uint32_t>) return TVKRMD_TYPE_UINT4;
    else if constexpr (std::is_same_v<U, int64_t>) return TVKRMD_TYPE_INT8;
    else if constexpr (std::is_same_v<U, uint64_t>) return TVKRMD_TYPE_UINT8;
    else if constexpr (std::is_same_v<U, float>) return TVKRMD_TYPE_REAL4;
    else if constexpr (std::is_same_v<U, double>) return TVKRMD_TYPE_REAL8;
    else if constexpr (std::is_same_v<U, std::complex<float>>) return TVKRMD_TYPE_COMPLEX8;
    else if constexpr (std::is_same_v<U, std::complex<double>>) return TVKRMD_TYPE_COMPLEX16;
    else return 0;
}

// The text block of a run-time format (control-word bit
// TVKRMD_CTL_RUNTIME_FORMAT).
inline tvkrmd_format_text format_text(const char *text) {
    return {static_cast<int32_t>(std::strlen(text)), 0, text};
}

struct CallBuilder {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;
    // The statement block of the call (tvkrmd_stmt_block), zero before it.
    uintptr_t sb[3] = {0, 0, 0};

    // ------------------------------------------------------ raw pieces --

    // The two descriptor bytes of one item.
    CallBuilder &item(int type, int item_class) {
        desc.push_back(static_cast<signed char>(type));
        desc.push_back(static_cast<signed char>(item_class));
        return *this;
    }
    // The four descriptor bytes of one keyword.
    CallBuilder &keyword(int b0, int b1, int b2, int b3) {
        for (int b : {b0, b1, b2, b3}) desc.push_back(static_cast<signed char>(b));
        return *this;
    }
    // One argument word.
    CallBuilder &word(uint32_t w) {
        args.push_back(w);
        return *this;
    }
    // A value in line: its bytes in 1, 2 or 4 words (the last one zero-padded).
    CallBuilder &words(const void *value, size_t bytes) {
        const size_t n = (bytes + 3) / 4;
        const size_t at = args.size();
        args.resize(at + n, 0);
        std::memcpy(args.data() + at, value, bytes);
        return *this;
    }
    // An address: kAddressWords words, low half first.
    CallBuilder &addr(const void *p) {
        const auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        args.push_back(static_cast<uint32_t>(v));
        if constexpr (kAddressWords == 2) args.push_back(static_cast<uint32_t>(v >> 32));
        return *this;
    }
    // The words of a CHARACTER value: its length, then its address.
    CallBuilder &text(const char *s, uint32_t len) { return word(len).addr(s); }

    // ------------------------------------------------------ I/O items --

    // One dimension of a section, as the argument words carry it.
    struct Dim {
        int32_t lower;
        int32_t upper;
        int32_t stride;  // bytes
    };

    // TVKRMD_ITEM_VALUE: the value in line.
    template <typename T>
    CallBuilder &value(int type, const T &v) {
        return item(type, TVKRMD_ITEM_VALUE).words(&v, sizeof v);
    }
    template <typename T>
    CallBuilder &value(const T &v) {
        static_assert(type_code_of<T>() != 0, "no type code for this type: give one");
        return value(type_code_of<T>(), v);
    }
    // TVKRMD_ITEM_REF: a scalar by address (the variable of a READ).
    CallBuilder &ref(int type, const void *p) { return item(type, TVKRMD_ITEM_REF).addr(p); }
    template <typename T>
    CallBuilder &ref(const T *p) {
        static_assert(type_code_of<T>() != 0, "no type code for this type: give one");
        return ref(type_code_of<T>(), p);
    }
    // TVKRMD_ITEM_CHAR_REF: a CHARACTER scalar of `len` characters.
    CallBuilder &chars(const char *s, int32_t len) {
        return item(TVKRMD_TYPE_CHARACTER, TVKRMD_ITEM_CHAR_REF).word(static_cast<uint32_t>(len)).addr(s);
    }
    CallBuilder &chars(const char *s) { return chars(s, static_cast<int32_t>(std::strlen(s))); }
    // TVKRMD_ITEM_ARRAY: a contiguous array of `byte_length` bytes.
    CallBuilder &array(int type, const void *p, int32_t byte_length) {
        return item(type, TVKRMD_ITEM_ARRAY).word(static_cast<uint32_t>(byte_length)).addr(p);
    }
    template <typename T>
    CallBuilder &array(const T *p, int32_t count) {
        static_assert(type_code_of<T>() != 0, "no type code for this type: give one");
        return array(type_code_of<T>(), p, static_cast<int32_t>(count * static_cast<int32_t>(sizeof(T))));
    }
    // TVKRMD_ITEM_CHAR_ARRAY: a contiguous CHARACTER array.
    CallBuilder &char_array(const char *p, int32_t byte_length, int32_t elem_length) {
        return item(TVKRMD_TYPE_CHARACTER, TVKRMD_ITEM_CHAR_ARRAY)
            .word(static_cast<uint32_t>(byte_length))
            .addr(p)
            .word(static_cast<uint32_t>(elem_length));
    }
    // TVKRMD_ITEM_SECTION: a section; its rank is the number of dimensions.
    CallBuilder &section(int type, const void *base, std::initializer_list<Dim> dims) {
        item(type, TVKRMD_ITEM_SECTION).word(static_cast<uint32_t>(dims.size())).addr(base);
        return dimensions(dims);
    }
    // TVKRMD_ITEM_CHAR_SECTION: a CHARACTER section.
    CallBuilder &char_section(const char *base, int32_t elem_length, std::initializer_list<Dim> dims) {
        item(TVKRMD_TYPE_CHARACTER, TVKRMD_ITEM_CHAR_SECTION)
            .word(static_cast<uint32_t>(dims.size()))
            .addr(base)
            .word(static_cast<uint32_t>(elem_length));
        return dimensions(dims);
    }
    CallBuilder &dimensions(std::initializer_list<Dim> dims) {
        for (const Dim &d : dims)
            word(static_cast<uint32_t>(d.lower)).word(static_cast<uint32_t>(d.upper)).word(static_cast<uint32_t>(d.stride));
        return *this;
    }

    // ----------------------------------- OPEN, CLOSE, INQUIRE keywords --

    // A keyword with a CHARACTER value (FILE='x', STATUS='OLD', or an
    // INQUIRE answer variable of `len` characters).
    CallBuilder &keyword_text(int code, const char *s, int32_t len) {
        return keyword(TVKRMD_TYPE_CHARACTER, TVKRMD_ITEM_CHAR_REF, code, 0).text(s, static_cast<uint32_t>(len));
    }
    CallBuilder &keyword_text(int code, const char *s) {
        return keyword_text(code, s, static_cast<int32_t>(std::strlen(s)));
    }
    // A keyword whose value is a variable: RECL=n for OPEN, EXIST=e (a
    // LOGICAL*4: TVKRMD_TYPE_LOGICAL4) or NUMBER=n for INQUIRE.
    CallBuilder &keyword_ref(int code, int type, const void *p) {
        return keyword(type, TVKRMD_ITEM_REF, code, 0).addr(p);
    }
    CallBuilder &keyword_ref(int code, const int32_t *p) { return keyword_ref(code, TVKRMD_TYPE_INT4, p); }

    // ---------------------------------------------------------- ends --

    // The end of the whole list, padded to four bytes.
    CallBuilder &end() {
        item(TVKRMD_TYPE_END_LIST, 0);
        while (desc.size() % 4) desc.push_back(0);
        return *this;
    }
    // The end of this call's part of a list that continues in _xmit calls.
    CallBuilder &more() { return item(TVKRMD_TYPE_END_CALL, 0); }

    // The streams, as the entries take them.
    const signed char *d() const { return desc.data(); }
    const uint32_t *a() const { return args.empty() ? nullptr : args.data(); }
};

}  // namespace tvkrmd
