// TEMPORARY: minimal editing of one item part and internal files over
// contiguous storage, until the editing routines and the internal-file
// functions land. Just enough for the formatted statements and their tests.
#include <cstring>

#include "forrtl/desc_item.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub.hpp"
#include "forrtl/stub_fmtstmt.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"
#include "tvkrmd/cvt_ieee.h"
#include "tvkrmd/cvt_integer.h"

namespace tvkrmd::rtl {
namespace {

constexpr status_t kOutConv = error_status(63);
constexpr status_t kInConv = severe(64);
constexpr status_t kMismatch = severe(61);

int64_t load_integer(const FmtPart *part) {
    switch (type_size(part->type_code)) {
    case 1: { int8_t v; std::memcpy(&v, part->address, 1); return v; }
    case 2: { int16_t v; std::memcpy(&v, part->address, 2); return v; }
    case 8: { int64_t v; std::memcpy(&v, part->address, 8); return v; }
    default: { int32_t v; std::memcpy(&v, part->address, 4); return v; }
    }
}

void store_integer(const FmtPart *part, int64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
    std::memcpy(part->address, b, static_cast<size_t>(type_size(part->type_code)));
}

bool is_a(uint8_t c) { return c == fc::kA || c == fc::kAw || c == fc::kLiteral; }
bool is_i(uint8_t c) { return c == fc::kI || c == fc::kIw || c == fc::kIwm; }
bool is_l(uint8_t c) { return c == fc::kL || c == fc::kLw; }

uint32_t real_form(uint8_t c) {
    switch (c) {
    case fc::kF: case fc::kFwd: return CVT_IEEE_OUT_F;
    case fc::kE: case fc::kEwd: case fc::kEwdEe: return CVT_IEEE_OUT_E;
    case fc::kD: case fc::kDwd: return CVT_IEEE_OUT_E | CVT_IEEE_OUT_LETTER_D;
    case fc::kES: case fc::kESwd: case fc::kESwdEe: return CVT_IEEE_OUT_ES;
    default: return 0;
    }
}

}  // namespace

status_t for__edit_output(const FmtPart *part, FmtState *fs, char *field) {
    const int32_t w = fs->w;
    const uint8_t c = fs->code;
    if (is_a(c)) {
        const int32_t n = part->length;
        if (w > n) {
            std::memset(field, ' ', static_cast<size_t>(w - n));
            std::memcpy(field + (w - n), part->address, static_cast<size_t>(n));
        } else {
            std::memcpy(field, part->address, static_cast<size_t>(w));
        }
        return kSuccess;
    }
    if (is_i(c) || (c == fc::kG && is_integral_type(part->type_code))) {
        if (!is_integral_type(part->type_code)) return kMismatch;
        int64_t v = load_integer(part);
        int32_t m = c == fc::kIwm ? fs->d : 1;
        uint32_t flags = (fs->flags & fmt::kSP) ? TVKRMD_CVT_OUT_PLUS_SIGN : 0;
        uint32_t r = cvt_integer64_to_text(static_cast<uint32_t>(v), static_cast<int32_t>(v >> 32), w, m, flags, field);
        return r == 0 ? kSuccess : kOutConv;
    }
    if (is_l(c)) {
        std::memset(field, ' ', static_cast<size_t>(w));
        if (w > 0) field[w - 1] = load_integer(part) & 1 ? 'T' : 'F';
        return kSuccess;
    }
    if (uint32_t form = real_form(c)) {
        uint32_t flags = form | ((fs->flags & fmt::kSP) ? CVT_IEEE_OUT_PLUS : 0) | (fs->e ? CVT_IEEE_OUT_EXP_DIGITS : 0);
        uint32_t r;
        if (part->type_code == kTypeReal8) {
            double v;
            std::memcpy(&v, part->address, 8);
            r = cvt_ieee_t_to_text(&v, w, fs->scale, fs->d, 0, fs->e, flags, field);
        } else if (part->type_code == kTypeReal4) {
            float v;
            std::memcpy(&v, part->address, 4);
            r = cvt_ieee_s_to_text(&v, w, fs->scale, fs->d, 0, fs->e, flags, field);
        } else {
            return kMismatch;
        }
        return r == CVT_IEEE_OVERFLOW || r == CVT_IEEE_NO_FORM ? kOutConv : kSuccess;
    }
    return kMismatch;
}

status_t for__edit_input(FmtState *fs, const char *field, const FmtPart *part) {
    const int32_t w = fs->w;
    const uint8_t c = fs->code;
    if (is_a(c)) {
        const int32_t n = part->length;
        auto *to = static_cast<char *>(part->address);
        if (w >= n) {
            std::memcpy(to, field + (w - n), static_cast<size_t>(n));
        } else {
            std::memcpy(to, field, static_cast<size_t>(w));
            std::memset(to + w, ' ', static_cast<size_t>(n - w));
        }
        return kSuccess;
    }
    if (is_i(c) || (c == fc::kG && is_integral_type(part->type_code))) {
        if (!is_integral_type(part->type_code)) return kMismatch;
        uint32_t flags = (fs->flags & fmt::kBZ) ? TVKRMD_CVT_IN_BLANKS_ZERO : TVKRMD_CVT_IN_BLANKS_NULL;
        int64_t v = 0;
        if (cvt_text_to_integer64(field, w, flags, &v) != 0) return kInConv;
        store_integer(part, v);
        return kSuccess;
    }
    if (is_l(c)) {
        int64_t v = 0;
        for (int32_t i = 0; i < w; ++i) {
            char ch = field[i];
            if (ch == ' ' || ch == '.') continue;
            if (ch == 'T' || ch == 't') v = 1;
            else if (ch != 'F' && ch != 'f') return kInConv;
            break;
        }
        store_integer(part, v);
        return kSuccess;
    }
    if (real_form(c) || c == fc::kG) {
        uint32_t flags = CVT_IEEE_IN_ALWAYS | ((fs->flags & fmt::kBZ) ? CVT_IEEE_IN_BLANK_ZERO : CVT_IEEE_IN_SKIP_BLANKS);
        if (part->type_code == kTypeReal8) {
            double v;
            if (cvt_text_to_ieee_t(field, w, fs->scale, fs->d, flags, &v) != 0) return kInConv;
            std::memcpy(part->address, &v, 8);
        } else if (part->type_code == kTypeReal4) {
            float v;
            if (cvt_text_to_ieee_s(field, w, fs->scale, fs->d, flags, &v) != 0) return kInConv;
            std::memcpy(part->address, &v, 4);
        } else {
            return kMismatch;
        }
        return kSuccess;
    }
    return kMismatch;
}

status_t for__internal_open(Lub *lub, const IoItem &file, bool output, const char *name) {
    auto *block = static_cast<InternalFile *>(lub->int_desc);
    char *start = nullptr;
    int64_t bytes = 0;
    if (!item_block(file, &start, &bytes)) return severe(48);
    const bool encode = file.type_code == kTypeInt1;
    int32_t reclen = encode ? static_cast<int32_t>(bytes) : file.elem_size;
    int64_t records = encode ? 1 : (reclen > 0 ? bytes / reclen : 0);
    if (!encode && file.type_code != kTypeCharacter) records = 1, reclen = static_cast<int32_t>(bytes);
    char *buf = nullptr;
    if (status_t st = get_vm(static_cast<uint32_t>(bytes), &buf)) return st;
    std::memcpy(buf, start, static_cast<size_t>(bytes));
    block->copied_buffer = buf;
    block->flags |= kInternalOwnsCopy;
    lub->rec_buf = lub->rec_pos = lub->rec_start = buf;
    lub->rec_end = buf + reclen;
    lub->recl_bytes = static_cast<uint32_t>(reclen);
    lub->buf_size = static_cast<uint32_t>(bytes);
    lub->max_records = static_cast<int32_t>(records);
    lub->rec_number = 1;
    lub->int_file = start;
    lub->int_length = static_cast<uint32_t>(bytes);
    lub->file_name = const_cast<char *>(name);
    lub->file_name_len = static_cast<uint16_t>(std::strlen(name));
    if (output) std::memset(buf, ' ', static_cast<size_t>(reclen));
    return kSuccess;
}

status_t for__internal_next_record(Lub *lub, bool output) {
    if (lub->rec_number >= lub->max_records) return output ? severe(27) : severe(24);
    lub->rec_start = lub->rec_buf + int64_t(lub->rec_number) * lub->recl_bytes;
    lub->rec_number += 1;
    lub->rec_pos = lub->rec_start;
    lub->rec_end = lub->rec_start + lub->recl_bytes;
    if (output) std::memset(lub->rec_start, ' ', lub->recl_bytes);
    return kSuccess;
}

void for__internal_close(Lub *lub, bool output) {
    auto *block = static_cast<InternalFile *>(lub->int_desc);
    if (!(block->flags & kInternalOwnsCopy)) return;
    if (output) std::memcpy(lub->int_file, block->copied_buffer, lub->int_length);
    for_deallocate(block->copied_buffer);
    block->copied_buffer = nullptr;
    block->flags &= ~kInternalOwnsCopy;
    lub->rec_buf = lub->rec_pos = lub->rec_end = lub->rec_start = nullptr;
}

}  // namespace tvkrmd::rtl
