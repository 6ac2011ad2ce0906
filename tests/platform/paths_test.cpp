// Full path names, the working directory and temporary names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "file_fixture.hpp"

using namespace ptest;
using tvkrmd::test::TempDir;

namespace {

// Runs the body with the working directory changed, restoring it after.
struct InDirectory {
    char saved[4096];
    explicit InDirectory(const std::string &dir) {
        // If the working directory cannot be read, the empty name makes the chdir in the
        // destructor fail, so the loss is reported there.
        if (getcwd(saved, sizeof saved) == nullptr) saved[0] = '\0';
        // A constructor cannot use the ASSERT macros, so a failed change is recorded and the body
        // still runs.
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // Tests declare this after their TempDir, so it is destroyed first and the process has left
    // the directory by the time the TempDir goes.
    ~InDirectory() { EXPECT_EQ(chdir(saved), 0); }
};

std::string full_path(const char *name) {
    // Zero is a failure, and a result of the buffer size or more means the name did not fit. Both
    // give a marker that equals no expected path, so the comparison in the caller fails visibly.
    char buffer[p::kMaxPath];
    uint32_t n = p::get_full_path_name(name, sizeof buffer, buffer);
    return n == 0 || n >= sizeof buffer ? std::string("<failed>") : std::string(buffer, n);
}

// A name written with '/' in the platform's own form.
std::string native(std::string name) {
    for (char &c : name)
        if (c == '/') c = tvkrmd::test::kPathSeparator;
    return name;
}

// The root that rooted names in the cases start from: "/" on POSIX; on
// Windows the drive of the working directory ("C:"), since a name rooted
// without a drive is on another drive depending on the implementation.
std::string root_of(const std::string &cwd) {
#ifdef _WIN32
    return cwd.substr(0, 2);
#else
    (void)cwd;
    return "";
#endif
}

// None of the files and directories named below the working directory is created, so the results
// come from the text alone: "./a/../b.txt" gives b.txt although there is no a. A ".." at the root
// stays at the root, a trailing separator is kept, and "..x" and ".y" are ordinary names.
TEST(FullPathName, ResolvesLexicallyAgainstTheWorkingDirectory) {
    TempDir dir;
    mkdir(dir.file("sub").c_str(), 0755);
    InDirectory in(dir.file("sub"));
    const std::string cwd = dir.file("sub");
    const std::string root = root_of(cwd);
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"a.txt", cwd + native("/a.txt")},
        {"./a/../b.txt", cwd + native("/b.txt")},
        {"../up.txt", dir.path + native("/up.txt")},
        {"missing/dir/./file", cwd + native("/missing/dir/file")},
        {".", cwd},
        {"dir/", cwd + native("/dir/")},
        {root + "/x/./y/../z", root + native("/x/z")},
        {root + "/..", root + native("/")},
        {root + "/../../a", root + native("/a")},
        {root + "/", root + native("/")},
        {"..x/.y", cwd + native("/..x/.y")},
#ifdef _WIN32
        // Either separator is one; the drive of the working directory is
        // kept for a name rooted without one.
        {root + "\\x\\.\\y\\..\\z", root + "\\x\\z"},
        {"a\\..\\b.txt", cwd + "\\b.txt"},
#else
        // A doubled separator is one (on Windows it starts a server name).
        {"//x//y", "/x/y"},
#endif
    };
    for (const auto &c : cases) EXPECT_EQ(full_path(c.name.c_str()), c.expected) << c.name;
}

TEST(FullPathName, SizeRuleAndFailures) {
#ifdef _WIN32
    const char *name = "C:\\a\\def";  // rooted and in the platform's form: its own full name
#else
    const char *name = "/abc/def";
#endif
    const uint32_t length = static_cast<uint32_t>(strlen(name));  // 8 characters
    ASSERT_EQ(length, 8u);
    char buffer[16];
    // A name that fits returns its length without the terminator; one that does not returns the
    // size it needs with the terminator. Here 8 characters need 9 bytes, so size 9 gives 8 and
    // size 8 gives 9. A result below the size therefore means success, the same rule full_path
    // relies on.
    struct Case {
        uint32_t size, expected;
    } cases[] = {{16, 8}, {9, 8}, {8, 9}, {1, 9}, {0, 9}};
    for (const auto &c : cases) {
        // Without the fill, the name left by the case before could satisfy the string comparison.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(p::get_full_path_name(name, c.size, buffer), c.expected) << c.size;
        if (c.expected < c.size) {
            EXPECT_STREQ(buffer, name);
        }
    }
    // Size 0 with no buffer asks for the size needed.
    EXPECT_EQ(p::get_full_path_name(name, 0, nullptr), 9u);
    EXPECT_EQ(p::get_full_path_name("", sizeof buffer, buffer), 0u);
    EXPECT_EQ(p::last_error(), p::kErrorInvalidName);
    // The result is 0 and not a needed size, although the buffer is too small as well: the limit
    // on the length of a name takes precedence over the size rule.
    std::string huge = "/" + std::string(p::kMaxPath + 10, 'x');
    EXPECT_EQ(p::get_full_path_name(huge.c_str(), sizeof buffer, buffer), 0u);
    EXPECT_EQ(p::last_error(), p::kErrorFilenameExcedRange);
}

TEST(CurrentDirectory, GetAndSet) {
    TempDir dir;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(p::set_current_directory(dir.path.c_str()));
    char buffer[4096];
    // The result is the length without the terminator, while the query with size 0 below counts
    // it.
    uint32_t n = p::get_current_directory(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer, n), dir.path);
    EXPECT_EQ(p::get_current_directory(0, nullptr), dir.path.size() + 1);
    EXPECT_FALSE(p::set_current_directory(dir.file("missing").c_str()));
    EXPECT_EQ(p::last_error(), p::kErrorPathNotFound);
    // The saved name is absolute, so the way back does not depend on where the test stands now.
    ASSERT_TRUE(p::set_current_directory(saved));
}

