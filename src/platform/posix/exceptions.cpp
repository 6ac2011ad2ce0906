// Hardware exceptions and console events. Faults arrive as signals; each is
// translated into the exception code of the original platform and handed to
// the filter the library installed, on an alternate stack so that a stack
// overflow can be reported too. Control-C, control-BREAK, window-CLOSE and
// shut-down are SIGINT, SIGQUIT, SIGHUP and SIGTERM.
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
constexpr int kConsoleSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};  // events 0, 1, 2, 6
// The filter reports and closes every unit on this stack: room for that.
constexpr size_t kAltStackSize = 256 * 1024;
// A fault this close to the interrupted stack pointer is a stack overflow.
constexpr uintptr_t kStackFaultDistance = 64 * 1024;

// x86 trap numbers as the kernel saves them in the context.
constexpr greg_t kTrapOverflow = 4;   // INTO
constexpr greg_t kTrapX87 = 16;       // x87 floating-point error
constexpr greg_t kTrapSimd = 19;      // SSE floating-point exception
constexpr greg_t kTraceFlag = 0x100;  // EFLAGS.TF: trap after the next instruction
constexpr uint32_t kSseFlagBits = 0x3F, kSseMaskShift = 7;

greg_t trap_number(const ucontext_t *uc) { return uc->uc_mcontext.gregs[REG_TRAPNO]; }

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
            if (trap_number(uc) == kTrapOverflow) {  // INTO
                record->code = kExceptionIntOverflow;
                break;
            }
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

// An SSE trap being stepped over on this thread: the exceptions masked for
// the one instruction, to be unmasked again by the single-step trap after
// it, and whether the trace flag was set before (a debugger stepping).
struct SteppedTrap {
    uint32_t masked;
    bool trace_was_set;
    bool active;
};
thread_local constinit SteppedTrap t_stepped __attribute__((tls_model("initial-exec"))) = {0, false, false};

// Set by raise_debug_exception: the SIGTRAP it sends is for a debugger.
volatile sig_atomic_t g_debug_exception_sent = 0;

// The faulting SSE instruction runs again with the exceptions it raised
// masked, so that it delivers the masked result, and the trace flag makes
// the processor stop right after it to unmask them again.
void step_over_sse_trap(ucontext_t *uc) {
    auto *fp = uc->uc_mcontext.fpregs;
    uint32_t unmasked = ~(fp->mxcsr >> kSseMaskShift) & kSseFlagBits;
    uint32_t raised = fp->mxcsr & kSseFlagBits & unmasked;
    if (raised == 0) raised = unmasked;  // no flag says which: hold them all for the step
    fp->mxcsr = (fp->mxcsr & ~raised) | (raised << kSseMaskShift);
    if (!t_stepped.active) t_stepped.trace_was_set = (uc->uc_mcontext.gregs[REG_EFL] & kTraceFlag) != 0;
    t_stepped.masked |= raised;
    t_stepped.active = true;
    uc->uc_mcontext.gregs[REG_EFL] |= kTraceFlag;
}

// The single-step trap after a stepped SSE instruction: unmask again.
bool finish_stepped_trap(const siginfo_t *info, ucontext_t *uc) {
    if (!t_stepped.active || info->si_code != TRAP_TRACE) return false;
    uc->uc_mcontext.fpregs->mxcsr &= ~(t_stepped.masked << kSseMaskShift);
    if (!t_stepped.trace_was_set) uc->uc_mcontext.gregs[REG_EFL] &= ~kTraceFlag;
    t_stepped = SteppedTrap{0, false, false};
    return true;
}

// Resuming after a floating-point trap the filter absorbed. An x87 trap is
// taken at the next x87 instruction, after the faulting one has completed:
// clearing the unit's flags in the context lets the program go on, with the
// control word (and so the trap) unchanged. An SSE trap is taken before its
// instruction completes: it is stepped over. An integer divide by zero
// cannot be resumed (false). A SIGFPE sent by a process has nothing to undo.
bool resume_fp_trap(const siginfo_t *info, ucontext_t *uc) {
    if (info->si_code <= 0) return true;
    if (uc->uc_mcontext.fpregs == nullptr) return false;
    switch (trap_number(uc)) {
        case kTrapX87:
            uc->uc_mcontext.fpregs->swd = static_cast<uint16_t>(uc->uc_mcontext.fpregs->swd & ~0x80BFu);
            return true;
        case kTrapSimd: step_over_sse_trap(uc); return true;
        default: return false;
    }
}

