// A formatted output statement reduced to one field: the format text is
// compiled and walked by the interpreter up to its first data edit
// descriptor (so SP, SS, S and P take effect as in a statement), the width
// of a descriptor given without one is chosen from the item's type, and the
// item is edited into a record with guard bytes on both sides of the field.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "forrtl/edit_output.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/lub.hpp"

namespace tvkrmd::test {

// One item part: its bytes (kept one byte off natural alignment, as
// compiled code may pass them), its type code and its length.
struct Item {
    int32_t type = 0;
    std::vector<unsigned char> bytes;  // bytes[0] is padding; the value starts at bytes[1]
    int32_t length = 0;

    template <typename T>
    static Item of(int32_t type, T value) {
        Item it;
        it.type = type;
        it.length = sizeof value;
        it.bytes.assign(1 + sizeof value, 0);
        std::memcpy(it.bytes.data() + 1, &value, sizeof value);
        return it;
    }
    static Item raw(int32_t type, const void *data, int32_t length) {
        Item it;
        it.type = type;
        it.length = length;
        it.bytes.assign(1 + static_cast<size_t>(length), 0);
        if (length > 0) std::memcpy(it.bytes.data() + 1, data, static_cast<size_t>(length));
        return it;
    }
    rtl::FmtPart part() const {
        return rtl::FmtPart{const_cast<unsigned char *>(bytes.data() + 1), type, length};
    }
};

inline Item i1(int8_t v) { return Item::of(5, v); }
inline Item u1(uint8_t v) { return Item::of(6, v); }
inline Item i2(int16_t v) { return Item::of(7, v); }
inline Item u2(uint16_t v) { return Item::of(8, v); }
inline Item i4(int32_t v) { return Item::of(9, v); }
inline Item u4(uint32_t v) { return Item::of(10, v); }
inline Item i8(int64_t v) { return Item::of(11, v); }
inline Item u8(uint64_t v) { return Item::of(12, v); }
inline Item l1(int8_t v) { return Item::of(14, v); }
inline Item l2(int16_t v) { return Item::of(15, v); }
inline Item l4(int32_t v) { return Item::of(16, v); }
inline Item l4alt(int32_t v) { return Item::of(13, v); }
inline Item l8(int64_t v) { return Item::of(17, v); }
inline Item r4(float v) { return Item::of(26, v); }
inline Item r8(double v) { return Item::of(48, v); }
// One part of a complex value: the part's own length.
inline Item c8part(float v) { return Item::of(28, v); }
inline Item c16part(double v) { return Item::of(40, v); }
inline Item typed(int32_t type, uint64_t bits) { return Item::of(type, bits); }
inline Item chars(const std::string &s) { return Item::raw(56, s.data(), static_cast<int32_t>(s.size())); }

// Unit and caller settings that editing consults.
struct Settings {
    uint32_t flags2 = 0;       // rtl::f2::kStandardMode
    uint32_t flags3 = 0;       // rtl::f3::kWideIntegers, rtl::f3::kNonzeroIsTrue
    uint32_t fmt_flags = 0;    // rtl::fmt::kEditMinimal, rtl::fmt::kEditListDirected
    uint32_t flags_ext = 0;    // bit 0: wide mode carried by the caller
};

struct Edited {
    std::string field;
    status_t status = 0;
    int32_t advanced = 0;  // how far rec_pos moved
    uint32_t hwm = 0;
};

inline bool needs_width(uint8_t code) {
    using namespace rtl;
    return (code >= fc::kA && code <= fc::kZ) || code == fc::kB || code == fc::kEN || code == fc::kES;
}

// Edits `item` with the first data edit descriptor of "(" + format + ")".
inline Edited edit(const std::string &format, const Item &item, const Settings &settings = {}) {
    using namespace rtl;
    Edited out;
    std::string text = "(" + format + ")";
    tvkrmd_format_text block{static_cast<int32_t>(text.size()), 0, text.c_str()};
    uint8_t *compiled = nullptr;
    status_t s = for__fmt_compile(&block, &compiled);
    EXPECT_EQ(s, kSuccess) << text;
    if (s != kSuccess) return out;

    Lub lub{};
    lub.flags2 = settings.flags2;
    lub.flags3 = settings.flags3;
    FmtState fs{};
    for__fmt_begin(&fs, &lub, compiled, true);
    do {
        s = for__intrp_fmt(&fs);
    } while (s == kSuccess && fs.code != fc::kQ && (fs.code < fc::kA || fs.code == fc::kLiteral) &&
             fs.code != fc::kFormatEnd);
    EXPECT_EQ(s, kSuccess) << text;
    fs.flags |= settings.fmt_flags;
    fs.flags_ext = settings.flags_ext;
    FmtPart part = item.part();
    if (s == kSuccess && needs_width(fs.code)) s = for__fmt_default_width(&fs, &part, false);
    if (s != kSuccess) {
        out.status = s;
        for__fmt_end(&fs);
        return out;
    }

    // The record: 16 columns written before the field, the field, guard bytes.
    constexpr int32_t kBefore = 16, kGuard = 32;
    const int32_t w = fs.code == fc::kQ ? 0 : fs.w;
    std::vector<char> record(static_cast<size_t>(kBefore + w + kGuard), '#');
    std::memset(record.data(), 'x', kBefore);
    lub.rec_buf = lub.rec_start = record.data();
    lub.rec_pos = record.data() + kBefore;
    lub.rec_end = lub.rec_pos + w;
    lub.rec_hwm = kBefore;
    out.status = for__edit_output(&fs, &part);
    out.advanced = static_cast<int32_t>(lub.rec_pos - (record.data() + kBefore));
    out.hwm = lub.rec_hwm;
    out.field.assign(record.data() + kBefore, static_cast<size_t>(w));
    for (int32_t i = 0; i < kBefore; ++i) EXPECT_EQ(record[static_cast<size_t>(i)], 'x') << text << ": before";
    for (int32_t i = 0; i < kGuard; ++i)
        EXPECT_EQ(record[static_cast<size_t>(kBefore + w + i)], '#') << text << ": written past the field";
    for__fmt_end(&fs);
    return out;
}

// One row of an editing table.
struct Case {
    const char *format;
    Item item;
    std::string field;
    status_t status = 0;
};

inline constexpr status_t kOk = 0;
inline constexpr status_t kOverflow = rtl::kStatusOutputConversion;  // 63, the field placed
inline constexpr status_t kMismatch = rtl::kStatusTypeMismatch;       // 61

inline void run_cases(const std::vector<Case> &cases, const Settings &settings = {}) {
    for (const Case &c : cases) {
        Edited e = edit(c.format, c.item, settings);
        EXPECT_EQ(e.status, c.status) << c.format << " -> [" << e.field << "]";
        if (e.status == kOk || e.status == kOverflow) {
            EXPECT_EQ(e.field, c.field) << c.format;
            EXPECT_EQ(e.advanced, static_cast<int32_t>(e.field.size())) << c.format;
        }
    }
}

}  // namespace tvkrmd::test
