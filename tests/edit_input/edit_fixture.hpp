// A small fixture for driving input editing on one item part: the format
// state holds the descriptor, the field lives in a buffer of exactly its
// length (so the sanitizers catch a read past it), and the item sits between
// guard bytes that must survive every edit.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "forrtl/edit_input.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/fmt_interp.hpp"

namespace tvkrmd::test {

using rtl::FmtPart;
using rtl::FmtState;
namespace fc = rtl::fc;
namespace fmt = rtl::fmt;

inline constexpr status_t kInputConversion = severe(64);
inline constexpr status_t kTypeMismatch = severe(61);
inline constexpr status_t kInvalidArgument = severe(48);

// The descriptor as the interpreter leaves it in the format state.
struct Descriptor {
    uint8_t code;
    int32_t d = 0;
    int8_t scale = 0;
    uint32_t flags = fmt::kBN;  // a READ starts in BN mode unless BLANK='ZERO'
};

// Item storage with guards on both sides. Its bytes start out as kFill so
// that a stored zero is visible.
struct GuardedItem {
    static constexpr int kGuard = 16;
    static constexpr int kMax = 48;
    static constexpr uint8_t kGuardByte = 0xEE;
    static constexpr uint8_t kFill = 0xA5;

    alignas(16) uint8_t raw[kGuard + kMax + kGuard];
    int32_t type;
    int32_t length;

    GuardedItem(int32_t type_code, int32_t len) : type(type_code), length(len) {
        std::memset(raw, kGuardByte, sizeof raw);
        std::memset(raw + kGuard, kFill, static_cast<size_t>(len));
    }
    uint8_t *bytes() { return raw + kGuard; }
    const uint8_t *bytes() const { return raw + kGuard; }
    FmtPart part() { return FmtPart{bytes(), type, length}; }

    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i)
            if (raw[i] != kGuardByte) return false;
        for (int i = kGuard + length; i < static_cast<int>(sizeof raw); ++i)
            if (raw[i] != kGuardByte) return false;
        return true;
    }
    // The item's bytes as a number: sign-extended, or zero-extended when
    // `is_unsigned`.
    int64_t integer(bool is_unsigned = false) const {
        uint64_t v = 0;
        std::memcpy(&v, bytes(), static_cast<size_t>(length));
        if (!is_unsigned && length < 8 && (v >> (8 * length - 1)) & 1) v |= ~uint64_t{0} << (8 * length);
        return static_cast<int64_t>(v);
    }
    // The bytes in memory order as hex digits, lowest address first.
    std::string hex() const {
        static const char digits[] = "0123456789ABCDEF";
        std::string s;
        for (int i = 0; i < length; ++i) {
            s += digits[bytes()[i] >> 4];
            s += digits[bytes()[i] & 15];
        }
        return s;
    }
    std::string text() const { return std::string(reinterpret_cast<const char *>(bytes()), static_cast<size_t>(length)); }
    template <typename T>
    T as() const {
        T v;
        std::memcpy(&v, bytes(), sizeof v);
        return v;
    }
};

// Edits `field` with the descriptor into the item; the field length goes
// into w, as the caller that cuts fields does.
inline status_t edit(const Descriptor &desc, const std::string &field, GuardedItem &item) {
    FmtState fs{};
    fs.code = desc.code;
    fs.w = static_cast<int32_t>(field.size());
    fs.d = desc.d;
    fs.scale = desc.scale;
    fs.flags = desc.flags;
    std::unique_ptr<char[]> text(new char[field.size() == 0 ? 1 : field.size()]);
    std::memcpy(text.get(), field.data(), field.size());
    FmtPart part = item.part();
    return rtl::for__edit_input(&fs, text.get(), &part);
}

// Bits of a floating value, for exact comparisons.
inline uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline uint32_t bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace tvkrmd::test