// The default action of a signal: a fault re-executes and ends the process;
// a sent signal is raised again and delivered once the handler returns.
void take_default_action(int sig, const siginfo_t *info) {
    signal(sig, SIG_DFL);
    if (info->si_code <= 0 || sig == SIGTRAP) raise(sig);  // a breakpoint does not repeat itself
}

void on_fault(int sig, siginfo_t *info, void *context) {
    auto *uc = static_cast<ucontext_t *>(context);
    if (sig == SIGTRAP) {
        if (finish_stepped_trap(info, uc)) return;
        if (info->si_code <= 0 && g_debug_exception_sent) {
            g_debug_exception_sent = 0;
            take_default_action(sig, info);
            return;
        }
    }
    ExceptionRecord record;
    describe(sig, info, uc, &record);
    ExceptionFilter filter = g_filter;
    int32_t verdict = filter != nullptr ? filter(&record, context) : kExceptionContinueSearch;
    if (verdict == kExceptionContinueExecution) {
        if (sig == SIGFPE && resume_fp_trap(info, uc)) return;
        // A breakpoint is past its instruction, and so is an INTO trap; any
        // other fault would only happen again.
        if (sig == SIGTRAP) return;
        if (sig == SIGSEGV && trap_number(uc) == kTrapOverflow) return;
    }
    take_default_action(sig, info);
}

void on_console(int sig, siginfo_t *info, void *) {
    uint32_t event = sig == SIGINT    ? kConsoleControlC
                     : sig == SIGQUIT ? kConsoleBreak
                     : sig == SIGHUP  ? kConsoleClose
                                      : kConsoleShutdown;
    ConsoleHandler handler = g_console;
    if (handler != nullptr && handler(event)) return;
    take_default_action(sig, info);
}

void install_alternate_stack() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return;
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

bool fp_context_error_opcode(const void *context, uint8_t opcode[2]) {
    const auto *uc = static_cast<const ucontext_t *>(context);
    if (uc == nullptr || uc->uc_mcontext.fpregs == nullptr || trap_number(uc) != kTrapX87) return false;
    // The unit keeps the last opcode that raised an unmasked exception as its
    // low 11 bits; the first byte is always D8..DF.
    uint16_t fop = uc->uc_mcontext.fpregs->fop;
    opcode[0] = static_cast<uint8_t>(0xD8 | ((fop >> 8) & 7));
    opcode[1] = static_cast<uint8_t>(fop & 0xFF);
    return true;
}

void fp_context_zero_top(void *context) {
    auto *uc = static_cast<ucontext_t *>(context);
    if (uc == nullptr || uc->uc_mcontext.fpregs == nullptr) return;
    auto *fp = uc->uc_mcontext.fpregs;
    memset(&fp->_st[0], 0, sizeof fp->_st[0]);  // the save area holds the registers from the top
    fp->swd = static_cast<uint16_t>(fp->swd & ~0x30u);  // underflow and precision
}

void raise_debug_exception(uint32_t) {
    g_debug_exception_sent = 1;
    raise(SIGTRAP);
    g_debug_exception_sent = 0;
}

void raise_exception(uint32_t code, uint32_t flags, uint32_t parameter_count, const uintptr_t *parameters) {
    const auto address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (detail::offer_raised_exception(g_filter, code, flags, parameter_count, parameters, address, &code)) return;
    // Unhandled: the process ends with the exception code's low byte, or
    // 255 when that is 0, so that it never ends with success.
    stderr_flush();
    _exit((code & 0xFF) != 0 ? static_cast<int>(code & 0xFF) : 255);
}

}  // namespace tvkrmd::platform
