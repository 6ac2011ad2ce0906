// Hardware exceptions reach the installed filter with the original
// platform's codes; console events reach the console handler.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "support/child_process.hpp"

namespace p = tvkrmd::platform;
using tvkrmd::test::ChildResult;
using tvkrmd::test::run_in_child;

namespace {

// Provokes real faults, software exceptions and signals, and checks what the platform layer's
// exception filter and console handler make of them. Each scenario runs in a child process, since
// many of them end it. with_filter stores the verdict and the exit choice in two globals, installs
// report and runs the body; report writes the exception as one line of text and then exits or
// returns the verdict. The parent compares this text, and a final "after" shows that the body ran
// to its end.
int32_t g_verdict = p::kExceptionContinueSearch;
bool g_exit_in_filter = false;

void say(const char *text) { p::stderr_write(text, __builtin_strlen(text)); }

// Writes the code as eight hex digits, then the parameters in hex and the code of a nested
// exception if there is one, as in "code=c0000005 p0=1 p1=0".
int32_t report(const p::ExceptionRecord *record, void *) {
    char text[160];
    int n = snprintf(text, sizeof text, "code=%08x", record->code);
    // n is both the length so far and the write position. It must stay below the size of text,
    // because the remaining size is computed unsigned; the longest line expected here has 33
    // characters.
    for (uint32_t i = 0; i < record->parameter_count; ++i)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " p%u=%lx", i,
                      static_cast<unsigned long>(record->parameters[i]));
    if (record->nested != nullptr)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " nested=%08x", record->nested->code);
    snprintf(text + n, sizeof text - static_cast<size_t>(n), "\n");
    say(text);
    // Leaving here lets faults that can't be resumed end with exit code 0, so the table test needs
    // to compare only the text.
    if (g_exit_in_filter) _exit(0);
    return g_verdict;
}

// The globals are set inside the child, so the parent's values stay as they are and no scenario
// affects the next.
ChildResult with_filter(int32_t verdict, bool exit_in_filter, void (*body)()) {
    return run_in_child([&] {
        g_verdict = verdict;
        g_exit_in_filter = exit_in_filter;
        p::install_exception_filter(report);
        body();
        say("after\n");
    });
}

// Faults the sanitizers would otherwise report before the hardware does.
__attribute__((no_sanitize("undefined"))) void null_write() { *static_cast<volatile int *>(nullptr) = 1; }

__attribute__((no_sanitize("undefined"))) void integer_divide() {
    // volatile keeps the compiler from working out the division itself, so the processor executes
    // it and traps.
    volatile int a = 1, b = 0;
    a = a / b;
}

// Recurses until the stack runs out (the condition never holds).
int recurse(int depth) {
    // Each call takes at least 512 bytes of stack, so 8 MiB would last for fewer than 16384 calls.
    // Reading pad after the inner call keeps the recursion from becoming a loop.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return recurse(depth + 1) + pad[0];
}

TEST(ExceptionFilter, FaultsArriveWithTheirCodes) {
    // For an access violation p0 is 1 for a write and 0 for a read, and p1 is the address.
    struct Case {
        const char *name;
        void (*body)();
        const char *expected;
    } cases[] = {
        {"null write", null_write, "code=c0000005 p0=1 p1=0\n"},
        {"low read", [] {
             // Address 16 is printed in hex, hence p1=10 in the expected text.
             volatile uintptr_t address = 16;
             (void)*reinterpret_cast<volatile int *>(address);
         }, "code=c0000005 p0=0 p1=10\n"},
        {"integer divide", integer_divide, "code=c0000094\n"},
        {"integer overflow trap", [] { __asm__ volatile("int $4"); }, "code=c0000095\n"},
        {"illegal instruction", [] { __builtin_trap(); }, "code=c000001d\n"},
        {"stack overflow", [] { recurse(0); }, "code=c00000fd\n"},
        {"float divide", [] {
             // The second argument selects the bit and the first gives its new value. Clearing it
             // arms the trap; otherwise the division would quietly yield infinity.
             p::control_fp(0, p::kFpZeroDivide);
             volatile double a = 1.0, b = 0.0;
             a = a / b;
         }, "code=c000008e\n"},
        {"float invalid", [] {
             p::control_fp(0, p::kFpInvalid);
             volatile double a = 0.0, b = 0.0;
             a = a / b;
         }, "code=c0000090\n"},
    };
    for (const auto &c : cases) {
        // The verdict plays no part here, because report exits before returning it.
        auto result = with_filter(p::kExceptionContinueSearch, true, c.body);
        EXPECT_EQ(result.exit_code, 0) << c.name << " signal " << result.signal;
        EXPECT_EQ(result.err, c.expected) << c.name;
    }
}

