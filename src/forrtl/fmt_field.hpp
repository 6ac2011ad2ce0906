// The statement's side of the format walk, shared by every formatted READ,
// WRITE and REWRITE (the FmtOps of fmt_interp.hpp), and what its sources
// share among themselves:
//   - fmt_field.hpp (here)   placing one output field, cutting one input
//                            field and the comma search, in line: the
//                            direct-path runs inline them per item;
//   - for_fmt_field.cpp      the rarer field work: literals and $, literal
//                            input, short input fields, Q;
//   - for_fmt_record.cpp     the ends of records and the set-up of new ones;
//   - for_fmt_runs.cpp       the direct-path runs and the two FmtOps tables;
//   - for_fmt_stmt.cpp       start, the _xmit calls, completion, error exit;
//   - for_fmt_advance.cpp    the ADVANCE= value.
#pragma once
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "forrtl/edit_input.hpp"
#include "forrtl/edit_output.hpp"
#include "forrtl/fmt_stmt.hpp"
#include "forrtl/put.hpp"

namespace tvkrmd::rtl {

inline uint8_t fmt_family_of(const FmtState *fs) {
    return static_cast<uint8_t>(fmt_stmt_family(stmt_work(fs->lub)));
}

// The output record of this unit is left pending by a non-advancing WRITE.
inline bool fmt_own_pending_output(const Lub *lub) {
    const SharedFile *sf = lub->console;
    return sf && sf->deferred && sf->deferred_owner == lub;
}

inline void fmt_note_high_water(Lub *lub) {
    auto at = static_cast<uint32_t>(lub->rec_pos - lub->rec_buf);
    if (at > lub->rec_hwm) lub->rec_hwm = at;
}

inline int64_t fmt_available(const Lub *lub) {
    // The position may lie past rec_end (A without width, a short record):
    // nothing is available there, never a negative count.
    return lub->rec_end > lub->rec_pos ? lub->rec_end - lub->rec_pos : 0;
}

// ---------------------------------------------------------------- output

// Room for w output columns at rec_pos: only an external sequential record
// grows; every other record is full at rec_end.
inline status_t fmt_make_room(FmtState *fs, int32_t w) {
    Lub *lub = fs->lub;
    if (w <= 0) return kSuccess;
    if (fs->beyond == 0 && lub->rec_end - lub->rec_pos >= w) return kSuccess;
    if (fmt_family_of(fs) == kFmtSeqWrite && lub->rec_type != kRecFixed && fs->beyond == 0) {
        if (for__grow_output(lub, static_cast<uint32_t>(w)) != kSuccess) return kStatusOutputOverflowsRecord;
        return kSuccess;
    }
    return kStatusOutputOverflowsRecord;
}

// I0, O0, Z0, B0 and F0.d: the field as wide as its value needs.
status_t fmt_put_minimal_field(FmtState *fs, const FmtPart *part);

inline bool fmt_minimal_width_code(uint8_t code) {
    switch (code) {
    case fc::kIw: case fc::kIwm: case fc::kOw: case fc::kOwm: case fc::kZw: case fc::kZwm:
    case fc::kBw: case fc::kBwm: case fc::kFwd: return true;
    default: return false;
    }
}

inline status_t fmt_put_field(FmtState *fs, const FmtPart *part, void *) {
    if (fs->code == fc::kQ) return kSuccess;  // the item is consumed, nothing is written
    if (fs->w == 0 && fmt_minimal_width_code(fs->code)) [[unlikely]]
        return fmt_put_minimal_field(fs, part);
    if (status_t st = fmt_make_room(fs, fs->w)) return st;
    // The editor places the field at rec_pos and moves past it (also on an
    // output conversion error, which the walk keeps as deferred).
    return for__edit_output(fs, part);
}

// A literal (its text) or $ in output.
status_t fmt_put_control(FmtState *fs, void *);

// ---------------------------------------------------------------- input

// Q: the characters left in the record, stored in an integer item.
status_t fmt_put_count(const FmtPart *part, int64_t value);

// A field that the record (or the line) ends inside: padded with blanks
// when the statement pads, else shorter than its width or an error.
status_t fmt_cut_short_field(FmtState *fs, const FmtPart *part, int64_t found);

inline status_t fmt_cut_field(FmtState *fs, const FmtPart *part, void *) {
    Lub *lub = fs->lub;
    if (fs->code == fc::kQ) return fmt_put_count(part, fmt_available(lub));
    const int32_t w = fs->w;
    int64_t found = fmt_available(lub);
    if (found > w) found = w;
    if (found > 0 && fs->code != fc::kA && fs->code != fc::kAw) {
        // A comma ends a numeric or logical field early and is consumed.
        if (const void *at = std::memchr(lub->rec_pos, ',', static_cast<size_t>(found))) {
            found = static_cast<const char *>(at) - lub->rec_pos;
            if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(found + 1);
            fs->w = static_cast<int32_t>(found);
            status_t st = for__edit_input(fs, lub->rec_pos, part);
            fs->w = w;
            lub->rec_pos += found + 1;
            return st;
        }
    }
    if (found < w) return fmt_cut_short_field(fs, part, found);
    // The whole width lies in the record: the field is edited in place.
    if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
    status_t st = for__edit_input(fs, lub->rec_pos, part);
    lub->rec_pos += w;
    return st;
}

// A literal in input: the record's next w characters replace its text.
status_t fmt_get_control(FmtState *fs, void *);

// Whether the n characters at p hold a comma. Fields of 16 characters or
// more are tested 16 at a time in line, the last 16 overlapping the ones
// before; shorter fields, and hosts without SSE2, ask memchr.
inline bool fmt_has_comma(const char *p, size_t n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i commas = _mm_set1_epi8(',');
        auto chunk_has = [&](const char *at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)) != 0;
        };
        for (size_t at = 0; at + 16 < n; at += 16)
            if (chunk_has(p + at)) return true;
        return chunk_has(p + n - 16);
    }
#endif
    return std::memchr(p, ',', n) != nullptr;
}

// ---------------------------------------------------------------- records

// FmtOps::next_record of output and of input.
status_t fmt_put_next_record(FmtState *fs, FmtRecordCause cause, void *);
status_t fmt_get_next_record(FmtState *fs, FmtRecordCause, void *);
// Writes the current sequential record and lays out the next one.
status_t fmt_end_sequential_output(Lub *lub);
// REWRITE of a sequential record: the new text replaces the old record's
// data in place, with the same length.
status_t fmt_rewrite_sequential(Lub *lub);

// The walk's operations for output and input statements.
extern const FmtOps g_fmt_output_ops;
extern const FmtOps g_fmt_input_ops;

}  // namespace tvkrmd::rtl
