// Real faults and traps of a program, each in a child process with its
// standard output, standard error and exit status checked byte for byte:
// the report, every unit closed with its gathered records on disk, and the
// exit with the status; floating-point traps that are counted resume and
// still trap afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include "exceptions_support.hpp"
#include "math/math_record.hpp"
#include "tvkrmd/startup.h"

namespace tvkrmd::test {
namespace {

// Faults the sanitizers would otherwise report before the hardware does.
__attribute__((no_sanitize("undefined"))) void null_dereference() {
    volatile int *p = nullptr;
    *p = 1;
}

__attribute__((no_sanitize("undefined"))) void integer_divide() {
    volatile int a = 1, b = 0;
    a = a / b;
}

void float_divide() {
    const uint32_t mode = TVKRMD_FPE_TRAP_ZERODIVIDE;
    for_set_fpe_(&mode);
    volatile double a = 1.0, b = 0.0;
    a = a / b;
}

void into_trap() { __asm__ volatile("int $4"); }  // what INTO does after an overflowing add

// Recurses until the stack runs out (the condition never holds).
int recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return recurse(depth + 1) + pad[0];
}

struct FaultCase {
    const char *name;
    void (*fault)();
    const char *err;
    int exit_code;
};

TEST(Faults, ReportCloseEveryUnitAndExitWithTheStatus) {
    const FaultCase cases[] = {
        {"null dereference", null_dereference, "forrtl: severe (157): Program Exception - access violation\r\n",
         157},
        {"integer divide by zero", integer_divide,
         "forrtl: severe (164): Program Exception - integer divide by zero\r\n", 164},
        {"floating divide by zero", float_divide, "forrtl: error (73): floating divide by zero\r\n", 73},
        {"stack overflow", [] { recurse(0); }, "forrtl: severe (170): Program Exception - stack overflow\r\n", 170},
        {"integer overflow trap", into_trap, "forrtl: severe (165): Program Exception - integer overflow\r\n", 165},
        {"software trap -20", [] { for_raise_gentrap(-20); },
         "forrtl: severe (155): array index out of bounds for index 2\r\n", 155},
        {"software trap 5", [] { for_raise_gentrap(5); }, "forrtl: severe (156): GENTRAP code = 0x5 (5)\r\n", 156},
        {"unknown exception code", [] { platform::raise_exception(0xC0000135u, 0, 0, nullptr); },
         "forrtl: severe (172): Program Exception - exception code = 0x135 (309)\r\n", 172},
        // Inside a mathematics operation an access violation is still
        // reported, not resumed into the same fault for ever.
        {"fault in a math operation", [] {
             math::OperationScope scope(math::kOpExp);
             null_dereference();
         }, "forrtl: severe (157): Program Exception - access violation\r\n", 157},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("before.txt");
        auto r = run_in_child(
            [&] {
                write_records(path, 300);
                c.fault();
                std::printf("not reached\n");
            },
            clean_env());
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, c.exit_code == 73 ? status_exit_code(0x80000000u | 73) : severe_exit_code(c.exit_code));
        EXPECT_EQ(read_file(path), expected_records(300));
    }
}

