// The run-time format compiler: the compiled form of valid formats, and the
// message and status of every kind of syntax error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "fmt_harness.hpp"
#include "portlib/vm.hpp"
#include "support/param_names.hpp"

namespace tvkrmd::test {
namespace {

using namespace rtl;

// Owns one compiled format for a scope: the constructor compiles and the destructor releases.
// Copying is deleted because two copies would hand the same block to for__fmt_free twice.
struct Compiled {
    status_t status = 0;
    uint8_t *format = nullptr;
    explicit Compiled(const std::string &text) {
        tvkrmd_format_text block{static_cast<int32_t>(text.size()), 0, text.data()};
        status = for__fmt_compile(&block, &format);
    }
    ~Compiled() { for__fmt_free(format); }
    Compiled(const Compiled &) = delete;
    Compiled &operator=(const Compiled &) = delete;
};

struct CompileCase {
    const char *text;
    // Operands read as (repeat,w,d,e), with m in the d place, so (I5) gives Iwm(1,5,1,0): no m was
    // written and it became 1.
    const char *elements;  // decode_format of the result
};

class CompileValid : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileValid, ProducesTheseElements) {
    Compiled c(GetParam().text);
    // Stops the test on failure, since decode_format reads through the pointer and a failed
    // compile leaves nothing to read.
    ASSERT_EQ(c.status, kSuccess) << GetParam().text;
    EXPECT_EQ(decode_format(c.format), GetParam().elements) << GetParam().text;
}

// A repeat of 0 becomes 1. A scale factor sits in the w place, so -2P gives P(0,-2,0,0). Blanks
// inside a number are skipped, so f 1 0 . 3 has width 10, and text after the closing parenthesis
// is ignored. A doubled quote splits the literal, so 'IT''S' yields IT' and S. Eight nested
// parentheses, seven of them groups, still compile, and d and e may reach 255, the top of their
// one-byte fields.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompileValid,
    ::testing::Values(
        CompileCase{"(I5)", "( Iwm(1,5,1,0) )"},
        CompileCase{"(1X,'IT''S',F8.3)", "( X(1,0,0,0) 'IT'' 'S' Fwd(1,8,3,0) )"},
        CompileCase{"(3(I2,1X)/)", "( r((3,0,0,0) Iwm(1,2,1,0) X(1,0,0,0) g)(0,0,0,0) /(0,0,0,0) )"},
        CompileCase{"(0(I2),1(I2))", "( r((1,0,0,0) Iwm(1,2,1,0) g)(0,0,0,0) r((1,0,0,0) Iwm(1,2,1,0) g)(0,0,0,0) )"},
        CompileCase{"(-2PE12.4)", "( P(0,-2,0,0) Ewd(1,12,4,0) )"},
        CompileCase{"(+3P,2PF6.1,P)", "( P(0,3,0,0) P(0,2,0,0) Fwd(1,6,1,0) P(0,0,0,0) )"},
        CompileCase{"(E12.4E3,G10.2E2,EN9.2E1,ES9.2E4)",
                    "( EwdE(1,12,4,3) GwdE(1,10,2,2) ENwdE(1,9,2,1) ESwdE(1,9,2,4) )"},
        CompileCase{"  (A)abc", "( A(1,0,0,0) )"},
        CompileCase{"(2HAB,1H))", "( 'AB' ')' )"},
        CompileCase{"(i5,2a3,l2,f 1 0 . 3)", "( Iwm(1,5,1,0) Aw(2,3,0,0) Lw(1,2,0,0) Fwd(1,10,3,0) )"},
        CompileCase{"(1 0X,T5,TL3,TR 2)", "( X(10,0,0,0) T(0,5,0,0) TL(0,3,0,0) TR(0,2,0,0) )"},
        CompileCase{"(BN,BZ,SP,SS,S,Q,$,\\,:,3/)",
                    "( BN(0,0,0,0) BZ(0,0,0,0) SP(0,0,0,0) SS(0,0,0,0) S(0,0,0,0) Q(0,0,0,0) $(0,0,0,0) "
                    "$(0,0,0,0) :(0,0,0,0) /(3,0,0,0) )"},
        CompileCase{"(I,O,Z,B,L,A,D,E,F,G,EN,ES)",
                    "( I(1,0,1,0) O(1,0,1,0) Z(1,0,1,0) B(1,0,1,0) L(1,0,0,0) A(1,0,0,0) D(1,0,0,0) "
                    "E(1,0,0,0) F(1,0,0,0) G(1,0,0,0) EN(1,0,0,0) ES(1,0,0,0) )"},
        CompileCase{"(2I3.2,Z8,O4.3,B16.0,D20.10,EN9.2,ES9.3)",
                    "( Iwm(2,3,2,0) Zwm(1,8,1,0) Owm(1,4,3,0) Bwm(1,16,0,0) Dwd(1,20,10,0) ENwd(1,9,2,0) "
                    "ESwd(1,9,3,0) )"},
        CompileCase{"(A,\"x\"\"y\",'''')", "( A(1,0,0,0) 'x\"' 'y' ''' )"},
        CompileCase{"(I2/'a'I3:)", "( Iwm(1,2,1,0) /(0,0,0,0) 'a' Iwm(1,3,1,0) :(0,0,0,0) )"},
        CompileCase{"((((((((I1))))))))", "( r((1,0,0,0) r((1,0,0,0) r((1,0,0,0) r((1,0,0,0) r((1,0,0,0) "
                                          "r((1,0,0,0) r((1,0,0,0) Iwm(1,1,1,0) g)(0,0,0,0) g)(0,0,0,0) "
                                          "g)(0,0,0,0) g)(0,0,0,0) g)(0,0,0,0) g)(0,0,0,0) g)(0,0,0,0) )"},
        CompileCase{"(I2147483647)", "( Iwm(1,2147483647,1,0) )"},
        CompileCase{"(F300.255,E12.255E255)", "( Fwd(1,300,255,0) EwdE(1,12,255,255) )"}),
    [](const auto &info) { return tvkrmd::test::readable_name(info.index, info.param.text); });

