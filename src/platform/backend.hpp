// Between the two backends (posix/, win32/) and the backend-neutral sources
// of the platform layer (src/platform/*.cpp), which hold the logic that is
// the same on both: what the neutral sources give a backend, and the few
// primitives each backend gives them in return.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace tvkrmd::platform {

// ------------------------------------- error numbers (error_table.cpp) --

// Sets last_error() to `code` and returns false, for one-line failures.
bool fail_with(uint32_t code);

namespace detail {
// The English text of the system's message table for the numbers the
// library reports most, or null for another number.
const char *english_system_text(uint32_t code);
}  // namespace detail

// ------------------------------------------ strings out (copy_out.cpp) --

// Copies a string out with the size rule of the kernel calls: returns the
// length without NUL when it fits in `size` (NUL included), else the size
// needed including the NUL (0 with last_error 206 for a length beyond 32
// bits).
uint32_t copy_out_string(const char *text, size_t length, char *buffer, uint32_t size);

// ----------------------------- raised exceptions (raised_exceptions.cpp) --

namespace detail {
// Offers a software exception raised at `address` to `filter` (null: none
// installed), capping the parameters at 15. True when the raiser is to
// resume: the filter continued a continuable exception. Otherwise the
// caller ends the process with *end_code, the code of the exception or, when
// the filter tried to continue a non-continuable one, of the
// non-continuable exception that this raises in turn.
bool offer_raised_exception(ExceptionFilter filter, uint32_t code, uint32_t flags, uint32_t parameter_count,
                            const uintptr_t *parameters, uintptr_t address, uint32_t *end_code);
}  // namespace detail

// -------------------------------------------- word locks (word_locks.cpp) --

namespace detail {
// Sleeps while *word holds `seen` (the backend's threads.cpp): returns at
// once when it holds another value, and may return spuriously.
void wait_while_word_is(volatile int32_t *word, int32_t seen);
}  // namespace detail

}  // namespace tvkrmd::platform
