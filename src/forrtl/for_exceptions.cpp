// Hardware exceptions and floating-point traps: the exception filter
// (for__nt_signal_handler) with its code tables, the floating-point mode
// word and the control word loaded from it, the trap counters and their
// end-of-run report, the software trap for_raise_gentrap and the start-up
// check of the divider. Every message goes out through the error signal;
// this file only decides which status to signal and how execution goes on.
#include <atomic>
#include <cstring>

#include "forrtl/diags.hpp"
#include "forrtl/exceptions.hpp"
#include "forrtl/startup.hpp"
#include "forrtl/termination.hpp"
#include "math/math_record.hpp"
#include "tvkrmd/exceptions.h"

namespace tvkrmd::rtl {
namespace {

namespace pf = platform;
using pf::ProgramSignal;

constexpr uint32_t kModeTrapBits = 0xF;
constexpr uint32_t kModeCountUnderflow = TVKRMD_FPE_COUNT_UNDERFLOW;
constexpr uint32_t kModeAbsorbUnderflow = TVKRMD_FPE_ABSORB_UNDERFLOW;
constexpr uint32_t kModeEnableUnderflow = TVKRMD_FPE_ABSORB_UNDERFLOW | TVKRMD_FPE_COUNT_UNDERFLOW |
                                          TVKRMD_FPE_TRAP_UNDERFLOW;
// Underflows reported one by one under counting; later ones only count.
constexpr int32_t kUnderflowsReported = 2;

constexpr uint32_t kGentrapException = 0xC00000AAu;
constexpr uint32_t kCodeUnderflow = 147;
constexpr uint32_t kCodeGentrap = 170;

enum Counter { kUnderflowCount, kOverflowCount, kZeroDivideCount, kInvalidCount, kCounters };

constinit std::atomic<uint32_t> g_mode{0};
constinit std::atomic<int32_t> g_counts[kCounters] = {};
constinit std::atomic<int32_t> g_counts_reported{0};

// ------------------------------------------------------------ code tables --

enum class Check { None, Segmentation, Illegal, FloatingPoint };
enum class Rule { Report, ReportAndResume, Underflow, Gentrap };

struct ExceptionEntry {
    uint16_t code;  // the low 16 bits of the exception code
    Check check;    // the signal a program's own handler would take it as
    Rule rule;
    status_t status;
};

constexpr ExceptionEntry kExceptions[] = {
    {2, Check::None, Rule::Report, kStatusDatatypeMisalignment},
    {3, Check::None, Rule::Report, kStatusBreakpoint},
    {4, Check::None, Rule::Report, kStatusSingleStep},
    {5, Check::Segmentation, Rule::Report, kStatusAccessViolation},
    {6, Check::None, Rule::Report, kStatusInPageError},
    {29, Check::Illegal, Rule::Report, kStatusIllegalInstruction},
    {37, Check::None, Rule::Report, kStatusNoncontinuable},
    {38, Check::None, Rule::Report, kStatusInvalidDisposition},
    {140, Check::None, Rule::Report, kStatusArrayBoundsExceeded},
    {141, Check::FloatingPoint, Rule::Report, kStatusDenormalOperand},
    {142, Check::FloatingPoint, Rule::Report, kStatusFloatingZeroDivide},
    {143, Check::FloatingPoint, Rule::ReportAndResume, kStatusFloatingInexact},
    {144, Check::FloatingPoint, Rule::Report, kStatusFloatingInvalid},
    {145, Check::FloatingPoint, Rule::Report, kStatusFloatingOverflow},
    {146, Check::None, Rule::Report, kStatusFloatingStackCheck},
    {kCodeUnderflow, Check::FloatingPoint, Rule::Underflow, kStatusFloatingUnderflow},
    {148, Check::None, Rule::Report, kStatusIntegerZeroDivideException},
    {149, Check::None, Rule::Report, kStatusIntegerOverflowException},
    {150, Check::None, Rule::Report, kStatusPrivilegedInstruction},
    {kCodeGentrap, Check::None, Rule::Gentrap, kSuccess},
    {253, Check::None, Rule::Report, kStatusStackOverflow},
};

struct GentrapEntry {
    int32_t code;
    bool floating;  // taken as SIGFPE by a program's own handler
    status_t status;
};

constexpr GentrapEntry kGentraps[] = {
    {-1, false, kStatusIntegerOverflow},      {-2, false, kStatusIntegerZeroDivide},
    {-3, true, kStatusFloatingOverflow},      {-4, true, kStatusFloatingZeroDivide},
    {-5, true, kStatusFloatingUnderflow},     {-6, true, kStatusFloatingInvalid},
    {-7, true, kStatusFloatingInexact},       {-8, false, kStatusDecimalOverflow},
    {-9, false, kStatusDecimalZeroDivide},    {-10, false, kStatusDecimalInvalid},
    {-11, false, kStatusReservedOperand},     {-12, false, kStatusAssertionError},
    {-13, false, kStatusNullPointerError},    {-14, false, kStatusStackOverflowTrap},
    {-15, false, kStatusStringLengthError},   {-16, false, kStatusSubstringError},
    {-17, false, kStatusRangeError},          {-18, false, kStatusIndexOutOfBounds},
};
// -19 .. -25: "array index out of bounds for index 1" .. "... 7".
constexpr int32_t kFirstIndexTrap = -19, kLastIndexTrap = -25;

const ExceptionEntry *find_exception(uint32_t code) {
    for (const auto &e : kExceptions)
        if (e.code == code) return &e;
    return nullptr;
}

// The floating-point exceptions that a mathematics operation lets pass.
// Underflow keeps its own rule; no other fault can be resumed without
// running into it again.
bool is_floating_exception(uint32_t code) { return code >= 141 && code <= 146; }

bool program_takes(Check check) {
    switch (check) {
        case Check::Segmentation: return pf::program_handles_signal(ProgramSignal::Segmentation);
        case Check::Illegal: return pf::program_handles_signal(ProgramSignal::Illegal);
        case Check::FloatingPoint: return pf::program_handles_signal(ProgramSignal::FloatingPoint);
        case Check::None: return false;
    }
    return false;
}

// ------------------------------------------------- saved exception area --

constexpr size_t kSavedRecordWords = 20, kSavedContextWords = 51;

void save_exception(const pf::ExceptionRecord *record, const void *context) {
    SavedExceptionArea *area = saved_exception_area();
    if (area == nullptr) return;
    static_assert(sizeof(pf::ExceptionRecord) >= kSavedRecordWords * sizeof(uint32_t));
    std::memcpy(area->record, record, kSavedRecordWords * sizeof(uint32_t));
    if (context != nullptr) std::memcpy(area->context, context, kSavedContextWords * sizeof(uint32_t));
}

void clear_saved_area() {
    SavedExceptionArea *area = saved_exception_area();
    if (area == nullptr) return;
    std::memset(area->record, 0, kSavedRecordWords * sizeof(uint32_t));
    std::memset(area->context, 0, kSavedContextWords * sizeof(uint32_t));
    *area->flag = 0;
}

void set_saved_flag() {
    SavedExceptionArea *area = saved_exception_area();
    if (area != nullptr) *area->flag = 1;
}

// ----------------------------------------------------------------- rules --

// Reports a status of the tables; a floating-point error the program may go
// on after also marks the saved area.
FilterOutcome report(status_t status, Check check) {
    if (check == Check::FloatingPoint && severity_of(status) == 2) set_saved_flag();
    for__signal_error(status, 0);
    clear_saved_area();
    return {pf::kExceptionExecuteHandler, status};
}

bool faulted_at_fscale(const void *context) {
    uint8_t opcode[2];
    return pf::fp_context_error_opcode(context, opcode) && opcode[0] == 0xD9 && opcode[1] == 0xFD;
}

FilterOutcome underflow(void *frame, void *context) {
    const uint32_t mode = g_mode.load(std::memory_order_relaxed);
    if (!(mode & kModeAbsorbUnderflow)) {
        g_counts[kUnderflowCount].fetch_add(1, std::memory_order_relaxed);
        return report(kStatusFloatingUnderflow, Check::FloatingPoint);
    }
    if (mode & kModeCountUnderflow) {
        int32_t count = g_counts[kUnderflowCount].fetch_add(1, std::memory_order_relaxed) + 1;
        if (count <= kUnderflowsReported) for__signal_error(kStatusFloatingUnderflow, 0);
    }
    // Absorbed: an underflow at FSCALE leaves a zero result on the stack;
    // any other instruction resumes with its masked result. A frame of the
    // compiled program's takes the result in its own 16-byte area at 64.
    const bool fscale = faulted_at_fscale(context);
    if (frame == nullptr) {
        if (fscale) pf::fp_context_zero_top(context);
        return {pf::kExceptionContinueExecution, kSuccess};
    }
    if (fscale) {
        clear_saved_area();
        return {pf::kExceptionContinueSearch, kSuccess};
    }
    std::memset(static_cast<char *>(frame) + 64, 0, 16);
    return {pf::kExceptionContinueExecution, kSuccess};
}

FilterOutcome gentrap(const pf::ExceptionRecord *record) {
    const int32_t code = record->parameter_count > 0 ? int32_t(record->parameters[0]) : 0;
    for (const auto &g : kGentraps) {
        if (g.code != code) continue;
        Check check = g.floating ? Check::FloatingPoint : Check::None;
        if (program_takes(check)) return {pf::kExceptionContinueSearch, kSuccess};
        return report(g.status, check);
    }
    status_t status = kStatusGentrapCode;
    if (code <= kFirstIndexTrap && code >= kLastIndexTrap) {
        status = kStatusIndexOutOfBoundsFor;
        for__signal_error(status, 1, int(kFirstIndexTrap - code + 1));
    } else {
        // The code as the original's 32-bit long shows it.
        for__signal_error(status, 2, (unsigned long)uint32_t(code), (long)code);
    }
    clear_saved_area();
    return {pf::kExceptionExecuteHandler, status};
}

// The library's stand-in for the compiled main program's handler: a report
// that the program may go on after ends it here, as the handler would, with
// every unit closed and the status as exit code.
int32_t library_filter(const pf::ExceptionRecord *record, void *context) {
    FilterOutcome outcome = filter_exception(nullptr, record, context);
    if (outcome.verdict == pf::kExceptionExecuteHandler) end_program(process_exit_code(outcome.status));
    return outcome.verdict;
}

void store_mode_control_word(uint32_t mode) {
    // Traps inverted from the mode's four trap bits; inexact always masked;
    // the denormal-operand exception stays masked (unmasked, every denormal
    // operand of an ordinary computation would trap). Denormals flush to
    // zero when underflows are absorbed without counting.
    uint32_t value = 31u - 2u * (mode & kModeTrapBits);
    if ((mode & kModeAbsorbUnderflow) && !(mode & kModeCountUnderflow)) value |= pf::kFpFlushDenormals;
    pf::control_fp(value, (pf::kFpExceptionMask & ~pf::kFpDenormal) | pf::kFpFlushDenormals);
}

}  // namespace

FilterOutcome filter_exception(void *frame, const pf::ExceptionRecord *record, void *context) {
    if (env_switch_is_true(pf::environment_value("FOR_IGNORE_EXCEPTIONS")))
        return {pf::kExceptionContinueSearch, kSuccess};
    const uint32_t code = record->code & 0xFFFFu;
    // The mathematics operation in progress handles its own floating-point
    // exceptions; an access violation inside it is still reported.
    if (math::operation_active() && code != kCodeUnderflow && is_floating_exception(code))
        return {pf::kExceptionContinueExecution, kSuccess};
    save_exception(record, context);
    const ExceptionEntry *entry = find_exception(code);
    if (entry == nullptr) {
        for__signal_error(kStatusExceptionCode, 2, (unsigned long)code, (long)code);
        clear_saved_area();
        return {pf::kExceptionExecuteHandler, kStatusExceptionCode};
    }
    if (program_takes(entry->check)) return {pf::kExceptionContinueSearch, kSuccess};
    switch (entry->rule) {
        case Rule::Report: return report(entry->status, entry->check);
        case Rule::ReportAndResume:
            report(entry->status, entry->check);
            return {pf::kExceptionContinueExecution, kSuccess};
        case Rule::Underflow: return underflow(frame, context);
        case Rule::Gentrap: return gentrap(record);
    }
    return {pf::kExceptionContinueSearch, kSuccess};
}

void install_exception_handling() { pf::install_exception_filter(library_filter); }

void load_fp_control_word() { store_mode_control_word(g_mode.load(std::memory_order_relaxed)); }

void report_trap_counts() {
    struct Report {
        uint32_t mode_bit;
        Counter counter;
        status_t status;
    };
    static constexpr Report kReports[] = {
        {TVKRMD_FPE_COUNT_UNDERFLOW, kUnderflowCount, kStatusUnderflowTraps},
        {TVKRMD_FPE_REPORT_OVERFLOW, kOverflowCount, kStatusOverflowTraps},
        {TVKRMD_FPE_REPORT_ZERODIVIDE, kZeroDivideCount, kStatusZeroDivideTraps},
        {TVKRMD_FPE_REPORT_INVALID, kInvalidCount, kStatusInvalidTraps},
    };
    // Termination is entered once more at unload after EXIT or STOP: the
    // counts are reported the first time only.
    if (g_counts_reported.exchange(1, std::memory_order_acq_rel) != 0) return;
    const uint32_t mode = g_mode.load(std::memory_order_relaxed);
    for (const auto &r : kReports) {
        int32_t count = g_counts[r.counter].load(std::memory_order_relaxed);
        if ((mode & r.mode_bit) && count != 0) for__signal_error(r.status, 1, count);
    }
}

void check_divider_remainder(double remainder) {
    if (remainder == 0.0) return;
    if (env_switch_is_true(pf::environment_value("FOR_RUN_FLAWED_PENTIUM"))) return;
    for__signal_error(kStatusFlawedPentium, 0);
}

}  // namespace tvkrmd::rtl

