// Hardware exceptions and console events. Faults arrive as signals; each is
// translated into the exception code of the original platform and handed to
// the filter the library installed, on an alternate stack so that a stack
// overflow can be reported too. Control-C, control-BREAK and window-CLOSE
// are SIGINT, SIGQUIT and SIGHUP.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/posix/posix_internal.hpp"

namespace tvkrmd::platform {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr int kConsoleSignals[] = {SIGINT, SIGQUIT, SIGHUP};  // events 0, 1, 2
constexpr size_t kAltStackSize = 64 * 1024;
// A fault this close to the interrupted stack pointer is a stack overflow.
constexpr uintptr_t kStackFaultDistance = 64 * 1024;

ExceptionFilter g_filter = nullptr;
ConsoleHandler g_console = nullptr;

void install(int sig, void (*action)(int, siginfo_t *, void *), int flags) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO | flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

bool is_ours(int sig, void (*action)(int, siginfo_t *, void *)) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) && current.sa_sigaction == action;
}

uint32_t fpe_code(int si_code) {
    switch (si_code) {
        case FPE_INTDIV: return kExceptionIntDivideByZero;
        case FPE_INTOVF: return kExceptionIntOverflow;
        case FPE_FLTDIV: return kExceptionFltDivideByZero;
        case FPE_FLTOVF: return kExceptionFltOverflow;
        case FPE_FLTUND: return kExceptionFltUnderflow;
        case FPE_FLTRES: return kExceptionFltInexact;
        case FPE_FLTINV: return kExceptionFltInvalid;
        case FPE_FLTSUB: return kExceptionArrayBoundsExceeded;
        default: return kExceptionFltInvalid;
    }
}

void describe(int sig, const siginfo_t *info, const ucontext_t *uc, ExceptionRecord *record) {
    memset(record, 0, sizeof *record);
    record->address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
    switch (sig) {
        case SIGSEGV: {
            uintptr_t sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
            uintptr_t distance = fault > sp ? fault - sp : sp - fault;
            if (distance < kStackFaultDistance) {
                record->code = kExceptionStackOverflow;
                break;
            }
            record->code = kExceptionAccessViolation;
            record->parameter_count = 2;
            record->parameters[0] = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;  // 1: write
            record->parameters[1] = fault;
            break;
        }
        case SIGBUS:
            record->code = info->si_code == BUS_ADRALN ? kExceptionDatatypeMisalignment : kExceptionInPageError;
            record->parameter_count = 2;
            record->parameters[1] = fault;
            break;
        case SIGILL:
            record->code = info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? kExceptionPrivInstruction
                                                                                    : kExceptionIllegalInstruction;
            break;
        case SIGFPE: record->code = fpe_code(info->si_code); break;
        default: record->code = info->si_code == TRAP_TRACE ? kExceptionSingleStep : kExceptionBreakpoint; break;
    }
}

// Resuming after a floating-point trap: the flags that caused it are
// cleared in the interrupted context, and for an SSE trap the exceptions
// raised are masked there, so that the re-executed instruction delivers
// the masked result instead of trapping again.
void quiet_fp_context(ucontext_t *uc) {
    if (uc->uc_mcontext.fpregs == nullptr) return;
    auto *fp = uc->uc_mcontext.fpregs;
    uint32_t raised = fp->mxcsr & 0x3F;
    fp->mxcsr = (fp->mxcsr & ~0x3Fu) | (raised << 7);
    fp->swd = static_cast<uint16_t>(fp->swd & ~0x80BFu);  // flags, summary and busy bits
}

// The default action of a signal: a fault re-executes and ends the process;
// a sent signal is raised again and delivered once the handler returns.
void take_default_action(int sig, const siginfo_t *info) {
    signal(sig, SIG_DFL);
    if (info->si_code <= 0 || sig == SIGTRAP) raise(sig);  // a breakpoint does not repeat itself
}

