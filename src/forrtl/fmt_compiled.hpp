// The compiled form of a format: the binary sequence of elements that the
// compiler places in a program's data for FORMAT statements and constants,
// and that the run-time format compiler (for_fmt_comp) builds from text.
// The format interpreter (for_intrp_fmt) walks it.
//
// A compiled format is a contiguous, 4-byte aligned sequence of elements. It
// begins with a format-start element; its outermost group ends with a
// format-end element. Three element forms exist:
//
//   full element (opcodes 0..51 except 28): 12 bytes, 28 with expressions
//     byte 0      opcode
//     byte 1      expression mask: bit 0 repeat, bit 1 w, bit 2 d, bit 3 e
//     byte 2      e (exponent digits)
//     byte 3      d (digits after the point) or m (minimum digits)
//     bytes 4-7   repeat count (X: positions), signed 32-bit
//     bytes 8-11  w (T/TL/TR: position or distance; P: scale factor)
//     bytes 12-27 only with a nonzero mask: four expression references for
//                 repeat, w, d, e (each: u16 table index, u8 class, u8 type)
//   literal element (opcode 28): u8 28, u8 0, u16 length n, then n
//     characters padded to a multiple of 4
//   compact element (opcodes 53..99): 4 bytes standing for a full opcode,
//     operands in one of five layouts (see CompactLayout)
//
// Multi-byte fields are little-endian and are read with memcpy: nothing in
// a compiled format is assumed to be aligned beyond 4 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tvkrmd::rtl {

// Effective codes (the code a full element carries; compact opcodes map to one).
namespace fc {
inline constexpr uint8_t kInvalid = 0;
inline constexpr uint8_t kFormatStart = 1;
inline constexpr uint8_t kFormatEnd = 2;
inline constexpr uint8_t kGroupStart = 3;
inline constexpr uint8_t kGroupEnd = 4;
inline constexpr uint8_t kBN = 5;
inline constexpr uint8_t kBZ = 6;
inline constexpr uint8_t kSP = 7;
inline constexpr uint8_t kSS = 8;
inline constexpr uint8_t kS = 9;
inline constexpr uint8_t kP = 10;
inline constexpr uint8_t kX = 11;
inline constexpr uint8_t kT = 12;
inline constexpr uint8_t kTL = 13;
inline constexpr uint8_t kTR = 14;
inline constexpr uint8_t kQ = 15;
inline constexpr uint8_t kDollar = 16;
inline constexpr uint8_t kColon = 17;
inline constexpr uint8_t kSlash = 18;
inline constexpr uint8_t kA = 19;
inline constexpr uint8_t kD = 20;
inline constexpr uint8_t kE = 21;
inline constexpr uint8_t kF = 22;
inline constexpr uint8_t kG = 23;
inline constexpr uint8_t kI = 24;
inline constexpr uint8_t kL = 25;
inline constexpr uint8_t kO = 26;
inline constexpr uint8_t kZ = 27;
inline constexpr uint8_t kLiteral = 28;
inline constexpr uint8_t kAw = 29;
inline constexpr uint8_t kDwd = 30;
inline constexpr uint8_t kEwd = 31;
inline constexpr uint8_t kEwdEe = 32;
inline constexpr uint8_t kFwd = 33;
inline constexpr uint8_t kGwd = 34;
inline constexpr uint8_t kGwdEe = 35;
inline constexpr uint8_t kIw = 36;
inline constexpr uint8_t kIwm = 37;
inline constexpr uint8_t kLw = 38;
inline constexpr uint8_t kOw = 39;
inline constexpr uint8_t kOwm = 40;
inline constexpr uint8_t kZw = 41;
inline constexpr uint8_t kZwm = 42;
inline constexpr uint8_t kB = 43;
inline constexpr uint8_t kBw = 44;
inline constexpr uint8_t kBwm = 45;
inline constexpr uint8_t kEN = 46;
inline constexpr uint8_t kENwd = 47;
inline constexpr uint8_t kENwdEe = 48;
inline constexpr uint8_t kES = 49;
inline constexpr uint8_t kESwd = 50;
inline constexpr uint8_t kESwdEe = 51;
inline constexpr uint8_t kLastFull = 51;
inline constexpr uint8_t kFirstCompact = 53;
inline constexpr uint8_t kLastCompact = 99;
}  // namespace fc

