// The math error record and the reporting of mathematics errors, shared by
// the named mathematics entries and the intrinsic entry families.
//
// Each thread has its own record: the operation that is running (its code,
// 0 when none), its operand kind, its arguments and, once one happened, the
// error type. An entry sets its operation for as long as it runs (an
// OperationScope); the exception filter asks operation_active() to tell
// whether a floating-point exception arose inside a library operation.
#pragma once
#include <cstdint>

#include "forrtl/status.hpp"

namespace tvkrmd::math {

// Operation codes (the names in comments are the ones a report shows for
// the codes that carry their own; the others show the C function's name).
enum Operation : int32_t {
    kOpNone = 0,
    kOpNint = 2,      // "nint" (ANINT, NINT)
    kOpSign = 3,      // "sign"
    kOpDim = 4,       // "dim"
    kOpCotan = 6,     // "cotan", reported with the prefix "COTAN: "
    kOpCabs = 10,     // "cabs"
    kOpCdiv = 11,     // complex division
    kOpCcos = 12,     // "ccos"
    kOpCsin = 13,     // "csin"
    kOpCexp = 14,     // "cexp"
    kOpClog = 15,     // "clog"
    kOpCsqrt = 16,    // "csqrt"
    kOpCpow = 17,     // "cpow"
    kOpCos = 21, kOpSin = 22, kOpTan = 23, kOpSqrt = 24, kOpLog = 25, kOpLog10 = 26, kOpAcos = 27,
    kOpCosh = 28, kOpAsin = 29, kOpSinh = 30, kOpAtan = 31, kOpAtan2 = 32, kOpTanh = 33, kOpExp = 34,
    kOpAmod = 35,
    kOpPower = 36,    // "**" (real power)
};

// Operand kinds.
enum OperandKind : int32_t { kKindNone = 0, kKindSingle = 1, kKindDouble = 2, kKindComplex = 4 };

// Error types of a mathematics operation (the C library's matherr types).
enum MathError : int32_t {
    kMathOk = 0,
    kMathDomain = 1,     // argument outside the function's domain
    kMathSing = 2,       // argument at a singularity (a pole)
    kMathOverflow = 3,   // result too large for its type
    kMathUnderflow = 4,  // result too small for its type (denormal or zero)
    kMathTloss = 5,      // total loss of significance (no digit of the result is meaningful)
    kMathPloss = 6,      // partial loss of significance
};

inline constexpr int kMathNameLimit = 8;
inline constexpr int kMathSavedArgs = 4;

struct MathErrorRecord {
    int32_t operation;    // Operation, kOpNone when no library operation runs
    int32_t kind;         // OperandKind
    int32_t nargs;        // arguments saved in args
    int32_t error_type;   // MathError of the last error, kMathOk
    double args[kMathSavedArgs];
    double result;        // the value the failing call returned
    char name[kMathNameLimit + 1];  // the operation's name in reports, NUL-terminated
    int32_t name_length;
};

#if defined(__ELF__)
#define TVKRMD_MATH_TLS __attribute__((tls_model("initial-exec")))
#else
#define TVKRMD_MATH_TLS
#endif

// The calling thread's record (static storage, zero at thread start).
extern thread_local constinit MathErrorRecord t_math_record TVKRMD_MATH_TLS;

inline bool operation_active() { return t_math_record.operation != kOpNone; }

// Sets the thread's operation for the lifetime of the scope and clears it
// at the end. Operations do not nest: an entry that builds on other
// computations runs them under its own operation.
struct OperationScope {
    explicit OperationScope(int32_t operation) { t_math_record.operation = operation; }
    ~OperationScope() { t_math_record.operation = kOpNone; }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;
};

// Saves the operand kind and the arguments of a checked operation.
void save_arguments(int32_t kind, int32_t nargs, const double *args);

// Whether an error of this type ends the program (see docs/math-errors.md):
// DOMAIN, SING, OVERFLOW and TLOSS do; UNDERFLOW and PLOSS leave the
// program running with the result the function gave.
constexpr bool error_ends_program(int32_t type) {
    return type == kMathDomain || type == kMathSing || type == kMathOverflow || type == kMathTloss;
}

// Reports an error of the running operation: records the type and the
// result, composes "<name>: <TYPE> error" (the name from the operation, or
// `c_name`, the C function's name, for operations without a name of their
// own) and, when the type ends the program, hands the text to _FF_puterr
// with number 6200 + type and the MATH class, which does not return. The
// other types only stay in the record. `c_name` may be null.
void report_math_error(int32_t type, const char *c_name, double result);

// The text of a report into `out` (at least 32 bytes), for the tests and
// for report_math_error: "sign: DOMAIN error", "COTAN: DOMAIN error".
int compose_math_message(int32_t operation, const char *c_name, int32_t type, char *out, int size);

// Raises a catalog error of the mathematics routines (a status between 540
// and 759) through _FF_error; `args` message arguments follow.
void raise_math_status(status_t status);

}  // namespace tvkrmd::math
