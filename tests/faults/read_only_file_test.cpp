// A file made read-only after OPEN: the connection keeps the access it was
// made with, so the unit goes on taking records and CLOSE writes them all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fault_support.hpp"
#include "support/scratch_files.hpp"

namespace tvkrmd::test {
namespace {

TEST(WriteFaults, FileMadeReadOnlyAfterOpenKeepsTakingRecords) {
    // The connection was made with write access; the mode of the file on
    // disk only matters to the next OPEN.
    TempDir dir;
    const std::string path = dir.file("ro.dat");
    ASSERT_EQ(io::open(21, path, "NEW"), 0);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(io::write_line(21, "record " + std::to_string(i)), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    for (int i = 4; i <= 6; ++i) ASSERT_EQ(io::write_line(21, "record " + std::to_string(i)), 0);
    EXPECT_EQ(io::close(21), 0);
    EXPECT_EQ(read_file(path), io::numbered_records(1, 6));
    // Writable again, so that the scratch directory can go (Windows does
    // not delete a read-only file).
    chmod(path.c_str(), 0644);
}

}  // namespace
}  // namespace tvkrmd::test
