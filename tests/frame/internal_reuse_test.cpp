// The thread's spare internal-file LUB: what a statement leaves in it must
// not reach the next internal statement. A reused LUB is put back field by
// field, so every kind of internal statement is checked against a new LUB,
// and pairs of statements check that options, failures and record lengths
// of the first do not show in the second.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "support/call_builder.hpp"
#include "support/child_process.hpp"
#include "support/compiled_format.hpp"
#include "forrtl/fmt_comp.hpp"
#include "forrtl/internal_file.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/stmt_frame.hpp"
#include "tvkrmd/control_word.h"
#include "tvkrmd/io_formatted.h"
#include "tvkrmd/io_list.h"
#include "tvkrmd/io_list_input.h"

namespace {

using namespace tvkrmd;
using namespace tvkrmd::rtl;
using tvkrmd::test::CallBuilder;
using tvkrmd::test::severe_exit_code;
using tvkrmd::test::Format;

// Every statement and connection option bit an internal statement copies.
constexpr uint32_t kAllOptions = TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END | TVKRMD_CTL_BLANK_ZERO | TVKRMD_CTL_STANDARD |
                                 TVKRMD_CTL_EOR | TVKRMD_CTL_FORMATTED_OPTION_22 | TVKRMD_CTL_FORMATTED_OPTION_23 |
                                 TVKRMD_CTL_RELAXED_TYPES | TVKRMD_CTL_RETURN_CONVERSION_ERRORS |
                                 TVKRMD_CTL_NO_LEADING_BLANK | TVKRMD_CTL_PROMPT_NAMES | TVKRMD_CTL_WIDE_INTEGERS |
                                 TVKRMD_CTL_NONZERO_TRUE;

// The internal file is the first item of the list, so no unit is passed. The format and the
// statement block end with this function: the list must be closed with end(), because no _xmit
// call can follow.
int32_t write_fmt(uint32_t control, const CallBuilder &b, const char *format) {
    Format f(format);
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
}

// Takes its arguments as write_fmt does, but the file is the source and the items after it are
// stored into. Callers get -1 at the end of the file when END= is set.
int32_t read_fmt(uint32_t control, const CallBuilder &b, const char *format) {
    Format f(format);
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_int_fmt(sb, control, b.d(), b.a(), f.arg(control));
}

// List-directed output has no format argument; the control word and the list, file first, are all
// that the statement gets.
int32_t write_lis(uint32_t control, const CallBuilder &b) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_write_int_lis(sb, control, b.d(), b.a());
}

int32_t read_lis(uint32_t control, const CallBuilder &b) {
    uintptr_t sb[3] = {0, 0, 0};
    return for_read_int_lis(sb, control, b.d(), b.a());
}

// A good formatted internal WRITE: 7 under (I4) into a 4-character file.
void write_seven_as_i4() {
    // The file is the first four characters. The fifth is the terminating null, which the
    // comparison below needs untouched.
    char c[5] = "....";
    int32_t v = 7;
    CallBuilder b;
    b.chars(c, 4).ref(TVKRMD_TYPE_INT4, &v).end();
    EXPECT_EQ(write_fmt(0, b, "(I4)"), 0);
    EXPECT_STREQ(c, "   7");
}

// Gives the LUB that this thread keeps for its next internal statement. It is still owned by the
// thread block, so callers must not free it, and it can be null.
Lub *spare() {
    ThreadBlock *block = nullptr;
    EXPECT_EQ(thread_block(&block), kSuccess);
    return block->spare_internal;
}

// The LUB bytes with the two links to its own file block blanked, so that
// two LUBs with different file blocks compare equal when nothing else differs.
std::string lub_image(const Lub *lub) {
    Lub copy;
    // A byte copy takes the padding between the fields along as well. Images are compared byte by
    // byte, so a field-by-field copy could report differences that mean nothing.
    std::memcpy(static_cast<void *>(&copy), lub, sizeof copy);
    // These two links differ between any two LUBs with file blocks of their own. The test that
    // compares images checks them separately.
    copy.int_desc = nullptr;
    copy.stmt_ctx = nullptr;
    return std::string(reinterpret_cast<const char *>(&copy), sizeof copy);
}

