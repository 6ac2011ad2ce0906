// Sequential unformatted input from a disk file reads far ahead of the
// record it serves. These cases put the unit's position on either side of
// the buffer's and the read-ahead's edges and check what a program sees
// there: the records, BACKSPACE, a WRITE or ENDFILE that ends the file
// where the program stands, the byte position, EOF(), the frame of records
// written after reading, and the BLOCKSIZE that INQUIRE answers.
#include <cstdio>
#include <cstring>
#include <vector>

#include "tvkrmd/inquire.h"
#include "tvkrmd/portlib.h"
#include "tvkrmd/position.h"
#include "unformatted/unf_support.hpp"

namespace unf_test {
namespace {

using ReadAhead = UnfFixture;

// Each record holds its number and 16 bytes made from it: 20 data bytes,
// 28 on disk. Record 293 spans byte 8192, record 4682 byte 131072.
constexpr int64_t kOnDisk = 28;
constexpr int32_t kRecords = 12000;

std::string pattern(int32_t n) {
    std::string s(16, '\0');
    for (int i = 0; i < 16; ++i) s[i] = char('a' + (n * 7 + i) % 26);
    return s;
}

int32_t write_numbered(int32_t u, int32_t n) {
    const std::string text = pattern(n);
    CallBuilder b;
    b.ref(kI4, &n).chars(text.data(), 16);
    return write_seq(u, b);
}

// READ (u) n, text: the record's number, or -1000 - IOSTAT when the READ
// fails, or -2000 when its text is not the record's own.
int32_t read_numbered(int32_t u) {
    int32_t n = 0;
    char text[16] = {};
    CallBuilder b;
    b.ref(kI4, &n).chars(text, 16);
    const int32_t r = read_seq(u, b);
    if (r != 0) return -1000 - r;
    return std::string(text, 16) == pattern(n) ? n : -2000;
}

// OPEN (u, FILE=file, RECORDTYPE=, BLOCKSIZE=, BUFFERCOUNT= when given),
// then `count` numbered records.
struct Options {
    const char *record_type = nullptr;
    int32_t blocksize = 0, buffercount = 0;
};
void write_file_of(int32_t u, const std::string &file, int32_t count, const Options &o = {}) {
    ASSERT_EQ(open_file(u, file, "UNFORMATTED",
                        [&](Keywords &k) {
                            if (o.record_type) k.text(kw::kRecordType, o.record_type);
                            if (o.blocksize) k.number(kw::kBlocksize, o.blocksize);
                            if (o.buffercount) k.number(kw::kBuffercount, o.buffercount);
                        }),
              0);
    for (int32_t i = 1; i <= count; ++i) ASSERT_EQ(write_numbered(u, i), 0);
}

int32_t rewind_unit(int32_t u) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_rewind(sb, u, TVKRMD_CTL_IOSTAT);
}
int32_t backspace(int32_t u) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_backspace(sb, u, TVKRMD_CTL_IOSTAT);
}
int32_t endfile(int32_t u) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_endfile(sb, u, TVKRMD_CTL_IOSTAT);
}
bool at_eof(int32_t u) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_eof(sb, u, TVKRMD_CTL_IOSTAT) != 0;
}
int32_t inquire_blocksize(int32_t u) {
    int32_t size = -7;
    CallBuilder b;
    b.keyword(9, 3, TVKRMD_INQ_BLOCKSIZE, 0).addr(&size).end();
    uintptr_t sb[3] = {0, 0, 0};
    EXPECT_EQ(for_inquire(sb, u, TVKRMD_CTL_IOSTAT, b.d(), b.a()), 0);
    return size;
}

// Reads records from `first` to the end of the file and then the end.
void expect_rest(int32_t u, int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) ASSERT_EQ(read_numbered(u), i);
    EXPECT_EQ(read_numbered(u), -1000 - (-1));
}

// Positions next to the edges of the 8 KiB buffer, the first read-ahead
// and the second, and the last record.
const int32_t kEdges[] = {1, 2, 292, 293, 294, 4681, 4682, 4683, 9362, 9363, 9364, kRecords};

