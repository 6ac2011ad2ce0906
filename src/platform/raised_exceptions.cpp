// Software exceptions on both backends: the record of a raised exception
// and its offer to the library's filter. How an unhandled one ends the
// process is the backend's (raise_exception in its exceptions.cpp).
#include <cstring>

#include "platform/backend.hpp"

namespace tvkrmd::platform {

bool detail::offer_raised_exception(ExceptionFilter filter, uint32_t code, uint32_t flags, uint32_t parameter_count,
                                    const uintptr_t *parameters, uintptr_t address, uint32_t *end_code) {
    ExceptionRecord record;
    memset(&record, 0, sizeof record);
    record.code = code;
    record.flags = flags;
    record.address = address;
    record.parameter_count = parameter_count > 15 ? 15 : parameter_count;
    for (uint32_t i = 0; i < record.parameter_count; ++i) record.parameters[i] = parameters[i];
    int32_t verdict = filter != nullptr ? filter(&record, nullptr) : kExceptionContinueSearch;
    if (verdict == kExceptionContinueExecution && !(flags & kExceptionNoncontinuable)) return true;
    *end_code = code;
    if (verdict == kExceptionContinueExecution && filter != nullptr) {
        // Resuming a non-continuable exception is itself an exception.
        ExceptionRecord nested;
        memset(&nested, 0, sizeof nested);
        nested.code = kExceptionNoncontinuableException;
        nested.flags = kExceptionNoncontinuable;
        nested.nested = &record;
        nested.address = record.address;
        filter(&nested, nullptr);
        *end_code = kExceptionNoncontinuableException;
    }
    return false;
}

}  // namespace tvkrmd::platform
