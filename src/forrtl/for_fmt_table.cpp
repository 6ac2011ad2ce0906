// The opcode property table shared by the format compiler and the format
// interpreter: operand layout and effective code of every opcode.
#include "forrtl/fmt_compiled.hpp"

namespace tvkrmd::rtl {

namespace {

// Meaningful operands of a full element of each effective code 0..51.
constexpr uint8_t kFullLayout[fc::kLastFull + 1] = {
    kLayoutFull0,  // 0 invalid (rejected when executed)
    kLayoutFull0, kLayoutFull0, kLayoutFull1, kLayoutFull0,                // ( ) r( )
    kLayoutFull0, kLayoutFull0, kLayoutFull0, kLayoutFull0, kLayoutFull0,  // BN BZ SP SS S
    kLayoutFull2, kLayoutFull1, kLayoutFull2, kLayoutFull2, kLayoutFull2,  // P X T TL TR
    kLayoutFull0, kLayoutFull0, kLayoutFull0, kLayoutFull1,                // Q $ : /
    kLayoutFull1, kLayoutFull1, kLayoutFull1, kLayoutFull1, kLayoutFull1,  // A D E F G
    kLayoutFull1, kLayoutFull1, kLayoutFull1, kLayoutFull1,                // I L O Z
    kLayoutLiteral,                                                        // literal
    kLayoutFull2, kLayoutFull3, kLayoutFull3, kLayoutFull4,                // Aw Dw.d Ew.d Ew.dEe
    kLayoutFull3, kLayoutFull3, kLayoutFull4,                              // Fw.d Gw.d Gw.dEe
    kLayoutFull2, kLayoutFull3, kLayoutFull2, kLayoutFull2, kLayoutFull3,  // Iw Iw.m Lw Ow Ow.m
    kLayoutFull2, kLayoutFull3,                                            // Zw Zw.m
    kLayoutFull1, kLayoutFull2, kLayoutFull3,                              // B Bw Bw.m
    kLayoutFull1, kLayoutFull3, kLayoutFull4,                              // EN ENw.d ENw.dEe
    kLayoutFull1, kLayoutFull3, kLayoutFull4,                              // ES ESw.d ESw.dEe
};

// One row of the compact table, found by position: opcode 53 + i uses row i. A row dropped from
// the middle still compiles, but each later opcode then takes its neighbour's meaning and the
// zero-filled last row turns into code 0. The member order is the reverse of the {layout, code}
// order that opcode_entry returns, and both members are bytes, so a swap would compile too.
struct CompactEntry {
    uint8_t code;
    uint8_t layout;
};

// Compact opcodes 53..99.
constexpr CompactEntry kCompact[fc::kLastCompact - fc::kFirstCompact + 1] = {
    {fc::kInvalid, kLayoutCompactNone},  // 53
    {fc::kFormatStart, kLayoutCompactNone},
    {fc::kFormatEnd, kLayoutCompactNone},
    {fc::kGroupStart, kLayoutCompactCount},
    {fc::kGroupEnd, kLayoutCompactNone},
    {fc::kBN, kLayoutCompactNone},
    {fc::kBZ, kLayoutCompactNone},
    {fc::kSP, kLayoutCompactNone},
    {fc::kSS, kLayoutCompactNone},
    {fc::kS, kLayoutCompactNone},
    {fc::kP, kLayoutCompactValue},
    {fc::kX, kLayoutCompactCount},
    {fc::kT, kLayoutCompactValue},
    {fc::kTL, kLayoutCompactValue},
    {fc::kTR, kLayoutCompactValue},
    {fc::kQ, kLayoutCompactNone},
    {fc::kDollar, kLayoutCompactNone},
    {fc::kColon, kLayoutCompactNone},
    {fc::kSlash, kLayoutCompactCount},
    {fc::kA, kLayoutCompactCount},  // 72
    {fc::kD, kLayoutCompactCount},
    {fc::kE, kLayoutCompactCount},
    {fc::kF, kLayoutCompactCount},
    {fc::kG, kLayoutCompactCount},
    {fc::kI, kLayoutCompactCount},
    {fc::kL, kLayoutCompactCount},
    {fc::kO, kLayoutCompactCount},
    {fc::kZ, kLayoutCompactCount},  // 80
    {fc::kAw, kLayoutCompactCountWidth},
    {fc::kDwd, kLayoutCompactCountWidthDigits},
    {fc::kEwd, kLayoutCompactCountWidthDigits},
    {fc::kFwd, kLayoutCompactCountWidthDigits},
    {fc::kGwd, kLayoutCompactCountWidthDigits},
    {fc::kIw, kLayoutCompactCountWidth},
    {fc::kIwm, kLayoutCompactCountWidthDigits},
    {fc::kLw, kLayoutCompactCountWidth},
    {fc::kOw, kLayoutCompactCountWidth},
    {fc::kOwm, kLayoutCompactCountWidthDigits},  // 90
    {fc::kZw, kLayoutCompactCountWidth},
    {fc::kZwm, kLayoutCompactCountWidthDigits},
    {fc::kB, kLayoutCompactCount},
    {fc::kBw, kLayoutCompactCountWidth},
    {fc::kBwm, kLayoutCompactCountWidthDigits},
    {fc::kEN, kLayoutCompactCount},
    {fc::kENwd, kLayoutCompactCountWidthDigits},
    {fc::kES, kLayoutCompactCount},
    {fc::kESwd, kLayoutCompactCountWidthDigits},  // 99
};

}  // namespace

namespace {

// Maps a raw opcode to its operand layout and effective code by range: full opcodes stand for
// themselves, compact ones are translated, and the rest are invalid.
constexpr FmtOpcodeInfo opcode_entry(unsigned opcode) {
    // The cast loses nothing, as opcode is at most kLastFull here; without it the braces would
    // reject the narrowing.
    if (opcode <= fc::kLastFull) return {kFullLayout[opcode], static_cast<uint8_t>(opcode)};
    if (opcode >= fc::kFirstCompact && opcode <= fc::kLastCompact) {
        // Opcode 81 gives index 81 - 53 = 28, the row of kAw with kLayoutCompactCountWidth, so
        // both encodings of Aw end in the same effective code.
        const CompactEntry &entry = kCompact[opcode - fc::kFirstCompact];
        return {entry.layout, entry.code};
    }
    // Reached by 52, the gap between the two ranges, and by 100 to 255. Opcodes 0 and 53 also
    // carry kInvalid but keep an ordinary layout, so the code alone does not tell these cases
    // apart.
    return {kLayoutInvalid, fc::kInvalid};
}

// Fills an entry for each of the 256 byte values, so a lookup by a byte opcode needs no range
// check.
constexpr FmtOpcodeTable make_opcode_table() {
    FmtOpcodeTable t{};
    for (unsigned op = 0; op < 256; ++op) t.entry[op] = opcode_entry(op);
    return t;
}

}  // namespace

// constinit makes the compiler evaluate the whole table, so it is ready before any dynamic
// initializer runs, and an index outside the source arrays stops the build.
constinit const FmtOpcodeTable g_fmt_opcodes = make_opcode_table();

// Expects an effective code, not a raw opcode: compact opcode 81 passed directly would fall to the
// default and give 0, while its code kAw gives 2.
int fmt_required_operands(uint8_t code) {
    switch (code) {
    case fc::kGroupStart: case fc::kX:
    case fc::kA: case fc::kD: case fc::kE: case fc::kF: case fc::kG:
    case fc::kI: case fc::kL: case fc::kO: case fc::kZ:
    case fc::kB: case fc::kEN: case fc::kES:
        return 1;
    // The number follows the full layout: kP, kT, kTL and kTR give 2 although their compact rows
    // use kLayoutCompactValue.
    case fc::kP: case fc::kT: case fc::kTL: case fc::kTR:
    case fc::kLiteral: case fc::kAw: case fc::kIw: case fc::kLw: case fc::kOw: case fc::kZw: case fc::kBw:
        return 2;
    case fc::kDwd: case fc::kEwd: case fc::kFwd: case fc::kGwd: case fc::kIwm: case fc::kOwm:
    case fc::kZwm: case fc::kBwm: case fc::kENwd: case fc::kESwd:
        return 3;
    // The forms with an exponent width have no compact row, so they occur only as full opcodes.
    case fc::kEwdEe: case fc::kGwdEe: case fc::kENwdEe: case fc::kESwdEe:
        return 4;
    default:
        // kSlash also ends here, although its layouts provide for a count, so 0 does not mean that
        // an element has no operand.
        return 0;
    }
}

}  // namespace tvkrmd::rtl
