// Hardware exceptions and console events. Structured exceptions that no
// frame of the program handles reach the process's unhandled-exception
// filter, which hands their records to the library's filter; console
// events come from the console control handler list.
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

// Resuming after a floating-point trap: the flags that caused it are
// cleared in the interrupted context and, for an SSE trap, the raised
// exceptions are masked there, so that the re-executed instruction delivers
// the masked result instead of trapping again.
void quiet_fp_context(CONTEXT *context) {
    context->FloatSave.StatusWord &= ~0x80BFu;  // flags, summary and busy bits
    if (uint32_t *mxcsr = mxcsr_of(context)) {
        uint32_t raised = *mxcsr & 0x3F;
        *mxcsr = (*mxcsr & ~0x3Fu) | (raised << 7);
    }
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS *pointers) {
    EXCEPTION_RECORD *os_record = pointers->ExceptionRecord;
    CONTEXT *context = pointers->ContextRecord;
    ExceptionRecord record;
    memcpy(&record, os_record, sizeof record);
    // The parameter of a "multiple traps" record belongs to that record:
    // the exception it is translated to has none, as the x87 traps have.
    if (record.code == kFloatMultipleFaults || record.code == kFloatMultipleTraps) {
        record.code = sse_code(context);
        record.parameter_count = 0;
        record.parameters[0] = 0;
    }
    ExceptionFilter filter = g_filter;
    int32_t verdict = filter != nullptr ? filter(&record, context) : kExceptionContinueSearch;
    if (verdict == kExceptionContinueExecution) {
        if (is_float_code(os_record->ExceptionCode)) {
            quiet_fp_context(context);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        // A breakpoint resumes after its instruction; any other fault would
        // only happen again.
        if (os_record->ExceptionCode == EXCEPTION_BREAKPOINT) {
            if (*reinterpret_cast<const unsigned char *>(context->Eip) == 0xCC) ++context->Eip;
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    // Not handled: the process ends with the exception code as its exit
    // code, without the system's crash report.
    return EXCEPTION_EXECUTE_HANDLER;
}

BOOL WINAPI on_console(DWORD event) {
    ConsoleHandler handler = g_console;
    if (event > kConsoleClose || handler == nullptr) return FALSE;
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
    SetUnhandledExceptionFilter(on_unhandled);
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
    // Unhandled: the process ends with the exception code as its exit code.
    stderr_flush();
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

}  // namespace tvkrmd::platform

namespace tvkrmd::platform {

void raise_debug_exception(uint32_t) {
    // An attached debugger, or a filter, gets the breakpoint; without either
    // the process ends with its code, as the system would end it, but
    // without starting the system's crash reporter.
    if (IsDebuggerPresent() || g_filter != nullptr) {
        RaiseException(EXCEPTION_BREAKPOINT, 0, 0, nullptr);
        return;
    }
    stderr_flush();
    TerminateProcess(GetCurrentProcess(), EXCEPTION_BREAKPOINT);
}

}  // namespace tvkrmd::platform
