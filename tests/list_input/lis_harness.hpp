// Runs list-directed READ statements the way compiled code calls them and
// shows what the items received as text, so that tables of cases can state
// inputs and results compactly.
//
// An item list is written as a layout: items separated by blanks, each a type
// letter and size - i1 i2 i4 i8 (signed), u1 u2 u4 u8 (unsigned), l1 l2 l4 l8
// (logical), r4 r8 (real), z8 z16 (complex), aN (CHARACTER*N), q16 (REAL*16),
// f4 and zf8 (the 4-byte non-IEEE real and its complex), l4alt, z8alt and
// z16alt (the second codes of those types) - optionally followed by xN for an array of N
// elements. Before the READ every item holds a marker: -7 for numbers, all
// bytes '-' for CHARACTER. The result shows integers and logicals as signed
// decimals, reals with %.17g (%.9g for r4), complex as (re,im), CHARACTER as
// [text], array elements separated by blanks and items by " | ".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/attached_unit.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/control_word.h"

namespace tvkrmd::test {

struct ListItems {
    struct Slot {
        int type;
        int32_t elem_size;
        int32_t count;
        std::vector<unsigned char> bytes;
    };
    std::vector<Slot> slots;

    explicit ListItems(const std::string &layout);
    // Appends every item to the builder (without the terminator).
    void add_to(CallBuilder &call);
    std::string shown() const;
};

struct ReadOutcome {
    int32_t result;
    std::string values;
};

// A unit connected to a file holding `content`, read by list-directed READs.
struct ListFile : FileUnit {
    explicit ListFile(const std::string &content, bool standard = false);

    // One READ statement of the items of the layout.
    ReadOutcome read(const std::string &layout, uint32_t ctl = TVKRMD_CTL_IOSTAT);
};

// One internal READ from the records given (a CHARACTER array of elements of
// the longest record's length, shorter records padded with blanks).
ReadOutcome read_internal(const std::vector<std::string> &records, const std::string &layout,
                          uint32_t ctl = TVKRMD_CTL_IOSTAT);

}  // namespace tvkrmd::test
