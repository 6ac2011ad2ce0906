// The caller's side of the register conventions (see register_call.hpp).
#include "support/register_call.hpp"

#if defined(_WIN32) && defined(__i386__)

// Declared here rather than through <windows.h> (see win32_compat.hpp).
extern "C" __declspec(dllimport) void *__stdcall LoadLibraryA(const char *path);
extern "C" __declspec(dllimport) void *__stdcall GetProcAddress(void *module, const char *name);

extern "C" void tvkrmd_test_register_call(const void *entry, tvkrmd::test::RegisterCall *call)
    __asm__("tvkrmd_test_register_call");

// Keeps the caller's EBX, ESI, EDI, EBP and x87 control word; loads the
// record's control word, the deep value, the x87 values, the four stack
// words and all seven
// general registers (EBX last, it holds the record); calls; stores the
// registers (the callee's EBX parked in the record's stack slot meanwhile),
// removes the stack words and stores the x87 values, the deep value and
// the control word left.
__asm__(".text\n"
        "tvkrmd_test_register_call:\n"
        "  pushl %ebp\n  pushl %ebx\n  pushl %esi\n  pushl %edi\n  subl $4, %esp\n"
        "  movl 28(%esp), %ebx\n"
        "  fnstcw (%esp)\n  cmpl $0, 60(%ebx)\n  je 0f\n  fldcw 60(%ebx)\n"
        "0:\n  fnclex\n  fnstsw %ax\n  movzwl %ax, %eax\n  movl %eax, 52(%ebx)\n"
        "  cmpw $0, 138(%ebx)\n  je 5f\n  fldt 128(%ebx)\n"
        "5:\n  xorl %ecx, %ecx\n"
        "1:\n  cmpl 44(%ebx), %ecx\n  jae 2f\n  fldl 64(%ebx,%ecx,8)\n  incl %ecx\n  jmp 1b\n"
        "2:\n  pushl %ebx\n  pushl 28(%esp)\n"
        "  pushl 40(%ebx)\n  pushl 36(%ebx)\n  pushl 32(%ebx)\n  pushl 28(%ebx)\n"
        "  movl 0(%ebx), %eax\n  movl 8(%ebx), %ecx\n  movl 12(%ebx), %edx\n  movl 16(%ebx), %esi\n"
        "  movl 20(%ebx), %edi\n  movl 24(%ebx), %ebp\n  movl 4(%ebx), %ebx\n"
        "  call *16(%esp)\n"
        "  xchgl %ebx, 20(%esp)\n"
        "  movl %eax, 0(%ebx)\n  movl %ecx, 8(%ebx)\n  movl %edx, 12(%ebx)\n  movl %esi, 16(%ebx)\n"
        "  movl %edi, 20(%ebx)\n  movl %ebp, 24(%ebx)\n  movl 20(%esp), %eax\n  movl %eax, 4(%ebx)\n"
        "  addl $24, %esp\n"
        "  movl 48(%ebx), %ecx\n"
        "3:\n  testl %ecx, %ecx\n  jz 4f\n  decl %ecx\n  fstpl 64(%ebx,%ecx,8)\n  jmp 3b\n"
        "4:\n  cmpw $0, 138(%ebx)\n  je 6f\n  fstpt 128(%ebx)\n"
        "6:\n  fnstsw %ax\n  movzwl %ax, %eax\n  movl %eax, 56(%ebx)\n"
        "  movl $0, 60(%ebx)\n  fnstcw 60(%ebx)\n  fldcw (%esp)\n"
        "  addl $4, %esp\n  popl %edi\n  popl %esi\n  popl %ebx\n  popl %ebp\n"
        "  ret\n");

namespace tvkrmd::test {

void register_call(const void *entry, RegisterCall &call) { tvkrmd_test_register_call(entry, &call); }

const void *dll_export(const char *path, const char *name) {
    void *module = LoadLibraryA(path);
    return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace tvkrmd::test

#endif
