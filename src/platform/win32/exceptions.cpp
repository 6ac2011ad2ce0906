// Hardware exceptions and console events. Structured exceptions that no
// frame of the program handles reach the process's unhandled-exception
// filter, which hands their records to the library's filter; a vectored
// handler takes the single-step exception that ends the step over a resumed
// SSE trap. Console events come from the console control handler list.
#include <signal.h>

#include <cstddef>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/win32/win32_internal.hpp"

namespace tvkrmd::platform {

// On this target the interface's record is the kernel's record itself.
static_assert(sizeof(ExceptionRecord) == sizeof(EXCEPTION_RECORD), "exception record size");
static_assert(offsetof(ExceptionRecord, nested) == offsetof(EXCEPTION_RECORD, ExceptionRecord) &&
                  offsetof(ExceptionRecord, address) == offsetof(EXCEPTION_RECORD, ExceptionAddress) &&
                  offsetof(ExceptionRecord, parameter_count) == offsetof(EXCEPTION_RECORD, NumberParameters) &&
                  offsetof(ExceptionRecord, parameters) == offsetof(EXCEPTION_RECORD, ExceptionInformation),
              "exception record layout");

// The library's filter (null until it installs one).
ExceptionFilter g_filter = nullptr;

namespace {

constexpr DWORD kFloatMultipleFaults = 0xC00002B4u, kFloatMultipleTraps = 0xC00002B5u;
constexpr size_t kMxcsrOffset = 24;  // in the FXSAVE image of the context's extended registers
constexpr ULONG kStackReserve = 32 * 1024;

ConsoleHandler g_console = nullptr;

bool is_float_code(DWORD code) {
    return (code >= kExceptionFltDenormalOperand && code <= kExceptionFltUnderflow) || code == kFloatMultipleFaults ||
           code == kFloatMultipleTraps;
}

uint32_t *mxcsr_of(CONTEXT *context) {
    if (context == nullptr || (context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS)
        return nullptr;
    return reinterpret_cast<uint32_t *>(context->ExtendedRegisters + kMxcsrOffset);
}

// An SSE trap arrives as "multiple traps": the raised flags that are not
// masked name the exception.
DWORD sse_code(const CONTEXT *context) {
    const uint32_t *mxcsr = mxcsr_of(const_cast<CONTEXT *>(context));
    if (mxcsr == nullptr) return kExceptionFltInvalid;
    uint32_t raised = *mxcsr & 0x3F & ~(*mxcsr >> 7);
    if (raised & 0x01) return kExceptionFltInvalid;
    if (raised & 0x04) return kExceptionFltDivideByZero;
    if (raised & 0x08) return kExceptionFltOverflow;
    if (raised & 0x10) return kExceptionFltUnderflow;
    if (raised & 0x02) return kExceptionFltDenormalOperand;
    return kExceptionFltInexact;
}

constexpr DWORD kTraceFlag = 0x100;  // EFlags.TF: trap after the next instruction
constexpr uint32_t kSseFlagBits = 0x3F, kSseMaskShift = 7;
constexpr size_t kFxStatusOffset = 2, kFxSt0Offset = 32;  // in the FXSAVE image

bool is_sse_code(DWORD code) { return code == kFloatMultipleFaults || code == kFloatMultipleTraps; }

bool has_extended(const CONTEXT *context) {
    return context != nullptr && (context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS;
}

// The exception whose context the library's filter is looking at on this
// thread, so that the context queries know what kind of trap it describes.
struct CurrentException {
    const CONTEXT *context;
    DWORD code;
};
thread_local CurrentException t_current = {nullptr, 0};

// An SSE trap being stepped over on this thread: the exceptions masked for
// the one instruction, to be unmasked again by the single-step exception
// after it, and whether the trace flag was set before (a debugger stepping).
struct SteppedTrap {
    uint32_t masked;
    bool trace_was_set;
    bool active;
};
thread_local SteppedTrap t_stepped = {0, false, false};

// Set by raise_debug_exception: the breakpoint it raises is for a debugger
// or a handler of the program's, not for the library's filter.
volatile LONG g_debug_exception_sent = 0;

// An x87 trap is taken at the next x87 instruction, after the faulting one
// has completed: clearing the unit's flags (in both saved images) lets the
// program go on with the control word, and so the trap, unchanged.
void clear_x87_flags(CONTEXT *context) {
    context->FloatSave.StatusWord &= ~0x80BFu;  // flags, summary and busy bits
    if (has_extended(context)) {
        auto *status = reinterpret_cast<uint16_t *>(context->ExtendedRegisters + kFxStatusOffset);
        *status = static_cast<uint16_t>(*status & ~0x80BFu);
    }
}

// An SSE trap is taken before its instruction completes: it runs again with
// the exceptions it raised masked, so that it delivers the masked result,
// and the trace flag stops the processor right after it to unmask them.
void step_over_sse_trap(CONTEXT *context) {
    uint32_t *mxcsr = mxcsr_of(context);
    if (mxcsr == nullptr) return;
    uint32_t unmasked = ~(*mxcsr >> kSseMaskShift) & kSseFlagBits;
    uint32_t raised = *mxcsr & kSseFlagBits & unmasked;
    if (raised == 0) raised = unmasked;  // no flag says which: hold them all for the step
    *mxcsr = (*mxcsr & ~raised) | (raised << kSseMaskShift);
    if (!t_stepped.active) t_stepped.trace_was_set = (context->EFlags & kTraceFlag) != 0;
    t_stepped.masked |= raised;
    t_stepped.active = true;
    context->EFlags |= kTraceFlag;
}

LONG WINAPI on_vectored(EXCEPTION_POINTERS *pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP || !t_stepped.active)
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT *context = pointers->ContextRecord;
    if (uint32_t *mxcsr = mxcsr_of(context)) *mxcsr &= ~(t_stepped.masked << kSseMaskShift);
    if (!t_stepped.trace_was_set) context->EFlags &= ~kTraceFlag;
    t_stepped = SteppedTrap{0, false, false};
    return EXCEPTION_CONTINUE_EXECUTION;
}

// A stack overflow leaves the filter only what the thread's stack
// guarantee gives, which Wine does not honour and which closing every unit
// can outgrow: the filter runs on a fiber of its own stack instead, made
// when the filter is installed, in the same thread (its thread-local state
// and the locks it holds stay its own). One overflow at a time uses it.
struct OverflowFiber {
    void *fiber;
    void *back;  // the fiber of the overflowed thread
    ExceptionFilter filter;
    ExceptionRecord *record;
    void *context;
    int32_t verdict;
};
OverflowFiber g_overflow = {};
volatile LONG g_overflow_busy = 0;
constexpr SIZE_T kOverflowStackCommit = 64 * 1024, kOverflowStackReserve = 256 * 1024;

void WINAPI overflow_fiber_main(void *) {
    for (;;) {
        g_overflow.verdict = g_overflow.filter(g_overflow.record, g_overflow.context);
        SwitchToFiber(g_overflow.back);
    }
}

int32_t run_filter(ExceptionFilter filter, ExceptionRecord *record, CONTEXT *context, DWORD os_code) {
    if (os_code != EXCEPTION_STACK_OVERFLOW || g_overflow.fiber == nullptr ||
        InterlockedExchange(&g_overflow_busy, 1) != 0)
        return filter(record, context);
    // (A thread that is a fiber of the program's already keeps its stack.)
    void *back = ConvertThreadToFiber(nullptr);
    if (back == nullptr) {
        InterlockedExchange(&g_overflow_busy, 0);
        return filter(record, context);
    }
    g_overflow.back = back;
    g_overflow.filter = filter;
    g_overflow.record = record;
    g_overflow.context = context;
    SwitchToFiber(g_overflow.fiber);
    const int32_t verdict = g_overflow.verdict;
    ConvertFiberToThread();
    InterlockedExchange(&g_overflow_busy, 0);
    return verdict;
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

// Left to the program: the C run-time library's own filter, which was in
// place before the library's, delivers the signal to the program's handler.
// It knows the x87 codes, so an SSE trap goes to it under the code of the
// exception it raised; a trap resumed after the handler returns is stepped
// over as the library's own are. What that filter does not take ends the
// process with the exception code, without the system's crash report.
LONG pass_on(EXCEPTION_POINTERS *pointers) {
    EXCEPTION_RECORD record = *pointers->ExceptionRecord;
    const DWORD os_code = record.ExceptionCode;
    if (is_sse_code(os_code)) {
        record.ExceptionCode = sse_code(pointers->ContextRecord);
        record.NumberParameters = 0;
    }
    EXCEPTION_POINTERS passed = {&record, pointers->ContextRecord};
    const LONG verdict = g_previous_filter(&passed);
    if (verdict != EXCEPTION_CONTINUE_EXECUTION) return EXCEPTION_EXECUTE_HANDLER;
    if (is_sse_code(os_code)) step_over_sse_trap(pointers->ContextRecord);
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS *pointers) {
    EXCEPTION_RECORD *os_record = pointers->ExceptionRecord;
    CONTEXT *context = pointers->ContextRecord;
    const DWORD os_code = os_record->ExceptionCode;
    // The breakpoint of raise_debug_exception ends the process as the
    // system would, without the filter.
    if (os_code == EXCEPTION_BREAKPOINT && InterlockedExchange(&g_debug_exception_sent, 0) != 0)
        return EXCEPTION_EXECUTE_HANDLER;
    ExceptionRecord record;
    memcpy(&record, os_record, sizeof record);
    // The parameter of a "multiple traps" record belongs to that record:
    // the exception it is translated to has none, as the x87 traps have.
    if (is_sse_code(os_code)) {
        record.code = sse_code(context);
        record.parameter_count = 0;
        record.parameters[0] = 0;
    }
    ExceptionFilter filter = g_filter;
    CurrentException saved = t_current;
    t_current = CurrentException{context, os_code};
    int32_t verdict = filter != nullptr ? run_filter(filter, &record, context, os_code) : kExceptionContinueSearch;
    t_current = saved;
    if (verdict == kExceptionContinueExecution) {
        if (is_sse_code(os_code)) {
            step_over_sse_trap(context);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        if (is_float_code(os_code)) {
            clear_x87_flags(context);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        // A breakpoint resumes after its instruction, and an INTO trap is
        // past its instruction already; any other fault would only happen
        // again.
        if (os_code == EXCEPTION_BREAKPOINT) {
            if (*reinterpret_cast<const unsigned char *>(context->Eip) == 0xCC) ++context->Eip;
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        if (os_code == EXCEPTION_INT_OVERFLOW) return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (verdict == kExceptionContinueSearch && g_previous_filter != nullptr) return pass_on(pointers);
    // Not handled: the process ends with the exception code as its exit
    // code, without the system's crash report.
    return EXCEPTION_EXECUTE_HANDLER;
}

BOOL WINAPI on_console(DWORD event) {
    ConsoleHandler handler = g_console;
    if ((event > kConsoleClose && event != kConsoleShutdown) || handler == nullptr) return FALSE;
    return handler(event) ? TRUE : FALSE;
}

// Room on the stack for the filter after a stack overflow.
void reserve_stack_for_filter() {
    ULONG size = kStackReserve;
    SetThreadStackGuarantee(&size);
}

}  // namespace

uint32_t set_error_mode(uint32_t mode) { return SetErrorMode(mode); }

void install_exception_filter(ExceptionFilter filter) {
    g_filter = filter;
    reserve_stack_for_filter();
    if (g_overflow.fiber == nullptr)
        g_overflow.fiber = CreateFiberEx(kOverflowStackCommit, kOverflowStackReserve, 0, overflow_fiber_main, nullptr);
    static volatile LONG vectored = 0;
    if (InterlockedExchange(&vectored, 1) == 0) AddVectoredExceptionHandler(1, on_vectored);
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(on_unhandled);
    if (previous != on_unhandled) g_previous_filter = previous;
}

void prepare_thread_for_exceptions() { reserve_stack_for_filter(); }

void install_console_handler(ConsoleHandler handler) {
    g_console = handler;
    static volatile LONG installed = 0;
    if (InterlockedExchange(&installed, 1) == 0) SetConsoleCtrlHandler(on_console, TRUE);
}

bool program_handles_signal(ProgramSignal which) {
    int sig = which == ProgramSignal::Interrupt      ? SIGINT
              : which == ProgramSignal::Break        ? SIGBREAK
              : which == ProgramSignal::Segmentation ? SIGSEGV
              : which == ProgramSignal::Illegal      ? SIGILL
                                                     : SIGFPE;
    // The C library has no query: the handler is read by setting the
    // default and put back at once.
    void (*current)(int) = signal(sig, SIG_DFL);
    if (current == SIG_ERR) return false;
    signal(sig, current);
    return current != SIG_DFL && current != SIG_IGN;
}

void raise_exception(uint32_t code, uint32_t flags, uint32_t parameter_count, const uintptr_t *parameters) {
    const auto address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (detail::offer_raised_exception(g_filter, code, flags, parameter_count, parameters, address, &code)) return;
    // Unhandled: the process ends with the exception code as its exit code.
    stderr_flush();
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

}  // namespace tvkrmd::platform

namespace tvkrmd::platform {

void raise_debug_exception(uint32_t) {
    // An attached debugger, or a handler of the program's, gets the
    // breakpoint; without either the process ends with its code, as the
    // system would end it, but without starting the system's crash reporter
    // (the library's filter does not see it).
    if (IsDebuggerPresent()) {
        RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
        return;
    }
    if (g_filter != nullptr) {
        InterlockedExchange(&g_debug_exception_sent, 1);
        RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
        InterlockedExchange(&g_debug_exception_sent, 0);
        return;
    }
    stderr_flush();
    TerminateProcess(GetCurrentProcess(), EXCEPTION_BREAKPOINT);
}

bool fp_context_error_opcode(const void *context, uint8_t opcode[2]) {
    const auto *c = static_cast<const CONTEXT *>(context);
    if (c == nullptr) return false;
    // Only the context of an x87 trap the filter is looking at has one.
    if (c != t_current.context || !is_float_code(t_current.code) || is_sse_code(t_current.code)) return false;
    // The unit keeps the last opcode that raised an unmasked exception as
    // the low 11 bits of the high half of its error selector; the first
    // byte is always D8..DF.
    uint32_t fop = (c->FloatSave.ErrorSelector >> 16) & 0x7FF;
    if (fop != 0) {
        opcode[0] = static_cast<uint8_t>(0xD8 | ((fop >> 8) & 7));
        opcode[1] = static_cast<uint8_t>(fop & 0xFF);
        return true;
    }
    // Not saved there: the instruction at the error offset, after its
    // prefixes.
    const auto *code = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(c->FloatSave.ErrorOffset));
    if (code == nullptr || IsBadReadPtr(code, 8)) return false;
    for (int i = 0; i < 6; ++i, ++code) {
        const uint8_t b = *code;
        if (b == 0x9B || b == 0x66 || b == 0x67 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x26 || b == 0x64 ||
            b == 0x65 || b == 0xF2 || b == 0xF3)
            continue;
        if ((b & 0xF8) != 0xD8) return false;
        opcode[0] = b;
        opcode[1] = code[1];
        return true;
    }
    return false;
}

void fp_context_zero_top(void *context) {
    auto *c = static_cast<CONTEXT *>(context);
    if (c == nullptr) return;
    // The save areas hold the registers from the top of the stack.
    memset(c->FloatSave.RegisterArea, 0, 10);
    c->FloatSave.StatusWord &= ~0x30u;  // underflow and precision
    if (has_extended(c)) {
        memset(c->ExtendedRegisters + kFxSt0Offset, 0, 10);
        auto *status = reinterpret_cast<uint16_t *>(c->ExtendedRegisters + kFxStatusOffset);
        *status = static_cast<uint16_t>(*status & ~0x30u);
    }
}

}  // namespace tvkrmd::platform