TEST(ExceptionFilter, VerdictsDecideWhatHappensNext) {
    // Declined or "execute handler": the signal's default action.
    for (int32_t verdict : {p::kExceptionContinueSearch, p::kExceptionExecuteHandler}) {
        auto result = with_filter(verdict, false, null_write);
        EXPECT_EQ(result.signal, SIGSEGV);
        // The missing "after" shows that the body did not go on past the fault.
        EXPECT_EQ(result.err, "code=c0000005 p0=1 p1=0\n");
    }
    // Resuming an access violation would fault for ever: it ends instead.
    auto no_hang = with_filter(p::kExceptionContinueExecution, false, null_write);
    EXPECT_EQ(no_hang.signal, SIGSEGV);

    // A resumed floating-point trap completes with the masked result, and
    // the trap stays armed: the same division traps again.
    auto resumed = with_filter(p::kExceptionContinueExecution, false, [] {
        p::clear_fp();
        p::control_fp(0, p::kFpZeroDivide);
        volatile double a = 1.0, b = 0.0;
        double r = a / b;
        say(r > 1e308 ? "infinity\n" : "wrong\n");
        r = a / b;
        // A zero mask changes nothing and just returns the current control word. A clear
        // zero-divide bit means that the trap is still armed.
        say(r > 1e308 && (p::control_fp(0, 0) & p::kFpZeroDivide) == 0 ? "armed\n" : "disarmed\n");
    });
    EXPECT_EQ(resumed.exit_code, 0);
    EXPECT_EQ(resumed.err, "code=c000008e\ninfinity\ncode=c000008e\narmed\nafter\n");

    // The processor reports int3 with the address of the next instruction, so resuming simply
    // carries on behind it.
    auto breakpoint = with_filter(p::kExceptionContinueExecution, false, [] { __asm__ volatile("int3"); });
    EXPECT_EQ(breakpoint.exit_code, 0);
    EXPECT_EQ(breakpoint.err, "code=80000003\nafter\n");
    auto declined = with_filter(p::kExceptionContinueSearch, false, [] { __asm__ volatile("int3"); });
    EXPECT_EQ(declined.signal, SIGTRAP);
    // The debug exception is for a debugger: the filter does not see it.
    auto debug = with_filter(p::kExceptionContinueExecution, false, [] { p::raise_debug_exception(0); });
    EXPECT_EQ(debug.signal, SIGTRAP);
    // No text at all proves that report was not called.
    EXPECT_EQ(debug.err, "");

    // An INTO trap is past its instruction: resuming goes on after it.
    auto overflow = with_filter(p::kExceptionContinueExecution, false, [] { __asm__ volatile("int $4"); });
    EXPECT_EQ(overflow.exit_code, 0);
    EXPECT_EQ(overflow.err, "code=c0000095\nafter\n");
    // An integer divide by zero cannot be resumed: it ends with its signal.
    auto divide = with_filter(p::kExceptionContinueExecution, false, integer_divide);
    EXPECT_EQ(divide.signal, SIGFPE);
    EXPECT_EQ(divide.err, "code=c0000094\n");
}

