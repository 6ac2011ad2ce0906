// How formatted transfer classifies item types, for every type code: the
// default widths of descriptors given without one, the codes relaxed type
// matching edits a type as, and which real and complex codes the input
// editor has a reader for. The expected sets are written out here, apart
// from the type table the library derives them from.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "forrtl/data_types.hpp"
#include "forrtl/edit_input.hpp"
#include "forrtl/fmt_compiled.hpp"
#include "forrtl/fmt_interp.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

// Real and complex codes by the bytes of one number.
const std::map<int32_t, int32_t> kFloatingKinds = {
    {25, 4}, {26, 4}, {28, 4}, {29, 4}, {31, 4}, {40, 8}, {42, 8},
    {43, 8}, {44, 8}, {45, 8}, {46, 8}, {48, 8}, {50, 16},
};
// Integer and logical codes by size.
const std::map<int32_t, int32_t> kIntegralSizes = {
    {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 4}, {10, 4}, {11, 8}, {12, 8}, {13, 4}, {14, 1}, {15, 2}, {16, 4}, {17, 8},
};

TEST(TypeClasses, DefaultWidthOfFByTheKindOfEveryCode) {
    for (int32_t code = 0; code < kTypeCodeCount; ++code) {
        SCOPED_TRACE(code);
        FmtState fs{};
        fs.code = fc::kF;
        FmtPart part{nullptr, code, 4};
        const status_t st = for__fmt_default_width(&fs, &part, false);
        const auto kind = kFloatingKinds.find(code);
        if (kind == kFloatingKinds.end()) {
            EXPECT_EQ(st, severe(61));
            continue;
        }
        ASSERT_EQ(st, kSuccess);
        const int32_t expect_w = kind->second == 4 ? 15 : kind->second == 8 ? 25 : 42;
        EXPECT_EQ(fs.w, expect_w);
    }
}

TEST(TypeClasses, DefaultWidthOfIBySizeOfEveryCode) {
    for (int32_t code = 0; code < kTypeCodeCount; ++code) {
        SCOPED_TRACE(code);
        FmtState fs{};
        fs.code = fc::kI;
        FmtPart part{nullptr, code, 4};
        const status_t st = for__fmt_default_width(&fs, &part, true);
        const auto size = kIntegralSizes.find(code);
        if (size == kIntegralSizes.end()) {
            EXPECT_EQ(st, severe(61));
            continue;
        }
        ASSERT_EQ(st, kSuccess);
        EXPECT_EQ(fs.w, size->second <= 2 ? 7 : size->second == 4 ? 12 : 23);
    }
}

// The second 4-byte logical code (13) and the complex codes keep their own
// code; so does every code under an edit that is neither real nor integer.
TEST(TypeClasses, RelaxedMatchingOfEveryCode) {
    const std::map<int32_t, int32_t> as_real = {{9, 26}, {10, 26}, {16, 26}, {11, 48}, {12, 48}, {17, 48}};
    const std::map<int32_t, int32_t> as_integer = {{25, 9}, {26, 9}, {45, 11}, {46, 11}, {48, 11}};
    for (int32_t code = 0; code < kTypeCodeCount; ++code) {
        SCOPED_TRACE(code);
        const auto r = as_real.find(code);
        const auto i = as_integer.find(code);
        EXPECT_EQ(for__fmt_relaxed_type(fc::kEwd, code), r == as_real.end() ? code : r->second);
        EXPECT_EQ(for__fmt_relaxed_type(fc::kLw, code), i == as_integer.end() ? code : i->second);
        EXPECT_EQ(for__fmt_relaxed_type(fc::kA, code), code);
    }
}

// Only the IEEE single and double codes are read; the other floating formats
// and the non-floating codes are a type mismatch.
TEST(TypeClasses, RealInputReadsOnlyIeeeSingleAndDouble) {
    const std::set<int32_t> single = {26, 28, 29};
    const std::set<int32_t> dbl = {40, 44, 48};
    std::map<int32_t, int32_t> codes = kFloatingKinds;
    codes[9] = 4;
    codes[17] = 8;
    for (const auto &[code, kind] : codes) {
        SCOPED_TRACE(code);
        FmtState fs{};
        fs.code = fc::kFwd;
        fs.w = 4;
        fs.flags = fmt::kBN;
        unsigned char item[16] = {};
        FmtPart part{item, code, kind};
        const status_t st = for__edit_input(&fs, "2.25", &part);
        if (single.count(code)) {
            ASSERT_EQ(st, kSuccess);
            float value;
            std::memcpy(&value, item, sizeof value);
            EXPECT_EQ(value, 2.25f);
        } else if (dbl.count(code)) {
            ASSERT_EQ(st, kSuccess);
            double value;
            std::memcpy(&value, item, sizeof value);
            EXPECT_EQ(value, 2.25);
        } else {
            EXPECT_EQ(st, severe(61));
        }
    }
}

}  // namespace
}  // namespace tvkrmd::test