// The exact bytes of one compiled format.
TEST(CompileBytes, FullElementLayout) {
    Compiled c("(I5,'AB')");
    ASSERT_EQ(c.status, kSuccess);
    // Numbers are stored low byte first. The list stops after the literal's two characters, so 12
    // + 12 + 4 + 2 = 30 bytes are compared and the content of the padding is left open.
    const uint8_t expected[] = {
        1,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // format start
        37, 0, 0, 1, 1, 0, 0, 0, 5, 0, 0, 0,   // Iw.m: repeat 1, w 5, m 1
        28, 0, 2, 0, 'A', 'B',                 // literal of 2 (+2 padding bytes)
    };
    EXPECT_EQ(std::memcmp(c.format, expected, sizeof expected), 0);
    const uint8_t end[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // With its padding the literal takes 8 bytes, so the format end starts at 12 + 12 + 8 = 32.
    EXPECT_EQ(std::memcmp(c.format + 32, end, sizeof end), 0);
}

// A literal longer than one element holds is split into consecutive
// literals that together give the same text.
TEST(CompileBytes, LongLiteralIsSplit) {
    std::string text(70000, 'q');
    text[0] = 'a';
    // Index 65535 is the first character that no longer fits, because the 16-bit count stops at
    // 65535. This mark must therefore open the second literal.
    text[65535] = 'b';
    text.back() = 'z';
    Compiled c("('" + text + "')");
    ASSERT_EQ(c.status, kSuccess);
    const uint8_t *p = c.format + kFmtFullSize;
    uint16_t n1, n2;
    std::memcpy(&n1, p + 2, 2);
    ASSERT_EQ(p[0], fc::kLiteral);
    EXPECT_EQ(n1, 65535);
    EXPECT_EQ(p[4], 'a');
    p += fmt_literal_size(n1);
    ASSERT_EQ(p[0], fc::kLiteral);
    std::memcpy(&n2, p + 2, 2);
    EXPECT_EQ(n2, 70000 - 65535);
    EXPECT_EQ(p[4], 'b');
    EXPECT_EQ(p[4 + n2 - 1], 'z');
    p += fmt_literal_size(n2);
    EXPECT_EQ(p[0], fc::kFormatEnd);

    // The 80000 columns hold all 70000 characters, and the single call has no items, so just the
    // literals are written. runtime_compiled stays false, which leaves the release of the block to
    // c.
    Walk walk(80000, true);
    ASSERT_EQ(walk.run(c.format, {{}}), kSuccess);
    ASSERT_EQ(walk.records.size(), 1u);
    EXPECT_EQ(walk.records[0], text);
}

TEST(CompileStorage, ExhaustedHeapIsReportedAndNothingIsKept) {
    vm_fail_next(1);
    Compiled c("(I5)");
    // Put back to 0 before the checks, so that later allocations in this process are not affected.
    vm_fail_next(0);
    EXPECT_EQ(c.status, kStatusNoMemory);
    EXPECT_EQ(c.format, nullptr);
}

// ---- Syntax errors ----------------------------------------------------------

struct ErrorCase {
    const char *text;
    // A null pointer and an empty text differ: the empty text still expects the message, with
    // nothing after "near".
    const char *near;  // text shown by message 58, or nullptr when no message
};

class CompileError : public ::testing::TestWithParam<ErrorCase> {};

// Each error is compiled in a child so that its message on standard error
// can be checked.
TEST_P(CompileError, ReportsMessageAndStatus) {
    const ErrorCase &ec = GetParam();
    ChildResult r = run_in_child([&] {
        Compiled c(ec.text);
        // The result travels back as text on standard output, which the parent compares as one
        // string.
        std::printf("%08x %s", c.status, c.format ? "allocated" : "null");
        std::fflush(stdout);
    });
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "c000003e null") << ec.text;
    if (ec.near) {
        // The line ending is part of the match, so the message must stop exactly where the
        // expected text does.
        std::string expected = std::string("(58): format syntax error at or near ") + ec.near + "\r\n";
        EXPECT_NE(r.err.find(expected), std::string::npos) << ec.text << " stderr: " << r.err;
        EXPECT_NE(r.err.find("info"), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err.find("(58)"), std::string::npos) << ec.text << " stderr: " << r.err;
    }
}

