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

#include "tvkrmd/io_codes.h"

namespace tvkrmd::rtl {

// Effective codes (the code a full element carries; compact opcodes map to one).
namespace fc {
inline constexpr uint8_t kInvalid = TVKRMD_FMT_INVALID;
inline constexpr uint8_t kFormatStart = TVKRMD_FMT_FORMAT_START;
inline constexpr uint8_t kFormatEnd = TVKRMD_FMT_FORMAT_END;
inline constexpr uint8_t kGroupStart = TVKRMD_FMT_GROUP_START;
inline constexpr uint8_t kGroupEnd = TVKRMD_FMT_GROUP_END;
inline constexpr uint8_t kBN = TVKRMD_FMT_BN;
inline constexpr uint8_t kBZ = TVKRMD_FMT_BZ;
inline constexpr uint8_t kSP = TVKRMD_FMT_SP;
inline constexpr uint8_t kSS = TVKRMD_FMT_SS;
inline constexpr uint8_t kS = TVKRMD_FMT_S;
inline constexpr uint8_t kP = TVKRMD_FMT_P;
inline constexpr uint8_t kX = TVKRMD_FMT_X;
inline constexpr uint8_t kT = TVKRMD_FMT_T;
inline constexpr uint8_t kTL = TVKRMD_FMT_TL;
inline constexpr uint8_t kTR = TVKRMD_FMT_TR;
inline constexpr uint8_t kQ = TVKRMD_FMT_Q;
inline constexpr uint8_t kDollar = TVKRMD_FMT_DOLLAR;
inline constexpr uint8_t kColon = TVKRMD_FMT_COLON;
inline constexpr uint8_t kSlash = TVKRMD_FMT_SLASH;
inline constexpr uint8_t kA = TVKRMD_FMT_A;
inline constexpr uint8_t kD = TVKRMD_FMT_D;
inline constexpr uint8_t kE = TVKRMD_FMT_E;
inline constexpr uint8_t kF = TVKRMD_FMT_F;
inline constexpr uint8_t kG = TVKRMD_FMT_G;
inline constexpr uint8_t kI = TVKRMD_FMT_I;
inline constexpr uint8_t kL = TVKRMD_FMT_L;
inline constexpr uint8_t kO = TVKRMD_FMT_O;
inline constexpr uint8_t kZ = TVKRMD_FMT_Z;
inline constexpr uint8_t kLiteral = TVKRMD_FMT_LITERAL;
inline constexpr uint8_t kAw = TVKRMD_FMT_AW;
inline constexpr uint8_t kDwd = TVKRMD_FMT_DWD;
inline constexpr uint8_t kEwd = TVKRMD_FMT_EWD;
inline constexpr uint8_t kEwdEe = TVKRMD_FMT_EWDEE;
inline constexpr uint8_t kFwd = TVKRMD_FMT_FWD;
inline constexpr uint8_t kGwd = TVKRMD_FMT_GWD;
inline constexpr uint8_t kGwdEe = TVKRMD_FMT_GWDEE;
inline constexpr uint8_t kIw = TVKRMD_FMT_IW;
inline constexpr uint8_t kIwm = TVKRMD_FMT_IWM;
inline constexpr uint8_t kLw = TVKRMD_FMT_LW;
inline constexpr uint8_t kOw = TVKRMD_FMT_OW;
inline constexpr uint8_t kOwm = TVKRMD_FMT_OWM;
inline constexpr uint8_t kZw = TVKRMD_FMT_ZW;
inline constexpr uint8_t kZwm = TVKRMD_FMT_ZWM;
inline constexpr uint8_t kB = TVKRMD_FMT_B;
inline constexpr uint8_t kBw = TVKRMD_FMT_BW;
inline constexpr uint8_t kBwm = TVKRMD_FMT_BWM;
inline constexpr uint8_t kEN = TVKRMD_FMT_EN;
inline constexpr uint8_t kENwd = TVKRMD_FMT_ENWD;
inline constexpr uint8_t kENwdEe = TVKRMD_FMT_ENWDEE;
inline constexpr uint8_t kES = TVKRMD_FMT_ES;
inline constexpr uint8_t kESwd = TVKRMD_FMT_ESWD;
inline constexpr uint8_t kESwdEe = TVKRMD_FMT_ESWDEE;
inline constexpr uint8_t kLastFull = TVKRMD_FMT_LAST_FULL;
inline constexpr uint8_t kFirstCompact = TVKRMD_FMT_FIRST_COMPACT;
inline constexpr uint8_t kLastCompact = TVKRMD_FMT_LAST_COMPACT;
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
inline constexpr uint8_t kRepeat = TVKRMD_FMT_VFE_REPEAT;
inline constexpr uint8_t kW = TVKRMD_FMT_VFE_W;
inline constexpr uint8_t kD = TVKRMD_FMT_VFE_D;
inline constexpr uint8_t kE = TVKRMD_FMT_VFE_E;
// Reference classes.
inline constexpr uint8_t kClassAddress = TVKRMD_FMT_VFE_ADDRESS;   // entry = address of a 32-bit integer
inline constexpr uint8_t kClassRoutine = TVKRMD_FMT_VFE_ROUTINE;  // entry = context word, next entry = routine
inline constexpr uint8_t kTypeInteger4 = TVKRMD_TYPE_INT4;
}  // namespace vfe

// The element layouts of the public header.
using FmtVfeRef = tvkrmd_fmt_vfe_ref;
using FmtFullElement = tvkrmd_fmt_element;
using FmtVfeElement = tvkrmd_fmt_vfe_element;
using FmtLiteralHead = tvkrmd_fmt_literal_head;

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
