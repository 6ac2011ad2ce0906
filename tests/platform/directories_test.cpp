// Directories, renaming, wildcard searches, file status, times and
// attributes, disk space, and keys from standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "file_fixture.hpp"

using namespace ptest;
using tvkrmd::test::ChildOptions;
using tvkrmd::test::read_file;
using tvkrmd::test::run_in_child;
using tvkrmd::test::TempDir;
using tvkrmd::test::write_file;

namespace {

// Exercises the platform layer's file-system calls, and its reading of keys, on real files. Each
// file test works in a TempDir of its own, and expected failures are checked twice: by the result
// of the call and by last_error, read before another platform call can replace it. Wildcard
// searches go through the search helper, which turns a whole search into a list of names. Tests
// that need another working directory or standard input run their body in a child process and
// compare what it writes to standard error.
TEST(Directories, CreateAndRemove) {
    TempDir dir;
    std::string sub = dir.file("sub");
    EXPECT_TRUE(p::create_directory(sub.c_str()));
    EXPECT_EQ(p::get_file_attributes(sub.c_str()), p::kAttributeDirectory);
    // This file keeps sub from being empty, which the kErrorDirNotEmpty case relies on; plain
    // serves as the name that is not a directory.
    write_file(dir.file("sub/f"), "x");
    write_file(dir.file("plain"), "x");
    // The codes tell where a path breaks off: a/b/c lacks its parent directories and gives
    // kErrorPathNotFound, while only the last name is absent for missing, which gives
    // kErrorFileNotFound.
    struct Case {
        bool (*call)(const char *);
        std::string path;
        uint32_t error;
    } failures[] = {
        {p::create_directory, sub, p::kErrorAlreadyExists},
        {p::create_directory, dir.file("a/b/c"), p::kErrorPathNotFound},
        {p::create_directory, "", p::kErrorPathNotFound},
        {p::remove_directory, sub, p::kErrorDirNotEmpty},
        {p::remove_directory, dir.file("missing"), p::kErrorFileNotFound},
        {p::remove_directory, dir.file("plain"), p::kErrorDirectory},
    };
    for (const auto &c : failures) {
        EXPECT_FALSE(c.call(c.path.c_str())) << c.path;
        EXPECT_EQ(p::last_error(), c.error) << c.path;
    }
    // The directory has to be emptied first, since remove_directory refused it above while it held
    // a file.
    ASSERT_TRUE(p::delete_file(dir.file("sub/f").c_str()));
    EXPECT_TRUE(p::remove_directory(sub.c_str()));
    EXPECT_FALSE(exists(sub));
}

TEST(RenameFile, MovesWithoutReplacing) {
    TempDir dir;
    write_file(dir.file("a"), "A");
    write_file(dir.file("b"), "B");
    // A plain POSIX rename would silently replace b. Here an existing target is an error, and b
    // must keep its content.
    EXPECT_FALSE(p::rename_file(dir.file("a").c_str(), dir.file("b").c_str()));
    EXPECT_EQ(p::last_error(), p::kErrorAlreadyExists);
    EXPECT_EQ(read_file(dir.file("b")), "B");
    EXPECT_TRUE(p::rename_file(dir.file("a").c_str(), dir.file("c").c_str()));
    EXPECT_EQ(read_file(dir.file("c")), "A");
    EXPECT_FALSE(exists(dir.file("a")));
    EXPECT_FALSE(p::rename_file(dir.file("a").c_str(), dir.file("d").c_str()));
    EXPECT_EQ(p::last_error(), p::kErrorFileNotFound);
    // The source exists this time; it is the target's directory that is missing, so the code
    // differs from that of a missing source.
    EXPECT_FALSE(p::rename_file(dir.file("c").c_str(), dir.file("no/d").c_str()));
    EXPECT_EQ(p::last_error(), p::kErrorPathNotFound);
    // The handle has to stay open during the rename below, because the open file is what causes
    // the sharing violation.
    Handle open(open_file(dir.file("c"), kR, kShareRW, p::kOpenExisting));
    EXPECT_FALSE(p::rename_file(dir.file("c").c_str(), dir.file("d").c_str()));
    EXPECT_EQ(p::last_error(), p::kErrorSharingViolation);
}

// Returns the names in the order the search delivers them. A search that fails at once yields a
// single entry such as "<error 2>", so the tables can list failures and matches in the same form.
std::vector<std::string> search(const std::string &pattern) {
    std::vector<std::string> names;
    p::FindData data;
    p::FindHandle *find = p::find_first_file(pattern.c_str(), &data);
    if (find == nullptr) return {"<error " + std::to_string(p::last_error()) + ">"};
    // find_first_file has already filled in the first match, so the name is stored before the next
    // one is asked for.
    do names.push_back(data.name);
    while (p::find_next_file(find, &data));
    // A search must end because the names ran out and not through some other error. This is
    // checked before find_close, which might change the last error.
    EXPECT_EQ(p::last_error(), p::kErrorNoMoreFiles);
    p::find_close(find);
    return names;
}

TEST(FindFiles, WildcardsMatchLikeTheOriginal) {
    TempDir dir;
    for (const char *name : {"data.txt", "data.bin", "notes", "a.b.c", "x1.txt", ".hidden"})
        write_file(dir.file(name), "12345");
    mkdir(dir.file("subdir").c_str(), 0755);
    using V = std::vector<std::string>;
    // Results are compared without sorting, so the expected lists also fix the order: "." and ".."
    // first, then the names by byte value. The pattern *.* matches names without a dot too, such
    // as notes and subdir.
    struct Case {
        std::string pattern;
        V expected;
    } cases[] = {
        {"*.txt", {"data.txt", "x1.txt"}},
        {"data.*", {"data.bin", "data.txt"}},
        {"?1.txt", {"x1.txt"}},
        {"*.*", {".", "..", ".hidden", "a.b.c", "data.bin", "data.txt", "notes", "subdir", "x1.txt"}},
        {"*", {".", "..", ".hidden", "a.b.c", "data.bin", "data.txt", "notes", "subdir", "x1.txt"}},
        {"a*c", {"a.b.c"}},
        {"notes", {"notes"}},
        {"*.none", {"<error 2>"}},
#ifdef _WIN32
        {"DATA.TXT", {"data.txt"}},  // names are not case-sensitive there
#else
        {"DATA.TXT", {"<error 2>"}},  // names are case-sensitive here
#endif
    };
    for (const auto &c : cases) EXPECT_EQ(search(dir.path + "/" + c.pattern), c.expected) << c.pattern;
    // A missing directory gives error 3, whereas an existing directory without a match gives error
    // 2 as in the table.
    EXPECT_EQ(search(dir.file("missing/*")), V{"<error 3>"});
    EXPECT_EQ(search(""), V{"<error 2>"});

    p::FindData data;
    p::FindHandle *find = p::find_first_file(dir.file("data.txt").c_str(), &data);
    ASSERT_NE(find, nullptr);
    // The size comes from the five bytes "12345" written to each file.
    EXPECT_EQ(data.size, 5);
    EXPECT_EQ(data.attributes, p::kAttributeNormal);
    EXPECT_GT(data.write_time, 0);
    p::find_close(find);
    find = p::find_first_file(dir.file("sub*").c_str(), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.attributes, p::kAttributeDirectory);
    p::find_close(find);
    // A leading dot alone makes the file hidden, and the hidden attribute then stands without
    // kAttributeNormal.
    find = p::find_first_file(dir.file(".hid*").c_str(), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.attributes, p::kAttributeHidden);
    p::find_close(find);
}

TEST(FindFiles, BarePatternSearchesTheWorkingDirectory) {
    TempDir dir;
    write_file(dir.file("only.dat"), "");
    // The working directory belongs to the whole process, so it is set for a child instead of
    // being changed under the other tests.
    auto result = run_in_child(
        [] {
            p::FindData data;
            p::FindHandle *find = p::find_first_file("*.dat", &data);
            if (find == nullptr) _exit(1);
            p::stderr_write(data.name, strlen(data.name));
            p::find_close(find);
        },
        [&] {
            // This lambda is called on the spot and only builds the options argument.
            ChildOptions o;
            o.cwd = dir.path;
            return o;
        }());
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "only.dat");
}

