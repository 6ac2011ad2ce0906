// ENDFILE, EOF, DELETE, FIND, DEFINE FILE and FLUSH, and the write-behind
// block written out before anything outside the unit looks at the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "position_support.hpp"
#include "support/child_process.hpp"
#include "tvkrmd/close.h"
#include "tvkrmd/io_unformatted.h"
#include "tvkrmd/startup.h"

namespace position_test {
namespace {

constexpr int32_t kUnit = 22;
namespace kw = open_test::kw;

int64_t size_on_disk(const std::string &path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

TEST(Endfile, CutsTheFileAndAReadThenEndsIt) {
    TempDir dir;
    std::string path = dir.file("e.txt");
    write_file(path, "one\r\ntwo\r\nthree\r\n");
    ASSERT_EQ(open_file(kUnit, path), 0);
    Closer closer{kUnit};
    EXPECT_EQ(read_line(kUnit), "one");
    ASSERT_EQ(endfile(kUnit), 0);
    EXPECT_EQ(read_file(path), "one\r\n");
    int32_t r = 0;
    read_line(kUnit, &r);
    EXPECT_EQ(r, -1);
}

TEST(Endfile, WithTheEndfileRecordOptionWritesCtrlZ) {
    TempDir dir;
    std::string path = dir.file("z.txt");
    ASSERT_EQ(open_file(kUnit, path, {}, kIostat | TVKRMD_CTL_BLANK_ZERO), 0);
    ASSERT_EQ(write_line(kUnit, "data"), 0);
    ASSERT_EQ(endfile(kUnit), 0);
    ASSERT_EQ(rewind_unit(kUnit), 0);
    EXPECT_EQ(read_line(kUnit), "data");
    int32_t r = 0;
    read_line(kUnit, &r);
    EXPECT_EQ(r, -1);
    close_unit(kUnit);
    EXPECT_EQ(read_file(path), "data\r\n\x1a\r\n");
}

TEST(Endfile, UnformattedFixedIsRefused) {
    TempDir dir;
    Keywords k;
    k.text(kw::kForm, "UNFORMATTED").text(kw::kRecordType, "FIXED").number(kw::kRecl, 1);
    ASSERT_EQ(open_file(kUnit, dir.file("f.dat"), k), 0);
    Closer closer{kUnit};
    EXPECT_EQ(endfile(kUnit), 33);
}

TEST(Eof, ValuesAndErrors) {
    TempDir dir;
    std::string path = dir.file("q.txt");
    write_file(path, "one\r\n");
    EXPECT_EQ(eof(kUnit), 606);  // not connected
    ASSERT_EQ(open_file(kUnit, path), 0);
    EXPECT_EQ(eof(kUnit), 0);
    read_line(kUnit);
    EXPECT_EQ(eof(kUnit), -1);
    close_unit(kUnit);
    ASSERT_EQ(open_file(kUnit, path, {}, kIostat | TVKRMD_CTL_NONZERO_TRUE), 0);
    read_line(kUnit);
    EXPECT_EQ(eof(kUnit), 1);
    close_unit(kUnit);
    ASSERT_EQ(open_file(kUnit, "CON"), 0);
    EXPECT_EQ(eof(kUnit), 587);
    close_unit(kUnit);
}

TEST(Eof, WithoutIostatTheErrorIsReported) {
    auto child = tvkrmd::test::run_in_child([] { eof(kUnit, 0); });
    EXPECT_NE(child.exit_code, 0);
    EXPECT_NE(child.err.find("unknown unit number"), std::string::npos) << child.err;
}

class RelativeFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("rel.dat");
    int32_t variable = 0;
    void open_relative(uint32_t ctl = kIostat) {
        write_file(path, std::string(5 * 8, 'x'));
        Keywords k;
        k.text(kw::kAccess, "DIRECT")
            .text(kw::kOrganization, "RELATIVE")
            .text(kw::kForm, "UNFORMATTED")
            .number(kw::kRecl, 2)
            .ref(kw::kAssocVar, 9, &variable);
        ASSERT_EQ(open_file(kUnit, path, k, ctl), 0);
    }
    int32_t del(int32_t record, uint32_t ctl = kIostat) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_delete(sb, kUnit, ctl, record);
    }
};

TEST_F(RelativeFile, DeleteBlanksTheRecordAndSetsTheVariable) {
    open_relative();
    ASSERT_EQ(del(4), 0);
    EXPECT_EQ(variable, 5);
    close_unit(kUnit);
    EXPECT_EQ(read_file(path), std::string(24, 'x') + std::string(8, '\0') + std::string(8, 'x'));
}

TEST_F(RelativeFile, DeletedRecordMarkWithTheConnectionOption) {
    open_relative(kIostat | TVKRMD_CTL_BLANK_ZERO);
    ASSERT_EQ(del(1), 0);
    close_unit(kUnit);
    EXPECT_EQ(read_file(path).substr(0, 8), std::string("@") + std::string(7, '\0'));
}

// Deleting "the current record" needs a record number nobody gave: it is
// refused whatever the access, and nothing is written.
TEST_F(RelativeFile, ErrorsLeaveTheFileAlone) {
    open_relative();
    EXPECT_EQ(del(0, kIostat | TVKRMD_CTL_CURRENT_RECORD), 55);
    EXPECT_EQ(del(0), 25);
    close_unit(kUnit);
    EXPECT_EQ(read_file(path), std::string(40, 'x'));
}

TEST_F(RelativeFile, FindPositionsAndSetsTheVariable) {
    open_relative();
    Closer closer{kUnit};
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_find(sb, kUnit, kIostat, 0), 25);
    ASSERT_EQ(for_find(sb, kUnit, kIostat, 3), 0);
    EXPECT_EQ(variable, 3);
    EXPECT_EQ(open_test::file_pointer(kUnit), 16);
    // 64-bit offsets: record 300 000 001 of 8 bytes starts past 2 GiB.
    ASSERT_EQ(for_find(sb, kUnit, kIostat, 300000001), 0);
    EXPECT_EQ(open_test::file_pointer(kUnit), int64_t(300000000) * 8);
}

