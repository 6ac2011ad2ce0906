// Writes that the system refuses: a full device, a pipe nobody reads, a
// handle closed underneath the library, and a file truncated by another
// process while it is read. Each gives its Fortran error through IOSTAT=,
// keeps what was accepted before, and leaves the unit usable. (POSIX
// devices, pipes, descriptors and processes: not built for Windows.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fault_support.hpp"
#include "support/child_process.hpp"
#include "support/scratch_files.hpp"
#include "tvkrmd/io_unformatted.h"
#include "tvkrmd/position.h"

namespace tvkrmd::test {
namespace {

// Fortran error numbers the cases expect.
constexpr int32_t kCloseError = 28;
constexpr int32_t kWriteError = 38;
constexpr int32_t kReadError = 39;
constexpr int32_t kEndOfFile = -1;

TEST(WriteFaults, FullDeviceFailsEveryStatementWithTheWriteError) {
    struct Case {
        const char *name;
        int32_t (*write)(int32_t unit, int i);
    };
    const Case cases[] = {
        {"formatted", [](int32_t u, int i) { return io::write_line(u, "record " + std::to_string(i)); }},
        {"list-directed", [](int32_t u, int i) { return io::write_list(u, i, "text"); }},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(io::open(20, "/dev/full"), 0) << c.name;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(c.write(20, i), kWriteError) << c.name << " statement " << i;
        EXPECT_EQ(io::close(20), 0) << c.name << ": nothing is left owing";
    }
}

TEST(WriteFaults, PipeWithoutAReaderIsAWriteErrorNotADeath) {
    auto result = run_in_child([] {
        signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[1], 1) < 0) _exit(80);
        ::close(fds[0]);
        ::close(fds[1]);
        // Unit 6 is standard output, now a pipe that nobody reads.
        const int32_t first = io::write_line(6, "lost");
        const int32_t second = io::write_line(6, "lost too");
        _exit(first == kWriteError && second == kWriteError ? 0 : 81);
    });
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(WriteFaults, HandleClosedUnderneathIsAnErrorAndTheUnitRecovers) {
    TempDir dir;
    const std::string path = dir.file("gone.dat");
    auto result = run_in_child([&] {
        if (io::open(22, path, "NEW") != 0) _exit(80);
        if (io::write_line(22, "record 1") != 0) _exit(81);
        // The only descriptor on the file is the library's; close it behind its back.
        for (int fd = 3; fd < 256; ++fd) {
            char link[64], target[512] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            if (readlink(link, target, sizeof target - 1) > 0 && path == target) ::close(fd);
        }
        // The record waits in the write-behind block; the failure comes
        // when CLOSE writes it out.
        if (io::write_line(22, "record 2") != 0) _exit(82);
        if (io::close(22) != kCloseError) _exit(83);
        // The unit is free again and connects anew.
        if (io::open(22, path, "OLD") != 0) _exit(84);
        if (io::write_line(22, "again") != 0 || io::close(22) != 0) _exit(85);
        _exit(0);
    });
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(path), "again\r\n");
}

TEST(ReadFaults, FileTruncatedByAnotherProcessWhileRead) {
    TempDir dir;
    const std::string path = dir.file("shrinks.dat");
    const int kRecords = 20000;  // well past one read-ahead buffer
    write_file(path, io::numbered_records(1, kRecords));
    ASSERT_EQ(io::open(23, path, "OLD"), 0);
    std::string record;
    int n = 0;
    for (; n < 10; ++n) {
        ASSERT_EQ(io::read_line(23, &record), 0);
        ASSERT_EQ(record, "record " + std::to_string(n + 1));
    }
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(truncate(path.c_str(), 100) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // What was read ahead is still served, in order; the last of it may be
    // cut where the read-ahead ended (it lacks its line end). Then the file ends.
    int32_t r;
    bool cut = false;
    while ((r = io::read_line(23, &record)) == 0) {
        ASSERT_FALSE(cut) << "a record came after a cut one";
        ++n;
        const std::string expected = "record " + std::to_string(n);
        if (record != expected) {
            ASSERT_EQ(expected.compare(0, record.size(), record), 0) << record << " is not the next record";
            cut = true;
        }
        ASSERT_LE(n, kRecords);
    }
    EXPECT_TRUE(r == kEndOfFile || r == kReadError) << r;
    EXPECT_LT(n, kRecords);
    EXPECT_EQ(io::close(23), 0);
}

// Unformatted records of one INTEGER*4 as they lie on disk: 4 + 4 + 4 bytes.
std::string numbered_unformatted(int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i) {
        const uint32_t words[3] = {4, uint32_t(i), 4};
        out.append(reinterpret_cast<const char *>(words), sizeof words);
    }
    return out;
}

