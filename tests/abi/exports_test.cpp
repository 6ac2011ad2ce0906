// The shared library exports exactly the entries listed in tests/abi/exports/:
// no entry is missing and no internal symbol leaks out. On Windows the DLL's
// export table must list them under their plain names (no @n, no leading
// underscore added).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// Builds two sets of names, one from the text lists and one from the built library, and requires
// them to be equal. The lists are merged, so it does not matter which one holds a name. How the
// library is read depends on the platform: on Windows its file is parsed directly, elsewhere the
// output of nm is. Either reader returns an empty set when it cannot get at the symbols, and the
// comparison then reports the listed entries as not exported.
std::set<std::string> listed_entries() {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(TVKRMD_SOURCE_DIR "/tests/abi/exports")) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            names.insert(line);
        }
    }
    return names;
}

#ifdef _WIN32
// The names of the DLL's export table, read from the file itself.
uint32_t le32(const std::string &b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
// The two added blanks let le32 read four bytes even when the value is the last in the file, and
// the mask drops the extra half.
uint32_t le16(const std::string &b, size_t at) { return at + 2 <= b.size() ? le32(b + "  ", at) & 0xFFFF : 0; }

std::set<std::string> exported_symbols() {
    std::set<std::string> names;
    std::ifstream in(TVKRMD_SHARED_LIBRARY, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t pe = le32(b, 0x3C);
    if (b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return names;
    const size_t sections = le16(b, pe + 6), optional = pe + 24, optional_size = le16(b, pe + 20);
    if (le16(b, optional) != 0x10B) return names;  // a 32-bit image
    const uint32_t export_rva = le32(b, optional + 96);
    // Addresses in the image are relative to where it is loaded, so each must be translated
    // through the section that contains it: with va 0x2000 and raw 0x1400, 0x2010 lies at file
    // offset 0x1410. An address in no section gives the file size, where le32 reads 0, so a
    // missing export table yields a count of 0.
    auto file_offset = [&](uint32_t rva) -> size_t {
        for (size_t i = 0; i < sections; ++i) {
            size_t s = optional + optional_size + 40 * i;
            uint32_t va = le32(b, s + 12), size = le32(b, s + 8), raw = le32(b, s + 20);
            if (rva >= va && rva < va + size) return raw + (rva - va);
        }
        return b.size();
    };
    const size_t dir = file_offset(export_rva);
    const uint32_t count = le32(b, dir + 24);
    const size_t table = file_offset(le32(b, dir + 32));
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = file_offset(le32(b, table + 4 * i));
        // The name ends at its NUL byte, which is why it is built from a C string pointer.
        if (at < b.size()) names.insert(std::string(b.c_str() + at));
    }
    return names;
}
#else
std::set<std::string> exported_symbols() {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only ") + TVKRMD_SHARED_LIBRARY;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // The name is the last field of a line, after the address and the type letter: "00001139 T
        // SORTQQ" gives SORTQQ.
        auto space = s.rfind(' ');
        std::string name = space == std::string::npos ? s : s.substr(space + 1);
        // Symbols the linker defines in every shared object.
        if (name == "_init" || name == "_fini" || name == "_edata" || name == "_end" || name == "__bss_start")
            continue;
        names.insert(name);
    }
    pclose(p);
    return names;
}
#endif

TEST(Exports, SharedLibraryExportsExactlyTheListedEntries) {
    auto listed = listed_entries();
    auto exported = exported_symbols();
    // Each direction catches a different mistake: this loop finds entries that were lost, the next
    // finds internal symbols that became visible.
    for (const auto &name : listed) EXPECT_TRUE(exported.count(name)) << "entry not exported: " << name;
    for (const auto &name : exported) EXPECT_TRUE(listed.count(name)) << "symbol exported but not listed: " << name;
}

}  // namespace
