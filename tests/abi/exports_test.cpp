// The shared library exports exactly the entries listed in tests/abi/exports/:
// no entry is missing and no internal symbol leaks out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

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

std::set<std::string> exported_symbols() {
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only ") + TVKRMD_SHARED_LIBRARY;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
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

TEST(Exports, SharedLibraryExportsExactlyTheListedEntries) {
    auto listed = listed_entries();
    auto exported = exported_symbols();
    for (const auto &name : listed) EXPECT_TRUE(exported.count(name)) << "entry not exported: " << name;
    for (const auto &name : exported) EXPECT_TRUE(listed.count(name)) << "symbol exported but not listed: " << name;
}

}  // namespace