TEST_F(ReadAhead, BackspaceAfterAnyRecordGivesItAgainAndTheRestFollows) {
    const int32_t u = unit(10);
    write_file_of(u, path(), kRecords);
    for (int32_t k : kEdges) {
        SCOPED_TRACE(k);
        ASSERT_EQ(rewind_unit(u), 0);
        for (int32_t i = 1; i <= k; ++i) ASSERT_EQ(read_numbered(u), i);
        EXPECT_EQ(__msportlib_d_curpos(u), k * kOnDisk) << "read-ahead counts in the position";
        EXPECT_EQ(at_eof(u), k == kRecords);
        ASSERT_EQ(backspace(u), 0);
        EXPECT_EQ(__msportlib_d_curpos(u), (k - 1) * kOnDisk);
        ASSERT_EQ(read_numbered(u), k);
        if (k > 1) {
            ASSERT_EQ(backspace(u), 0);
            ASSERT_EQ(backspace(u), 0);
            ASSERT_EQ(read_numbered(u), k - 1);
            ASSERT_EQ(read_numbered(u), k);
        }
        expect_rest(u, k + 1, kRecords);
    }
}

// After k records the program writes, ends the file, or steps back one
// record and writes: the file ends there, whatever was read ahead of it.
TEST_F(ReadAhead, WriteOrEndfileAfterReadingEndsTheFileWhereTheProgramStands) {
    enum class Then { Write, Endfile, BackspaceWrite };
    struct Case {
        int32_t k;
        Then then;
    };
    std::vector<Case> cases;
    for (int32_t k : kEdges)
        for (Then t : {Then::Write, Then::Endfile, Then::BackspaceWrite}) cases.push_back({k, t});
    const int32_t u = unit(11);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.k << " then " << int(c.then));
        const std::string file = path("cut" + std::to_string(c.k) + "_" + std::to_string(int(c.then)));
        write_file_of(u, file, kRecords);
        ASSERT_EQ(close_unit(u), 0);
        ASSERT_EQ(open_file(u, file), 0);
        for (int32_t i = 1; i <= c.k; ++i) ASSERT_EQ(read_numbered(u), i);
        int32_t kept = c.k;
        if (c.then == Then::Endfile) {
            ASSERT_EQ(endfile(u), 0);
        } else {
            if (c.then == Then::BackspaceWrite) {
                ASSERT_EQ(backspace(u), 0);
                kept -= 1;
            }
            ASSERT_EQ(write_numbered(u, 1000000), 0);
        }
        ASSERT_EQ(close_unit(u), 0);
        const bool wrote = c.then != Then::Endfile;
        EXPECT_EQ(int64_t(read_file(file).size()), (kept + (wrote ? 1 : 0)) * kOnDisk);
        ASSERT_EQ(open_file(u, file), 0);
        for (int32_t i = 1; i <= kept; ++i) ASSERT_EQ(read_numbered(u), i);
        if (wrote) {
            ASSERT_EQ(read_numbered(u), 1000000);
        }
        EXPECT_EQ(read_numbered(u), -1000 - (-1));
        ASSERT_EQ(close_unit(u), 0);
    }
}

// Records whose length lies at the edges of the buffer and of the
// read-ahead, read whole or in part (the rest skipped), each followed by a
// short record: every length word is where the file has it.
TEST_F(ReadAhead, RecordsOfEveryLengthAroundTheEdgesReadBackAndSkip) {
    const uint32_t lengths[] = {8183,   8184,   8185,   8186,   8187,   8188,   8189,  8192,
                                131063, 131064, 131065, 131067, 131068, 131069, 131072, 300000};
    const int32_t u = unit(12);
    for (const char *convert : {"NATIVE", "BIG_ENDIAN"}) {
        for (uint32_t n : lengths) {
            SCOPED_TRACE(::testing::Message() << convert << " " << n);
            const std::string file = path(std::string("len") + convert + std::to_string(n));
            auto keywords = [&](Keywords &k) { k.text(kw::kConvert, convert); };
            std::vector<char> data(n);
            for (uint32_t i = 0; i < n; ++i) data[i] = char(i * 13 + n);
            ASSERT_EQ(open_file(u, file, "UNFORMATTED", keywords), 0);
            for (int rep = 0; rep < 2; ++rep) {
                CallBuilder w;
                w.array(kI1, data.data(), int32_t(n));
                ASSERT_EQ(write_seq(u, w), 0);
                ASSERT_EQ(write_bytes(u, "tail"), 0);
            }
            ASSERT_EQ(close_unit(u), 0);
            ASSERT_EQ(open_file(u, file, "UNFORMATTED", keywords), 0);
            std::vector<char> back(n, 0);
            CallBuilder whole;
            whole.array(kI1, back.data(), int32_t(n));
            ASSERT_EQ(read_seq(u, whole), 0);
            EXPECT_TRUE(back == data);
            char tail[4] = {};
            CallBuilder t;
            t.chars(tail, 4);
            ASSERT_EQ(read_seq(u, t), 0);
            EXPECT_EQ(std::string(tail, 4), "tail");
            char head[4] = {};
            CallBuilder part;
            part.chars(head, 4);
            ASSERT_EQ(read_seq(u, part), 0);
            EXPECT_EQ(std::string(head, 4), std::string(data.data(), 4));
            std::memset(tail, 0, 4);
            ASSERT_EQ(read_seq(u, t), 0);
            EXPECT_EQ(std::string(tail, 4), "tail");
            ASSERT_EQ(close_unit(u), 0);
        }
    }
}

