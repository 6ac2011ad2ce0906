// The per-thread math error record and the reports of mathematics errors.
#include "math/math_record.hpp"

#include <cstring>

#include "tvkrmd/errors.h"

namespace tvkrmd::math {

// Filled in stages: OperationScope sets the operation, save_arguments the kind and arguments,
// report_math_error the type, result and name.
thread_local constinit MathErrorRecord t_math_record TVKRMD_MATH_TLS = {};

namespace {

struct OwnName {
    int32_t operation;
    const char *name;
};
// The operations that carry their own name in reports.
constexpr OwnName kOwnNames[] = {
    {kOpNint, "nint"}, {kOpSign, "sign"},  {kOpDim, "dim"},   {kOpCotan, "cotan"}, {kOpCabs, "cabs"},
    {kOpCcos, "ccos"}, {kOpCsin, "csin"},  {kOpCexp, "cexp"}, {kOpClog, "clog"},   {kOpCsqrt, "csqrt"},
    {kOpCpow, "cpow"}, {kOpPower, "**"},
};

// The C functions whose report name differs from their own.
struct Rename {
    const char *c_name;
    const char *shown;
};
constexpr Rename kRenames[] = {{"pow", "**"}, {"fmod", "mod"}};

// Indexed by MathError value, so the order must follow that enum; entry 0 stands for kMathOk.
constexpr const char *kTypeWords[] = {"", "DOMAIN", "SING", "OVERFLOW", "UNDERFLOW", "TLOSS", "PLOSS"};

const char *operation_name(int32_t operation, const char *c_name) {
    // An operation's own name wins over c_name; kOpAmod has none, so "fmod" falls through to
    // kRenames and shows as "mod".
    for (const auto &own : kOwnNames)
        if (own.operation == operation) return own.name;
    if (c_name == nullptr) return "";
    for (const auto &r : kRenames)
        if (std::strcmp(r.c_name, c_name) == 0) return r.shown;
    return c_name;
}

// The hook a user handler would take an error through; the library's own
// declines every error, so each one is reported.
bool user_math_handler(const MathErrorRecord &) { return false; }

// Successive calls continue at *length; stopping at size - 1 keeps room for the terminator, so
// size must be at least 1.
void append(char *out, int size, int *length, const char *text, int limit) {
    for (int i = 0; text[i] != '\0' && i < limit && *length < size - 1; ++i) out[(*length)++] = text[i];
    out[*length] = '\0';
}

}  // namespace

void save_arguments(int32_t kind, int32_t nargs, const double *args) {
    MathErrorRecord &r = t_math_record;
    r.kind = kind;
    // Arguments beyond kMathSavedArgs are dropped, which keeps the copy inside args.
    r.nargs = nargs < kMathSavedArgs ? nargs : kMathSavedArgs;
    for (int i = 0; i < r.nargs; ++i) r.args[i] = args[i];
}

// The longest text is 8 + 2 + 9 + 6 = 25 characters (an eight-character name with UNDERFLOW), plus
// the NUL.
int compose_math_message(int32_t operation, const char *c_name, int32_t type, char *out, int size) {
    int length = 0;
    out[0] = '\0';
    if (operation == kOpCotan) {
        append(out, size, &length, "COTAN: ", 16);
    } else {
        append(out, size, &length, operation_name(operation, c_name), kMathNameLimit);
        append(out, size, &length, ": ", 2);
    }
    append(out, size, &length, type >= 1 && type <= 6 ? kTypeWords[type] : "", 16);
    append(out, size, &length, " error", 6);
    return length;
}

void report_math_error(int32_t type, const char *c_name, double result) {
    MathErrorRecord &r = t_math_record;
    // Stored before the early return below, so an UNDERFLOW or PLOSS can still be read from the
    // record.
    r.error_type = type;
    r.result = result;
    const char *name = operation_name(r.operation, c_name);
    int n = 0;
    while (name[n] != '\0' && n < kMathNameLimit) {
        r.name[n] = name[n];
        ++n;
    }
    r.name[n] = '\0';
    r.name_length = n;
    if (!error_ends_program(type) || user_math_handler(r)) return;
    char text[48];
    compose_math_message(r.operation, c_name, type, text, int(sizeof text));
    // Cleared only after the text is composed, which needs the operation, and before _FF_puterr,
    // which does not return and so would leave operation_active() true.
    r.operation = kOpNone;
    _FF_puterr(6200 + type, text, 15);
}

// _FF_error takes the number relative to 540: catalog error 718 is passed as 178.
void raise_math_status(status_t status) { _FF_error(int32_t(fortran_number(status)) - 540, 16); }

}  // namespace tvkrmd::math