TEST(Find, SequentialUnitIsRefused) {
    TempDir dir;
    ASSERT_EQ(open_file(kUnit, dir.file("s.txt")), 0);
    Closer closer{kUnit};
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_find(sb, kUnit, kIostat, 1), 26);
}

// DEFINE FILE 8(100, 20, U, IV): records of 20 words (40 bytes); the unit
// is connected to fort.8 by its first statement.
TEST(DefineFile, PreparesADirectUnitThatFindConnects) {
    TempDir dir;
    auto child = tvkrmd::test::run_in_child(
        [] {
            int32_t iv = 0;
            uintptr_t sb[3] = {0, 0, 0};
            if (for_define_file(sb, 8, kIostat, 100, 20, &iv, 9) != 0) _exit(10);
            if (for_define_file(sb, 8, kIostat, 100, 20, &iv, 9) != 21) _exit(11);
            if (for_find(sb, 8, kIostat, 5) != 0 || iv != 5) _exit(12);
            uint32_t recl = 0;
            with_unit(8, [&](rtl::Lub *lub) { recl = lub->recl_bytes; });
            if (recl != 40) _exit(13);
            if (for_define_file(sb, 8, kIostat, 100, 20, &iv, 9) != 34) _exit(14);
            if (for_find(sb, 8, kIostat, 101) != 25) _exit(15);
        },
        {.stdin_text = {}, .env = {}, .unset_env = {}, .cwd = dir.path});
    EXPECT_EQ(child.exit_code, 0) << child.err;
    EXPECT_TRUE(tvkrmd::test::exists(dir.file("fort.8")));
}