// D, E, F, EN and ES (with and without their operands): the descriptors
// that edit only reals. One bit test, for the hot paths.
constexpr bool fmt_is_real_edit(uint8_t code) {
    constexpr uint64_t kRealEdits = [] {
        uint64_t m = 0;
        for (uint8_t c : {fc::kD, fc::kE, fc::kF, fc::kDwd, fc::kEwd, fc::kEwdEe, fc::kFwd, fc::kEN, fc::kENwd,
                          fc::kENwdEe, fc::kES, fc::kESwd, fc::kESwdEe})
            m |= uint64_t{1} << c;
        return m;
    }();
    return code < 64 && ((kRealEdits >> code) & 1);
}

// Expression mask bits (byte 1 of a full element).
namespace vfe {
inline constexpr uint8_t kRepeat = 1u << 0;
inline constexpr uint8_t kW = 1u << 1;
inline constexpr uint8_t kD = 1u << 2;
inline constexpr uint8_t kE = 1u << 3;
// Reference classes.
inline constexpr uint8_t kClassAddress = 3;   // entry = address of a 32-bit integer
inline constexpr uint8_t kClassRoutine = 10;  // entry = context word, next entry = routine
inline constexpr uint8_t kTypeInteger4 = 9;
}  // namespace vfe

// One variable-format-expression reference.
struct FmtVfeRef {
    uint16_t index;      // into the statement's expression table
    uint8_t ref_class;   // vfe::kClassAddress or vfe::kClassRoutine
    uint8_t type_code;   // must be vfe::kTypeInteger4
};

// The full element.
struct FmtFullElement {
    uint8_t opcode;
    uint8_t vfe_mask;
    uint8_t e;
    uint8_t d;
    int32_t repeat;
    int32_t w;
};

// A full element followed by its four expression references.
struct FmtVfeElement {
    FmtFullElement base;
    FmtVfeRef refs[4];  // repeat, w, d, e
};

// The head of a literal element; the characters follow.
struct FmtLiteralHead {
    uint8_t opcode;  // fc::kLiteral
    uint8_t zero;
    uint16_t length;
};

static_assert(sizeof(FmtFullElement) == 12 && offsetof(FmtFullElement, opcode) == 0 &&
                  offsetof(FmtFullElement, vfe_mask) == 1 && offsetof(FmtFullElement, e) == 2 &&
                  offsetof(FmtFullElement, d) == 3 && offsetof(FmtFullElement, repeat) == 4 &&
                  offsetof(FmtFullElement, w) == 8,
              "full element layout");
static_assert(sizeof(FmtVfeRef) == 4 && offsetof(FmtVfeRef, ref_class) == 2 && offsetof(FmtVfeRef, type_code) == 3,
              "expression reference layout");
static_assert(sizeof(FmtVfeElement) == 28 && offsetof(FmtVfeElement, refs) == 12, "expression element layout");
static_assert(sizeof(FmtLiteralHead) == 4 && offsetof(FmtLiteralHead, length) == 2, "literal head layout");

inline constexpr uint32_t kFmtFullSize = 12;
inline constexpr uint32_t kFmtVfeSize = 28;
inline constexpr uint32_t kFmtCompactSize = 4;
inline constexpr uint32_t kFmtLiteralMax = 0xFFFF;  // characters of one literal element

// Size of a literal element of n characters.
constexpr uint32_t fmt_literal_size(uint32_t n) { return 4 + ((n + 3) & ~3u); }

// Operand layouts: full layouts carry 0..4 meaningful operands (repeat, w,
// d, e in that order); compact layouts pack them into bytes 1-3.
enum FmtLayout : uint8_t {
    kLayoutInvalid = 0,
    kLayoutFull0,
    kLayoutFull1,
    kLayoutFull2,
    kLayoutFull3,
    kLayoutFull4,
    kLayoutLiteral,
    kLayoutCompactNone,        // no operands
    kLayoutCompactCount,       // u16 repeat in bytes 2-3
    kLayoutCompactValue,       // u16 w in bytes 2-3
    kLayoutCompactCountWidth,  // byte 1 repeat, u16 w in bytes 2-3
    kLayoutCompactCountWidthDigits,  // byte 1 repeat, byte 2 w, byte 3 d
};

struct FmtOpcodeInfo {
    uint8_t layout;  // FmtLayout
    uint8_t code;    // effective code
};

// Property of every opcode 0..255 (opcodes above 99 have no valid layout),
// one table entry each: the interpreter looks up every element it runs.
struct FmtOpcodeTable {
    FmtOpcodeInfo entry[256];
};
extern const FmtOpcodeTable g_fmt_opcodes;
inline FmtOpcodeInfo fmt_opcode_info(uint8_t opcode) { return g_fmt_opcodes.entry[opcode]; }

// Operand count a full element of `code` needs (the emit check of the
// compiler, and the full layout of the interpreter's table).
int fmt_required_operands(uint8_t code);

}  // namespace tvkrmd::rtl
