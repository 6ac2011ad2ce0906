// I, L, A, O, Z and B editing (and G on integer, logical and character
// items) for every integer, logical and character type.
#include <cstring>

#include "edit_fixture.hpp"

namespace tvkrmd::test {
namespace {

using rtl::f3::kNonzeroIsTrue;

// The rows marked "agrees" give the fields that gfortran writes for the same
// descriptor and value.
TEST(IntegerEditing, SignedTypesAgreeWithGfortran) {
    run_cases({
        {"I5", i4(-12), "  -12"},                        // agrees
        {"SP,I5", i4(12), "  +12"},                      // agrees
        {"SS,I4", i4(123), " 123"},                      // agrees
        {"SP,S,I4", i4(123), " 123"},                    // S cancels SP
        {"I5.0", i4(0), "     "},                        // agrees
        {"SP,I5.0", i4(0), "     "},                     // agrees: no sign without digits
        {"I5.3", i4(7), "  007"},                        // agrees
        {"I5.3", i4(-7), " -007"},                       // agrees
        {"I1", i4(0), "0"},                              // agrees
        {"I3", i4(12345), "***", kOverflow},             // agrees
        {"I1", i4(-1), "*", kOverflow},                  // agrees: no room for the sign
        {"SP,I3", i4(123), "***", kOverflow},            // agrees: no room for '+'
        {"SP,I4", i4(123), "+123"},                      // agrees
        {"I4", i1(-128), "-128"},                        // agrees
        {"I3", i1(-128), "***", kOverflow},              // agrees
        {"I6", i2(-32768), "-32768"},                    // agrees
        {"I11", i4(INT32_MIN), "-2147483648"},           // agrees
        {"I10", i4(INT32_MIN), "**********", kOverflow}, // agrees
        {"I20", i8(INT64_MIN), "-9223372036854775808"},  // agrees
        {"I19", i8(INT64_MIN), "*******************", kOverflow},  // agrees
        {"SP,I20", i8(INT64_MAX), "+9223372036854775807"},         // agrees
        {"I3.5", i4(7), "***", kOverflow},  // gfortran stops: "Minimum digits exceeds field width"
    });
}

TEST(IntegerEditing, UnsignedTypesNeverTakeASign) {
    run_cases({
        {"I4", u1(255), " 255"},
        {"SP,I4", u1(255), " 255"},
        {"I6", u2(65535), " 65535"},
        {"I10", u4(4294967295u), "4294967295"},
        {"I9", u4(4294967295u), "*********", kOverflow},
        {"SP,I20", u8(UINT64_MAX), "18446744073709551615"},
        {"I4.3", u4(5), " 005"},
        {"I3.0", u8(0), "   "},
    });
}

TEST(IntegerEditing, GeneralOnIntegersIsIw1AndDefaultWidthsFollowTheSize) {
    run_cases({
        {"G12.3", i4(42), "          42"},  // agrees: as I12
        {"G5.0", i4(0), "    0"},           // agrees: m = 1 whatever d says
        {"SP,G5.0", i4(42), "  +42"},       // agrees
        {"G3.2", i8(-5), " -5"},
        {"G4.3", u2(7), "   7"},
        // Without a width: 7 columns for 1- and 2-byte types, 12 for 4-byte
        // ones, 23 for 8-byte ones.
        {"I", i1(-5), "     -5"},
        {"I", u2(65535), "  65535"},
        {"I", i4(-12), "         -12"},
        {"G", i4(0), "           0"},
        {"I", i8(INT64_MIN), "   -9223372036854775808"},
        {"I", l4(-1), "          -1"},  // a logical edited by I shows the integer it holds
    });
}

TEST(LogicalEditing, LettersForEverySize) {
    run_cases({
        {"L1", l4(-1), "T"},      // agrees
        {"L3", l4(0), "  F"},     // agrees
        {"G3.0", l4(-1), "  T"},  // agrees
        {"G3.1", l4(-1), "  T"},  // agrees: d does not matter
        {"L5", l1(1), "    T"},   // agrees
        {"L2", l8(0), " F"},      // agrees
        {"L", l2(-1), " T"},      // default width 2
        {"L4", l4alt(1), "   T"},
        {"L2", l8(int64_t{1} << 40), " F"},  // the low bit decides
        {"L2", l4(2), " F"},
        {"L3", i4(1), "  T"},     // an integer edited by L
        {"L0", l4(-1), ""},
    });
}

TEST(LogicalEditing, UnitThatTakesEveryNonzeroValueAsTrue) {
    Settings any_nonzero;
    any_nonzero.flags3 = kNonzeroIsTrue;
    run_cases(
        {
            {"L2", l4(2), " T"},
            {"L2", l1(static_cast<int8_t>(0x80)), " T"},
            {"L2", l2(0x100), " T"},
            {"L2", l8(int64_t{1} << 40), " T"},  // all eight bytes count
            {"L2", l4(0), " F"},
            {"G2.0", l4(4), " T"},
        },
        any_nonzero);
}

TEST(CharacterEditing, CopyTruncatesOrRightJustifies) {
    run_cases({
        {"A3", chars("HELLO"), "HEL"},        // agrees
        {"A7", chars("HELLO"), "  HELLO"},    // agrees
        {"A5", chars("HELLO"), "HELLO"},      // agrees
        {"A", chars("HELLO"), "HELLO"},       // agrees: the item's length
        {"G7.0", chars("HELLO"), "  HELLO"},  // agrees
        {"G3.0", chars("HELLO"), "HEL"},      // agrees
        {"G7.2", chars("HELLO"), "  HELLO"},  // agrees
        {"A4", chars(""), "    "},
        {"A", chars(""), ""},
        // Any type may be copied: its bytes are taken as characters.
        {"A4", i4(0x44434241), "ABCD"},
        {"A6", i2(0x4241), "    AB"},
        {"A1", r8(0.0), std::string(1, '\0')},
    });
}

// The bytes of a value whose bit pattern is given as two 64-bit halves
// (low half first), the way a 16-byte real is stored.
Item sixteen_bytes(int32_t type, uint64_t low, uint64_t high) {
    unsigned char b[16];
    std::memcpy(b, &low, 8);
    std::memcpy(b + 8, &high, 8);
    return Item::raw(type, b, 16);
}

TEST(RadixEditing, IntegersAndRealsAgreeWithGfortran) {
    run_cases({
        {"Z4", i2(-1), "FFFF"},                   // agrees
        {"Z2", i1(-1), "FF"},                     // agrees
        {"Z7", i1(-1), "     FF"},                // agrees
        {"O11", i4(-1), "37777777777"},           // agrees
        {"O12", i4(-1), " 37777777777"},          // agrees
        {"Z10", i4(-1), "  FFFFFFFF"},            // agrees
        {"B8", i1(5), "     101"},                // agrees
        {"B8.8", i1(5), "00000101"},              // agrees
        {"B2", i1(5), "**", kOverflow},           // agrees
        {"Z8.6", i4(255), "  0000FF"},            // agrees
        {"Z3", i4(0x1234), "***", kOverflow},     // agrees
        {"Z4", i4(0x1234), "1234"},               // agrees
        {"Z5.0", i4(0), "     "},                 // agrees
        {"Z5", i4(0), "    0"},                   // agrees
        {"B5.3", i4(0), "  000"},                 // agrees
        {"Z17", i8(-1), " FFFFFFFFFFFFFFFF"},     // agrees
        {"O23", i8(-1), " 1777777777777777777777"},  // agrees
        {"B65", i8(-1), " " + std::string(64, '1')},  // agrees
        {"Z20.18", i8(0x0123456789ABCDEF), "  000123456789ABCDEF"},  // agrees
        {"Z8", r4(1.0f), "3F800000"},             // agrees
        {"B33", r4(1.0f), "   111111100000000000000000000000"},  // agrees
        {"Z16", r8(1.0), "3FF0000000000000"},     // agrees
        {"O23", r8(1.0), "  377600000000000000000"},  // agrees
        {"Z17", r8(-2.5), " C004000000000000"},   // agrees
        {"SP,Z4", u2(0xABCD), "ABCD"},            // no sign in any mode
        {"Z4", l2(-1), "FFFF"},
    });
}

// O, Z and B show every byte of the item as stored: the 8-byte ZEP reals,
// the 16-byte real and the 8-byte parts of ZEP complex values too, not only
// their first 32-bit word.
TEST(RadixEditing, EveryByteOfWideItems) {
    run_cases({
        // IEEE quad 1.0 and -3.0: agree with gfortran's REAL(16)
        {"Z33", sixteen_bytes(50, 0, 0x3FFF000000000000), " 3FFF0000000000000000000000000000"},
        {"Z33", sixteen_bytes(50, 0, 0xC000800000000000), " C0008000000000000000000000000000"},
        {"O44", sixteen_bytes(50, 0, 0xC000800000000000), " 3000010000000000000000000000000000000000000"},
        {"Z", sixteen_bytes(50, 1, 0x8000000000000000), "            80000000000000000000000000000001"},
        {"Z16", typed(45, 0x1122334455667788), "1122334455667788"},  // ZEP D
        {"Z16", typed(46, 0x8877665544332211), "8877665544332211"},  // ZEP G
        {"Z16", typed(42, 0x0102030405060708), " 102030405060708"},  // part of a ZEP D complex
        {"O23", typed(45, UINT64_MAX), " 1777777777777777777777"},
        {"B", typed(46, uint64_t{1} << 63), " 1" + std::string(63, '0')},
        {"Z9", Item::of(25, uint32_t{0x80004080}), " 80004080"},  // ZEP F: all four bytes
        {"Z8", c8part(-1.0f), "BF800000"},        // a COMPLEX*8 part is one single
        {"Z16", c16part(2.0), "4000000000000000"},
    });
}

TEST(RadixEditing, CharacterItemsAndDefaultWidths) {
    run_cases({
        {"Z", chars("AB"), "   4241"},  // 3 x length, at least 7; little-endian
        {"Z4", chars("AB"), "4241"},
        {"Z8", chars("ABCD"), "44434241"},
        {"O", chars("\x01"), "      1"},
        {"B", chars("AB"), "  100001001000001"},  // 8 x length, at least 17
        {"Z", chars("ABCDEFGH"), "        4847464544434241"},
        {"Z4", chars(""), "   0"},  // an empty item is zero
        {"Z4.0", chars(""), "    "},
        {"Z", i1(-1), "     FF"},
        {"O", i4(8), "          10"},
        {"Z", i8(-1), "       FFFFFFFFFFFFFFFF"},
        {"B", i2(5), "              101"},
        {"B", i4(-1), " " + std::string(32, '1')},
        {"B", i8(1), std::string(64, ' ') + "1"},
    });
}

}  // namespace
}  // namespace tvkrmd::test
