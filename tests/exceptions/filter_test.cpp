// The exception filter's decisions on synthetic exception records: the
// report and verdict of every code class, the software trap codes, the
// switches and the program's own handlers that make it step aside, and the
// underflow rule with its FSCALE case.
#include <gtest/gtest.h>
#include <signal.h>
#if defined(__linux__)
#include <ucontext.h>
#endif

#include "exceptions_support.hpp"
#include "math/math_record.hpp"

namespace tvkrmd::test {
namespace {

struct FilterCase {
    const char *name;
    uint32_t code;
    const char *err;  // the report
    const char *out;  // the verdict, when the filter returns
    int exit_code;
};

void expect_case(const FilterCase &c, const ChildResult &r) {
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
}

TEST(ExceptionFilter, EachCodeClassReportsItsStatus) {
    const FilterCase cases[] = {
        {"access violation", 0xC0000005u, "forrtl: severe (157): Program Exception - access violation\r\n", "", 157},
        {"misalignment", 0x80000002u, "forrtl: severe (158): Program Exception - datatype misalignment\r\n", "",
         158},
        {"breakpoint", 0x80000003u, "forrtl: severe (159): Program Exception - breakpoint\r\n", "", 159},
        {"illegal instruction", 0xC000001Du, "forrtl: severe (168): Program Exception - illegal instruction\r\n",
         "", 168},
        {"noncontinuable", 0xC0000025u, "forrtl: severe (169): Program Exception - noncontinuable exception\r\n",
         "", 169},
        {"denormal operand", 0xC000008Du,
         "forrtl: severe (162): Program Exception - denormal floating-point operand\r\n", "", 162},
        {"integer divide", 0xC0000094u, "forrtl: severe (164): Program Exception - integer divide by zero\r\n", "",
         164},
        {"integer overflow", 0xC0000095u, "forrtl: severe (165): Program Exception - integer overflow\r\n", "", 165},
        {"stack overflow", 0xC00000FDu, "forrtl: severe (170): Program Exception - stack overflow\r\n", "", 170},
        {"inexact", 0xC000008Fu, "forrtl: severe (140): floating inexact\r\n", "", 140},
        // Floating-point errors the program may go on after: "run the
        // program's handler".
        {"float divide", 0xC000008Eu, "forrtl: error (73): floating divide by zero\r\n", "verdict 1\n", 0},
        {"float invalid", 0xC0000090u, "forrtl: error (65): floating invalid\r\n", "verdict 1\n", 0},
        {"float overflow", 0xC0000091u, "forrtl: error (72): floating overflow\r\n", "verdict 1\n", 0},
        {"underflow, not absorbed", 0xC0000093u, "forrtl: error (74): floating underflow\r\n", "verdict 1\n", 0},
        // Only the low 16 bits count; anything unknown shows them.
        {"unknown code", 0xC0000135u, "forrtl: severe (172): Program Exception - exception code = 0x135 (309)\r\n",
         "", 172},
        {"unknown, zero", 0xE0000000u, "forrtl: severe (172): Program Exception - exception code = 0x0 (0)\r\n", "",
         172},
    };
    for (const auto &c : cases)
        expect_case(c, run_in_child([&] { filter_record(c.code); }, clean_env()));
}

TEST(ExceptionFilter, SoftwareTrapCodes) {
    struct TrapCase {
        int32_t trap;
        const char *err;
        const char *out;
        int exit_code;
    };
    const TrapCase cases[] = {
        {-1, "forrtl: severe (70): integer overflow\r\n", "", 70},
        {-2, "forrtl: severe (71): integer divide by zero\r\n", "", 71},
        {-4, "forrtl: error (73): floating divide by zero\r\n", "verdict 1\n", 0},
        {-7, "forrtl: severe (140): floating inexact\r\n", "", 140},
        {-13, "forrtl: severe (146): null pointer error\r\n", "", 146},
        {-18, "forrtl: severe (154): array index out of bounds\r\n", "", 154},
        {-19, "forrtl: severe (155): array index out of bounds for index 1\r\n", "", 155},
        {-20, "forrtl: severe (155): array index out of bounds for index 2\r\n", "", 155},
        {-25, "forrtl: severe (155): array index out of bounds for index 7\r\n", "", 155},
        {-26, "forrtl: severe (156): GENTRAP code = 0xffffffe6 (-26)\r\n", "", 156},
        {0, "forrtl: severe (156): GENTRAP code = 0x0 (0)\r\n", "", 156},
        {5, "forrtl: severe (156): GENTRAP code = 0x5 (5)\r\n", "", 156},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trap);
        const uintptr_t parameter = uintptr_t(intptr_t(c.trap));
        auto r = run_in_child([&] { filter_record(0xC00000AAu, nullptr, nullptr, &parameter); }, clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
}

void program_handler(int) {}

// The filter steps aside (0) when the library is told to, or when the
// program has its own handler for the signal the exception stands for.
TEST(ExceptionFilter, StepsAsideForTheSwitchAndForTheProgramsHandlers) {
    for (const char *value : {"Y", "true", "1"}) {
        auto r = run_in_child([] { filter_record(0xC0000005u); }, env_with("FOR_IGNORE_EXCEPTIONS", value));
        EXPECT_EQ(r.out, "verdict 0\n") << value;
        EXPECT_EQ(r.err, "") << value;
    }
    auto off = run_in_child([] { filter_record(0xC0000005u); }, env_with("FOR_IGNORE_EXCEPTIONS", "0"));
    EXPECT_EQ(off.exit_code, 157);

    auto own_fpe = run_in_child(
        [] {
            signal(SIGFPE, program_handler);
            filter_record(0xC000008Eu);  // floating divide by zero: SIGFPE
            const uintptr_t trap = uintptr_t(intptr_t(-4));
            filter_record(0xC00000AAu, nullptr, nullptr, &trap);  // its software trap too
            filter_record(0xC0000094u);  // an integer divide by zero is not a SIGFPE case
        },
        clean_env());
    EXPECT_EQ(own_fpe.out, "verdict 0\nverdict 0\n");
    EXPECT_EQ(own_fpe.err, "forrtl: severe (164): Program Exception - integer divide by zero\r\n");

    auto own_segv = run_in_child(
        [] {
            signal(SIGSEGV, program_handler);
            filter_record(0xC0000005u);
            signal(SIGSEGV, SIG_IGN);  // ignoring is not handling
            filter_record(0xC0000005u);
        },
        clean_env());
    EXPECT_EQ(own_segv.out, "verdict 0\n");
    EXPECT_EQ(own_segv.exit_code, 157);
}

// Inside a mathematics operation its floating-point exceptions resume; any
// other fault is still reported (resuming it would fault for ever).
TEST(ExceptionFilter, AMathematicsOperationResumesOnlyFloatingPointExceptions) {
    auto r = run_in_child(
        [] {
            math::OperationScope scope(math::kOpCpow);
            filter_record(0xC000008Eu);
            filter_record(0xC0000091u);
            filter_record(0xC0000005u);
        },
        clean_env());
    EXPECT_EQ(r.out, "verdict -1\nverdict -1\n");
    EXPECT_EQ(r.err, "forrtl: severe (157): Program Exception - access violation\r\n");
    EXPECT_EQ(r.exit_code, 157);
}

#if defined(__linux__)
// An x87 context stopped by an FSCALE underflow: the unit saved the opcode
// D9 FD, the flags and a result on the stack.
struct FscaleContext {
    ucontext_t uc;
    struct _libc_fpstate fp;

    explicit FscaleContext(uint16_t fop = 0x1FD) {
        std::memset(this, 0, sizeof *this);
        uc.uc_mcontext.fpregs = &fp;
        uc.uc_mcontext.gregs[REG_TRAPNO] = 16;
        fp.fop = fop;
        fp.swd = 0x80B0;  // busy, summary, precision, underflow
        fp._st[0].significand[3] = 0x8000;
        fp._st[0].exponent = 0x2001;
    }
    bool top_is_zero() const {
        const auto &st = fp._st[0];
        return st.exponent == 0 && st.significand[0] == 0 && st.significand[1] == 0 && st.significand[2] == 0 &&
               st.significand[3] == 0;
    }
};

TEST(UnderflowRule, CountedAbsorbedAndTheFscaleResult) {
    auto r = run_in_child(
        [] {
            const uint32_t counting = 0x10201;
            for_set_fpe_(&counting);
            FscaleContext fscale;
            filter_record(0xC0000093u, &fscale.uc);
            std::printf("top %s, status %04x\n", fscale.top_is_zero() ? "zero" : "kept", fscale.fp.swd);
            FscaleContext other(0x0C9);  // FMUL: resumes with its own result
            filter_record(0xC0000093u, &other.uc);
            std::printf("top %s\n", other.top_is_zero() ? "zero" : "kept");
            filter_record(0xC0000093u);  // an SSE underflow: no x87 context
            int32_t counts[4] = {-1, -1, -1, -1};
            for_get_fpe_counts_(4, counts);
            std::printf("counts %d %d %d %d\n", counts[0], counts[1], counts[2], counts[3]);
            std::fflush(stdout);
            _exit(0);
        },
        clean_env());
    EXPECT_EQ(r.out,
              "verdict -1\ntop zero, status 8080\nverdict -1\ntop kept\nverdict -1\ncounts 3 0 0 0\n");
    EXPECT_EQ(r.err, "forrtl: error (74): floating underflow\r\nforrtl: error (74): floating underflow\r\n");
}

TEST(UnderflowRule, AbsorbedWithoutCountingAndWithACompiledFrame) {
    auto r = run_in_child(
        [] {
            const uint32_t absorbing = 0x10001;
            for_set_fpe_(&absorbing);
            unsigned char frame[96];
            std::memset(frame, 0xAB, sizeof frame);
            filter_record(0xC0000093u, nullptr, frame);
            int cleared = 0, kept = 0;
            for (size_t i = 0; i < sizeof frame; ++i) (frame[i] == 0 ? cleared : kept) += 1;
            std::printf("cleared %d at %d, kept %d\n", cleared, frame[64] == 0 && frame[79] == 0 ? 64 : -1, kept);
            FscaleContext fscale;
            filter_record(0xC0000093u, &fscale.uc, frame);  // FSCALE with a frame: the program's handler decides
            int32_t count = -1;
            for_get_fpe_counts_(1, &count);
            std::printf("count %d\n", count);
            std::fflush(stdout);
            _exit(0);
        },
        clean_env());
    EXPECT_EQ(r.out, "verdict -1\ncleared 16 at 64, kept 80\nverdict 0\ncount 0\n");
    EXPECT_EQ(r.err, "");
}

#endif  // the processor context of this host

TEST(ExceptionFilter, NoRecordIsNoDecision) {
    EXPECT_EQ(for__nt_signal_handler(nullptr, nullptr), 0);
    tvkrmd_exception_pointers empty{nullptr, nullptr};
    EXPECT_EQ(for__nt_signal_handler(nullptr, &empty), 0);
}

}  // namespace
}  // namespace tvkrmd::test
