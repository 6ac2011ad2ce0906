// The data type table: every code's size, in-line word count and family, as
// the compiled code and every transfer family rely on them.
#include <gtest/gtest.h>

#include <map>

#include "forrtl/data_types.hpp"

namespace tvkrmd::rtl {
namespace {

// Pins the runtime's type table by comparing it with a second copy written out by hand, one
// TypeRow per supported code. The first test loads the rows into a map and walks the codes from 0
// up to kTypeCodeCount, so a code that gains or loses support on one side only makes it fail. The
// second holds the family predicates to fixed sets, and the third samples signedness, floating
// format and edit code. The tests share only the constant rows and can run in any order.
struct TypeRow {
    int32_t code;
    // Bytes of one value when positive. Negative entries are markers and not lengths: 56 has -1,
    // 60 and 61 have -4, 62 has -2.
    int size;
    // Counted in 32-bit argument words. Code 60 has no positive size and still takes 2 words.
    int words;
    TypeFamily family;
    // For a complex code this is the kind of one part, so 28 has size 8 but kind 4.
    int kind;
};

// Every code that is not unsupported; the rest must read as size -3.
const TypeRow kKnownTypes[] = {
    {1, 0, 0, kFamilyTerminator, 0},    {2, 0, 0, kFamilyTerminator, 0},    {5, 1, 1, kFamilyInteger, 1},
    {6, 1, 1, kFamilyInteger, 1},       {7, 2, 1, kFamilyInteger, 2},       {8, 2, 1, kFamilyInteger, 2},
    {9, 4, 1, kFamilyInteger, 4},       {10, 4, 1, kFamilyInteger, 4},      {11, 8, 2, kFamilyInteger, 8},
    {12, 8, 2, kFamilyInteger, 8},      {13, 4, 1, kFamilyLogical, 4},      {14, 1, 1, kFamilyLogical, 1},
    {15, 2, 1, kFamilyLogical, 2},      {16, 4, 1, kFamilyLogical, 4},      {17, 8, 2, kFamilyLogical, 8},
    {25, 4, 1, kFamilyReal, 4},         {26, 4, 1, kFamilyReal, 4},         {28, 8, 2, kFamilyComplex, 4},
    {29, 8, 2, kFamilyComplex, 4},      {31, 8, 2, kFamilyComplex, 4},      {40, 16, 4, kFamilyComplex, 8},
    {42, 16, 4, kFamilyComplex, 8},     {43, 16, 4, kFamilyComplex, 8},     {44, 16, 4, kFamilyComplex, 8},
    {45, 8, 2, kFamilyReal, 8},         {46, 8, 2, kFamilyReal, 8},         {48, 8, 2, kFamilyReal, 8},
    {50, 16, 4, kFamilyReal, 16},       {56, -1, 0, kFamilyCharacter, 1},   {60, -4, 2, kFamilyNmlMarker, 0},
    {61, -4, 0, kFamilyNmlMarker, 0},   {62, -2, 0, kFamilyNmlMarker, 0},   {63, 0, 0, kFamilyTerminator, 0},
};

TEST(DataTypes, EveryCodeHasItsSizeWordsAndFamily) {
    std::map<int32_t, TypeRow> known;
    for (const TypeRow &row : kKnownTypes) known[row.code] = row;
    for (int32_t code = 0; code < kTypeCodeCount; ++code) {
        SCOPED_TRACE(code);
        const TypeInfo &info = type_info(code);
        auto it = known.find(code);
        if (it == known.end()) {
            EXPECT_EQ(info.size, kSizeUnsupported);
            EXPECT_EQ(info.family, kFamilyUnsupported);
            EXPECT_FALSE(has_fixed_size(code));
            continue;
        }
        EXPECT_EQ(info.size, it->second.size);
        EXPECT_EQ(info.words, it->second.words);
        EXPECT_EQ(info.family, it->second.family);
        EXPECT_EQ(info.kind, it->second.kind);
        // A value passed in line fills exactly its words.
        if (info.size > 0) {
            // A value smaller than a word still takes a whole one: size 2 gives 1 word, size 16
            // gives 4.
            EXPECT_EQ(info.words * 4, info.size < 4 ? 4 : info.size);
        }
    }
}

TEST(DataTypes, FamiliesAreTheFixedSets) {
    // Starts below zero and runs past the last code, so the predicates must also answer false
    // outside the table.
    for (int32_t code = -5; code < kTypeCodeCount + 5; ++code) {
        SCOPED_TRACE(code);
        // The logical codes 13 to 17 count as integral too.
        EXPECT_EQ(is_integral_type(code), code >= 5 && code <= 17);
        EXPECT_EQ(is_real_type(code), code == 25 || code == 26 || code == 45 || code == 46 || code == 48 || code == 50);
        // The complex codes are exactly the codes 28 to 44 that have a size.
        EXPECT_EQ(is_complex_type(code), code >= 28 && code <= 44 && has_fixed_size(code));
        EXPECT_EQ(is_character_type(code), code == 56);
        EXPECT_EQ(type_ends_list(code), code == 1 || code == 63);
        EXPECT_EQ(type_ends_call(code), code == 2);
    }
    // Codes outside the table are never mistaken for a type.
    EXPECT_EQ(type_size(-1), kSizeUnsupported);
    EXPECT_EQ(type_size(64), kSizeUnsupported);
}

TEST(DataTypes, SignednessFormatsAndEditCode) {
    // Codes 5 and 6 have equal rows above, so only this flag tells them apart.
    for (int32_t code : {6, 8, 10, 12}) EXPECT_TRUE(type_info(code).is_unsigned) << code;
    for (int32_t code : {5, 7, 9, 11, 14}) EXPECT_FALSE(type_info(code).is_unsigned) << code;
    EXPECT_EQ(type_info(26).format, kFloatIeeeSingle);
    EXPECT_EQ(type_info(28).format, kFloatIeeeSingle);
    EXPECT_EQ(type_info(40).format, kFloatIeeeDouble);
    EXPECT_EQ(type_info(48).format, kFloatIeeeDouble);
    EXPECT_EQ(type_info(25).format, kFloatZepF);
    EXPECT_EQ(type_info(31).format, kFloatZepF);
    EXPECT_EQ(type_info(42).format, kFloatZepD);
    EXPECT_EQ(type_info(46).format, kFloatZepG);
    EXPECT_EQ(type_info(50).format, kFloatIeeeQuad);
    // Both four-byte logical codes, 13 and 16, share edit code 16, while 9 maps to itself.
    EXPECT_EQ(edit_type_code(13), 16);
    EXPECT_EQ(edit_type_code(16), 16);
    EXPECT_EQ(edit_type_code(9), 9);
}

}  // namespace
}  // namespace tvkrmd::rtl
