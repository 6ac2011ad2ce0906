// A record that $ ends under FORTRAN carriage control is a prompt: its
// blank control character becomes '$' ('+' becomes NUL), so the text is
// written without the CR that ends a line. The record is written by the
// WRITE itself, or, when ADVANCE='NO' keeps it pending, by the next
// statement on the unit. Both writes must find the control character after
// the record type's frame head (the length word of a VARIABLE record).
#include "fmt_support.hpp"
#include "tvkrmd/control_word.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::test;

int32_t write_prompt(FileUnit &u, uint32_t control, const char *text) {
    Format f("(A,$)");
    CallBuilder b;
    if (control & TVKRMD_CTL_ADVANCE) b.chars("NO");
    b.chars(text).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_seq_fmt(sb, u.unit, control, b.d(), b.a(), f.arg(control));
}

// A READ after the prompt, as a program reads the answer: it writes the
// pending record first, then meets the end of the file.
int32_t read_answer(FileUnit &u) {
    Format f("(A)");
    char answer[8];
    CallBuilder b;
    b.chars(answer, sizeof answer).end();
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_seq_fmt(sb, u.unit, TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END, b.d(), b.a(), f.arg(0));
}

TEST(DeferredPrompt, PendingPromptIsWrittenAsTheEndedOne) {
    using std::string_literals::operator""s;
    struct Case {
        const char *what;
        uint8_t rec_type;
        const char *text;
        std::string expected;
    } cases[] = {
        {"stream LF, blank", rtl::kRecStreamLf, " Name? ", "Name? "s},
        {"stream LF, overprint", rtl::kRecStreamLf, "+Name? ", "Name? "s},
        {"variable, blank", rtl::kRecVariable, " Name? ", "\6\0\0\0Name? \6\0\0\0"s},
        {"variable, overprint", rtl::kRecVariable, "+Name? ", "\6\0\0\0Name? \6\0\0\0"s},
    };
    for (const Case &c : cases) {
        for (bool pending : {false, true}) {
            FileUnit u;
            u.attach("", UnitSetup{.rec_type = c.rec_type, .carriage = rtl::kCarriageFortran});
            const uint32_t control = pending ? TVKRMD_CTL_ADVANCE : 0;
            ASSERT_EQ(write_prompt(u, control, c.text), 0) << c.what;
            if (pending) {
                EXPECT_EQ(u.bytes(), "") << c.what << ": the record is held back";
                EXPECT_EQ(read_answer(u), -1) << c.what;
            }
            EXPECT_EQ(u.bytes(), c.expected) << c.what << (pending ? ", pending" : ", ended by the WRITE");
        }
    }
}

}  // namespace
