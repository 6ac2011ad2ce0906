// Data type codes of I/O items and keyword values: the code the compiled code
// puts in byte 0 of an item descriptor, with its size, the argument words a
// value of the type takes when passed in line, its family and its kind.
//
// Every transfer family, the OPEN/CLOSE/INQUIRE keyword readers and the
// associated-variable update classify types only through this table.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "tvkrmd/io_codes.h"

namespace tvkrmd::rtl {

enum TypeCode : int32_t {
    kTypeEndList = TVKRMD_TYPE_END_LIST,        // end of the statement's I/O list
    kTypeEndCall = TVKRMD_TYPE_END_CALL,        // end of this call's items; an _xmit call follows
    kTypeInt1 = TVKRMD_TYPE_INT1,
    kTypeUInt1 = TVKRMD_TYPE_UINT1,
    kTypeInt2 = TVKRMD_TYPE_INT2,
    kTypeUInt2 = TVKRMD_TYPE_UINT2,
    kTypeInt4 = TVKRMD_TYPE_INT4,
    kTypeUInt4 = TVKRMD_TYPE_UINT4,
    kTypeInt8 = TVKRMD_TYPE_INT8,
    kTypeUInt8 = TVKRMD_TYPE_UINT8,
    kTypeLogical4Alt = TVKRMD_TYPE_LOGICAL4_ALT,   // second 4-byte logical code, edited as kTypeLogical4
    kTypeLogical1 = TVKRMD_TYPE_LOGICAL1,
    kTypeLogical2 = TVKRMD_TYPE_LOGICAL2,
    kTypeLogical4 = TVKRMD_TYPE_LOGICAL4,
    kTypeLogical8 = TVKRMD_TYPE_LOGICAL8,
    kTypeZepF = TVKRMD_TYPE_ZEP_F,          // ZEP F_floating, 4 bytes
    kTypeReal4 = TVKRMD_TYPE_REAL4,         // IEEE single
    kTypeComplex8 = TVKRMD_TYPE_COMPLEX8,      // two IEEE singles
    kTypeComplex8Alt = TVKRMD_TYPE_COMPLEX8_ALT,
    kTypeComplexZepF = TVKRMD_TYPE_COMPLEX_ZEP_F,
    kTypeComplex16 = TVKRMD_TYPE_COMPLEX16,     // two IEEE doubles
    kTypeComplexZepD = TVKRMD_TYPE_COMPLEX_ZEP_D,
    kTypeComplexZepG = TVKRMD_TYPE_COMPLEX_ZEP_G,
    kTypeComplex16Alt = TVKRMD_TYPE_COMPLEX16_ALT,
    kTypeZepD = TVKRMD_TYPE_ZEP_D,
    kTypeZepG = TVKRMD_TYPE_ZEP_G,
    kTypeReal8 = TVKRMD_TYPE_REAL8,         // IEEE double
    kTypeReal16 = TVKRMD_TYPE_REAL16,
    kTypeCharacter = TVKRMD_TYPE_CHARACTER,
    kTypeNmlStructBegin = TVKRMD_TYPE_NML_STRUCT_BEGIN,  // namelist: a derived-type variable's components follow
    kTypeNmlStructEnd = TVKRMD_TYPE_NML_STRUCT_END,    // namelist: end of those components
    kTypeNmlMarker62 = TVKRMD_TYPE_NML_MARKER_62,
    kTypeMarker63 = TVKRMD_TYPE_MARKER_63,
};

inline constexpr int32_t kTypeCodeCount = 64;

// Size column of the table for the codes that have no fixed size.
inline constexpr int8_t kSizeTerminator = 0;
inline constexpr int8_t kSizeCharacter = -1;
inline constexpr int8_t kSizeNmlMarker = -2;
inline constexpr int8_t kSizeUnsupported = -3;
inline constexpr int8_t kSizeNmlStruct = -4;

enum TypeFamily : uint8_t {
    kFamilyUnsupported = 0,
    kFamilyTerminator,
    kFamilyInteger,
    kFamilyLogical,
    kFamilyReal,
    kFamilyComplex,
    kFamilyCharacter,
    kFamilyNmlMarker,
};

// Floating formats of the real and complex codes.
enum FloatFormat : uint8_t {
    kFloatNone = 0,
    kFloatIeeeSingle,
    kFloatIeeeDouble,
    kFloatIeeeQuad,  // the 16-byte real
    kFloatZepF,
    kFloatZepD,
    kFloatZepG,
};

struct TypeInfo {
    int8_t size;         // bytes; or one of the kSize... markers above
    uint8_t words;       // 32-bit argument words of a value passed in line
    TypeFamily family;
    uint8_t kind;        // KIND of the type: bytes of one number (complex: of one part)
    bool is_unsigned;    // the unsigned integer codes
    FloatFormat format;  // real and complex codes
    // Relaxed type matching: the code a D, E, F, EN or ES edit reads this
    // integer or logical type as (a real of its size), and the code an I or
    // L edit reads this real type as; 0 when the type has no such reading.
    int8_t relaxed_real;
    int8_t relaxed_integer;
};

namespace detail {

constexpr TypeInfo unsupported{kSizeUnsupported, 0, kFamilyUnsupported, 0, false, kFloatNone, 0, 0};
constexpr TypeInfo marker(int8_t size, uint8_t words, TypeFamily family, uint8_t kind) {
    return {size, words, family, kind, false, kFloatNone, 0, 0};
}
constexpr TypeInfo integer(int8_t size, bool is_unsigned) {
    return {size,       static_cast<uint8_t>(size > 4 ? 2 : 1), kFamilyInteger, static_cast<uint8_t>(size),
            is_unsigned, kFloatNone, 0, 0};
}
constexpr TypeInfo logical(int8_t size) {
    return {size, static_cast<uint8_t>(size > 4 ? 2 : 1), kFamilyLogical, static_cast<uint8_t>(size), false,
            kFloatNone, 0, 0};
}
constexpr TypeInfo real(int8_t size, FloatFormat format) {
    return {size, static_cast<uint8_t>(size / 4), kFamilyReal, static_cast<uint8_t>(size), false, format, 0, 0};
}
constexpr TypeInfo complex(int8_t size, FloatFormat format) {
    return {size, static_cast<uint8_t>(size / 4), kFamilyComplex, static_cast<uint8_t>(size / 2), false, format,
            0, 0};
}

struct TypeTable {
    TypeInfo entry[kTypeCodeCount];
};

constexpr TypeTable make_type_table() {
    TypeTable t{};
    for (auto &e : t.entry) e = unsupported;
    t.entry[kTypeEndList] = marker(kSizeTerminator, 0, kFamilyTerminator, 0);
    t.entry[kTypeEndCall] = marker(kSizeTerminator, 0, kFamilyTerminator, 0);
    t.entry[kTypeMarker63] = marker(kSizeTerminator, 0, kFamilyTerminator, 0);
    t.entry[kTypeInt1] = integer(1, false);
    t.entry[kTypeUInt1] = integer(1, true);
    t.entry[kTypeInt2] = integer(2, false);
    t.entry[kTypeUInt2] = integer(2, true);
    t.entry[kTypeInt4] = integer(4, false);
    t.entry[kTypeUInt4] = integer(4, true);
    t.entry[kTypeInt8] = integer(8, false);
    t.entry[kTypeUInt8] = integer(8, true);
    t.entry[kTypeLogical4Alt] = logical(4);
    t.entry[kTypeLogical1] = logical(1);
    t.entry[kTypeLogical2] = logical(2);
    t.entry[kTypeLogical4] = logical(4);
    t.entry[kTypeLogical8] = logical(8);
    t.entry[kTypeZepF] = real(4, kFloatZepF);
    t.entry[kTypeReal4] = real(4, kFloatIeeeSingle);
    t.entry[kTypeZepD] = real(8, kFloatZepD);
    t.entry[kTypeZepG] = real(8, kFloatZepG);
    t.entry[kTypeReal8] = real(8, kFloatIeeeDouble);
    t.entry[kTypeReal16] = real(16, kFloatIeeeQuad);
    t.entry[kTypeComplex8] = complex(8, kFloatIeeeSingle);
    t.entry[kTypeComplex8Alt] = complex(8, kFloatIeeeSingle);
    t.entry[kTypeComplexZepF] = complex(8, kFloatZepF);
    t.entry[kTypeComplex16] = complex(16, kFloatIeeeDouble);
    t.entry[kTypeComplexZepD] = complex(16, kFloatZepD);
    t.entry[kTypeComplexZepG] = complex(16, kFloatZepG);
    t.entry[kTypeComplex16Alt] = complex(16, kFloatIeeeDouble);
    t.entry[kTypeCharacter] = marker(kSizeCharacter, 0, kFamilyCharacter, 1);
    t.entry[kTypeNmlStructBegin] = marker(kSizeNmlStruct, 2, kFamilyNmlMarker, 0);
    t.entry[kTypeNmlStructEnd] = marker(kSizeNmlStruct, 0, kFamilyNmlMarker, 0);
    t.entry[kTypeNmlMarker62] = marker(kSizeNmlMarker, 0, kFamilyNmlMarker, 0);
    // Relaxed type matching reads the 4- and 8-byte integers and logicals as
    // IEEE reals of their size (not the second 4-byte logical code), and the
    // 4- and 8-byte reals (not the complex codes) as signed integers.
    for (int32_t code : {kTypeInt4, kTypeUInt4, kTypeLogical4}) t.entry[code].relaxed_real = kTypeReal4;
    for (int32_t code : {kTypeInt8, kTypeUInt8, kTypeLogical8}) t.entry[code].relaxed_real = kTypeReal8;
    for (int32_t code : {kTypeZepF, kTypeReal4}) t.entry[code].relaxed_integer = kTypeInt4;
    for (int32_t code : {kTypeZepD, kTypeZepG, kTypeReal8}) t.entry[code].relaxed_integer = kTypeInt8;
    return t;
}

inline constexpr TypeTable kTypeTable = make_type_table();

}  // namespace detail

constexpr bool type_code_valid(int32_t code) { return code >= 0 && code < kTypeCodeCount; }

// The table entry of a code; codes outside 0..63 read as unsupported.
constexpr const TypeInfo &type_info(int32_t code) {
    return type_code_valid(code) ? detail::kTypeTable.entry[code] : detail::kTypeTable.entry[0];
}

constexpr int32_t type_size(int32_t code) { return type_info(code).size; }
constexpr TypeFamily type_family(int32_t code) { return type_info(code).family; }

constexpr bool is_integer_type(int32_t code) { return type_family(code) == kFamilyInteger; }
constexpr bool is_logical_type(int32_t code) { return type_family(code) == kFamilyLogical; }
// Integers and logicals (5..17): the codes moved as plain binary numbers.
constexpr bool is_integral_type(int32_t code) { return is_integer_type(code) || is_logical_type(code); }
constexpr bool is_real_type(int32_t code) { return type_family(code) == kFamilyReal; }
constexpr bool is_complex_type(int32_t code) { return type_family(code) == kFamilyComplex; }
constexpr bool is_real_or_complex_type(int32_t code) { return is_real_type(code) || is_complex_type(code); }
constexpr bool is_character_type(int32_t code) { return code == kTypeCharacter; }
// Types of a fixed size (everything but character, terminators, markers and
// the unsupported codes).
constexpr bool has_fixed_size(int32_t code) { return type_info(code).size > 0; }

// Type 1 and the terminator-like marker 63 end the statement's list; type 2
// ends only the current call's items.
constexpr bool type_ends_list(int32_t code) { return code == kTypeEndList || code == kTypeMarker63; }
constexpr bool type_ends_call(int32_t code) { return code == kTypeEndCall; }

// The floating format of a real or complex code (kFloatNone for the others).
constexpr FloatFormat float_format(int32_t code) { return type_info(code).format; }

// The codes relaxed type matching edits a type as: under a real edit (D, E,
// F, EN, ES) and under an integer edit (I, L); the code itself when the type
// has no other reading.
constexpr int32_t relaxed_real_code(int32_t code) {
    const int32_t as = type_info(code).relaxed_real;
    return as != 0 ? as : code;
}
constexpr int32_t relaxed_integer_code(int32_t code) {
    const int32_t as = type_info(code).relaxed_integer;
    return as != 0 ? as : code;
}

// Editing treats the second 4-byte logical code as the first.
constexpr int32_t edit_type_code(int32_t code) { return code == kTypeLogical4Alt ? kTypeLogical4 : code; }

}  // namespace tvkrmd::rtl
