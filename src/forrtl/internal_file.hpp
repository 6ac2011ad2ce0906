// The internal-file block: allocated with the LUB of unit -5 (one per
// internal READ/WRITE) and freed with it. Its leading nine words have the
// layout of the statement work block, so that the LUB's stmt_ctx can point
// at it; the formatted-transfer work adds its own fields after them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "forrtl/desc_item.hpp"
#include "forrtl/fmt_interp.hpp"
#include "forrtl/status.hpp"
#include "forrtl/stmt_frame.hpp"

namespace tvkrmd::rtl {

struct Lub;
struct ThreadBlock;

// flags bit: copied_buffer is a record buffer owned by this block, freed
// when the unit is released.
inline constexpr uintptr_t kInternalOwnsCopy = uintptr_t{1} << 25;

struct InternalFile {
    Lub *lub;             // word 0: back to the LUB
    char *copied_buffer;  // word 1: owned record buffer (kInternalOwnsCopy), not the statement's scratch
    uintptr_t work[6];    // words 2-7: as the statement work block
    uintptr_t flags;      // word 8: statement work block flags and kInternalOwnsCopy
    // Fields of the internal transfer follow here.

    ThreadBlock *thread;  // the block whose internal-file stack holds the LUB (set when acquired)

    // The record layout, set by for__internal_open. Each record is one
    // element of the file (ENCODE/DECODE: the whole item) and is moved
    // through a record buffer: input gathers a record when it is reached,
    // output blanks it there and scatters it back to its element when the
    // statement moves past it or ends. The variable itself is never the
    // buffer, so an item that reads the internal file sees its old value.
    IoItem file;           // copy of the file's item (the walk points at it)
    ElementWalk walk;      // the elements in record order
    char *home;            // the current record's element; null when the record is gathered piecewise
    char *record;          // the record buffer (inline_record or copied_buffer)
    int64_t record_count;
    int64_t record_index;  // 0-based; record_count when no record is current
    uint32_t record_length;
    bool output;
    bool piecewise;        // one record over a non-contiguous item (ENCODE/DECODE on a section)
    bool dirty;            // output: the current record is not scattered yet
    bool open;             // between for__internal_open and for__internal_close
    FmtState fmt;          // format state of a formatted internal statement
    // Never cleared when the block is reused: the buffer is blanked (output)
    // or filled (input) whenever a record is reached.
    char inline_record[160];  // records up to this size need no allocation
};

// Internal files as record buffers, shared by the formatted and the
// list-directed internal statements (for_internal_file.cpp).
//
// for__internal_open makes the internal file described by `file` (the first
// item of an internal statement: a CHARACTER scalar, array or section, or a
// byte array for ENCODE/DECODE) the unit's record buffer: one record per
// element, record length = element length; it stores `name` as the unit's
// file name for messages. Call it after stmt_clear_work (which clears the
// leading nine words). The current record is rec_buf .. rec_end, with
// rec_pos = rec_start = rec_buf and rec_hwm = 0 whenever a record is
// reached. Records are moved element by element at the element addresses
// (a strided section is never treated as consecutive bytes). A file of no
// records (no elements, or elements of length 0) has an empty current
// record; for input, open then returns "end-of-file during read" (24).
// Errors: 41 when the record buffer cannot be had (the file is then one of
// no records, so that closing it is still safe).
status_t for__internal_open_named(Lub *lub, const IoItem &file, bool output, const char *name, size_t name_length);
// The block's own copy of the file item: a statement may parse its file
// descriptor straight into it and hand it to for__internal_open, which then
// has nothing to copy.
inline IoItem *for__internal_file_item(Lub *lub) { return &static_cast<InternalFile *>(lub->int_desc)->file; }
// The same with a NUL-terminated name (a constant: its length is known where
// the call is compiled).
inline status_t for__internal_open(Lub *lub, const IoItem &file, bool output, const char *name) {
    return for__internal_open_named(lub, file, output, name, __builtin_strlen(name));
}
// Moves to the next record: output scatters the current one back to its
// element and blanks the next one; input gathers the next one. No record
// left is "too many records in I/O statement" (27) for output (list-directed
// output reports "output statement overflows record" (66) instead) and
// "end-of-file during read" (24) for input.
status_t for__internal_next_record(Lub *lub, bool output);
// Ends the statement's use of the file: output scatters the current record
// (records never reached keep their contents); the record buffer is freed
// in both directions. Call it on every way out of the statement, errors
// included, before the unit is released. Safe to call more than once.
void for__internal_close(Lub *lub, bool output);

// Makes a released internal LUB and its file block what a new one is to the
// next statement: puts back every field an internal statement can change
// (the rest, such as the unit lock and the fields of external connections,
// no internal statement writes). The record buffer contents are left:
// every record is blanked or filled when it is reached.
void for__internal_reuse(Lub *lub);

// Ends an internal statement's hold of its unit: pops the innermost LUB of
// the internal-file stack of the thread block that acquired `lub` (the
// same as for_lub_release(kUnitInternal), without looking the block up).
status_t for__internal_release(Lub *lub);

static_assert(sizeof(void *) == sizeof(uintptr_t));
static_assert(offsetof(InternalFile, flags) == 8 * sizeof(uintptr_t));
// The block of an internal statement is the file block's leading words.
static_assert(offsetof(InternalFile, lub) == offsetof(StmtWork, lub));
static_assert(offsetof(InternalFile, copied_buffer) == offsetof(StmtWork, internal_word));
static_assert(offsetof(InternalFile, flags) == offsetof(StmtWork, flags));
static_assert(offsetof(InternalFile, thread) >= sizeof(StmtWork), "clearing the work block keeps the file's fields");
static_assert((kInternalOwnsCopy & (kWorkOver | kWorkRecordFresh)) == 0);

}  // namespace tvkrmd::rtl