TEST(RaiseException, SoftwareExceptionsGoThroughTheFilter) {
    // The array is static so that the lambdas can use it without a capture; only a lambda without
    // captures converts to the plain function pointer that with_filter takes. As a 64-bit unsigned
    // value, -3 prints as fffffffffffffffd.
    static const uintptr_t kTrap[] = {static_cast<uintptr_t>(-3)};
    auto continued = with_filter(p::kExceptionContinueExecution, false,
                                 [] { p::raise_exception(0xC00000AAu, 0, 1, kTrap); });
    EXPECT_EQ(continued.exit_code, 0);
    EXPECT_EQ(continued.err, "code=c00000aa p0=fffffffffffffffd\nafter\n");

    auto declined = with_filter(p::kExceptionContinueSearch, false,
                                [] { p::raise_exception(0xC00000AAu, p::kExceptionNoncontinuable, 1, kTrap); });
    // A declined software exception ends the process with the low byte of its code: 0xC00000AA
    // gives 0xAA.
    EXPECT_EQ(declined.exit_code, 0xAA);
    EXPECT_EQ(declined.err, "code=c00000aa p0=fffffffffffffffd\n");

    // Asking to continue a noncontinuable exception raises a second one, c0000025, with the first
    // nested in it. The filter therefore reports twice, and the exit code comes from the second:
    // 0x25.
    auto resumed = with_filter(p::kExceptionContinueExecution, false,
                               [] { p::raise_exception(0xC00000AAu, p::kExceptionNoncontinuable, 0, nullptr); });
    EXPECT_EQ(resumed.exit_code, 0x25);
    EXPECT_EQ(resumed.err, "code=c00000aa\ncode=c0000025 nested=c00000aa\n");

    // The low byte of 0xE0000100 is 0, which would look like success, so the exit code becomes
    // 255.
    auto low_byte_zero = run_in_child([] { p::raise_exception(0xE0000100u, p::kExceptionNoncontinuable, 0, nullptr); });
    EXPECT_EQ(low_byte_zero.exit_code, 255);
}

bool g_handled = true;

// The return value tells the platform whether the event has been dealt with; false leaves the
// signal to its default action.
bool console(uint32_t event) {
    char text[32];
    snprintf(text, sizeof text, "event %u\n", event);
    say(text);
    return g_handled;
}

TEST(ConsoleHandler, EventsFromSignals) {
    auto handled = run_in_child([] {
        g_handled = true;
        p::install_console_handler(console);
        // raise returns only after the handler has run, so the lines appear in this order: SIGINT
        // gives event 0, SIGQUIT 1, SIGHUP 2 and SIGTERM 6.
        raise(SIGINT);
        raise(SIGQUIT);
        raise(SIGHUP);
        raise(SIGTERM);
        // The platform's own handler is in place for SIGINT, yet it does not count as one of the
        // program's.
        say(p::program_handles_signal(p::ProgramSignal::Interrupt) ? "own\n" : "none\n");
    });
    EXPECT_EQ(handled.exit_code, 0);
    EXPECT_EQ(handled.err, "event 0\nevent 1\nevent 2\nevent 6\nnone\n");

    auto declined = run_in_child([] {
        g_handled = false;
        p::install_console_handler(console);
        raise(SIGINT);
        say("survived\n");
    });
    // The handler saw the event but declined it, so SIGINT ends the child before "survived" is
    // written.
    EXPECT_EQ(declined.signal, SIGINT);
    EXPECT_EQ(declined.err, "event 0\n");
}

TEST(ConsoleHandler, IgnoredAndProgramHandlersAreKept) {
    auto result = run_in_child([] {
        signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler counts as the program's
        // The signals are set before install_console_handler on purpose: it must leave an ignored
        // signal and a program's handler as it finds them.
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, [](int) { say("program's own\n"); });
        p::install_console_handler(console);
        raise(SIGINT);
        raise(SIGHUP);
        // An ignored signal does not count as handled by the program. The raise above also left no
        // text, so the console handler was not called for it.
        say(p::program_handles_signal(p::ProgramSignal::Interrupt) ? "int own\n" : "int none\n");
        say(p::program_handles_signal(p::ProgramSignal::Segmentation) ? "segv own\n" : "segv none\n");
        // The answer follows the current state: a handler set after the installation turns "segv
        // none" into "segv own".
        signal(SIGSEGV, [](int) {});
        say(p::program_handles_signal(p::ProgramSignal::Segmentation) ? "segv own\n" : "segv none\n");
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "program's own\nint none\nsegv none\nsegv own\n");
}

}  // namespace
