// The routine the unformatted transfer uses for an element, by the unit's
// CONVERT code and the item's memory format, in both directions.
#include <gtest/gtest.h>

#include "cvt/cvt_float.hpp"
#include "tvkrmd/cvt_float.h"

namespace {

namespace f = tvkrmd::cvt::foreign;

struct Row {
    int memory_class;
    uint32_t convert;
    f::FloatConvertFn reader;  // file to memory
    f::FloatConvertFn writer;  // memory to file
};

const Row kRows[] = {
    // Files without CONVERT hold IEEE data; memory ZEP formats go through it.
    {f::kMemoryZepF, f::kConvertNone, cvt_ieee_single_to_zep_f, cvt_zep_f_to_ieee_single},
    {f::kMemoryZepD, f::kConvertNone, cvt_ieee_double_to_zep_d, cvt_zep_d_to_ieee_double},
    {f::kMemoryZepG, f::kConvertNone, cvt_ieee_double_to_zep_g, cvt_zep_g_to_ieee_double},
    {f::kMemoryZepH, f::kConvertNone, nullptr, nullptr},
    {f::kMemoryIeeeSingle, f::kConvertNone, nullptr, nullptr},
    {f::kMemoryIeeeDouble, f::kConvertNone, nullptr, nullptr},
    {f::kMemoryIeeeSingle, f::kConvertZepG, cvt_zep_f_to_ieee_single, cvt_ieee_single_to_zep_f},
    {f::kMemoryIeeeDouble, f::kConvertZepG, cvt_zep_g_to_ieee_double, cvt_ieee_double_to_zep_g},
    {f::kMemoryIeeeSingle, f::kConvertZepD, cvt_zep_f_to_ieee_single, cvt_ieee_single_to_zep_f},
    {f::kMemoryIeeeDouble, f::kConvertZepD, cvt_zep_d_to_ieee_double, cvt_ieee_double_to_zep_d},
    {f::kMemoryIeeeSingle, f::kConvertIbm, cvt_ibm_short_to_ieee_single, cvt_ieee_single_to_ibm_short},
    {f::kMemoryIeeeDouble, f::kConvertIbm, cvt_ibm_long_to_ieee_double, cvt_ieee_double_to_ibm_long},
    // A Cray REAL*4 would take 8 bytes in the file: moved unchanged.
    {f::kMemoryIeeeSingle, f::kConvertCray, nullptr, nullptr},
    {f::kMemoryIeeeDouble, f::kConvertCray, cvt_cray_to_ieee_double, cvt_ieee_double_to_cray},
    {f::kMemoryIeeeSingle, f::kConvertFdx, cvt_zep_f_to_ieee_single, cvt_ieee_single_to_zep_f},
    {f::kMemoryIeeeDouble, f::kConvertFdx, cvt_zep_d_to_ieee_double, cvt_ieee_double_to_zep_d},
    {f::kMemoryIeeeSingle, f::kConvertFgx, cvt_zep_f_to_ieee_single, cvt_ieee_single_to_zep_f},
    {f::kMemoryIeeeDouble, f::kConvertFgx, cvt_zep_g_to_ieee_double, cvt_ieee_double_to_zep_g},
    // Memory ZEP data on a converting unit, and ZEP H anywhere: unchanged.
    {f::kMemoryZepD, f::kConvertIbm, nullptr, nullptr},
    {f::kMemoryZepH, f::kConvertZepD, nullptr, nullptr},
};

TEST(CvtFloatSelection, EachClassAndConvertCodeGetsItsRoutine) {
    for (const Row &row : kRows) {
        EXPECT_EQ(f::float_reader(row.convert, row.memory_class), row.reader)
            << "read, class " << row.memory_class << " convert " << row.convert;
        EXPECT_EQ(f::float_writer(row.convert, row.memory_class), row.writer)
            << "write, class " << row.memory_class << " convert " << row.convert;
    }
}

TEST(CvtFloatSelection, CodesAndClassesOutsideTheTablesHaveNoRoutine) {
    for (auto [convert, memory_class] : {std::pair<uint32_t, int>{7, 5}, {9, 4}, {0xFFFFFFFFu, 5}, {1, -1}, {1, 6}}) {
        EXPECT_EQ(f::float_reader(convert, memory_class), nullptr);
        EXPECT_EQ(f::float_writer(convert, memory_class), nullptr);
    }
}

// What the transfer does per element: the chosen routine with options 0,
// success only as result 1.
TEST(CvtFloatSelection, ChosenRoutinesRoundTripOrdinaryValues) {
    for (uint32_t convert : {f::kConvertZepG, f::kConvertZepD, f::kConvertIbm, f::kConvertCray}) {
        const double value = -1234.5625;
        unsigned char file[8];
        double back = 0;
        ASSERT_EQ(f::float_writer(convert, f::kMemoryIeeeDouble)(&value, 0, file), f::kFloatNormal);
        ASSERT_EQ(f::float_reader(convert, f::kMemoryIeeeDouble)(file, 0, &back), f::kFloatNormal);
        EXPECT_EQ(back, value) << "convert " << convert;
    }
}

}  // namespace