// A number is refused at the digit that would pass 2147483647: 2147483648 fails on its final 8,
// and of eleven nines the tenth is one too many, which leaves 99X) to show. An H count larger than
// the rest of the text is reported at the H. The ninth open parenthesis is the first one refused.
// Among the cases without a message, 256 fails where 255 is valid.
INSTANTIATE_TEST_SUITE_P(
    Formats, CompileError,
    ::testing::Values(
        // Found when the element is checked: no message.
        ErrorCase{"(F10)", nullptr}, ErrorCase{"(T)", nullptr}, ErrorCase{"(F10.2.3)", nullptr},
        ErrorCase{"(E12.4E)", nullptr}, ErrorCase{"(F10.256)", nullptr}, ErrorCase{"(E12.4E256)", nullptr},
        ErrorCase{"(I5.2.1)", nullptr},
        // Found while scanning: the message shows the text from the offending character.
        ErrorCase{"(I5 A3)", "A3)"}, ErrorCase{"(I3,5)", ")"}, ErrorCase{"(12)", ")"},
        ErrorCase{"(I3,5,I2)", ",I2)"}, ErrorCase{"(5$)", "$)"}, ErrorCase{"(5:)", ":)"},
        ErrorCase{"I5)", "I5)"}, ErrorCase{"  ", ""}, ErrorCase{"", ""}, ErrorCase{"(I5", ""},
        ErrorCase{"(I5,'abc", "'abc"}, ErrorCase{"('')", "'')"}, ErrorCase{"(5'x')", "'x')"},
        ErrorCase{"(H)", ""}, ErrorCase{"(5Habc)", "Habc)"}, ErrorCase{"(2147483647Habc)", "Habc)"},
        ErrorCase{"(I2147483648)", "8)"}, ErrorCase{"(99999999999X)", "99X)"},
        ErrorCase{"(-I5)", "I5)"}, ErrorCase{"(-(I2))", "(I2))"}, ErrorCase{"(2-3PF5.1)", "-3PF5.1)"},
        ErrorCase{"(+-2P)", "-2P)"}, ErrorCase{"(-P)", "P)"}, ErrorCase{"(-,I2)", ",I2)"},
        ErrorCase{"(+/)", "/)"}, ErrorCase{"(-)", ")"},
        ErrorCase{"(.5)", ".5)"}, ErrorCase{"(F.5)", ".5)"}, ErrorCase{"(I5E3)", "E3)"},
        ErrorCase{"(F8.2E2)", "E2)"}, ErrorCase{"(T5 I3)", "I3)"}, ErrorCase{"(5BN)", "BN)"},
        ErrorCase{"(2Q)", "Q)"}, ErrorCase{"(3T5)", "T5)"}, ErrorCase{"(I5 X)", "X)"},
        ErrorCase{"(I5 P)", "P)"}, ErrorCase{"(I5 3HABC)", "HABC)"}, ErrorCase{"(I5(I2))", "(I2))"},
        ErrorCase{"(I5,W)", "W)"}, ErrorCase{"(I3,<N>)", "<N>)"},
        ErrorCase{"(((((((((I1)))))))))", "(I1)))))))))"}),
    [](const auto &info) { return tvkrmd::test::readable_name(info.index, info.param.text); });

// The message shows at most 80 characters of the text.
TEST(CompileErrorText, MessageShowsAtMostEightyCharacters) {
    std::string tail(200, 'x');
    ChildResult r = run_in_child([&] { Compiled c("(A,'" + tail); });
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The literal is never closed, so the shown text starts at its opening quote: the quote and 79
    // of the 200 x make 80, and the line ending right after them proves the cut.
    std::string shown = "'" + std::string(79, 'x');
    EXPECT_NE(r.err.find("at or near " + shown + "\r\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tvkrmd::test
