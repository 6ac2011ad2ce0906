// The documents that describe the tree stay true to it: the "what is
// implemented" tables of README.md and docs/implemented.md are the ones the
// export lists give, and the README's Layout names the directories there are.
// With TVKRMD_UPDATE_DOCS=1 the test rewrites the tables instead of failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Turns the export lists into Markdown and holds the documents to it. Each list becomes a Family,
// the families are rendered as a table and as name lists, and expect_generated compares that text
// with what stands between two marker lines of a document. The second test is independent of the
// lists: it parses the README's Layout block and checks it against the directories on disk in both
// directions. Paths start at kSource, a build-time setting, so the working directory does not
// matter.
const fs::path kSource = TVKRMD_SOURCE_DIR;

struct Family {
    std::string name;         // the list's file name without .txt
    std::string description;  // its first comment line
    std::vector<std::string> entries;
};

std::vector<Family> families() {
    std::vector<Family> out;
    for (const auto &entry : fs::directory_iterator(kSource / "tests/abi/exports")) {
        if (entry.path().extension() != ".txt") continue;
        Family f{entry.path().stem().string(), "", {}};
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            // A line that does not start with # is taken as an entry exactly as written, without
            // trimming.
            if (line[0] != '#') {
                f.entries.push_back(line);
            } else if (f.description.empty()) {
                f.description = line.substr(line.find_first_not_of("# "));
                // The longer ending has to be tried first. Were the full stop removed before it, "
                // (one name per line)." would no longer match and would stay in the table.
                for (const char *tail : {" (one name per line).", "."})
                    if (f.description.ends_with(tail)) f.description.resize(f.description.size() - std::strlen(tail));
            }
        }
        // A list holding only comments gets no row and no section.
        if (!f.entries.empty()) out.push_back(f);
    }
    // Directory iteration has no specified order, so without this sort the generated text could
    // differ between machines.
    std::sort(out.begin(), out.end(), [](const Family &a, const Family &b) { return a.name < b.name; });
    return out;
}

// Inside this function and entry_lists, fs is the parameter and hides the namespace alias.
std::string summary_table(const std::vector<Family> &fs) {
    std::ostringstream s;
    size_t total = 0;
    s << "| family | what | entries |\n|---|---|---|\n";
    for (const Family &f : fs) {
        s << "| " << f.name << " | " << f.description << " | " << f.entries.size() << " |\n";
        total += f.entries.size();
    }
    // The total adds up the list sizes, so a name that stands in two lists counts twice.
    s << "| | all exported entries | " << total << " |\n";
    return s.str();
}

std::string entry_lists(const std::vector<Family> &fs) {
    std::ostringstream s;
    for (const Family &f : fs) {
        s << "\n### " << f.name << "\n\n";
        for (size_t i = 0; i < f.entries.size(); ++i) s << (i ? ", " : "") << '`' << f.entries[i] << '`';
        s << "\n";
    }
    return s.str();
}

// The markers include their line ends, so the generated part starts at the beginning of a line and
// a rewrite leaves both markers in place.
const std::string kBegin = "<!-- generated from tests/abi/exports: begin -->\n";
const std::string kEnd = "<!-- generated from tests/abi/exports: end -->\n";

// Binary mode keeps line ends as stored, so the comparison and a later rewrite see the file's
// exact bytes.
std::string read_file(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the generated part of `file` with `generated`; rewrites it when
// TVKRMD_UPDATE_DOCS is set.
void expect_generated(const fs::path &file, const std::string &generated) {
    std::string text = read_file(file);
    const size_t begin = text.find(kBegin);
    const size_t end = text.find(kEnd);
    // A failed ASSERT leaves only this function, so the calling test goes on to its next document.
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos && begin < end)
        << file << " has no generated part between the markers";
    const size_t from = begin + kBegin.size();
    const std::string current = text.substr(from, end - from);
    // This comes before the update check, so a document that already matches is not written again.
    if (current == generated) return;
    // Only the variable's presence counts: a value of 0 also causes the rewrite.
    if (std::getenv("TVKRMD_UPDATE_DOCS") != nullptr) {
        text.replace(from, end - from, generated);
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    ADD_FAILURE() << file << " does not match the export lists; run the test with TVKRMD_UPDATE_DOCS=1 to "
                  << "rewrite it. Expected:\n" << generated;
}

TEST(Docs, ImplementedTablesMatchTheExportLists) {
    const auto fs = families();
    // Without this stop, an update run that found no lists would replace the tables with empty
    // ones.
    ASSERT_FALSE(fs.empty());
    expect_generated(kSource / "README.md", summary_table(fs));
    expect_generated(kSource / "docs/implemented.md", summary_table(fs) + entry_lists(fs));
}

// The directories named in the README's Layout block ("    name/   text").
std::set<std::string> layout_directories() {
    std::set<std::string> out;
    std::istringstream in(read_file(kSource / "README.md"));
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "## Layout") inside = true;
        else if (inside && line.starts_with("## ")) break;
        else if (inside && line.starts_with("    ") && line.size() > 4 && line[4] != ' ') {
            // The name runs from column 4 to the next blank: "    src/portlib/   text" gives
            // "src/portlib/", stored without its last slash. With no blank after it, the name
            // reaches to the end of the line. Lines indented deeper are passed over as
            // continuations or details.
            std::string name = line.substr(4, line.find(' ', 4) - 4);
            if (name.ends_with('/')) out.insert(name.substr(0, name.size() - 1));
        }
    }
    return out;
}

TEST(Docs, ReadmeLayoutNamesTheDirectoriesOfTheTree) {
    const auto named = layout_directories();
    ASSERT_FALSE(named.empty()) << "README.md has no Layout block";
    for (const std::string &dir : named) EXPECT_TRUE(fs::is_directory(kSource / dir)) << dir << " is not in the tree";
    // Every source directory and every top-level directory but build output.
    std::vector<std::string> present;
    for (const auto &e : fs::directory_iterator(kSource)) {
        const std::string n = e.path().filename().string();
        // src and include are left out here because the Layout is expected to name their
        // subdirectories instead, which are added below.
        if (e.is_directory() && n[0] != '.' && !n.starts_with("build") && n != "src" && n != "include") present.push_back(n);
    }
    for (const auto &e : fs::directory_iterator(kSource / "src"))
        if (e.is_directory()) present.push_back("src/" + e.path().filename().string());
    present.push_back("include/tvkrmd");
    // EXPECT lets the loop continue, so one run reports every directory that is missing.
    for (const std::string &dir : present) EXPECT_TRUE(named.count(dir)) << dir << "/ is missing from the README's Layout";
}

}  // namespace