TEST(Faults, AProgramsOwnSigfpeHandlerReceivesTheTrap) {
    auto r = run_in_child(
        [] {
            signal(SIGFPE, [](int) {
                static const char text[] = "program's handler\n";
                platform::stderr_write(text, sizeof text - 1);
                _exit(9);
            });
            float_divide();
        },
        clean_env());
    EXPECT_EQ(r.err, "program's handler\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 9);
}

// A trap inside a mathematics operation resumes with the masked result; the
// trap stays armed, so the same division outside the operation is reported.
TEST(Faults, ATrapInsideAMathOperationResumesAndTheNextOneStillTraps) {
    auto r = run_in_child(
        [] {
            const uint32_t mode = TVKRMD_FPE_TRAP_ZERODIVIDE;
            for_set_fpe_(&mode);
            volatile double a = 1.0, b = 0.0, q;
            {
                math::OperationScope scope(math::kOpCdiv);
                q = a / b;
                __asm__ volatile("" ::: "memory");  // the division stays inside the operation
            }
            std::printf("%g\n", double(q));
            std::fflush(stdout);
            q = a / b;
        },
        clean_env());
    EXPECT_EQ(r.out, "inf\n");
    EXPECT_EQ(r.err, "forrtl: error (73): floating divide by zero\r\n");
    EXPECT_EQ(r.exit_code, status_exit_code(0x80000000u | 73));
}

TEST(Faults, IgnoreExceptionsLeavesTheFaultToThePlatform) {
    auto r = run_in_child(null_dereference, env_with("FOR_IGNORE_EXCEPTIONS", "Y"));
#ifdef _WIN32
    // The system ends the process with the exception code as its exit code.
    EXPECT_EQ(r.exit_code, status_exit_code(0xC0000005u));
#else
    EXPECT_EQ(r.signal, SIGSEGV);
#endif
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

// An SSE multiplication whose exact result is a denormal, and the same
// value scaled by FSCALE on the x87 unit. The results are stored, not
// returned: a 32-bit function returns a double on the x87 stack, and with
// x87 underflow unmasked storing a denormal from there traps too (and
// leaves the destination unwritten).
void sse_underflow(volatile double *out) {
    volatile double tiny = 1e-160;
    *out = tiny * tiny;
}

void x87_fscale_underflow(volatile double *out) {
    double one = 1.0, scale = -20000.0, result;
    __asm__ volatile(
        "fldl %2\n\t"
        "fldl %1\n\t"
        "fscale\n\t"
        "fstp %%st(1)\n\t"
        "fstpl %0"
        : "=m"(result)
        : "m"(one), "m"(scale));
    *out = result;
}

// After for_set_fpe_ has unmasked underflow, for_enable_underflow counts
// and absorbs: the first two underflows are reported, every one resumes
// (the trap stays armed for the next), and the end of the run reports the
// count once.
TEST(Faults, ThreeCountedUnderflowsTwoReportsAndTheCountAtTheEnd) {
    struct Case {
        const char *name;
        void (*underflow)(volatile double *);
        const char *out;
    } cases[] = {
        {"SSE", sse_underflow, "1e-320 1e-320 1e-320 | 3 0 0 0\n"},
        {"x87 FSCALE", x87_fscale_underflow, "0 0 0 | 3 0 0 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_in_child(
            [&] {
                const uint32_t trap_underflow = TVKRMD_FPE_TRAP_UNDERFLOW;
                for_set_fpe_(&trap_underflow);
                for_enable_underflow();
                volatile double results[3];
                for (volatile double &x : results) c.underflow(&x);
                int32_t counts[4];
                for_get_fpe_counts_(4, counts);
                std::printf("%.3g %.3g %.3g | %d %d %d %d\n", results[0], results[1], results[2], counts[0],
                            counts[1], counts[2], counts[3]);
                std::fflush(stdout);
                for_rtl_finish_();
            },
            clean_env());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err,
                  "forrtl: error (74): floating underflow\r\n"
                  "forrtl: error (74): floating underflow\r\n"
                  "forrtl: info (300): 3 floating underflow traps\r\n");
        EXPECT_EQ(r.exit_code, 0);
    }
}

// Without absorbing, a trapped underflow ends the program like any other
// floating-point error.
TEST(Faults, AnUnderflowThatIsNotAbsorbedEndsTheProgram) {
    auto r = run_in_child(
        [] {
            const uint32_t trap_underflow = TVKRMD_FPE_TRAP_UNDERFLOW;
            for_set_fpe_(&trap_underflow);
            volatile double result;
            sse_underflow(&result);
        },
        clean_env());
    EXPECT_EQ(r.err, "forrtl: error (74): floating underflow\r\n");
    EXPECT_EQ(r.exit_code, status_exit_code(0x80000000u | 74));
}

}  // namespace
}  // namespace tvkrmd::test
