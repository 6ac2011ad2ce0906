// Opening files: creation dispositions, the errors of a failed open, share
// modes, delete-on-close and the read-only attribute.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "file_fixture.hpp"
#include "platform/posix/posix_internal.hpp"

using namespace ptest;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

namespace {

TEST(CreateFile, Dispositions) {
    // An error code does not always mean a failed open. Create-always and open-always on an
    // existing file return a valid handle and report "already exists", so callers must test the
    // handle first.
    struct Case {
        uint32_t creation;
        bool exists_before;
        bool opens;
        uint32_t error;        // last_error after the call
        const char *content;   // content afterwards ("" when created or emptied)
    } cases[] = {
        {p::kCreateNew, false, true, 0, ""},
        {p::kCreateNew, true, false, p::kErrorFileExists, "old"},
        {p::kCreateAlways, false, true, 0, ""},
        {p::kCreateAlways, true, true, p::kErrorAlreadyExists, ""},
        {p::kOpenExisting, false, false, p::kErrorFileNotFound, nullptr},
        {p::kOpenExisting, true, true, 0, "old"},
        {p::kOpenAlways, false, true, 0, ""},
        {p::kOpenAlways, true, true, p::kErrorAlreadyExists, "old"},
        {p::kTruncateExisting, false, false, p::kErrorFileNotFound, nullptr},
        {p::kTruncateExisting, true, true, 0, ""},
    };
    for (const auto &c : cases) {
        // A new directory for each row, so that no file from an earlier row makes a "missing" case
        // exist.
        TempDir dir;
        std::string path = dir.file("f.dat");
        if (c.exists_before) write_file(path, "old");
        // A value that no row expects. Rows with error 0 thus show that a successful open clears
        // the code and does not merely leave it alone.
        p::set_last_error(12345);
        Handle h(open_file(path, kRW, kShareRW, c.creation));
        SCOPED_TRACE("disposition " + std::to_string(c.creation) + (c.exists_before ? " existing" : " missing"));
        EXPECT_EQ(h.valid(), c.opens);
        EXPECT_EQ(p::last_error(), c.error);
        h.close();
        // A null content marks the rows where the failed open must not have created the file.
        if (c.content == nullptr) {
            EXPECT_FALSE(exists(path));
        } else {
            EXPECT_EQ(read_file(path), c.content);
        }
    }
}

TEST(CreateFile, FailuresAndTheirErrors) {
    TempDir dir;
    write_file(dir.file("plain"), "x");
    // 300 characters exceed the usual 255-byte limit for one name, and the 5000 below also exceed
    // Linux's 4096-byte limit for a whole path. Both give the same error.
    std::string long_component(300, 'a');
    std::string too_long = "/" + std::string(5000, 'b');
    // The directory rows show that the disposition matters: create-new reports that the name
    // exists, while the others are denied, even with no access asked. Creation codes 0 and 6 are
    // rejected although the file is there.
    struct Case {
        std::string path;
        uint32_t access, creation, error;
    } cases[] = {
        {dir.file("missing"), kR, p::kOpenExisting, p::kErrorFileNotFound},
        {dir.file("no/such/dir/f"), kR, p::kOpenExisting, p::kErrorPathNotFound},
        {dir.file("no/such/dir/f"), kRW, p::kCreateAlways, p::kErrorPathNotFound},
        {dir.file("plain/f"), kRW, p::kOpenAlways, p::kErrorPathNotFound},  // a file used as directory
        {dir.path, kR, p::kOpenExisting, p::kErrorAccessDenied},
        {dir.path, kRW, p::kOpenAlways, p::kErrorAccessDenied},
        {dir.path, 0, p::kOpenExisting, p::kErrorAccessDenied},
        {dir.path, kRW, p::kCreateNew, p::kErrorFileExists},
        {dir.file(long_component), kRW, p::kCreateAlways, p::kErrorFilenameExcedRange},
        {too_long, kRW, p::kCreateAlways, p::kErrorFilenameExcedRange},
        {"", kR, p::kOpenExisting, p::kErrorFileNotFound},
        {dir.file("plain"), kR, 0, p::kErrorInvalidParameter},
        {dir.file("plain"), kR, 6, p::kErrorInvalidParameter},
    };
    for (const auto &c : cases) {
        p::set_last_error(0);
        // The path is cut to 80 characters so that the 5000-character case does not flood the
        // message.
        EXPECT_EQ(open_file(c.path, c.access, kShareRW, c.creation), p::kInvalidHandle) << c.path.substr(0, 80);
        EXPECT_EQ(p::last_error(), c.error) << c.path.substr(0, 80) << " creation " << c.creation;
    }
}

#ifndef _WIN32
TEST(CreateFile, HandlesAreSmallCloseOnExecAndReused) {
    TempDir dir;
    // Plain handles are used instead of guards because the test closes them itself and checks what
    // a second close does.
    p::handle_t first = open_file(dir.file("a"), kRW);
    ASSERT_NE(first, p::kInvalidHandle);
    EXPECT_GT(first, 0);
    EXPECT_FALSE(p::is_std_handle(first));
    int fd = tvkrmd::platform::descriptor_of(first);
    ASSERT_GE(fd, 0);
    // The descriptor behind the handle is marked close-on-exec, so a program started later by exec
    // does not inherit it.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    p::handle_t second = open_file(dir.file("b"), kRW);
    EXPECT_NE(second, first);
    EXPECT_FALSE(p::is_std_handle(second));
    ASSERT_TRUE(p::close_handle(first));
    // This has to come before the third open. Once the slot is reused the same number is valid
    // again, and a stale close would close the new file.
    EXPECT_FALSE(p::close_handle(first)) << "a closed handle is invalid";
    EXPECT_EQ(p::last_error(), p::kErrorInvalidHandle);
    // Second is still open, so the only slot given back so far is the one first had.
    p::handle_t third = open_file(dir.file("c"), kRW);
    EXPECT_EQ(third, first) << "the freed slot is used again";
    p::close_handle(second);
    p::close_handle(third);
}
#else
TEST(CreateFile, HandlesAreSmallCloseOnExecAndReused) {
    GTEST_SKIP() << "needs POSIX FIFOs, hard links or descriptor flags";
}
#endif

// One open of a share test. The creation has a default so that rows which merely open the existing
// file can leave it out.
struct OpenSpec {
    uint32_t access, share, attributes;
    uint32_t creation = p::kOpenExisting;
};

// The check runs both ways: the new access must be shared by the open already there, and the
// access already held must be shared by the new open. A writer sharing reads and a reader sharing
// writes therefore fit together, while two openers that both share only reading conflict as soon
// as one of them writes.
TEST(ShareModes, ConflictsAreSharingViolations) {
    // Delete-on-close counts as delete access in the check, so the other open has to share
    // deletion.
    constexpr uint32_t kDoc = p::kFlagDeleteOnClose;
    struct Case {
        OpenSpec first, second;
        bool second_opens;
    } cases[] = {
        {{kR, p::kShareRead, 0}, {kR, p::kShareRead, 0}, true},
        {{kR, p::kShareRead, 0}, {kRW, kShareRW, 0}, false},   // asks for write, not shared
        {{kRW, kShareRW, 0}, {kR, p::kShareRead, 0}, false},   // refuses the writer already there
        {{kRW, kShareRW, 0}, {kRW, kShareRW, 0}, true},
        {{kR, 0, 0}, {kR, kShareAll, 0}, false},               // exclusive
        {{kW, p::kShareRead, 0}, {kR, p::kShareWrite, 0}, true},
        {{kRW, 0, 0}, {0, 0, 0}, true},                        // no access: no check
        {{0, 0, 0}, {kRW, 0, 0}, true},                        // and not counted either
        {{kRW, kShareRW, kDoc}, {kR, kShareRW, 0}, false},     // delete access not shared
        {{kRW, kShareAll, kDoc}, {kR, kShareAll, 0}, true},
        {{kR, kShareRW, 0}, {kRW, kShareRW, kDoc}, false},     // deletion refused by the first
        // Truncating dispositions: a refused open must not have emptied the
        // file, and emptying counts as writing even without write access.
        {{kR, p::kShareRead, 0}, {kRW, kShareRW, 0, p::kCreateAlways}, false},
        {{kR, p::kShareRead, 0}, {kR, kShareRW, 0, p::kTruncateExisting}, false},
        {{kRW, 0, 0}, {0, kShareAll, 0, p::kCreateAlways}, false},
        {{kR, kShareRW, 0}, {kR, kShareRW, 0, p::kCreateAlways}, true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE("case " + std::to_string(index++));
        TempDir dir;
        std::string path = dir.file("shared");
        write_file(path, "keep");
        Handle first(open_file(path, c.first.access, c.first.share, c.first.creation, c.first.attributes));
        ASSERT_TRUE(first.valid()) << p::last_error();
        p::set_last_error(0);
        Handle second(open_file(path, c.second.access, c.second.share, c.second.creation, c.second.attributes));
        const bool opened = second.valid();
        // Saved at once, before the closes and checks below can change it.
        const uint32_t error = p::last_error();
        EXPECT_EQ(opened, c.second_opens);
        if (!c.second_opens) {
            EXPECT_EQ(error, p::kErrorSharingViolation);
        }
        // The content is read once both are closed: on Windows the opens
        // hold the file against the reader as well.
        second.close();
        first.close();
        // Only the flag on the first open matters here: the one row with the flag on the second is
        // refused, so its file stays.
        if (c.first.attributes & kDoc) continue;  // the close removed the file
        // Holds for this table, where each disposition other than open-existing empties the file.
        // A row with open-always would need a different test here.
        bool truncating = c.second.creation != p::kOpenExisting;
        // A refused truncating open must leave "keep"; one that emptied the file before checking
        // the share modes would fail here.
        EXPECT_EQ(read_file(path), c.second_opens && truncating ? "" : "keep");
        if (!c.second_opens) {
            // Repeats the refused access and sharing, but without truncating and without the
            // delete flag, so only the end of the conflict is tested.
            Handle retry(open_file(path, c.second.access, c.second.share, p::kOpenExisting));
            EXPECT_TRUE(retry.valid()) << "the conflict ends with the first close";
        }
    }
}

#ifndef _WIN32
TEST(ShareModes, KeyedByFileIdentityNotName) {
    TempDir dir;
    std::string path = dir.file("data"), link = dir.file("alias");
    write_file(path, "x");
    // The global qualifier is needed because the local string named link hides the function.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    write_file(dir.file("other"), "y");
    Handle first(open_file(path, kRW, 0, p::kOpenExisting));
    ASSERT_TRUE(first.valid());
    // The second name leads to the same file, so the exclusive open made through the first name
    // blocks it. A table keyed by path would let it in.
    EXPECT_EQ(open_file(link, kR, kShareAll, p::kOpenExisting), p::kInvalidHandle);
    EXPECT_EQ(p::last_error(), p::kErrorSharingViolation);
    EXPECT_EQ(open_file(dir.path + "/./sub/../data", kR, kShareAll, p::kOpenExisting), p::kInvalidHandle);
    // Exclusive access covers one file only; its neighbour in the same directory can be opened
    // exclusively at the same time.
    Handle other(open_file(dir.file("other"), kRW, 0, p::kOpenExisting));
    EXPECT_TRUE(other.valid());
}
#else
TEST(ShareModes, KeyedByFileIdentityNotName) {
    GTEST_SKIP() << "needs POSIX FIFOs, hard links or descriptor flags";
}
#endif

TEST(DeleteOnClose, RemovedAtTheLastClose) {
    TempDir dir;
    std::string path = dir.file("scratch");
    {
        Handle h(open_file(path, kRW, p::kShareRead, p::kCreateAlways, p::kFlagDeleteOnClose | p::kAttributeTemporary));
        ASSERT_TRUE(h.valid());
        EXPECT_TRUE(write_text(h, "temporary"));
        // The flag acts at the close, so the name stays visible while the handle is open.
        EXPECT_TRUE(exists(path));
    }
    EXPECT_FALSE(exists(path));

    // Two opens: the file outlives the delete-on-close handle until the
    // other one closes too.
    Handle doc(open_file(path, kRW, kShareAll, p::kCreateAlways, p::kFlagDeleteOnClose));
    // Deletion must be shared here, or the delete-on-close handle would make this open a sharing
    // violation.
    Handle plain(open_file(path, kR, kShareAll, p::kOpenExisting));
    ASSERT_TRUE(doc.valid() && plain.valid());
    doc.close();
    EXPECT_TRUE(exists(path));
    // This handle never asked for deletion, yet its close removes the file, because the request
    // made through doc is kept until the last close.
    plain.close();
    EXPECT_FALSE(exists(path));
}

TEST(DeleteOnClose, RelativeNameSurvivesChangeOfDirectory) {
    TempDir dir, elsewhere;
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    Handle h(open_file("rel.tmp", kRW, kShareRW, p::kCreateAlways, p::kFlagDeleteOnClose));
    ASSERT_EQ(chdir(elsewhere.path.c_str()), 0);
    // A decoy with the same relative name. If the close looked up "rel.tmp" again from the new
    // directory, it would remove this file and leave the real one behind.
    write_file(elsewhere.file("rel.tmp"), "not ours");
    h.close();
    EXPECT_FALSE(exists(dir.file("rel.tmp")));
    EXPECT_TRUE(exists(elsewhere.file("rel.tmp")));
    ASSERT_EQ(chdir(saved), 0);
}

// After the rename, the name given at the open belongs to a different file. Removal must not go by
// the name alone, or the new file would be lost. What happens to the moved file is not checked.
TEST(DeleteOnClose, ReplacedNameIsLeftAlone) {
    TempDir dir;
    std::string path = dir.file("scratch");
    Handle h(open_file(path, kRW, kShareAll, p::kCreateAlways, p::kFlagDeleteOnClose));
    ASSERT_TRUE(h.valid());
    ASSERT_EQ(rename(path.c_str(), dir.file("moved").c_str()), 0);
    write_file(path, "new file under the old name");
    h.close();
    EXPECT_EQ(read_file(path), "new file under the old name");
}

#ifndef _WIN32
TEST(DeleteOnClose, PendingFilesRemovedAtTerminationByTheOwnerOnly) {
    TempDir dir;
    std::string path = dir.file("pending");
    Handle h(open_file(path, kRW, kShareRW, p::kCreateAlways, p::kFlagDeleteOnClose));
    ASSERT_TRUE(h.valid());
    // A forked child inherits the table but the files are not its own.
    auto child = run_in_child([] {
        p::delete_pending_files();
        p::exit_process(0);
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_TRUE(exists(path));
    // In the owner the cleanup removes the file at once, although h is still open.
    p::delete_pending_files();
    EXPECT_FALSE(exists(path));
    h.close();  // nothing left to remove; the close still succeeds
}
#else
// The kernel removes the file at the last close of a handle, and the end of
// the process closes every handle; a started program inherits none.
TEST(DeleteOnClose, PendingFilesRemovedAtTerminationByTheOwnerOnly) {
    TempDir dir;
    std::string path = dir.file("pending");
    auto child = run_in_child([&] {
        p::handle_t h = open_file(path, kRW, kShareRW, p::kCreateAlways, p::kFlagDeleteOnClose);
        // Separate exit codes tell a failed open (2) from a file that was not created (3) when the
        // check below fails.
        if (h == p::kInvalidHandle) p::exit_process(2);
        if (!exists(path)) p::exit_process(3);
        p::delete_pending_files();
        p::exit_process(0);  // without closing it
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_FALSE(exists(path));
}
#endif

#ifndef _WIN32
TEST(DeleteOnClose, OnlyRegularFilesAreRemoved) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO was there before and is opened with the delete flag. The open succeeds, but the
    // close leaves the name in place.
    Handle h(open_file(fifo, kRW, kShareRW, p::kOpenExisting, p::kFlagDeleteOnClose));
    ASSERT_TRUE(h.valid());
    h.close();
    EXPECT_TRUE(exists(fifo));
}
#else
TEST(DeleteOnClose, OnlyRegularFilesAreRemoved) {
    GTEST_SKIP() << "needs POSIX FIFOs, hard links or descriptor flags";
}
#endif

TEST(ReadonlyAttribute, NewFileIsReadOnlyOnDisk) {
    TempDir dir;
    std::string path = dir.file("ro");
    // Read-only applies to later opens. This one creates the file and keeps the write access it
    // asked for, although the mode on disk has no write bits.
    Handle h(open_file(path, kRW, kShareRW, p::kCreateNew, p::kAttributeReadonly));
    ASSERT_TRUE(h.valid());
    EXPECT_TRUE(write_text(h, "first")) << "the creating open may still write";
    h.close();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others, and none of them may be set.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    // An existing file keeps its mode.
    Handle again(open_file(path, kR, kShareRW, p::kOpenAlways, p::kAttributeNormal));
    EXPECT_TRUE(again.valid());
    // Root passes the permission checks, so the refused open below would succeed. The skip also
    // leaves the test before the attribute check.
    if (running_as_root()) GTEST_SKIP() << "root may write read-only files";
    EXPECT_EQ(open_file(path, kRW, kShareRW, p::kOpenExisting), p::kInvalidHandle);
    EXPECT_EQ(p::last_error(), p::kErrorAccessDenied);
    EXPECT_TRUE(p::get_file_attributes(path.c_str()) & p::kAttributeReadonly);
}

TEST(DeviceNames, OpenTheDevice) {
    // The device name is matched without regard to case.
    for (const char *name : {"NUL", "nul", "Nul"}) {
        // Open-existing works although no file of this name was made, because the name leads to
        // the device.
        Handle h(open_file(name, kRW, kShareRW, p::kOpenExisting));
        ASSERT_TRUE(h.valid()) << name;
        EXPECT_EQ(p::get_file_type(h), p::kFileTypeChar);
        EXPECT_TRUE(write_text(h, "discarded"));
        // Nothing written is kept, and a read ends at once with no bytes.
        EXPECT_EQ(read_all(h), "");
    }
    // Only the bare name is a device here; on Windows the device names are
    // reserved in every directory.
    TempDir dir;
    // Create-new succeeds because the directory is fresh. With a directory in front, the name is
    // an ordinary file on POSIX, so the expected type depends on the platform.
    Handle file(open_file(dir.file("NUL"), kRW, kShareRW, p::kCreateNew));
    EXPECT_TRUE(file.valid());
#ifdef _WIN32
    EXPECT_EQ(p::get_file_type(file), p::kFileTypeChar);
#else
    EXPECT_EQ(p::get_file_type(file), p::kFileTypeDisk);
#endif
}

}  // namespace
