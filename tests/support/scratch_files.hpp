// Files on disk for tests: a scratch directory that goes away with its
// content, whole-file reads and writes for checking bytes on disk, and an
// existence check that does not go through the library.
#pragma once
#include <string>

namespace tvkrmd::test {

// The separator of the platform's own path form, the one the library uses
// in the names it gives back.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `name` in directory `dir`, joined in the platform's own form.
inline std::string in_dir(const std::string &dir, const std::string &name) { return dir + kPathSeparator + name; }

// A scratch directory, removed with its content on destruction.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return path + kPathSeparator + name; }
};

// The whole file, or "" when it cannot be read.
std::string read_file(const std::string &path);
// Replaces the file's content with `bytes`.
void write_file(const std::string &path, const std::string &bytes);
// True when the path names anything (stat succeeds).
bool exists(const std::string &path);

}  // namespace tvkrmd::test