// DEFINE FILE 8(100, 20, U, IV), then WRITE (8'5) of one INTEGER*4: the
// record is 40 bytes at offset 160 and IV names the record after it.
TEST(DefineFile, FirstWriteSetsTheAssociatedVariable) {
    TempDir dir;
    auto child = tvkrmd::test::run_in_child(
        [] {
            int32_t iv = 0;
            uintptr_t sb[3] = {0, 0, 0};
            if (for_define_file(sb, 8, kIostat, 100, 20, &iv, 9) != 0) _exit(10);
            const int32_t value = 0x01020304;
            CallBuilder b;
            b.ref(9, &value).end();
            if (for_write_dir(sb, 8, kIostat, b.d(), b.a(), 5) != 0) _exit(11);
            if (iv != 6) _exit(12);
            uintptr_t close_sb[3] = {0, 0, 0};
            CallBuilder none;
            none.end();
            if (for_close(close_sb, 8, kIostat, none.d(), none.a()) != 0) _exit(13);
        },
        {.stdin_text = {}, .env = {}, .unset_env = {}, .cwd = dir.path});
    ASSERT_EQ(child.exit_code, 0) << child.err;
    const std::string bytes = tvkrmd::test::read_file(dir.file("fort.8"));
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(160, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(bytes.substr(164, 36), std::string(36, '\0'));
}

// Records gathered in the write-behind block reach the file before anyone
// outside the unit can look: FLUSH, INQUIRE, and a command PAUSE runs.
class WriteBehind : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("wb.txt");
    void SetUp() override { open_with_a_record_held_back(); }
    void open_with_a_record_held_back() {
        ASSERT_EQ(open_file(kUnit, path), 0);
        // The first record goes out at once (it cuts the file after itself).
        ASSERT_EQ(write_line(kUnit, "first"), 0);
        ASSERT_EQ(write_line(kUnit, "held back"), 0);
        ASSERT_EQ(size_on_disk(path), 7) << "the record went out at once: nothing to show";
    }
    void TearDown() override { close_unit(kUnit); }
};

TEST_F(WriteBehind, Flush) {
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_flush(sb, kUnit, kIostat), 0);
    EXPECT_EQ(read_file(path), "first\r\nheld back\r\n");
}

TEST_F(WriteBehind, InquireOfThePosition) {
    char position[10];
    CallBuilder b;
    b.keyword(56, 4, TVKRMD_INQ_POSITION, 0).text(position, sizeof position).end();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_inquire(sb, kUnit, kIostat, b.d(), b.a()), 0);
    EXPECT_EQ(size_on_disk(path), 18);
}

TEST_F(WriteBehind, EofAndBackspace) {
    EXPECT_EQ(eof(kUnit), -1);
    EXPECT_EQ(size_on_disk(path), 18);
    ASSERT_EQ(write_line(kUnit, "more"), 0);
    ASSERT_EQ(backspace(kUnit), 0);
    EXPECT_EQ(read_line(kUnit), "more");
}

TEST_F(WriteBehind, ACommandStartedByPause) {
    const std::string copy = dir.file("copy.txt");
    // The command copies the file as it is on disk while the program waits.
    // (The command interpreter's TYPE would ask for a share mode that the
    // unit's open handle, which writes, does not leave; COPY reads beside a
    // writer.)
#ifdef _WIN32
    const std::string command = "copy /b \"" + path + "\" \"" + copy + "\" > NUL";
    // A child here is this program started again, not a copy of this
    // process: the file is closed for it, and it opens the file and holds
    // a record back itself.
    ASSERT_EQ(close_unit(kUnit), 0);
#else
    const std::string command = "cat '" + path + "' > '" + copy + "'";
#endif
    auto child = tvkrmd::test::run_in_child(
        [this] {
#ifdef _WIN32
            open_with_a_record_held_back();
#endif
            ASSERT_EQ(write_line(kUnit, "in child"), 0);
            for_pause(nullptr, 0);
        },
        {.stdin_text = command + "\n\n", .env = {}, .unset_env = {}, .cwd = {}});
    EXPECT_EQ(child.exit_code, 0) << child.err;
    EXPECT_EQ(read_file(copy), "first\r\nheld back\r\nin child\r\n");
}

}  // namespace
}  // namespace position_test
