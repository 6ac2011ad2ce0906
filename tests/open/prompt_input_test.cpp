// The file-name prompt reads its answer from standard input as one line and
// no more: with input on a pipe the lines after it stay for later prompts
// and for the program's own READs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "open_support.hpp"
#include "tvkrmd/io_list_input.h"

namespace open_test {
namespace {

using tvkrmd::test::ChildOptions;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_program;
using tvkrmd::test::TempDir;

constexpr uint32_t kEnd = 0x2;  // control-word bit 1

// Runs in the program started by PromptInput.LeavesTheRestOfStandardInput:
// two OPENs that ask for their names, then READ (5, *) N.
TEST(PromptInput, ChildBody) {
    if (std::getenv("PROMPT_INPUT_BODY") == nullptr) GTEST_SKIP() << "runs only as the child of the prompt test";
    std::string seen;
    for (int32_t unit : {81, 82}) {
        Keywords k;
        int32_t v = open_unit(unit, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_PROMPT_NAMES, k);
        seen += std::to_string(v) + ":" + std::filesystem::path(unit_name(unit)).filename().string() + ";";
    }
    int32_t n = -7;
    CallBuilder list;
    list.ref(TVKRMD_TYPE_INT4, &n).end();
    uintptr_t sb[3] = {0, 0, 0};
    int32_t r = for_read_seq_lis(sb, 5, TVKRMD_CTL_IOSTAT | kEnd, list.d(), list.a());
    seen += std::to_string(r) + ":" + std::to_string(n);
    std::fprintf(stderr, "[%s]", seen.c_str());
}

TEST(PromptInput, LeavesTheRestOfStandardInput) {
    const std::string long_answer = std::string(300, 'a') + "\nsecond.txt\n42\n";
    struct Case {
        std::string input;
        const char *expected;  // per OPEN its result and name, then the READ's result and value
    } cases[] = {
        {"first.txt\nsecond.txt\n42\n", "[0:first.txt;0:second.txt;0:42]"},
        // CR LF ends a line as LF does; a blank answer asks again.
        {" first.txt \r\n\r\nsecond.txt\r\n42 43\r\n", "[0:first.txt;0:second.txt;0:42]"},
        // The last line may lack its LF; after it the input is at its end.
        {"first.txt\nsecond.txt", "[0:first.txt;0:second.txt;-1:-7]"},
        {"only.txt", "[0:only.txt;-1:;-1:-7]"},
        // An answer too long for a name fails its OPEN and is consumed whole.
        {long_answer, "[43:;0:second.txt;0:42]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        TempDir dir;
        ChildOptions o;
        o.cwd = dir.path;
        o.env = {{"PROMPT_INPUT_BODY", "1"}, {"GTEST_FILTER", "PromptInput.ChildBody"}};
        o.stdin_text = c.input;
        ChildResult r = run_program({TVKRMD_BINARY_DIR "/tests/test_open"}, o);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
}

}  // namespace
}  // namespace open_test