void on_fault(int sig, siginfo_t *info, void *context) {
    auto *uc = static_cast<ucontext_t *>(context);
    ExceptionRecord record;
    describe(sig, info, uc, &record);
    ExceptionFilter filter = g_filter;
    int32_t verdict = filter != nullptr ? filter(&record, context) : kExceptionContinueSearch;
    if (verdict == kExceptionContinueExecution) {
        if (sig == SIGFPE) {
            quiet_fp_context(uc);
            return;
        }
        // A breakpoint is past its instruction; any other fault would only
        // happen again.
        if (sig == SIGTRAP) return;
    }
    take_default_action(sig, info);
}

void on_console(int sig, siginfo_t *info, void *) {
    uint32_t event = sig == SIGINT ? kConsoleControlC : sig == SIGQUIT ? kConsoleBreak : kConsoleClose;
    ConsoleHandler handler = g_console;
    if (handler != nullptr && handler(event)) return;
    take_default_action(sig, info);
}

void install_alternate_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    void *memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t alt;
    alt.ss_sp = memory;
    alt.ss_size = kAltStackSize;
    alt.ss_flags = 0;
    if (sigaltstack(&alt, nullptr) != 0) munmap(memory, kAltStackSize);
}

}  // namespace

uint32_t set_error_mode(uint32_t mode) {
    static volatile int32_t error_mode = 0;
    return static_cast<uint32_t>(interlocked_exchange(&error_mode, static_cast<int32_t>(mode)));
}

void install_exception_filter(ExceptionFilter filter) {
    g_filter = filter;
    install_alternate_stack();
    for (int sig : kFaultSignals) install(sig, on_fault, SA_ONSTACK);
}

void prepare_thread_for_exceptions() { install_alternate_stack(); }

void install_console_handler(ConsoleHandler handler) {
    g_console = handler;
    for (int sig : kConsoleSignals) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0) continue;
        // An ignored signal (a background job, nohup) stays ignored; a
        // handler of the program's own is left in place.
        bool default_action = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
        if (default_action || is_ours(sig, on_console)) install(sig, on_console, SA_RESTART);
    }
}

bool program_handles_signal(ProgramSignal which) {
    int sig = which == ProgramSignal::Interrupt     ? SIGINT
              : which == ProgramSignal::Break       ? SIGQUIT
              : which == ProgramSignal::Segmentation ? SIGSEGV
              : which == ProgramSignal::Illegal     ? SIGILL
                                                    : SIGFPE;
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) return false;
    if (current.sa_flags & SA_SIGINFO)
        return current.sa_sigaction != on_fault && current.sa_sigaction != on_console;
    return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

void raise_exception(uint32_t code, uint32_t flags, uint32_t parameter_count, const uintptr_t *parameters) {
    ExceptionRecord record;
    memset(&record, 0, sizeof record);
    record.code = code;
    record.flags = flags;
    record.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    record.parameter_count = parameter_count > 15 ? 15 : parameter_count;
    for (uint32_t i = 0; i < record.parameter_count; ++i) record.parameters[i] = parameters[i];
    ExceptionFilter filter = g_filter;
    int32_t verdict = filter != nullptr ? filter(&record, nullptr) : kExceptionContinueSearch;
    if (verdict == kExceptionContinueExecution && !(flags & kExceptionNoncontinuable)) return;
    if (verdict == kExceptionContinueExecution && filter != nullptr) {
        // Resuming a non-continuable exception is itself an exception.
        ExceptionRecord nested;
        memset(&nested, 0, sizeof nested);
        nested.code = kExceptionNoncontinuableException;
        nested.flags = kExceptionNoncontinuable;
        nested.nested = &record;
        nested.address = record.address;
        filter(&nested, nullptr);
        code = kExceptionNoncontinuableException;
    }
    // Unhandled: the process ends with the exception code's low byte, or
    // 255 when that is 0, so that it never ends with success.
    stderr_flush();
    _exit((code & 0xFF) != 0 ? static_cast<int>(code & 0xFF) : 255);
}

}  // namespace tvkrmd::platform
