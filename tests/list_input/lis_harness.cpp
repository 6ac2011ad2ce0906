/*
 * Turns a textual layout into typed byte buffers, runs one list-directed READ into them and
 * renders the buffers as text. Each buffer is filled with a marker before the READ, so an item the
 * READ leaves alone still shows it. The argument list points into these buffers, which therefore
 * have to outlive the call and are formatted only after it returns. External and internal reads
 * share this path and differ in where the records come from.
 */
#include "lis_harness.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "forrtl/lub.hpp"
#include "tvkrmd/io_list_input.h"

namespace tvkrmd::test {
namespace {

struct TypeName {
    const char *name;
    int type;
    int32_t size;
};

// Searched by exact name. CHARACTER items are absent because their size comes from the layout word
// itself.
constexpr TypeName kTypes[] = {
    {"i1", 5, 1},   {"u1", 6, 1},   {"i2", 7, 2},   {"u2", 8, 2},   {"i4", 9, 4},   {"u4", 10, 4},
    {"i8", 11, 8},  {"u8", 12, 8},  {"l1", 14, 1},  {"l2", 15, 2},  {"l4", 16, 4},  {"l8", 17, 8},
    {"r4", 26, 4},  {"r8", 48, 8},  {"z8", 28, 8},  {"z16", 40, 16}, {"q16", 50, 16}, {"f4", 25, 4},
    {"l4alt", 13, 4}, {"z8alt", 29, 8}, {"z16alt", 44, 16}, {"zf8", 31, 8},
};

std::string show_element(int type, const unsigned char *p, int32_t size) {
    char text[96];
    switch (type) {
    case 6: case 8: case 10: case 12: {
        uint64_t v = 0;
        std::memcpy(&v, p, static_cast<size_t>(size));
        std::snprintf(text, sizeof text, "%" PRIu64, v);
        return text;
    }
    case 26: {
        float f;
        std::memcpy(&f, p, 4);
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        return text;
    }
    case 48: {
        double d;
        std::memcpy(&d, p, 8);
        std::snprintf(text, sizeof text, "%.17g", d);
        return text;
    }
    case 28: case 29: {
        float f[2];
        std::memcpy(f, p, 8);
        std::snprintf(text, sizeof text, "(%.9g,%.9g)", static_cast<double>(f[0]), static_cast<double>(f[1]));
        return text;
    }
    case 40: case 44: {
        double d[2];
        std::memcpy(d, p, 16);
        std::snprintf(text, sizeof text, "(%.17g,%.17g)", d[0], d[1]);
        return text;
    }
    case 56: {
        // Built as a string rather than in the fixed buffer, since the length comes from the
        // layout; the brackets make trailing blanks visible.
        std::string shown(1, '[');
        shown.append(reinterpret_cast<const char *>(p), static_cast<size_t>(size));
        shown += ']';
        return shown;
    }
    case 25: case 31: case 50: {
        std::string hex;
        // Runs from the highest address down, so a little-endian value prints with its most
        // significant byte first.
        for (int32_t i = size - 1; i >= 0; --i) {
            std::snprintf(text, sizeof text, "%02x", p[i]);
            hex += text;
        }
        return hex;
    }
    default: {
        // Signed integers and logicals, sign-extended from their size.
        int64_t v = 0;
        std::memcpy(&v, p, static_cast<size_t>(size));
        // For a 2-byte item holding F9 FF, v is 0xFFF9 and the shift is 48: moving left and back
        // copies the sign bit down and gives -7. An 8-byte item has shift 0 and is already
        // complete.
        const int shift = 64 - 8 * size;
        if (shift > 0) v = static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;
        std::snprintf(text, sizeof text, "%" PRId64, v);
        return text;
    }
    }
}

void fill_marker(ListItems::Slot &slot) {
    const int32_t total = slot.elem_size * slot.count;
    slot.bytes.assign(static_cast<size_t>(total), 0);
    for (int32_t e = 0; e < slot.count; ++e) {
        unsigned char *p = slot.bytes.data() + e * slot.elem_size;
        switch (slot.type) {
        case 56: std::memset(p, '-', static_cast<size_t>(slot.elem_size)); break;
        case 26: { float f = -7; std::memcpy(p, &f, 4); break; }
        case 48: { double d = -7; std::memcpy(p, &d, 8); break; }
        case 28: case 29: { float f[2] = {-7, -7}; std::memcpy(p, f, 8); break; }
        case 40: case 44: { double d[2] = {-7, -7}; std::memcpy(p, d, 16); break; }
        default: {
            // The low bytes of a two's complement -7 are -7 at every narrower width as well. The
            // copy stops at 8 bytes, so the upper half of a 16-byte item keeps the zeros from
            // assign. Unsigned items show the same bits as a large number, 249 for one byte.
            int64_t v = -7;
            std::memcpy(p, &v, static_cast<size_t>(std::min(slot.elem_size, 8)));
            break;
        }
        }
    }
}

}  // namespace

ListItems::ListItems(const std::string &layout) {
    std::istringstream words(layout);
    std::string word;
    while (words >> word) {
        int32_t count = 1;
        std::string base = word;
        // "i2x3" splits into base "i2" and count 3; no name in the table contains an x, so the
        // first one found is the separator.
        if (auto x = word.find('x'); x != std::string::npos) {
            count = std::stoi(word.substr(x + 1));
            base = word.substr(0, x);
        }
        Slot slot{};
        slot.count = count;
        if (base[0] == 'a') {
            slot.type = 56;
            slot.elem_size = std::stoi(base.substr(1));
        } else {
            bool found = false;
            for (const TypeName &t : kTypes) {
                if (base == t.name) {
                    slot.type = t.type;
                    slot.elem_size = t.size;
                    found = true;
                }
            }
            if (!found) throw std::runtime_error("unknown item " + word);
        }
        fill_marker(slot);
        slots.push_back(std::move(slot));
    }
}

// Hands out pointers into each slot's bytes, so the slots must not be resized or destroyed until
// the READ is done.
void ListItems::add_to(CallBuilder &call) {
    for (Slot &s : slots) {
        char *p = reinterpret_cast<char *>(s.bytes.data());
        const int32_t total = s.elem_size * s.count;
        if (s.type == 56) {
            if (s.count == 1) call.chars(p, s.elem_size);
            else call.char_array(p, total, s.elem_size);
        } else if (s.count == 1) {
            call.ref(s.type, p);
        } else {
            // Arrays are described by their total size in bytes, not by their element count: i2x3
            // passes 6.
            call.array(s.type, p, total);
        }
    }
}

std::string ListItems::shown() const {
    std::string out;
    for (const Slot &s : slots) {
        if (!out.empty()) out += " | ";
        for (int32_t e = 0; e < s.count; ++e) {
            if (e) out += ' ';
            out += show_element(s.type, s.bytes.data() + e * s.elem_size, s.elem_size);
        }
    }
    return out;
}

ListFile::ListFile(const std::string &content, bool standard) : FileUnit("list.txt") {
    attach(content, {}, platform::kGenericRead, platform::kOpenExisting);
    // The flag is set on the connected unit, so this has to follow attach.
    if (standard) with_unit(unit, [](rtl::Lub *lub) { lub->flags2 |= rtl::f2::kStandardMode; });
}

// Items are fresh for each call while the unit keeps its position, so successive calls read on
// through the file. The values are returned even when the result is nonzero, showing what was
// stored before the error.
ReadOutcome ListFile::read(const std::string &layout, uint32_t ctl) {
    ListItems items(layout);
    CallBuilder call;
    items.add_to(call);
    call.end();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_seq_lis(sb, unit, ctl, call.d(), call.a());
    return {r, items.shown()};
}

ReadOutcome read_internal(const std::vector<std::string> &records, const std::string &layout, uint32_t ctl) {
    size_t length = 0;
    for (const auto &r : records) length = std::max(length, r.size());
    std::string file;
    // Array elements must have equal length: "1 2" and "3" become the six bytes "1 23  " with an
    // element length of 3.
    for (const auto &r : records) file += r + std::string(length - r.size(), ' ');
    ListItems items(layout);
    CallBuilder call;
    if (records.size() == 1) call.chars(file.data(), static_cast<int32_t>(length));
    else call.char_array(file.data(), static_cast<int32_t>(file.size()), static_cast<int32_t>(length));
    // The internal file is the first argument; the items follow it, and the terminator comes last.
    items.add_to(call);
    call.end();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_int_lis(sb, ctl, call.d(), call.a());
    return {r, items.shown()};
}

}  // namespace tvkrmd::test