TEST(FileStatus, TimesAttributesAndSpace) {
    TempDir dir;
    std::string path = dir.file("f");
    write_file(path, "123");
    p::FileStatus status{};
    ASSERT_TRUE(p::get_file_status(path.c_str(), &status));
    EXPECT_EQ(status.size, 3);
    EXPECT_EQ(status.links, 1u);
    EXPECT_TRUE(S_ISREG(status.mode));
    EXPECT_EQ(status.attributes, p::kAttributeNormal);
    p::FileIdentity id{};
    ASSERT_TRUE(p::get_file_identity_by_name(path.c_str(), &id));
    // Two separate calls must name the same file by the same inode number.
    EXPECT_EQ(status.inode, id.inode);

    // The access time comes first, then the modification time; the different values would expose a
    // swap.
    ASSERT_TRUE(p::set_file_times(path.c_str(), 1000000000, 1234567890));
    ASSERT_TRUE(p::get_file_status(path.c_str(), &status));
    EXPECT_EQ(status.access_time, 1000000000);
    EXPECT_EQ(status.modify_time, 1234567890);
    // -1 stands for the current time. The file still carries a time from 2009, so a call that left
    // it alone would fail the check below.
    ASSERT_TRUE(p::set_file_times(path.c_str(), -1, -1));
    ASSERT_TRUE(p::get_file_status(path.c_str(), &status));
    EXPECT_GE(status.modify_time, p::unix_time_seconds() - 60);

    ASSERT_TRUE(p::set_file_attributes(path.c_str(), p::kAttributeReadonly));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Read-only takes the write permission from owner, group and others alike, while going back to
    // normal is only required to restore the owner's.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    ASSERT_TRUE(p::set_file_attributes(path.c_str(), p::kAttributeNormal));
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not share one list.
    for (auto call : {+[](const char *f) { p::FileStatus s; return p::get_file_status(f, &s); },
                      +[](const char *f) { return p::set_file_times(f, 0, 0); },
                      +[](const char *f) { return p::set_file_attributes(f, 0); }}) {
        EXPECT_FALSE(call(dir.file("missing").c_str()));
        EXPECT_EQ(p::last_error(), p::kErrorFileNotFound);
    }

    uint64_t total = 0, available = 0;
    ASSERT_TRUE(p::get_disk_space(dir.path.c_str(), &total, &available));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    EXPECT_FALSE(p::get_disk_space(dir.file("missing").c_str(), &total, &available));
}

TEST(Keyboard, KeysFromAStreamThatIsNotATerminal) {
    ChildOptions options;
    options.stdin_text = "ab";
    auto result = run_in_child(
        [] {
            char key = 0;
            std::string seen;
            // The parent feeds the pipe after the child starts: give it time.
            bool waiting = false;
            // Waits at most 500 times 10 ms, about 5 seconds, and stops as soon as a key is there.
            for (int i = 0; i < 500 && !(waiting = p::console_key_waiting()); ++i) p::sleep_ms(10);
            seen += waiting ? "waiting " : "none ";
            while (p::console_read_key(&key)) seen += key;
            // console_read_key returns false at the end of input as well as on an error, so the
            // last error has to tell the two apart.
            seen += p::last_error() == p::kErrorHandleEof ? " eof" : " error";
            p::stderr_write(seen.data(), seen.size());
        },
        options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "waiting ab eof");
}

}  // namespace
