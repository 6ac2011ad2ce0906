// Records of a CHARACTER scalar internal file by length: output blanks the
// whole record and writes nothing past it, input sees exactly its bytes.
// The lengths straddle the word-sized copies and the inline record buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/call_builder.hpp"
#include "forrtl/fmt_comp.hpp"
#include "tvkrmd/io_formatted.h"

namespace {

using namespace tvkrmd;
using tvkrmd::test::CallBuilder;

struct Compiled {
    uint8_t *format = nullptr;
    explicit Compiled(const std::string &source) {
        tvkrmd_format_text text{static_cast<int32_t>(source.size()), 0, source.c_str()};
        EXPECT_EQ(rtl::for__fmt_compile(&text, &format), 0u) << source;
    }
    ~Compiled() { rtl::for__fmt_free(format); }
};

constexpr int32_t kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 159, 160, 161, 300};
constexpr size_t kGuard = 8;

TEST(InternalRecord, WriteBlanksTheRecordAndNothingElse) {
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::string buffer(kGuard + n + kGuard, '#');
        char *record = buffer.data() + kGuard;
        Compiled f("(A1)");
        CallBuilder b;
        b.chars(record, n).chars("x").end();
        uintptr_t sb[3] = {0, 0, 0};
        ASSERT_EQ(for_write_int_fmt(sb, 0, b.d(), b.a(), f.format), 0);
        EXPECT_EQ(buffer, std::string(kGuard, '#') + "x" + std::string(n - 1, ' ') + std::string(kGuard, '#'));
    }
}

TEST(InternalRecord, ReadSeesTheWholeRecord) {
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::string record;
        for (int32_t i = 0; i < n; ++i) record += static_cast<char>('a' + i % 26);
        std::string into(n + 2, '#');
        Compiled f("(A" + std::to_string(n + 2) + ")");
        CallBuilder b;
        b.chars(record.data(), n).chars(into.data(), n + 2).end();
        uintptr_t sb[3] = {0, 0, 0};
        ASSERT_EQ(for_read_int_fmt(sb, 0, b.d(), b.a(), f.format), 0);
        EXPECT_EQ(into.substr(0, n), record);
    }
}

}  // namespace
