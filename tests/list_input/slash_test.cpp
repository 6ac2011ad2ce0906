// A slash ends a list-directed READ and is consumed by it, whatever the
// record type: on a STREAM file, where the next READ goes on in the same
// bytes, the values after the slash belong to later statements and the end
// of the file is met in the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lis_harness.hpp"
#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"

namespace {

using namespace tvkrmd::test;

constexpr int32_t kUnit = 21;
constexpr int kKeywordFile = 13;
constexpr int kKeywordRecordType = 23;

int32_t open_file(const std::string &path, const char *recordtype) {
    CallBuilder k;
    k.keyword(56, 4, kKeywordFile, 0).text(path.data(), uint32_t(path.size()));
    k.keyword(56, 4, kKeywordRecordType, 0).text(recordtype, uint32_t(std::string(recordtype).size()));
    k.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_open(sb, kUnit, TVKRMD_CTL_IOSTAT, k.d(), k.a());
}

void close_unit() {
    CallBuilder k;
    k.end();
    uintptr_t sb[3] = {0, 0, 0};
    for_close(sb, kUnit, TVKRMD_CTL_IOSTAT, k.d(), k.a());
}

// READ (u, *, END=) of the layout's items, repeated until a READ returns
// nonzero (or a bound far beyond the input is reached): each READ's values,
// then the last result.
std::vector<std::string> read_until_end(const std::string &layout) {
    std::vector<std::string> seen;
    for (int n = 0; n < 20; ++n) {
        ListItems items(layout);
        CallBuilder call;
        items.add_to(call);
        call.end();
        uintptr_t sb[3] = {0, 0, 0};
        int32_t r = for_read_seq_lis(sb, kUnit, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END, call.d(), call.a());
        if (r != 0) {
            seen.push_back("result " + std::to_string(r));
            break;
        }
        seen.push_back(items.shown());
    }
    return seen;
}

TEST(ListSlash, EndsTheStatementAndIsConsumedOnEveryRecordType) {
    struct Case {
        const char *recordtype;
        const char *content;
        const char *layout;
        std::vector<std::string> reads;  // each READ's values (-7: unchanged), then the result
    } cases[] = {
        {"STREAM", "1 2 / 3 4", "r8", {"1", "2", "-7", "3", "4", "result -1"}},
        {"STREAM", "1 / 3 4", "r8 r8", {"1 | -7", "3 | 4", "result -1"}},
        {"STREAM", "1,2/", "i4 i4 i4", {"1 | 2 | -7", "result -1"}},
        {"STREAM", "/", "i4", {"-7", "result -1"}},
        {"STREAM_LF", "1 2 / 3 4\r\n5\r\n", "r8", {"1", "5", "result -1"}},
        {"STREAM_LF", "1 / 3 4\r\n5 6\r\n", "r8 r8", {"1 | -7", "5 | 6", "result -1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.recordtype) + " " + c.content + " [" + c.layout + "]");
        TempDir dir;
        const std::string path = dir.file("values.txt");
        write_file(path, c.content);
        ASSERT_EQ(open_file(path, c.recordtype), 0);
        EXPECT_EQ(read_until_end(c.layout), c.reads);
        close_unit();
    }
}

}  // namespace