// The read-ahead is the unit's own business: INQUIRE answers the BLOCKSIZE
// the unit was opened with, before and after reading, and records written
// after reading are cut into segments as on a unit that never read.
TEST_F(ReadAhead, BlocksizeAnswerAndSegmentsDoNotChangeByReading) {
    struct Case {
        int32_t blocksize, buffercount;  // 0: keyword not given
        int32_t answer;
    };
    const Case cases[] = {{0, 0, 8192}, {1000, 0, 1024}, {512, 0, 512}, {65536, 4, 65536}, {200000, 0, 200192}};
    const int32_t u = unit(13);
    const std::string long_record(40000, 'x');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blocksize);
        const Options opts{"SEGMENTED", c.blocksize, c.buffercount};
        const std::string fresh = path("fresh" + std::to_string(c.blocksize));
        const std::string mixed = path("mixed" + std::to_string(c.blocksize));
        write_file_of(u, fresh, 5000, opts);
        ASSERT_EQ(write_bytes(u, long_record), 0);
        ASSERT_EQ(close_unit(u), 0);

        write_file_of(u, mixed, 5000, opts);
        EXPECT_EQ(inquire_blocksize(u), c.answer);
        ASSERT_EQ(rewind_unit(u), 0);
        for (int32_t i = 1; i <= 5000; ++i) ASSERT_EQ(read_numbered(u), i);
        EXPECT_EQ(inquire_blocksize(u), c.answer);
        ASSERT_EQ(write_bytes(u, long_record), 0);
        ASSERT_EQ(close_unit(u), 0);
        EXPECT_TRUE(read_file(mixed) == read_file(fresh));
    }
}

// A SHARED file may be changed by others while it is read, so the unit
// reads it a buffer at a time: a record another writer changes beyond the
// buffer is read as changed. Any unit sees a change beyond its read-ahead.
TEST_F(ReadAhead, ChangesBeyondTheBufferOfASharedUnitAreSeen) {
    struct Case {
        bool shared;
        int32_t changed;  // the record overwritten after record 10 was read
    };
    const Case cases[] = {
        {true, 2000},
        {true, 294},
#ifndef _WIN32
        {false, 9000},  // Windows lets no other writer at a unit that is not SHARED
#endif
    };
    const int32_t u = unit(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shared << " " << c.changed);
        const std::string file = path("shared" + std::to_string(c.shared) + std::to_string(c.changed));
        write_file_of(u, file, 10000);
        ASSERT_EQ(close_unit(u), 0);
        ASSERT_EQ(open_file(u, file, "UNFORMATTED", [&](Keywords &k) { if (c.shared) k.number(kw::kShared, 1); }), 0);
        for (int32_t i = 1; i <= 10; ++i) ASSERT_EQ(read_numbered(u), i);
        FILE *other = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(other, nullptr);
        const int32_t replaced = 777777;
        ASSERT_EQ(std::fseek(other, long((c.changed - 1) * kOnDisk + 4), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(&replaced, 4, 1, other), 1u);
        const std::string text = pattern(replaced);
        ASSERT_EQ(std::fwrite(text.data(), 1, 16, other), 16u);
        ASSERT_EQ(std::fclose(other), 0);
        for (int32_t i = 11; i < c.changed; ++i) ASSERT_EQ(read_numbered(u), i);
        EXPECT_EQ(read_numbered(u), replaced);
        ASSERT_EQ(close_unit(u), 0);
    }
}

}  // namespace
}  // namespace unf_test