// READ (unit) n: the IOSTAT value, *n the record's number.
int32_t read_number(int32_t unit, int32_t *n) {
    CallBuilder b;
    b.ref(9, n).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_seq(sb, unit, TVKRMD_CTL_IOSTAT, b.d(), b.a());
}

// Runs `change` on the file in another process and waits for it.
template <typename Change>
void in_another_process(Change change) {
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(change() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

int32_t open_unformatted(int32_t unit, const std::string &path) {
    static const char form[] = "UNFORMATTED";
    CallBuilder b;
    b.keyword(56, 4, io::kKwFile, 0).text(path.data(), uint32_t(path.size()));
    b.keyword(56, 4, TVKRMD_KW_FORM, 0).text(form, 11);
    b.end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_open(sb, unit, TVKRMD_CTL_IOSTAT, b.d(), b.a());
}

// An unformatted file cut short while it is read far ahead: what was read
// ahead comes in order and whole, then the end of the file or a read error
// for the record the cut went through; nothing else.
TEST(ReadFaults, UnformattedFileTruncatedByAnotherProcessWhileRead) {
    TempDir dir;
    const std::string path = dir.file("shrinks.unf");
    const int kRecords = 40000;  // 480 000 bytes: several read-aheads
    write_file(path, numbered_unformatted(1, kRecords));
    ASSERT_EQ(open_unformatted(24, path), 0);
    int32_t n = 0, got = 0;
    for (; n < 10; ++n) {
        ASSERT_EQ(read_number(24, &got), 0);
        ASSERT_EQ(got, n + 1);
    }
    in_another_process([&] { return truncate(path.c_str(), 100) == 0; });
    int32_t r;
    while ((r = read_number(24, &got)) == 0) {
        ASSERT_EQ(got, ++n);
        ASSERT_LE(n, kRecords);
    }
    EXPECT_TRUE(r == kEndOfFile || r == kReadError) << r;
    EXPECT_LT(n, kRecords);
    EXPECT_EQ(io::close(24), 0);
}

// Records another process appends after the reader met the end of the file
// are read once BACKSPACE has ended the end-of-file state.
TEST(ReadFaults, UnformattedRecordsAppendedByAnotherProcessAfterTheEnd) {
    TempDir dir;
    const std::string path = dir.file("grows.unf");
    write_file(path, numbered_unformatted(1, 3));
    ASSERT_EQ(open_unformatted(24, path), 0);
    int32_t got = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_EQ(read_number(24, &got), 0);
        ASSERT_EQ(got, i);
    }
    ASSERT_EQ(read_number(24, &got), kEndOfFile);
    in_another_process([&] {
        const std::string more = numbered_unformatted(4, 20000);
        FILE *f = std::fopen(path.c_str(), "ab");
        return f && std::fwrite(more.data(), 1, more.size(), f) == more.size() && std::fclose(f) == 0;
    });
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_backspace(sb, 24, TVKRMD_CTL_IOSTAT), 0);
    for (int32_t i = 4; i <= 20000; ++i) {
        ASSERT_EQ(read_number(24, &got), 0);
        ASSERT_EQ(got, i);
    }
    EXPECT_EQ(read_number(24, &got), kEndOfFile);
    EXPECT_EQ(io::close(24), 0);
}

}  // namespace
}  // namespace tvkrmd::test