#ifndef _WIN32
TEST(TempPath, FromTmpdirWithTrailingSeparator) {
    const char *old = getenv("TMPDIR");
    // A copy is needed because setenv and unsetenv may invalidate the text that getenv returned.
    // Afterwards the old pointer only tells whether the variable was set.
    std::string saved = old ? old : "";
    struct Case {
        const char *tmpdir;  // nullptr: unset
        const char *expected;
    } cases[] = {{"/var/scratch", "/var/scratch/"}, {"/var/scratch/", "/var/scratch/"}, {"", "/tmp/"}, {nullptr, "/tmp/"}};
    for (const auto &c : cases) {
        // Empty and unset are different states of the environment, and both must fall back to
        // /tmp/.
        if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1); else unsetenv("TMPDIR");
        char buffer[64];
        uint32_t n = p::get_temp_path(sizeof buffer, buffer);
        EXPECT_EQ(std::string(buffer, n), c.expected);
        // Two bytes are too few for each case, so the needed size comes back: "/tmp/" has 5
        // characters and gives 6.
        EXPECT_EQ(p::get_temp_path(2, buffer), strlen(c.expected) + 1);
    }
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}
#else
// The directory comes from TMP, then TEMP, then USERPROFILE, then the
// Windows directory, always with a trailing separator.
TEST(TempPath, FromTmpdirWithTrailingSeparator) {
    // The flag keeps a variable that was unset apart from its empty default value, so that the end
    // of the test can unset it again.
    struct Saved {
        const char *name;
        std::string value;
        bool had;
    } saved[] = {{"TMP", "", false}, {"TEMP", "", false}};
    for (auto &v : saved)
        if (const char *old = getenv(v.name)) v.value = old, v.had = true;
    // Two different directories show which variable was used: with both set, the one from TMP is
    // expected.
    TempDir a, b;
    struct Case {
        std::string tmp, temp;  // empty: unset
        std::string expected;
    } cases[] = {
        {a.path, b.path, a.path + "\\"},
        {a.path + "\\", "", a.path + "\\"},
        {"", b.path, b.path + "\\"},
    };
    for (const auto &c : cases) {
        if (!c.tmp.empty()) setenv("TMP", c.tmp.c_str(), 1); else unsetenv("TMP");
        if (!c.temp.empty()) setenv("TEMP", c.temp.c_str(), 1); else unsetenv("TEMP");
        char buffer[p::kMaxPath];
        uint32_t n = p::get_temp_path(sizeof buffer, buffer);
        EXPECT_EQ(std::string(buffer, n), c.expected);
        EXPECT_EQ(p::get_temp_path(2, buffer), c.expected.size() + 1);
    }
    for (const auto &v : saved)
        if (v.had) setenv(v.name, v.value.c_str(), 1); else unsetenv(v.name);
}
#endif

TEST(TempFileName, UniqueCreatedNames) {
    TempDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        char buffer[p::kMaxPath];
        // Number 0 asks the function to choose one and create the file. The prefix is cut to three
        // characters, so "FORTRAN" with number 0x1a2b would give FOR1a2b.tmp.
        uint32_t number = p::get_temp_file_name(dir.path.c_str(), "FORTRAN", 0, buffer);
        ASSERT_NE(number, 0u);
        std::string name = buffer;
        char expected[64];
        snprintf(expected, sizeof expected, "%cFOR%x.tmp", tvkrmd::test::kPathSeparator, number);
        EXPECT_EQ(name, dir.path + expected);
        EXPECT_TRUE(exists(name)) << "the file reserves the name";
        names.insert(name);
    }
    // The files stay in place during the loop, and a name handed out twice would leave the set
    // smaller than 200.
    EXPECT_EQ(names.size(), 200u);
}

TEST(TempFileName, GivenNumberDirectoryFormsAndFailures) {
    TempDir dir;
    char buffer[p::kMaxPath];
    const std::string sep(1, tvkrmd::test::kPathSeparator);
    // The separator at the end of the directory is not doubled, a prefix shorter than three
    // characters is used whole, and the number appears in lower-case hexadecimal without padding.
    EXPECT_EQ(p::get_temp_file_name((dir.path + sep).c_str(), "ab", 0x1f, buffer), 0x1fu);
    EXPECT_EQ(std::string(buffer), dir.path + sep + "ab1f.tmp");
    EXPECT_FALSE(exists(buffer)) << "a given number creates nothing";
    {
        InDirectory in(dir.path);
        uint32_t n = p::get_temp_file_name(".", "FOR", 0, buffer);
        ASSERT_NE(n, 0u);
        // A relative directory stays relative in the result; the five characters are the dot, the
        // separator and the prefix.
        EXPECT_EQ(std::string(buffer, 5), "." + sep + "FOR") << buffer;
        EXPECT_TRUE(exists(buffer));
    }
    EXPECT_EQ(p::get_temp_file_name(dir.file("missing").c_str(), "FOR", 0, buffer), 0u);
    EXPECT_EQ(p::last_error(), p::kErrorDirectory);
    // The directory alone uses up the whole limit. It does not exist either, but the error
    // expected is the one for length.
    std::string deep(p::kMaxPath, 'd');
    EXPECT_EQ(p::get_temp_file_name(deep.c_str(), "FOR", 0, buffer), 0u);
    EXPECT_EQ(p::last_error(), p::kErrorFilenameExcedRange);
}

}  // namespace
