// The fields of list-directed and namelist output: for every type code, the
// edit descriptor (code, w, d, e) its values are written with, in the normal
// table and in the wide one (control-word bit 29), and how the value is
// placed. List-directed WRITE (for_wseq_lis.cpp) and namelist WRITE
// (for_wseq_nml.cpp) both read it, so their fields cannot drift apart.
#pragma once
#include <cstdint>

#include "forrtl/data_types.hpp"
#include "forrtl/fmt_compiled.hpp"

namespace tvkrmd::rtl::list_fields {

// How list-directed output places a type; the editing itself is the
// output editor's, with the descriptor of the table.
enum class Place : uint8_t {
    NoEntry,   // "invalid argument to FORTRAN Run-Time Library" (48)
    Rejected,  // "error during write" (38)
    Number,    // one field of w columns, right-justified
    Complex,   // "(re,im)" from two left-justified parts
    Character,
};

struct Field {
    Place place;
    uint8_t code;  // edit code for the output editor
    uint8_t w, d, e;
};

struct FieldTable {
    Field normal[kTypeCodeCount];
    Field wide[kTypeCodeCount];
};

inline constexpr Field integer(uint8_t w) { return {Place::Number, fc::kIw, w, 1, 0}; }
inline constexpr Field real(uint8_t w, uint8_t d, uint8_t e) { return {Place::Number, fc::kGwdEe, w, d, e}; }
inline constexpr Field complex(uint8_t w, uint8_t d, uint8_t e) { return {Place::Complex, fc::kGwdEe, w, d, e}; }

// The ZEP formats and the 16-byte real have their fields, but the editor
// has no conversion for them ("format/variable-type mismatch", 61).
constexpr FieldTable make_field_table() {
    FieldTable t{};
    for (int c = 0; c < kTypeCodeCount; ++c) {
        t.normal[c] = t.wide[c] = Field{c >= 5 && c <= 56 ? Place::NoEntry : Place::Rejected, 0, 0, 0, 0};
    }
    auto both = [&](int code, Field normal, Field wide) {
        t.normal[code] = normal;
        t.wide[code] = wide;
    };
    auto same = [&](int code, Field f) { both(code, f, f); };
    both(kTypeInt1, integer(5), integer(12));
    both(kTypeUInt1, integer(5), integer(12));
    both(kTypeInt2, integer(7), integer(12));
    both(kTypeUInt2, integer(7), integer(12));
    same(kTypeInt4, integer(12));
    same(kTypeUInt4, integer(12));
    same(kTypeInt8, integer(22));
    same(kTypeUInt8, integer(22));
    for (int code = kTypeLogical4Alt; code <= kTypeLogical8; ++code) same(code, {Place::Number, fc::kLw, 2, 0, 0});
    same(kTypeZepF, real(15, 7, 2));
    both(kTypeReal4, real(15, 7, 2), real(16, 6, 2));
    same(kTypeZepD, real(24, 16, 2));
    same(kTypeZepG, real(24, 15, 3));
    both(kTypeReal8, real(24, 15, 3), real(25, 15, 3));
    same(kTypeReal16, real(43, 33, 4));
    same(kTypeComplex8, complex(14, 7, 2));
    same(kTypeComplexZepF, complex(14, 7, 2));
    both(kTypeComplex8Alt, complex(14, 7, 2), complex(16, 6, 2));
    both(kTypeComplex16, complex(23, 15, 3), complex(25, 15, 3));
    same(kTypeComplexZepD, complex(23, 16, 2));
    same(kTypeComplexZepG, complex(23, 15, 3));
    same(kTypeComplex16Alt, complex(23, 16, 3));
    same(kTypeCharacter, {Place::Character, fc::kAw, 0, 0, 0});
    // Types the table knows but list-directed output refuses.
    constexpr int kRefused[] = {27, 30, 41, 47, 49, 51};
    for (int code : kRefused) same(code, {Place::Rejected, 0, 0, 0, 0});
    return t;
}

inline constexpr FieldTable kFields = make_field_table();

// The field of a type in the normal or the wide table; an invalid code
// reads entry 0.
inline const Field &field_of(int32_t type, bool wide) {
    return (wide ? kFields.wide : kFields.normal)[type_code_valid(type) ? type : 0];
}

}  // namespace tvkrmd::rtl::list_fields
