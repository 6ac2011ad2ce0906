// Sequences of list-directed and formatted WRITEs and a READ on one unit:
// each statement starts its record afresh in the buffer the statement before
// left, for every kind of record and carriage control. With LIST carriage
// control gfortran writes the same records (its lines end with LF alone).
#include <cstring>

#include "forrtl/fmt_comp.hpp"
#include "list_support.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list_input.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

struct StatementSequence : ListFile {
    uint8_t *format_a = nullptr;
    uint8_t *format_i3 = nullptr;

    void SetUp() override {
        format_a = compile("(A)");
        format_i3 = compile("(I3)");
    }
    void TearDown() override {
        rtl::for__fmt_free(format_a);
        rtl::for__fmt_free(format_i3);
        ListFile::TearDown();
    }
    static uint8_t *compile(const char *source) {
        tvkrmd_format_text text{static_cast<int32_t>(std::strlen(source)), 0, source};
        uint8_t *compiled = nullptr;
        EXPECT_EQ(rtl::for__fmt_compile(&text, &compiled), 0u);
        return compiled;
    }
    int32_t write_formatted(const CallBuilder &list, const uint8_t *format) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_write_seq_fmt(sb, unit, 0, list.d(), list.a(), format);
    }
    int32_t read_list(const CallBuilder &list) {
        uintptr_t sb[3] = {0, 0, 0};
        return for_read_seq_lis(sb, unit, TVKRMD_CTL_IOSTAT, list.d(), list.a());
    }

    // write(u,*) 1 / write(u,'(A)') 'abc' / write(u,*) 2, 3 / write(u,*) /
    // write(u,'(I3)') 7 / write(u,*) 'xy'
    void write_sequence() {
        const int32_t one = 1, two = 2, three = 3, seven = 7;
        ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &one).end()), 0);
        ASSERT_EQ(write_formatted(CallBuilder().chars("abc").end(), format_a), 0);
        ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &two).ref(TVKRMD_TYPE_INT4, &three).end()), 0);
        ASSERT_EQ(write(CallBuilder().end()), 0);
        ASSERT_EQ(write_formatted(CallBuilder().ref(TVKRMD_TYPE_INT4, &seven).end(), format_i3), 0);
        ASSERT_EQ(write(CallBuilder().chars("xy").end()), 0);
    }
};

TEST_F(StatementSequence, ListAndFormattedWritesOnOneUnit) {
    const std::string twelve = blanks(11);
    struct Case {
        const char *what;
        ListUnit unit;
        std::string expected;
    } cases[] = {
        {"LIST carriage control", {},
         twelve + "1\r\nabc\r\n" + twelve + "2" + twelve + "3\r\n\r\n  7\r\n xy\r\n"},
        // The first character of each record is its control character.
        {"FORTRAN carriage control", {.carriage = rtl::kCarriageFortran},
         blanks(10) + "1\r\nbc\r\n" + blanks(10) + "2" + twelve + "3\r\n\r\n 7\r\nxy\r"},
        {"FIXED records", {.rec_type = rtl::kRecFixed, .width = 30, .flags1 = 0, .recl = 30},
         twelve + "1" + blanks(17) + "\nabc" + blanks(26) + "\n" + twelve + "2" + twelve + "3" + blanks(5) + "\n" +
             blanks(29) + "\n  7" + blanks(26) + "\n xy" + blanks(26) + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open_unit(c.unit);
        write_sequence();
        EXPECT_EQ(bytes(), c.expected);
    }
}

// A READ after the WRITEs meets the end of the file; a WRITE after it starts
// a record of its own at the end (gfortran refuses that WRITE).
TEST_F(StatementSequence, ReadAfterListWriteThenWriteAgain) {
    open_unit();
    const int32_t one = 1, two = 2;
    int32_t got = -7;
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &one).end()), 0);
    EXPECT_EQ(read_list(CallBuilder().ref(TVKRMD_TYPE_INT4, &got).end()), -1);
    EXPECT_EQ(got, -7);
    ASSERT_EQ(write(CallBuilder().ref(TVKRMD_TYPE_INT4, &two).end()), 0);
    ASSERT_EQ(write_formatted(CallBuilder().chars("z").end(), format_a), 0);
    EXPECT_EQ(bytes(), blanks(11) + "1\r\n" + blanks(11) + "2\r\nz\r\n");
}

}  // namespace