// The first field of Lub whose bytes differ, for the failure message.
std::string first_difference(const std::string &a, const std::string &b) {
    // Both strings must have the same length; the images do, each being the size of a Lub.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return "first difference at byte " + std::to_string(i) + " of the LUB";
    return "none";
}

struct Statement {
    const char *what;
    std::function<void()> run;
};

// After each statement the thread keeps its LUB; made ready for reuse it
// must equal a new internal LUB, and its file block must read as unopened.
TEST(InternalLubReuse, EveryKindOfStatementLeavesNothingBehind) {
    // Static storage lets the lambdas use these without capturing them. Values carry over from one
    // statement to the next, so the statements that read put their own text at the front first.
    // The array has room for the 400-byte ENCODE file.
    static char text[401];
    static int32_t numbers[3];
    static double real;
    const Statement statements[] = {
        {"formatted WRITE", [] {
             CallBuilder b;
             b.chars(text, 10).ref(TVKRMD_TYPE_INT4, &numbers[0]).end();
             EXPECT_EQ(write_fmt(0, b, "(I10)"), 0);
         }},
        {"formatted WRITE with every option and a run-time format", [] {
             CallBuilder b;
             b.chars(text, 12).ref(TVKRMD_TYPE_REAL8, &real).end();
             // Setting all the options at once leaves as many fields as possible different from
             // those of a new LUB, which is what the reset then has to undo.
             EXPECT_EQ(write_fmt(kAllOptions | TVKRMD_CTL_RUNTIME_FORMAT, b, "(F12.3)"), 0);
         }},
        {"formatted WRITE that overflows its record", [] {
             CallBuilder b;
             b.chars(text, 3).chars("abcdef").end();
             EXPECT_EQ(write_fmt(TVKRMD_CTL_IOSTAT, b, "(A6)"), 66);
         }},
        {"formatted WRITE past the last record", [] {
             CallBuilder b;
             b.char_array(text, 8, 4).chars("a").chars("b").chars("c").end();
             // 8 bytes in elements of 4 are two records. (A1) writes one item per record, so the
             // third item has no record to go to and the result is 27.
             EXPECT_EQ(write_fmt(TVKRMD_CTL_IOSTAT, b, "(A1)"), 27);
         }},
        {"ENCODE of a record longer than the inline buffer", [] {
             CallBuilder b;
             // The file is an array of one-byte integers instead of a character item, which makes
             // this the ENCODE form. The 300 characters of A300 also need a record held outside
             // the inline buffer, and that must be given back.
             b.array(TVKRMD_TYPE_INT1, text, 400).chars("x").end();
             EXPECT_EQ(write_fmt(0, b, "(A300)"), 0);
         }},
        {"formatted READ in standard mode with END=", [] {
             std::memcpy(text, "12", 2);
             CallBuilder b;
             b.chars(text, 2).array(TVKRMD_TYPE_INT4, numbers, 12).end();
             // 12 bytes of INT4 are three items, but the file has one record. The first item is
             // read from it; the second asks for another record and meets the end of the file.
             EXPECT_EQ(read_fmt(TVKRMD_CTL_END | TVKRMD_CTL_STANDARD | TVKRMD_CTL_BLANK_ZERO, b, "(I4)"), -1);
         }},
        {"formatted READ with a bad integer", [] {
             std::memcpy(text, "1x", 2);
             CallBuilder b;
             b.chars(text, 2).ref(TVKRMD_TYPE_INT4, &numbers[0]).end();
             EXPECT_NE(read_fmt(TVKRMD_CTL_IOSTAT, b, "(I2)"), 0);
         }},
        {"formatted WRITE across an _xmit call, abandoned", [] {
             Format f("(I4)");
             CallBuilder b;
             b.chars(text, 4).ref(TVKRMD_TYPE_INT4, &numbers[0]).more();
             uintptr_t sb[3] = {0, 0, 0};
             // more() leaves the statement open, with its LUB in use and not yet back with the
             // thread as a spare.
             EXPECT_EQ(for_write_int_fmt(sb, TVKRMD_CTL_IOSTAT, b.d(), b.a(), f.arg(0)), 0);
             CallBuilder rest;
             // A list with nothing but its end mark finishes the statement without adding an item.
             rest.end();
             EXPECT_EQ(for_write_int_fmt_xmit(sb, rest.d(), rest.a()), 0);
         }},
        {"list-directed WRITE", [] {
             CallBuilder b;
             b.chars(text, 80).ref(TVKRMD_TYPE_INT4, &numbers[0]).ref(TVKRMD_TYPE_REAL8, &real).end();
             EXPECT_EQ(write_lis(kAllOptions, b), 0);
         }},
        {"list-directed WRITE that overflows", [] {
             CallBuilder b;
             b.chars(text, 4).chars("much too long").end();
             EXPECT_NE(write_lis(TVKRMD_CTL_IOSTAT, b), 0);
         }},
        {"list-directed READ at the end of the file", [] {
             std::memcpy(text, "1 2", 3);
             CallBuilder b;
             // Three items are asked for and the text holds two values, so the third meets the end
             // of the file.
             b.chars(text, 3).array(TVKRMD_TYPE_INT4, numbers, 12).end();
             EXPECT_EQ(read_lis(TVKRMD_CTL_END, b), -1);
         }},
        {"list-directed READ of a bad value", [] {
             std::memcpy(text, "1,x", 3);
             CallBuilder b;
             b.chars(text, 3).array(TVKRMD_TYPE_INT4, numbers, 8).end();
             EXPECT_NE(read_lis(TVKRMD_CTL_IOSTAT, b), 0);
         }},
        {"statement whose file item is not an item", [] {
             CallBuilder b;
             // The list holds no file at all, just its end mark, so the statement fails before
             // there is a record. The LUB must still come back in a state that can be reused.
             b.end();
             EXPECT_NE(write_fmt(TVKRMD_CTL_IOSTAT, b, "(I4)"), 0);
         }},
    };
    Lub *fresh = nullptr;
    // This LUB is made directly, apart from the thread's spare, and no statement ever runs on it.
    // Its image is the standard the others are measured against.
    ASSERT_EQ(for_lub_create(kUnitInternal, &fresh), kSuccess);
    const std::string expected = lub_image(fresh);
    for (const Statement &s : statements) {
        SCOPED_TRACE(s.what);
        s.run();
        Lub *kept = spare();
        ASSERT_NE(kept, nullptr);
        // The reset normally happens when the next internal statement starts. Calling it here
        // shows its result before a statement changes the LUB again.
        for__internal_reuse(kept);
        const std::string image = lub_image(kept);
        EXPECT_TRUE(image == expected) << first_difference(image, expected);
        const auto *file = static_cast<const InternalFile *>(kept->int_desc);
        // The image has these links blanked, so it can't show a wrong one. Here the LUB and its
        // file block must point at each other, and both links of the LUB must lead to the same
        // block.
        EXPECT_EQ(file->lub, kept);
        EXPECT_EQ(kept->stmt_ctx, kept->int_desc);
        // After the 300-character ENCODE, a pointer left here or in `record` would lead to storage
        // that no longer belongs to the statement.
        EXPECT_EQ(file->copied_buffer, nullptr);
        EXPECT_EQ(file->flags, 0u);
        EXPECT_FALSE(file->open);
        EXPECT_FALSE(file->dirty);
        EXPECT_EQ(file->record, file->inline_record);
        EXPECT_EQ(file->record_index, 0);
        EXPECT_EQ(file->record_count, 0);
    }
    // The test owns this LUB, since it was never handed to the thread block, and has to free it
    // itself.
    for__free_spare_internal(fresh);
}

