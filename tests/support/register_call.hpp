// Calls a register routine of the 32-bit Windows target the way compiled
// code does: the general registers, the machine-stack words and the x87
// stack loaded as a caller would load them, the routine called through the
// name TVKRMD.dll exports, and every register read back afterwards, so that
// a test sees both the result and what the call left unchanged.
#pragma once
#if defined(_WIN32) && defined(__i386__)
#include <cstddef>
#include <cstdint>

namespace tvkrmd::test {

struct RegisterCall {
    // Loaded before the call and read back after it.
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    // Words on the machine stack above the return address, stack[0] the
    // lowest; the caller removes them after the call.
    uint32_t stack[4];
    // x87[0 .. x87_pushed) are loaded before the call, x87[0] first (the
    // deepest); afterwards x87_popped values are stored back with x87[0]
    // the deepest of them.
    uint32_t x87_pushed, x87_popped;
    // The x87 status word before the loads and after the stores (exception
    // flags cleared first): the stack top and the stack-fault flag show
    // whether the call left the stack as deep as its convention says.
    uint32_t status_before, status_after;
    // Nonzero: the x87 control word for the call (the caller's own comes
    // back afterwards). After the call: the control word the call left.
    uint32_t control;
    double x87[8];
    // With `has_deep`, an extended-precision value (the x87's own ten-byte
    // form) loaded before x87[0] and stored back after it, so that a test
    // sees whether the call kept all 64 bits of a caller's register.
    unsigned char deep[10];
    uint16_t has_deep;
};
static_assert(offsetof(RegisterCall, stack) == 28 && offsetof(RegisterCall, x87_pushed) == 44 &&
                  offsetof(RegisterCall, status_before) == 52 && offsetof(RegisterCall, control) == 60 &&
                  offsetof(RegisterCall, x87) == 64 && offsetof(RegisterCall, deep) == 128 &&
                  offsetof(RegisterCall, has_deep) == 138,
              "the call routine reads these offsets");

void register_call(const void *entry, RegisterCall &call);

// The address of an export of the DLL at `path`, null when there is none.
const void *dll_export(const char *path, const char *name);

// The x87 stack-top field of a status word.
inline unsigned x87_top(uint32_t status) { return (status >> 11) & 7u; }
inline constexpr uint32_t kX87StackFault = 0x40;

}  // namespace tvkrmd::test

#endif
