// The unftool command: lists, dumps and converts files the library wrote,
// and refuses damaged files with the record number and offset.
#include "support/child_process.hpp"
#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using tvkrmd::test::run_program;
using Tool = UnfFixture;

const std::string kTool = std::string(TVKRMD_BINARY_DIR) + "/tools/unftool";

TEST_F(Tool, ListsDumpsAndConvertsAFile) {
    const int32_t u = unit(40);
    auto big = [](Keywords &k) { k.text(kw::kConvert, "BIG_ENDIAN"); };
    ASSERT_EQ(open_file(u, path(), "UNFORMATTED", big), 0);
    // -2.0 and 1.5 are exact in binary, while 1e300 is not and needs 17 significant digits in the
    // dump below.
    double x[3] = {1.5, -2.0, 1e300};
    CallBuilder w;
    w.array(kR8, x, 24);
    ASSERT_EQ(write_seq(u, w), 0);
    ASSERT_EQ(write_bytes(u, ""), 0);
    ASSERT_EQ(close_unit(u), 0);

    // No --type is given here, so the tool has to work out the record type from the file.
    auto listed = run_program({kTool, "list", path()});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("record type: variable-be"), std::string::npos) << listed.out;
    // The columns are record number, offset and data length. Record 1 takes 24 + 8 = 32 bytes with
    // its length words, which puts the empty record 2 at offset 32.
    EXPECT_NE(listed.out.find("       1            0           24"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("       2           32            0"), std::string::npos) << listed.out;

    auto dumped = run_program({kTool, "dump", "--record", "1", "--as", "r8be", path()});
    ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
    // The tool's standard output is a text stream: its lines end the
    // platform's way.
#ifdef _WIN32
    EXPECT_EQ(dumped.out, "1.5\r\n-2\r\n1.0000000000000001e+300\r\n");
#else
    EXPECT_EQ(dumped.out, "1.5\n-2\n1.0000000000000001e+300\n");
#endif

    const std::string zepd = path("zepd.dat");
    auto converted = run_program({kTool, "convert", "--as", "r8be", "--to", "zepd", path(), zepd});
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    // 1e300 has no ZEP D value: the reader gets what the conversion gives.
    ASSERT_EQ(open_file(u, zepd, "UNFORMATTED", [](Keywords &k) { k.text(kw::kConvert, "ZEPD"); }), 0);
    // Room for two of the record's three values: the list asks for 16 of its 24 bytes and the READ
    // skips the rest.
    double y[2] = {};
    CallBuilder r;
    r.array(kR8, y, 16);
    ASSERT_EQ(read_seq(u, r), 0);
    EXPECT_EQ(y[0], 1.5);
    EXPECT_EQ(y[1], -2.0);
}

TEST_F(Tool, DamagedFilesAreRefusedWithRecordAndOffset) {
    struct Case {
        const char *type;
        // A std::string, because the contents include zero bytes that would cut a C string short.
        std::string content;
        const char *message;
    };
    // The first record of the variable files takes 4 + 2 + 4 = 10 bytes, so the bad one starts at
    // offset 10; there 3 disagrees with 4, or 300 exceeds the three bytes left. In the blocked
    // file, K and a four-byte block fill offsets 0 to 4, and the block at 5 promises three bytes
    // but has two.
    const Case cases[] = {
        {"variable", le32(2) + "ab" + le32(2) + le32(3) + "abc" + le32(4), "record 2 at offset 10: length prefix disagrees"},
        {"variable", le32(2) + "ab" + le32(2) + le32(300) + "abc", "record 2 at offset 10: record length beyond"},
        {"segmented", bytes({3, 0, 7, 0, 'a', 0}), "record 1 at offset 0: impossible segment code"},
        {"blocked", "K" + bytes({2}) + "ab" + bytes({2, 3}) + "ab", "record 2 at offset 5: truncated block"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        write_file(path(), c.content);
        auto result = run_program({kTool, "list", "--type", c.type, path()});
        // Damage gives exit code 2 with the message on standard error, whereas --help below
        // succeeds and prints to standard output.
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    auto help = run_program({kTool, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("usage: unftool list"), std::string::npos);
}

}  // namespace
}  // namespace unf_test
