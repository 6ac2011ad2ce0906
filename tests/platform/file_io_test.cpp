// Operations on open handles: reading, writing, positioning (64-bit),
// truncation, size, type, identity, attributes and deletion.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "file_fixture.hpp"

using namespace ptest;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

namespace {

// The position is traced through an 11-byte file. Writing leaves it at 11, and each later step
// starts from where the previous one stopped, so the order of the calls is part of the test.
TEST(ReadWrite, PositionsAndEndOfFile) {
    TempDir dir;
    Handle h(open_file(dir.file("rw"), kRW, kShareRW, p::kCreateNew));
    ASSERT_TRUE(h.valid());
    ASSERT_TRUE(write_text(h, "hello world"));
    int64_t at = -1;
    ASSERT_TRUE(p::set_file_pointer(h, 1, p::SeekFrom::Begin, &at));
    EXPECT_EQ(at, 1);
    char buffer[16] = {};
    uint32_t got = 0;
    ASSERT_TRUE(p::read_file(h, buffer, 4, &got));
    EXPECT_EQ(std::string(buffer, got), "ello");
    // The four-byte read moved the position from 1 to 5, so two back is 3.
    ASSERT_TRUE(p::set_file_pointer(h, -2, p::SeekFrom::Current, &at));
    EXPECT_EQ(at, 3);
    // Offsets from the end are added to the size: 11 - 5 = 6, the index of the "w".
    ASSERT_TRUE(p::set_file_pointer(h, -5, p::SeekFrom::End, &at));
    EXPECT_EQ(at, 6);
    EXPECT_EQ(read_all(h), "world");
    ASSERT_TRUE(p::read_file(h, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u) << "end of file reads nothing and succeeds";

    // The position is 11 after the reads, so this would land at -89. Seeking before the start is
    // refused, not clamped to 0.
    EXPECT_FALSE(p::set_file_pointer(h, -100, p::SeekFrom::Current, &at));
    EXPECT_EQ(p::last_error(), p::kErrorNegativeSeek);
    // Moving by zero from the current position changes nothing and reports where the handle
    // stands.
    ASSERT_TRUE(p::set_file_pointer(h, 0, p::SeekFrom::Current, &at));
    EXPECT_EQ(at, 11) << "a failed seek leaves the position";
    // Starts at 99 so that the zero below must have been stored by the call. A zero-length write
    // succeeds and still sets its count.
    uint32_t done = 99;
    EXPECT_TRUE(p::write_file(h, "", 0, &done));
    EXPECT_EQ(done, 0u);
}

// Only four bytes are written, far beyond the old end, and the gap before them is left as a hole.
// Offsets or sizes cut to 32 bits would show up, since 5 GiB + 3 would then become 1 GiB + 3.
TEST(ReadWrite, BeyondFourGigabytesOnASparseFile) {
    TempDir dir;
    Handle h(open_file(dir.file("big"), kRW, kShareRW, p::kCreateNew));
    ASSERT_TRUE(h.valid());
    const int64_t far = (int64_t{5} << 30) + 3;  // 5 GiB + 3
    int64_t at = 0;
    ASSERT_TRUE(p::set_file_pointer(h, far, p::SeekFrom::Begin, &at));
    EXPECT_EQ(at, far);
    ASSERT_TRUE(write_text(h, "tail"));
    int64_t size = 0;
    ASSERT_TRUE(p::get_file_size(h, &size));
    EXPECT_EQ(size, far + 4);
    // The size is far + 4, so four back from the end is far again. This checks the 64-bit sum for
    // seeks from the end as well.
    ASSERT_TRUE(p::set_file_pointer(h, -4, p::SeekFrom::End, &at));
    EXPECT_EQ(at, far);
    EXPECT_EQ(read_all(h), "tail");
    // Two bytes before the tail lies the hole, which was never written. The new position is not
    // needed here, and a null pointer is accepted for it.
    ASSERT_TRUE(p::set_file_pointer(h, far - 2, p::SeekFrom::Begin, nullptr));
    // Filled with 'x' so that the zeros expected below can only come from the read.
    char two[2] = {'x', 'x'};
    uint32_t got = 0;
    ASSERT_TRUE(p::read_file(h, two, 2, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(two[0], '\0');
    EXPECT_EQ(two[1], '\0');
    // Truncate back below 4 GiB.
    ASSERT_TRUE(p::set_file_pointer(h, 10, p::SeekFrom::Begin, nullptr));
    // The file is cut at the current position, here 10, which drops both the hole and the tail.
    ASSERT_TRUE(p::set_end_of_file(h));
    ASSERT_TRUE(p::get_file_size(h, &size));
    EXPECT_EQ(size, 10);
}

// The new length is not an argument: it is the handle's current position. Each resize therefore
// needs a seek first, to 4 to shorten the file and to 6 to lengthen it.
TEST(ReadWrite, SetEndOfFileTruncatesAndExtends) {
    TempDir dir;
    std::string path = dir.file("eof");
    write_file(path, "0123456789");
    Handle h(open_file(path, kRW, kShareRW, p::kOpenExisting));
    ASSERT_TRUE(p::set_file_pointer(h, 4, p::SeekFrom::Begin, nullptr));
    ASSERT_TRUE(p::set_end_of_file(h));
    // Read by name and not through h, so that the position of h is still the one left by the
    // truncation when it is checked next.
    EXPECT_EQ(read_file(path), "0123");
    int64_t at = 0;
    ASSERT_TRUE(p::set_file_pointer(h, 0, p::SeekFrom::Current, &at));
    EXPECT_EQ(at, 4) << "the position stays";
    // Position 6 is past the four-byte end. The seek alone is allowed; the call after it makes the
    // file longer and fills bytes 4 and 5 with zeros.
    ASSERT_TRUE(p::set_file_pointer(h, 6, p::SeekFrom::Begin, nullptr));
    ASSERT_TRUE(p::set_end_of_file(h));
    // The length 6 is given because the text contains zero bytes; built from the literal alone,
    // the string would stop after "0123".
    EXPECT_EQ(read_file(path), std::string("0123\0\0", 6));

    // Changing the size needs write access on the handle itself, even while another handle to the
    // same file has it.
    Handle reader(open_file(path, kR, kShareRW, p::kOpenExisting));
    EXPECT_FALSE(p::set_end_of_file(reader));
    EXPECT_EQ(p::last_error(), p::kErrorAccessDenied);
}

// What a handle may do is fixed by the access it was opened with. The three handles are open on
// one file together, which works because each of them shares reading and writing.
TEST(ReadWrite, AccessRightsAreEnforced) {
    TempDir dir;
    std::string path = dir.file("rights");
    write_file(path, "abc");
    char buffer[4];
    uint32_t n = 0;
    Handle reader(open_file(path, kR, kShareRW, p::kOpenExisting));
    EXPECT_FALSE(p::write_file(reader, "x", 1, &n));
    EXPECT_EQ(p::last_error(), p::kErrorAccessDenied);
    Handle writer(open_file(path, kW, kShareRW, p::kOpenExisting));
    EXPECT_FALSE(p::read_file(writer, buffer, sizeof buffer, &n));
    EXPECT_EQ(p::last_error(), p::kErrorAccessDenied);
    // Asking for no access at all still gives a valid handle, but not one that can read.
    Handle none(open_file(path, 0, kShareRW, p::kOpenExisting));
    ASSERT_TRUE(none.valid());
    EXPECT_FALSE(p::read_file(none, buffer, sizeof buffer, &n));
    EXPECT_EQ(p::last_error(), p::kErrorAccessDenied);
    // The refused write must not have changed the file.
    EXPECT_EQ(read_file(path), "abc");
}

TEST(ReadWrite, InvalidHandlesFailWithSix) {
    char buffer[4];
    uint32_t n = 0;
    int64_t value = 0;
    p::FileIdentity id{};
    // Besides the two special values, these are numbers that no open in this test returned. 5 lies
    // between the standard handles 3 and 7 without being one.
    for (p::handle_t h : {p::kNullHandle, p::kInvalidHandle, 5, 4000, 1 << 24}) {
        SCOPED_TRACE(h);
        // Cleared in each round, so that the code checked below is set by this read and is not
        // left from the previous handle.
        p::set_last_error(0);
        EXPECT_FALSE(p::read_file(h, buffer, sizeof buffer, &n));
        EXPECT_EQ(p::last_error(), p::kErrorInvalidHandle);
        EXPECT_FALSE(p::write_file(h, "x", 1, &n));
        EXPECT_FALSE(p::set_file_pointer(h, 0, p::SeekFrom::Begin, &value));
        EXPECT_FALSE(p::get_file_size(h, &value));
        EXPECT_FALSE(p::set_end_of_file(h));
        EXPECT_FALSE(p::get_file_identity(h, &id));
        // This call has no success flag; the unknown type is its answer for a bad handle.
        EXPECT_EQ(p::get_file_type(h), p::kFileTypeUnknown);
        // The calls above have already set the same code, so it is cleared again to show that the
        // close sets it too.
        p::set_last_error(0);
        EXPECT_FALSE(p::close_handle(h));
        EXPECT_EQ(p::last_error(), p::kErrorInvalidHandle);
    }
}

#ifndef _WIN32
TEST(ReadWrite, WriteCompletesThroughInterruptsAndShortWrites) {
    // A pipe takes at most its buffer at a time; a signal without
    // SA_RESTART interrupts the blocked write, which then returns short or
    // fails with EINTR. All bytes must arrive, in order.
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One thread opens both ends in turn. On Linux a FIFO opened for reading and writing does not
    // wait for a partner, whereas a write-only open would block here because no reader exists yet.
    Handle w(open_file(fifo, kRW, kShareRW, p::kOpenExisting));
    Handle r(open_file(fifo, kR, kShareRW, p::kOpenExisting));
    ASSERT_TRUE(w.valid() && r.valid());
    EXPECT_EQ(p::get_file_type(w), p::kFileTypePipe);

    struct sigaction action {}, old {};
    // An empty handler is enough: the signal only has to interrupt the write. It must be in place
    // before the interrupter starts, as the default action of SIGUSR1 ends the process.
    action.sa_handler = [](int) {};
    sigaction(SIGUSR1, &action, &old);  // no SA_RESTART
    std::string data(4 << 20, '\0');
    // The i * 7 part repeats every 256 bytes, and i / 4096 shifts it by one in each 4096-byte
    // block. Byte 0 is 0 and byte 4096 is 1, so a lost, repeated or swapped block changes the
    // data.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    std::atomic<bool> writing{true};
    // Taken here, in the thread that will write; inside the interrupter the same call would name
    // the interrupter.
    pthread_t writer_thread = pthread_self();
    std::string received;
    // The reader has to run beside the write, because 4 MiB does not fit in the pipe and the write
    // would otherwise block for good.
    std::thread reader([&] {
        char buffer[8192];
        uint32_t got = 0;
        // The loop ends by byte count, since w stays open until after the join and end of file
        // never comes. One more read after the last byte would block.
        while (received.size() < data.size() && p::read_file(r, buffer, sizeof buffer, &got) && got > 0) {
            received.append(buffer, got);
            // Pauses when the total is within the first 8 KiB of a 64 KiB stretch, for example at
            // 69632, where the remainder is 4096. The pauses let the pipe fill, so that the writer
            // blocks and can be interrupted.
            if (received.size() % (1 << 16) < sizeof buffer) usleep(200);
        }
    });
    std::thread interrupter([&] {
        while (writing.load()) {
            pthread_kill(writer_thread, SIGUSR1);
            usleep(100);
        }
    });
    uint32_t done = 0;
    bool ok = p::write_file(w, data.data(), static_cast<uint32_t>(data.size()), &done);
    // The interrupter is stopped and joined before the old action is restored. A signal sent after
    // that could end the process.
    writing = false;
    interrupter.join();
    reader.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, data.size());
    // Compared inside EXPECT_TRUE, so a failure does not print two 4 MiB strings.
    EXPECT_TRUE(received == data);
}
#else
TEST(ReadWrite, WriteCompletesThroughInterruptsAndShortWrites) {
    GTEST_SKIP() << "needs POSIX pipes, FIFOs, hard links or signals";
}
#endif

#ifndef _WIN32
TEST(ReadWrite, BrokenPipeIsAnErrorNotADeath) {
    // Runs in a child because standard output is replaced, and because an unhandled SIGPIPE would
    // end the whole test program. Exit code 0 shows that the child survived the write.
    auto result = run_in_child([] {
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);  // no reader left anywhere
        dup2(fds[1], 1);
        close(fds[1]);
        uint32_t done = 0;
        bool ok = p::write_file(p::kStdOutputHandle, "x", 1, &done);
        // Reported on standard error, as standard output is now the broken pipe.
        fprintf(stderr, "ok=%d error=%u\n", ok ? 1 : 0, p::last_error());
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "ok=0 error=109\n");
}
#else
TEST(ReadWrite, BrokenPipeIsAnErrorNotADeath) {
    GTEST_SKIP() << "needs POSIX pipes, FIFOs, hard links or signals";
}
#endif

TEST(StandardHandles, FixedValuesThatCloseDoesNotClose) {
    EXPECT_EQ(p::get_std_handle(p::StdStream::Input), 3);
    EXPECT_EQ(p::get_std_handle(p::StdStream::Output), 7);
    EXPECT_EQ(p::get_std_handle(p::StdStream::Error), 11);
    for (p::handle_t h : {3, 7, 11}) EXPECT_TRUE(p::is_std_handle(h));
    EXPECT_FALSE(p::is_std_handle(4));
    // The closes report success, yet the writes after them must still arrive. A child is used so
    // that the test program keeps its own streams.
    auto result = run_in_child([] {
        EXPECT_TRUE(p::close_handle(p::kStdOutputHandle));
        EXPECT_TRUE(p::close_handle(p::kStdErrorHandle));
        write_text(p::kStdOutputHandle, "out");
        write_text(p::kStdErrorHandle, "err");
        fprintf(stderr, " type=%u", p::get_file_type(p::kStdErrorHandle));
        fprintf(stderr, " tty=%d", p::is_terminal(p::kStdErrorHandle) ? 1 : 0);
        // Closes the descriptor itself, not the handle. The fixed value is then no longer
        // returned, and the query gives -1.
        close(0);  // no standard input at all
        fprintf(stderr, " in=%d", p::get_std_handle(p::StdStream::Input));
    });
    EXPECT_EQ(result.out, "out");
    EXPECT_EQ(result.err, "err type=3 tty=0 in=-1");
}

#ifndef _WIN32
TEST(FileInformation, TypesIdentitiesAndAttributes) {
    TempDir dir;
    std::string path = dir.file("info");
    write_file(path, "12345");
    ASSERT_EQ(link(path.c_str(), dir.file("hard").c_str()), 0);
    write_file(dir.file("other"), "");
    Handle h(open_file(path, kR, kShareRW, p::kOpenExisting));
    EXPECT_EQ(p::get_file_type(h), p::kFileTypeDisk);
    EXPECT_FALSE(p::is_terminal(h));
    int64_t size = 0;
    ASSERT_TRUE(p::get_file_size(h, &size));
    EXPECT_EQ(size, 5);

    p::FileIdentity by_handle{}, by_name{}, hard{}, other{};
    ASSERT_TRUE(p::get_file_identity(h, &by_handle));
    // Directory x is never created, so a lookup that walks the path fails at "x/.." and the plain
    // path is tried instead. Either way by_name is filled.
    ASSERT_TRUE(p::get_file_identity_by_name((dir.path + "/x/../info").c_str(), &by_name) ||
                p::get_file_identity_by_name(path.c_str(), &by_name));
    ASSERT_TRUE(p::get_file_identity_by_name(dir.file("hard").c_str(), &hard));
    ASSERT_TRUE(p::get_file_identity_by_name(dir.file("other").c_str(), &other));
    // A file is identified by device and inode together, as inode numbers are unique only within
    // one device.
    EXPECT_TRUE(by_handle.device == by_name.device && by_handle.inode == by_name.inode);
    EXPECT_TRUE(by_handle.device == hard.device && by_handle.inode == hard.inode);
    EXPECT_FALSE(by_handle.device == other.device && by_handle.inode == other.inode);
    EXPECT_FALSE(p::get_file_identity_by_name(dir.file("missing").c_str(), &other));
    EXPECT_EQ(p::last_error(), p::kErrorFileNotFound);

    // A missing last component and a missing parent directory give different errors: "missing" is
    // file not found, "missing/x" is path not found.
    struct Case {
        std::string path;
        uint32_t attributes, error;
    } cases[] = {
        {path, p::kAttributeNormal, 0},
        {dir.path, p::kAttributeDirectory, 0},
        {dir.file("missing"), p::kInvalidFileAttributes, p::kErrorFileNotFound},
        {dir.file("missing/x"), p::kInvalidFileAttributes, p::kErrorPathNotFound},
        {"", p::kInvalidFileAttributes, p::kErrorFileNotFound},
    };
    for (const auto &c : cases) {
        p::set_last_error(0);
        EXPECT_EQ(p::get_file_attributes(c.path.c_str()), c.attributes) << c.path;
        EXPECT_EQ(p::last_error(), c.error) << c.path;
    }
    // The handle was opened for reading only, and flushing it must succeed all the same.
    EXPECT_TRUE(p::flush_file_buffers(h));
}
#else
TEST(FileInformation, TypesIdentitiesAndAttributes) {
    GTEST_SKIP() << "needs POSIX pipes, FIFOs, hard links or signals";
}
#endif

TEST(DeleteFile, RemovesUnlessOpenWithoutShareDelete) {
    TempDir dir;
    std::string path = dir.file("victim");
    write_file(path, "x");
    {
        // This handle shares reading and writing but not deletion, so the delete is refused while
        // it is open.
        Handle h(open_file(path, kR, kShareRW, p::kOpenExisting));
        EXPECT_FALSE(p::delete_file(path.c_str()));
        EXPECT_EQ(p::last_error(), p::kErrorSharingViolation);
        EXPECT_TRUE(exists(path));
    }
    {
        Handle h(open_file(path, kR, kShareAll, p::kOpenExisting));
        EXPECT_TRUE(p::delete_file(path.c_str()));
#ifndef _WIN32
        EXPECT_FALSE(exists(path)) << "the name goes at once";
#endif
    }
    EXPECT_FALSE(exists(path)) << "on Windows, at the last close";
    // The first row relies on the block above having removed the file.
    struct Case {
        std::string path;
        uint32_t error;
    } cases[] = {
        {dir.file("victim"), p::kErrorFileNotFound},
        {dir.file("none/victim"), p::kErrorPathNotFound},
        {dir.path, p::kErrorAccessDenied},
        {"", p::kErrorFileNotFound},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(p::delete_file(c.path.c_str())) << c.path;
        EXPECT_EQ(p::last_error(), c.error) << c.path;
    }
}

// Eight threads make 300 rounds each, 2400 opens in all, so slots are taken and freed
// concurrently. A slot given out twice would show as a failed call or a wrong file size.
TEST(HandleTable, ConcurrentOpensAndClosesStayConsistent) {
    TempDir dir;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::string path = dir.file("t" + std::to_string(t));
            for (int i = 0; i < 300; ++i) {
                // Sharing nothing makes each round depend on the one before: if its close had not
                // released the file, this open would fail.
                p::handle_t h = open_file(path, kRW, 0, p::kOpenAlways);
                // Exclusive open of a file only this thread uses: the handle
                // must be ours alone, and writing through it must land here.
                if (h == p::kInvalidHandle || !p::set_file_pointer(h, 0, p::SeekFrom::End, nullptr) ||
                    !write_text(h, "x"))
                    ++failures;
                // Called even when the open failed; closing the invalid handle then counts as a
                // second failure.
                if (!p::close_handle(h)) ++failures;
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Each round appends one byte. A byte written through another thread's handle would leave one
    // file short and another too long.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(read_file(dir.file("t" + std::to_string(t))).size(), 300u);
}

}  // namespace