using namespace tvkrmd;
using namespace tvkrmd::rtl;

TVKRMD_API int32_t for__nt_signal_handler(void *frame, const tvkrmd_exception_pointers *pointers) {
    if (pointers == nullptr || pointers->record == nullptr) return platform::kExceptionContinueSearch;
    return filter_exception(frame, static_cast<const platform::ExceptionRecord *>(pointers->record),
                            pointers->context)
        .verdict;
}

TVKRMD_API uint32_t for_set_fpe_(const uint32_t *mode) {
    const uint32_t value = mode != nullptr ? *mode : 0u;
    const uint32_t previous = g_mode.exchange(value, std::memory_order_acq_rel);
    store_mode_control_word(value);
    return previous;
}

TVKRMD_API uint32_t for_get_fpe_(void) { return g_mode.load(std::memory_order_acquire); }

TVKRMD_API void for_enable_underflow(void) { g_mode.fetch_or(kModeEnableUnderflow, std::memory_order_acq_rel); }

TVKRMD_API void for_get_fpe_counts_(int32_t n, int32_t *counts) {
    if (counts == nullptr) return;
    for (int32_t i = 0; i < n && i < kCounters; ++i) counts[i] = g_counts[i].load(std::memory_order_relaxed);
}

TVKRMD_API void for_raise_gentrap(int32_t code) {
    const uintptr_t parameter = uintptr_t(intptr_t(code));
    platform::raise_exception(kGentrapException, platform::kExceptionNoncontinuable, 1, &parameter);
}

TVKRMD_API void for_check_flawed_pentium(void) {
    // The operands that showed the flaw of the early dividers: a correct
    // divider leaves no remainder.
    volatile double x = 4195835.0, y = 3145727.0;
    check_divider_remainder(x - (x / y) * y);
}