// Two statements in a row on the reused LUB: the second behaves as it would
// on a new one.
TEST(InternalLubReuse, SecondStatementSeesNoneOfTheFirst) {
    // Each pair is chosen so that something left over from the first statement would change the
    // result of the second: an error number, a buffer, the meaning of blanks or END= handling.
    struct Case {
        const char *what;
        std::function<void()> first;
        std::function<void()> second;
    } cases[] = {
        {"a failed WRITE with IOSTAT= before a good one",
         [] {
             char c[3] = {};
             CallBuilder b;
             b.chars(c, 3).chars("abcdef").end();
             EXPECT_EQ(write_fmt(TVKRMD_CTL_IOSTAT, b, "(A6)"), 66);
         },
         [] {
             char c[7] = "......";
             CallBuilder b;
             b.chars(c, 6).chars("abc").end();
             EXPECT_EQ(write_fmt(0, b, "(A3)"), 0);
             EXPECT_STREQ(c, "abc   ");
         }},
        {"a long ENCODE record before a short record",
         [] {
             char big[301] = {};
             CallBuilder b;
             b.array(TVKRMD_TYPE_INT1, big, 300).chars("y").end();
             // 299X leaves the first 299 columns blank and puts y in the last of the 300, index
             // 299 of the array. The next statement then has a record of 4 characters.
             EXPECT_EQ(write_fmt(0, b, "(299X,A1)"), 0);
             EXPECT_EQ(big[299], 'y');
         },
         write_seven_as_i4},
        {"blanks as zeros in standard mode before the defaults",
         [] {
             const char t[] = "1";
             int32_t v = 0;
             CallBuilder b;
             b.chars(t, 1).ref(TVKRMD_TYPE_INT4, &v).end();
             // The field is three wide on a one-character record. In standard mode the two missing
             // characters read as blanks, and blanks count as zeros here, so "1" becomes 100.
             EXPECT_EQ(read_fmt(TVKRMD_CTL_STANDARD | TVKRMD_CTL_BLANK_ZERO, b, "(I3)"), 0);
             EXPECT_EQ(v, 100);
         },
         [] {
             const char t[] = "1 ";
             int32_t v = 0;
             CallBuilder b;
             b.chars(t, 2).ref(TVKRMD_TYPE_INT4, &v).end();
             // If the blank option were still set, "1 " would read as 10.
             EXPECT_EQ(read_fmt(0, b, "(I2)"), 0);
             EXPECT_EQ(v, 1) << "blanks are null again";
         }},
        {"END= taken before a READ that needs more records",
         [] {
             const char t[] = "5";
             int32_t v[2];
             CallBuilder b;
             b.chars(t, 1).array(TVKRMD_TYPE_INT4, v, 8).end();
             // One value for two items: the second runs into the end of the file, and END= turns
             // that into -1.
             EXPECT_EQ(read_lis(TVKRMD_CTL_END, b), -1);
         },
         [] {
             const char t[] = "4 5 6";
             int32_t v[3] = {};
             CallBuilder b;
             b.chars(t, 5).array(TVKRMD_TYPE_INT4, v, 12).end();
             // Control 0 returns no errors to the caller, so this READ must find its three values
             // in the one record by itself.
             EXPECT_EQ(read_lis(0, b), 0);
             EXPECT_EQ(v[2], 6);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.first();
        // Without a spare LUB the second statement would get a new one, and the pair would pass
        // without testing reuse.
        ASSERT_NE(spare(), nullptr) << "the second statement reuses the first one's LUB";
        c.second();
    }
}

// What a signal handler does: internal statements that run while another
// is between its calls. They must leave the outer statement's LUB alone and
// each other's results intact; the outer one then finishes as if alone.
TEST(InternalLubReuse, StatementsNestedInsideAnotherLeaveItIntact) {
    struct Nested {
        const char *what;
        std::function<void()> run;
    } nested[] = {
        {"formatted WRITE", write_seven_as_i4},
        {"list-directed READ", [] {
             const char t[] = " 5";
             int32_t v = 0;
             CallBuilder b;
             b.chars(t, 2).ref(TVKRMD_TYPE_INT4, &v).end();
             EXPECT_EQ(read_lis(0, b), 0);
             EXPECT_EQ(v, 5);
         }},
        {"failed formatted WRITE with IOSTAT=", [] {
             char c[3] = {};
             CallBuilder b;
             b.chars(c, 2).chars("abc").end();
             EXPECT_EQ(write_fmt(TVKRMD_CTL_IOSTAT, b, "(A3)"), 66);
         }},
    };
    char outer[9] = "########";
    const int32_t first = 1, second = 2;
    Format f("(I4,I4)");
    CallBuilder head;
    // The outer WRITE stops after its first item, with more() in place of end(), and so holds its
    // LUB while the nested statements run.
    head.chars(outer, 8).ref(TVKRMD_TYPE_INT4, &first).more();
    uintptr_t sb[3] = {0, 0, 0};
    ASSERT_EQ(for_write_int_fmt(sb, 0, head.d(), head.a(), f.arg(0)), 0);
    // Taken from the statement block while the statement is open, to compare with what the thread
    // block holds after each nested statement.
    Lub *held = stmt_lub(sb);
    ASSERT_NE(held, nullptr);
    ThreadBlock *block = nullptr;
    ASSERT_EQ(thread_block(&block), kSuccess);
    for (const Nested &n : nested) {
        SCOPED_TRACE(n.what);
        n.run();
        // A nested statement goes on top of the stack when it starts and has to come off when it
        // ends, after a failure too, which leaves the outer LUB on top.
        EXPECT_EQ(block->internal_stack, held) << "only the outer statement is under way";
        // If the LUB in use were also offered as the spare, the next nested statement would
        // overwrite the outer record and its format position.
        EXPECT_NE(block->spare_internal, held);
    }
    CallBuilder tail;
    tail.ref(TVKRMD_TYPE_INT4, &second).end();
    // The outer statement goes on at the second I4 of its format. Columns 1 to 4 hold the item
    // written before the nested statements ran, so "   1   2" shows that neither the record nor
    // the position was lost.
    ASSERT_EQ(for_write_int_fmt_xmit(sb, tail.d(), tail.a()), 0);
    EXPECT_EQ(sb[1], 0u);
    EXPECT_STREQ(outer, "   1   2");
    // With the last statement finished, nothing is under way on this thread.
    EXPECT_EQ(block->internal_stack, nullptr);
}

// IOSTAT= and END= of the first statement must not keep the second's error
// from being reported.
TEST(InternalLubReuse, ErrorOfAStatementWithoutIostatIsReportedAfterOneWithIt) {
    auto result = tvkrmd::test::run_in_child([] {
        char c[7] = {};
        CallBuilder ok;
        ok.chars(c, 6).chars("a").end();
        // This WRITE succeeds, so what could carry over is the permission to return errors, not an
        // error number.
        write_fmt(TVKRMD_CTL_IOSTAT | TVKRMD_CTL_END, ok, "(A1)");
        CallBuilder over;
        over.chars(c, 3).chars("abcdef").end();
        // Six characters do not fit the 3-character file. With control 0 this must end the child;
        // if IOSTAT= were still in force, the call would return 66 in silence and the exit code
        // below would not match.
        write_fmt(0, over, "(A6)");
    });
    EXPECT_EQ(result.exit_code, severe_exit_code(66));
    EXPECT_NE(result.err.find("output statement overflows record, unit -5"), std::string::npos) << result.err;
}

}  // namespace
